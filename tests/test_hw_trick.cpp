// Corrections of software-only tricks on generated levels set up as a
// player would load them: pseudo sectors inside rooms, a ceiling left out
// for the neighbour's, a step without a lower texture; and that the map's
// own records and the world archive stay as loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvar.h"
#include "g_game.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_trick.h"
#include "level_harness.h"
#include "p_saveg.h"
#include "r_data.h"
#include "r_state.h"
#include "rect_level.h"
#include "scratch_dir.h"
#include "w_wad.h"
#include "wadwriter.h"

using rectlevel::MakeWall;
using rectlevel::Plan;

namespace {

constexpr fixed_t U(int units) { return units * FRACUNIT; }

levelfixture::Sector Heights(int floor, int ceiling) {
  levelfixture::Sector s;
  s.floor = floor;
  s.ceiling = ceiling;
  s.floorpic = "GRASS1";
  s.ceilingpic = "GRASS1";
  return s;
}

// Rooms inside rooms: the outer room O, a room M inside it (its floor up a
// step, its ceiling lower), a pseudo sector P2 inside M and a pseudo sector
// P inside P2.
constexpr int NESTED_MAP = 60;
enum { OUTER, MIDDLE, OUTER_PSEUDO, INNER_PSEUDO };
Plan NestedPlan() {
  Plan plan;
  plan.sectors = {Heights(0, 512), Heights(32, 300), Heights(100, 200), Heights(64, 96)};
  rectlevel::AddBox(&plan, 0, 0, 1024, 1024, OUTER);
  rectlevel::AddBox(&plan, 256, 256, 768, 768, MIDDLE, OUTER);
  // A room proper: its step down to the outer room has its walls.
  for (size_t i = 4; i < 8; i++) plan.walls[i].backside.top = plan.walls[i].backside.bottom = "BRICKS";
  rectlevel::AddPseudoBox(&plan, 320, 320, 704, 704, OUTER_PSEUDO);
  rectlevel::AddPseudoBox(&plan, 448, 448, 576, 576, INNER_PSEUDO);
  plan.startx = plan.starty = 64;
  return plan;
}

// An island A inside B whose walls all lead to B; B's ceiling is lower.
// The second variant gives the island's walls an upper texture.
constexpr int ISLAND_MAP = 61, WALLED_ISLAND_MAP = 62;
enum { ISLAND, SURROUND };
Plan IslandPlan(bool uppertexture) {
  Plan plan;
  plan.sectors = {Heights(0, 256), Heights(0, 128)};
  rectlevel::AddBox(&plan, 0, 0, 512, 512, SURROUND);
  rectlevel::AddBox(&plan, 128, 128, 384, 384, ISLAND, SURROUND);
  if (uppertexture)
    for (size_t i = 4; i < 8; i++) plan.walls[i].frontside.top = "BRICKS";
  plan.startx = plan.starty = 64;
  return plan;
}

// A floor F and a step S 32 units up east of it; the step's riser (the
// wall's back side, facing F) has a middle texture and no lower one.
constexpr int STEP_MAP = 63;
enum { FLOOR, STEP };
Plan StepPlan() {
  Plan plan;
  plan.sectors = {Heights(0, 128), Heights(32, 128)};
  plan.walls = {MakeWall(0, 0, 0, 256, FLOOR),      MakeWall(0, 256, 256, 256, FLOOR),
                MakeWall(256, 0, 0, 0, FLOOR),      MakeWall(256, 0, 256, 256, STEP, FLOOR),
                MakeWall(256, 256, 384, 256, STEP), MakeWall(384, 256, 384, 0, STEP),
                MakeWall(384, 0, 256, 0, STEP)};
  plan.walls[3].backside.mid = "BRICKS";
  plan.startx = plan.starty = 64;
  return plan;
}
constexpr size_t RISER_LINE = 3;

// Writes the plans as maps of one lump file and loads it after the data
// set, once for the process.
bool LoadTrickMaps(std::string *why) {
  static int state = -1;  // -1 not tried, 0 failed, 1 loaded
  if (state >= 0) return state == 1;
  state = 0;
  if (!levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1, why)) return false;
  wadwriter::WadWriter wad(wadwriter::WadKind::PWAD);
  const std::pair<int, Plan> maps[] = {{NESTED_MAP, NestedPlan()},
                                       {ISLAND_MAP, IslandPlan(false)},
                                       {WALLED_ISLAND_MAP, IslandPlan(true)},
                                       {STEP_MAP, StepPlan()}};
  for (const auto &[num, plan] : maps) {
    levelfixture::Map map;
    if (!rectlevel::Build(plan, &map, why)) return false;
    const levelfixture::MapLumps l = map.Build();
    wad.addMarker(G_BuildMapName(num));
    const std::pair<const char *, const levelfixture::Bytes *> lumps[] = {
        {"THINGS", &l.things}, {"LINEDEFS", &l.linedefs}, {"SIDEDEFS", &l.sidedefs}, {"VERTEXES", &l.vertexes},
        {"SEGS", &l.segs},     {"SSECTORS", &l.ssectors}, {"NODES", &l.nodes},       {"SECTORS", &l.sectors},
        {"REJECT", &l.reject}, {"BLOCKMAP", &l.blockmap}};
    for (const auto &[name, data] : lumps) wad.add(name, *data);
  }
  const std::string path = scratch::Dir() + "/tricks.wad";
  if (!wad.write(path) || W_LoadWadFile(path.c_str()) == LUMP_ABSENT) {
    *why = "cannot load " + path;
    return false;
  }
  state = 1;
  return true;
}

