// Elevators and rising platforms on a row of sectors: the kinds a boss, a
// sector and a line start, what an object in the way does to them, the
// shuttling kind's turns, and a rising platform under a player.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "d_player.h"
#include "mover_fixture.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_ffloor.h"
#include "p_floor.h"

using namespace moverfix;

namespace {

TEST_F(MoverTest, BossElevatorCarriesTheWholeSectorUpAndNeverKeepsItsLine) {
  // Mover A (64..192) up a unit a tic to the next floor around (96).
  line_t junk = StackLine(MOVERTAG);
  ASSERT_TRUE(EV_DoElevator(&junk, elevateUp, false));
  const auto *elevator = static_cast<moveelevator_t *>(A()->floorthinker);
  ASSERT_NE(elevator, nullptr);
  EXPECT_EQ(A()->ceilingthinker, elevator);
  EXPECT_EQ(elevator->sourceline, nullptr) << "a caller's own line record is never kept";
  EXPECT_EQ(elevator->ceilingdest, 224 * U);
  for (INT32 tic = 1; tic <= 32; ++tic) {
    RunSpecials();
    ASSERT_EQ(A()->floorheight, (64 + tic) * U);
    ASSERT_EQ(A()->ceilingheight, (192 + tic) * U);
    EXPECT_EQ(A()->floorspeed, FRACUNIT);
    EXPECT_EQ(A()->ceilingspeed, BLOCKMOVESPEED);
  }
  RunSpecials();
  EXPECT_EQ(A()->floorthinker, nullptr);
  EXPECT_EQ(A()->ceilingthinker, nullptr);
  EXPECT_EQ(A()->floorspeed, 0);
  EXPECT_EQ(A()->ceilingspeed, 0);
}

TEST_F(MoverTest, ElevatorKindsHeadForTheirNeighbouringFloors) {
  struct Case {
    const char *name;
    elevator_e type;
    fixed_t speed, floordest;
  };
  // Mover A stands at 64 between floors 96 and 0.
  const Case cases[] = {
      {"up to the next floor", elevateUp, FRACUNIT, 96 * U},
      {"down to the next floor", elevateDown, 2 * FRACUNIT, 0},
      {"up to the highest floor", elevateHighest, FRACUNIT, 96 * U},
      {"down fast", elevateDownFast, 16 * FRACUNIT, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    line_t junk = StackLine(MOVERTAG);
    ASSERT_TRUE(EV_DoElevator(&junk, c.type, false));
    const auto *elevator = static_cast<moveelevator_t *>(A()->floorthinker);
    EXPECT_EQ(elevator->speed, c.speed);
    EXPECT_EQ(elevator->floordest, c.floordest);
    EXPECT_EQ(elevator->ceilingdest, c.floordest + 128 * U);
    EXPECT_EQ(elevator->crush, 1);
    TearDown();
  }
}

TEST_F(MoverTest, ElevatorStarterNeedsBothPlanesFree) {
  ASSERT_TRUE(EV_DoCeiling(neighbourline, lowerToLowest));
  line_t junk = StackLine(MOVERTAG);
  EXPECT_FALSE(EV_DoElevator(&junk, elevateUp, false));
  EXPECT_EQ(A()->floorthinker, nullptr);
}

TEST_F(MoverTest, ElevatorBlockedByAnObjectIsPutBackAndEnds) {
  // A pushable body that fills mover A: raising the floor squashes it.
  mobj_t *mo = mapfix::Spawn(MT_PLAYER, 192 * U, 64 * U, 64 * U);
  mo->flags |= MF_PUSHABLE;
  mo->height = 128 * U;
  line_t junk = StackLine(MOVERTAG);
  ASSERT_TRUE(EV_DoElevator(&junk, elevateUp, false));
  RunSpecials();
  EXPECT_EQ(A()->floorheight, 64 * U);
  EXPECT_EQ(A()->ceilingheight, 192 * U);
  EXPECT_EQ(A()->floorthinker, nullptr);
  EXPECT_EQ(A()->ceilingthinker, nullptr);
  mapfix::EndCheck();
}

TEST_F(MoverTest, ShuttlingElevatorTurnsAtEachEndAfterItsWait) {
  // The control line: 128 long, custom speed = 32; wait 5 tics at each end.
  TagSector(B(), 0);
  control->tag = MOVERTAG;
  FrontSide(control).textureoffset = 5 * U;
  ASSERT_TRUE(EV_DoElevator(control, elevateBounce, true));
  auto *elevator = static_cast<moveelevator_t *>(A()->floorthinker);
  EXPECT_EQ(elevator->basespeed, 32 * U);
  EXPECT_EQ(elevator->floordest, 96 * U);
  EXPECT_EQ(elevator->wentdown, 1);

  std::vector<fixed_t> floors;
  for (INT32 tic = 0; tic < 120; ++tic) {
    RunSpecials();
    floors.push_back(A()->floorheight);
    ASSERT_EQ(A()->ceilingheight - A()->floorheight, 128 * U) << "the block keeps its height";
    ASSERT_LE(A()->floorspeed > 0 ? A()->floorspeed : -A()->floorspeed, 32 * U) << "speed cap";
  }
  // It rises to 96, waits, sinks to the floor below (0), waits, rises.
  const auto first96 = std::find(floors.begin(), floors.end(), 96 * U);
  ASSERT_NE(first96, floors.end());
  // The arrival tic (or the tic it landed exactly, then the arrival) and
  // five tics of waiting.
  const auto run = std::find_if(first96, floors.end(), [](fixed_t h) { return h != 96 * U; }) - first96;
  EXPECT_GE(run, 6);
  EXPECT_LE(run, 7);
  const auto first0 = std::find(first96, floors.end(), 0);
  ASSERT_NE(first0, floors.end());
  EXPECT_NE(std::find(first0, floors.end(), 96 * U), floors.end()) << "and back up";
  EXPECT_NE(A()->floorthinker, nullptr);
}

TEST_F(MoverTest, ShuttlingElevatorWithNowhereHigherArrivesAtOnceAndTurnsAfterItsWait) {
  // Mover B at 64 stands between 0 and 128; raise its floor above both.
  TagSector(A(), 0);
  B()->floorheight = 160 * U;
  B()->ceilingheight = 200 * U;
  FrontSide(control).textureoffset = 2 * U;
  ASSERT_TRUE(EV_DoElevator(control, elevateBounce, false));
  auto *elevator = static_cast<moveelevator_t *>(B()->floorthinker);
  EXPECT_EQ(elevator->floordest, 160 * U);
  RunSpecials();
  EXPECT_EQ(elevator->direction, -1) << "arrived at once and turned";
  EXPECT_EQ(elevator->floordest, 128 * U);
  RunSpecials(2);
  EXPECT_EQ(B()->floorheight, 160 * U) << "waiting";
  RunSpecials();
  EXPECT_LT(B()->floorheight, 160 * U);
}

// ---- Rising platforms.

class RisingPlatform : public MoverTest {
 protected:
  void SetUp() override {
    MoverTest::SetUp();
    // Strip 4 (128..256) is the control sector of a 3D floor in strip 2,
    // the line tagged like strip 2; the platform sinks 64 units.
    TagSector(map.Sector(2), 7);
    control->tag = 7;
    platform = map.Sector(CONTROL_BACK);
    ASSERT_NE(P_AddFakeFloor(map.Sector(2), platform, control, 0x19F, nullptr), nullptr);
    control->dy = 64 * U;  // the line's length sets the depth
  }

  mobj_t *Stand() {
    body = mapfix::SpawnPlayer(0, 320 * U, 64 * U, platform->ceilingheight);
    return body;
  }

  sector_t *platform = nullptr;
  mobj_t *body = nullptr;
};

TEST_F(RisingPlatform, SinksWhenLeftAndRisesAtFullSpeedUnderAPlayer) {
  P_AddOldAirbob(platform, control, false);
  // Nobody on it: it sinks at half speed toward 256 - 64 = 192.
  RunSpecials(300);
  EXPECT_EQ(platform->ceilingheight, 192 * U);
  EXPECT_EQ(platform->floorheight, 64 * U);
  EXPECT_EQ(platform->floorspeed, 0);

  Stand();
  fixed_t fastest = 0;
  for (INT32 tic = 0; tic < 200 && platform->ceilingheight < 256 * U; ++tic) {
    const fixed_t before = platform->ceilingheight;
    body->z = platform->ceilingheight;  // the player rides on its top
    RunSpecials();
    fastest = std::max(fastest, platform->ceilingheight - before);
  }
  EXPECT_EQ(platform->ceilingheight, 256 * U);
  EXPECT_EQ(platform->floorheight, 128 * U);
  EXPECT_EQ(fastest, FRACUNIT);
  mapfix::EndCheck();
}

TEST_F(RisingPlatform, ReverseKindSinksOnlyWhileStoodOnAndSpinDashKindIgnoresStanding) {
  control->flags |= ML_BLOCKMONSTERS;
  P_AddOldAirbob(platform, control, true);  // sinks 16
  RunSpecials(50);
  EXPECT_EQ(platform->ceilingheight, 256 * U) << "rests at its set-up height";
  Stand();
  for (INT32 tic = 0; tic < 100; ++tic) {
    body->z = platform->ceilingheight;
    RunSpecials();
  }
  EXPECT_EQ(platform->ceilingheight, 240 * U);
  mapfix::EndCheck();
}

TEST_F(RisingPlatform, SpinDashKindIgnoresAPlayerWhoMerelyStands) {
  control->flags |= ML_BLOCKMONSTERS | ML_NOCLIMB;
  P_AddOldAirbob(platform, control, true);
  Stand();
  for (INT32 tic = 0; tic < 50; ++tic) {
    body->z = platform->ceilingheight;
    RunSpecials();
  }
  EXPECT_EQ(platform->ceilingheight, 256 * U);
  body->player->pflags |= PF_STARTDASH;
  for (INT32 tic = 0; tic < 50; ++tic) {
    body->z = platform->ceilingheight;
    RunSpecials();
  }
  EXPECT_LT(platform->ceilingheight, 256 * U);
  mapfix::EndCheck();
}

TEST_F(RisingPlatform, StopsWhileItCrumblesOrACeilingMoverHoldsIt) {
  P_AddOldAirbob(platform, control, false);
  platform->crumblephase = 3;
  RunSpecials(20);
  EXPECT_EQ(platform->ceilingheight, 256 * U);
  platform->crumblephase = 0;
  thinker_t holder{};
  platform->ceilingthinker = &holder;
  RunSpecials(20);
  EXPECT_EQ(platform->ceilingheight, 256 * U);
  platform->ceilingthinker = nullptr;
  RunSpecials();
  EXPECT_LT(platform->ceilingheight, 256 * U);
}

}  // namespace
