// What the software renderer's own modules share and nobody else uses.
#pragma once

#include "qtypes.h"

// The steepest pitch the software view shows: 80 degrees, the limit
// G_SoftwareClipAimingPitch clamps to.
inline constexpr INT32 SOFTWARE_AIMING_LIMIT = 954437177;
// Colour maps of the base light table (map 0 brightest).
inline constexpr INT32 NUMCOLORMAPS = 32;

// Points yslope at the rows of a vertical shear of dy rows; dy is held to
// the shear of the pitch limit, which the slope table covers.
void R_SetSlopeShear(INT32 dy);
// dy held to that range.
INT32 R_ClampShear(INT32 dy);
