// Score, rings and lives with the lives they earn, the emeralds, the super
// form, and the power timers and surroundings: drowning, bouncy floors,
// the view height, the pity shield, shield orbs and the level exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "console_capture.h"
#include "d_clisrv.h"
#include "d_netcmd.h"
#include "ffloor_fixture.h"
#include "hu_cecho.h"
#include "kdf_maincfg.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "cvar.h"
#include "r_main.h"
#include "player_fixture.h"
#include "r_defs.h"

namespace {

using namespace playertest;

// Sets fields on the fixture's player `p` and its `body`, calls one game function, and compares
// the fields, object counts or console text it leaves. A few tests run the player's tic through
// `Think` instead, where the effect depends on it. Health stands for rings plus one and is kept on
// both the player and the body, so tests set the two together. Table cases share one player, so
// the fields that matter are set again on each pass. Several tests put changed globals back by
// hand at their end, and a failing ASSERT before that point would skip the restore.
class Score : public OnProvingGround {};

// ---- Rings and lives

TEST_F(Score, RingsEarnLivesUpToTheCapWithOneJingle) {
  struct Case {
    const char *what;
    // The rings given are `batches` times `perbatch`: 100 calls of 1 and one call of 100 must both
    // earn the life, so the hundred is found from the running total and not from a single gift.
    INT32 batches, perbatch;
    INT32 playernum;
    INT32 lives;      // gained
    bool jingle;
  } cases[] = {
      {"the 100th ring, one at a time", 100, 1, 0, 1, true},
      {"250 at once", 1, 250, 0, 2, true},
      {"1000 at once stops at the cap", 1, 1000, 0, 2, true},
      {"99 rings: none", 99, 1, 0, 0, false},
      {"a remote player gets the life but no jingle", 1, 100, 1, 1, false},
  };
  // The table relies on this cap: 1000 rings hold ten hundreds, yet only 2 lives are expected.
  ASSERT_EQ(maxXtraLife, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    player_t *who = c.playernum ? AddPlayer(c.playernum, 600, 256) : p;
    // Health 1 means no rings, so after 250 rings the body must hold 251. Lives, `xtralife` and
    // the jingle timer are reset as well, because player 0 serves several cases and would
    // otherwise bring earned lives along.
    who->health = who->mo->health = 1;
    who->xtralife = 0;
    who->lives = 3;
    who->powers[pw_extralife] = 0;
    for (INT32 i = 0; i < c.batches; i++) P_GivePlayerRings(who, c.perbatch);
    EXPECT_EQ(who->lives, 3 + c.lives);
    EXPECT_EQ(who->powers[pw_extralife] != 0, c.jingle);
    EXPECT_EQ(who->mo->health, 1 + c.batches * c.perbatch);
  }
}

// Health stays within 1 to 10000 whatever is given. From 5000, INT32_MIN must stop at 1, and from
// 10000 one more ring changes nothing.
TEST_F(Score, RingCountsClampWithoutOverflow) {
  struct Case {
    INT32 start, give;
    INT32 health;
  } cases[] = {{1, INT32_MAX, 10000}, {5000, INT32_MIN, 1}, {10000, 1, 10000}, {1, -5, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.give);
    p->health = body->health = c.start;
    // One below the 16-bit maximum, so a gift of more than one ring would carry the total past
    // that limit.
    p->totalring = INT16_MAX - 1;
    P_GivePlayerRings(p, c.give);  // UBSan rejects any signed overflow
    EXPECT_EQ(body->health, c.health);
    EXPECT_EQ(p->health, c.health);
    EXPECT_GE(p->totalring, INT16_MIN);
  }
}

// A life is due for each multiple of 50000 passed: 40000 to 140000 passes 50000 and 100000, so
// two. The score stops at 999999990, just short of the multiple at 1000000000, so 999960000 plus
// 100000 earns none. From 999949999 the capped score still passes 999950000, which gives one.
TEST_F(Score, ScoreLivesAtEveryFiftyThousand) {
  struct Case {
    const char *what;
    UINT32 score, amount;
    UINT32 after;
    INT32 lives;
  } cases[] = {
      {"one multiple crossed", 49990, 10, 50000, 1},
      {"two multiples crossed", 40000, 100000, 140000, 2},
      {"no multiple", 50000, 49999, 99999, 0},
      {"at the cap nothing more", 999999990, 100, 999999990, 0},
      {"the cap leaves no new life", 999960000, 100000, 999999990, 0},
      {"a huge amount is capped, not wrapped", 999949999, UINT32_MAX, 999999990, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p->score = c.score;
    p->lives = 3;
    p->powers[pw_extralife] = 0;
    P_AddPlayerScore(p, c.amount);
    EXPECT_EQ(p->score, c.after);
    EXPECT_EQ(p->lives, 3 + c.lives);
    EXPECT_EQ(p->powers[pw_extralife] != 0, c.lives > 0) << "the jingle plays with the life only";
  }
}

TEST_F(Score, MareScoreIsCappedOnFlightLevels) {
  // Both globals are changed below to make this a flight level in play, and are put back at the
  // end.
  const UINT16 savedtol = maptol;
  const gamestate_t savedstate = gamestate;
  maptol |= TOL_ZELKIN;
  gamestate = GS_LEVEL;
  p->marescore = 999999000;
  p->score = 10;
  // Added in 32 bits, this would wrap 999999000 round to 999998999, a believable score. Expecting
  // exactly 999999990 tells a cap from a wrap.
  P_AddPlayerScore(p, UINT32_MAX);
  EXPECT_EQ(p->marescore, 999999990u);
  EXPECT_EQ(p->score, 10u) << "co-operative play scores only the mare";
  maptol = savedtol;
  gamestate = savedstate;
}

// A gift that is not zero leaves between 1 and 99 lives, so even -200 from 3 leaves 1. A gift of
// zero changes nothing, which is why 0 lives may stay 0. The extreme gifts do not fit the 8-bit
// count, and 98 plus INT32_MAX overflows 32 bits too, so the limit has to be applied without a
// plain sum.
TEST_F(Score, GivingLivesKeepsTheCountInRange) {
  struct Case {
    INT8 lives;
    INT32 give;
    INT8 after;
  } cases[] = {{0, 0, 0}, {3, 200, 99}, {3, -200, 1}, {98, INT32_MAX, 99}, {5, INT32_MIN, 1}, {0, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.give);
    p->lives = c.lives;
    P_GivePlayerLives(p, c.give);
    EXPECT_EQ(p->lives, c.after);
  }
}

// ---- Emeralds

TEST_F(Score, NextEmeraldIsTheLowestMissingOne) {
  struct Case {
    boolean zelkinss;
    // One bit per emerald, lowest first: 0x05 holds numbers 0 and 2, so 1 is next. With all seven
    // held (0x7F) the answer stays at the last, 6. When `useZelkinSS` is set, the held bits give
    // way to the map's distance from `sstage_start`: 96 - 90 = 6.
    UINT16 held;
    INT16 start, end;
    INT32 want;
  } cases[] = {
      {false, 0, 0, 0, 0},      {false, 0x05, 0, 0, 1},   {false, 0x3F, 0, 0, 6},
      {false, 0x7F, 0, 0, 6},   {true, 0, 90, 99, 6},     {true, 0, 96, 96, 0},
      {true, 0, 1, 200, 6},  // map 96 lies 95 past the start: clamped to the last emerald
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    useZelkinSS = c.zelkinss;
    emeralds = c.held;
    sstage_start = c.start;
    sstage_end = c.end;
    EXPECT_EQ(P_GetNextEmerald(), c.want);
  }
  useZelkinSS = false;
}

TEST_F(Score, GivenEmeraldShowsAboveEveryPlayerWithABody) {
  player_t *other = AddPlayer(1, 600, 256);
  P_RemoveMobj(other->mo);
  other->mo = nullptr;  // in the game, but between bodies
  emeralds = 0x03;
  const size_t before = levelharness::CountObjects(MT_GOTEMERALD);
  P_GiveEmerald(true);
  // With bits 0 and 1 held, emerald 2 is given, turning 0x03 into 0x07. The same number picks the
  // picture, hence the spawn state plus 2 below.
  EXPECT_EQ(emeralds, 0x07);
  // Two players are in the game but only one has a body, so exactly one object may appear.
  ASSERT_EQ(levelharness::CountObjects(MT_GOTEMERALD), before + 1);
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    // The list holds other kinds of thinker too. The cast below is valid only for those run by
    // `P_MobjThinker`, so this test must come first.
    if (th->function != P_MobjThinker) continue;
    const mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    if (mo->type != MT_GOTEMERALD) continue;
    EXPECT_EQ(mo->state, &states[mobjinfo[MT_GOTEMERALD].spawnstate + 2]);
    EXPECT_EQ(mo->z, body->z + body->info->height);
  }
}

// With no body there is no place for the blast, so the call must return before it spends the
// shield.
TEST_F(Score, ABombBlastWithoutABodyDoesNothing) {
  P_RemoveMobj(p->mo);
  p->mo = nullptr;
  p->powers[pw_shield] = SH_BOMB;
  P_BlackOw(p);
  EXPECT_EQ(p->powers[pw_shield], SH_BOMB);
}

// ---- Super form

TEST_F(Score, SuperReadyOnlyWhenFreeOfOtherPowers) {
  struct Case {
    const char *what;
    UINT32 pflags;
    UINT32 charflags;
    // The one power set for the case. The sneakers entry doubles as a neutral choice: a value of 5
    // there does not block the change, while the same value for invulnerability does. The seven
    // match emeralds (127) stand in for the skin's SF_SUPER flag.
    powertype_t power;
    UINT16 value;
    bool ready;
  } cases[] = {
      {"super skin, jumped", PF_SUPERREADY | PF_JUMPED, SF_SUPER, pw_sneakers, 5, true},
      {"not jumped", PF_SUPERREADY, SF_SUPER, pw_sneakers, 0, false},
      {"no super skin", PF_SUPERREADY | PF_JUMPED, 0, pw_sneakers, 0, false},
      {"invincible", PF_SUPERREADY | PF_JUMPED, SF_SUPER, pw_invulnerability, 5, false},
      {"a shield", PF_SUPERREADY | PF_JUMPED, SF_SUPER, pw_shield, SH_JUMP, false},
      {"a fire flower alone is no shield", PF_SUPERREADY | PF_JUMPED, SF_SUPER, pw_shield, SH_FIREFLOWER, true},
      {"the match emeralds", PF_SUPERREADY | PF_JUMPED, 0, pw_emeralds, 127, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    *p = player_t{};
    // The reset of the whole player also cleared its body pointer, so it is linked again before
    // the call.
    p->mo = body;
    p->pflags = c.pflags;
    p->charflags = c.charflags;
    p->powers[c.power] = c.value;
    EXPECT_EQ(P_SuperReady(p) != 0, c.ready);
  }
}

TEST_F(Score, SuperFormDrainsARingASecondAndEnds) {
  emeralds = 127;
  p->charflags = SF_SUPER;
  p->health = body->health = 2;
  P_DoSuperTransformation(p, true);
  EXPECT_EQ(body->state, &states[S_PLAY_SUPERTRANS1]);
  // 51 health is 50 rings. The transformation brings the player there from a single ring.
  ASSERT_EQ(p->health, 51);
  ASSERT_EQ(body->health, 51);

  leveltime = 35 * 100;  // a drain tic comes first
  INT32 tics = 0;
  // The limit of 60 seconds ends the loop if the drain never finishes, so the checks below fail
  // instead of hanging.
  while (p->powers[pw_super] && tics < 60 * TICRATE) {
    P_DoSuperStuff(p);
    // Skipped on the tic the form ends, since the body is then back in its skin colour.
    if (p->powers[pw_super]) {
      EXPECT_GE(body->color, 26);
    }
    leveltime++;
    tics++;
  }
  EXPECT_EQ(p->powers[pw_super], 0);
  // The first ring goes on pass 0 and the 50th on pass 49 * TICRATE. The counter goes up after
  // that pass, hence the extra 1.
  EXPECT_EQ(tics, 49 * TICRATE + 1) << "50 rings, one a second, the first at once";
  EXPECT_EQ(p->health, 1);
  EXPECT_EQ(body->color, p->skincolor);
}

TEST_F(Score, TheSuperMessageWritesTheNameAsText) {
  gametype = GT_MATCH;
  emeralds = 127;
  p->charflags = SF_SUPER;
  // A name made of format directives: if it were used as the format itself, it would be expanded
  // and would not come out letter for letter.
  std::strcpy(player_names[0], "%s%n%x");
  P_DoSuperTransformation(p, true);
  EXPECT_STREQ(cechotext, "%s%n%x\\is now super.\\\\\\");
  std::strcpy(player_names[0], "Player 1");
}

// ---- Air and drowning

TEST_F(Score, DrowningCountsDownThenDamagesOnceAndLeavesNoMarker) {
  // The numbers come 70 tics apart, and the six marks show 5 down to 0.
  const UINT16 marks[] = {386, 316, 246, 176, 106, 36};
  p->powers[pw_underwater] = 400;
  INT32 seen = 0;
  while (p->powers[pw_underwater]) {
    // The check clears the timer of a body without this flag, which would end the countdown early.
    body->eflags |= MFE_UNDERWATER;
    // Read before the call, so the marks are compared with the value the check was given.
    const UINT16 air = p->powers[pw_underwater];
    const size_t numbers = levelharness::CountObjects(MT_DROWNNUMBERS);
    P_MapStart();
    P_CheckUnderwaterAndSpaceTimer(p);
    P_MapEnd();
    const bool mark = std::find(std::begin(marks), std::end(marks), air) != std::end(marks);
    ASSERT_EQ(levelharness::CountObjects(MT_DROWNNUMBERS), numbers + (mark ? 1 : 0)) << "air " << air;
    if (mark) {
      const INT32 number = 5 - seen++;
      mobj_t *shown = nullptr;
      // There is no break, so the last match is kept and the numbers spawned at earlier marks are
      // passed over.
      for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_DROWNNUMBERS)
          shown = reinterpret_cast<mobj_t *>(th);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->state, &states[mobjinfo[MT_DROWNNUMBERS].spawnstate + number]) << "air " << air;
      EXPECT_EQ(shown->target, body);
    }
    // The call made with 1 left is the one that drowns the player. Leaving here keeps the loop
    // from checking a dead player again.
    if (air == 1) break;
    p->powers[pw_underwater]--;
  }
  EXPECT_EQ(seen, 6);
  EXPECT_LE(body->health, 0) << "the last breath drowns the player";
  EXPECT_EQ(p->playerstate, PST_DEAD);
  EXPECT_EQ(levelharness::CountObjects(MT_NULL), 0u) << "the drowning marker is gone";
}

