// The blockmap: the lines of each 128-unit cell of the level, read from
// the map's BLOCKMAP lump or built from the lines, and the objects and
// polyobjects linked into each cell.
#pragma once

#include <span>
#include <vector>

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
// Per cell, the objects of its blocklinks list, kept beside the list so
// that a search can walk a cell from arrays (p_blockorder.h). Linking and
// unlinking keep both in step: an object remembers the cell it was linked
// in (blockcell), as it may have moved since.

// Counts the links and unlinks of objects in the blockmap: a search that
// finds it unchanged knows that no cell's list changed meanwhile.
extern UINT32 blocklinkcount;

// How many objects are being removed while still linked in their cells
// (their removal hook runs): they count as removed there, which the cells'
// orders do not show.
extern INT32 mobjsbeingremoved;

// Keeps blockorders in step as thing enters the list of a cell (at its
// head) or leaves it.
void P_BlockOrderLinked(size_t cell, mobj_t *thing);
void P_BlockOrderUnlinked(size_t cell, const mobj_t *thing);
// Takes a new x, y or radius of thing into its cell's order (nothing when
// it is not linked).
void P_BlockOrderMoved(const mobj_t *thing);
// Whether every cell's order is its list, each slot with its object's box
// (for the tests and the debugging checks).
bool P_BlockOrderMatchesLinks();

// Takes the blockmap from a lump, or builds it from the lines.
bool P_LoadBlockMap(std::span<const UINT8> lump, maploaderror_t *error);
void P_CreateBlockMap();
