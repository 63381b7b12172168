#include "m_bbox.h"

void M_ClearBox(fixed_t *box) {
  box[BOXTOP] = box[BOXRIGHT] = INT32_MIN;
  box[BOXBOTTOM] = box[BOXLEFT] = INT32_MAX;
}

void M_AddToBox(fixed_t *box, fixed_t x, fixed_t y) {
  // Each side on its own: the first point after a clear sets all four.
  if (x < box[BOXLEFT]) box[BOXLEFT] = x;
  if (x > box[BOXRIGHT]) box[BOXRIGHT] = x;
  if (y < box[BOXBOTTOM]) box[BOXBOTTOM] = y;
  if (y > box[BOXTOP]) box[BOXTOP] = y;
}

boolean M_PointInBox(const fixed_t *box, fixed_t x, fixed_t y) {
  return !(x < box[BOXLEFT] || x > box[BOXRIGHT] || y < box[BOXBOTTOM] || y > box[BOXTOP]);
}

boolean M_CircleTouchBox(const fixed_t *box, fixed_t circlex, fixed_t circley, fixed_t circleradius) {
  // Grown in 64 bits so a box near the edge of the map cannot wrap around.
  const INT64 r = circleradius;
  return !(circlex < box[BOXLEFT] - r || circlex > box[BOXRIGHT] + r || circley < box[BOXBOTTOM] - r ||
           circley > box[BOXTOP] + r);
}