TEST_F(Score, ACountdownNumberPastTheStateTableKeepsItsSpawnState) {
  // A definition lump may move the type's spawn state near the table's end.
  const INT32 saved = mobjinfo[MT_DROWNNUMBERS].spawnstate;
  // The number 5 would select state NUMSTATES - 2 + 5 = NUMSTATES + 3, past the last valid index
  // of NUMSTATES - 1. The object must still appear.
  mobjinfo[MT_DROWNNUMBERS].spawnstate = NUMSTATES - 2;
  p->powers[pw_underwater] = 386;  // the number 5
  body->eflags |= MFE_UNDERWATER;
  P_CheckUnderwaterAndSpaceTimer(p);
  mobjinfo[MT_DROWNNUMBERS].spawnstate = saved;
  EXPECT_EQ(levelharness::CountObjects(MT_DROWNNUMBERS), 1u);
}

TEST_F(Score, RunningOutOfTimeNamesThePlayerAsText) {
  gametype = GT_RACE;
  netgame = true;
  countdown = 1;
  std::strcpy(player_names[0], "%s%n");
  const std::string log = consolecapture::Capture([&] { Think(Cmd()); });
  EXPECT_NE(log.find("%s%n ran out of time."), std::string::npos);
  EXPECT_TRUE(p->pflags & PF_TIMEOVER);
  std::strcpy(player_names[0], "Player 1");
  countdown = 0;
}

