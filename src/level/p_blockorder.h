// The cells' orders: for each blockmap cell, its objects in the order of
// its blocklinks list, laid out for a search to test many at once. Kept
// by p_blockmap.cpp; read by the position checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;

// A search walks a cell from arrays, not its list: a list gives up one
// address at a time, each only when the last object has arrived from
// memory.
//
// A cell's order runs backwards: its first slot holds the list's last
// object and its last used slot the list's head, so that linking (at the
// head) appends. Each slot carries a copy of what a search tests first,
// the object's box (see blockbox_t), so that a search passes the objects
// out of its reach without reading them: whatever changes x, y or radius
// of a linked object without relinking it calls P_BlockOrderMoved.
//
// All cells share one pool. A cell owns `room` slots from slot `first` on
// (both multiples of 4); there its boxes lie edge by edge (`room` left
// edges, then as many right, bottom and top edges), so that four slots'
// edges of one kind are one aligned load, and a cell of up to four objects
// is one cache line. The objects lie in blockmobjs from `first` on.
struct blockorder_t {
  UINT32 first;  // its first slot
  UINT32 used;   // slots in use
  UINT32 room;   // slots it owns
};
extern std::vector<blockorder_t> blockorders;
extern fixed_t *blockedges;  // the pool's edges, 4 for each slot
extern mobj_t **blockmobjs;  // the pool's objects

// The box of an object, x - radius to x + radius and the same on y, each
// edge held to fixed_t's range: a low edge to [INT32_MIN, INT32_MAX - 1],
// a high edge to [INT32_MIN + 1, INT32_MAX]. Boxes held so still meet
// (low edge below the other's high edge on both axes) whenever the exact
// ones do: a search tests these, then the exact rule on what they pass.
struct blockbox_t {
  fixed_t left, right, bottom, top;
};
inline fixed_t BlockLowEdge(INT64 edge) {
  return static_cast<fixed_t>(std::clamp<INT64>(edge, INT32_MIN, INT32_MAX - 1));
}
inline fixed_t BlockHighEdge(INT64 edge) {
  return static_cast<fixed_t>(std::clamp<INT64>(edge, INT64{INT32_MIN} + 1, INT32_MAX));
}
inline blockbox_t P_BlockBoxOf(fixed_t x, fixed_t y, fixed_t radius) {
  return {BlockLowEdge(INT64{x} - radius), BlockHighEdge(INT64{x} + radius), BlockLowEdge(INT64{y} - radius),
          BlockHighEdge(INT64{y} + radius)};
}

// The edges of a cell's boxes: edge e (0 left, 1 right, 2 bottom, 3 top)
// of slot i is P_BlockEdges(order)[e * order.room + i].
inline const fixed_t *P_BlockEdges(const blockorder_t &order) { return blockedges + size_t{order.first} * 4; }

// Whether the slot of the cell holds its object's box.
bool P_BlockSlotCurrent(const blockorder_t &order, UINT32 slot);
