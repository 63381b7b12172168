// The blockmap: the lines of each 128-unit cell of the level, read from
// the map's BLOCKMAP lump or built from the lines.
#include <algorithm>
#include <new>
#include <vector>

#include "m_bytes.h"
#include "p_blockmap.h"
#include "p_blockorder.h"
#include "p_loadmap.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_state.h"
#include "z_zone.h"

INT32 *blockmaplump = nullptr;
INT32 *blockmap = nullptr;
INT32 bmapwidth = 0, bmapheight = 0;
fixed_t bmaporgx = 0, bmaporgy = 0;
mobj_t **blocklinks = nullptr;
polymaplink_t **polyblocklinks = nullptr;
std::vector<blockorder_t> blockorders;
fixed_t *blockedges = nullptr;
mobj_t **blockmobjs = nullptr;
UINT32 blocklinkcount = 0;
INT32 mobjsbeingremoved = 0;

namespace {

constexpr INT32 CELLUNITS = 128;
constexpr INT32 CELLSHIFT = 7;

void ClearBlockOrders(size_t cells);

void AllocBlockLinks() {
  const size_t total = std::max<size_t>(1, static_cast<size_t>(bmapwidth) * static_cast<size_t>(bmapheight));
  blocklinks = static_cast<mobj_t **>(Z_Calloc(total * sizeof(*blocklinks), ZT_LEVEL, nullptr));
  polyblocklinks = static_cast<polymaplink_t **>(Z_Calloc(total * sizeof(*polyblocklinks), ZT_LEVEL, nullptr));
  ClearBlockOrders(total);
}

// The side of the line through (x1, y1) along (dx, dy) that (x, y) is on,
// 0 front and 1 back, by the same rule as the map's line side test. The
// differences are taken in 64 bits so that far-apart points cannot wrap.
int SideOf(INT64 x, INT64 y, INT64 x1, INT64 y1, INT64 dx, INT64 dy) {
  if (dx == 0) return x <= x1 ? dy > 0 : dy < 0;
  if (dy == 0) return y <= y1 ? dx < 0 : dx > 0;
  const INT64 left = ((dy >> FRACBITS) * (x - x1)) >> FRACBITS;
  const INT64 right = ((y - y1) * (dx >> FRACBITS)) >> FRACBITS;
  return left <= right;
}

struct Segment {
  INT64 x1, y1, x2, y2;
};

// True when the two segments properly cross: each one's ends lie on
// different sides of the other's line.
bool Crosses(const Segment &a, const Segment &b) {
  const INT64 adx = a.x2 - a.x1, ady = a.y2 - a.y1, bdx = b.x2 - b.x1, bdy = b.y2 - b.y1;
  return SideOf(a.x1, a.y1, b.x1, b.y1, bdx, bdy) != SideOf(a.x2, a.y2, b.x1, b.y1, bdx, bdy) &&
         SideOf(b.x1, b.y1, a.x1, a.y1, adx, ady) != SideOf(b.x2, b.y2, a.x1, a.y1, adx, ady);
}

}  // namespace

