// The blockmap: the lines of each 128-unit cell of the level, read from
// the map's BLOCKMAP lump or built from the lines, and the objects and
// polyobjects linked into each cell.
#pragma once

#include <span>

#include "m_fixed.h"
#include "qtypes.h"

struct maploaderror_t;
struct mobj_t;
struct polymaplink_t;

// blockmaplump holds every word (header, cell offsets, line lists);
// blockmap = blockmaplump + 4 are the cell offsets. A cell's list starts at
// blockmaplump[blockmap[row * bmapwidth + column]], a leading entry that
// is skipped, and runs to the first -1.
extern INT32 *blockmaplump;
extern INT32 *blockmap;
extern INT32 bmapwidth, bmapheight;  // in cells
extern fixed_t bmaporgx, bmaporgy;   // the origin of cell (0, 0)
// Per cell: the objects linked in it, and the polyobject links.
extern mobj_t **blocklinks;
extern polymaplink_t **polyblocklinks;

// Takes the blockmap from a lump, or builds it from the lines.
bool P_LoadBlockMap(std::span<const UINT8> lump, maploaderror_t *error);
void P_CreateBlockMap();
