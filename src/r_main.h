// The software renderer's view state and its set-up.
#pragma once

#include "r_defs.h"

// Eye position and direction of the view being drawn.
extern fixed_t viewx, viewy, viewz;
extern angle_t viewangle;

// Horizontal and vertical projection scale (both centerxfrac).
extern fixed_t projection, projectiony;

// A view-size change is pending; the display applies it before the next frame.
extern boolean setsizeneeded;
void R_SetViewSize();

struct consvar_t;
// "translucenthud": the level the HUD translucency flags of the patch
// drawer resolve to (0 invisible .. 10 opaque).
extern consvar_t cv_translucenthud;

// The post-processing effect of each view for the current frame.
extern INT32 postimgtype, postimgtype2;

// "rultapickup": a flying player may carry another.
extern consvar_t cv_rultapickup;
