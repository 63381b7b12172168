// Position checks and movement of objects through the level.
#pragma once

#include "p_maputl.h"
#include "p_mobj.h"
#include "r_defs.h"

boolean P_TryMove(mobj_t *thing, fixed_t x, fixed_t y, boolean allowdropoff);
boolean P_TeleportMove(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z);
fixed_t P_FloorzAtPos(fixed_t x, fixed_t y, fixed_t z, fixed_t height);
void P_BounceMove(mobj_t *mo);
void P_RadiusAttack(mobj_t *spot, mobj_t *source, fixed_t damagedist);
boolean P_CheckSight(mobj_t *t1, mobj_t *t2);
