// Rides, abilities and play of the player on the proving ground: zip lines
// and zoom tubes along the level's waypoints, being carried, gliding and
// climbing, choosing and firing ring weapons, and spectators joining.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "p_maputl.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "player_fixture.h"
#include "r_defs.h"
#include "r_geometry.h"

namespace {

using namespace playertest;
using namespace playerlevel;

// Places a player on the proving ground, sets up a ride, ability, weapon or spectator state by
// hand and checks what a few tics make of it. Rides find their waypoints here: the thinker list is
// walked, the thinker's function is checked before the cast because other kinds of thinker share
// the list, and the sequence and number are matched in threshold and health. The result is null
// when nothing matches. Ride tests advance with Tics, since the body has to travel, while most
// others use Think or call P_PlayerAfterThink directly.
mobj_t *Waypoint(INT32 sequence, INT32 number) {
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_MobjThinker) continue;
    mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    if (mo->type == MT_TUBEWAYPOINT && mo->threshold == sequence && mo->health == number) return mo;
  }
  return nullptr;
}

// A ride is held in three fields: the body's tracer is the waypoint it heads for, speed is its
// pace, negative for backwards, and PF_ROPEHANG marks a zip line as opposed to a tube.
class Rides : public OnProvingGround {
 protected:
  // Puts the body at a waypoint with it as the tracer, as a sector special
  // starts a ride.
  void Board(mobj_t *waypoint, fixed_t speed, bool zipline) {
    // The body's links into sector and blockmap depend on its position, so it is unlinked before x
    // and y change and linked again after.
    P_UnsetThingPosition(body);
    body->x = waypoint->x;
    body->y = waypoint->y;
    P_SetThingPosition(body);
    // On a zip line the body hangs with its top at the waypoint; in a tube its bottom is at the
    // waypoint.
    body->z = zipline ? waypoint->z - body->height : waypoint->z;
    P_SetTarget(&body->tracer, waypoint);
    p->speed = speed;
    if (zipline) p->pflags |= PF_ROPEHANG;
  }
  // The numbers of the waypoints the body heads for, in order, over n tics.
  std::vector<INT32> Heading(INT32 n, const ticcmd_t &cmd = Cmd()) {
    std::vector<INT32> seen;
    for (INT32 i = 0; i < n; i++) {
      Tics(cmd);
      // Read afresh every tic, since the player can lose the body on the way.
      const mobj_t *tracer = p->mo ? p->mo->tracer : nullptr;
      const INT32 now = tracer ? tracer->health : -1;
      // Repeats are folded, so headings 1, 1, 2, 2 are recorded as 1, 2. A lost tracer is recorded
      // once as -1 and ends the run.
      if (seen.empty() || seen.back() != now) seen.push_back(now);
      if (now < 0) break;
    }
    return seen;
  }
};

TEST_F(Rides, TheLevelPlacesItsWaypoints) {
  for (INT32 i = 0; i < 4; i++) {
    const mobj_t *w = Waypoint(ZIP_LINE, i);
    ASSERT_NE(w, nullptr) << i;
    EXPECT_EQ(w->x, ZIP_LINE_POINTS[i].x * U);
    EXPECT_EQ(w->y, ZIP_LINE_POINTS[i].y * U);
    EXPECT_EQ(w->z, ZIP_LINE_POINTS[i].z * U);
  }
  // The tube's points are only checked to exist; their positions are not compared.
  for (INT32 i = 0; i < 3; i++) ASSERT_NE(Waypoint(ZOOM_TUBE, i), nullptr) << i;
}

TEST_F(Rides, AZipLineVisitsItsWaypointsInOrderAndWraps) {
  // The body already stands at waypoint 0, so the first recorded heading is 1.
  Board(Waypoint(ZIP_LINE, 0), 16 * U, true);
  const std::vector<INT32> seen = Heading(4 * 35);
  // Guards the five-element slice below, which would otherwise run past the end of a short list.
  ASSERT_GE(seen.size(), 5u);
  // Only the first five are compared: they cover the wrap from 3 to 0, and how far the ride gets
  // after that does not matter.
  EXPECT_EQ(std::vector<INT32>(seen.begin(), seen.begin() + 5), (std::vector<INT32>{1, 2, 3, 0, 1}));
  EXPECT_TRUE(p->pflags & PF_ROPEHANG);
  EXPECT_EQ(body->state, &states[S_PLAY_CARRY]);
}

