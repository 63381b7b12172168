// The sky: drawn as wall columns of the level's sky texture wherever a
// ceiling or floor shows the sky flat.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

// The flat number that marks a sky ceiling or floor.
extern INT32 skyflatnum;

// Texture row of the sky at the view's centre row, and its rows per screen
// row.
extern fixed_t skytexturemid;
extern fixed_t skyscale;

// Prepares sky drawing after the sky texture changed (level set-up).
void R_SetupSkyDraw();
// The sky's scale for the current screen mode (every view-size change).
void R_SetSkyScale();
