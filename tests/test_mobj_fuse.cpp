// Fuses running out: monitors coming back, flags returning to base, spikes
// cycling, and the flight-mode drone with its goal post.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "level_harness.h"
#include "p_mapthing.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"

namespace {

constexpr fixed_t U = FRACUNIT;
// Height of the sky over the field where things are placed. An object hung from it has z at
// CEILING minus its height, since z marks the underside.
constexpr fixed_t CEILING = 384 * U;

class Fuses : public levelharness::LevelTest {
 protected:
  // The game type and player slot 0 are globals that outlive a test, so what the flag test and the
  // drone fixture put there is taken back here.
  void TearDown() override {
    gametype = GT_COOP;
    playeringame[0] = false;
    players[0] = player_t{};
  }

  // Builds a map thing at (300, 300) without spawning it. The type goes in as its editor number,
  // which is how P_SpawnMapThing finds it, and the object pointer stays null until that call fills
  // it in.
  mapthing_t *Thing(mobjtype_t type, UINT16 options = 0, INT16 angle = 0) {
    things.push_back(mapthing_t{300, 300, angle, static_cast<UINT16>(mobjinfo[type].editornum), options, 0, 0, nullptr});
    return &things.back();
  }

  // The object spawned last.
  static mobj_t *Newest() { return reinterpret_cast<mobj_t *>(thinkercap.prev); }

