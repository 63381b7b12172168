// Map geometry utilities: object links in the blockmap and sectors.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;

fixed_t P_AproxDistance(fixed_t dx, fixed_t dy);
void P_UnsetThingPosition(mobj_t *thing);
void P_SetThingPosition(mobj_t *thing);
