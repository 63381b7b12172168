// Line of sight between objects on strip maps.
#include <gtest/gtest.h>

#include <vector>

#include "ffloor_fixture.h"
#include "map_fixture.h"

using namespace mapfix;

namespace {

// Builds small maps from strips, spawns a looker and a target, and asks P_CheckSight whether
// anything between them hides the target. A strip gives the x where it ends, its floor and its
// ceiling, and optionally the sector it shares. The tests add one obstacle at a time: sector
// heights, the reject matrix, 3D floors, then a polyobject. Obstacles are locals hooked into
// global map data, so each is unhooked before it goes out of scope. The last test checks
// P_DivlineSide on its own.
struct SightCase {
  const char *name;
  std::vector<Strip> strips;
  INT32 lookerx, lookerz;
  INT32 targetx, targetz;
  boolean visible;
  boolean bothways = true;  // the same answer looking back
};

// With the ceiling at 20, the line from the eye (36, at x 100) to the target's feet (0, at x 400)
// is at about 17 when it reaches x 256, so it passes under. From the far side it is still at 24 at
// x 300 and is blocked. A ceiling at 10 blocks the near side too.
TEST(MapSight, ThroughTwoSidedLinesByTheirHeights) {
  // Objects 48 tall: the eye is 36 above the looker's feet.
  const SightCase cases[] = {
      {"open", {{256, 0, 256}, {512, 0, 256}}, 100, 0, 400, 0, true},
      {"closed strip between", {{256, 0, 256}, {260, 0, 0}, {512, 0, 256}}, 100, 0, 400, 0, false},
      {"low step", {{256, 0, 256}, {300, 16, 256}, {512, 0, 256}}, 100, 0, 400, 0, true},
      {"wall higher than eye and target", {{256, 0, 256}, {300, 100, 256}, {512, 0, 256}}, 100, 0, 400, 0, false},
      {"looking down past a ledge", {{256, 200, 400}, {300, 100, 400}, {512, 150, 400}}, 100, 200, 400, 150, true},
      {"target hidden under the ledge", {{256, 200, 400}, {300, 100, 400}, {512, 0, 400}}, 100, 200, 400, 0, false},
      // Near the looker a low ceiling still lets it see under; from the far
      // side the same ceiling hides the target.
      {"under a low ceiling", {{256, 0, 256}, {300, 0, 20}, {512, 0, 256}}, 100, 0, 400, 0, true, false},
      {"under a low ceiling, from afar", {{256, 0, 256}, {300, 0, 20}, {512, 0, 256}}, 400, 0, 100, 0, false, false},
      {"ceiling below the eye line", {{256, 0, 256}, {300, 0, 10}, {512, 0, 256}}, 100, 0, 400, 0, false},
      {"target on the partition line", {{256, 0, 256}, {512, 0, 256}}, 400, 0, 256, 0, true},
  };
  for (const SightCase &c : cases) {
    StripMap map{0, 0, 256, c.strips};
    mobj_t *looker = Spawn(MT_PLAYER, c.lookerx * U, 128 * U, c.lookerz * U);
    mobj_t *target = Spawn(MT_PLAYER, c.targetx * U, 128 * U, c.targetz * U);
    EXPECT_EQ(P_CheckSight(looker, target), c.visible) << c.name;
    // Sight runs from the eye to the whole height of the target, so the answer can differ when the
    // two change places. Such rows switch this check off.
    if (c.bothways) {
      EXPECT_EQ(P_CheckSight(target, looker), c.visible) << c.name << " (back)";
    }
  }
}

TEST(MapSight, MissingObjectsSeeNothing) {
  StripMap map{0, 0, 256, {{256, 0, 256}}};
  mobj_t *a = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  EXPECT_FALSE(P_CheckSight(a, nullptr));
  EXPECT_FALSE(P_CheckSight(nullptr, a));
  // An object sees itself, while a null on either side gives false.
  EXPECT_TRUE(P_CheckSight(a, a));
}

TEST(MapSight, RejectMatrixRefusesAtOnce) {
  StripMap map{0, 0, 256, {{256, 0, 256}, {512, 0, 256}}};
  mobj_t *a = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *b = Spawn(MT_PLAYER, 400 * U, 100 * U, 0);
  UINT8 reject[1] = {0};
  // Bit s1 * numsectors + s2: sector 1 cannot be seen from sector 0.
  reject[0] = 1 << 1;
  // The global points at a local array, so it is reset to null at the end. With two sectors, 0 to
  // 1 is bit 0 * 2 + 1 = 1, which is set; 1 to 0 is bit 1 * 2 + 0 = 2, which is clear, so the view
  // back stays open.
  rejectmatrix = reject;
  EXPECT_FALSE(P_CheckSight(a, b));
  EXPECT_TRUE(P_CheckSight(b, a));
  rejectmatrix = nullptr;
}

TEST(MapSight, OneSubsectorAlwaysSeesThrough3DFloors) {
  StripMap map{0, 0, 256, {{512, 0, 256}}};
  TestFFloor fixture(60 * U, 80 * U, FOF_EXISTS | FOF_SOLID | FOF_RENDERALL);
  ffloor_t &ff = fixture.ff;
  map.Sector(0)->ffloors = &ff;
  mobj_t *below = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mobj_t *above = Spawn(MT_PLAYER, 400 * U, 100 * U, 100 * U);
  // The solid floor at 60..80 lies between the eye at 36 and the target at 100, yet sight within
  // one subsector does not consult it.
  EXPECT_TRUE(P_CheckSight(below, above));
  map.Sector(0)->ffloors = nullptr;
}

TEST(MapSight, SameSector3DFloorsBlockByTheirPlanes) {
  struct Case {
    const char *name;
    UINT32 flags;
    INT32 lookerz, targetz;
    boolean visible;
  };
  // The 3D floor spans 60..80; the eye is 36 above the looker's feet.
  const Case cases[] = {
      {"solid, eye below, target above", FOF_EXISTS | FOF_SOLID | FOF_RENDERPLANES, 0, 100, false},
      {"solid, eye above, target below", FOF_EXISTS | FOF_SOLID | FOF_RENDERPLANES, 100, 0, false},
      {"solid, both below", FOF_EXISTS | FOF_SOLID | FOF_RENDERPLANES, 0, 0, true},
      {"translucent", FOF_EXISTS | FOF_SOLID | FOF_RENDERPLANES | FOF_TRANSLUCENT, 0, 100, true},
      {"planes not drawn", FOF_EXISTS | FOF_SOLID, 0, 100, true},
      {"not there", FOF_SOLID | FOF_RENDERPLANES, 0, 100, true},
      // A water-like floor: the eye inside it (46..) and a target wholly
      // below its bottom plane is hidden by that plane only when drawn from
      // inside.
      {"non-solid, below from inside, one-sided planes", FOF_EXISTS | FOF_RENDERPLANES, 30, -60, true},
      {"non-solid, below from inside, both planes", FOF_EXISTS | FOF_RENDERPLANES | FOF_BOTHPLANES, 30, -60, false},
      {"non-solid, eye above, target under its top", FOF_EXISTS | FOF_RENDERPLANES, 100, 30, false},
  };
  // The sector floor is at -100 to leave room for the target at -60, whose top is -12. A looker at
  // 30 has its eye at 66, inside 60..80; one at 100 has it at 136, above the top plane, which
  // hides a target reaching only from 30 to 78.
  for (const Case &c : cases) {
    // Two strips of one sector, so the objects are in different subsectors.
    StripMap map{0, 0, 256, {{256, -100, 256}, {512, -100, 256, 0}}};
    TestFFloor fixture(60 * U, 80 * U, c.flags);
    ffloor_t &ff = fixture.ff;
    map.Sector(0)->ffloors = &ff;
    mobj_t *looker = Spawn(MT_PLAYER, 100 * U, 100 * U, c.lookerz * U);
    mobj_t *target = Spawn(MT_PLAYER, 400 * U, 100 * U, c.targetz * U);
    EXPECT_EQ(P_CheckSight(looker, target), c.visible) << c.name;
    // The fixture ends with this pass of the loop, so the sector must not keep pointing at it.
    map.Sector(0)->ffloors = nullptr;
  }
}

TEST(MapSight, PolyobjectWallBlocksAtAnyHeight) {
  StripMap map{0, 0, 256, {{512, 0, 256}}};
  vertex_t v1{256 * U, 50 * U, 0}, v2{256 * U, 200 * U, 0};
  line_t wall{};
  wall.v1 = &v1;
  wall.v2 = &v2;
  // No map loader prepares this line, so its delta, slope type and box are filled in by hand; dx
  // stays zero for a vertical line.
  wall.dy = v2.y - v1.y;
  wall.slopetype = ST_VERTICAL;
  wall.bbox[BOXTOP] = v2.y;
  wall.bbox[BOXBOTTOM] = v1.y;
  wall.bbox[BOXLEFT] = wall.bbox[BOXRIGHT] = v1.x;
  line_t *list[1] = {&wall};
  polyobj_t po{};
  po.lineList = list;
  po.numPolyLines = 1;
  subsectors[0].polyList = &po;
  wall.polyobj = &po;
  mobj_t *a = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  // Feet at 200 would clear a low obstacle, but the wall carries no height of its own and still
  // blocks.
  mobj_t *b = Spawn(MT_PLAYER, 400 * U, 100 * U, 200 * U);
  EXPECT_FALSE(P_CheckSight(a, b));
  // Past the end of the wall the view is clear.
  mobj_t *c = Spawn(MT_PLAYER, 400 * U, 230 * U, 0);
  // The wall ends at y 200, so a line along y 230 passes it.
  mobj_t *d = Spawn(MT_PLAYER, 100 * U, 230 * U, 0);
  EXPECT_TRUE(P_CheckSight(c, d));
  subsectors[0].polyList = nullptr;
}

TEST(MapSight, DivlineSideUsesWholeUnitsWithoutOverflow) {
  // In whole units the products reach 30000 * 30000 = 900000000, which fits in 32 bits. The same
  // product of fixed-point values would not.
  const divline_t dl{0, 0, 30000 * U, 30000 * U};
  EXPECT_EQ(P_DivlineSide(-30000 * U, 30000 * U, &dl), 1);
  EXPECT_EQ(P_DivlineSide(30000 * U, -30000 * U, &dl), 0);
  EXPECT_EQ(P_DivlineSide(100 * U, 100 * U, &dl), 2);
  // The line points up at x 5: 0 is the side to its right, 1 the side to its left and 2 a point on
  // it.
  const divline_t vertical{5 * U, 0, 0, U};
  EXPECT_EQ(P_DivlineSide(5 * U, 7 * U, &vertical), 2);
  EXPECT_EQ(P_DivlineSide(6 * U, 7 * U, &vertical), 0);
  EXPECT_EQ(P_DivlineSide(4 * U, 7 * U, &vertical), 1);
}

}  // namespace
