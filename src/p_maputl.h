// Map geometry utilities: object links in the blockmap and sectors.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;

fixed_t P_AproxDistance(fixed_t dx, fixed_t dy);
void P_UnsetThingPosition(mobj_t *thing);
void P_SetThingPosition(mobj_t *thing);

// Wrap-around arithmetic on map coordinates, as the game computes them.
constexpr fixed_t WrapAdd(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} + b); }
constexpr fixed_t WrapSub(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} - b); }
constexpr fixed_t WrapAbs(fixed_t a) { return a < 0 ? FixedWrap(-INT64{a}) : a; }
// An object (bottom z, top zt) counts as above a 3D floor (bottom, top) when
// its bottom is nearer the floor's middle than its top is.
constexpr boolean P_ObjectAboveMiddle(fixed_t z, fixed_t zt, fixed_t bottom, fixed_t top) {
  const fixed_t mid = WrapAdd(bottom, WrapSub(top, bottom) / 2);
  return WrapAbs(WrapSub(z, mid)) < WrapAbs(WrapSub(zt, mid));
}

struct msecnode_t;
// The touching-sector list being built for the object that moves, and the
// removal of one node (the next node is answered).
extern msecnode_t *sector_list;
msecnode_t *P_DelSeclist(msecnode_t *node);
