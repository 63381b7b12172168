// Player bodies: placement on starts and star posts, state changes with
// their animation rules, the body's own movement and landing, and the
// helpers that follow or look for players (shield orbs, homing, bosses,
// emeralds).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "level_harness.h"
#include "m_random.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

constexpr fixed_t U = FRACUNIT;
constexpr fixed_t CEILING = 384 * U;  // MAP01's field: floor 0, ceiling 384

// Position checks outside the ticker run inside the same brackets as a tic.
struct MapWork {
  // Tied to scope so that P_MapEnd also runs when a failed ASSERT returns early from a test.
  MapWork() { P_MapStart(); }
  ~MapWork() { P_MapEnd(); }
};

// Fixture with one living player in slot 0, whose body stands at 384, 384 on a plain start. body
// and p are shortcuts taken in SetUp: after another P_SpawnPlayer(0) the player owns a different
// mobj, so a test must read p->mo from then on, while body still points at the earlier one.
class PlayerBody : public levelharness::LevelTest {
 protected:
  // The order counts: the slot is marked and filled before P_SpawnPlayer, which copies look and
  // health into the new body, and the body has to exist before it can be moved to a start.
  void SetUp() override {
    LevelTest::SetUp();
    playeringame[0] = true;
    players[0] = player_t{};
    players[0].health = 1;
    players[0].runspeed = 28 * U;
    P_SpawnPlayer(0);
    body = players[0].mo;
    ASSERT_NE(body, nullptr);
    P_MovePlayerToSpawn(0, Start(0));
    p = &players[0];
  }
  // gtest also runs this after a failed ASSERT, so the globals are reset here and a test that
  // stops halfway does not pass them on.
  void TearDown() override {
    playeringame[0] = false;
    players[0] = player_t{};
    disableSpeedAdjust = false;
    splitscreen = false;
  }

  // Makes a start facing 90 degrees with the given option bits. The pointer remains good while
  // further starts are added, because push_back on a deque leaves its existing elements where they
  // are.
  mapthing_t *Start(UINT16 options, INT16 x = 384, INT16 y = 384) {
    starts.push_back(mapthing_t{x, y, 90, 1, options, 0, 0, nullptr});
    return &starts.back();
  }

  mobj_t *body = nullptr;
  player_t *p = nullptr;
  std::deque<mapthing_t> starts;
};

// ---- Placement

