// Player spawning and reborn on MAP01 of the data set (four co-op starts at
// (128,384), (128,320), (128,448) and (192,384)), with match and team starts
// the cases add (a start at y = 764 is inside the field's north wall, where a
// body does not fit); the follower bot; and the chase camera behind a player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "b_bot.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_gametype.h"
#include "g_input.h"
#include "g_spawn.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "level_harness.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "tables.h"
#include "p_playerspawn.h"

namespace {

// The product has to fit in 32 bits, so whole units reach from -32768 to 32767.
constexpr fixed_t U(INT32 n) { return n * FRACUNIT; }

// Cases begin on the loaded level with no match or team starts and add what they need, so the
// position a player ends up at tells which start was chosen.
class Spawning : public levelharness::LevelTest {
 protected:
  static void SetUpTestSuite() {
    // Outlives this suite and is shared with the derived fixtures, so the camera variables are
    // registered once however many suites call this.
    static bool done = false;
    if (!done)
      for (consvar_t *var : {&cv_chasecam, &cv_chasecam2, &cv_cam_dist, &cv_cam2_dist, &cv_cam_still, &cv_cam2_still,
                             &cv_cam_height, &cv_cam2_height, &cv_cam_speed, &cv_cam2_speed, &cv_cam_rotate,
                             &cv_cam2_rotate, &cv_cam_rotspeed, &cv_cam2_rotspeed})
        CV_RegisterVar(var);
    done = true;
  }
  void SetUp() override {
    LevelTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the code
    // below would go on without a level.
    if (IsSkipped()) return;
    consoleplayer = displayplayer = secondarydisplayplayer = 0;
    saved_dm_ = numdmstarts;
    saved_red_ = numredctfstarts;
    saved_blue_ = numbluectfstarts;
    // Only the counts are cleared; the spawn code then behaves as if the map had no such starts,
    // whatever the arrays still hold.
    numdmstarts = numredctfstarts = numbluectfstarts = 0;
  }
  void TearDown() override {
    numdmstarts = saved_dm_;
    numredctfstarts = saved_red_;
    numbluectfstarts = saved_blue_;
    // Four is the data set's own count; cases lower it to force wrapping or the fallbacks.
    numcoopstarts = 4;
    gametype = GT_COOP;
    netgame = multiplayer = false;
    botingame = false;
    for (player_t &p : players) p = player_t{};
    for (boolean &in : playeringame) in = false;
  }
  // A start the case owns, at whole map units.
  mapthing_t *Start(INT16 x, INT16 y) {
    // Held by pointer because the start tables keep raw addresses: a growing vector moves its
    // elements, but not the things they point to. The fixture owns them, so they last only as long
    // as the test.
    things_.push_back(std::make_unique<mapthing_t>());
    things_.back()->x = x;
    things_.back()->y = y;
    return things_.back().get();
  }
  static void Join(INT32 i) {
    playeringame[i] = true;
    // PST_REBORN is also the state G_AddPlayer leaves a new slot in, waiting for a body.
    players[i].playerstate = PST_REBORN;
  }
  static bool At(INT32 i, INT32 x, INT32 y) {
    const mobj_t *mo = players[i].mo;
    // A player without a body is nowhere, so a failed spawn reads as false and not as a crash.
    return mo && mo->x == U(x) && mo->y == U(y);
  }

 private:
  std::vector<std::unique_ptr<mapthing_t>> things_;

