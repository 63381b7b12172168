// Stand-ins for level loading and the level's data.
#include "p_setup.h"

// The emblem list belongs to the game data, which is not built yet: no
// emblem has a place to stand.
void P_SpawnSecretItems(boolean) {}
