// Stand-ins for level loading and the level's data.
#include "p_local.h"

#include "p_setup.h"

// The emblem list belongs to the game data, which is not built yet: no
// emblem has a place to stand.
void P_SpawnSecretItems(boolean) {}

#include "r_sky.h"

// No level, no sky flat.
INT32 skyflatnum = -1;

UINT16 maptol = 0;

// The visit stamp of lines, polyobjects and sectors (until the thinker
// module defines it).
INT32 validcount = 1;
