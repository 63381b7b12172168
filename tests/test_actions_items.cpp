// Items on a real level: breaking each monitor hands its power-up to the
// player who broke it through the icon's own states, once it has risen; the
// random monitor with every weight at 0; rings pulled toward a player with
// the attraction shield; thrown weapon rings with their lifetime, blinking
// and homing; the old explosion ring's pieces.
#include <algorithm>
#include <set>
#include <string>

#include "action_level.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjthink.h"
#include "p_tick.h"

namespace {

using actlevel::U;
using levelharness::Spawn;

// Fixture for a level with player 0 standing at (384, 300). A test spawns objects around that
// player, then either runs one action by hand through Act or lets the whole level run through
// Tics, and reads the result from the players array or from OfType. Tests that loop over cases
// call Fresh() first in each pass and go on using body afterwards.
class Items : public actlevel::ActionLevel {
 protected:
  void SetUp() override {
    ActionLevel::SetUp();
    // A skip raised in the base SetUp only leaves that function, so it has to be checked here too;
    // otherwise a player would be added to a level that was not set up.
    if (IsSkipped()) return;
    body = AddPlayer(0, 384, 300);
  }
  void TearDown() override {
    // The weights are global console variables that outlive the test, and googletest calls
    // TearDown even after a failed or skipped test, so a changed weight does not reach the next
    // one.
    for (consvar_t *cv : Weights()) cv->value = 5;
    ActionLevel::TearDown();
  }
  // One list serves both the random monitor test, which switches every weight off, and TearDown,
  // which puts them back. A weight missing here would stay on in the "all off" case.
  static std::vector<consvar_t *> Weights() {
    return {&cv_superring, &cv_supersneakers, &cv_invincibility, &cv_jumpshield, &cv_watershield, &cv_ringshield,
            &cv_forceshield, &cv_bombshield, &cv_1up, &cv_morvaxbox, &cv_teleporters, &cv_recycler};
  }

  // Breaks the monitor as the player's hit does: the player becomes its
  // target and it enters its death state, whose action pops it.
  void Break(mobj_t *monitor, mobj_t *by) {
    // The target must be in place before the state change, because the death state's action runs
    // inside P_SetMobjState and passes the target on to the icon. Going through P_SetTarget keeps
    // the reference counts right.
    P_SetTarget(&monitor->target, by);
    P_SetMobjState(monitor, static_cast<statenum_t>(monitor->info->deathstate));
    P_MapEnd();
  }


