// Line searches of blockmap cells for a box. Most lines of the cells a
// search covers lie out of reach of its box; their boxes, kept one cell's
// list after the other apart from the lines, pass them without reading the
// lines themselves.
#include "p_celllines.h"

#include <algorithm>

#include "p_blockmap.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_polyobj.h"
#include "r_state.h"
#include "z_zone.h"

namespace {

struct cellline_t {
  INT32 linenum;
  fixed_t bbox[4];
};

// Every cell's list of the map's blockmap, in cell order, each line with
// its box. Made when the level loads, for the lines and blockmap it loaded
// (level memory, gone with them).
struct celllines_t {
  const line_t *lines;
  INT32 numlines;
  const INT32 *blockmap, *blockmaplump;
  INT32 width, height;
  cellline_t *entries;
  UINT32 first[1];  // width * height + 1: where each cell's list starts in entries
};
celllines_t *celllines = nullptr;

// The table of the level as loaded, or null (lines or a blockmap set up
// otherwise).
const celllines_t *CellLines() {
  const celllines_t *t = celllines;
  if (!t || t->lines != lines || t->numlines != numlines || t->blockmap != blockmap ||
      t->blockmaplump != blockmaplump || t->width != bmapwidth || t->height != bmapheight)
    return nullptr;
  return t;
}

// Whether the boxes do not overlap (sharing an edge is not overlapping).
inline bool BoxesApart(const fixed_t *box, const fixed_t *bbox) {
  return box[BOXRIGHT] <= bbox[BOXLEFT] || box[BOXLEFT] >= bbox[BOXRIGHT] || box[BOXTOP] <= bbox[BOXBOTTOM] ||
         box[BOXBOTTOM] >= bbox[BOXTOP];
}

// The first entry of a cell's list is a leading 0 that is skipped; the
// line numbers come from the map file, and those out of range are passed
// over, as the search of the blockmap itself does.
template <class Visit>
void ForEachListed(size_t cell, Visit visit) {
  for (const INT32 *list = blockmaplump + blockmap[cell] + 1; *list != -1; ++list)
    if (*list >= 0 && *list < numlines) visit(*list);
}

}  // namespace

void P_MapCellLines() {
  if (celllines) Z_Free(celllines);
  celllines = nullptr;
  if (!lines || numlines <= 0 || !blockmap || !blockmaplump || bmapwidth <= 0 || bmapheight <= 0) return;
  const size_t cells = static_cast<size_t>(bmapwidth) * static_cast<size_t>(bmapheight);
  size_t total = 0;
  for (size_t cell = 0; cell < cells; ++cell) ForEachListed(cell, [&](INT32) { ++total; });
  if (total > UINT32_MAX) return;
  const size_t head = sizeof(celllines_t) + cells * sizeof(UINT32);
  const size_t at = (head + alignof(cellline_t) - 1) / alignof(cellline_t) * alignof(cellline_t);
  auto *t = static_cast<celllines_t *>(
      Z_Malloc(at + std::max<size_t>(total, 1) * sizeof(cellline_t), ZT_LEVEL, &celllines));
  *t = {lines, numlines, blockmap, blockmaplump, bmapwidth, bmapheight,
        reinterpret_cast<cellline_t *>(reinterpret_cast<UINT8 *>(t) + at), {0}};
  UINT32 n = 0;
  for (size_t cell = 0; cell < cells; ++cell) {
    t->first[cell] = n;
    ForEachListed(cell, [&](INT32 linenum) {
      cellline_t &e = t->entries[n++];
      e.linenum = linenum;
      std::copy(lines[linenum].bbox, lines[linenum].bbox + 4, e.bbox);
    });
  }
  t->first[cells] = n;
}

boolean P_BlockLinesInBox(INT32 x, INT32 y, const fixed_t *box, boolean (*func)(line_t *)) {
  const celllines_t *t = CellLines();
  // A polyobject's lines move with it, away from the boxes noted; a cell
  // with polyobjects in it is searched whole.
  if (!t || numPolyObjects > 0 || x < 0 || y < 0 || x >= bmapwidth || y >= bmapheight ||
      (polyblocklinks && polyblocklinks[y * bmapwidth + x]))
    return P_BlockLinesIterator(x, y, func);
  const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(bmapwidth) + static_cast<size_t>(x);
  const cellline_t *end = t->entries + t->first[cell + 1];
  for (const cellline_t *e = t->entries + t->first[cell]; e < end; ++e) {
    if (BoxesApart(box, e->bbox)) continue;
    line_t *ld = &lines[e->linenum];
    if (ld->validcount == validcount) continue;
    ld->validcount = validcount;
    if (!func(ld)) return false;
  }
  return true;
}
