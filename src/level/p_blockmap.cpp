// The blockmap: the lines of each 128-unit cell of the level, read from
// the map's BLOCKMAP lump or built from the lines.
#include <algorithm>
#include <vector>

#include "m_bytes.h"
#include "p_blockmap.h"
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
std::vector<std::vector<blockentry_t>> blockorder;
UINT32 blocklinkcount = 0;
INT32 mobjsbeingremoved = 0;

namespace {

constexpr INT32 CELLUNITS = 128;
constexpr INT32 CELLSHIFT = 7;

void AllocBlockLinks() {
  const size_t total = std::max<size_t>(1, static_cast<size_t>(bmapwidth) * static_cast<size_t>(bmapheight));
  blocklinks = static_cast<mobj_t **>(Z_Calloc(total * sizeof(*blocklinks), ZT_LEVEL, nullptr));
  polyblocklinks = static_cast<polymaplink_t **>(Z_Calloc(total * sizeof(*polyblocklinks), ZT_LEVEL, nullptr));
  // Emptied, not freed: the next level's objects reuse the room.
  for (std::vector<blockentry_t> &cell : blockorder) cell.clear();
  blockorder.resize(total);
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

namespace {

// The entry of thing in its cell's order, or the order's end.
std::vector<blockentry_t>::iterator FindEntry(std::vector<blockentry_t> &order, const mobj_t *thing) {
  return std::find_if(order.begin(), order.end(), [thing](const blockentry_t &e) { return e.mo == thing; });
}

}  // namespace

void P_BlockOrderLinked(size_t cell, mobj_t *thing) {
  ++blocklinkcount;
  if (cell >= blockorder.size()) return;
  std::vector<blockentry_t> &order = blockorder[cell];
  order.insert(order.begin(), blockentry_t{thing->x, thing->y, thing->radius, thing});
}

void P_BlockOrderUnlinked(size_t cell, const mobj_t *thing) {
  ++blocklinkcount;
  if (cell >= blockorder.size()) return;
  std::vector<blockentry_t> &order = blockorder[cell];
  const auto at = FindEntry(order, thing);
  if (at != order.end()) order.erase(at);
}

void P_BlockOrderMoved(const mobj_t *thing) {
  if (!thing->bprev || thing->blockcell >= blockorder.size()) return;
  std::vector<blockentry_t> &order = blockorder[thing->blockcell];
  const auto at = FindEntry(order, thing);
  if (at == order.end()) return;
  at->x = thing->x;
  at->y = thing->y;
  at->radius = thing->radius;
}

bool P_BlockEntryCurrent(const blockentry_t &e) {
  return e.x == e.mo->x && e.y == e.mo->y && e.radius == e.mo->radius;
}

bool P_BlockOrderMatchesLinks() {
  if (!blocklinks) return true;
  for (size_t cell = 0; cell < blockorder.size(); ++cell) {
    size_t at = 0;
    const std::vector<blockentry_t> &order = blockorder[cell];
    for (const mobj_t *mo = blocklinks[cell]; mo; mo = mo->bnext, ++at)
      if (at >= order.size() || order[at].mo != mo || !P_BlockEntryCurrent(order[at])) return false;
    if (at != order.size()) return false;
  }
  return true;
}