TEST_F(Rides, AZipLineEndingInASlideMarkDropsTheRiderInAJump) {
  // The flag on the last waypoint turns the wrap into a release, so the ride from 2 goes to 3 and
  // then has no target.
  Waypoint(ZIP_LINE, 3)->flags |= MF_SLIDEME;
  Board(Waypoint(ZIP_LINE, 2), 16 * U, true);
  const std::vector<INT32> seen = Heading(2 * 35);
  EXPECT_EQ(seen, (std::vector<INT32>{3, -1}));
  EXPECT_FALSE(p->pflags & PF_ROPEHANG);
  EXPECT_TRUE(p->pflags & PF_JUMPED);
}

TEST_F(Rides, LettingGoOfAStillZipLine) {
  // At speed 0 the ride cannot end by arriving, so the button is the way off that is tested.
  Board(Waypoint(ZIP_LINE, 1), 0, true);
  Tics(Cmd(), 3);
  EXPECT_EQ(body->tracer, Waypoint(ZIP_LINE, 1)) << "speed 0 hangs still";
  EXPECT_EQ(body->x, Waypoint(ZIP_LINE, 1)->x);
  Tics(Cmd(0, 0, BT_USE));
  EXPECT_EQ(body->tracer, nullptr);
  EXPECT_FALSE(p->pflags & PF_ROPEHANG);
  EXPECT_TRUE(p->pflags & PF_JUMPED);
}

TEST_F(Rides, AZoomTubeRiddenBackwardsEndsAtNumberZero) {
  // A negative speed counts the numbers down: from 2 to 1, to 0, then released.
  Board(Waypoint(ZOOM_TUBE, 2), -20 * U, false);
  const std::vector<INT32> seen = Heading(2 * 35);
  EXPECT_EQ(seen, (std::vector<INT32>{1, 0, -1}));
  EXPECT_LT(body->x, Waypoint(ZOOM_TUBE, 0)->x) << "released at the end, flying on";
  EXPECT_EQ(body->y, Waypoint(ZOOM_TUBE, 0)->y);
}

TEST_F(Rides, ACarriedPlayerDropsWhenTheCarrierLands) {
  // High above the floor, so that the carrier counts as airborne for the first check.
  mobj_t *carrier = levelharness::Spawn(MT_PLAYER, START_X, START_Y, 300);
  ASSERT_NE(carrier, nullptr);
  P_SetMobjState(carrier, S_PLAY_ABL1);
  p->pflags |= PF_CARRIED;
  P_SetTarget(&body->tracer, carrier);
  P_PlayerAfterThink(p);
  EXPECT_TRUE(p->pflags & PF_CARRIED);
  // The carried body hangs below the carrier with a gap of one scaled unit.
  EXPECT_EQ(body->z, carrier->z - body->height - body->scale);
  EXPECT_EQ(body->state, &states[S_PLAY_CARRY]);

  // Moved straight onto its floor; the next call has to notice the landing and let go.
  carrier->z = carrier->floorz;
  P_PlayerAfterThink(p);
  EXPECT_FALSE(p->pflags & PF_CARRIED);
}

// ---- Gliding and climbing

class Abilities : public OnProvingGround {
 protected:
  void StartGlide(UINT8 ability2) {
    p->charability = CA_GLIDEANDCLIMB;
    p->charability2 = ability2;
    p->actionspd = 20 * U;
    // PF_JUMPDOWN says the button is still held from the jump, which a glide needs in order to go
    // on.
    p->pflags |= PF_GLIDING | PF_JUMPDOWN;
    p->glidetime = 0;
    body->z = 200 * U;
    body->angle = 0;
    body->momx = body->momy = body->momz = 0;
  }
};

TEST_F(Abilities, AGlideSpeedsUpByItsStepEachTic) {
  StartGlide(CA2_SPINDASH);
  for (INT32 tic = 0; tic < 5; tic++) {
    Think(Cmd(0, 0, BT_JUMP));
    // The step uses the glide time before this tic adds to it: nothing extra on tic 0, 4 * 1500 =
    // 6000 on tic 4.
    EXPECT_EQ(body->momx, P_ReturnThrustX(nullptr, 0, 20 * U + tic * 1500)) << "tic " << tic;
    EXPECT_EQ(p->glidetime, static_cast<tic_t>(tic + 1));
  }
}

