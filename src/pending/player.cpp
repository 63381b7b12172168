// Stand-ins for player control and interactions.
#include "d_player.h"
#include "p_user.h"

// The team scores start at 0.
UINT32 redscore = 0, bluescore = 0;
