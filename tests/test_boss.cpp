// Boss fights: the end of a fight with its executors and arena, the fourth
// boss's spin and attack timer, the last boss's slap row, the metal
// double's idling, and actions that must cope with a missing target.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "d_net.h"
#include "executor_log.h"
#include "d_player.h"
#include "g_game.h"
#include "m_random.h"
#include "p_boss.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "map_fixture.h"
#include "tag_chains.h"

namespace {

// The sectors a boss's death moves, in a row: three arena sectors tagged
// 680, 681 and 682 and a cage ceiling tagged 650, each between neighbours.
//   strip  floor  ceiling  tag
//   0        0     128     680  (highest floor around: 32)
//   1       32     256
//   2        0     128     681  (next floor up: 32)
//   3       64     256
//   4        0     128     682  (highest floor around: 64)
//   5       16     300
//   6        0     128     650  (highest ceiling around: 300)
const std::vector<mapfix::Strip> ARENA_STRIPS = {{128, 0, 128},  {256, 32, 256}, {384, 0, 128}, {512, 64, 256},
                                                 {640, 0, 128},  {768, 16, 300}, {896, 0, 128}};
constexpr INT32 ARENA_SECTORS[] = {0, 2, 4};
constexpr INT32 CAGE_SECTOR = 6;

class BossFight : public ::testing::Test {
 protected:
  BossFight() : arena(0, 0, 128, ARENA_STRIPS) {}

  void SetUp() override {
    P_InitThinkers();
    for (size_t i = 0; i < ARENA_STRIPS.size(); ++i) {
      sector_t *sec = arena.Sector(static_cast<INT32>(i));
      sec->floorheight = ARENA_STRIPS[i].floor * FRACUNIT;
      sec->ceilingheight = ARENA_STRIPS[i].ceiling * FRACUNIT;
      sec->floorthinker = sec->ceilingthinker = nullptr;
    }
    arena.Sector(0)->tag = 680;
    arena.Sector(2)->tag = 681;
    arena.Sector(4)->tag = 682;
    arena.Sector(CAGE_SECTOR)->tag = 650;
    tagchains::Rebuild();
    recorder.reset();
    recorder = std::make_unique<executorlog::Recorder>();
    for (INT32 i = 0; i < MAXPLAYERS; ++i) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    netgame = multiplayer = false;
    leveltime = 2;
    P_SetRandSeed(0x1234);
    P_RestoreBossStateRows();
  }
  void TearDown() override {
    recorder.reset();
    P_RestoreBossStateRows();
    P_InitThinkers();
  }

  // An object of the type as it stands after spawning, linked into the
  // thinker ring but not into the level.
  mobj_t &Make(mobjtype_t type, fixed_t x = 0, fixed_t y = 0, fixed_t z = 0) {
    objects.push_back(std::make_unique<mobj_t>());
    mobj_t &mo = *objects.back();
    mo.type = type;
    mo.info = &mobjinfo[type];
    mo.state = &states[mo.info->spawnstate];
    mo.tics = mo.state->tics;
    mo.health = mo.info->spawnhealth;
    mo.flags = mo.info->flags;
    mo.scale = mo.destscale = FRACUNIT;
    mo.radius = mo.info->radius;
    mo.height = mo.info->height;
    mo.x = x;
    mo.y = y;
    mo.z = z;
    mo.thinker.function = P_MobjThinker;
    P_AddThinker(&mo.thinker);
    return mo;
  }

  // A player in game whose body stands at the place.
  mobj_t &AddPlayer(INT32 slot, fixed_t x, fixed_t y, fixed_t z) {
    mobj_t &body = Make(MT_PLAYER, x, y, z);
    body.player = &players[slot];
    playeringame[slot] = true;
    players[slot].mo = &body;
    players[slot].health = 1;
    // These bodies stand outside any level: the bosses' hits on them are
    // refused, so that no death has to unlink them.
    players[slot].pflags |= PF_GODMODE;
    return body;
  }