bool P_LoadBlockMap(std::span<const UINT8> lump, maploaderror_t *error) {
  const size_t count = lump.size() / 2;
  auto word = [&](size_t i) { return M_ReadU16(&lump[2 * i]); };

  const INT32 width = word(2), height = word(3);
  const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto corrupt = [&](std::string text) {
    error->corrupt = true;
    error->text = std::move(text);
    return false;
  };
  if (4 + total > count)
    return corrupt("P_LoadBlockMap: " + std::to_string(total) + " cells do not fit in " + std::to_string(count) +
                   " words");

  // Every cell's list must end inside the lump, and hold only real lines
  // after its leading entry.
  for (size_t cell = 0; cell < total; cell++) {
    size_t at = word(4 + cell);
    if (at + 1 >= count) return corrupt("P_LoadBlockMap: cell " + std::to_string(cell) + " starts outside the lump");
    for (at++;; at++) {
      if (at >= count) return corrupt("P_LoadBlockMap: the list of cell " + std::to_string(cell) + " has no end");
      const UINT16 w = word(at);
      if (w == 0xFFFF) break;
      if (w >= numlines)
        return corrupt("P_LoadBlockMap: cell " + std::to_string(cell) + " lists line " + std::to_string(w) + " of " +
                       std::to_string(numlines));
    }
  }

  blockmaplump = static_cast<INT32 *>(Z_Calloc(count * sizeof(INT32), ZT_LEVEL, nullptr));
  blockmaplump[0] = static_cast<INT16>(word(0));
  blockmaplump[1] = static_cast<INT16>(word(1));
  blockmaplump[2] = word(2);
  blockmaplump[3] = word(3);
  for (size_t i = 4; i < count; i++) blockmaplump[i] = word(i) == 0xFFFF ? -1 : word(i);

  bmaporgx = static_cast<fixed_t>(static_cast<UINT32>(blockmaplump[0]) << FRACBITS);
  bmaporgy = static_cast<fixed_t>(static_cast<UINT32>(blockmaplump[1]) << FRACBITS);
  bmapwidth = width;
  bmapheight = height;
  blockmap = blockmaplump + 4;
  AllocBlockLinks();
  return true;
}

void P_CreateBlockMap() {
  INT32 minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (INT32 i = 0; i < numvertexes; i++) {
    const INT32 x = vertexes[i].x >> FRACBITS, y = vertexes[i].y >> FRACBITS;
    minx = std::min(minx, x);
    maxx = std::max(maxx, x);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
  }
  bmaporgx = static_cast<fixed_t>(static_cast<UINT32>(minx) << FRACBITS);
  bmaporgy = static_cast<fixed_t>(static_cast<UINT32>(miny) << FRACBITS);
  bmapwidth = ((maxx - minx) >> CELLSHIFT) + 1;
  bmapheight = ((maxy - miny) >> CELLSHIFT) + 1;
  const INT32 total = bmapwidth * bmapheight;

  std::vector<std::vector<INT32>> cells(total);
  for (INT32 k = 0; k < numlines; k++) {
    const line_t *ld = &lines[k];
    const INT32 x1 = (ld->v1->x >> FRACBITS) - minx, y1 = (ld->v1->y >> FRACBITS) - miny;
    const INT32 x2 = (ld->v2->x >> FRACBITS) - minx, y2 = (ld->v2->y >> FRACBITS) - miny;
    const INT32 bx1 = x1 >> CELLSHIFT, by1 = y1 >> CELLSHIFT, bx2 = x2 >> CELLSHIFT, by2 = y2 >> CELLSHIFT;
    INT32 cmin = std::min(bx1, bx2), cmax = std::max(bx1, bx2);
    INT32 rmin = std::min(by1, by2), rmax = std::max(by1, by2);
    const bool horizontal = y1 == y2, vertical = !horizontal && x1 == x2;
    if (horizontal) {
      rmin--;
      rmax++;
    } else if (vertical) {
      cmin--;
      cmax++;
    }
    const Segment line{INT64{x1} << FRACBITS, INT64{y1} << FRACBITS, INT64{x2} << FRACBITS, INT64{y2} << FRACBITS};

    for (INT32 c = cmin; c <= cmax; c++) {
      for (INT32 r = rmin; r <= rmax; r++) {
        const INT32 index = r * bmapwidth + c;
        if (index < 0 || index >= total) continue;
        if (!horizontal && !vertical) {
          const INT32 L = c * CELLUNITS, B = r * CELLUNITS;
          if ((x1 < L && x2 < L) || (x1 > L + CELLUNITS && x2 > L + CELLUNITS)) continue;
          if ((y1 < B && y2 < B) || (y1 > B + CELLUNITS && y2 > B + CELLUNITS)) continue;
          const INT64 l = INT64{L} << FRACBITS, b = INT64{B} << FRACBITS, size = INT64{CELLUNITS} << FRACBITS;
          const Segment edges[4] = {{l, b, l + size, b},
                                    {l + size, b, l + size, b + size},
                                    {l + size, b + size, l, b + size},
                                    {l, b + size, l, b}};
          // A line also belongs to the cells its ends are in: a short line
          // with both ends in one cell crosses no edge at all.
          const bool holdsEnd = (c == bx1 && r == by1) || (c == bx2 && r == by2);
          if (!holdsEnd && std::none_of(std::begin(edges), std::end(edges),
                                        [&](const Segment &e) { return Crosses(line, e); }))
            continue;
        }
        cells[index].push_back(k);
      }
    }
  }

  size_t words = static_cast<size_t>(total) + 6;
  for (const auto &cell : cells)
    if (!cell.empty()) words += cell.size() + 2;
  blockmaplump = static_cast<INT32 *>(Z_Calloc(words * sizeof(INT32), ZT_LEVEL, nullptr));
  const INT32 emptylist = total + 4;
  blockmaplump[emptylist] = 0;
  blockmaplump[emptylist + 1] = -1;
  size_t next = static_cast<size_t>(total) + 6;
  for (INT32 i = 0; i < total; i++) {
    std::vector<INT32> &cell = cells[i];
    if (cell.empty()) {
      blockmaplump[4 + i] = emptylist;
      continue;
    }
    blockmaplump[4 + i] = static_cast<INT32>(next);
    blockmaplump[next++] = 0;
    for (auto it = cell.rbegin(); it != cell.rend(); ++it) blockmaplump[next++] = *it;
    blockmaplump[next++] = -1;
    std::vector<INT32>().swap(cell);
  }
  blockmap = blockmaplump + 4;
  AllocBlockLinks();
}