TEST_F(Score, LeavingTheWaterEndsTheAirTimer) {
  p->powers[pw_underwater] = 500;
  body->eflags &= ~MFE_UNDERWATER;
  P_CheckUnderwaterAndSpaceTimer(p);
  EXPECT_EQ(p->powers[pw_underwater], 0);

  p->powers[pw_spacetime] = 300;  // the hall is not airless
  P_CheckUnderwaterAndSpaceTimer(p);
  EXPECT_EQ(p->powers[pw_spacetime], 0);
}

// ---- Bouncy floors

class Bouncy : public OnProvingGround {
 protected:
  // A bouncy 3D floor from 0 to 64 in the body's sector, the body falling
  // onto it from 2 units above at momz, its master line
  // `length` units long.
  void Bounce(INT32 length, fixed_t momz, UINT16 lineflags = 0) {
    TestFFloor fof(0, 64 * U, FOF_EXISTS | FOF_SOLID);
    // `fof`, `control` and `master` are locals the sector can reach while the floor is attached,
    // so the attachment must not outlast this call.
    sector_t control{};
    control.special = 15;
    line_t master{};
    master.dx = length * U;
    master.frontsector = &control;
    master.flags = lineflags;
    fof.ff.masterline = &master;
    AttachedFFloor attached(fof, *body->subsector->sector);
    body->z = 66 * U;  // two units above the top
    body->momx = body->momy = 0;
    body->momz = momz;
    P_CheckBouncySectors(p);
    EXPECT_EQ(body->z, 66 * U) << "the test move is undone";
  }
};

