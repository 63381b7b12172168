// Enemy movement and chase: looking for players, walking directions.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;

// Finds a player to chase (in front only unless allaround); sets the
// target, or the tracer with tracer set. dist 0: any distance.
boolean P_LookForPlayers(mobj_t *actor, boolean allaround, boolean tracer, fixed_t dist);
// Steps along movedir at speed whole units.
boolean P_Move(mobj_t *actor, fixed_t speed);
void P_NewChaseDir(mobj_t *actor);
boolean P_CheckMissileRange(mobj_t *actor);