  player_t &Player() { return players[0]; }
  mobj_t *body = nullptr;
};

// ---- Monitors.

struct MonitorCase {
  mobjtype_t monitor;
  mobjtype_t icon;
  // Index into the player's powers, used both to seed the value before the break and to read it
  // afterwards.
  powertype_t power;
  UINT16 before;  // the power before the monitor is broken
  INT32 after;    // -1: sneakertics + 1, -2: invulntics + 1
};

TEST_F(Items, EachMonitorHandsItsPowerToThePlayerWhoBrokeIt) {
  const MonitorCase cases[] = {
      {MT_SNEAKERTV, MT_SNEAKERICO, pw_sneakers, 0, -1},
      {MT_INV, MT_INVCICO, pw_invulnerability, 0, -2},
      {MT_WHITETV, MT_WHITESHIELDICO, pw_shield, 0, SH_JUMP},
      {MT_YELLOWTV, MT_YELLOWSHIELDICO, pw_shield, 0, SH_ATTRACT},
      {MT_GREENTV, MT_GREENSHIELDICO, pw_shield, 0, SH_ELEMENTAL},
      {MT_BLACKTV, MT_BLACKSHIELDICO, pw_shield, 0, SH_BOMB},
      {MT_PITYTV, MT_PITYSHIELDICO, pw_shield, 0, SH_PITY},
      {MT_BLUETV, MT_BLUESHIELDICO, pw_shield, 0, SH_FORCE | 1},
      // A fire flower survives every shield change; a force shield does not.
      {MT_BLACKTV, MT_BLACKSHIELDICO, pw_shield, SH_STACK | SH_ATTRACT, SH_STACK | SH_BOMB},
      {MT_WHITETV, MT_WHITESHIELDICO, pw_shield, SH_FORCE | 1, SH_JUMP},
      // A spent force shield is refilled to one extra hit.
      {MT_BLUETV, MT_BLUESHIELDICO, pw_shield, SH_FORCE, SH_FORCE | 1},
      {MT_BLUETV, MT_BLUESHIELDICO, pw_shield, SH_STACK | SH_PITY, SH_STACK | SH_FORCE | 1},
      {MT_GRAVITYBOX, MT_GRAVITYICO, pw_gravityboots, 0, 700 + 1},
  };
  for (const MonitorCase &c : cases) {
    // The type alone would not tell the rows apart, since the black, white and blue monitors
    // appear more than once. A UINT16 stays below 100000, so type and earlier power never overlap
    // in the number.
    SCOPED_TRACE(c.monitor * 100000 + c.before);
    Fresh();
    Player().powers[c.power] = c.before;
    mobj_t *monitor = Spawn(c.monitor, 384, 400);
    Break(monitor, body);
    EXPECT_TRUE(P_MobjWasRemoved(monitor));
    // The remains stand where it stood and remember which monitor it was.
    bool remains = false;
    // The thinker list is circular and thinkercap is its head, so the walk is over when it comes
    // back to the head.
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
      const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
      // The list also holds thinkers that are not map objects. The function check comes first so
      // that type and threshold are read only when the cast is valid.
      if (th->function == P_MobjThinker && mo->type == c.monitor && mo->threshold == 68) remains = true;
    }
    EXPECT_TRUE(remains);
    const std::vector<mobj_t *> icons = OfType(c.icon);
    // An ASSERT, because the next line indexes the first icon and must not run on an empty list.
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->target, body);
    EXPECT_EQ(Player().powers[c.power], c.before) << "given only when the icon has risen";
    Tics(2 * TICRATE);
    // Negative codes cannot clash with a real expectation, because powers are unsigned. They are
    // turned into the actual durations here.
    const INT32 expect = c.after == -1 ? INT32(sneakertics + 1) : c.after == -2 ? INT32(invulntics + 1) : c.after;
    // The player's own tic counts a timer down from the tic it was given.
    EXPECT_LE(Player().powers[c.power], expect);
    // The icon gives its power at some point within these two seconds, so a timer may have lost
    // part of them already. With 35 tics a second, anything above expect - 70 and up to expect is
    // accepted.
    EXPECT_GT(Player().powers[c.power], expect - 2 * TICRATE);
    EXPECT_TRUE(OfType(c.icon).empty()) << "the icon is gone after giving";
  }
}

TEST_F(Items, IconRisesOverItsMonitorToItsHeightAndNoHigher) {
  for (mobjtype_t type : {MT_SUPERRINGBOX, MT_YELLOWTV, MT_PRUP}) {
    SCOPED_TRACE(type);
    Fresh();
    mobj_t *monitor = Spawn(type, 384, 400);
    // Taken before the break, since the broken monitor is removed and its height could no longer
    // be read.
    const fixed_t top = monitor->z + monitor->height;
    Break(monitor, body);
    // A monitor's type info names its icon in the damage field. The icon's own damage field, read
    // a few lines below, means something else: how high it rises above the floor.
    const mobjtype_t icontype = static_cast<mobjtype_t>(mobjinfo[type].damage);
    std::vector<mobj_t *> icons = OfType(icontype);
    ASSERT_EQ(icons.size(), 1u);
    // The icon disappears during the loop but is still asked about and read after it, so it is
    // kept in a Held instead of a bare pointer.
    actlevel::Held icon(icons[0]);
    const fixed_t z0 = icon->z, reach = icon->floorz + icon->info->damage;
    fixed_t highest = z0;
    for (INT32 tic = 0; tic < 2 * TICRATE && !P_MobjWasRemoved(icon.get()); tic++) {
      Tics(1);
      // The height is sampled after each tic and only while the icon exists, so the peak is not
      // mixed up with values from a removed object.
      if (!P_MobjWasRemoved(icon.get())) highest = std::max(highest, icon->z);
    }
    EXPECT_GT(highest, top) << "it clears the monitor it came from";
    // One step of the icon's speed is allowed beyond the height, because it moves in whole steps
    // and need not land exactly on it.
    EXPECT_LE(highest, reach + icon->info->speed) << "and stops at its height";
  }
}

