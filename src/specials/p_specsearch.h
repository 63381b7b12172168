// Finding sectors and lines by tag, keeping the tag chains right when a
// sector's tag changes, and the height and light searches over a sector's
// neighbours that the plane movers and lights ask.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct line_t;
struct sector_t;

// Tag searches: the next match after start (-1 to begin), -1 when there is
// none left. Results come in ascending index order; tag -1 stands for every
// sector or line. A sector whose tag is stored negative is never found by
// tag.
INT32 P_FindSectorFromLineTag(line_t *line, INT32 start);
INT32 P_FindSectorFromTag(INT16 tag, INT32 start);
// The line itself is among the results.
INT32 P_FindLineFromLineTag(const line_t *line, INT32 start);
INT32 P_FindSpecialLineFromTag(INT16 special, INT16 tag, INT32 start);

// Gives sector s the tag and moves it to the chain of the new tag.
void P_ChangeSectorTag(UINT32 s, INT16 tag);
// True when sector s is on the chain of its tag's bucket, so that changing
// its tag cannot meet a broken chain.
boolean P_SectorOnTagChain(UINT32 s);

// Links every sector and line into the chain of its tag's bucket, each
// chain in ascending index order. Run once per level; any links already
// there are dropped first.
void P_InitTagLists();

// The sector on the other side of the line from sec, or null.
sector_t *getNextSector(line_t *line, sector_t *sec);

// Height searches over the sectors behind a sector's lines.
fixed_t P_FindLowestFloorSurrounding(sector_t *sec);
fixed_t P_FindHighestFloorSurrounding(sector_t *sec);
fixed_t P_FindNextHighestFloor(sector_t *sec, fixed_t currentheight);
fixed_t P_FindNextLowestFloor(sector_t *sec, fixed_t currentheight);
fixed_t P_FindLowestCeilingSurrounding(sector_t *sec);
fixed_t P_FindHighestCeilingSurrounding(sector_t *sec);
// The lowest of max and the neighbours' light levels.
INT32 P_FindMinSurroundingLight(sector_t *sector, INT32 max);