  INT32 saved_dm_ = 0, saved_red_ = 0, saved_blue_ = 0;
};

TEST_F(Spawning, CoopStartsByPlayerNumberOrTheFirstWhenTaken) {
  // With three starts player 4 wraps to start 1. With the map's four it would wrap to start 0,
  // which is also the fallback, and the two could not be told apart.
  numcoopstarts = 3;
  Join(4);
  G_SpawnPlayer(4, false);
  EXPECT_TRUE(At(4, 128, 320));  // start 4 mod 3

  // Start 1 moved into the north wall: the body does not fit there.
  P_RemoveMobj(players[4].mo);
  playerstarts[1] = Start(384, 764);
  Join(4);
  G_SpawnPlayer(4, false);
  EXPECT_TRUE(At(4, 128, 384));
}

TEST_F(Spawning, BodilessPlayerIsRefusedWhereAnEarlierBodyStands) {
  Join(1);
  // Player 1 now stands on start 1. Player 5 has no body, so its check looks for bodies of
  // lower-numbered players there; player 0 has none below it and passes on the same spot.
  G_SpawnPlayer(1, false);
  EXPECT_FALSE(G_CheckSpot(5, playerstarts[1]));
  EXPECT_TRUE(G_CheckSpot(0, playerstarts[1]));  // only lower-numbered players count
  EXPECT_TRUE(G_CheckSpot(5, playerstarts[2]));
  EXPECT_FALSE(G_CheckSpot(5, nullptr));
}

TEST_F(Spawning, MatchAndTeamStartsWithTheirWarnings) {
  std::string out = consolecapture::Capture([] { EXPECT_EQ(G_FindMatchStart(0), nullptr); });
  EXPECT_NE(out.find("No Deathmatch starts in this map!\n"), std::string::npos) << out;
  // Player 7 is not the console player, so the same failure stays silent. Otherwise one machine's
  // console would fill with warnings about other players.
  out = consolecapture::Capture([] { EXPECT_EQ(G_FindMatchStart(7), nullptr); });
  EXPECT_EQ(out.find("Deathmatch"), std::string::npos) << "only local players are warned: " << out;
  out = consolecapture::Capture([] { EXPECT_EQ(G_FindCTFStart(0), nullptr); });
  EXPECT_NE(out.find("No CTF starts in this map!\n"), std::string::npos) << out;

  // With a single start the choice cannot vary, so the result can be compared exactly.
  deathmatchstarts[0] = Start(600, 600);
  numdmstarts = 1;
  EXPECT_EQ(G_FindMatchStart(0), deathmatchstarts[0]);

  bluectfstarts[0] = Start(700, 100);
  numbluectfstarts = 1;
  // Team 1 is red and has no start; the blue one must not be handed out in its place.
  players[0].ctfteam = 1;
  out = consolecapture::Capture([] { EXPECT_EQ(G_FindCTFStart(0), nullptr); });
  EXPECT_NE(out.find("No Red Team starts in this map!\n"), std::string::npos) << out;
  players[0].ctfteam = 0;  // no team: the only colour there is
  EXPECT_EQ(G_FindCTFStart(0), bluectfstarts[0]);
  players[0].ctfteam = 2;
  EXPECT_EQ(G_FindCTFStart(0), bluectfstarts[0]);
  // Neither red nor blue: such a number gets no start, even though one exists.
  players[0].ctfteam = 3;
  EXPECT_EQ(G_FindCTFStart(0), nullptr);

  // A start in the north wall: every try fails.
  deathmatchstarts[0] = Start(384, 764);
  Join(2);
  // Gives player 2 a body first, so the check has to fit that body into the wall. Without one it
  // would only look at who stands there.
  P_SpawnPlayer(2);
  out = consolecapture::Capture([] { EXPECT_EQ(G_FindMatchStart(2), nullptr); });
  EXPECT_EQ(out.find("Could not spawn"), std::string::npos) << out;
  // The same search fails again, but now player 2 is the console player and the warning appears.
  consoleplayer = 2;
  out = consolecapture::Capture([] { EXPECT_EQ(G_FindMatchStart(2), nullptr); });
  EXPECT_NE(out.find("Could not spawn at any Deathmatch starts!\n"), std::string::npos) << out;
}

TEST_F(Spawning, GameTypeChoosesTheOrderOfStarts) {
  deathmatchstarts[0] = Start(600, 600);
  numdmstarts = 1;
  redctfstarts[0] = Start(700, 100);
  numredctfstarts = 1;
  // The three kinds of start lie at different places, so the coordinates show which was used. A
  // CTF player without a team falls back to match starts, and in tag and hide and seek whoever is
  // "it" uses a co-op start.
  const struct {
    INT16 type;
    INT32 team;
    bool it;
    INT32 x, y;
  } cases[] = {
      {GT_COOP, 0, false, 128, 384},  {GT_RACE, 0, false, 128, 384}, {GT_MATCH, 0, false, 600, 600},
      {GT_TEAMMATCH, 1, false, 600, 600}, {GT_CTF, 1, false, 700, 100}, {GT_CTF, 0, false, 600, 600},
      {GT_TAG, 0, false, 600, 600},   {GT_TAG, 0, true, 128, 384},   {GT_HIDEANDSEEK, 0, true, 128, 384},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    gametype = c.type;
    Join(0);
    players[0].ctfteam = c.team;
    players[0].pflags = c.it ? static_cast<UINT32>(PF_TAGIT) : 0u;
    // The body from the previous case is taken away, so this spawn has to choose a place for a new
    // one.
    if (players[0].mo) P_RemoveMobj(players[0].mo);
    G_SpawnPlayer(0, false);
    EXPECT_TRUE(At(0, c.x, c.y));
  }
}

TEST_F(Spawning, WithoutStartsTheFirstThingOrTheOrigin) {
  numcoopstarts = 0;
  Join(0);
  std::string out = consolecapture::Capture([] { G_SpawnPlayer(0, false); });
  EXPECT_NE(out.find("No player spawns found, spawning at the first mapthing!\n"), std::string::npos) << out;
  // The first map thing is used whatever it is. Its coordinates are whole map units, which At
  // converts before comparing.
  EXPECT_TRUE(At(0, mapthings[0].x, mapthings[0].y));

  const size_t things = nummapthings;
  nummapthings = 0;
  P_RemoveMobj(players[0].mo);
  out = consolecapture::Capture([] { G_SpawnPlayer(0, false); });
  // Put back before the checks, so the level has its full count again whatever they find.
  nummapthings = things;
  EXPECT_NE(out.find("No player spawns found, spawning at the origin!\n"), std::string::npos) << out;
  EXPECT_TRUE(At(0, 0, 0));
}

TEST_F(Spawning, RebornKeepsWhatOutlastsALife) {
  multiplayer = true;
  gametype = GT_MATCH;
  player_t &p = players[3];
  p.score = 1200;
  p.lives = 4;
  p.ctfteam = 2;
  p.skin = 0;
  p.starpostnum = 3;
  p.starposttime = 99;
  // Goes in as 7 and comes out as 1, so the value is set and not copied. Health likewise returns
  // as 1, not 40.
  p.bot = 7;
  p.health = 40;
  p.powers[pw_shield] = 1;
  p.pflags = PF_TAGIT | PF_GODMODE | PF_SPINNING;
  p.dashspeed = 5;
  G_PlayerReborn(3);
  EXPECT_EQ(p.score, 1200u);
  EXPECT_EQ(p.lives, 4);
  EXPECT_EQ(p.ctfteam, 2);
  EXPECT_EQ(p.starpostnum, 3);
  EXPECT_EQ(p.starposttime, 99u);
  EXPECT_EQ(p.bot, 1);
  EXPECT_EQ(p.health, 1);
  EXPECT_EQ(p.powers[pw_shield], 0);
  EXPECT_EQ(p.dashspeed, 0);
  // The tag flag survives; god mode does not in multiplayer, and spinning never outlasts the life.
  // The three DOWN flags treat attack, use and jump as already held, so a button kept down through
  // the rebirth does not act as a fresh press.
  EXPECT_EQ(p.pflags, PF_TAGIT | PF_ATTACKDOWN | PF_USEDOWN | PF_JUMPDOWN);
  // Match play protects the new body for a while; the race below gives no such time.
  EXPECT_EQ(p.powers[pw_flashing], flashingtics - 1);
  EXPECT_EQ(p.playerstate, PST_LIVE);

  gametype = GT_RACE;
  G_PlayerReborn(3);
  EXPECT_EQ(p.powers[pw_flashing], 0);

  multiplayer = false;
  // The multiplayer rebirths dropped the flag, so it is set again to show that single player keeps
  // it.
  p.pflags |= PF_GODMODE;
  G_PlayerReborn(3);
  EXPECT_TRUE(p.pflags & PF_GODMODE);
}

TEST_F(Spawning, RebornWithoutABodyAndWithItsMissilesCredited) {
  multiplayer = true;
  gametype = GT_MATCH;
  Join(0);
  G_SpawnPlayer(0, false);
  mobj_t *old = players[0].mo;
  ASSERT_NE(old, nullptr);
  mobj_t *shot = levelharness::Spawn(MT_TURRETBULLET, 500, 500, 64);
  // A missile's target is whoever fired it. After the rebirth it must point at the new body, or
  // its hits would be credited to one that no longer exists; MF2_BEYONDTHEGRAVE marks it as fired
  // in an earlier life.
  P_SetTarget(&shot->target, old);
  players[0].playerstate = PST_REBORN;
  G_DoReborn(0);
  mobj_t *body = players[0].mo;
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body, old);
  EXPECT_EQ(shot->target, body);
  EXPECT_TRUE(shot->flags2 & MF2_BEYONDTHEGRAVE);