TEST_F(Items, IconWithoutAPlayerGivesNothing) {
  // Broken by something that is not a player (or by nobody at all).
  for (bool byring : {false, true}) {
    SCOPED_TRACE(byring);
    Fresh();
    mobj_t *monitor = Spawn(MT_INV, 384, 400);
    // The ring is a valid target that has no player, and nullptr is no target at all. Player 0 is
    // in the level both times, so a power-up handed to the wrong receiver would show in the checks
    // below.
    Break(monitor, byring ? Spawn(MT_RING, 100, 100) : nullptr);
    Tics(2 * TICRATE);
    EXPECT_EQ(Player().powers[pw_invulnerability], 0);
    // An icon with nobody to reward still has to finish its states and go away.
    EXPECT_TRUE(OfType(MT_INVCICO).empty());
  }
}

TEST_F(Items, RandomMonitorDrawsFromTheWeightsAndWarnsWhenAllAreOff) {
  for (consvar_t *cv : Weights()) cv->value = 0;
  // Only the invincibility weight is on: every random monitor gives it.
  cv_invincibility.value = 3;
  for (INT32 i = 0; i < 3; i++) {
    Fresh();
    // Seeds 0, 77 and 154 give the draw different starting points. With a single weight above zero
    // the result must be the same for each of them.
    P_SetRandSeed(i * 77);
    Break(Spawn(MT_QUESTIONBOX, 384, 400), body);
    Tics(2 * TICRATE);
    // Given during those tics, then counted down by the player's tic.
    EXPECT_LE(Player().powers[pw_invulnerability], invulntics + 1);
    EXPECT_GT(Player().powers[pw_invulnerability], invulntics + 1 - 2 * TICRATE);
  }

  // All off: the warning, no icon, and the remains stay.
  cv_invincibility.value = 0;
  Fresh();
  actlevel::Held box(Spawn(MT_QUESTIONBOX, 384, 400));
  // The warning is printed by the action of the death state, so the break itself has to happen
  // inside the capture.
  const std::string out = consolecapture::Capture([&] { Break(box.get(), body); });
  EXPECT_NE(out.find("All monitors turned off."), std::string::npos) << out;
  EXPECT_TRUE(OfType(MT_RINGICO).empty());
  EXPECT_TRUE(OfType(MT_INVCICO).empty());
  bool remains = false;
  // The remains have the same type as the box, so only the threshold tells them from the box,
  // which may still be in its death state.
  for (mobj_t *mo : OfType(MT_QUESTIONBOX)) remains |= mo->threshold == 68;
  EXPECT_TRUE(remains);
  Tics(2);
  EXPECT_EQ(Player().powers[pw_invulnerability], 0);
  EXPECT_TRUE(P_MobjWasRemoved(box.get())) << "its death row ends in S_NULL";
}

// ---- Rings and the attraction shield.

