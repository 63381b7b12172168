// The OpenGL view's floors, ceilings and see-through surfaces: the flat
// coordinates of a plane polygon, and the order the queued translucent
// planes and walls are drawn in.
#pragma once

#include <cstddef>

#include "hardware/hw_defs.h"
#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

// A flat's texture coordinates at a point of a plane: the flat is size
// units square and scrolled by (xoffs, yoffs) (16.16) and turned by angle.
struct gr_flatmap_t {
  INT32 size;
  float xref, yref;        // the flat cell of the polygon's first corner
  float scrollx, scrolly;  // the scroll in flats
  angle_t angle;
};
gr_flatmap_t HWR_FlatMapping(INT32 size, float firstx, float firsty, fixed_t xoffs, fixed_t yoffs, angle_t angle);
void HWR_FlatCoords(const gr_flatmap_t &map, float x, float y, float *s, float *t);

// A queued surface as the sort sees it.
struct gr_drawkey_t {
  boolean plane;
  fixed_t height;  // planes only
  INT32 drawcount;
};
// Orders the queued surfaces back to front into order (count entries):
// planes among themselves by how far their height is from the view's,
// anything with a wall by the order the walk found them in, later first.
void HWR_SortDrawOrder(const gr_drawkey_t *keys, size_t count, fixed_t viewz, size_t *order);