  // A body that is already gone is not removed again.
  P_RemoveMobj(body);
  ASSERT_EQ(players[0].mo, nullptr);
  // The player waits for rebirth with a null body, so G_DoReborn has to skip the handling of the
  // old one and still spawn.
  players[0].playerstate = PST_REBORN;
  G_DoReborn(0);
  EXPECT_NE(players[0].mo, nullptr);
  EXPECT_EQ(players[0].playerstate, PST_LIVE);
}

TEST_F(Spawning, AddedSlotWaitsForItsRebirth) {
  // A leftover from whoever held the slot before; a joining player must start from zero.
  players[6].jointime = 500;
  G_AddPlayer(6);
  EXPECT_EQ(players[6].jointime, 0u);
  EXPECT_EQ(players[6].playerstate, PST_REBORN);
}

// A leader (player 0) and its bot (player 1) on the open field.
class Bot : public Spawning {
 protected:
  void SetUp() override {
    Spawning::SetUp();
    if (IsSkipped()) return;
    Join(0);
    Join(1);
    players[1].bot = 1;
    botingame = true;
    secondarydisplayplayer = 1;
    G_SpawnPlayer(0, false);
    G_SpawnPlayer(1, false);
    leader = players[0].mo;
    bot = players[1].mo;
    // The bot stands 200 units west of its leader and faces east, so it has a clear straight run
    // and no need to turn.
    P_TeleportMove(leader, U(500), U(384), 0);
    P_TeleportMove(bot, U(300), U(384), 0);
    leader->angle = bot->angle = 0;
    players[0].pflags = players[1].pflags = 0;  // no buttons held since rebirth
  }
  ticcmd_t Think() {
    ticcmd_t cmd{};
    B_BuildTiccmd(&players[1], &cmd);
    return cmd;
  }
  mobj_t *leader = nullptr;
  mobj_t *bot = nullptr;
};

