// Axis-aligned bounding boxes of four fixed_t: top, bottom, left, right.
#pragma once

#include "m_fixed.h"

enum { BOXTOP, BOXBOTTOM, BOXLEFT, BOXRIGHT, BOXSIZE };

// Empties the box so that the first point added sets all four sides.
void M_ClearBox(fixed_t *box);
void M_AddToBox(fixed_t *box, fixed_t x, fixed_t y);
// The edges count as inside.
boolean M_PointInBox(const fixed_t *box, fixed_t x, fixed_t y);
// True when the point lies within radius of the box on both axes (the box
// grown by radius on every side).
boolean M_CircleTouchBox(const fixed_t *box, fixed_t circlex, fixed_t circley, fixed_t circleradius);