TEST_F(PlayerBody, StartsPlaceTheBodyOnTheFloorOrUnderTheCeiling) {
  // The height offset sits above the low four option bits, so 10 << 4 asks for 10 units. 1000 << 4
  // is 16000, which still fits UINT16, but 1000 units is far above the ceiling at 384.
  struct Case {
    const char *what;
    UINT16 options;
    fixed_t z;  // INT32_MIN: hanging from the ceiling
    bool objectflip;
  } cases[] = {
      {"plain start", 0, 0, false},
      {"height offset", 10 << 4, 10 * U, false},
      {"ambush hangs from the ceiling", MTF_AMBUSH, INT32_MIN, false},
      {"flip and ambush cancel out", MTF_AMBUSH | MTF_OBJECTFLIP, 0, true},
      {"offset above the ceiling is clamped", 1000 << 4, INT32_MIN, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both flags are cleared for each row. Otherwise the flip set by the fourth row would still be
    // there in the fifth, and a ground flag from an earlier row could hide a missing one.
    body->flags2 &= ~MF2_OBJECTFLIP;
    body->eflags &= ~MFE_ONGROUND;
    P_MovePlayerToSpawn(0, Start(c.options));
    // z is the bottom of the body, so hanging from the ceiling means the ceiling height less the
    // player's own height.
    const fixed_t want = c.z == INT32_MIN ? CEILING - mobjinfo[MT_PLAYER].height : c.z;
    EXPECT_EQ(body->z, want);
    EXPECT_EQ(body->x, 384 * U);
    EXPECT_EQ(body->angle, ANGLE_90);
    // The field's floor is at 0, so the ground flag is due exactly where the expected height is 0.
    EXPECT_EQ(static_cast<bool>(body->eflags & MFE_ONGROUND), want == 0);
    EXPECT_EQ(static_cast<bool>(body->flags2 & MF2_OBJECTFLIP), c.objectflip);
    EXPECT_EQ(body->state, &states[S_PLAY_STND]);
    EXPECT_EQ(p->viewheight, 41 * U);
    EXPECT_EQ(p->viewz, body->z + 41 * U);
  }
}

TEST_F(PlayerBody, StarPostsBelowTheFloorPutTheBodyOnIt) {
  // Star posts keep whole map units: 200 must come back as 200 * U. The height of -50 is under the
  // floor at 0, so the body has to be raised to 0 and marked as standing.
  p->starpostx = 200;
  p->starposty = 300;
  p->starpostz = -50;
  p->starpostangle = ANGLE_180;
  p->starposttime = 777;
  body->eflags &= ~MFE_ONGROUND;
  P_MovePlayerToStarpost(0);
  EXPECT_EQ(body->x, 200 * U);
  EXPECT_EQ(body->z, 0);
  EXPECT_TRUE(body->eflags & MFE_ONGROUND);
  EXPECT_EQ(body->angle, ANGLE_180);
  EXPECT_EQ(leveltime, 777u);  // single player resumes the star post's time
}

TEST_F(PlayerBody, ANewBodyTakesThePlayersLookAndResetsTheRecord) {
  // Mixes values that must survive a respawn (colour 7, health 11) with ones it must reset (bonus
  // time, the away view and the dead state).
  p->skincolor = 7;
  p->health = 11;
  p->bonustime = true;
  p->awayviewtics = 5;
  p->playerstate = PST_DEAD;
  P_SpawnPlayer(0);
  mobj_t *fresh = p->mo;
  // A respawn makes a new mobj instead of reusing the old one. If both were the same, the checks
  // below would say nothing about copying.
  ASSERT_NE(fresh, body);
  EXPECT_EQ(fresh->player, p);
  EXPECT_EQ(fresh->color, 7);
  EXPECT_EQ(fresh->health, 11);
  EXPECT_EQ(p->playerstate, PST_LIVE);
  EXPECT_FALSE(p->bonustime);
  EXPECT_EQ(p->awayviewtics, 0);
}

TEST_F(PlayerBody, TeamGamesSeatPlayersWithoutATeamAsSpectators) {
  const INT16 saved = gametype;
  gametype = GT_CTF;
  netgame = true;
  p->jointime = 5;
  p->ctfteam = 0;
  P_SpawnPlayer(0);
  EXPECT_TRUE(p->spectator);
  // Cleared by hand, so the second spawn shows that a player with a team is not made a spectator
  // again. The team colour must reach both the player and the new body.
  p->spectator = false;
  p->ctfteam = 1;
  P_SpawnPlayer(0);
  EXPECT_FALSE(p->spectator);
  EXPECT_EQ(p->skincolor, skincolor_redteam);
  EXPECT_EQ(p->mo->color, skincolor_redteam);

  // The flag is set beforehand here, so the spawn itself has to clear it: coop has no use for the
  // team rule.
  gametype = GT_COOP;
  p->spectator = true;
  P_SpawnPlayer(0);
  EXPECT_FALSE(p->spectator);
  // TearDown leaves gametype and netgame alone, so they are put back here. The test uses EXPECT
  // only, which lets it reach these lines after a failed check.
  gametype = saved;
  netgame = false;
}

// ---- State changes

struct TicsCase {
  const char *what;
  statenum_t state;
  fixed_t speed;
  fixed_t momz;
  bool airborne;
  INT32 tics;  // -2: the row's own
};

TEST_F(PlayerBody, FrameTimesFollowTheMovementSpeed) {
  // Walking, running and rolling get faster only above a limit, so a speed exactly on it stays in
  // the slower band: 12 gives 3 tics and 13 gives 2. Falling includes the limit: 10 gives 3 tics,
  // and one fixed-point step less gives 4. The row with +30 shows that the direction of momz does
  // not matter.
  const TicsCase cases[] = {
      {"walk at 13", S_PLAY_RUN1, 13 * U, 0, false, 2},
      {"walk at exactly 12", S_PLAY_RUN1, 12 * U, 0, false, 3},
      {"walk at 7", S_PLAY_RUN1, 7 * U, 0, false, 3},
      {"walk at exactly 6", S_PLAY_RUN1, 6 * U, 0, false, 4},
      {"walk in the air keeps the row", S_PLAY_RUN1, 13 * U, 0, true, -2},
      {"run at 52", S_PLAY_SPD1, 52 * U, 0, false, 2},
      {"run at 53", S_PLAY_SPD1, 53 * U, 0, false, 1},
      {"roll at 16", S_PLAY_ATK1, 16 * U, 0, true, 2},
      {"roll at 17", S_PLAY_ATK1, 17 * U, 0, true, 1},
      {"fall at 10", S_PLAY_FALL1, 0, -10 * U, true, 3},
      {"fall just under 10", S_PLAY_FALL1, 0, -10 * U + 1, true, 4},
      {"fall at 20", S_PLAY_FALL1, 0, -20 * U, true, 2},
      {"fall at 30", S_PLAY_FALL1, 0, 30 * U, true, 1},
      {"standing keeps the row", S_PLAY_STND, 40 * U, 0, false, -2},
  };
  for (const TicsCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Height and speeds are set before the state is requested, because the frame time is worked
    // out during that call. 100 units up counts as airborne, which turns the walking rule off but
    // not the rolling one.
    body->z = c.airborne ? 100 * U : body->floorz;
    body->momz = c.momz;
    p->speed = c.speed;
    ASSERT_TRUE(P_SetPlayerMobjState(body, c.state));
    EXPECT_EQ(body->tics, c.tics == -2 ? states[c.state].tics : c.tics);
  }
  // At 13 on the ground the table above gives 2 tics. Either switch must bring back the row's own
  // time, and the global one is turned off again before the character flag is tried, so each is
  // tested alone.
  p->speed = 13 * U;
  body->z = body->floorz;
  disableSpeedAdjust = true;
  P_SetPlayerMobjState(body, S_PLAY_RUN1);
  EXPECT_EQ(body->tics, states[S_PLAY_RUN1].tics);
  disableSpeedAdjust = false;
  p->charflags = SF_NOSPEEDADJUST;
  P_SetPlayerMobjState(body, S_PLAY_RUN1);
  EXPECT_EQ(body->tics, states[S_PLAY_RUN1].tics);
}

TEST_F(PlayerBody, AnimationClassFollowsTheRequestedState) {
  // Several entries are frames from the middle of an animation, such as RUN5 or SPD3, so the class
  // has to hold for later frames and not just the first one.
  const std::pair<statenum_t, INT32> cases[] = {
      {S_PLAY_STND, PA_IDLE}, {S_PLAY_TEETER1, PA_IDLE}, {S_PLAY_RUN5, PA_WALK}, {S_PLAY_SPD3, PA_RUN},
      {S_PLAY_ATK2, PA_ROLL}, {S_PLAY_FALL2, PA_FALL},   {S_PLAY_ABL1, PA_ABILITY}, {S_PLAY_PAIN, PA_ETC},
  };
  for (const auto &[state, panim] : cases) {
    P_SetPlayerMobjState(body, state);
    EXPECT_EQ(p->panim, panim) << STATE_LIST[state];
  }
}

TEST_F(PlayerBody, SuperFormsUseTheirOwnFrames) {
  // The power and the character flag are both set before a walking frame is asked for. The body
  // then shows a super frame, while panim still reports a walk.
  p->powers[pw_super] = 1;
  p->charflags = SF_SUPERANIMS;
  EXPECT_TRUE(P_SetPlayerMobjState(body, S_PLAY_RUN6));
  EXPECT_EQ(body->state, &states[S_PLAY_SUPERWALK2]);
  EXPECT_EQ(p->panim, PA_WALK);

  // Without super spin frames a spin request changes nothing at all.
  EXPECT_TRUE(P_SetPlayerMobjState(body, S_PLAY_ATK1));
  EXPECT_EQ(body->state, &states[S_PLAY_SUPERWALK2]);
  EXPECT_EQ(p->panim, PA_WALK);

  // With the spin flag added the same request goes through, and it lands on the ordinary ATK1
  // frame, not on a super one.
  p->charflags = SF_SUPERANIMS | SF_SUPERSPIN;
  P_SetPlayerMobjState(body, S_PLAY_ATK1);
  EXPECT_EQ(body->state, &states[S_PLAY_ATK1]);
}

TEST_F(PlayerBody, LeavingPainOnTheTicOfTheHitShortensTheFlashing) {
  const statenum_t pain = static_cast<statenum_t>(body->info->painstate);
  ASSERT_NE(pain, S_NULL);
  P_SetPlayerMobjState(body, pain);
  // A full count stands for the tic of the hit, and leaving pain then takes one off. The second
  // round starts one lower and must keep its value, so a count that has begun to run down is not
  // cut again.
  p->powers[pw_flashing] = static_cast<UINT16>(flashingtics);
  P_SetPlayerMobjState(body, S_PLAY_STND);
  EXPECT_EQ(p->powers[pw_flashing], flashingtics - 1);

  P_SetPlayerMobjState(body, pain);
  p->powers[pw_flashing] = static_cast<UINT16>(flashingtics - 1);  // a tic later
  P_SetPlayerMobjState(body, S_PLAY_STND);
  EXPECT_EQ(p->powers[pw_flashing], flashingtics - 1);
}

TEST_F(PlayerBody, NullStateIsRefusedAndTheBodyStays) {
  // In this engine S_NULL normally removes a mobj. A player's body must refuse it, and starting
  // from RUN1 rather than the standing frame shows that the refusal also leaves the state alone.
  P_SetPlayerMobjState(body, S_PLAY_RUN1);
  EXPECT_FALSE(P_SetPlayerMobjState(body, S_NULL));
  EXPECT_FALSE(P_MobjWasRemoved(body));
  EXPECT_EQ(body->state, &states[S_PLAY_RUN1]);
}

TEST_F(PlayerBody, ACycleStopsAndLeavesNoStaleMarks) {
  // The state table is global, so both rows are copied before they are changed and written back at
  // the end.
  const state_t tap1 = states[S_PLAY_TAP1], tap2 = states[S_PLAY_TAP2];
  // A state with 0 tics passes straight on to its successor. From TAP1 the chain reaches TAP2,
  // whose successor has been visited already, so it stops there instead of looping forever.
  states[S_PLAY_TAP1].tics = 0;
  states[S_PLAY_TAP2].tics = 0;  // TAP1 -> TAP2 -> TAP1 ...
  EXPECT_TRUE(P_SetPlayerMobjState(body, S_PLAY_TAP1));
  EXPECT_EQ(body->state, &states[S_PLAY_TAP2]);

  states[S_PLAY_TAP2].nextstate = S_PLAY_STND;  // now the chain ends in STND
  // This starts from TAP1 again. Had the first call left its visited marks behind, the chain would
  // stop early; reaching STND shows they were cleared.
  EXPECT_TRUE(P_SetPlayerMobjState(body, S_PLAY_TAP1));
  EXPECT_EQ(body->state, &states[S_PLAY_STND]);
  states[S_PLAY_TAP1] = tap1;
  states[S_PLAY_TAP2] = tap2;
}

// ---- The body's own movement

TEST_F(PlayerBody, StandingStillDoesNotMove) {
  // This test goes through P_MobjThinker, while those below call P_PlayerMobjThinker directly. A
  // momz other than 0 afterwards would mean that gravity builds up on a resting body.
  body->eflags |= MFE_ONGROUND;
  const fixed_t x = body->x, z = body->z;
  { MapWork work; P_MobjThinker(&body->thinker); }
  EXPECT_EQ(body->x, x);
  EXPECT_EQ(body->z, z);
  EXPECT_EQ(body->momz, 0);
}

TEST_F(PlayerBody, LandingWithoutInputHalvesTheSpeedOnce) {
  for (const bool stick : {false, true}) {
    SCOPED_TRACE(stick ? "stick held" : "no input");
    // The round before has moved the body and changed its momentum, so each round begins from the
    // start again.
    P_MovePlayerToSpawn(0, Start(0));
    // 4 units up and falling at 8, the body would end at -4, so it meets the floor within this one
    // tic and is held at floorz.
    body->z = 4 * U;
    body->eflags &= ~MFE_ONGROUND;
    body->momx = 4 * U;
    body->momy = 0;
    body->momz = -8 * U;
    p->pflags |= PF_JUMPED;
    p->cmd.forwardmove = stick ? 50 : 0;
    { MapWork work; P_PlayerMobjThinker(body); }
    EXPECT_EQ(body->z, body->floorz);
    EXPECT_EQ(body->momz, 0);
    EXPECT_FALSE(p->pflags & PF_JUMPED);
    // The exact values also rule out further losses in the same tic: 4 becomes 2 without input and
    // stays 4 with the stick held.
    EXPECT_EQ(body->momx, stick ? 4 * U : 2 * U);
    EXPECT_EQ(body->state, &states[S_PLAY_RUN1]);  // landed moving below running speed
  }
}

TEST_F(PlayerBody, AGlideLandingSkidsAndHoldsTheFrame) {
  body->z = 4 * U;
  body->eflags &= ~MFE_ONGROUND;
  body->momz = -8 * U;
  // The fall is the same as in the landing test above; the gliding flag alone leads to the skid.
  p->pflags |= PF_GLIDING | PF_JUMPED;
  { MapWork work; P_PlayerMobjThinker(body); }
  EXPECT_EQ(p->skidtime, static_cast<tic_t>(TICRATE));
  // A count of -1 never runs out, so the frame stays until something else sets a new state.
  EXPECT_EQ(body->tics, -1);
  EXPECT_TRUE(p->pflags & PF_JUMPED);  // kept while gliding
}

TEST_F(PlayerBody, FlightModeBouncesOffFloorAndCeiling) {
  p->pflags |= PF_ZELKINMODE;
  p->flyangle = 300;
  p->speed = 10 * U;
  body->z = 4 * U;
  body->eflags &= ~MFE_ONGROUND;
  body->momz = -8 * U;
  { MapWork work; P_PlayerMobjThinker(body); }
  EXPECT_EQ(p->flyangle, 390);  // no wrap on the floor
  EXPECT_EQ(body->z, body->floorz);
  // 0xCCCC is just under 0.8 in fixed point, so a bounce takes the speed from 10 to nearly 8.
  EXPECT_EQ(p->speed, FixedMul(10 * U, 0xCCCC));

  // 120 turns by 90 to 210, as 300 turned to 390 on the floor. The body starts 4 units below the
  // ceiling and rises at 8, so it hits within the tic.
  p->flyangle = 120;
  body->z = CEILING - body->height - 4 * U;
  body->momz = 8 * U;
  { MapWork work; P_PlayerMobjThinker(body); }
  EXPECT_EQ(p->flyangle, 210);
  EXPECT_EQ(body->z, CEILING - body->height);
  EXPECT_EQ(body->momz, 0);
}

TEST_F(PlayerBody, BumpingTheCeilingStopsTheRiseUnlessClimbing) {
  for (const UINT8 climbing : {0, 1}) {
    SCOPED_TRACE(climbing ? "climbing" : "jumping");
    p->climbing = climbing;
    body->z = CEILING - body->height - 4 * U;
    body->eflags &= ~MFE_ONGROUND;
    body->momz = 8 * U;
    { MapWork work; P_PlayerMobjThinker(body); }
    EXPECT_EQ(body->z, CEILING - body->height);
    // The height is clamped in both rounds. Only the momentum differs: a climber keeps its rise of
    // 8, a jumper loses it.
    EXPECT_EQ(body->momz, climbing ? 8 * U : 0);
  }
}

TEST_F(PlayerBody, RidingATubeMovesStraightThroughEverything) {
  mobj_t *waypoint = levelharness::Spawn(MT_TUBEWAYPOINT, 100, 100);
  ASSERT_NE(waypoint, nullptr);
  // The waypoint as tracer is the only thing that puts the body on the tube here. P_SetTarget is
  // used instead of a plain assignment because these references are counted.
  P_SetTarget(&body->tracer, waypoint);
  body->momx = 10 * U;
  body->momz = -30 * U;  // even into the floor
  const fixed_t x = body->x, z = body->z;
  { MapWork work; P_PlayerMobjThinker(body); }
  EXPECT_EQ(body->x, x + 10 * U);
  EXPECT_EQ(body->z, z - 30 * U);
  EXPECT_EQ(body->momx, 10 * U);  // no friction either
}

TEST_F(PlayerBody, DeadBodiesFallThroughWithoutClamps) {
  p->playerstate = PST_DEAD;
  body->z = 4 * U;
  body->eflags &= ~MFE_ONGROUND;
  body->momz = -8 * U;
  { MapWork work; P_PlayerMobjThinker(body); }
  // 4 - 8 = -4 is under the floor at 0, where a living body would have been held.
  EXPECT_EQ(body->z, -4 * U);
}

// ---- Orbs, homing and looking for players

TEST_F(PlayerBody, ShieldOrbsFollowTheirOwnerAndLeaveWithTheShield) {
  splitscreen = true;  // orbs sit right on their owner
  p->powers[pw_shield] = SH_ATTRACT;
  mobj_t *orb = levelharness::Spawn(MT_YELLOWORB, 384, 384);
  ASSERT_NE(orb, nullptr);
  P_SetTarget(&orb->target, body);

  // A thing is linked into the map by its x and y, so it is unlinked before x changes and linked
  // again after. Doing it the other way round would leave it in lists for the old place. The
  // height plays no part in these links and can follow later.
  P_UnsetThingPosition(body);
  body->x = 400 * U;
  P_SetThingPosition(body);
  body->z = 10 * U;
  levelharness::RunTics(1);
  ASSERT_FALSE(P_MobjWasRemoved(orb));
  EXPECT_EQ(orb->x, body->x);
  EXPECT_EQ(orb->z, body->z + 2 * U);
  // The list of shields to place has been worked off by the end of the tic.
  EXPECT_EQ(numshields, 0);

  // Ending the super form replaces the orb within the tic: a counted
  // reference keeps the removed one readable.
  mobj_t *held = nullptr;
  // Taken before the tic runs, since afterwards orb alone could point to freed memory.
  P_SetTarget(&held, orb);
  p->powers[pw_super] = 1;
  levelharness::RunTics(1);
  EXPECT_TRUE(P_MobjWasRemoved(held));
  // Gives the reference back, so the removed orb is not kept any longer.
  P_SetTarget(&held, nullptr);
}

TEST_F(PlayerBody, AForceShieldOnItsLastHitShows) {
  MapWork work;
  // The low bits of a force shield count the hits it can take beyond the last: SH_FORCE | 1 has
  // one to spare, and SH_FORCE alone is on its last hit, shown by MF2_SHADOW. The flag has to go
  // both ways, so a renewed shield clears it.
  p->powers[pw_shield] = SH_FORCE | 1;
  mobj_t *orb = levelharness::Spawn(MT_BLUEORB, 384, 384);
  ASSERT_NE(orb, nullptr);
  P_SetTarget(&orb->target, body);
  orb->movecount = 1;
  ASSERT_TRUE(P_ShieldLook(orb, SH_FORCE));
  EXPECT_FALSE(orb->flags2 & MF2_SHADOW);

  p->powers[pw_shield] = SH_FORCE;  // last hit
  ASSERT_TRUE(P_ShieldLook(orb, SH_FORCE));
  EXPECT_TRUE(orb->flags2 & MF2_SHADOW);
  p->powers[pw_shield] = SH_FORCE | 1;  // a new force shield
  ASSERT_TRUE(P_ShieldLook(orb, SH_FORCE));
  EXPECT_FALSE(orb->flags2 & MF2_SHADOW);

  p->powers[pw_shield] = SH_ATTRACT;  // another kind: the orb goes
  // False tells the caller that the orb has been removed and must not be used further. No tic has
  // run since, so the test can still look at it.
  EXPECT_FALSE(P_ShieldLook(orb, SH_FORCE));
  EXPECT_TRUE(P_MobjWasRemoved(orb));
}

TEST_F(PlayerBody, HomingThatWouldOvershootLandsOnTheMiddle) {
  MapWork work;
  // Two units from the body's middle: an 8-unit pull would carry it past.
  mobj_t *ring = levelharness::SpawnFixed(MT_RING, 386 * U, 384 * U, body->z + body->height / 2);
  ASSERT_NE(ring, nullptr);
  P_SetTarget(&ring->tracer, body);
  P_Attract(ring, body, true);
  EXPECT_EQ(ring->x, body->x);
  EXPECT_EQ(ring->y, body->y);
  EXPECT_EQ(ring->z, body->z + body->height / 2);
  // The momentum has to go as well, or the ring would drift off the middle on its next move.
  EXPECT_EQ(ring->momx, 0);
  EXPECT_EQ(ring->momz, 0);

  mobj_t *far = levelharness::Spawn(MT_RING, 600, 384, 20);
  P_SetTarget(&far->tracer, body);
  P_Attract(far, body, true);
  // At 216 units away the call only sets momentum. The ring's position is left for its own
  // movement to change, and a negative momx points back to the body at 384.
  EXPECT_EQ(far->x, 600 * U);  // far away: only steered
  EXPECT_LT(far->momx, 0);
}

TEST_F(PlayerBody, BossesChooseOnlyPlayersTheyCanSee) {
  MapWork work;
  mobj_t *boss = levelharness::Spawn(MT_RING, 100, 100);
  ASSERT_NE(boss, nullptr);
  EXPECT_TRUE(P_BossTargetPlayer(boss, false));
  EXPECT_EQ(boss->target, body);
  // Cleared between calls, so a target left from the call before cannot pass for a new find.
  P_SetTarget(&boss->target, nullptr);
  EXPECT_TRUE(P_BossTargetPlayer(boss, true));
  EXPECT_EQ(boss->target, body);

  P_SetTarget(&boss->target, nullptr);
  // The reject table has one bit for each pair of sectors, rounded up to whole bytes: 10 sectors
  // need 100 bits, and (100 + 7) / 8 gives 13 bytes. A set bit means no sight between the two.
  const size_t bytes = (static_cast<size_t>(numsectors) * numsectors + 7) / 8;
  std::memset(rejectmatrix, 0xFF, bytes);  // nobody sees anybody
  EXPECT_FALSE(P_BossTargetPlayer(boss, false));
  EXPECT_FALSE(P_BossTargetPlayer(boss, true));
  EXPECT_EQ(boss->target, nullptr);
  EXPECT_TRUE(P_WideLook4Players(boss));  // the wide look needs no sight
  EXPECT_EQ(boss->target, body);

  // The wide look found this player a moment ago without sight, so the flag alone must hide the
  // player now.
  p->pflags |= PF_INVIS;
  P_SetTarget(&boss->target, nullptr);
  EXPECT_FALSE(P_WideLook4Players(boss));
}

TEST_F(PlayerBody, TheEmeraldManagerFillsOnlyMissingEmeralds) {
  mobj_t *spot = levelharness::Spawn(MT_EMERALDSPAWN, 200, 200);
  ASSERT_NE(spot, nullptr);
  // 0x7F has all seven emerald bits set. With nothing to bring back, the manager must leave the
  // spot alone and draw no random number, as the seed check shows.
  p->powers[pw_emeralds] = 0x7F;
  const UINT32 seed = P_GetRandSeed();
  P_EmeraldManager();
  EXPECT_EQ(spot->threshold, 0);
  EXPECT_EQ(P_GetRandSeed(), seed);

  p->powers[pw_emeralds] = 0x3F;  // the seventh is missing
  leveltime = 10;
  P_EmeraldManager();
  // Of the seven bits 0x3F lacks only the top one, so the spot is given the seventh emerald. The
  // type waits in reactiontime and the time in threshold; 2100 is 60 seconds of 35 tics.
  EXPECT_EQ(spot->reactiontime, MT_EMERALD7);
  EXPECT_GE(spot->threshold, 2100);  // none in the first minute
}

}  // namespace
