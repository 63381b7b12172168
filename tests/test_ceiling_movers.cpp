// Ceiling movers and crushers on a row of sectors: each ceiling kind by
// tic, the slot rules, and the crushers' paces, turns and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "executor_log.h"
#include "mover_fixture.h"
#include "p_ceiling.h"
#include "p_floor.h"

using namespace moverfix;

namespace {

std::vector<fixed_t> CeilingByTic(sector_t *sec, INT32 tics) {
  std::vector<fixed_t> out;
  for (INT32 i = 0; i < tics; ++i) {
    RunSpecials();
    out.push_back(sec->ceilingheight / U);
  }
  return out;
}

TEST_F(MoverTest, BossCeilingRisesAUnitATicToTheHighestCeilingAroundAndEnds) {
  // Mover A (ceiling 192) between ceilings 256 and 128; a boss passes a
  // line record of its own, which the mover never keeps.
  line_t junk = StackLine(MOVERTAG);
  ASSERT_TRUE(EV_DoCeiling(&junk, raiseToHighest));
  const auto *mover = static_cast<moveceiling_t *>(A()->ceilingthinker);
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->sourceline, -1);
  EXPECT_EQ(mover->tag, MOVERTAG);
  RunSpecials();
  EXPECT_EQ(A()->ceilingheight, 193 * U);
  EXPECT_EQ(A()->ceilingspeed, FRACUNIT);
  RunSpecials(62);
  EXPECT_EQ(A()->ceilingheight, 255 * U);
  RunSpecials(2);
  EXPECT_EQ(A()->ceilingheight, 256 * U);
  EXPECT_EQ(A()->ceilingthinker, nullptr);
  EXPECT_EQ(A()->ceilingspeed, 0);
}

TEST_F(MoverTest, InstantRaiseArrivesAtOnceThenHoldsTheCeilingForTheLevel) {
  ASSERT_TRUE(EV_DoCeiling(neighbourline, instantRaise));
  RunSpecials();
  EXPECT_EQ(A()->ceilingheight, 256 * U);
  void *held = A()->ceilingthinker;
  ASSERT_NE(held, nullptr);
  RunSpecials(5);
  EXPECT_EQ(A()->ceilingthinker, held);
  EXPECT_EQ(A()->ceilingheight, 256 * U);
  // Later ceiling movers and crushers are refused there.
  EXPECT_FALSE(EV_DoCeiling(neighbourline, lowerToLowest));
  EXPECT_FALSE(EV_DoCrush(control, crushAndRaise));
  EXPECT_EQ(A()->ceilingthinker, held);
}

TEST_F(MoverTest, LowerToLowestStaysAtItsDestinationKeepingTheSlot) {
  ASSERT_TRUE(EV_DoCeiling(neighbourline, lowerToLowest));
  // 192 down 4 a tic to the lowest ceiling around (128): 16 tics.
  EXPECT_EQ(CeilingByTic(A(), 3), (std::vector<fixed_t>{188, 184, 180}));
  RunSpecials(20);
  EXPECT_EQ(A()->ceilingheight, 128 * U);
  EXPECT_NE(A()->ceilingthinker, nullptr);
}

TEST_F(MoverTest, StoppedCeilingMovesNowhereAndNeverArrives) {
  ASSERT_TRUE(EV_DoCeiling(neighbourline, moveCeilingByFrontTexture));
  auto *mover = static_cast<moveceiling_t *>(A()->ceilingthinker);
  mover->direction = 0;
  mover->bottomheight = mover->topheight = A()->ceilingheight;
  RunSpecials(3);
  EXPECT_EQ(A()->ceilingheight, 192 * U);
  EXPECT_EQ(A()->ceilingthinker, mover) << "no arrival was made up";
  EXPECT_EQ(A()->ceilingspeed, 0);
}

