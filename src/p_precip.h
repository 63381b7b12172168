// Weather sounds.
#pragma once

#include "qtypes.h"

struct mobj_t;

// Volume (0..255) of the rain and thunder heard by a listener: full under
// open sky, else fading with the distance to the nearest open sky within
// 1024 units, 0 when there is none.
INT32 P_PrecipitationVolume(const mobj_t *listener);