  // The executors run ('x', tag).
  std::vector<std::pair<char, INT32>> Calls() const {
    std::vector<std::pair<char, INT32>> out;
    for (INT32 tag : recorder->Tags()) out.emplace_back('x', tag);
    return out;
  }
  void ClearCalls() { recorder->Clear(); }

  // Runs the movers the death started (only them: the objects here are not
  // in the level) until they are done; the arena sectors' floors, whole
  // units.
  std::vector<INT32> ArenaFloors() {
    for (INT32 tic = 0; tic < 200; ++tic) {
      for (size_t i = 0; i < ARENA_STRIPS.size(); ++i) {
        sector_t *sec = arena.Sector(static_cast<INT32>(i));
        auto *floor = static_cast<thinker_t *>(sec->floorthinker);
        auto *ceiling = static_cast<thinker_t *>(sec->ceilingthinker);
        if (floor) floor->function(floor);
        if (ceiling && ceiling != floor) ceiling->function(ceiling);
      }
    }
    std::vector<INT32> out;
    for (INT32 s : ARENA_SECTORS) {
      const sector_t *sec = arena.Sector(s);
      EXPECT_EQ(sec->ceilingheight - sec->floorheight, 128 * FRACUNIT) << "an elevator keeps the height";
      out.push_back(sec->floorheight / FRACUNIT);
    }
    return out;
  }