TEST_F(Items, RingsFlyToAPlayerWithTheAttractionShield) {
  // The pull is the player's own speed plus the ring type's speed, aimed at
  // the middle of the body; the player runs east at 10 units a tic.
  Player().powers[pw_shield] = SH_ATTRACT;
  body->momx = 10 * U;
  // The ring lies 300 units north of the player, so the pull is almost entirely along negative y.
  actlevel::Held ring(Spawn(MT_RING, 384, 600, 16));
  Act(A_AttractChase, ring.get());
  EXPECT_EQ(ring->tracer, body);
  // A pulled ring passes through walls on its way but still respects floor and ceiling heights.
  EXPECT_TRUE(ring->flags & MF_NOCLIP);
  EXPECT_FALSE(ring->flags & MF_NOCLIPHEIGHT);
  EXPECT_LT(ring->momy, -9 * U) << "toward the player, south";
  // Nesting the two calls gives a length in three dimensions. P_AproxDistance adds half of the
  // smaller part to the larger instead of taking a root, which is why half a unit of error is
  // allowed.
  EXPECT_NEAR(P_AproxDistance(P_AproxDistance(ring->momx, ring->momy), ring->momz),
              10 * U + mobjinfo[MT_RING].speed, U / 2);
  const fixed_t d0 = P_AproxDistance(ring->x - body->x, ring->y - body->y);
  Tics(3);
  ASSERT_FALSE(P_MobjWasRemoved(ring.get()));
  EXPECT_LT(P_AproxDistance(ring->x - body->x, ring->y - body->y), d0);

  // Losing the shield turns a pulled ring into a loose one with its
  // momentum.
  Player().powers[pw_shield] = SH_NONE;
  // The momentum is saved first, because the action removes this ring and the loose one that
  // replaces it must carry on with the same values.
  const fixed_t momx = ring->momx, momy = ring->momy;
  Act(A_AttractChase, ring.get());
  EXPECT_TRUE(P_MobjWasRemoved(ring.get()));
  const std::vector<mobj_t *> loose = OfType(MT_FLINGRING);
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0]->momx, momx);
  EXPECT_EQ(loose[0]->momy, momy);
}

TEST_F(Items, StandingPlayerWithTheAttractionShieldPullsEveryKindOfRing) {
  // Nothing but the ring's own speed moves it toward a player who stands
  // still: a ring type without one would hang in the air.
  struct Case {
    mobjtype_t ring;
    UINT8 team;
  } const cases[] = {{MT_RING, 0}, {MT_COIN, 0}, {MT_BLUEBALL, 0}, {MT_REDTEAMRING, 1}, {MT_BLUETEAMRING, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ring);
    Fresh();
    Player().powers[pw_shield] = SH_ATTRACT;
    Player().ctfteam = c.team;
    actlevel::Held ring(Spawn(c.ring, 384, 600, 16));
    // lastlook is where the search for a player begins. Setting it to 0 makes the search start at
    // player 0 on every run.
    ring->lastlook = 0;
    const fixed_t d0 = P_AproxDistance(ring->x - body->x, ring->y - body->y);
    // No action is called by hand here: the ring's own states have to start the pull and keep it
    // going.
    Tics(TICRATE / 2);
    // Being collected counts as success. Otherwise the ring must have come at least 64 units
    // nearer, from 300 to under 236, which is more than drift or rounding could explain.
    const bool closer = P_MobjWasRemoved(ring.get()) ||
                        P_AproxDistance(ring->x - body->x, ring->y - body->y) < d0 - 64 * U;
    EXPECT_TRUE(closer);
  }
}

