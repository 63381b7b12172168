// The column and span drawers and the view window.
#pragma once

#include "qtypes.h"

// Screen row of the top of the 3D view window.
extern INT32 viewwindowy;
