// Hurting and killing on the player proving ground: the decision order of
// a hit, what it costs with and without rings and shields, knock-back,
// blinking, deaths and the enemy chain, obituaries and the level-end checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_netcmd.h"
#include "inter_fixture.h"
#include "r_geometry.h"

using namespace interfix;

namespace {

// Adds nothing to InterTest but a suite name.
class Damage : public InterTest {};

// The pop-up speed of the pain reaction, 69/10 units as a truncated 16.16
// quotient.
constexpr fixed_t POP_UP = 452198;

TEST_F(Damage, APlayerWithTenRingsLosesThemAllAndBlinksAndASecondHitIsRefused) {
  // Health is the ring count plus one: 5 rings read as 6 in later tests, so the health of 1
  // expected below means alive with no rings left.
  SetRings(p, 10);
  mobj_t *enemy = Enemy();
  body->angle = 0;

  ASSERT_TRUE(P_DamageMobj(body, enemy, enemy, 1));
  EXPECT_EQ(p->health, 1);
  EXPECT_EQ(body->health, 1);
  EXPECT_EQ(p->powers[pw_flashing], 105);
  EXPECT_EQ(body->state, &states[body->info->painstate]);
  EXPECT_EQ(p->timeshit, 1);
  EXPECT_EQ(p->losstime, 350u);
  // Knocked away from the enemy (east of the player) at 4 units, popped up.
  EXPECT_EQ(body->momz, POP_UP);
  // The enemy stands to the east, so the push points west, at 180 degrees. Building the expected
  // value with the engine's own thrust function gives it the same fixed-point rounding.
  EXPECT_EQ(body->momx, P_ReturnThrustX(nullptr, ANGLE_180, 4 * U));

  const std::vector<mobj_t *> rings = ObjectsOf(MT_FLINGRING);
  // ASSERT stops the test here on a wrong count, before the loop indexes the rings or the checks
  // rely on their number.
  ASSERT_EQ(rings.size(), 10u);
  for (size_t i = 0; i < rings.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rings[i]->fuse, 280);
    EXPECT_EQ(rings[i]->target, body);
    // Every odd ring flies twice as high.
    EXPECT_EQ(rings[i]->momz, (i & 1) ? 6 * U : 3 * U);
    // Fanned 22.5 degrees apart around the facing, two units fast.
    const UINT32 fa = (512u * static_cast<UINT32>(i) - 2560u + 256u) & FINEMASK;
    EXPECT_EQ(rings[i]->momx, FixedMul(finecosine[fa], 2 * U));
    EXPECT_EQ(rings[i]->momy, FixedMul(finesine[fa], 2 * U));
  }

  EXPECT_FALSE(P_DamageMobj(body, enemy, enemy, 1)) << "blinking refuses the second hit";
  EXPECT_EQ(ObjectsOf(MT_FLINGRING).size(), 10u);
}

TEST_F(Damage, ASecondLossRightAfterTheFirstThrowsTwiceAsFast) {
  SetRings(p, 2);
  // 350 is the value losstime holds after a single ring loss, as the previous test shows. Starting
  // from it, the upward speeds are 6 and 12 units instead of 3 and 6.
  p->losstime = 350;
  P_DamageMobj(body, nullptr, nullptr, 1);
  const std::vector<mobj_t *> rings = ObjectsOf(MT_FLINGRING);
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0]->momz, 6 * U);
  EXPECT_EQ(rings[1]->momz, 12 * U);
}

TEST_F(Damage, WithoutRingsOrShieldThePlayerDies) {
  mobj_t *enemy = Enemy();
  ASSERT_TRUE(P_DamageMobj(body, enemy, enemy, 1));
  EXPECT_EQ(body->health, 0);
  EXPECT_EQ(p->health, 0);
  EXPECT_EQ(p->playerstate, PST_DEAD);
  EXPECT_EQ(p->lives, 2);
  EXPECT_EQ(body->state, &states[body->info->deathstate]);
  // Dying throws the body up at 14 units, not at the POP_UP speed of the pain reaction.
  EXPECT_EQ(body->momz, 14 * U);
  EXPECT_FALSE(body->flags & MF_SHOOTABLE);
  EXPECT_FALSE(P_DamageMobj(body, enemy, enemy, 1)) << "the dead take no hits";
}