class TrickCorrections : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!LoadTrickMaps(&why)) GTEST_SKIP() << why;
  }
  void TearDown() override { cv_grcorrecttricks.value = 1; }

  static void Load(int map) {
    std::string why;
    ASSERT_TRUE(levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", map, &why)) << why;
  }

  // Runs both builders, as a level start in OpenGL mode does.
  static void Correct() {
    HWR_CorrectSWTricks();
    HWR_CreatePlanePolygons(numnodes - 1);
  }

  static std::vector<UINT8> WorldArchive() {
    std::vector<UINT8> archive(1 << 20);
    archive.resize(P_SaveNetGame(archive.data(), archive.size()));
    return archive;
  }
};

TEST_F(TrickCorrections, PseudoSectorDrawsAtTheSmallestRealSectorAroundIt) {
  Load(NESTED_MAP);
  Correct();
  for (int s : {OUTER_PSEUDO, INNER_PSEUDO}) {
    SCOPED_TRACE("sector " + std::to_string(s));
    const sector_t *sec = &sectors[s];
    EXPECT_TRUE(sec->is_pseudo);
    // The middle room, not the pseudo sector around the inner one nor the
    // larger outer room.
    EXPECT_EQ(HWR_DrawnFloorHeight(sec, sec->floorheight), U(32));
    EXPECT_EQ(HWR_DrawnCeilingHeight(sec, sec->ceilingheight), U(300));
    EXPECT_EQ(sec->floorheight, U(s == INNER_PSEUDO ? 64 : 100)) << "the sector itself keeps its heights";
  }
  for (int s : {OUTER, MIDDLE}) {
    EXPECT_FALSE(sectors[s].is_pseudo);
    EXPECT_EQ(HWR_DrawnFloorHeight(&sectors[s], U(7)), U(7));
  }
}

TEST_F(TrickCorrections, CeilingLeftOutShowsTheNeighboursUnlessAnUpperWallCloses) {
  const struct {
    int map;
    bool borrowed;
  } cases[] = {{ISLAND_MAP, true}, {WALLED_ISLAND_MAP, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE("MAP" + std::to_string(c.map));
    Load(c.map);
    Correct();
    const sector_t *island = &sectors[ISLAND];
    EXPECT_EQ(HWR_DrawnCeilingHeight(island, island->ceilingheight), U(c.borrowed ? 128 : 256));
    // The floors are level: nothing to borrow there.
    EXPECT_FALSE(island->has_virtual_floor);
    EXPECT_FALSE(sectors[SURROUND].has_virtual_ceiling) << "its outer walls are one-sided";
  }
}

TEST_F(TrickCorrections, StepWithoutLowerTextureDrawsItsMiddleTextureThere) {
  Load(STEP_MAP);
  const line_t &riser = lines[RISER_LINE];
  const side_t *low = &sides[riser.sidenum[1]], *high = &sides[riser.sidenum[0]];
  const INT32 bricks = R_TextureNumForName("BRICKS");
  ASSERT_NE(bricks, 0);
  ASSERT_EQ(low->midtexture, bricks);
  const std::vector<side_t> before(sides, sides + numsides);
  const std::vector<UINT8> archive = WorldArchive();

  Correct();
  EXPECT_EQ(HWR_SideBottomTexture(low), bricks);
  EXPECT_EQ(HWR_SideBottomTexture(high), 0) << "the step's own side faces the higher floor";
  EXPECT_EQ(HWR_SideTopTexture(low), 0) << "the ceilings are level";
  EXPECT_EQ(low->bottomtexture, 0) << "the side itself is left as loaded";
  EXPECT_EQ(std::memcmp(before.data(), sides, before.size() * sizeof(side_t)), 0);
  EXPECT_EQ(WorldArchive(), archive);
}

TEST_F(TrickCorrections, SettingOffChangesNoSectorOrSide) {
  cv_grcorrecttricks.value = 0;
  for (int map : {NESTED_MAP, ISLAND_MAP, STEP_MAP}) {
    SCOPED_TRACE("MAP" + std::to_string(map));
    Load(map);
    const std::vector<sector_t> sectorsbefore(sectors, sectors + numsectors);
    const std::vector<side_t> sidesbefore(sides, sides + numsides);
    HWR_CorrectSWTricks();
    EXPECT_EQ(std::memcmp(sectorsbefore.data(), sectors, sectorsbefore.size() * sizeof(sector_t)), 0);
    EXPECT_EQ(std::memcmp(sidesbefore.data(), sides, sidesbefore.size() * sizeof(side_t)), 0);
    for (INT32 i = 0; i < numsides; i++) {
      EXPECT_EQ(HWR_SideBottomTexture(&sides[i]), sides[i].bottomtexture);
      EXPECT_EQ(HWR_SideTopTexture(&sides[i]), sides[i].toptexture);
    }
  }
}

TEST_F(TrickCorrections, FillsOfAnEarlierLevelNeverReachTheNext) {
  Load(STEP_MAP);
  Correct();
  const side_t *low = &sides[lines[RISER_LINE].sidenum[1]];
  ASSERT_NE(HWR_SideBottomTexture(low), 0);
  // The same map again, loaded without the corrections: its level memory
  // is new, and so are its fills (none).
  Load(STEP_MAP);
  EXPECT_EQ(HWR_SideBottomTexture(&sides[lines[RISER_LINE].sidenum[1]]), 0);
  EXPECT_EQ(HWR_SubsectorPolygon(0), nullptr);
}

}  // namespace
