// Plane movement and floor movers on a row of sectors: one step of
// T_MovePlane and when it is undone, each floor mover kind by tic, and the
// endlessly falling block.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "executor_log.h"
#include "mover_fixture.h"
#include "p_floor.h"
#include "p_map.h"

using namespace moverfix;

namespace {

// ---- One step of T_MovePlane.

struct StepCase {
  const char *name;
  INT32 plane, direction;
  fixed_t floor, ceiling, speed, dest;
  result_e result;
  fixed_t floorafter, ceilingafter;
};

TEST_F(MoverTest, OneStepMovesToward_OrOntoTheDestination) {
  const fixed_t HIGH = 30000 * U;
  const StepCase cases[] = {
      {"floor up a step", 0, 1, 0, 128 * U, 8 * U, 64 * U, MOVE_OK, 8 * U, 128 * U},
      {"floor up past its destination", 0, 1, 60 * U, 128 * U, 8 * U, 64 * U, MOVE_PASTDEST, 64 * U, 128 * U},
      {"floor up stops at the ceiling", 0, 1, 0, 128 * U, 1000 * U, 500 * U, MOVE_PASTDEST, 128 * U, 128 * U},
      {"floor down a step", 0, -1, 64 * U, 128 * U, 8 * U, 0, MOVE_OK, 56 * U, 128 * U},
      {"ceiling down stops at the floor", 1, -1, 32 * U, 128 * U, 1000 * U, -500 * U, MOVE_PASTDEST, 32 * U, 32 * U},
      {"ceiling up past its destination", 1, 1, 0, 120 * U, 16 * U, 128 * U, MOVE_PASTDEST, 0, 128 * U},
      // An instant step added to a height this high does not fit in 32
      // bits; it must still land on the destination.
      {"instant floor up near the limit", 0, 1, HIGH, 31000 * U, INSTANTSPEED, 30500 * U, MOVE_PASTDEST, 30500 * U,
       31000 * U},
      {"instant ceiling down near the limit", 1, -1, -31000 * U, -HIGH, INSTANTSPEED, -30500 * U, MOVE_PASTDEST,
       -31000 * U, -30500 * U},
      {"no direction moves nothing", 0, 0, 0, 128 * U, 8 * U, 64 * U, MOVE_OK, 0, 128 * U},
  };
  for (const StepCase &c : cases) {
    SCOPED_TRACE(c.name);
    sector_t *sec = map.Sector(2);
    sec->floorheight = c.floor;
    sec->ceilingheight = c.ceiling;
    sec->lightsdirty = false;
    EXPECT_EQ(T_MovePlane(sec, c.speed, c.dest, false, c.plane, c.direction), c.result);
    EXPECT_EQ(sec->floorheight, c.floorafter);
    EXPECT_EQ(sec->ceilingheight, c.ceilingafter);
    EXPECT_TRUE(sec->lightsdirty);
  }
}

TEST_F(MoverTest, AFloorSquashingAnObjectGoingUpIsUndoneButGoingDownIsNever) {
  sector_t *sec = map.Sector(2);  // floor 0, ceiling 128
  mobj_t *mo = mapfix::Spawn(MT_PLAYER, 320 * U, 64 * U, 0);  // 48 tall
  mo->flags |= MF_PUSHABLE;  // what the refit will not squash
  sec->ceilingheight = 64 * U;
  // Up 32 leaves 32 units for a 48-unit body: the step is taken back.
  EXPECT_EQ(T_MovePlane(sec, 32 * U, 64 * U, false, 0, 1), MOVE_CRUSHED);
  EXPECT_EQ(sec->floorheight, 0);
  mapfix::EndCheck();
  // Down in an ordinary sector: the body rides down with it.
  sec->ceilingheight = 128 * U;
  EXPECT_EQ(T_MovePlane(sec, 8 * U, -64 * U, false, 0, -1), MOVE_OK);
  EXPECT_EQ(sec->floorheight, -8 * U);
  EXPECT_EQ(mo->z, -8 * U);
}

TEST_F(MoverTest, RestingSpikesFollowTheFloorAndMovingOnesAreLeftAlone) {
  sector_t *sec = map.Sector(2);
  mobj_t *resting = mapfix::Spawn(MT_SPIKE, 300 * U, 32 * U, 0);
  mobj_t *moving = mapfix::Spawn(MT_SPIKE, 340 * U, 96 * U, 0);
  moving->momz = FRACUNIT;
  // A floor going up is passed by the spikes (they are not solid); the
  // resting one is put back on it, the moving one is not.
  EXPECT_EQ(T_MovePlane(sec, 8 * U, 64 * U, false, 0, 1), MOVE_OK);
  EXPECT_EQ(resting->z, 8 * U);
  EXPECT_EQ(resting->floorz, 8 * U);
  EXPECT_EQ(moving->z, 0);
}

// ---- Floor movers.

TEST_F(MoverTest, NearestFloorArrivesInOneTicAndInstantLowerGoesToTheLowest) {
  // Mover A's neighbours stand at 96 and 0.
  ASSERT_TRUE(EV_DoFloor(neighbourline, raiseFloorToNearestFast));
  EXPECT_EQ(A()->floorthinker != nullptr, true);
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 96 * U) << "the first step goes straight there";
  EXPECT_EQ(B()->floorheight, 128 * U) << "mover B's next floor up is its east neighbour's";
  EXPECT_EQ(A()->floorthinker, nullptr);
  EXPECT_EQ(A()->floorspeed, 0);
  RunSpecials();  // the removed movers are freed
  EXPECT_EQ(CountThinkers(T_MoveFloor), 0u);