TEST_F(MoverTest, FrontSectorCeilingSetsItsFlatOrRunsItsExecutorOnArrival) {
  struct Case {
    const char *name;
    UINT16 flags;
    ceiling_e type;
    INT32 flatA, flatB;  // -1: unchanged
    INT32 executor;      // 0: none
  };
  const Case cases[] = {
      {"plain", 0, moveCeilingByFrontSector, -1, -1, 0},
      {"flat", ML_NOCLIMB, moveCeilingByFrontSector, 9, 9, 0},
      {"executor from the first sector only", ML_BLOCKMONSTERS, moveCeilingByFrontSector, -1, -1, 12},
      {"instant, flat always", 0, instantMoveCeilingByFrontSector, 9, 9, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    A()->ceilingheight = B()->ceilingheight = 192 * U;
    A()->ceilingpic = B()->ceilingpic = 1;
    map.Sector(2)->ceilingpic = 9;
    neighbourline->flags = static_cast<UINT16>(ML_TWOSIDED | c.flags);
    FrontSide(neighbourline).textureoffset = 12 * U;
    executorlog::Recorder recorder;
    ASSERT_TRUE(EV_DoCeiling(neighbourline, c.type));
    RunSpecials(20);  // 128 units long: 16 a tic from 192 down to 128
    EXPECT_EQ(A()->ceilingheight, 128 * U);
    EXPECT_EQ(A()->ceilingthinker, nullptr);
    EXPECT_EQ(A()->ceilingpic, c.flatA < 0 ? 1 : c.flatA);
    EXPECT_EQ(B()->ceilingpic, c.flatB < 0 ? 1 : c.flatB);
    EXPECT_EQ(recorder.Tags(), c.executor ? std::vector<INT32>{c.executor} : std::vector<INT32>{});
    TearDown();
  }
}

TEST_F(MoverTest, BouncingCeilingShuttlesBetweenFrontAndBackCeilings) {
  // Front ceiling 128, back 256; 128 units long: base 32 a tic, eased.
  ASSERT_TRUE(EV_DoCeiling(control, bounceCeiling));
  bool reachedfront = false, reachedback = false;
  for (INT32 tic = 0; tic < 200; ++tic) {
    RunSpecials();
    const fixed_t h = A()->ceilingheight;
    ASSERT_GE(h, 128 * U);
    ASSERT_LE(h, 256 * U);
    reachedfront = reachedfront || h == 128 * U;
    reachedback = reachedback || (reachedfront && h == 256 * U);
  }
  EXPECT_TRUE(reachedfront);
  EXPECT_TRUE(reachedback);
}

// ---- Crushers.

struct PaceCase {
  const char *name;
  UINT16 flags;
  std::vector<fixed_t> ceiling;  // by tic, whole units
};

TEST_F(MoverTest, CrusherComesDownAtTwiceItsBaseAndGoesUpAtHalfUnlessTheLineSaysSame) {
  // The control line is 128 long: base speed 8 (length / 16); with
  // ML_EFFECT4 the base is |dx| / 4, so the line is given a slant.
  const PaceCase cases[] = {
      // 192 down 16 a tic to a unit above the floor (65), then up 4.
      {"plain", 0, {176, 160, 144, 128, 112, 96, 80, 65, 69, 73}},
  };
  for (const PaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    control->flags = static_cast<UINT16>(control->flags | c.flags);
    ASSERT_TRUE(EV_DoCrush(control, crushAndRaise));
    EXPECT_EQ(CeilingByTic(A(), static_cast<INT32>(c.ceiling.size())), c.ceiling);
  }
}

TEST_F(MoverTest, CrusherWithTheSamePaceBothWaysUsesDxOverFour) {
  control->flags |= ML_EFFECT4;
  control->dx = 64 * U;  // a quarter: 16 a tic both ways
  ASSERT_TRUE(EV_DoCrush(control, crushAndRaise));
  EXPECT_EQ(CeilingByTic(A(), 10), (std::vector<fixed_t>{176, 160, 144, 128, 112, 96, 80, 65, 81, 97}));
}

TEST_F(MoverTest, RaiseAndCrushStartsUpwardToTheHighestCeilingAround) {
  ASSERT_TRUE(EV_DoCrush(control, raiseAndCrush));
  // Up at the base speed (8) from 192 to 256, then down at 16.
  EXPECT_EQ(CeilingByTic(A(), 10), (std::vector<fixed_t>{200, 208, 216, 224, 232, 240, 248, 256, 256, 240}));
}

TEST_F(MoverTest, CrushOnceStopsAtItsTopAndBothOnceClosesBothPlanesMidway) {
  ASSERT_TRUE(EV_DoCrush(control, crushCeilOnce));
  RunSpecials(60);
  EXPECT_EQ(A()->ceilingheight, 192 * U);
  EXPECT_EQ(A()->ceilingthinker, nullptr);
  EXPECT_EQ(A()->ceilingspeed, 0);

  // Floor 64 and ceiling 192 meet at 128, at the same pace, then part.
  ASSERT_TRUE(EV_DoCrush(control, crushBothOnce));
  fixed_t lowestceiling = A()->ceilingheight, highestfloor = A()->floorheight;
  for (INT32 tic = 0; tic < 100; ++tic) {
    RunSpecials();
    lowestceiling = std::min(lowestceiling, A()->ceilingheight);
    highestfloor = std::max(highestfloor, A()->floorheight);
    if (A()->ceilingthinker) {
      EXPECT_EQ(192 * U - A()->ceilingheight, A()->floorheight - 64 * U) << "tic " << tic;
      EXPECT_EQ(A()->floorspeed, -A()->ceilingspeed);
    }
  }
  EXPECT_EQ(lowestceiling, 128 * U);
  EXPECT_EQ(highestfloor, 128 * U);
  EXPECT_EQ(A()->floorheight, 64 * U);
  EXPECT_EQ(A()->ceilingheight, 192 * U);
  EXPECT_EQ(A()->ceilingthinker, nullptr);
  EXPECT_EQ(A()->floorspeed, 0);
}

TEST_F(MoverTest, BothOnceCrusherMeetsMidwayAndPartsNearTheLimitsOfTheRange) {
  // The meeting height (floor + half the room) and the floor's way back
  // (twice the meeting height less the top) pass 32 bits on the way.
  struct Case {
    INT32 floor, ceiling, meet;
  };
  for (const Case c : {Case{-30000, 30000, 0}, Case{30000, 32000, 31000}}) {
    SCOPED_TRACE(c.floor);
    SetUp();
    for (sector_t *sec : {A(), B()}) {
      sec->floorheight = c.floor * U;
      sec->ceilingheight = c.ceiling * U;
    }
    ASSERT_TRUE(EV_DoCrush(control, crushBothOnce));
    fixed_t highestfloor = A()->floorheight, lowestceiling = A()->ceilingheight;
    for (INT32 tic = 0; tic < 10000 && A()->ceilingthinker; ++tic) {
      RunSpecials();
      highestfloor = std::max(highestfloor, A()->floorheight);
      lowestceiling = std::min(lowestceiling, A()->ceilingheight);
    }
    EXPECT_EQ(A()->ceilingthinker, nullptr);
    EXPECT_EQ(highestfloor, c.meet * U);
    EXPECT_EQ(lowestceiling, c.meet * U);
    EXPECT_EQ(A()->floorheight, c.floor * U);
    EXPECT_EQ(A()->ceilingheight, c.ceiling * U);
    TearDown();
  }
}

TEST_F(MoverTest, CrusherHurtsWhatNoLongerFitsAndNeverTurnsBackForIt) {
  mobj_t *mo = mapfix::Spawn(MT_PLAYER, 192 * U, 64 * U, 64 * U);  // 48 tall, on mover A's floor
  ASSERT_GT(mo->health, 0);
  ASSERT_TRUE(EV_DoCrush(control, crushAndRaise));
  // 192 down 16 a tic: the ceiling passes the body's top (112) on tic 6,
  // and the crush kills it.
  INT32 firsthurt = -1;
  for (INT32 tic = 1; tic <= 8 && firsthurt < 0; ++tic) {
    RunSpecials();
    if (mo->health <= 0) firsthurt = tic;
  }
  EXPECT_EQ(firsthurt, 6);
  RunSpecials(3);
  EXPECT_EQ(A()->ceilingheight, 65 * U + 4 * U) << "down to its bottom and on its way back up";
  mapfix::EndCheck();
}

TEST_F(MoverTest, CrushersNeedALevelLine) {
  line_t junk = StackLine(MOVERTAG);
  EXPECT_FALSE(EV_DoCrush(&junk, crushAndRaise));
  EXPECT_EQ(A()->ceilingthinker, nullptr);
}

}  // namespace