// The shield value combines a kind with extra bits. SH_FORCE | 1 has one spare hit and drops to
// SH_FORCE, whose next hit clears it. A fire flower held together with another shield outlasts
// that shield, but is itself lost when alone.
TEST_F(Damage, ShieldsTakeTheHitInsteadOfRings) {
  struct Case {
    const char *what;
    UINT16 shield;
    UINT16 after;
  } cases[] = {
      {"jump shield", SH_JUMP, 0},
      {"fire flower stays with a shield", SH_ELEMENTAL | SH_FIREFLOWER, SH_FIREFLOWER},
      {"fire flower alone", SH_FIREFLOWER, 0},
      {"force shield with a spare hit", SH_FORCE | 1, SH_FORCE},
      {"force shield's last hit", SH_FORCE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh level for each case: the blinking left by the previous hit would otherwise refuse
    // the next one.
    Load(playerlevel::MAP);
    SetRings(p, 5);
    p->powers[pw_shield] = c.shield;
    mobj_t *enemy = Enemy();
    EXPECT_TRUE(P_DamageMobj(body, enemy, enemy, 1));
    EXPECT_EQ(p->powers[pw_shield], c.after);
    EXPECT_EQ(body->health, 6) << "no ring lost";
    EXPECT_EQ(p->powers[pw_flashing], 105);
    EXPECT_TRUE(ObjectsOf(MT_FLINGRING).empty());
  }
}

TEST_F(Damage, ABotIsNeverHurtForRings) {
  p->bot = 1;
  SetRings(p, 5);
  // The hit counts as taken and starts the blinking, yet health stays at 6, so the five rings are
  // kept.
  EXPECT_TRUE(P_DamageMobj(body, nullptr, nullptr, 1));
  EXPECT_EQ(body->health, 6);
  EXPECT_EQ(p->powers[pw_flashing], 105);
}

TEST_F(Damage, RefusedHitsByCase) {
  struct Case {
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing; the player and body
    // to change are passed in when the case runs.
    void (*arrange)(player_t *, mobj_t *);
  } cases[] = {
      {"object placement", [](player_t *, mobj_t *) { objectplacing = true; }},
      {"exiting", [](player_t *pl, mobj_t *) { pl->exiting = 10; }},
      {"god mode", [](player_t *pl, mobj_t *) { pl->pflags |= PF_GODMODE; }},
      {"invulnerable", [](player_t *pl, mobj_t *) { pl->powers[pw_invulnerability] = 20; }},
      {"blinking", [](player_t *pl, mobj_t *) { pl->powers[pw_flashing] = 20; }},
      {"flight level, not flying", [](player_t *, mobj_t *) { maptol = TOL_ZELKIN; }},
      {"not shootable", [](player_t *, mobj_t *b) { b->flags &= ~MF_SHOOTABLE; }},
      {"super without the super hit", [](player_t *pl, mobj_t *) { pl->powers[pw_super] = 1; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Load(playerlevel::MAP);
    SetRings(p, 5);
    mobj_t *enemy = Enemy();
    c.arrange(p, body);
    // Enough rings are held for a normal hit to be taken, so the refusal must come from what the
    // case arranged. Health is checked too, as a false return alone would not show that the rings
    // were kept.
    EXPECT_FALSE(P_DamageMobj(body, enemy, enemy, 1));
    EXPECT_EQ(body->health, 6);
    // Object placement is a global switch, so it is turned off before it can refuse the hits of
    // later cases.
    objectplacing = false;
  }
}

TEST_F(Damage, AnInvulnerablePlayerIsOnlyKnockedBack) {
  p->powers[pw_invulnerability] = 20;
  p->powers[pw_super] = 1;
  SetRings(p, 5);
  mobj_t *missile = Enemy(MT_REDRING);
  missile->flags |= MF_MISSILE;
  // Both powers set above refuse an ordinary hit, as the table of refused hits shows. This flag is
  // what lets the missile through, and even then no ring is lost.
  missile->flags2 |= MF2_SUPERFIRE;
  ASSERT_TRUE(P_DamageMobj(body, missile, missile, 1)) << "a super-fire missile gets through";
  EXPECT_EQ(body->health, 6);
  EXPECT_EQ(body->momz, POP_UP);
  EXPECT_EQ(body->momx, P_ReturnThrustX(nullptr, ANGLE_180, 4 * U)) << "the protected knock-back";
  EXPECT_EQ(p->timeshit, 1);
}

TEST_F(Damage, SuperPlayersLoseTenRingsDoublingWithSuperTimeButKeepOne) {
  struct Case {
    UINT16 super;
    INT32 rings;
    INT32 left;
  } cases[] = {{1, 30, 20}, {10500, 30, 10}, {21000, 50, 10}, {1, 4, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.super);
    Load(playerlevel::MAP);
    p->powers[pw_super] = c.super;
    p->powers[pw_emeralds] = 127;
    SetRings(p, c.rings);
    mobj_t *missile = Enemy(MT_REDRING);
    // The missile flag makes the difference from the refused case above, where an ordinary enemy
    // cannot hurt a super player. MF2_SUPERFIRE is not needed here.
    missile->flags |= MF_MISSILE;
    ASSERT_TRUE(P_DamageMobj(body, missile, missile, 1));
    EXPECT_EQ(body->health, c.left + 1);
    EXPECT_EQ(p->health, c.left + 1);
    EXPECT_EQ(p->powers[pw_flashing], 0) << "super players do not blink";
    EXPECT_TRUE(ObjectsOf(MT_FLINGRING).empty());
  }
}

TEST_F(Damage, AnInstantKillKillsASuperPlayer) {
  p->powers[pw_super] = 1;
  p->powers[pw_emeralds] = 127;
  SetRings(p, 30);
  mobj_t *missile = Enemy(MT_REDRING);
  missile->flags |= MF_MISSILE;
  // DMG_INSTAKILL is passed as the damage amount and overrides the usual ring loss: health goes
  // straight to 0 in spite of 30 rings.
  ASSERT_TRUE(P_DamageMobj(body, missile, missile, DMG_INSTAKILL));
  EXPECT_EQ(body->health, 0);
  EXPECT_EQ(p->playerstate, PST_DEAD);
}

TEST_F(Damage, TeammatesOnlyKnockBackWithFriendlyFireAndRefundARingWithout) {
  player_t *mate = AddPlayer(1, playerlevel::START_X + 64, playerlevel::START_Y);
  gametype = GT_TEAMMATCH;
  netgame = multiplayer = true;
  p->ctfteam = mate->ctfteam = 1;

  cv_friendlyfire.value = 1;
  EXPECT_TRUE(P_DamageMobj(body, mate->mo, mate->mo, 1));
  // From an enemy this hit would kill, since a health of 1 means no rings. From a teammate it
  // returns true and starts the blinking but takes no health.
  EXPECT_EQ(body->health, 1) << "zero rings and no shield: knocked back only";
  EXPECT_EQ(p->playerstate, PST_LIVE);
  EXPECT_EQ(p->powers[pw_flashing], 105);

  // The first half left the player blinking, which refuses hits by itself. Clearing it makes the
  // second result depend on the friendly-fire setting alone.
  p->powers[pw_flashing] = 0;
  cv_friendlyfire.value = 0;
  EXPECT_FALSE(P_DamageMobj(body, mate->mo, mate->mo, 1));
  // The call returns false and still has an effect: health rises from 1 to 2, one ring given to
  // the teammate who was hit.
  EXPECT_EQ(body->health, 2) << "a ring back";
}

TEST_F(Damage, SpectatorsAreHurtOnlyByTheNetCrushCode) {
  netgame = true;
  p->spectator = true;
  EXPECT_FALSE(P_DamageMobj(body, nullptr, nullptr, 1));
  EXPECT_EQ(body->health, 1);
  // The special damage code gets past the spectator check and kills outright, taking health from 1
  // to 0.
  EXPECT_TRUE(P_DamageMobj(body, nullptr, nullptr, DMG_SPECTATORCRUSH));
  EXPECT_EQ(body->health, 0);
}

TEST_F(Damage, EnemiesGoToPainThenDieFreeingAnAnimalAndScoring) {
  mobj_t *enemy = Enemy();
  // Two points of health separate the two outcomes: the first hit leaves 1 and makes the attacker
  // the enemy's target, the second brings 0 and runs the death path with its animal and score.
  enemy->health = 2;
  EXPECT_TRUE(P_DamageMobj(enemy, body, body, 1));
  EXPECT_EQ(enemy->health, 1);
  EXPECT_EQ(enemy->target, body);
  body->z = 64 * U;  // in the air: the chain starts
  EXPECT_TRUE(P_DamageMobj(enemy, body, body, 1));
  EXPECT_EQ(enemy->health, 0);
  EXPECT_FALSE(enemy->flags & MF_SHOOTABLE);
  EXPECT_EQ(ObjectsOf(MT_BIRD).size(), 1u) << "a blue creeper frees a bird";
  EXPECT_EQ(ObjectsOf(MT_SCORE).size(), 1u);
  EXPECT_EQ(p->scoreadd, 1);
  EXPECT_EQ(p->score, 100u);
}

TEST_F(Damage, AnAirborneChainOfFifteenKillsScores21800) {
  body->z = 64 * U;
  for (INT32 i = 0; i < 15; i++) P_DamageMobj(Enemy(), body, body, 1);
  // The sum is 100 + 200 + 500 + 11 x 1000 + 10000 = 21800; the fifteenth kill earns the top
  // prize.
  EXPECT_EQ(p->score, 21800u);
  EXPECT_EQ(p->scoreadd, 15);
  // The popups show 100, 200, 500, 1000 x 11 and 10000.
  const std::vector<mobj_t *> popups = ObjectsOf(MT_SCORE);
  ASSERT_EQ(popups.size(), 15u);
  const INT32 base = mobjinfo[MT_SCORE].spawnstate;
  // The popup's state is an offset from the spawn state: +2 for 500, +3 for 1000, +4 for 10000.
  // Index 13 is the fourteenth kill, the last one worth 1000.
  EXPECT_EQ(popups[2]->state, &states[base + 2]);
  EXPECT_EQ(popups[13]->state, &states[base + 3]);
  EXPECT_EQ(popups[14]->state, &states[base + 4]);

  body->z = body->floorz;  // touching the ground ends the chain
  P_DamageMobj(Enemy(), body, body, 1);
  // A kill made on the ground resets the counter to 0 instead of adding to it, and pays the basic
  // 100: 21800 + 100 = 21900.
  EXPECT_EQ(p->scoreadd, 0);
  EXPECT_EQ(p->score, 21900u);
}

TEST_F(Damage, TheChainCounterHoldsAtItsTop) {
  body->z = 64 * U;
  // 255 is the most an 8-bit counter holds; one more would wrap it to 0 and start the chain again.
  // The kill must leave it there and still pay 10000.
  p->scoreadd = 255;
  P_DamageMobj(Enemy(), body, body, 1);
  EXPECT_EQ(p->scoreadd, 255);
  EXPECT_EQ(p->score, 10000u);
}

TEST_F(Damage, RetroChainsGiveALifeAtTheNinthKill) {
  maptol = TOL_RETRO;
  body->z = 64 * U;
  // Eight kills already counted make the next one the ninth, without having to play the whole
  // chain.
  p->scoreadd = 8;
  const INT8 lives = p->lives;
  P_DamageMobj(Enemy(), body, body, 1);
  EXPECT_EQ(p->score, 0u);
  EXPECT_EQ(p->lives, lives + 1) << "the ninth kill's prize is a life";
  EXPECT_TRUE(ObjectsOf(MT_BIRD).empty()) << "no animals in Retro levels";

  // In record attack the ninth kill gives points, not a life.
  Load(playerlevel::MAP);
  maptol = TOL_RETRO;
  modeattacking = 1;
  body->z = 64 * U;
  p->scoreadd = 8;
  P_DamageMobj(Enemy(), body, body, 1);
  EXPECT_EQ(p->score, 10000u);
  EXPECT_EQ(p->lives, lives);
  // modeattacking is global, so it is put back to keep record-attack rules out of the following
  // tests.
  modeattacking = 0;
}

TEST_F(Damage, PointsLostNeverGoBelowZero) {
  gametype = GT_TAG;
  p->score = 30;
  // With rings in hand the hit causes pain and not death, so the tag penalty is the one applied:
  // 30 points less up to 50 stops at 0 instead of turning into a huge unsigned score.
  SetRings(p, 2);
  P_DamageMobj(body, nullptr, nullptr, 1);
  EXPECT_EQ(p->score, 0u) << "tag pain costs up to 50 points";

  Load(playerlevel::MAP);
  gametype = GT_MATCH;
  cv_match_scoring.value = 0;
  p->score = 20;
  P_DamageMobj(body, nullptr, nullptr, DMG_INSTAKILL);
  EXPECT_EQ(p->score, 0u) << "a match death by nobody costs up to 50";
}

TEST_F(Damage, ASpikeHitByAMissileBreaksIntoPieces) {
  // The stock spike simply vanishes; a spike type with death states breaks.
  const mobjinfo_t saved = mobjinfo[MT_SPIKE];
  struct Case {
    // This state decides the number of pieces: S_NULL gives two, a real state gives four. The
    // count includes the original spike, which stays in the world as a piece.
    INT32 xdeathstate;
    size_t pieces;
  } cases[] = {{S_NULL, 2}, {S_GEMG2, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pieces);
    Load(playerlevel::MAP);
    mobjinfo[MT_SPIKE].deathstate = S_GEMG1;
    mobjinfo[MT_SPIKE].xdeathstate = c.xdeathstate;
    mobj_t *spike = Enemy(MT_SPIKE);
    mobj_t *missile = Enemy(MT_REDRING);
    // At angle 0, plus 90 degrees points along positive y, so the original spike must gain
    // positive momy and the piece opposite negative momy.
    missile->angle = 0;
    P_KillMobj(spike, missile, nullptr);
    const std::vector<mobj_t *> pieces = ObjectsOf(MT_SPIKE);
    ASSERT_EQ(pieces.size(), c.pieces);
    // The flags are compared as a whole: breaking replaces all of them, leaving nothing but
    // MF_NOCLIP.
    EXPECT_EQ(spike->flags, MF_NOCLIP);
    EXPECT_EQ(spike->momz, 7 * U);
    EXPECT_EQ(spike->state, &states[S_GEMG1]);
    EXPECT_GT(spike->momy, 0) << "piece 1 flies off at the inflictor's angle plus 90 degrees";
    EXPECT_LT(pieces[1]->momy, 0);
    if (c.pieces == 4) {
      // The second pair, present when there are four pieces, rises at 6 units against 7 for the
      // first, and its last member takes the extra death state.
      EXPECT_EQ(pieces[2]->momz, 6 * U);
      EXPECT_EQ(pieces[3]->state, &states[S_GEMG2]);
    }

    mobj_t *plain = Enemy(MT_SPIKE);
    P_KillMobj(plain, nullptr, nullptr);
    EXPECT_EQ(ObjectsOf(MT_SPIKE).size(), c.pieces + 1) << "without an inflictor it only dies";
    EXPECT_EQ(plain->state, &states[S_GEMG1]);
  }
  // mobjinfo is a global table, so the stock entry goes back before the last check, which expects
  // a killed spike to leave no object behind.
  mobjinfo[MT_SPIKE] = saved;
  Load(playerlevel::MAP);
  mobj_t *stock = Enemy(MT_SPIKE);
  P_KillMobj(stock, Enemy(MT_REDRING), nullptr);
  EXPECT_TRUE(ObjectsOf(MT_SPIKE).empty());
}

TEST_F(Damage, AMarkerCrushKillsAPlayerWithTheDrownSoundForDrowning) {
  mobj_t *marker = Enemy(MT_NULL);
  // The marker has no role of its own: its threshold tells the damage code what caused the death.
  marker->threshold = MARKER_CRUSHED;
  SetRings(p, 3);
  EXPECT_TRUE(P_DamageMobj(body, marker, marker, DMG_INSTAKILL));
  EXPECT_EQ(p->playerstate, PST_DEAD);
  EXPECT_TRUE(ObjectsOf(MT_FLINGRING).empty()) << "no rings fly in co-op";
}

// ---- Obituaries.

class Obituary : public InterTest {
 protected:
  void SetUp() override {
    InterTest::SetUp();
    // A skip raised in the base SetUp ends that function but not this one. Without the check,
    // AddPlayer would go on to use a level that may not have been loaded.
    if (IsSkipped()) return;
    netgame = multiplayer = true;
    gametype = GT_MATCH;
    other = AddPlayer(1, playerlevel::START_X + 64, playerlevel::START_Y);
  }
  // Calls the message code directly, without dealing damage. The victim is always p, and the
  // caller sets p->health beforehand: 0 gives the \"killed\" wording, more gives \"hit\".
  std::string Line(mobj_t *inflictor, mobj_t *source) {
    return consolecapture::Capture([&] { P_HitDeathMessages(p, inflictor, source); });
  }
  player_t *other = nullptr;
};

TEST_F(Obituary, TextsByCase) {
  mobj_t *ring = Enemy(MT_REDRING);
  mobj_t *spike = Enemy(MT_SPIKE);
  mobj_t *crush = Enemy(MT_NULL);
  crush->threshold = MARKER_CRUSHED;
  mobj_t *drown = Enemy(MT_NULL);
  drown->threshold = MARKER_DROWNED;
  mobj_t *creeper = Enemy();

  p->health = 0;
  EXPECT_NE(Line(ring, other->mo).find("Player2's thrown ring killed Player1.\n"), std::string::npos);
  // The flag stays on the ring, which is why the last check of this test still reads \"rail
  // ring\".
  ring->flags2 |= MF2_RAILRING;
  EXPECT_NE(Line(ring, other->mo).find("Player2's rail ring killed Player1.\n"), std::string::npos);
  // When the inflictor is the attacking player's own body, not something thrown, the weapon is
  // named as the tagging hand.
  EXPECT_NE(Line(other->mo, other->mo).find("Player2's tagging hand killed Player1.\n"), std::string::npos);
  EXPECT_NE(Line(nullptr, other->mo).find("Player2 killed Player1.\n"), std::string::npos)
      << "no inflictor: the plain form";
  EXPECT_NE(Line(spike, spike).find("Player1 was killed by spikes.\n"), std::string::npos);
  EXPECT_NE(Line(crush, crush).find("Player1 was crushed.\n"), std::string::npos);
  EXPECT_NE(Line(drown, drown).find("Player1 drowned.\n"), std::string::npos);
  EXPECT_NE(Line(creeper, creeper).find("Player1 was killed by an environmental hazard.\n"), std::string::npos);
  EXPECT_NE(Line(nullptr, nullptr).find("Player1 died.\n"), std::string::npos);

  // The late form is checked with both parts in place: a killer whose health is 0 and a ring
  // flagged as outliving its thrower.
  other->health = 0;
  ring->flags2 |= MF2_BEYONDTHEGRAVE;
  EXPECT_NE(Line(ring, other->mo).find("The late Player2's rail ring killed Player1.\n"), std::string::npos);
}

TEST_F(Obituary, HitsPrintOnlyWhatTheHazardLogAsksAndCrushesThatDoNotKillPrintNothing) {
  // Above zero, health selects the \"hit\" wording. A crush has no such form, so it stays silent
  // even with the hazard log on.
  p->health = 5;
  mobj_t *spike = Enemy(MT_SPIKE);
  mobj_t *crush = Enemy(MT_NULL);
  crush->threshold = MARKER_CRUSHED;
  cv_hazardlog.value = 0;
  EXPECT_EQ(Line(spike, spike).find("spikes"), std::string::npos);
  cv_hazardlog.value = 1;
  EXPECT_NE(Line(spike, spike).find("Player1 was hit by spikes.\n"), std::string::npos);
  EXPECT_EQ(Line(crush, crush).find("crushed"), std::string::npos);
  EXPECT_NE(Line(Enemy(MT_REDRING), other->mo).find("Player2's thrown ring hit Player1.\n"), std::string::npos);
}

TEST_F(Obituary, TeamNamesCarryTheirColourAndPlatformGamesPrintNothing) {
  p->ctfteam = 1;
  other->ctfteam = 2;
  p->health = 0;
  // \x84 opens team 2's colour, \x85 team 1's, and \x80 ends the colour after each name so that
  // the rest of the sentence is plain.
  EXPECT_NE(Line(nullptr, other->mo).find("\x84Player2\x80 killed \x85Player1\x80.\n"), std::string::npos);
  gametype = GT_COOP;
  EXPECT_EQ(Line(nullptr, other->mo), "");
}

// ---- Level-end checks.

TEST_F(Damage, ThePointLimitAsksForTheLevelsEndOnce) {
  netgame = multiplayer = true;
  server = true;
  gametype = GT_MATCH;
  cv_pointlimit.value = 100;
  p->score = 150;
  // Byte 0 of localtextcmd is the length of the queued commands, and the commands follow from byte
  // 1. Setting it to 0 empties the buffer.
  localtextcmd[0] = 0;
  P_CheckPointLimit();
  P_CheckPointLimit();
  // A length of 1 after two calls shows that the second added nothing; a repeated request would
  // have made it 2.
  EXPECT_EQ(localtextcmd[0], 1) << "one exit command";
  EXPECT_EQ(localtextcmd[1], XD_EXITLEVEL);
  localtextcmd[0] = 0;
  cv_pointlimit.value = 0;
}

// A map played a second time: its round reaches the limit later than the
// first one did, and still asks for the level's end.
TEST_F(Damage, ThePointLimitEndsEachRoundOfAMapPlayedAgain) {
  netgame = multiplayer = true;
  server = true;
  gametype = GT_MATCH;
  cv_pointlimit.value = 100;
  // The second round passes the limit at a later leveltime than the first, so a request remembered
  // from round one must not silence round two. P_LevelInitStuff marks the start of each round.
  const tic_t reached[] = {100, 6000};
  for (tic_t at : reached) {
    SCOPED_TRACE(at);
    P_LevelInitStuff();
    leveltime = at;
    p->score = 0;
    localtextcmd[0] = 0;
    P_CheckPointLimit();
    EXPECT_EQ(localtextcmd[0], 0) << "below the limit";
    p->score = 150;
    P_CheckPointLimit();
    EXPECT_EQ(localtextcmd[0], 1);
    EXPECT_EQ(localtextcmd[1], XD_EXITLEVEL);
  }
  localtextcmd[0] = 0;
  cv_pointlimit.value = 0;
}

// Three players of a server's tag round: the survivors earn a point a
// second (half the players), and the round ends only when the last of
// them is tagged.
TEST_F(Damage, AThreePlayerTagRoundPaysItsSurvivorsAndEndsWhenTheLastIsTagged) {
  player_t *second = AddPlayer(1, playerlevel::START_X + 64, playerlevel::START_Y);
  player_t *third = AddPlayer(2, playerlevel::START_X + 128, playerlevel::START_Y);
  netgame = multiplayer = true;
  server = true;
  gametype = GT_TAG;
  const INT32 savedhidetime = hidetime;
  // With no hiding time the round counts as under way at once. The old value is saved because
  // hidetime is global and is restored at the end.
  hidetime = 0;
  p->pflags |= PF_TAGIT;
  localtextcmd[0] = 0;

  // Starting on a whole second and running exactly TICRATE tics covers one second of survival,
  // hence one point for each survivor.
  leveltime = 10 * TICRATE;
  Tics(ticcmd_t{}, TICRATE);
  EXPECT_EQ(second->score, 1u);
  EXPECT_EQ(third->score, 1u);
  EXPECT_EQ(p->score, 0u) << "IT earns nothing for surviving";

  // A hit from the IT player tags the victim instead of merely hurting him. The console text is
  // captured so that it can be printed if the check fails.
  std::string out = consolecapture::Capture([&] { P_DamageMobj(second->mo, body, body, 1); });
  EXPECT_TRUE(second->pflags & PF_TAGIT) << out;
  EXPECT_EQ(localtextcmd[0], 0) << "one survivor is left";

  out = consolecapture::Capture([&] { P_DamageMobj(third->mo, body, body, 1); });
  EXPECT_TRUE(third->pflags & PF_TAGIT) << out;
  EXPECT_NE(out.find("All players have been tagged!"), std::string::npos) << out;
  EXPECT_EQ(localtextcmd[0], 1);
  EXPECT_EQ(localtextcmd[1], XD_EXITLEVEL);
  localtextcmd[0] = 0;
  hidetime = savedhidetime;
}

TEST_F(Damage, TagWithNoItPlayerMakesTheLastSurvivorIt) {
  AddPlayer(1, playerlevel::START_X + 64, playerlevel::START_Y);
  netgame = multiplayer = true;
  gametype = GT_TAG;
  // Nobody holds PF_TAGIT and player 1 is marked as tagged, which leaves p as the sole survivor
  // and the one who must become IT.
  players[1].pflags |= PF_TAGGED;
  const std::string out = consolecapture::Capture([] { P_CheckSurvivors(); });
  EXPECT_TRUE(p->pflags & PF_TAGIT);
  EXPECT_FALSE(players[1].pflags & PF_TAGIT);
  EXPECT_NE(out.find("Player1 is now IT!\n"), std::string::npos);

  // An IT player with survivors left: nothing changes.
  players[1].pflags &= ~PF_TAGGED;
  EXPECT_EQ(consolecapture::Capture([] { P_CheckSurvivors(); }), "");
}

TEST_F(Damage, TheRaceIsOverWhenEveryoneFinishedOrHasNoLives) {
  countdown = countdown2 = 50;
  EXPECT_FALSE(P_CheckRacers());
  EXPECT_EQ(countdown, 50u);
  // A nonzero exiting marks the player as finished. He is the only one in the level, so the race
  // is over and both countdowns drop to 0; before that, the check left countdown at 50.
  p->exiting = 10;
  EXPECT_TRUE(P_CheckRacers());
  EXPECT_EQ(countdown, 0u);
  EXPECT_EQ(countdown2, 0u);
}

}  // namespace