// ---- The cells' orders

namespace {

// The pool: its slots (edges and objects), how many of them cells own,
// and how many of those no cell owns any more (left behind by a cell that
// outgrew its room).
UINT32 poolslots = 0;
UINT32 poolused = 0;
UINT32 poolslack = 0;

constexpr std::align_val_t EDGEALIGN{64};

// Makes the pool hold at least `slots` slots, keeping what it holds.
void ReservePool(UINT32 slots) {
  if (slots <= poolslots) return;
  const UINT32 grown = std::max({slots, poolslots * 2, UINT32{1024}});
  auto *edges = static_cast<fixed_t *>(::operator new[](size_t{grown} * 4 * sizeof(fixed_t), EDGEALIGN));
  auto *mobjs = new mobj_t *[grown];
  std::fill_n(edges, size_t{grown} * 4, 0);
  std::fill_n(mobjs, grown, nullptr);
  if (blockedges) {
    std::copy_n(blockedges, size_t{poolused} * 4, edges);
    std::copy_n(blockmobjs, poolused, mobjs);
  }
  ::operator delete[](blockedges, EDGEALIGN);
  delete[] blockmobjs;
  blockedges = edges;
  blockmobjs = mobjs;
  poolslots = grown;
}

fixed_t *EdgesOf(const blockorder_t &order) { return blockedges + size_t{order.first} * 4; }

// Copies the used slots of a cell laid out for room `fromroom` at
// `fromedges`/`frommobjs` to the cell's present place.
void CopySlots(const blockorder_t &order, const fixed_t *fromedges, mobj_t *const *frommobjs, UINT32 fromroom) {
  fixed_t *edges = EdgesOf(order);
  for (UINT32 e = 0; e < 4; e++)
    std::copy_n(fromedges + size_t{e} * fromroom, order.used, edges + size_t{e} * order.room);
  std::copy_n(frommobjs, order.used, blockmobjs + order.first);
}

// Lays every cell out afresh, in cell order and each with its room, so
// that no slot is left to no cell.
void RepackPool() {
  const std::vector<blockorder_t> old = blockorders;
  const UINT32 slots = poolused;
  std::vector<fixed_t> edges(blockedges, blockedges + size_t{slots} * 4);
  std::vector<mobj_t *> mobjs(blockmobjs, blockmobjs + slots);
  poolused = poolslack = 0;
  for (size_t cell = 0; cell < blockorders.size(); cell++) {
    blockorder_t &order = blockorders[cell];
    if (!order.room) continue;
    order.first = poolused;
    poolused += order.room;
    CopySlots(order, edges.data() + size_t{old[cell].first} * 4, mobjs.data() + old[cell].first, order.room);
  }
}

// Gives a full cell twice its room (4 slots to an empty one) at the pool's
// end; the room it leaves is slack, and when slack is most of the pool the
// pool is packed again.
void GrowCell(blockorder_t &order) {
  const UINT32 room = order.room ? order.room * 2 : 4;
  ReservePool(poolused + room);
  const blockorder_t old = order;
  order.first = poolused;
  order.room = room;
  poolused += room;
  poolslack += old.room;
  CopySlots(order, blockedges + size_t{old.first} * 4, blockmobjs + old.first, old.room);
  if (poolslack > 4096 && poolslack > poolused / 2) RepackPool();
}

void WriteSlot(const blockorder_t &order, UINT32 slot, const mobj_t *thing) {
  const blockbox_t box = P_BlockBoxOf(thing->x, thing->y, thing->radius);
  fixed_t *edges = EdgesOf(order) + slot;
  edges[0] = box.left;
  edges[order.room] = box.right;
  edges[2 * size_t{order.room}] = box.bottom;
  edges[3 * size_t{order.room}] = box.top;
}

// The slot of thing in its cell's order, or the order's used count.
UINT32 FindSlot(const blockorder_t &order, const mobj_t *thing) {
  mobj_t *const *mobjs = blockmobjs + order.first;
  UINT32 slot = 0;
  while (slot < order.used && mobjs[slot] != thing) slot++;
  return slot;
}

void ClearBlockOrders(size_t cells) {
  // Emptied, not freed: the next level's objects reuse the room.
  blockorders.assign(cells, blockorder_t{0, 0, 0});
  poolused = poolslack = 0;
}

}  // namespace