TEST_F(Abilities, ReleasingAGlideRollsOrDropsByAbility) {
  struct Case {
    UINT8 ability2;
    UINT32 flag;
    statenum_t state;
    bool halved;
  } cases[] = {{CA2_MULTIABILITY, PF_JUMPED, S_PLAY_ATK1, false}, {CA2_SPINDASH, PF_JOLTED, S_PLAY_FALL1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ability2);
    StartGlide(c.ability2);
    Think(Cmd());  // the jump button is let go: seen at the next glide step
    // The flag is cleared by hand, so the next Think sees the button as released whatever the
    // first one left there.
    p->pflags &= ~static_cast<UINT32>(PF_JUMPDOWN);
    // The release comes on the second glide tic, when one step of 1500 has been added.
    const fixed_t glide = 20 * U + 1500;
    Think(Cmd());
    EXPECT_FALSE(p->pflags & PF_GLIDING);
    EXPECT_TRUE(p->pflags & c.flag);
    EXPECT_EQ(body->state, &states[c.state]);
    const fixed_t along = P_ReturnThrustX(nullptr, 0, glide);
    // The roll keeps the glide's full speed; the drop keeps half of it.
    EXPECT_EQ(body->momx, c.halved ? along / 2 : along);
  }
}

class Climbing : public OnProvingGround {
 protected:
  // Clinging to the cliff's face from the hall, facing north, z up.
  void Cling(fixed_t z) {
    P_UnsetThingPosition(body);
    body->x = CLIFF.MidX() * U;
    // One unit short of the cliff's face, measured from the edge of the body and not its centre,
    // so it touches the wall without being inside it.
    body->y = (CLIFF.y1 - 1) * U - body->radius;
    P_SetThingPosition(body);
    body->z = z;
    body->angle = ANG90;
    body->momx = body->momy = body->momz = 0;
    p->charability = CA_GLIDEANDCLIMB;
    p->climbing = 1;
  }
};

TEST_F(Climbing, SpinPushesOffTheWallBackwardsAndUp) {
  Cling(100 * U);
  Think(Cmd(0, 0, BT_USE));
  EXPECT_EQ(p->climbing, 0);
  EXPECT_TRUE(p->pflags & PF_JUMPED);
  EXPECT_EQ(body->momz, 4 * U);
  // A thrust of -4 along the facing goes away from the wall, because the body faces it.
  EXPECT_EQ(body->momy, P_ReturnThrustY(nullptr, ANG90, -4 * U));
  // The remembered wall is forgotten, so the jump does not start out tied to the old line.
  EXPECT_EQ(p->lastlinehit, -1);
}

TEST_F(Climbing, HoldsOnBelowTheTopAndGoesOverIt) {
  Cling(100 * U);
  Think(Cmd());
  EXPECT_EQ(p->climbing, 1);
  EXPECT_EQ(body->state, &states[S_PLAY_CLIMB1]);

  Cling(250 * U);  // the bottom 6 units below the cliff's top
  Think(Cmd());
  EXPECT_EQ(p->climbing, 0);
  EXPECT_TRUE(p->pflags & PF_JUMPED);
  // Forwards this time, onto the cliff, where the push-off above goes backwards.
  EXPECT_EQ(body->momy, P_ReturnThrustY(nullptr, ANG90, 4 * U)) << "thrust over the edge";
  EXPECT_GT(body->momz, 0) << "boosted up";
}

// ---- Ring weapons

class Weapons : public OnProvingGround {
 protected:
  void AfterThink(UINT16 buttons) {
    // P_PlayerAfterThink takes no command argument, so the buttons have to be in the player's own
    // command first.
    p->cmd = Cmd(0, 0, buttons);
    P_PlayerAfterThink(p);
  }
};