TEST_F(Bouncy, TheMasterLineSetsTheBounce) {
  struct Case {
    INT32 length;
    // The bounce is the falling speed times the line length over 100: 10 units on a line of 200
    // give 20. A `want` of 0 stands for half the player's height, which is worked out at run time.
    // The last case gives 110 * 300 = 33000 units, more than a 16.16 number can hold, so the limit
    // must apply before the result is narrowed.
    fixed_t momz, want;
    UINT16 lineflags;
  } cases[] = {
      {100, -10 * U, 10 * U, 0},
      {200, -10 * U, 20 * U, 0},
      {100, -5 * U, 8 * U, 0},         // a weak bounce is lifted to 8 units
      {100, -5 * U, 5 * U, ML_BOUNCY},  // unless the line allows weak ones
      {100, -U, -U, 0},                // too weak to bounce at all
      {1000, -20 * U, 0, 0},           // held at half the standing height
      {30000, -110 * U, 0, 0},         // 33000 units: no overflow on the way
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    Bounce(c.length, c.momz, c.lineflags);
    const fixed_t want = c.want ? c.want : P_GetPlayerHeight(p) / 2;
    EXPECT_EQ(body->momz, want);
  }
}

// ---- View height

TEST_F(Score, ViewBobIsCappedWithoutOverflow) {
  // The extreme speeds have squares and a sum far beyond 32 bits, yet the bob must stop at 16
  // units of the body's scale.
  p->rmomx = INT32_MAX;
  p->rmomy = INT32_MIN;
  p->viewheight = 41 * U;
  P_CalcHeight(p);  // UBSan rejects any signed overflow
  EXPECT_EQ(p->bob, 16 * body->scale);
  EXPECT_GE(p->viewz, body->floorz + 4 * body->scale);
  EXPECT_LE(p->viewz, body->ceilingz - 4 * body->scale);
}

