// Area triggers and the camera scanner on a strip level: the room (strip 0)
// is the area, strip 1 the place players and enemies go when they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "executor_log.h"
#include "map_fixture.h"
#include "p_areatrigger.h"
#include "p_camchase.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_specsearch.h"
#include "p_specalloc.h"
#include "p_tick.h"
#include "tag_chains.h"

using namespace mapfix;

namespace {

constexpr INT16 AREATAG = 9;
constexpr INT16 ENEMYTAG = 10;

class AreaTriggerTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 256, {{256, 0, 512}, {512, 0, 512}, {768, 32, 96}}};
  sector_t *room = nullptr, *outside = nullptr;
  line_t *trigger = nullptr;
  std::unique_ptr<executorlog::Recorder> recorder;

  void SetUp() override {
    P_InitThinkers();
    room = map.Sector(0);
    outside = map.Sector(1);
    trigger = map.Boundary(2);  // a line away from the area
    trigger->tag = AREATAG;
    tagchains::Tag(&sectors[0], AREATAG);
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    netgame = multiplayer = false;
    leveltime = 0;
    recorder = std::make_unique<executorlog::Recorder>();
  }
  void TearDown() override {
    recorder.reset();
    P_InitThinkers();
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    EndCheck();
  }
  levelspecial_t *Start(thinkfunc_t think, sector_t *sec) {
    auto *t = P_NewSpecialThinker<levelspecial_t>(think);
    t->sourceline = trigger;
    t->sector = sec;
    return t;
  }
  static void Tics(INT32 n) {
    for (INT32 i = 0; i < n; i++) {
      P_RunThinkers();
      leveltime++;
    }
  }
  size_t Runs() const { return recorder->Tags().size(); }
  // Into the middle of the room or of strip 1.
  void Move(mobj_t *mo, const sector_t *to) {
    P_TeleportMove(mo, (to == room ? 128 : 384) * U, 128 * U, to->floorheight);
  }
};

// ---- Each-time trigger

TEST_F(AreaTriggerTest, EachTimeTriggerFiresOncePerEntry) {
  Start(T_EachTimeThinker, room);
  mobj_t *body = SpawnPlayer(0, 400 * U, 100 * U, 0);
  body->health = 1;
  Tics(3);
  EXPECT_EQ(Runs(), 0u);
  Move(body, room);
  Tics(3);  // entering fires once; staying does not fire again
  ASSERT_EQ(Runs(), 1u);
  EXPECT_EQ(recorder->Tags()[0], AREATAG);
  EXPECT_NE(recorder->Text().find("Trying to activate each time executor with tag 9"), std::string::npos);
  EXPECT_EQ(trigger->special, 0);  // put back after the run
  Move(body, outside);
  Tics(2);  // leaving does not fire without the bouncy flag
  EXPECT_EQ(Runs(), 1u);
  Move(body, room);
  Tics(1);
  EXPECT_EQ(Runs(), 2u);
}

TEST_F(AreaTriggerTest, BouncyEachTimeTriggerAlsoFiresOnLeaving) {
  trigger->flags |= ML_BOUNCY;
  Start(T_EachTimeThinker, room);
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  body->health = 1;
  Tics(1);
  EXPECT_EQ(Runs(), 1u);
  Move(body, outside);
  Tics(1);
  EXPECT_EQ(Runs(), 2u);
}

TEST_F(AreaTriggerTest, TwoPlayersEnteringTogetherFireOnce) {
  Start(T_EachTimeThinker, room);
  for (INT32 n : {3, 1}) SpawnPlayer(n, (100 + 20 * n) * U, 100 * U, 0)->health = 1;
  Tics(1);
  EXPECT_EQ(Runs(), 1u);
  Tics(1);
  EXPECT_EQ(Runs(), 1u);
}

TEST_F(AreaTriggerTest, DeadPlayersAndSpectatorsInANetGameDoNotCount) {
  Start(T_EachTimeThinker, room);
  SpawnPlayer(0, 100 * U, 100 * U, 0)->health = 0;
  SpawnPlayer(1, 150 * U, 100 * U, 0)->health = 1;
  players[1].spectator = true;
  netgame = multiplayer = true;
  Tics(2);
  netgame = multiplayer = false;
  EXPECT_EQ(Runs(), 0u);
}

