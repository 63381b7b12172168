// Water and scenery: an object's water state with its splashes and bubbles,
// the reduced thinker of scenery objects, pushable objects, and the small
// tests of water running, lava, death pits and the sky.
#pragma once

#include "qtypes.h"

struct mobj_t;
struct player_t;
struct ffloor_t;

void P_MobjCheckWater(mobj_t *mobj);
void P_SceneryCheckWater(mobj_t *mobj);
void P_SceneryThinker(mobj_t *mobj);
void P_PushableThinker(mobj_t *mobj);
boolean P_CanRunOnWater(player_t *player, ffloor_t *rover);
boolean P_CheckSolidLava(mobj_t *mobj, ffloor_t *rover);
boolean P_CheckDeathPitCollide(mobj_t *mobj);
boolean P_CheckSkyHit(mobj_t *mobj);
boolean P_InsideANonSolidFFloor(mobj_t *mobj, ffloor_t *rover);