TEST_F(Score, ALandingDipSettlesBack) {
  p->rmomx = p->rmomy = 0;
  p->viewheight = 10 * U;
  p->deltaviewheight = -U;
  const fixed_t target = cv_viewheight.value * U;
  // Both values are awaited, because the height can equal the target while `deltaviewheight` would
  // still move it on the next call.
  for (INT32 i = 0; i < 35 && (p->viewheight != target || p->deltaviewheight); i++) P_CalcHeight(p);
  EXPECT_EQ(p->viewheight, target);
  EXPECT_EQ(p->deltaviewheight, 0);
  EXPECT_EQ(p->viewz, body->z + target);
}

// ---- Shields

TEST_F(Score, PityShieldOnlyInMatchGamesAndWithoutAnyShield) {
  struct Case {
    INT32 type;
    // The shield comes at a pity count of 3, and 2 is too few. Any value in the shield slot blocks
    // it, even a fire flower, which `P_SuperReady` does not count as a shield.
    INT8 pity;
    UINT16 shield;
    UINT16 after;
  } cases[] = {
      {GT_MATCH, 3, SH_NONE, SH_PITY},          {GT_CTF, 3, SH_NONE, SH_PITY},
      {GT_MATCH, 2, SH_NONE, SH_NONE},          {GT_MATCH, 3, SH_FIREFLOWER, SH_FIREFLOWER},
      {GT_COOP, 3, SH_NONE, SH_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    gametype = c.type;
    p->pity = c.pity;
    p->powers[pw_shield] = c.shield;
    P_DoPityCheck(p);
    EXPECT_EQ(p->powers[pw_shield], c.after);
  }
}

TEST_F(Score, OneOrbPerShieldAndNoneForAFireFlower) {
  p->powers[pw_shield] = SH_FIREFLOWER;
  const size_t before = levelharness::CountObjects();
  P_SpawnShieldOrb(p);
  EXPECT_EQ(levelharness::CountObjects(), before);

  // The fire flower shares the slot with a real shield here, and must neither hide the orb nor add
  // another.
  p->powers[pw_shield] = SH_ATTRACT | SH_FIREFLOWER;
  P_SpawnShieldOrb(p);
  P_SpawnShieldOrb(p);
  levelharness::RunTics(1);  // frees the orb replaced
  EXPECT_EQ(levelharness::CountObjects(MT_YELLOWORB), 1u);
}

// ---- The level exit

TEST_F(Score, ExitStartsOnceAndEndsTheGlide) {
  p->pflags |= PF_GLIDING;
  p->climbing = 1;
  p->powers[pw_underwater] = 100;
  P_DoPlayerExit(p);
  EXPECT_EQ(p->exiting, 100u);
  EXPECT_FALSE(p->pflags & PF_GLIDING);
  EXPECT_EQ(p->climbing, 0);
  EXPECT_EQ(p->powers[pw_underwater], 0);
  // A value other than the starting 100 shows that a second call leaves the running countdown
  // alone instead of restarting it.
  p->exiting = 50;
  P_DoPlayerExit(p);
  EXPECT_EQ(p->exiting, 50u);
}

TEST_F(Score, ExitMessageWritesTheNameAsText) {
  netgame = true;
  std::strcpy(player_names[0], "%s%n");
  const std::string log = consolecapture::Capture([&] { P_DoPlayerExit(p); });
  EXPECT_NE(log.find("%s%n has completed the level."), std::string::npos);
  std::strcpy(player_names[0], "Player 1");
}

TEST_F(Score, PlayersFinishingInOneTicEndTheLevelOnce) {
  player_t *other = AddPlayer(1, 600, 256);
  const boolean savedserver = server;
  server = true;
  localtextcmd[0] = 0;
  p->exiting = other->exiting = 3;  // both reach 2 this tic
  Think(Cmd());
  // `localtextcmd[0]` grows when a command is queued. An unchanged value after the second player's
  // tic means that nothing was added.
  const UINT8 one = localtextcmd[0];
  Think(Cmd(), other);
  EXPECT_GT(one, 0);
  EXPECT_EQ(localtextcmd[0], one) << "the second finisher sends nothing more";
  localtextcmd[0] = 0;
  server = savedserver;
}

}  // namespace
