// Wall segments of the view being drawn.
#pragma once

#include "tables.h"

// Distance from the eye to the wall's line and the angle of its normal, for
// the wall being stored.
extern fixed_t rw_distance;
extern angle_t rw_normalangle;