TEST_F(Items, RingAttractionRules) {
  struct Case {
    const char *what;
    mobjtype_t ring;
    UINT16 shield;
    UINT8 team;
    // At y 700 the ring is 400 units away and inside the reach of 512. The row with 300 + 520 puts
    // it 520 away, just outside.
    INT32 y;  // ring position; the player stands at y 300
    bool pulled;
  } const cases[] = {
      {"ring within 512", MT_RING, SH_ATTRACT, 0, 700, true},
      {"coin within 512", MT_COIN, SH_ATTRACT, 0, 700, true},
      {"fire flower does not hide the shield", MT_RING, SH_STACK | SH_ATTRACT, 0, 700, true},
      {"other shield", MT_RING, SH_JUMP, 0, 700, false},
      {"out of reach", MT_RING, SH_ATTRACT, 0, 300 + 520, false},
      {"red ring, red player", MT_REDTEAMRING, SH_ATTRACT, 1, 700, true},
      {"red ring, blue player", MT_REDTEAMRING, SH_ATTRACT, 2, 700, false},
      {"blue ring, red player", MT_BLUETEAMRING, SH_ATTRACT, 1, 700, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    body->y = 300 * U;  // AddPlayer placed it there already
    Player().powers[pw_shield] = c.shield;
    Player().ctfteam = c.team;
    mobj_t *ring = Spawn(c.ring, 384, c.y, 16);
    ring->lastlook = 0;
    Act(A_AttractChase, ring);
    // One call of the action is enough to see the decision: it sets the tracer to the player it
    // chose, and a ring that is not pulled must not point at this one.
    EXPECT_EQ(ring->tracer == body, c.pulled);
  }
}

TEST_F(Items, LooseRingPulledByAMagnetBecomesAPlacedRing) {
  Player().powers[pw_shield] = SH_ATTRACT;
  mobj_t *loose = Spawn(MT_FLINGRING, 384, 500, 16);
  // A sideways push that must be gone at the end. This is the opposite of losing the shield, where
  // the loose ring keeps its momentum.
  loose->momx = 3 * U;
  loose->lastlook = 0;
  Act(A_AttractChase, loose);
  EXPECT_TRUE(P_MobjWasRemoved(loose));
  const std::vector<mobj_t *> placed = OfType(MT_RING);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->momx, 0) << "the placed ring starts without momentum";
}

TEST_F(Items, LooseRingBlinksOnOddTicsInItsLastTwoSeconds) {
  struct Case {
    // Blinking covers fuses 1 to 69. At 70 it has not begun, and 0 means that no fuse is running,
    // so the ring stays visible even on an odd tic.
    INT32 fuse;
    tic_t tic;
    bool hidden;
  } const cases[] = {{69, 1, true}, {69, 2, false}, {70, 1, false}, {1, 3, true}, {0, 3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fuse * 10 + c.tic);
    Fresh();
    mobj_t *loose = Spawn(MT_FLINGRING, 600, 700, 16);
    loose->fuse = c.fuse;
    // Set directly, so that the tic is known to be odd or even when the action reads it.
    leveltime = c.tic;
    Act(A_AttractChase, loose);
    EXPECT_EQ((loose->flags2 & MF2_DONTDRAW) != 0, c.hidden);
  }
}

// ---- Thrown rings.

TEST_F(Items, BounceRingCountsItsOwnFuseAndVanishesAtZero) {
  mobj_t *ring = Spawn(MT_THROWNBOUNCE, 200, 600, 32);
  ring->flags2 |= MF2_BOUNCERING;
  // The action itself counts this fuse down: the first call makes it 1, the second 0, and the
  // third finds 0 and removes the ring. Reaching zero therefore does not remove it in the same
  // call.
  ring->fuse = 2;
  leveltime = 1;
  Act(A_ThrownRing, ring);
  EXPECT_EQ(ring->fuse, 1);
  EXPECT_TRUE(ring->flags2 & MF2_DONTDRAW) << "odd tic, fuse below 70";
  Act(A_ThrownRing, ring);
  EXPECT_EQ(ring->fuse, 0);
  EXPECT_FALSE(P_MobjWasRemoved(ring));
  Act(A_ThrownRing, ring);
  EXPECT_TRUE(P_MobjWasRemoved(ring));
}

