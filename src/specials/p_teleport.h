// Teleport and mix-up moves: an object (usually a player's body) moved to
// another place at once, with the player state that a sudden move would
// leave inconsistent tidied up.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct mobj_t;

// Moves the object to the point and angle; with dontstopmove its horizontal
// speed turns to the new angle, else it stops. Always true.
boolean P_Teleport(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, boolean flash,
                   boolean dontstopmove);
// Moves a body to a new place, angle, star post record and flags2 (the
// teleporter monitor's swap); it is left unlinked for the caller to link
// again once both bodies of the swap have moved.
void P_MixUp(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, INT16 starpostx, INT16 starposty,
             INT16 starpostz, INT32 starpostnum, tic_t starposttime, angle_t starpostangle, INT32 flags2);
