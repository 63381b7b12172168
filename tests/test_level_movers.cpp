// The movers of the base data set's levels, run through the level ticker:
// the geometry level's crusher over a whole cycle and what it does to a
// body in its way, and MAP01's lift by tic with its wait and speed cap.
// The level's own special set-up starts them, and the two tics the level
// runs before play (P_PreTicker) have already moved them once the level is
// loaded; where the set-up has not started them, the test starts them from
// their lines as the set-up would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry_level.h"
#include "level_harness.h"
#include "mover_fixture.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_tick.h"

namespace {

using mapfix::U;

// The tics P_SetupLevel runs before the first tic of play.
constexpr size_t PRETICS = 2;

const std::string DATADIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

sector_t *SectorAt(INT32 x, INT32 y) { return R_PointInSubsector(x * U, y * U)->sector; }

line_t *LineWithSpecial(INT16 special) {
  for (INT32 i = 0; i < numlines; ++i)
    if (lines[i].special == special) return &lines[i];
  return nullptr;
}

class LevelMovers : public ::testing::Test {
 protected:
  void Load(INT32 map) {
    std::string error;
    if (!levelharness::LoadLevel(DATADIR, map, &error)) GTEST_SKIP() << error;
    // The tag chains, as the level set-up builds them.
    moverfix::RebuildTagChains();
  }
};

// ---- The geometry level's crusher.

// Its ceiling by tic from the start: down 4 units a tic from 128 to a unit
// above the floor, then up 1 a tic back to 128, one tic at the top to turn.
std::vector<INT32> CrusherCycle() {
  std::vector<INT32> out;
  const INT32 top = geomlevel::CRUSHER.ceiling, bottom = geomlevel::CRUSHER.floor + 1;
  for (INT32 h = top - geomlevel::CRUSHER_DOWN_SPEED; h > bottom; h -= geomlevel::CRUSHER_DOWN_SPEED) out.push_back(h);
  out.push_back(bottom);
  for (INT32 h = bottom + geomlevel::CRUSHER_UP_SPEED; h <= top; h += geomlevel::CRUSHER_UP_SPEED) out.push_back(h);
  out.push_back(top);
  return out;
}

sector_t *StartCrusher() {
  sector_t *crusher = SectorAt(geomlevel::CRUSHER.MidX(), geomlevel::CRUSHER.MidY());
  line_t *line = LineWithSpecial(geomlevel::CRUSHER_SPECIAL);
  EXPECT_NE(line, nullptr);
  if (!crusher->ceilingthinker && line) EXPECT_TRUE(EV_DoCrush(line, crushAndRaise));
  EXPECT_NE(crusher->ceilingthinker, nullptr);
  if (crusher->ceilingthinker)
    EXPECT_EQ(static_cast<thinker_t *>(crusher->ceilingthinker)->function, T_CrushCeiling);
  return crusher;
}

TEST_F(LevelMovers, GeometryLevelCrusherRunsItsWholeCycleAndStartsAnother) {
  Load(geomlevel::MAP);
  if (IsSkipped()) return;
  sector_t *crusher = StartCrusher();
  const std::vector<INT32> cycle = CrusherCycle();
  ASSERT_EQ(cycle.size(), 160u);  // 32 tics down, 127 up, one to turn
  std::vector<INT32> seen;
  for (size_t tic = PRETICS; tic < cycle.size() + 2; ++tic) {
    levelharness::RunTics(1);
    EXPECT_EQ(crusher->ceilingheight % U, 0);
    seen.push_back(crusher->ceilingheight / U);
    EXPECT_EQ(crusher->floorheight, 0) << "the floor stays";
  }
  std::vector<INT32> expected(cycle.begin() + PRETICS, cycle.end());
  expected.push_back(124);
  expected.push_back(120);
  EXPECT_EQ(seen, expected);
  EXPECT_NE(crusher->ceilingthinker, nullptr) << "it runs for the whole level";
}

TEST_F(LevelMovers, GeometryLevelCrusherHurtsABodyFromTheTicItNoLongerFits) {
  Load(geomlevel::MAP);
  if (IsSkipped()) return;
  sector_t *crusher = StartCrusher();
  mobj_t *body = levelharness::Spawn(MT_PLAYER, geomlevel::CRUSHER.MidX(), geomlevel::CRUSHER.MidY());
  ASSERT_NE(body, nullptr);  // 48 units tall
  ASSERT_GT(body->health, 0);
  INT32 firsthurt = 0;
  for (INT32 tic = 1; tic <= 40 && !firsthurt; ++tic) {
    levelharness::RunTics(1);
    if (body->health <= 0) firsthurt = tic;  // the crush kills it
  }
  // 128 - 4 t < 48 first at t = 21 tics after the crusher started.
  EXPECT_EQ(firsthurt, 21 - static_cast<INT32>(PRETICS));
  EXPECT_EQ(crusher->ceilingheight, 44 * U) << "it does not stop for the body";
  levelharness::RunTics(1);
  EXPECT_EQ(crusher->ceilingheight, 40 * U);
}

// ---- MAP01's lift.

TEST_F(LevelMovers, LiftShuttlesBetweenPlazaAndLedgeEasingWaitingAndCapped) {
  Load(1);
  if (IsSkipped()) return;
  sector_t *lift = SectorAt(1472, 704);
  ASSERT_EQ(lift->tag, 1);
  // It left the plaza (96) in the level's tics before play, at a quarter
  // of half its speed at first.
  ASSERT_GT(lift->floorheight, 96 * U + FRACUNIT);
  ASSERT_LT(lift->floorheight, 96 * U + 4 * U);
  line_t *line = LineWithSpecial(60);
  ASSERT_NE(line, nullptr);
  if (!lift->floorthinker) ASSERT_TRUE(EV_DoElevator(line, elevateBounce, true));
  const auto *elevator = static_cast<moveelevator_t *>(lift->floorthinker);
  ASSERT_EQ(elevator->thinker.function, T_MoveElevator);
  EXPECT_EQ(elevator->basespeed, 8 * U) << "a 32-unit line: a quarter of it";
  EXPECT_EQ(elevator->delay, 35);
  EXPECT_EQ(elevator->sourceline, line);

  const fixed_t height = lift->ceilingheight - lift->floorheight;
  std::vector<fixed_t> floors{lift->floorheight};
  for (INT32 tic = 0; tic < 250; ++tic) {
    levelharness::RunTics(1);
    ASSERT_EQ(lift->ceilingheight - lift->floorheight, height) << "tic " << tic;
    floors.push_back(lift->floorheight);
  }
  // Up to the ledge (352): never more than 8 a tic, then 35 tics at the
  // top.
  size_t top = 0;
  while (top < floors.size() && floors[top] != 352 * U) top++;
  ASSERT_LT(top, floors.size());
  for (size_t i = 1; i <= top; ++i) {
    EXPECT_GT(floors[i], floors[i - 1]) << i;
    EXPECT_LE(floors[i] - floors[i - 1], 8 * U) << i;
  }
  bool capped = false;
  for (size_t i = 1; i <= top; ++i) capped = capped || floors[i] - floors[i - 1] == 8 * U;
  EXPECT_TRUE(capped) << "cruising at the cap midway";
  size_t wait = top;
  while (wait < floors.size() && floors[wait] == 352 * U) wait++;
  EXPECT_GE(wait - top, 36u);  // the arrival tic and 35 of waiting
  EXPECT_LE(wait - top, 37u);
  ASSERT_LT(wait, floors.size());
  EXPECT_LT(floors[wait], 352 * U) << "then back down toward the plaza";
  EXPECT_GE(*std::min_element(floors.begin(), floors.end()), 96 * U);
}

}  // namespace
