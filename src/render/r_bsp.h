// The BSP walk of one pass: front to back from the eye, hidden subtrees
// skipped against the columns solid walls have closed, each visible
// subsector's planes opened and its segs clipped and handed to the wall
// code.
#pragma once

#include "r_defs.h"

struct extracolormap_t;

// One entry of a sector's light list: entry 0 is the sector's own light,
// then one per shadow-casting 3D-floor surface, highest first.
struct lightentry_t {
  fixed_t height;  // the light begins here and lasts to the next entry
  INT16 *lightlevel;
  extracolormap_t *extracolormap;
  UINT32 flags;
  ffloor_t *source;
};

// The seg being processed and the sectors on its two sides (after the
// fake-height substitution).
extern seg_t *curline;
extern side_t *sidedef;
extern line_t *linedef;
extern sector_t *frontsector, *backsector;
// The back sector is a closed gap, drawn as a solid wall.
extern boolean doorclosed;
// Angle from the eye to the seg's first vertex.
extern angle_t rw_angle1;

// A clip range of columns closed by solid walls.
struct cliprange_t {
  INT32 first, last;
};

void R_ClearClipSegs();
// Keeps the clip ranges as the main pass left them.
void R_KeepClipSegs();
// The clip ranges of a portal pass: those the main pass left, with every
// column outside first .. last closed, so that the pass draws only where
// its own portal is seen and leaves the other portals' columns open.
void R_PortalClipSegs(INT32 first, INT32 last);
void R_ClearDrawSegs();
void R_RenderBSPNode(INT32 bspnum);
void R_AddLine(seg_t *line);
sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, INT32 *floorlightlevel, INT32 *ceilinglightlevel,
                     boolean back);
void R_Prep3DFloors(sector_t *sector);
INT32 R_GetPlaneLight(sector_t *sector, fixed_t planeheight, boolean underside);
void R_SortPolyObjects(subsector_t *sub);
// Three-way order of two polyobjects by their distance from the eye.
INT32 R_PolyobjCompare(const void *p1, const void *p2);

// Sorted polyobjects of the current subsector, nearest first.
extern polyobj_t **po_ptrs;
extern size_t num_po_ptrs;
extern INT32 numpolys;