TEST_F(Bot, RunsAfterItsLeaderAndStopsClose) {
  ticcmd_t cmd = Think();
  EXPECT_EQ(cmd.forwardmove, 50);
  EXPECT_EQ(cmd.angleturn, 0);
  P_TeleportMove(bot, U(410), U(384), 0);  // 90 units: under three radii pairs
  cmd = Think();
  EXPECT_EQ(cmd.forwardmove, 0);
  // The bot faces north with its leader to the east, a right turn and so a negative one. It turns
  // on the spot first, as running now would carry it sideways.
  bot->angle = ANGLE_90;  // facing away: turns right, does not run
  P_TeleportMove(bot, U(300), U(384), 0);
  cmd = Think();
  EXPECT_EQ(cmd.forwardmove, 0);
  EXPECT_EQ(cmd.angleturn, -FASTTURNSPEED);
}

TEST_F(Bot, JumpsAfterTwoBlockedTicsAndCopiesTheSpinDash) {
  Think();  // one free run forward
  // The count of blocked moves carries over from one Think to the next: the first is forgiven, the
  // second brings the jump.
  B_MoveBlocked(&players[1]);
  EXPECT_FALSE(Think().buttons & BT_JUMP);
  B_MoveBlocked(&players[1]);
  EXPECT_TRUE(Think().buttons & BT_JUMP);

  players[0].pflags |= PF_STARTDASH;
  // Only 50 units away, so the bot has no need to run and can hold use to charge beside its
  // leader.
  P_TeleportMove(bot, U(450), U(384), 0);
  EXPECT_TRUE(Think().buttons & BT_USE);
}

TEST_F(Bot, FollowsThroughTheSecondPlayersTiccmdUntilAHumanTakesOver) {
  ticcmd_t cmd{};
  G_BuildTiccmd2(&cmd, 1);
  EXPECT_EQ(cmd.forwardmove, 50);
  EXPECT_EQ(players[1].bot, 1);
  // Bound by hand for the second player and cleared again below, since the bindings are global and
  // would carry over into other tests.
  gamecontrolbis[gc_jump][0] = 'j';
  gamekeydown['j'] = true;
  G_BuildTiccmd2(&cmd, 1);
  gamekeydown['j'] = false;
  gamecontrolbis[gc_jump][0] = 0;
  // Human input changes bot from 1 to 2, and the same ticcmd already carries the human's jump, so
  // the press that takes over is not lost.
  EXPECT_EQ(players[1].bot, 2);
  EXPECT_TRUE(cmd.buttons & BT_JUMP);
}