void P_BlockOrderLinked(size_t cell, mobj_t *thing) {
  ++blocklinkcount;
  if (cell >= blockorders.size()) return;
  blockorder_t &order = blockorders[cell];
  if (order.used == order.room) GrowCell(order);
  blockmobjs[order.first + order.used] = thing;
  WriteSlot(order, order.used, thing);
  order.used++;
}

void P_BlockOrderUnlinked(size_t cell, const mobj_t *thing) {
  ++blocklinkcount;
  if (cell >= blockorders.size()) return;
  blockorder_t &order = blockorders[cell];
  const UINT32 slot = FindSlot(order, thing);
  if (slot == order.used) return;
  // The slots after it (linked later) move down one, keeping the order.
  fixed_t *edges = EdgesOf(order);
  for (UINT32 e = 0; e < 4; e++) {
    fixed_t *edge = edges + size_t{e} * order.room;
    std::copy(edge + slot + 1, edge + order.used, edge + slot);
  }
  mobj_t **mobjs = blockmobjs + order.first;
  std::copy(mobjs + slot + 1, mobjs + order.used, mobjs + slot);
  order.used--;
}

void P_BlockOrderMoved(const mobj_t *thing) {
  if (!thing->bprev || thing->blockcell >= blockorders.size()) return;
  const blockorder_t &order = blockorders[thing->blockcell];
  const UINT32 slot = FindSlot(order, thing);
  if (slot < order.used) WriteSlot(order, slot, thing);
}

bool P_BlockSlotCurrent(const blockorder_t &order, UINT32 slot) {
  const mobj_t *mo = blockmobjs[order.first + slot];
  const blockbox_t box = P_BlockBoxOf(mo->x, mo->y, mo->radius);
  const fixed_t *edges = P_BlockEdges(order) + slot;
  return edges[0] == box.left && edges[order.room] == box.right && edges[2 * size_t{order.room}] == box.bottom &&
         edges[3 * size_t{order.room}] == box.top;
}

bool P_BlockOrderMatchesLinks() {
  if (!blocklinks) return true;
  for (size_t cell = 0; cell < blockorders.size(); ++cell) {
    const blockorder_t &order = blockorders[cell];
    UINT32 left = order.used;  // the list's head is the last used slot
    for (const mobj_t *mo = blocklinks[cell]; mo; mo = mo->bnext) {
      if (left == 0) return false;
      --left;
      if (blockmobjs[order.first + left] != mo || !P_BlockSlotCurrent(order, left)) return false;
    }
    if (left != 0) return false;
  }
  return true;
}