TEST_F(Items, BounceRingBouncesOffTheWallAndGainsTime) {
  // It starts 60 units from the west wall at x 0 and moves 20 units a tic, so it hits within about
  // three tics, well inside the loop's limit of ten.
  actlevel::Held ring(Spawn(MT_THROWNBOUNCE, 60, 400, 32));
  ring->flags |= MF_BOUNCE;
  ring->flags2 |= MF2_BOUNCERING;
  ring->momx = -20 * U;
  ring->fuse = 300;
  P_SetTarget(&ring->target, body);
  bool bounced = false;
  for (INT32 tic = 0; tic < 10 && !bounced; tic++) {
    Tics(1);
    ASSERT_FALSE(P_MobjWasRemoved(ring.get()));
    bounced = ring->momx > 0;
  }
  EXPECT_TRUE(bounced) << "it comes back off the west wall";
  // The threshold counts the bounces.
  EXPECT_EQ(ring->threshold, 1);
  // With 35 tics a second the bound is 300 - 20 + 140 - 1 = 419. The 20 leaves room for the tics
  // that passed before and during the bounce, at most ten.
  EXPECT_GT(ring->fuse, 300 - 20 + 4 * TICRATE - 1) << "the first bounce adds four seconds";
  EXPECT_GT(ring->x, 0);
}

TEST_F(Items, GrenadeNeverBlinks) {
  mobj_t *grenade = Spawn(MT_THROWNGRENADE, 200, 600, 32);
  grenade->fuse = 10;
  // An odd tic and a fuse of 10 are the conditions under which the bounce ring above is hidden.
  leveltime = 1;
  Act(A_ThrownRing, grenade);
  EXPECT_FALSE(grenade->flags2 & MF2_DONTDRAW);
}

