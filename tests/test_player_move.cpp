// Player control driven by scripted ticcmds on the data set's levels: the
// jump and its release, the speed model's cap, skidding, the spin dash,
// teetering at ledges, the timers, death and rebirth, and input from peers
// and replays on the full range of every ticcmd field.
#include <gtest/gtest.h>

#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "level_harness.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "p_user.h"
#include "console_capture.h"
#include "player_fixture.h"
#include "player_level.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_things.h"

namespace {

using namespace playertest;

// Feeds one player scripted commands a tic at a time and checks the momentum, flags, state and
// timers that result. Most tests go through Think, while those that need one routine in isolation
// set the fields it reads and call it directly. Tables of cases reuse the same player, so each row
// first restores what the row before it changed. Expected thrusts come from the game's own thrust
// functions, because table-based sines need not give round numbers.
fixed_t Speed(const mobj_t *mo) { return R_PointToDist2(0, 0, mo->momx, mo->momy); }
// A thrust of v units along angle 0, as the sine table gives it.
fixed_t AlongX(fixed_t v) { return P_ReturnThrustX(nullptr, 0, v); }

// One player with the built-in character's statistics on the first level.
class PlayerControl : public OnProvingGround {
 protected:
  void SetUp() override { LoadMap(1, 384, 384); }
};

// ---- Jumping

TEST_F(PlayerControl, AJumpStartsAtItsSpeedAndLettingGoHalvesTheRiseOnce) {
  // The rise is 0x9C000 = 638976, or 9.75 in 16.16 fixed point. After two tics without the button
  // it is still exactly half, so no gravity acts between these calls and the halving can be
  // compared exactly.
  Think(Cmd(0, 0, BT_JUMP));
  EXPECT_EQ(body->momz, 0x9C000);
  EXPECT_TRUE(p->pflags & PF_JUMPED);
  EXPECT_EQ(body->state, &states[S_PLAY_ATK1]);  // the spin-dash skin rolls up
  EXPECT_EQ(body->z, 1);                         // off the floor by one step

  Think(Cmd());
  EXPECT_EQ(body->momz, 0x9C000 / 2);
  Think(Cmd());
  EXPECT_EQ(body->momz, 0x9C000 / 2) << "the release halves only once";
}

// Calls P_DoJump directly, so the result depends on the row's fields alone. The water row is
// 638976 * 38338 / 65536 = 373795.5, cut to 373795.
TEST_F(PlayerControl, JumpSpeedByCase) {
  struct Case {
    const char *what;
    UINT8 eflags;
    fixed_t jumpfactor;
    UINT16 maptol;
    fixed_t want;
  } cases[] = {
      {"on land", 0, U, 0, 0x9C000},
      // 9.75 units times the fixed quotient 117/200 (38338).
      {"under water", MFE_UNDERWATER, U, 0, 373795},
      {"double jump factor", 0, 2 * U, 0, 2 * 0x9C000},
      {"no jump factor", 0, 0, 0, 0},
      {"2D level adds a tenth", 0, U, TOL_2D, FixedMul(U + U / 10, 0x9C000)},
  };
  // maptol is a global of the loaded level, saved so that the 2D row does not leak out of the
  // test.
  const UINT16 savedtol = maptol;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p->pflags = 0;
    body->momz = 0;
    // Each row starts from rest on the floor, because the previous row left the body in a jump.
    body->z = body->floorz;
    // Clears just the water bit before adding the row's own, so the other flags survive.
    body->eflags = static_cast<UINT8>((body->eflags & ~MFE_UNDERWATER) | c.eflags);
    p->jumpfactor = c.jumpfactor;
    maptol = c.maptol;
    P_DoJump(p, false);
    EXPECT_EQ(body->momz, c.want);
  }
  maptol = savedtol;
}

TEST_F(PlayerControl, NoJumpUnderACeilingLowerThanTheBody) {
  // The gap is one fixed-point step smaller than the body, the narrowest miss that must still
  // refuse the jump.
  body->ceilingz = body->floorz + body->height - 1;
  P_DoJump(p, true);
  EXPECT_EQ(body->momz, 0);
  EXPECT_FALSE(p->pflags & PF_JUMPED);
}

