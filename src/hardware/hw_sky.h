// The sky behind the OpenGL view: one quad over the whole view with the
// sky texture placed by the view's angle and pitch.
#pragma once

#include "qtypes.h"
#include "tables.h"

// Texture coordinates of the sky quad for a view angle (of its leftmost
// column) and pitch and a sky texture of width x height: s of the left and
// right edges, t of the top and bottom edges.
struct gr_skycoords_t {
  float left, right, top, bottom;
};
gr_skycoords_t HWR_SkyCoords(angle_t leftangle, angle_t aiming, INT32 width, INT32 height);

// Draws the sky background of the current view under the transform in
// effect.
void HWR_DrawSkyBackground();
