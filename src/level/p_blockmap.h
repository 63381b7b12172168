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
// Per cell, the objects of its blocklinks list in list order, kept beside
// the list so that a search can walk a cell from an array (a list gives up
// one address at a time, each only when the last object has arrived from
// memory). Linking and unlinking keep both in step: an object remembers the
// cell it was linked in (blockcell), as it may have moved since.
extern std::vector<std::vector<mobj_t *>> blockorder;
// Counts the links and unlinks of objects in the blockmap: a search that
// finds it unchanged knows that no cell's list changed meanwhile.
extern UINT32 blocklinkcount;

// Keeps blockorder in step as thing enters the list of a cell (at its
// head) or leaves it.
void P_BlockOrderLinked(size_t cell, mobj_t *thing);
void P_BlockOrderUnlinked(size_t cell, const mobj_t *thing);
// Whether every cell's order is its list (for the tests).
bool P_BlockOrderMatchesLinks();

// Takes the blockmap from a lump, or builds it from the lines.
bool P_LoadBlockMap(std::span<const UINT8> lump, maploaderror_t *error);
void P_CreateBlockMap();