  // A deque, because push_back leaves the addresses of earlier elements valid. Flags and the
  // rflagpoint global keep pointers to these entries, and a vector could move them when it grows.
  std::deque<mapthing_t> things;
};

TEST_F(Fuses, APlainMonitorComesBackAsItself) {
  mobj_t *box = levelharness::Spawn(MT_SNEAKERTV, 300, 300);
  ASSERT_NE(box, nullptr);
  box->flags2 |= MF2_DONTRESPAWN;
  // One tic left, so the single tic run next takes the fuse to zero through the ordinary thinker.
  box->fuse = 1;
  levelharness::RunTics(1);
  EXPECT_TRUE(P_MobjWasRemoved(box));
  // New thinkers join the tail of the list, so the replacement is found there. This holds only
  // while nothing else is spawned after it.
  mobj_t *fresh = Newest();
  EXPECT_EQ(fresh->type, MT_SNEAKERTV);
  EXPECT_EQ(fresh->x, 300 * U);
  EXPECT_TRUE(fresh->flags2 & MF2_DONTRESPAWN);
}

TEST_F(Fuses, AmbushAndStrongMonitorsComeBackFromTheirOwnLists) {
  struct Case {
    const char *what;
    bool strong;
    std::set<mobjtype_t> allowed;
  } cases[] = {
      {"ambush box", false,
       {MT_SNEAKERTV, MT_WHITETV, MT_GREENTV, MT_BLUETV, MT_MIXUPBOX, MT_RECYCLETV, MT_PRUP}},
      {"strong box", true, {MT_INV, MT_WHITETV, MT_GREENTV, MT_YELLOWTV, MT_BLUETV, MT_BLACKTV, MT_PRUP}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::set<mobjtype_t> seen;
    // Each round is one draw. With seven types per list, 120 rounds leave next to no chance of
    // seeing three types or fewer.
    for (INT32 i = 0; i < 120; ++i) {
      // The super ring box is in neither list, so a box that merely came back as itself would fail
      // the check below.
      mobj_t *box = levelharness::Spawn(MT_SUPERRINGBOX, 300, 300);
      box->flags |= MF_AMBUSH;
      if (c.strong) box->flags2 |= MF2_STRONGBOX;
      P_MobjFuseExpired(box);
      ASSERT_TRUE(P_MobjWasRemoved(box));
      mobj_t *fresh = Newest();
      ASSERT_TRUE(c.allowed.count(fresh->type)) << MOBJTYPE_LIST[fresh->type];
      EXPECT_TRUE(fresh->flags & MF_AMBUSH);
      seen.insert(fresh->type);
      // Takes the replacement away so that boxes do not pile up on the one spot over the rounds.
      P_RemoveMobj(fresh);
    }
    EXPECT_GT(seen.size(), 3u);  // the draw really is random
  }
}

// Both flags that send other monitors to a random list are set here, and the type must still win
// over them.
TEST_F(Fuses, QuestionBoxesAlwaysComeBackAsThemselves) {
  mobj_t *box = levelharness::Spawn(MT_QUESTIONBOX, 300, 300);
  box->flags |= MF_AMBUSH;
  box->flags2 |= MF2_STRONGBOX;
  P_MobjFuseExpired(box);
  EXPECT_EQ(Newest()->type, MT_QUESTIONBOX);
}

TEST_F(Fuses, FlagsReturnToTheirMapThing) {
  gametype = GT_CTF;
  // The flip option hangs the flag from the ceiling, so its home height is 384 units less its own
  // height and not the floor.
  mapthing_t *mt = Thing(MT_REDFLAG, MTF_OBJECTFLIP);
  P_SpawnMapThing(mt);
  mobj_t *flag = mt->mobj;
  ASSERT_NE(flag, nullptr);
  ASSERT_EQ(redflag, flag);
  EXPECT_EQ(rflagpoint, mt);

  // The object has to leave the position lists before x changes and join them again afterwards.
  // Otherwise it would stay linked under its old place.
  P_UnsetThingPosition(flag);
  flag->x = 500 * U;  // carried away and dropped
  P_SetThingPosition(flag);
  P_MobjFuseExpired(flag);
  EXPECT_TRUE(P_MobjWasRemoved(flag));
  // The old object is gone for good, so the returned flag is reached through the global, which
  // must already name the new one.
  mobj_t *home = redflag;
  ASSERT_FALSE(P_MobjWasRemoved(home));
  EXPECT_EQ(home->x, 300 * U);
  EXPECT_EQ(home->z, CEILING - mobjinfo[MT_REDFLAG].height);
  // The new flag keeps the same map thing, which lets it return again the next time it is dropped.
  EXPECT_EQ(home->spawnpoint, mt);

  // On the raised plaza a flag placed 16 units up comes back 16 units up.
  things.push_back(mapthing_t{1400, 300, 0, static_cast<UINT16>(mobjinfo[MT_BLUEFLAG].editornum), 16 << 4, 0, 0,
                              nullptr});
  mapthing_t *raised = &things.back();
  P_SpawnMapThing(raised);
  ASSERT_NE(raised->mobj, nullptr);
  // The options hold the height above the floor from bit 4 up: 16 << 4 means 16 units, on top of
  // the plaza's 96, which gives 112.
  EXPECT_EQ(raised->mobj->z, (96 + 16) * U);
  P_MobjFuseExpired(raised->mobj);
  EXPECT_EQ(blueflag->z, (96 + 16) * U);

  // A flag made during play has nowhere to go back to: it just goes.
  mobj_t *loose = levelharness::Spawn(MT_BLUEFLAG, 200, 200);
  // Counted with the loose flag included, so one less afterwards shows that no replacement was
  // made.
  const size_t flags = levelharness::CountObjects(MT_BLUEFLAG);
  P_MobjFuseExpired(loose);
  EXPECT_TRUE(P_MobjWasRemoved(loose));
  EXPECT_EQ(levelharness::CountObjects(MT_BLUEFLAG), flags - 1);
}

TEST_F(Fuses, SpikesCycleByTheirSpeedAndThingAngle) {
  // The thing angle is no direction here. It lengthens the fuse, so 35 makes the cycle the type's
  // speed plus 35 tics.
  mapthing_t *mt = Thing(MT_SPIKE, MTF_OBJECTSPECIAL, 35);
  P_SpawnMapThing(mt);
  mobj_t *spike = mt->mobj;
  ASSERT_NE(spike, nullptr);
  const INT32 period = mobjinfo[MT_SPIKE].speed;
  EXPECT_EQ(spike->fuse, period + 35);
  // Kept from before the fuse runs out, because the state expected afterwards is the one that
  // follows this one.
  const state_t *before = spike->state;
  P_MobjFuseExpired(spike);
  EXPECT_EQ(spike->state, &states[before->nextstate]);
  EXPECT_EQ(spike->fuse, period + 35);

  // Without a map thing there is no angle to add, so the fuse is the bare period.
  mobj_t *bare = levelharness::Spawn(MT_SPIKE, 200, 200);
  P_MobjFuseExpired(bare);
  EXPECT_EQ(bare->fuse, period);
}

TEST_F(Fuses, OtherTypesEnterTheirDeathStatesOrGo) {
  mobj_t *score = levelharness::Spawn(MT_ZELKINSCORE, 200, 200);
  P_MobjFuseExpired(score);
  EXPECT_TRUE(P_MobjWasRemoved(score));

  mobjtype_t other = MT_SPARK;
  mobj_t *mo = levelharness::Spawn(other, 200, 200);
  P_MobjFuseExpired(mo);
  // The expectation is read from the type table, so the test holds whether or not the type has
  // such a state.
  if (mobjinfo[other].xdeathstate)
    EXPECT_EQ(mo->state, &states[mobjinfo[other].xdeathstate]);
  else
    EXPECT_TRUE(P_MobjWasRemoved(mo));
}

// ---- The flight-mode drone

class Drone : public Fuses {
 protected:
  // Gives player 0 a real body in the level, because the drone's tracer must point at one. The
  // slot is cleared first so that no flags or bonus time carry over from earlier.
  void SetUp() override {
    Fuses::SetUp();
    playeringame[0] = true;
    players[0] = player_t{};
    P_SpawnPlayer(0);
    P_MovePlayerToSpawn(0, nullptr);
    pilot = &players[0];
  }
  player_t *pilot = nullptr;
};

TEST_F(Drone, BonusTimeMakesItSparkleWithOneGoalPost) {
  // 2 << 4 in the options places the drone 2 units up, which comes back as the 2 * U in the
  // hovering height checked below.
  mapthing_t *mt = Thing(MT_ZELKINDRONE, 2 << 4);
  P_SpawnMapThing(mt);
  mobj_t *drone = mt->mobj;
  ASSERT_NE(drone, nullptr);
  P_SetTarget(&drone->tracer, pilot->mo);
  pilot->pflags |= PF_ZELKINMODE;

  pilot->bonustime = false;
  EXPECT_EQ(P_ZelkinDroneRule(drone), typerule_t::HANDLED);
  EXPECT_TRUE(drone->flags2 & MF2_DONTDRAW);  // flying without bonus: hidden

  pilot->bonustime = true;
  // The first call in bonus time only changes the state. The goal post comes with a later call,
  // which is why the posts are counted after this one.
  P_ZelkinDroneRule(drone);
  EXPECT_EQ(drone->state, &states[S_ZELKINDRONE_SPARKLING1]);
  EXPECT_TRUE(drone->flags & MF_NOGRAVITY);

  const size_t goals = levelharness::CountObjects(MT_ZELKINGOAL);
  // Called twice to show that a drone that already has its post does not make another.
  P_ZelkinDroneRule(drone);
  P_ZelkinDroneRule(drone);
  EXPECT_EQ(levelharness::CountObjects(MT_ZELKINGOAL), goals + 1);
  ASSERT_NE(drone->target, nullptr);
  EXPECT_EQ(drone->target->type, MT_ZELKINGOAL);
  EXPECT_FALSE(drone->flags2 & MF2_DONTDRAW);
  EXPECT_EQ(drone->z, drone->floorz + drone->height + 2 * U);

  pilot->bonustime = false;  // bonus over: back to normal, goal post taken away
  P_ZelkinDroneRule(drone);
  EXPECT_EQ(drone->state, &states[S_ZELKINDRONE1]);
  EXPECT_FALSE(drone->flags & MF_NOGRAVITY);
  // Fetched between the two calls: the first restores the state and the second removes the post
  // and clears the target, after which it could not be found.
  mobj_t *goal = drone->target;
  P_ZelkinDroneRule(drone);
  EXPECT_TRUE(P_MobjWasRemoved(goal));
  EXPECT_EQ(drone->target, nullptr);
}

TEST_F(Drone, ADroneWithoutAMapThingStillSparkles) {
  mobj_t *drone = levelharness::Spawn(MT_ZELKINDRONE, 200, 200);
  ASSERT_NE(drone, nullptr);
  // Starts in the sparkling state, so a single call is enough to reach the step that makes the
  // goal post.
  P_SetMobjState(drone, S_ZELKINDRONE_SPARKLING1);
  P_SetTarget(&drone->tracer, pilot->mo);
  pilot->pflags |= PF_ZELKINMODE;
  pilot->bonustime = true;
  P_ZelkinDroneRule(drone);
  // No map thing means no extra height, so the 2 units of the test above are missing here.
  EXPECT_EQ(drone->z, drone->floorz + drone->height);
  EXPECT_NE(drone->target, nullptr);
}

}  // namespace
