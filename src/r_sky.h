// The sky.
#pragma once

#include "qtypes.h"

// The flat number that marks a sky ceiling or floor.
extern INT32 skyflatnum;

// Prepares sky drawing after the sky texture changed.
void R_SetupSkyDraw();
