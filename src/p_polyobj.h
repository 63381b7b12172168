// Polyobjects: sets of map lines that move and rotate as one.
#pragma once

#include "m_fixed.h"

struct polyobj_t;
struct mobj_t;

// True when the point is on the back side of every line of the polyobject.
boolean P_PointInsidePolyobj(polyobj_t *po, fixed_t x, fixed_t y);
// False when the box (top, bottom, left, right) lies wholly on the front
// side of some line of the polyobject, else true.
boolean P_BBoxInsidePolyobj(polyobj_t *po, fixed_t *bbox);

// False when the object's box lies wholly in front of one of its lines.
boolean P_MobjInsidePolyobj(polyobj_t *po, mobj_t *mo);
// Whether the object's box touches one of the polyobject's lines.
boolean P_MobjTouchingPolyobj(polyobj_t *po, mobj_t *mo);
