// Map records shared by the level loader, the play code and the renderer.
// Each subsystem adds the fields it needs to these records.
#pragma once

#include "m_bbox.h"
#include "m_fixed.h"
#include "tables.h"

struct sector_t;
struct line_t;
struct side_t;
struct polyobj_t;

struct vertex_t {
  fixed_t x, y, z;
};

// A seg: the part of a linedef that bounds one subsector.
struct seg_t {
  vertex_t *v1, *v2;
  fixed_t offset;
  angle_t angle;
  side_t *sidedef;
  line_t *linedef;
  sector_t *frontsector;
  sector_t *backsector;  // null for a one-sided line
  polyobj_t *polyseg;    // the polyobject the seg belongs to, or null
};

// A convex leaf of the BSP tree: a run of segs in one sector.
struct subsector_t {
  sector_t *sector;
  INT16 numlines;
  UINT16 firstline;
  polyobj_t *polyList;  // polyobjects whose centre is in this subsector
};

// Bit 15 of a node child marks a subsector number.
inline constexpr UINT16 NF_SUBSECTOR = 0x8000;

// A BSP node: a partition line through (x, y) along (dx, dy), with the
// bounding box and child of each side (0 front/right, 1 back/left).
struct node_t {
  fixed_t x, y;
  fixed_t dx, dy;
  fixed_t bbox[2][4];
  UINT16 children[2];
};

// A plane a x + b y + c z + d = 0 in 16.16; invc is 1 / c.
struct secplane_t {
  fixed_t a, b, c, d, invc;
};

// A sector of the level. Each subsystem adds the fields it uses.
struct sector_t {
  fixed_t floorheight, ceilingheight;
  INT32 floorpic, ceilingpic;  // flat numbers
};