TEST_F(Bot, DeadBotRespawnsAboveItsLeaderWhenTheLeaderIsFree) {
  players[1].playerstate = PST_DEAD;
  players[1].deadtimer = 140;
  EXPECT_FALSE(B_CheckRespawn(&players[1]));
  // The timer has to pass 140, four seconds at 35 tics each; exactly 140 is still too early.
  players[1].deadtimer = 141;
  players[0].panim = PA_IDLE;
  EXPECT_TRUE(B_CheckRespawn(&players[1]));
  // The bot asks for its rebirth by pressing jump, as a player would.
  EXPECT_TRUE(Think().buttons & BT_JUMP);
  for (UINT32 busy : {PF_GLIDING, PF_CARRIED, PF_SLIDING, PF_ITEMHANG, PF_ZELKINMODE}) {
    // One flag at a time, with the idle animation still set, so a refusal can only come from that
    // flag.
    players[0].pflags = busy;
    EXPECT_FALSE(B_CheckRespawn(&players[1])) << busy;
  }
  players[0].pflags = 0;
  players[0].panim = PA_ROLL;
  EXPECT_FALSE(B_CheckRespawn(&players[1]));
  players[0].panim = PA_WALK;

  players[1].playerstate = PST_REBORN;
  // The new body appears over the leader and not at a co-op start. A body's z is its underside, so
  // the ceiling limit is 384 less a height.
  G_DoReborn(1);
  mobj_t *fresh = players[1].mo;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->x, leader->x);
  EXPECT_EQ(fresh->y, leader->y);
  // 512 units above the leader's top, held under the ceiling (384).
  EXPECT_EQ(fresh->z, U(384) - leader->height);
}

// The first chase camera behind player 0.
class ChaseCamera : public Spawning {
 protected:
  void SetUp() override {
    Spawning::SetUp();
    if (IsSkipped()) return;
    Join(0);
    G_SpawnPlayer(0, false);
    body = players[0].mo;
    P_TeleportMove(body, U(400), U(384), 0);
    // View and body face the same way, east, so the expected place behind the player lies straight
    // to the west.
    body->angle = localangle = 0;
    localaiming = 0;
    // Zeroed so that chase starts false and no position or momentum is left from an earlier test.
    camera = camera_t{};
    CV_Set(&cv_chasecam, "On");
  }
  void TearDown() override {
    // Level type and rotation are globals that would shift the camera in later tests.
    maptol = 0;
    CV_Set(&cv_cam_rotate, "0");
    Spawning::TearDown();
  }
  mobj_t *body = nullptr;
};

TEST_F(ChaseCamera, RotationReadsBackWithinATurn) {
  const struct {
    const char *set;
    // Values wrap into 0 to 359: -10 + 360 = 350, 400 - 360 = 40, and two full turns either way
    // give 0.
    INT32 value;
  } cases[] = {{"-10", 350}, {"400", 40}, {"-720", 0}, {"720", 0}, {"359", 359}, {"45", 45}};
  for (const auto &c : cases) {
    CV_Set(&cv_cam_rotate, c.set);
    EXPECT_EQ(cv_cam_rotate.value, c.value) << c.set;
    CV_Set(&cv_cam2_rotate, c.set);
    EXPECT_EQ(cv_cam2_rotate.value, c.value) << c.set;
  }
  CV_Set(&cv_cam2_rotate, "0");
}

TEST_F(ChaseCamera, SettlesBehindThePlayer) {
  P_ResetCamera(&players[0], &camera);
  ASSERT_TRUE(camera.chase);
  // The camera closes in on its place gradually, so it gets 200 moves, and the checks allow two
  // units of remaining distance.
  for (int i = 0; i < 200; i++) P_MoveChaseCamera(&players[0], &camera, false);
  // 128 units behind (west of) the body, looking east.
  EXPECT_NEAR(camera.x, U(400 - 128), U(2));
  EXPECT_NEAR(camera.y, U(384), U(2));
  // Compared as signed numbers, because an angle just below zero is almost a full turn when
  // unsigned. The bound is about 5.6 degrees either way.
  EXPECT_LT(static_cast<INT32>(camera.angle), static_cast<INT32>(ANGLE_22h / 4));
  EXPECT_GT(static_cast<INT32>(camera.angle), -static_cast<INT32>(ANGLE_22h / 4));
}

TEST_F(ChaseCamera, TwoDimensionalLevelsHoldTheCameraFarOnTheSouthSide) {
  maptol = TOL_2D;
  P_ResetCamera(&players[0], &camera);
  P_MoveChaseCamera(&players[0], &camera, false);
  // The whole way in one step: 480 units toward -y.
  EXPECT_NEAR(camera.x + camera.momx, body->x, U(1));
  EXPECT_NEAR(camera.y + camera.momy, body->y - U(480), U(1));
}

TEST_F(ChaseCamera, SwitchedOffCameraDoesNothingUnlessForced) {
  CV_Set(&cv_chasecam, "Off");
  // Returns true although nothing moved, and chase stays off.
  EXPECT_TRUE(P_MoveChaseCamera(&players[0], &camera, false));
  EXPECT_FALSE(camera.chase);
  // A dead player forces the chase view even with the setting off.
  players[0].playerstate = PST_DEAD;
  P_MoveChaseCamera(&players[0], &camera, false);
  EXPECT_TRUE(camera.chase);
}

}  // namespace
