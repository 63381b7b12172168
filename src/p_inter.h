// Interactions of objects with players: damage, deaths and the touch of
// special objects.
#pragma once

#include "qtypes.h"

struct mobj_t;

// Damage (1 ordinary, 10000 kills, 42000 a spectator's body in a net game);
// inflictor and source may be null. True when the target was hurt.
boolean P_DamageMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage);
void P_KillMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source);
// The pickup or touch effect of a special object on a player's body.
void P_TouchSpecialThing(mobj_t *special, mobj_t *toucher, boolean heightcheck);