TEST_F(Weapons, CyclingSkipsWeaponsWithoutPanelOrAmmo) {
  // One tic of buttons and the weapon expected after it. A step with 0 lets go of the button,
  // since a held one changes the weapon just once.
  struct Step {
    UINT16 buttons;
    INT32 weapon;
  };
  // With automatic (1) and rail (6) held, next goes 0, 1, 6 and back to 0, passing over 2 to 5. A
  // number button selects the slot one below it: 7 picks the rail, while 3 would pick bounce,
  // which is not held, so the rail stays.
  struct Case {
    const char *what;
    INT32 panels;
    std::vector<Step> steps;
  } cases[] = {
      {"no panels: always the normal ring", 0, {{BT_WEAPONNEXT, 0}, {0, 0}, {BT_WEAPONPREV, 0}}},
      {"next walks up through the held ones",
       RW_AUTO | RW_RAIL,
       {{BT_WEAPONNEXT, 1}, {BT_WEAPONNEXT, 1}, {0, 1}, {BT_WEAPONNEXT, 6}, {0, 6}, {BT_WEAPONNEXT, 0}}},
      {"previous walks down", RW_AUTO | RW_RAIL, {{BT_WEAPONPREV, 6}, {0, 6}, {BT_WEAPONPREV, 1}, {0, 1}, {BT_WEAPONPREV, 0}}},
      {"a number picks a held weapon only", RW_RAIL, {{7, 6}, {0, 6}, {3, 6}, {0, 6}, {1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p->currentweapon = 0;
    // The last step of a row may end with a button down, which would swallow the first press of
    // the next row.
    p->pflags &= ~static_cast<UINT32>(PF_WPNDOWN);
    p->ringweapons = c.panels;
    p->health = body->health = 10;
    for (const powertype_t ammo : {pw_automaticring, pw_bouncering, pw_scatterring, pw_grenadering, pw_explosionring,
                                   pw_railring})
      p->powers[ammo] = 5;
    for (const Step &s : c.steps) {
      AfterThink(s.buttons);
      EXPECT_EQ(p->currentweapon, s.weapon) << "buttons " << s.buttons;
    }
  }
}

TEST_F(Weapons, AWeaponWithoutRingsGivesWayToTheInfinityRing) {
  p->ringweapons = RW_BOUNCE;
  p->powers[pw_bouncering] = 5;
  p->currentweapon = 2;
  // Health 1 means no rings. The bounce panel and ammo are both there, yet the weapon still has to
  // be given up.
  p->health = body->health = 1;
  p->powers[pw_infinityring] = 3;
  AfterThink(0);
  EXPECT_EQ(p->currentweapon, 0);
}

TEST_F(Weapons, FiringCostsRingsAndAmmo) {
  gametype = GT_MATCH;
  // Health is one more than the rings carried, so 2 pays for one shot and 1 pays for none.
  struct Case {
    const char *what;
    INT32 health, weapon;
    UINT16 buttons;
    INT32 healthafter;
    UINT16 railafter;
    mobjtype_t shot;
  } cases[] = {
      {"one ring, one normal shot", 2, 0, BT_ATTACK, 1, 3, MT_REDRING},
      {"no rings, no shot", 1, 0, BT_ATTACK, 1, 3, MT_NULL},
      {"fire-normal leaves the rail's ammo", 5, 6, BT_FIRENORMAL, 4, 3, MT_REDRING},
      {"the rail spends ammo and a ring", 5, 6, BT_ATTACK, 4, 2, MT_NULL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p->ringweapons = RW_RAIL;
    p->powers[pw_railring] = 3;
    p->currentweapon = c.weapon;
    // Delay and trigger are reset, or the shot of the row before would block this one.
    p->weapondelay = 0;
    p->pflags &= ~static_cast<UINT32>(PF_ATTACKDOWN);
    p->health = body->health = c.health;
    // MT_NULL here means that no shot is counted. The rail row uses it too and is judged by its
    // cost alone.
    const size_t before = c.shot == MT_NULL ? 0 : levelharness::CountObjects(c.shot);
    Think(Cmd(0, 0, c.buttons));
    EXPECT_EQ(p->health, c.healthafter);
    EXPECT_EQ(body->health, c.healthafter);
    EXPECT_EQ(p->powers[pw_railring], c.railafter);
    if (c.shot != MT_NULL) {
      EXPECT_EQ(levelharness::CountObjects(c.shot), before + 1);
    }
  }
}

TEST_F(Weapons, HoldingFireRepeatsOnlyTheAutomatic) {
  gametype = GT_MATCH;
  p->health = body->health = 50;
  for (const INT32 weapon : {0, 1}) {
    SCOPED_TRACE(weapon);
    p->ringweapons = RW_AUTO;
    p->powers[pw_automaticring] = 50;
    p->currentweapon = weapon;
    p->weapondelay = 0;
    p->pflags &= ~static_cast<UINT32>(PF_ATTACKDOWN);
    // Taken on each pass, because the first weapon has already spent a ring.
    const INT32 start = p->health;
    for (INT32 i = 0; i < 6; i++) Think(Cmd(0, 0, BT_ATTACK));
    // Six tics of holding give the automatic 6 / 2 = 3 shots; the normal ring fires on the first
    // tic and then waits for a new press.
    EXPECT_EQ(start - p->health, weapon ? 3 : 1) << "every 2 tics, or once a press";
  }
}

TEST_F(Weapons, AFireFlowerShootsInCooperativePlay) {
  p->powers[pw_shield] = SH_FIREFLOWER;
  // A pending weapon delay is left in place on purpose; it does not hold back the fireball.
  p->weapondelay = 10;
  const size_t before = levelharness::CountObjects(MT_FIREBALL);
  Think(Cmd(0, 0, BT_ATTACK));
  EXPECT_EQ(levelharness::CountObjects(MT_FIREBALL), before + 1);
  EXPECT_EQ(p->health, 1) << "it costs nothing";
}

TEST_F(Weapons, ARailShotIntoAWallIsSafe) {
  gametype = GT_MATCH;
  P_UnsetThingPosition(body);
  body->x = (HALL.x2 - 20) * U;  // facing the east wall, close up
  P_SetThingPosition(body);
  p->ringweapons = RW_RAIL;
  p->powers[pw_railring] = 1;
  p->currentweapon = 6;
  p->health = body->health = 5;
  Think(Cmd(0, 0, BT_ATTACK));  // ASan watches the removed shot
  EXPECT_EQ(p->powers[pw_railring], 0);
  // Two more tics let the rest of the level run after the shot is gone, so a leftover reference to
  // it would be used.
  Tics(Cmd(), 2);
}

TEST_F(Weapons, AShotThatBurstsAtOnceGetsNoExtras) {
  gametype = GT_MATCH;
  struct Case {
    const char *what;
    INT32 weapon;
    UINT16 panel;
    powertype_t ammo;
    mobjtype_t type;
  } cases[] = {
      {"automatic", 1, RW_AUTO, pw_automaticring, MT_THROWNAUTOMATIC},
      {"bounce", 2, RW_BOUNCE, pw_bouncering, MT_THROWNBOUNCE},
      {"rail", 6, RW_RAIL, pw_railring, MT_REDRING},
  };
  // Close up to the cliff's face the shot bursts as it is made (it cannot
  // climb the step); in the middle of the hall it flies. (A grenade is
  // made where it is thrown and always flies.)
  for (const bool againstwall : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (againstwall ? " against the wall" : " in the open"));
      P_UnsetThingPosition(body);
      body->x = (againstwall ? CLIFF.MidX() : START_X) * U;
      // Twenty units from the cliff's face the shot has no room to leave the player.
      body->y = (againstwall ? CLIFF.y1 - 20 : START_Y) * U;
      P_SetThingPosition(body);
      p->ringweapons = c.panel;
      p->powers[c.ammo] = 5;
      p->currentweapon = c.weapon;
      p->weapondelay = 0;
      p->pflags &= ~static_cast<UINT32>(PF_ATTACKDOWN);
      p->health = body->health = 20;
      // Sparks from an earlier rail shot may still be around, so the check looks for an increase
      // rather than a total.
      const size_t sparks = levelharness::CountObjects(MT_SPARK);
      Think(Cmd(0, 0, BT_ATTACK, static_cast<INT16>(ANGLE_90 >> 16)));  // facing north
      EXPECT_EQ(p->powers[c.ammo], 4) << "the ammo is spent either way";
      const std::vector<mobj_t *> shots = ObjectsOf(c.type);
      bool fused = false;
      for (const mobj_t *shot : shots) fused |= shot->fuse != 0;
      if (c.type == MT_THROWNAUTOMATIC) {
        // Letting go of the trigger is what allows the automatic to repeat while the button is
        // held; a burst shot does not reach that step.
        EXPECT_EQ((p->pflags & PF_ATTACKDOWN) != 0, againstwall) << "only a thrown automatic lets go of the trigger";
      } else if (c.type == MT_REDRING) {
        EXPECT_EQ(levelharness::CountObjects(MT_SPARK) > sparks, !againstwall) << "only a thrown rail flies";
      } else {
        EXPECT_EQ(fused, !againstwall) << "only a thrown ring is timed";
      }
      // Shots left over would be found by the next row's ObjectsOf, so they are removed here. One
      // that is already removed must not be removed twice.
      for (mobj_t *shot : shots)
        if (!P_MobjWasRemoved(shot)) P_RemoveMobj(shot);
    }
  }
}

// ---- Spectators

class Spectators : public OnProvingGround {
 protected:
  void SetUp() override {
    OnProvingGround::SetUp();
    // When the base SetUp has skipped the test, there is no player to set up.
    if (IsSkipped()) return;
    p->spectator = true;
    cv_allowteamchange.value = 1;
    netgame = true;
    std::strcpy(player_names[0], "Watcher");
  }
  void TearDown() override {
    // These are globals that outlive the test, so name, scores and the server setting are put back
    // before the base class cleans up.
    cv_allowteamchange.value = 1;
    std::strcpy(player_names[0], "Player 1");
    redscore = bluescore = 0;
    OnProvingGround::TearDown();
  }
};

TEST_F(Spectators, JoiningATeamGamePicksTheSmallerTeam) {
  gametype = GT_TEAMMATCH;
  player_t *red = AddPlayer(1, 600, 256);
  // Red has one player and blue none, so the joining spectator must go to team 2, blue.
  red->ctfteam = 1;
  const std::string log = consolecapture::Capture([&] { Think(Cmd(0, 0, BT_ATTACK)); });
  EXPECT_FALSE(p->spectator);
  EXPECT_EQ(p->ctfteam, 2);
  EXPECT_EQ(p->playerstate, PST_REBORN);
  // The body is given up on joining; the player waits for rebirth to get a new one.
  EXPECT_EQ(p->mo, nullptr);
  // The literal is split after \x84 because B is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  EXPECT_NE(log.find("Watcher switched to the \x84" "Blue Team\x80.\n"), std::string::npos) << log;
}

TEST_F(Spectators, ARefusedSpectatorWaitsBeforeTryingAgain) {
  gametype = GT_MATCH;
  cv_allowteamchange.value = 0;
  const std::string first = consolecapture::Capture([&] { Think(Cmd(0, 0, BT_ATTACK)); });
  EXPECT_NE(first.find("Server does not allow team change.\n"), std::string::npos);
  EXPECT_TRUE(p->spectator);
  // Pressing again on the very next tic stays silent, so holding fire does not flood the console
  // with refusals.
  const std::string again = consolecapture::Capture([&] { Think(Cmd(0, 0, BT_ATTACK)); });
  EXPECT_EQ(again.find("Server does not allow"), std::string::npos);
}

TEST_F(Spectators, JoiningTagAfterTheHideTimeMakesIt) {
  gametype = GT_TAG;
  hidetime = 10;
  // One second past the hide time of ten, when a late joiner can no longer hide and becomes IT.
  leveltime = 11 * TICRATE;
  // A name made of format directives has to appear unchanged in both messages, which shows it is
  // printed as data and not used as a format.
  std::strcpy(player_names[0], "%s%n");
  const std::string log = consolecapture::Capture([&] { Think(Cmd(0, 0, BT_ATTACK)); });
  EXPECT_TRUE(p->pflags & PF_TAGIT);
  EXPECT_NE(log.find("%s%n is now IT!"), std::string::npos);
  EXPECT_NE(log.find("%s%n entered the game."), std::string::npos);
}

TEST_F(Spectators, SpectatorsFlyWhereTheyLook) {
  body->z = 100 * U;
  Think(Cmd(0, 0, BT_JUMP));
  // Jump lifts a spectator by 16 units in one tic, from 100 to 116, without any sideways motion.
  EXPECT_EQ(body->z, 116 * U);
  EXPECT_EQ(body->momx, 0);
  Think(Cmd(50, 0, 0));
  // Forward input 50 gives 25 units along the facing, half the input.
  EXPECT_EQ(body->momx, P_ReturnThrustX(nullptr, 0, 25 * U));
  // Hiding the body is part of this later step, so it is called before the flag is checked.
  P_PlayerAfterThink(p);
  EXPECT_TRUE(body->flags2 & MF2_DONTDRAW);
}

}  // namespace
