// State changes of a player's body: the twin of P_SetMobjState with super
// animations, the animation class, movement-scaled frame times, and the
// early end of the flashing time when the pain state is left at once.
#pragma once

#include "info.h"

struct mobj_t;

// The player body's twin of P_SetMobjState: animation class, skin speeds.
boolean P_SetPlayerMobjState(mobj_t *mobj, statenum_t state);