// ---- No-more-enemies trigger

TEST_F(AreaTriggerTest, NoEnemiesTriggerRunsOnceTheLastEnemyDies) {
  // The room's line to strip 1 names the sectors the enemies are counted
  // in; the trigger line's length (256 units) is the executor tag.
  line_t *names = map.Boundary(1);
  names->special = 223;
  names->tag = ENEMYTAG;
  tagchains::Tag(&sectors[1], ENEMYTAG);
  Start(T_NoEnemiesSector, room);
  mobj_t *enemy = Spawn(MT_BLUECREEPER, 400 * U, 100 * U, 0);
  ASSERT_TRUE(enemy->flags & MF_ENEMY);
  Tics(3);
  EXPECT_EQ(Runs(), 0u);
  enemy->z = 600 * U;  // above the room's heights: it does not count
  Tics(1);
  ASSERT_EQ(Runs(), 1u);
  EXPECT_EQ(recorder->Tags()[0], 256);
  EXPECT_NE(recorder->Text().find("Running no-more-enemies exec with tag of 256"), std::string::npos);
  Tics(2);
  EXPECT_EQ(Runs(), 1u);  // the trigger is gone
}

// ---- Camera scanner

class CameraScannerTest : public AreaTriggerTest {
 protected:
  moveelevator_t *scanner = nullptr;
  void SetUp() override {
    AreaTriggerTest::SetUp();
    static const bool registered = (CV_RegisterVar(&cv_cam_height), CV_RegisterVar(&cv_cam_dist),
                                    CV_RegisterVar(&cv_cam_rotate), true);
    static_cast<void>(registered);
    CV_Set(&cv_cam_height, "20");
    CV_Set(&cv_cam_dist, "160");
    CV_Set(&cv_cam_rotate, "0");
    t_cam_height = t_cam_dist = t_cam_rotate = CAM_NOTSAVED;
    scanner = P_NewSpecialThinker<moveelevator_t>(T_CameraScanner);
    scanner->type = 4;
    scanner->sector = map.Sector(2);  // floor 32: camera height, ceiling 96: distance
    scanner->triggersector = room;
    scanner->crush = 90;
    displayplayer = 0;
  }
  void TearDown() override {
    t_cam_height = t_cam_dist = t_cam_rotate = CAM_NOTSAVED;
    CV_Set(&cv_cam_height, "20");
    CV_Set(&cv_cam_dist, "160");
    CV_Set(&cv_cam_rotate, "0");
    AreaTriggerTest::TearDown();
  }
};

TEST_F(CameraScannerTest, CameraTakesTheSectorsSettingsInTheAreaAndGetsItsOwnBack) {
  mobj_t *body = SpawnPlayer(0, 400 * U, 100 * U, 0);
  Tics(1);
  EXPECT_EQ(cv_cam_height.value, 20 * U);  // outside: untouched
  EXPECT_EQ(t_cam_height, CAM_NOTSAVED);
  Move(body, room);
  Tics(2);
  EXPECT_EQ(cv_cam_height.value, 32 * U);
  EXPECT_EQ(cv_cam_dist.value, 96 * U);
  EXPECT_EQ(cv_cam_rotate.value, 90);
  EXPECT_EQ(t_cam_height, 20 * U);
  EXPECT_EQ(t_cam_dist, 160 * U);
  EXPECT_EQ(t_cam_rotate, 0);
  Move(body, outside);
  Tics(1);
  EXPECT_EQ(cv_cam_height.value, 20 * U);
  EXPECT_EQ(cv_cam_dist.value, 160 * U);
  EXPECT_EQ(cv_cam_rotate.value, 0);
  EXPECT_EQ(t_cam_height, CAM_NOTSAVED);
  Tics(1);  // nothing saved: nothing is restored
  EXPECT_EQ(cv_cam_height.value, 20 * U);
}

}  // namespace