  mapfix::StripMap arena;
  std::vector<std::unique_ptr<mobj_t>> objects;
  std::unique_ptr<executorlog::Recorder> recorder;
};

using CallList = std::vector<std::pair<char, INT32>>;
const CallList BOSS_DEAD_ONLY = {{'x', -4}};
const CallList BOTH_EXECUTORS = {{'x', -4}, {'x', -3}};
// The arena when it opened: 680 and 682 risen to the highest floor around
// them, 681 to the next floor up; and when it stayed shut.
const std::vector<INT32> ARENA_OPEN = {32, 32, 64};
const std::vector<INT32> ARENA_SHUT = {0, 0, 0};

// ---- The end of a boss fight.

TEST_F(BossFight, LastBossDownFiresBothExecutorsAndOpensTheArena) {
  AddPlayer(0, 0, 0, 0);
  mobj_t &boss = Make(MT_BOSSCRAFT4);
  var1 = var2 = 0;
  A_BossDeath(&boss);
  EXPECT_EQ(Calls(), BOTH_EXECUTORS);
  EXPECT_EQ(ArenaFloors(), ARENA_OPEN);
  EXPECT_EQ(boss.health, 0);
  EXPECT_TRUE(boss.flags2 & MF2_BOSSDEAD);
  // No fly-off point: it rises straight up, passing through everything.
  EXPECT_EQ(boss.momz, 2 * FRACUNIT);
  EXPECT_FALSE(boss.flags2 & MF2_BOSSFLEE);
  EXPECT_EQ(boss.flags & (MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT), MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT);
}

TEST_F(BossFight, OnlyTheSecondOfTwoBossesEndsTheFight) {
  AddPlayer(0, 0, 0, 0);
  mobj_t &first = Make(MT_BOSSCRAFT4);
  mobj_t &second = Make(MT_BOSSCRAFT4);
  A_BossDeath(&first);
  EXPECT_EQ(Calls(), BOSS_DEAD_ONLY);
  EXPECT_EQ(ArenaFloors(), ARENA_SHUT);
  EXPECT_TRUE(first.flags2 & MF2_BOSSDEAD);
  EXPECT_TRUE(first.flags & MF_NOCLIP) << "the first still flies off";

  ClearCalls();
  A_BossDeath(&second);
  EXPECT_EQ(Calls(), BOTH_EXECUTORS);
  EXPECT_EQ(ArenaFloors(), ARENA_OPEN);
}

TEST_F(BossFight, NoTrapBossEndsTheLevelInsteadOfOpeningTheArena) {
  AddPlayer(0, 0, 0, 0);
  mobj_t &boss = Make(MT_BOSSCRAFT4);
  boss.flags2 |= MF2_BOSSNOTRAP;
  A_BossDeath(&boss);
  EXPECT_EQ(Calls(), BOTH_EXECUTORS);
  EXPECT_EQ(ArenaFloors(), ARENA_SHUT);
}

TEST_F(BossFight, DeathWithNobodyLeftToPlayStopsAfterTheFirstExecutor) {
  struct Case {
    const char *name;
    boolean multi;
    INT32 health, lives;
    CallList expected;
    std::vector<INT32> arena;
    bool flies;
  };
  const Case cases[] = {
      {"single player, dead", false, 0, 3, BOSS_DEAD_ONLY, ARENA_SHUT, false},
      {"single player, alive", false, 1, 0, BOTH_EXECUTORS, ARENA_OPEN, true},
      {"multiplayer, dead with lives left", true, 0, 1, BOTH_EXECUTORS, ARENA_OPEN, true},
      {"multiplayer, dead without lives", true, 0, 0, BOSS_DEAD_ONLY, ARENA_SHUT, false},
  };
  for (const Case &c : cases) {
    SetUp();
    multiplayer = c.multi;
    AddPlayer(0, 0, 0, 0);
    players[0].health = c.health;
    players[0].lives = static_cast<INT8>(c.lives);
    mobj_t &boss = Make(MT_BOSSCRAFT4);
    A_BossDeath(&boss);
    EXPECT_EQ(Calls(), c.expected) << c.name;
    EXPECT_EQ(ArenaFloors(), c.arena) << c.name;
    EXPECT_TRUE(boss.flags2 & MF2_BOSSDEAD) << c.name;
    EXPECT_EQ((boss.flags & MF_NOCLIP) != 0, c.flies) << c.name;
  }
}

TEST_F(BossFight, DeathRulesByType) {
  AddPlayer(0, 0, 0, 0);
  mobj_t &turtle = Make(MT_TURTLE);
  A_BossDeath(&turtle);
  EXPECT_EQ(Calls(), BOTH_EXECUTORS);
  EXPECT_EQ(ArenaFloors(), ARENA_OPEN);
  // Its cage's ceiling goes up to the highest ceiling around.
  EXPECT_EQ(arena.Sector(CAGE_SECTOR)->ceilingheight, 300 * FRACUNIT);
  EXPECT_FALSE(turtle.flags & MF_NOCLIP) << "the turtle stays";

  ClearCalls();
  mobj_t &last = Make(MT_BLACKMORVAX);
  A_BossDeath(&last);
  EXPECT_FALSE(last.flags & MF_SPECIAL);
  EXPECT_TRUE(last.flags & MF_NOCLIP);
  EXPECT_FALSE(last.flags & MF_NOGRAVITY) << "the last boss falls instead of flying off";
}

TEST_F(BossFight, FlyOffPointMakesTheBossFlee) {
  AddPlayer(0, 0, 0, 0);
  Make(MT_BOSSFLYPOINT, 512 * FRACUNIT, 0, 0);
  mobj_t &boss = Make(MT_BOSSCRAFT4);
  A_BossDeath(&boss);
  ASSERT_NE(boss.target, nullptr);
  EXPECT_EQ(boss.target->type, MT_BOSSFLYPOINT);
  EXPECT_TRUE(boss.flags2 & MF2_BOSSFLEE);
}

// ---- The spiked-cage boss.

class CageBoss : public BossFight {
 protected:
  // A boss spinning in phase 1 in the middle of an attack, its timer far
  // from running out.
  mobj_t &Spinning(INT32 phase, INT32 reactiontime) {
    mobj_t &boss = Make(MT_BOSSCRAFT4);
    boss.state = &states[S_BOSSCRAFT4_ATTACK2];
    boss.tics = boss.state->tics;
    boss.movedir = phase;
    boss.reactiontime = reactiontime;
    boss.threshold = 100;
    boss.extravalue1 = 3;
    return boss;
  }
};

TEST_F(CageBoss, SpinSpeedAndDirectionByPhase) {
  struct Case {
    INT32 phase, reactiontime;
    fixed_t step;
  };
  const Case cases[] = {{1, 0, 43520}, {1, 2, 130560}, {2, 0, -43520}, {2, 2, -130560}};
  for (const Case &c : cases) {
    mobj_t &boss = Spinning(c.phase, c.reactiontime);
    boss.movecount = 90 * FRACUNIT;
    P_Boss4Thinker(&boss);
    EXPECT_EQ(boss.movecount, 90 * FRACUNIT + c.step) << c.phase << "/" << c.reactiontime;
    EXPECT_EQ(boss.threshold, 99);
  }
  // The angle stays within one turn.
  mobj_t &boss = Spinning(1, 2);
  boss.movecount = 360 * FRACUNIT - 1;
  P_Boss4Thinker(&boss);
  EXPECT_EQ(boss.movecount, 130560 - 1);
}

TEST_F(CageBoss, AttackTimerNeverDropsBelowOneTic) {
  mobjinfo_t tough = mobjinfo[MT_BOSSCRAFT4];
  tough.spawnhealth = 100;
  struct Case {
    INT32 health;
    INT32 timer;
  };
  // 175 - 17 x (hits taken), at least 1.
  const Case cases[] = {{100, 175}, {99, 158}, {92, 39}, {90, 5}, {89, 1}, {10, 1}};
  for (const Case &c : cases) {
    mobj_t &boss = Spinning(1, 0);
    boss.info = &tough;
    boss.health = c.health;
    boss.threshold = 0;
    P_Boss4Thinker(&boss);
    EXPECT_EQ(boss.threshold, c.timer) << c.health;
    EXPECT_EQ(boss.extravalue1, 2) << "one attack used";
  }
}

TEST_F(CageBoss, FlashingHoldsTheAttackTimer) {
  mobj_t &boss = Spinning(1, 0);
  boss.flags2 |= MF2_FRET;
  boss.threshold = 0;
  P_Boss4Thinker(&boss);
  EXPECT_EQ(boss.threshold, 0);
  EXPECT_EQ(boss.extravalue1, 3);
}

TEST_F(CageBoss, CageComingDownEndsInTheDropOrThePinch) {
  struct Case {
    INT32 health;
    INT32 tag;
    INT32 phase;
  };
  const Case cases[] = {{5, -5, 1}, {3, -2, 3}};  // above the threshold of 3; in pinch
  for (const Case &c : cases) {
    ClearCalls();
    mobj_t &boss = Spinning(1, 0);
    boss.health = c.health;
    boss.movefactor = 4 * FRACUNIT;
    P_Boss4Thinker(&boss);
    EXPECT_EQ(boss.movefactor, 0);
    const CallList expected = {{'x', c.tag}};
    EXPECT_EQ(Calls(), expected) << c.health;
    EXPECT_EQ(boss.movedir, c.phase) << c.health;
  }
}

TEST_F(CageBoss, LiftedCageStopsAt128Units) {
  mobj_t &boss = Spinning(1, 1);
  boss.movefactor = 124 * FRACUNIT;
  P_Boss4Thinker(&boss);
  EXPECT_EQ(boss.movefactor, 128 * FRACUNIT);
  P_Boss4Thinker(&boss);
  EXPECT_EQ(boss.movefactor, 128 * FRACUNIT);
  EXPECT_TRUE(Calls().empty());
}

// ---- The last boss's slap.

TEST_F(BossFight, SlapRowEndsInPainOnAMissAndInTheSpawnStateAfterAHit) {
  mobj_t &target = Make(MT_PLAYER, 0, 0, 0);
  target.flags |= MF_SHOOTABLE;
  mobj_t &boss = Make(MT_BLACKMORVAX, 0, 0, 0);
  boss.health = boss.info->spawnhealth - 1;
  boss.target = &target;
  const statenum_t original = states[S_DARKPOD_HITFACE4].nextstate;

  auto slap = [&](bool playerontop) {
    for (INT32 i = 0; i < MAXPLAYERS; ++i) playeringame[i] = false;
    if (playerontop) AddPlayer(0, 0, 0, boss.height + 8 * FRACUNIT);
    boss.state = &states[S_DARKPOD_HITFACE4];
    boss.tics = boss.state->tics;
    P_Boss7Thinker(&boss);
    return states[S_DARKPOD_HITFACE4].nextstate;
  };
  EXPECT_EQ(slap(false), boss.info->painstate);
  EXPECT_EQ(slap(true), boss.info->spawnstate);
  EXPECT_EQ(slap(false), boss.info->painstate);
  EXPECT_EQ(slap(true), boss.info->spawnstate);

  // The next level starts from the table as it was built.
  P_RestoreBossStateRows();
  EXPECT_EQ(states[S_DARKPOD_HITFACE4].nextstate, original);
}

// ---- The metal double.

TEST_F(BossFight, MetalDoubleWithoutAPlayerIdlesAndSlowsDown) {
  mobj_t &fume = Make(MT_JETFUME1);
  mobj_t &boss = Make(ZA_REDERIRIRU_ZAVURE);
  boss.tracer = &fume;  // already set up
  boss.fuse = 100;
  boss.momx = 5 * FRACUNIT;
  boss.momy = -5 * FRACUNIT;
  boss.momz = 10 * FRACUNIT;
  P_Boss9Thinker(&boss);
  EXPECT_EQ(boss.target, nullptr);
  EXPECT_EQ(boss.fuse, 0);
  EXPECT_EQ(boss.momx, 4 * FRACUNIT);
  EXPECT_EQ(boss.momy, -4 * FRACUNIT);
  EXPECT_EQ(boss.momz, 8 * FRACUNIT);
  EXPECT_EQ(boss.state, &states[boss.info->spawnstate]);
}

// ---- Actions that must cope with a missing target.

TEST_F(BossFight, OrbitAndSplitShotWithoutATargetDoNothing) {
  mobj_t &orbiter = Make(MT_JETFUME1, 10 * FRACUNIT, 20 * FRACUNIT, 30 * FRACUNIT);
  var1 = (10 << 16) | 32;
  var2 = 30 << 16;
  A_Custom3DRotate(&orbiter);
  EXPECT_EQ(orbiter.x, 10 * FRACUNIT);
  EXPECT_EQ(orbiter.y, 20 * FRACUNIT);
  EXPECT_EQ(orbiter.z, 30 * FRACUNIT);
  EXPECT_EQ(orbiter.angle, 0u);

  var1 = 16;
  var2 = (8 << 16) | MT_TORPEDO;
  const UINT32 seed = P_GetRandSeed();
  A_SplitShot(&orbiter);
  EXPECT_EQ(orbiter.angle, 0u);
  EXPECT_EQ(P_GetRandSeed(), seed);
}


TEST_F(BossFight, MultiShotWithoutShotsStillDrawsItsSpreadAndRests) {
  mobjinfo_t gunner = mobjinfo[MT_BOSSCRAFT3];
  gunner.flags &= ~MF_BOSS;
  gunner.reactiontime = 2;
  struct Case {
    boolean ultimate;
    INT32 rest;
  };
  for (const Case &c : {Case{false, 140}, Case{true, 70}}) {
    mobj_t &actor = Make(MT_BOSSCRAFT3);
    actor.info = &gunner;
    actor.flags &= ~MF_BOSS;
    ultimatemode = c.ultimate;
    P_SetRandSeed(77);
    P_SignedRandom();
    P_SignedRandom();
    const UINT32 aftertwo = P_GetRandSeed();
    P_SetRandSeed(77);
    var1 = MT_TORPEDO << 16;  // a count of 0 fires nothing
    var2 = 0;
    A_MultiShot(&actor);
    EXPECT_EQ(actor.reactiontime, c.rest);
    EXPECT_EQ(P_GetRandSeed(), aftertwo) << "the two spread draws are made";
  }
  ultimatemode = false;

  // A boss keeps its own reaction time.
  mobj_t &boss = Make(MT_BOSSCRAFT3);
  boss.reactiontime = 5;
  var1 = MT_TORPEDO << 16;
  A_MultiShot(&boss);
  EXPECT_EQ(boss.reactiontime, 5);
}

}  // namespace