TEST_F(Items, ThrownRingHomesOnlyOnANearPlayerWithTheAttractionShield) {
  struct Case {
    const char *what;
    UINT16 shield;
    INT32 distance;
    bool homes;
  } const cases[] = {
      {"shield, close", SH_ATTRACT, 100, true},
      {"shield, beyond 128", SH_ATTRACT, 200, false},
      {"no shield, close", SH_NONE, 100, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Player().powers[pw_shield] = c.shield;
    // The ring needs an owner other than the shielded player, because a thrown ring does not home
    // on its thrower.
    mobj_t *thrower = AddPlayer(1, 700, 700);
    mobj_t *ring = Spawn(MT_THROWNINFINITY, 384, 300 + c.distance);
    // At equal height the distance is just the difference in y, so 100 falls inside the limit of
    // 128 and 200 outside.
    ring->z = body->z;
    P_SetTarget(&ring->target, thrower);
    ring->lastlook = 0;
    leveltime = 2;
    Act(A_ThrownRing, ring);
    EXPECT_EQ(ring->tracer == body, c.homes);
  }
}

TEST_F(Items, ThrownRingNeverHomesOnItsThrower) {
  Player().powers[pw_shield] = SH_ATTRACT;
  // Only 50 units away, nearer than the distance at which the previous test expects homing. The
  // ring's target is thus the one thing that can keep the tracer empty.
  mobj_t *ring = Spawn(MT_THROWNINFINITY, 384, 350);
  ring->z = body->z;
  P_SetTarget(&ring->target, body);
  ring->lastlook = 0;
  Act(A_ThrownRing, ring);
  EXPECT_EQ(ring->tracer, nullptr);
}

TEST_F(Items, OldExplosionRingAlwaysMakes34Pieces) {
  mobj_t *ring = Spawn(MT_THROWNEXPLOSION, 384, 500, 64);
  P_SetTarget(&ring->target, body);
  // The colour is put on the thrower and not on the ring, so pieces with colour 7 prove that they
  // take it from the ring's target.
  body->color = 7;
  Act(A_OldRingExplode, ring, MT_EXPLOSIONRING_SHARD);
  const std::vector<mobj_t *> pieces = OfType(MT_EXPLOSIONRING_SHARD);
  ASSERT_EQ(pieces.size(), 34u);
  // The pieces are sorted by the sign of their vertical speed: 16 fly level, 9 up and 9 down,
  // which makes the 34.
  INT32 up = 0, down = 0, level = 0;
  for (mobj_t *p : pieces) {
    EXPECT_EQ(p->fuse, 7);
    EXPECT_TRUE(p->flags2 & MF2_DEBRIS);
    EXPECT_EQ(p->target, body);
    EXPECT_EQ(p->color, 7);
    (p->momz > 0 ? up : p->momz < 0 ? down : level)++;
  }
  EXPECT_EQ(level, 16);
  EXPECT_EQ(up, 9);
  EXPECT_EQ(down, 9);
  // A type outside the table spawns nothing.
  Act(A_OldRingExplode, ring, NUMMOBJTYPES);
  // The two calls try the first number past the table and one below it. No tic has run since the
  // first explosion, so its 34 pieces are all still there and the count must not change.
  Act(A_OldRingExplode, ring, -1);
  EXPECT_EQ(OfType(MT_EXPLOSIONRING_SHARD).size(), 34u);
}

// ---- The teleporter and recycler monitors.

class Shuffle : public Items {
 protected:
  void SetUp() override {
    Items::SetUp();
    if (IsSkipped()) return;
    // The mix-up and the recycler do nothing outside multiplayer, and the mix-up also refuses a
    // race, so both globals are set before the players join.
    multiplayer = true;
    gametype = GT_COOP;
    others[0] = AddPlayer(1, 600, 300);
    others[1] = AddPlayer(2, 200, 600);
  }
  void TearDown() override {
    // gametype is global and one case below switches it to a race, so it is put back for the tests
    // that follow.
    gametype = GT_COOP;
    Items::TearDown();
  }
  // Shifted by one against the players array: others[0] is the body of player 1 and others[1] that
  // of player 2.
  mobj_t *others[2] = {};
};

TEST_F(Shuffle, TwoPlayersExchangeFollowersSpeedsAndHangingStates) {
  // With two participants the only shift that moves anyone is a plain swap, so the result does not
  // depend on the random seed.
  playeringame[2] = false;  // two players only
  mobj_t *fa = Spawn(MT_RING, 100, 100), *fb = Spawn(MT_RING, 120, 100);
  P_SetTarget(&body->tracer, fa);
  P_SetTarget(&others[0]->tracer, fb);
  players[0].speed = 5 * U;
  players[1].speed = 9 * U;
  players[0].pflags |= PF_ROPEHANG;
  Act(A_MixUp, Spawn(MT_MIXUPICO, 384, 384));
  EXPECT_EQ(body->tracer, fb);
  EXPECT_EQ(others[0]->tracer, fa);
  EXPECT_EQ(players[0].speed, 9 * U);
  EXPECT_EQ(players[1].speed, 5 * U);
  EXPECT_FALSE(players[0].pflags & PF_ROPEHANG);
  EXPECT_TRUE(players[1].pflags & PF_ROPEHANG);
  // Each follower must end up held by exactly one tracer. A swap that bypassed the reference
  // counting would leave a wrong count, and the object would be freed too early or not at all.
  EXPECT_EQ(fa->thinker.references, 1);
  EXPECT_EQ(fb->thinker.references, 1);
}

TEST_F(Shuffle, NobodyMovesWithoutTwoParticipants) {
  struct Case {
    const char *what;
    // A plain function pointer is enough, since the lambdas capture nothing and only change
    // globals. It runs after the case is set up, so that nothing overwrites the change.
    void (*spoil)();
  } const cases[] = {
      {"single player", [] { multiplayer = false; }},
      {"race", [] { gametype = GT_RACE; }},
      {"the other is super", [] { players[1].powers[pw_super] = 1; }},
      {"the other is exiting", [] { players[1].exiting = 5; }},
      {"the other spectates", [] { players[1].spectator = true; }},
      {"the other is dead", [] { players[1].playerstate = PST_DEAD; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    playeringame[2] = false;
    players[0].speed = 5 * U;
    players[1].speed = 9 * U;
    players[0].powers[pw_sneakers] = 100;
    c.spoil();
    mobj_t *icon = Spawn(MT_MIXUPICO, 384, 384);
    Act(A_MixUp, icon);
    EXPECT_EQ(players[0].speed, 5 * U);
    // The recycler works in every multiplayer game type.
    if (gametype == GT_RACE) continue;
    Act(A_RecyclePowers, icon);
    EXPECT_EQ(players[0].powers[pw_sneakers], 100);
    EXPECT_EQ(players[1].powers[pw_sneakers], 0);
  }
}

TEST_F(Shuffle, ThreePlayersRotateByANonZeroShift) {
  for (UINT32 seed : {0u, 1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Fresh();
    mobj_t *follower[3] = {Spawn(MT_RING, 100, 100), Spawn(MT_RING, 150, 100), Spawn(MT_RING, 200, 100)};
    mobj_t *bodies[3] = {body, others[0], others[1]};
    for (INT32 i = 0; i < 3; i++) {
      // Speeds of 1, 2 and 3 units label the players, so a speed read after the shuffle tells
      // whose place was taken.
      players[i].speed = (i + 1) * U;
      P_SetTarget(&bodies[i]->tracer, follower[i]);
    }
    P_SetRandSeed(seed);
    Act(A_MixUp, Spawn(MT_MIXUPICO, 384, 384));
    // Participant k took participant (k + s) mod 3's place, s being 1 or 2.
    const INT32 s = players[0].speed / U - 1;
    EXPECT_TRUE(s == 1 || s == 2);
    for (INT32 k = 0; k < 3; k++) {
      EXPECT_EQ(players[k].speed, ((k + s) % 3 + 1) * U);
      EXPECT_EQ(bodies[k]->tracer, follower[(k + s) % 3]);
      EXPECT_EQ(follower[k]->thinker.references, 1);
    }
  }
}

TEST_F(Shuffle, RecyclerMovesEveryPowerButTheSevenThatStay) {
  playeringame[2] = false;
  for (INT32 p = 0; p < NUMPOWERS; p++) {
    // Each slot gets a value that names both its owner and its index, so a power copied into the
    // wrong slot is noticed as well as one that failed to move.
    players[0].powers[p] = static_cast<UINT16>(100 + p);
    players[1].powers[p] = static_cast<UINT16>(200 + p);
  }
  players[0].powers[pw_super] = players[1].powers[pw_super] = 0;  // super players sit out
  players[0].ringweapons = 3;
  players[1].ringweapons = 12;
  players[0].currentweapon = 1;
  players[1].currentweapon = 4;
  Act(A_RecyclePowers, Spawn(MT_RECYCLEICO, 384, 384));
  const std::set<INT32> stays = {pw_flashing, pw_rultafly, pw_underwater, pw_spacetime,
                                 pw_extralife, pw_super,   pw_nocontrol};
  for (INT32 p = 0; p <= pw_ingoop; p++) {
    SCOPED_TRACE(p);
    // Both super powers were set to 0 above, so the 100 and 200 pattern does not hold for this
    // slot.
    if (p == pw_super) continue;
    const bool stay = stays.count(p) != 0;
    // A power that moves leaves player 0 with 200 + p and player 1 with 100 + p; one that stays
    // keeps the value it was filled with.
    EXPECT_EQ(players[0].powers[p], (stay ? 100 : 200) + p);
    EXPECT_EQ(players[1].powers[p], (stay ? 200 : 100) + p);
  }
  EXPECT_EQ(players[0].ringweapons, 12);
  EXPECT_EQ(players[1].currentweapon, 1);
}

}  // namespace