TEST_F(PlayerControl, AbilitiesOnASecondPress) {
  struct Case {
    const char *what;
    UINT8 ability;
    // A plain function pointer is enough because the lambdas capture nothing; the player and body
    // come in as arguments.
    void (*check)(const player_t *p, const mobj_t *mo);
  } cases[] = {
      {"jolt thrusts along the facing", CA_JOLT,
       [](const player_t *p, const mobj_t *mo) {
         EXPECT_EQ(mo->momx, AlongX(60 * U));
         EXPECT_TRUE(p->pflags & PF_JOLTED);
       }},
      {"homing jolt goes a third as fast", CA_HOMINGJOLT,
       [](const player_t *p, const mobj_t *mo) {
         EXPECT_EQ(mo->momx, AlongX(60 * U) / 3);
       }},
      {"flight starts", CA_FLY,
       [](const player_t *p, const mobj_t *) {
         EXPECT_EQ(p->powers[pw_rultafly], rultaflytics + 1);
         EXPECT_FALSE(p->pflags & PF_JUMPED);
       }},
      {"glide starts", CA_GLIDEANDCLIMB,
       [](const player_t *p, const mobj_t *mo) {
         EXPECT_TRUE(p->pflags & PF_GLIDING);
         EXPECT_EQ(mo->momx, AlongX(60 * U));
       }},
      {"double jump", CA_DOUBLEJUMP,
       [](const player_t *p, const mobj_t *mo) {
         EXPECT_EQ(mo->momz, 0x9C000);
         EXPECT_TRUE(p->pflags & PF_JOLTED);
       }},
      {"float waits for the held button", CA_FLOAT,
       [](const player_t *p, const mobj_t *mo) {
         EXPECT_EQ(p->secondjump, 1);
         EXPECT_EQ(mo->momz, 0);
       }},
      {"gravity switch turns the fall", CA_FALLSWITCH,
       [](const player_t *p, const mobj_t *mo) { EXPECT_EQ(mo->momz, 3 * U); }},
      {"air drill sets its dive time", CA_AIRDRILL,
       [](const player_t *p, const mobj_t *) { EXPECT_EQ(p->flyangle, 56); }},
      {"no ability: nothing", CA_NONE,
       [](const player_t *p, const mobj_t *mo) {
         EXPECT_EQ(mo->momx, 0);
         EXPECT_FALSE(p->pflags & PF_JOLTED);
       }},
      {"past the list: nothing", 200,
       [](const player_t *p, const mobj_t *mo) { EXPECT_EQ(mo->momx, 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p->charability = c.ability;
    // Assigned rather than or-ed in: the player counts as jumping, while marks left by the
    // previous row, such as PF_JOLTED or a held button, are gone. The press below is therefore a
    // fresh one.
    p->pflags = PF_JUMPED;
    p->secondjump = 0;
    p->powers[pw_rultafly] = 0;
    p->flyangle = 0;
    body->angle = 0;
    body->momx = body->momy = 0;
    // A fall of 3 units makes vertical effects visible: the float stops it at 0, the gravity
    // switch turns it to +3 and the double jump replaces it with a full rise.
    body->momz = -3 * U;
    body->z = body->floorz + 100 * U;
    ticcmd_t cmd = Cmd(0, 0, BT_JUMP);
    P_DoJumpStuff(p, &cmd);
    c.check(p, body);
  }
}

TEST_F(PlayerControl, AirDrillDiveSaturatesWithHugeStatistics) {
  p->charability = CA_AIRDRILL;
  // With both statistics at the type's maximum, any plain addition to them or doubling would
  // overflow.
  p->actionspd = INT32_MAX;
  p->normalspeed = INT32_MAX;
  p->pflags = PF_JUMPED | PF_JOLTED;
  // A dive already under way; one call counts it down from 100 to 99.
  p->flyangle = 100;
  p->secondjump = 0;
  body->z = body->floorz + 100 * U;
  ticcmd_t cmd = Cmd();
  P_DoJumpStuff(p, &cmd);  // UBSan rejects any signed overflow here
  EXPECT_EQ(p->flyangle, 99);
}

// ---- Ground movement

TEST_F(PlayerControl, ThrustNeverPassesTopSpeed) {
  const fixed_t top = p->normalspeed;
  // The cap is checked on every tic, not just at the end, so a brief overshoot fails too.
  for (INT32 i = 0; i < 70; i++) {
    Think(Cmd(50));
    ASSERT_LE(Speed(body), top) << "tic " << i;
  }
  // Without this lower bound a player who never moved would pass.
  EXPECT_GT(Speed(body), top - U);
}

TEST_F(PlayerControl, AFasterLaunchIsKeptButNotSpedUp) {
  // Well above the normal top speed of 36 units, as a spring or booster might leave a player.
  body->momx = 60 * U;
  Think(Cmd(50, 0, 0, 0x4000));  // pushing sideways to the motion
  EXPECT_LE(Speed(body), 60 * U);
  // A small loss is allowed for rounding while the motion turns; a gain is not.
  EXPECT_GE(Speed(body), 60 * U - U / 64);
  EXPECT_NE(body->momy, 0) << "the push still turns the motion";
}

// The two factors multiply: 36 * 2 = 72 with shoes, 36 / 2 = 18 in water, and 72 / 2 = 36 with
// both.
TEST_F(PlayerControl, SpeedModelTopSpeeds) {
  struct Case {
    const char *what;
    UINT16 sneakers;
    UINT8 eflags;
    fixed_t top;
  } cases[] = {
      {"normal", 0, 0, 36 * U},
      {"speed shoes double it", 100, 0, 72 * U},
      {"water halves it", 0, MFE_UNDERWATER, 18 * U},
      {"speed shoes in water keep the normal one", 100, MFE_UNDERWATER, 36 * U},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    p->powers[pw_sneakers] = c.sneakers;
    body->momx = body->momy = 0;
    for (INT32 i = 0; i < 200; i++) {
      // Set again on every pass, so the row's condition holds even if something inside the loop
      // works the flag out anew.
      body->eflags = static_cast<UINT8>((body->eflags & ~MFE_UNDERWATER) | c.eflags);
      p->cmd = Cmd(50);
      // P_MovePlayer is called on its own here, so the test supplies the P_MapStart and P_MapEnd
      // pair around it.
      P_MapStart();
      P_MovePlayer(p);
      P_MapEnd();
      ASSERT_LE(Speed(body), c.top);
    }
    EXPECT_GT(Speed(body), c.top - U);
  }
}

TEST_F(PlayerControl, NoControlAllowsJumpingWhenItsTopBitIsSet) {
  // The low fifteen bits count tics and the top bit permits jumping. One tic takes the count from
  // 10 to 9 and leaves the top bit set.
  p->powers[pw_nocontrol] = 0x8000 | 10;
  Think(Cmd(50, 0, BT_JUMP));
  EXPECT_EQ(body->momx, 0) << "no steering";
  EXPECT_TRUE(p->pflags & PF_JUMPED) << "but jumping";
  EXPECT_EQ(p->powers[pw_nocontrol], (0x8000 | 9));
}

// ---- Skidding and spinning

TEST_F(PlayerControl, ReversingAtSpeedSkidsUnlessTheSkinNeverSkids) {
  for (const UINT32 flags : {0u, static_cast<UINT32>(SF_NOSKID)}) {
    SCOPED_TRACE(flags);
    p->charflags = flags;
    // The first pass leaves a running skid and another state behind, so timer, state, momentum and
    // angle are all set again before the second.
    p->skidtime = 0;
    P_SetPlayerMobjState(body, S_PLAY_SPD1);
    body->momx = 36 * U;
    body->momy = 0;
    body->angle = 0;
    Think(Cmd(-50));
    if (!flags) {
      EXPECT_EQ(p->skidtime, 16u);  // 17, less this tic's countdown
      EXPECT_EQ(body->state, &states[S_PLAY_RUN4]);
      EXPECT_EQ(body->tics, 17);
    } else {
      EXPECT_EQ(p->skidtime, 0u);
    }
  }
}

TEST_F(PlayerControl, SpinDashChargesAndReleases) {
  Think(Cmd(0, 0, BT_USE));
  ASSERT_TRUE(p->pflags & PF_STARTDASH);
  EXPECT_EQ(body->state, &states[S_PLAY_ATK1]);
  for (INT32 i = 0; i < 30; i++) Think(Cmd(0, 0, BT_USE));
  // Read before letting go, since the release is compared with this value and may clear dashspeed.
  const fixed_t charge = p->dashspeed;
  EXPECT_GE(charge, p->mindash);
  EXPECT_LE(charge, p->maxdash);
  Think(Cmd());
  Think(Cmd());
  EXPECT_EQ(Speed(body), charge);
  EXPECT_FALSE(p->pflags & PF_STARTDASH);
  EXPECT_TRUE(p->pflags & PF_SPINNING);
}

TEST_F(PlayerControl, SpinDashReleasedDuringARaceStartGoesNowhere) {
  gametype = GT_RACE;
  // Ten tics into the level, still inside the start countdown.
  leveltime = 10;
  // The start countdown keeps only the spin button.
  for (INT32 i = 0; i < 20; i++) Think(Cmd(50, 0, BT_USE | BT_JUMP));
  EXPECT_EQ(body->momz, 0) << "no jump during the countdown";
  ASSERT_TRUE(p->pflags & PF_STARTDASH);
  Think(Cmd());
  Think(Cmd());
  // The charge is thrown away with the release, so holding spin through the countdown gains no
  // head start.
  EXPECT_EQ(Speed(body), 0);
  EXPECT_EQ(p->dashspeed, 0);
}

TEST_F(PlayerControl, ARollUnderALowCeilingKeepsGoing) {
  p->pflags |= PF_SPINNING;
  body->angle = 0;
  // Slow enough that a roll might end, but a standing body of 48 units does not fit into the 40
  // set below. The roll is pushed up to 10 units instead, so the player cannot get stuck there.
  body->momx = U;
  body->ceilingz = body->floorz + 40 * U;
  Think(Cmd());
  EXPECT_TRUE(p->pflags & PF_SPINNING);
  EXPECT_EQ(body->momx, AlongX(10 * U));
}

TEST_F(PlayerControl, TrailTypesPastTheTableAreRefused) {
  const size_t before = levelharness::CountObjects();
  // One value below the table, the first one past it and the largest possible. The type goes into
  // the fields as well as the argument, because P_SpawnJoltMobj is given just the player.
  for (const INT32 type : {-5, static_cast<INT32>(NUMMOBJTYPES), INT32_MAX}) {
    p->skincolor = 5;
    p->spinitem = p->revitem = p->joltitem = type;
    P_SpawnSpinMobj(p, static_cast<mobjtype_t>(type));
    P_SpawnJoltMobj(p);
  }
  EXPECT_EQ(levelharness::CountObjects(), before);
}

// ---- Crushing

TEST_F(PlayerControl, ATightPassageCurlsASpinnerAndCrushesAnyoneElse) {
  // Lower than the standing height of 48 units but higher than the curled one: 48 * 43690 / 65536
  // is just under 32. A curled player fits and a standing one does not.
  body->ceilingz = body->floorz + 40 * U;
  Think(Cmd());
  EXPECT_TRUE(p->pflags & PF_SPINNING) << "the spin-dash skin curls up";
  // The curl sets the flag in one tic, and the smaller height is checked after the next.
  Think(Cmd());
  EXPECT_EQ(body->height, FixedMul(48 * U, 43690)) << "and takes its spin height";
  EXPECT_EQ(p->playerstate, PST_LIVE);
  EXPECT_EQ(body->health, 1);

  // Undoes the curl and takes away the spin ability, so the same gap now has to crush.
  p->pflags = 0;
  p->charability2 = CA2_NONE;
  p->health = body->health = 6;  // rings do not save a crushed player
  // Counted before the hit, so that a marker left behind would show up as one more.
  const size_t markers = levelharness::CountObjects(MT_NULL);
  body->ceilingz = body->floorz + 40 * U;
  // The obituary of a net match names what the marker stood for.
  netgame = true;
  gametype = GT_MATCH;
  const std::string obituary = consolecapture::Capture([&] { Think(Cmd()); });
  netgame = false;
  EXPECT_EQ(p->playerstate, PST_DEAD);
  EXPECT_EQ(body->health, 0);
  EXPECT_NE(obituary.find("was crushed.\n"), std::string::npos) << obituary;
  EXPECT_EQ(levelharness::CountObjects(MT_NULL), markers) << "the marker is removed after the hit";
}

// ---- Timers

TEST_F(PlayerControl, TimersCountDownButPermanentOnesStay) {
  p->powers[pw_sneakers] = 3;
  // 65535 marks a timer as permanent: it neither counts down nor, for the flash, blinks.
  p->powers[pw_flashing] = 65535;
  p->powers[pw_invulnerability] = 65535;
  // The top bit with a count of zero. It must clear fully, or a player could keep the bit with no
  // time left.
  p->powers[pw_nocontrol] = 0x8000;
  p->skidtime = 2;
  Think(Cmd());
  EXPECT_EQ(p->powers[pw_sneakers], 2);
  EXPECT_EQ(p->powers[pw_flashing], 65535);
  EXPECT_EQ(p->powers[pw_invulnerability], 65535);
  EXPECT_EQ(p->powers[pw_nocontrol], 0) << "no tics left: cleared at once";
  EXPECT_EQ(p->skidtime, 1u);
  for (INT32 i = 0; i < 4; i++) {
    Think(Cmd());
    EXPECT_FALSE(body->flags2 & MF2_DONTDRAW) << "a permanent flash does not blink";
  }
  p->powers[pw_flashing] = 10;
  bool blinked = false;
  for (INT32 i = 0; i < 4; i++) {
    Think(Cmd());
    // The clock is moved on by hand so that the four tics fall on different phases of the blink;
    // one hidden tic is enough.
    leveltime++;
    blinked |= (body->flags2 & MF2_DONTDRAW) != 0;
  }
  EXPECT_TRUE(blinked);
}

// ---- Death and rebirth

TEST_F(PlayerControl, DeadPlayersAreRebornByGameType) {
  // The limits have to be passed, not just reached, so the decision falls one tic later: 5 * 35 +
  // 1 = 176, 35 + 1 = 36 and 30 * 35 + 1 = 1051.
  struct Case {
    const char *what;
    INT16 type;
    bool shared;  // multiplayer
    UINT16 buttons;
    INT32 rebornat;  // the tic of the reborn decision
  } cases[] = {
      {"single player waits five seconds", GT_COOP, false, 0, 176},
      {"co-op jump after a second", GT_COOP, true, BT_JUMP, 36},
      {"race jump at once", GT_RACE, true, BT_JUMP, 1},
      {"match jump after the respawn delay", GT_MATCH, true, BT_JUMP, 3 * 35 + 1},
      {"match without jump after thirty seconds", GT_MATCH, true, 0, 1051},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gametype = c.type;
    multiplayer = c.shared;
    p->playerstate = PST_DEAD;
    p->deadtimer = 0;
    p->lives = 3;
    INT32 tic = 0;
    // The bound of 2000 tics lies above the longest wait of 1051 and turns a player who is never
    // reborn into a failure instead of a hang.
    while (p->playerstate == PST_DEAD && tic < 2000) {
      Think(Cmd(0, 0, c.buttons));
      tic++;
    }
    EXPECT_EQ(tic, c.rebornat);
    EXPECT_EQ(p->playerstate, PST_REBORN);
  }
}

TEST_F(PlayerControl, AnEmptyPlayerIsDeclaredDead) {
  p->health = 0;
  Think(Cmd());
  EXPECT_EQ(p->playerstate, PST_DEAD);
}

TEST_F(PlayerControl, AMovingPlayerNumberOutsideTheTableIsNoPlayer) {
  // The first number past the table and both ends of the integer range; each has to be turned down
  // before it is used as an index.
  for (const INT32 n : {-1, MAXPLAYERS, INT32_MAX, INT32_MIN}) EXPECT_FALSE(P_PlayerMoving(n)) << n;
}

// ---- Input from peers and replays

TEST_F(PlayerControl, EveryTiccmdExtremeIsSafe) {
  p->thrustfactor = 255;
  p->accelstart = 255;
  p->acceleration = 255;
  p->normalspeed = INT32_MAX / 2;
  const INT8 moves[] = {-128, -1, 0, 127};
  const INT16 turns[] = {INT16_MIN, -1, 0, INT16_MAX};
  // Four forward, four sideways and four turn values give 64 commands. The turn value also fills
  // the buttons: -1 becomes 0xFFFF, every button at once, and INT16_MIN becomes 0x8000.
  for (const INT8 f : moves)
    for (const INT8 s : moves)
      for (const INT16 t : turns) {
        ticcmd_t cmd{f, s, t, t, static_cast<UINT16>(t)};
        p->cmd = cmd;
        body->momx = 30000 * U;  // a huge speed feeds the acceleration
        p->cmd = cmd;
        // Runs a whole level tic instead of the player's part alone, so the extreme momentum also
        // reaches the movement code.
        levelharness::RunTics(1);
        // The run may cost the player its body. That is an accepted end, and nothing more can be
        // driven after it.
        if (!p->mo) return;
        // The player may have been given another body during the tic, so the fixture's pointer is
        // refreshed before the next write.
        body = p->mo;
      }
  SUCCEED();
}

// ---- The player proving ground

class ProvingGround : public PlayerControl {
 protected:
  // Deliberately empty: it keeps the base class from loading the first level, as each test loads
  // the proving ground at its own spot. The player and body are not usable before that LoadMap
  // call.
  void SetUp() override {}
};

TEST_F(ProvingGround, RoomsAreWhereTheHeaderSays) {
  using namespace playerlevel;
  LoadMap(MAP, START_X, START_Y);
  // A skip raised inside LoadMap returns from LoadMap alone, so the test must look for it and
  // leave by itself.
  if (IsSkipped()) return;
  for (const Room &r : ROOMS) {
    SCOPED_TRACE(r.name);
    // The header holds whole map units, while the lookup and the sector heights are in fixed
    // point, hence the scaling.
    const sector_t *sec = R_PointInSubsector(r.MidX() * U, r.MidY() * U)->sector;
    EXPECT_EQ(sec->floorheight, r.floor * U);
    EXPECT_EQ(sec->ceilingheight, r.ceiling * U);
  }
  EXPECT_EQ(R_PointInSubsector(ROLLING.MidX() * U, ROLLING.MidY() * U)->sector->special, ROLLING_SPECIAL);
  EXPECT_EQ(R_PointInSubsector(SPACE.MidX() * U, SPACE.MidY() * U)->sector->special, SPACE_SPECIAL);
}

TEST_F(ProvingGround, TeetersAtA25UnitLedgeButNotA24UnitOne) {
  using namespace playerlevel;
  struct Case {
    const Room &room;
    bool teeters;
  } cases[] = {{LEDGE25, true}, {LEDGE24, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.room.name);
    // Feet on the ledge, the body hanging over the hall's floor.
    LoadMap(MAP, static_cast<INT16>(c.room.MidX()), static_cast<INT16>(c.room.y2 - 10));
    if (IsSkipped()) return;
    // Had the body started on the hall's floor, the 24-unit case would pass without testing
    // anything.
    ASSERT_EQ(body->z, c.room.floor * U);
    Think(Cmd());
    EXPECT_EQ(body->state == &states[S_PLAY_TEETER1], c.teeters);
    Think(Cmd());
    // Checked a second time so that teetering has to last, and must not start late on the lower
    // ledge.
    EXPECT_EQ(body->state == &states[S_PLAY_TEETER1], c.teeters);
  }
}

TEST_F(ProvingGround, ThePassageCurlsASpinnerAndCrushesAWalker) {
  using namespace playerlevel;
  for (const UINT8 ability2 : {static_cast<UINT8>(CA2_SPINDASH), static_cast<UINT8>(CA2_NONE)}) {
    SCOPED_TRACE(ability2);
    // Loaded again for each ability, so the second pass starts with a fresh player.
    LoadMap(MAP, static_cast<INT16>(PASSAGE40.MidX()), static_cast<INT16>(PASSAGE40.MidY()));
    if (IsSkipped()) return;
    p->charability2 = ability2;
    Think(Cmd());
    if (ability2 == CA2_SPINDASH) {
      EXPECT_TRUE(p->pflags & PF_SPINNING);
      EXPECT_EQ(p->playerstate, PST_LIVE);
    } else {
      EXPECT_EQ(p->playerstate, PST_DEAD) << "crushed";
    }
  }
}

TEST_F(ProvingGround, ARollCannotStopOnAForcedRollingFloor) {
  using namespace playerlevel;
  LoadMap(MAP, static_cast<INT16>(ROLLING.MidX()), static_cast<INT16>(ROLLING.MidY()), 90);
  if (IsSkipped()) return;
  p->pflags |= PF_SPINNING;
  // The command's angle 0x4000 is a quarter turn, matching the 90 degrees the player was placed
  // at. The body has no speed of its own, so all of the 10 units checked below come from the
  // floor's rule.
  Think(Cmd(0, 0, 0, 0x4000));
  EXPECT_TRUE(p->pflags & PF_SPINNING);
  EXPECT_EQ(body->momy, P_ReturnThrustY(nullptr, ANG90, 10 * U));
}

}  // namespace
