// What the flight-mode modules share: searches over the level's objects.
#pragma once

#include <vector>

#include "info.h"
#include "m_fixed.h"

struct mobj_t;

// The first live object of that type in the thinker list, or null.
mobj_t *P_FirstMobjOfType(mobjtype_t type);
// The axes and transfer points, which lead the thinker list; the walk stops
// at the first object that is none.
std::vector<mobj_t *> P_AxisObjects();
// The distance from the point to the axis's circle (negative inside).
fixed_t P_AxisDistance(const mobj_t *axis, fixed_t x, fixed_t y);
