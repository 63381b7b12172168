// Rings of effect objects: a circle that converges on its centre, and a
// vertical hoop of objects turned towards the nearest flight axis.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "tables.h"

void P_SpawnEncircle(fixed_t x, fixed_t y, fixed_t z, fixed_t radius, INT32 number,
                     mobjtype_t type, statenum_t nstate, angle_t rotangle, boolean spawncenter);
void P_SpawnHoopOfSomething(fixed_t x, fixed_t y, fixed_t z, fixed_t radius, INT32 number,
                            mobjtype_t type, angle_t rotangle);