  ASSERT_TRUE(EV_DoFloor(neighbourline, instantLowerFloor));
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 0);
  EXPECT_EQ(B()->floorheight, 0);
}

TEST_F(MoverTest, AFloorStarterSkipsASectorWhoseFloorIsTaken) {
  ASSERT_TRUE(EV_DoFloor(neighbourline, moveFloorByFrontSector));
  void *first = A()->floorthinker;
  EXPECT_FALSE(EV_DoFloor(neighbourline, instantLowerFloor)) << "no floor free: nothing started";
  EXPECT_EQ(A()->floorthinker, first);
  // Free mover B's floor: the starter skips A and still reports a start.
  P_RemoveThinker(static_cast<thinker_t *>(B()->floorthinker));
  B()->floorthinker = nullptr;
  EXPECT_TRUE(EV_DoFloor(neighbourline, instantLowerFloor));
  EXPECT_EQ(A()->floorthinker, first);
  EXPECT_EQ(static_cast<movefloor_t *>(B()->floorthinker)->type, instantLowerFloor);
}

TEST_F(MoverTest, FrontSectorFloorRunsItsArrivalExecutorFromTheFirstSectorOnly) {
  neighbourline->flags |= ML_BLOCKMONSTERS;
  FrontSide(neighbourline).textureoffset = 7 * U;
  executorlog::Recorder executors;
  ASSERT_TRUE(EV_DoFloor(neighbourline, moveFloorByFrontSector));
  const auto *a = static_cast<movefloor_t *>(A()->floorthinker);
  const auto *b = static_cast<movefloor_t *>(B()->floorthinker);
  EXPECT_EQ(a->texture, 7 - 32769);
  EXPECT_EQ(b->texture, -1);
  // 128 units long: 16 units a tic, from 64 down to the front floor at 0.
  std::vector<fixed_t> heights;
  for (INT32 tic = 0; tic < 5; ++tic) {
    RunSpecials();
    heights.push_back(A()->floorheight);
  }
  EXPECT_EQ(heights, (std::vector<fixed_t>{48 * U, 32 * U, 16 * U, 0, 0}));
  EXPECT_EQ(executors.Tags(), std::vector<INT32>{7});
}

TEST_F(MoverTest, FloorByFrontTextureTakesTheMagnitudeOfANegativeSpeed) {
  // x offset -16: two units a tic, toward the floor plus the y offset.
  FrontSide(neighbourline).textureoffset = -16 * U;
  FrontSide(neighbourline).rowoffset = 8 * U;
  ASSERT_TRUE(EV_DoFloor(neighbourline, moveFloorByFrontTexture));
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 66 * U);
  RunSpecials(3);
  EXPECT_EQ(A()->floorheight, 72 * U);
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 72 * U);
  EXPECT_EQ(A()->floorthinker, nullptr) << "arrived and ended";
}

TEST_F(MoverTest, BouncingFloorEasesInAndOutAndWaitsAtEachEnd) {
  // Between the control line's front floor (0) and back floor (128) at a
  // base speed of the line's length / 4 = 32 units; wait 3 tics at each end.
  FrontSide(control).textureoffset = 3 * U;
  ASSERT_TRUE(EV_DoFloor(control, bounceFloor));
  fixed_t fastest = 0;
  INT32 waited = 0, arrivals = 0;
  fixed_t last = A()->floorheight;
  for (INT32 tic = 0; tic < 400 && arrivals < 3; ++tic) {
    RunSpecials();
    const fixed_t h = A()->floorheight;
    EXPECT_GE(h, 0);
    EXPECT_LE(h, 128 * U);
    const fixed_t step = h > last ? h - last : last - h;
    if (step == 0) {
      waited++;
    } else {
      if (waited) {
        EXPECT_EQ(waited, 3) << "tic " << tic;
        EXPECT_EQ(step, 4 * U) << "leaving an end at a quarter of half the base speed";
        arrivals++;
      }
      waited = 0;
      fastest = std::max(fastest, step);
    }
    last = h;
  }
  EXPECT_EQ(arrivals, 3);
  // Fastest midway, never beyond (64 / 25 + 0.25) half base speeds.
  EXPECT_GT(fastest, 30 * U);
  EXPECT_LT(fastest, 48 * U);
  EXPECT_NE(A()->floorthinker, nullptr) << "it runs for the whole level";
}

