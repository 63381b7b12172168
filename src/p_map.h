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

// Results of the last position check: the object checked (counted), the
// floor and ceiling found, and whether a floater could fit by changing
// height.
extern mobj_t *tmthing;
extern fixed_t tmfloorz, tmceilingz;
extern boolean floatok;
boolean P_CheckPosition(mobj_t *thing, fixed_t x, fixed_t y);
// A move of scenery: no specials, no pick-ups.
boolean P_SceneryTryMove(mobj_t *thing, fixed_t x, fixed_t y);
// Slides a blocked object along the wall or object in its way.
void P_SlideMove(mobj_t *mo);
