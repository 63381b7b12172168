// Scenes the renderers' tests set up by hand on the proving ground (MAP98):
// a 3D floor in the vista's first field, dressed solid or as water, and
// polyobject blocks made in memory, with the eyes that look at them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ffloor_fixture.h"
#include "m_fixed.h"
#include "p_polyobj.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_defs.h"
#include "r_main.h"
#include "render_harness.h"

namespace specialscenes {

using renderharness::Viewpoint;

inline INT32 FlatNum(const char *name) {
  for (size_t i = 0; i < numlevelflats; i++)
    if (std::strcmp(levelflats[i].name, name) == 0) return static_cast<INT32>(i);
  ADD_FAILURE() << "flat " << name << " is not a flat of the level";
  return 0;
}

// ---- 3D floors ----
//
// The vista's first field gets a 3D floor 96 .. 160 above its floor (-32),
// and a tag of its own, as a level's 3D-floor target has.

inline constexpr INT32 FIELD_X = 1600, FIELD_Y = 384;  // a point in the first field

struct FFloorCase {
  const char *name;
  UINT32 flags;
  INT32 alpha;
};
inline constexpr UINT32 SOLID = FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | FOF_CUTLEVEL;
inline constexpr UINT32 WATER = FOF_EXISTS | FOF_RENDERALL | FOF_SWIMMABLE | FOF_BOTHPLANES | FOF_ALLSIDES |
                                FOF_TRANSLUCENT | FOF_NOSHADE | FOF_CUTEXTRA | FOF_EXTRA;
inline constexpr FFloorCase F_FLOORS[] = {{"solid", SOLID, 255}, {"water", WATER, 128}};

// From the hub, looking into the field: below the 3D floor, above it, and
// inside it.
inline constexpr Viewpoint F_FLOOR_VIEWS[] = {
    {"below", 900, 384, 41, 0, 15},
    {"above", 900, 384, 300, 0, -25},
    {"inside", 1300, 384, 100, 20, 0},
};

// The level line whose front side's middle texture the 3D floor's sides
// show, as its master line does on a level.
inline line_t *SideLine(const char *texture) {
  const INT32 texnum = R_TextureNumForName(texture);
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].sidenum[0] != NO_SIDEDEF && sides[lines[i].sidenum[0]].midtexture == texnum) return &lines[i];
  ADD_FAILURE() << "no line of the level shows " << texture;
  return nullptr;
}

inline void Dress(TestFFloor &f, const FFloorCase &c) {
  f.ff.masterline = SideLine(c.alpha < 255 ? "METAL" : "STONE");
  f.ff.flags = c.flags;
  f.ff.alpha = c.alpha;
  f.control.floorpic = FlatNum("METAL1");
  f.control.ceilingpic = FlatNum(c.alpha < 255 ? "WATER1" : "REDFLR");
  f.control.lightlevel = 255;
}

// ---- Polyobjects ----

// A square block of side `size` standing in the level: four one-sided segs
// facing out, linked into the subsector of its first corner (or the one
// given), unlinked again when the fixture goes.
struct TestPolyobject {
  vertex_t verts[4]{};
  line_t linestore[4]{};
  side_t sidestore[4]{};
  seg_t segstore[4]{};
  seg_t *seglist[4]{};
  polyobj_t po{};
  subsector_t *sub = nullptr;

  TestPolyobject(INT32 x, INT32 y, INT32 size, INT32 texture, subsector_t *into = nullptr) {
    sub = into ? into : R_PointInSubsector(x * FRACUNIT, y * FRACUNIT);
    const INT32 cx[4] = {x, x + size, x + size, x}, cy[4] = {y, y, y + size, y + size};
    for (INT32 i = 0; i < 4; i++) verts[i] = {cx[i] * FRACUNIT, cy[i] * FRACUNIT, 0};
    for (INT32 i = 0; i < 4; i++) {
      vertex_t *v1 = &verts[i], *v2 = &verts[(i + 1) % 4];
      side_t &side = sidestore[i];
      side.midtexture = texture;
      side.sector = sub->sector;
      line_t &line = linestore[i];
      line.v1 = v1;
      line.v2 = v2;
      line.dx = v2->x - v1->x;
      line.dy = v2->y - v1->y;
      line.flags = ML_IMPASSIBLE;
      line.sidenum[0] = line.sidenum[1] = NO_SIDEDEF;
      line.frontsector = sub->sector;
      line.polyobj = &po;
      seg_t &seg = segstore[i];
      seg.v1 = v1;
      seg.v2 = v2;
      seg.angle = R_PointToAngle2(v1->x, v1->y, v2->x, v2->y);
      seg.sidedef = &side;
      seg.linedef = &line;
      seg.frontsector = sub->sector;
      seg.polyseg = &po;
      seglist[i] = &seg;
    }
    po.segList = seglist;
    po.numSegs = 4;
    po.centroid = {(x + size / 2) * FRACUNIT, (y + size / 2) * FRACUNIT, 0};
    po.flags = POF_DEFAULT;
    po.subsectorLink.next = sub->polyList;
    po.subsectorLink.prev = &sub->polyList;
    if (sub->polyList) sub->polyList->subsectorLink.prev = &po.subsectorLink.next;
    sub->polyList = &po;
  }
  ~TestPolyobject() {
    *po.subsectorLink.prev = po.subsectorLink.next;
    if (po.subsectorLink.next) po.subsectorLink.next->subsectorLink.prev = po.subsectorLink.prev;
  }
  TestPolyobject(const TestPolyobject &) = delete;
  TestPolyobject &operator=(const TestPolyobject &) = delete;
};

// From the hub towards the two blocks PolyobjectPair stands.
inline constexpr Viewpoint POLY_VIEW{"polyobj", 512, 384, 41, 0, 0};

// Two blocks in the view from POLY_VIEW, the far one listed first.
struct PolyobjectPair {
  TestPolyobject far{760, 400, 48, R_TextureNumForName("METAL")};
  TestPolyobject near{640, 360, 48, R_TextureNumForName("HAZARD"), far.sub};
};

}  // namespace specialscenes