TEST_F(MoverTest, NegativeWaitsAreTakenAsTheirMagnitude) {
  FrontSide(control).textureoffset = -2 * U;
  FrontSide(control).rowoffset = -1 * U;
  ASSERT_TRUE(EV_DoFloor(control, bounceFloor));
  const auto *floor = static_cast<movefloor_t *>(A()->floorthinker);
  EXPECT_EQ(floor->delay, 2);
  EXPECT_EQ(floor->delaytimer, 1);
  RunSpecials(2);
  EXPECT_LT(A()->floorheight, 64 * U) << "it waited one tic, not for ever";
}

TEST_F(MoverTest, CrushFloorGoesUpToTheFrontCeilingAndBackDownOnce) {
  ASSERT_TRUE(EV_DoFloor(control, crushFloorOnce));  // |dx| / 4 = 0: give it a pace
  auto *floor = static_cast<movefloor_t *>(A()->floorthinker);
  floor->speed = 32 * U;
  // Up to the front sector's ceiling (128), then down to its floor (0).
  std::vector<fixed_t> heights;
  for (INT32 tic = 0; tic < 8; ++tic) {
    RunSpecials();
    heights.push_back(A()->floorheight);
  }
  EXPECT_EQ(heights, (std::vector<fixed_t>{96 * U, 128 * U, 128 * U, 96 * U, 64 * U, 32 * U, 0, 0}));
  EXPECT_EQ(A()->floorthinker, nullptr);
}

TEST_F(MoverTest, MoversNeedTheLineTheyReadAndNeverKeepACallersOwn) {
  // A tag-only record, as a capsule passes: the kinds that read no line
  // start; the kinds that read its sides refuse it.
  line_t junk = StackLine(MOVERTAG);
  EXPECT_FALSE(EV_DoFloor(&junk, moveFloorByFrontSector));
  EXPECT_FALSE(EV_DoFloor(&junk, bounceFloor));
  EXPECT_EQ(A()->floorthinker, nullptr);
  EXPECT_TRUE(EV_DoFloor(&junk, raiseFloorToNearestFast));
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 96 * U);
}

// ---- The endlessly falling block.

TEST_F(MoverTest, ContinuousFallReturnsToItsStartHeightsWhenItReachesTheReference) {
  // Falls 8 a tic from 64..192 until its ceiling reaches the reference
  // floor (0): 24 tics, then it is back where it started.
  ASSERT_EQ(EV_DoContinuousFall(A(), map.Sector(2), 8 * U, false), 1);
  for (INT32 tic = 1; tic <= 23; ++tic) {
    RunSpecials();
    ASSERT_EQ(A()->ceilingheight, (192 - 8 * tic) * U) << tic;
    ASSERT_EQ(A()->floorheight, (64 - 8 * tic) * U) << tic;
    EXPECT_EQ(A()->floorspeed, -8 * U);
    EXPECT_EQ(A()->ceilingspeed, BLOCKMOVESPEED);
  }
  RunSpecials();
  EXPECT_EQ(A()->ceilingheight, 192 * U);
  EXPECT_EQ(A()->floorheight, 64 * U);
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 56 * U);
}

TEST_F(MoverTest, RisingBlockRestartsWhenItsFloorReachesTheReferenceCeiling) {
  // Rises 8 a tic from 64..192 until its floor reaches the reference
  // ceiling (128): 8 tics.
  ASSERT_EQ(EV_DoContinuousFall(A(), map.Sector(2), 8 * U, true), 1);
  RunSpecials(7);
  EXPECT_EQ(A()->floorheight, 120 * U);
  EXPECT_EQ(A()->ceilingheight, 248 * U);
  EXPECT_EQ(A()->floorspeed, 8 * U);
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 64 * U);
  EXPECT_EQ(A()->ceilingheight, 192 * U);
}

TEST_F(MoverTest, ContinuousFallHoldsTheMoverSlotsAsARestoredGameDoes) {
  ASSERT_EQ(EV_DoContinuousFall(A(), nullptr, 4 * U, false), 1);
  EXPECT_NE(A()->floorthinker, nullptr);
  EXPECT_EQ(A()->floorthinker, A()->ceilingthinker);
  // Whatever starts a mover here later is refused, on a server and on a
  // client that joined and restored the fall alike.
  EXPECT_EQ(EV_DoContinuousFall(A(), nullptr, 4 * U, false), 0);
  EV_DoFloor(neighbourline, instantLowerFloor);
  EXPECT_EQ(A()->floorthinker, A()->ceilingthinker);
  EXPECT_EQ(CountThinkers(T_ContinuousFalling), 1u);
}

}  // namespace
