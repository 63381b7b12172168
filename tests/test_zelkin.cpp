// The flight mode on the flight proving ground (MAP95): entering at the
// drone, mares and their capsules, the link score, flying, drilling and
// braking, hits in flight, bumpers and leaving the mode.
#include <gtest/gtest.h>

#include "flight_level.h"
#include "p_map.h"
#include "inter_fixture.h"
#include "sounds.h"

using namespace interfix;

namespace {

// Loads the flight level for a test, sets player fields by hand and calls the flight functions
// directly. Enter touches the drone and puts the player in the mode. Fly then runs the movement
// code for a number of tics with one command, and Feed runs one step of filling a capsule. p and
// body are the player and its object: body->tracer holds the flying figure, body->target the axis
// being circled. A test that loads the level again must set maptol again.
class Flight : public InterTest {
 protected:
  void SetUp() override {
    Load(flightlevel::MAP, flightlevel::START_X, flightlevel::START_Y);
    // Load can skip the test, but that returns from Load only. Without this return SetUp would go
    // on to look for a drone on a level that may not be there.
    if (IsSkipped()) return;
    maptol |= TOL_ZELKIN;  // as the level's header says; the harness gives each level a blank one
    drone = ObjectsOf(MT_ZELKINDRONE).at(0);
    // A capsule's threshold is its mare. The array has room for 0 and 1, so the level may hold no
    // capsule with another value.
    for (mobj_t *k : ObjectsOf(MT_GOALCAPSULE)) capsules[k->threshold] = k;
  }
  // Enters the mode at the drone and skips the transformation.
  void Enter() {
    P_TouchSpecialThing(drone, body, false);
    ASSERT_TRUE(p->pflags & PF_ZELKINMODE);
    ASSERT_NE(body->tracer, nullptr);
    P_SetMobjState(body->tracer, S_ZELKINFLY1A);
  }
  void Fly(const ticcmd_t &cmd, INT32 tics = 1) {
    for (INT32 i = 0; i < tics; i++) {
      p->cmd = cmd;
      P_MapStart();
      P_ZelkinMovement(p);
      P_MapEnd();
      leveltime++;
    }
  }
  // One tic of feeding, the body then moving by its momentum.
  void Feed() {
    // The feeding code only sets the momentum, so the move has to be made by hand. The flight
    // clock does not run here.
    P_DoZelkinCapsule(p);
    P_TeleportMove(body, body->x + body->momx, body->y + body->momy, body->z + body->momz);
  }
  static ticcmd_t Cmd(INT8 forward = 0, INT8 side = 0, UINT16 buttons = 0) {
    return ticcmd_t{forward, side, 0, 0, buttons};
  }
  mobj_t *drone = nullptr;
  mobj_t *capsules[2] = {};
};

TEST_F(Flight, TheLevelHasTwoMaresAroundOneCentre) {
  ASSERT_NE(capsules[0], nullptr);
  ASSERT_NE(capsules[1], nullptr);
  EXPECT_EQ(capsules[0]->health, flightlevel::CAPSULE0_RINGS);
  EXPECT_EQ(drone->health, flightlevel::DRONE_SECONDS);
  EXPECT_EQ(P_FindLowestMare(), 0);
  mobj_t *outer = P_FindAxis(0, 1), *inner = P_FindAxis(1, 1);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->radius, flightlevel::OUTER_RADIUS * U);
  EXPECT_EQ(inner->radius, flightlevel::INNER_RADIUS * U);
  EXPECT_NE(P_FindAxisTransfer(0, 2, MT_AXISTRANSFER), nullptr);
  EXPECT_EQ(P_FindAxisTransfer(1, 2, MT_AXISTRANSFER), nullptr);

  gametype = GT_RACE;
  EXPECT_EQ(P_FindLowestMare(), 0);
  gametype = GT_COOP;
  capsules[0]->health = capsules[1]->health = 0;
  EXPECT_EQ(P_FindLowestMare(), 255);
}

TEST_F(Flight, TouchingTheDroneEntersTheModeOnTheFirstMare) {
  P_TouchSpecialThing(drone, body, false);
  EXPECT_TRUE(p->pflags & PF_ZELKINMODE);
  ASSERT_NE(body->tracer, nullptr);
  EXPECT_EQ(body->tracer->type, MT_ZELKINCHAR);
  EXPECT_EQ(body->tracer->state, &states[S_SUPERTRANS1]);
  EXPECT_EQ(drone->tracer, body);
  EXPECT_EQ(p->zelkintime, 60u * TICRATE);
  EXPECT_EQ(p->startedtime, 60u * TICRATE);
  EXPECT_EQ(p->drillmeter, 800);
  EXPECT_EQ(p->mare, 0);
  EXPECT_EQ(body->target, P_FindAxis(0, 1));
  EXPECT_TRUE(body->flags & MF_NOGRAVITY);
  EXPECT_TRUE(body->flags2 & MF2_DONTDRAW);

  // Again without finishing the mare: message 5 and nothing scored.
  p->pflags &= ~PF_ZELKINMODE;
  // Body health is the ring count plus one, so 5 at the end means that all four rings were kept. A
  // finished mare would have turned them into score and left 1.
  SetRings(p, 4);
  P_ZelkinerizePlayer(p, 60);
  EXPECT_EQ(p->textvar, 5);
  EXPECT_EQ(p->score, 0u);
  EXPECT_EQ(body->health, 5);
}

TEST_F(Flight, ABotNeverEntersTheMode) {
  p->bot = 1;
  P_TouchSpecialThing(drone, body, false);
  EXPECT_FALSE(p->pflags & PF_ZELKINMODE);
  EXPECT_EQ(body->tracer, nullptr);
}

TEST_F(Flight, FinishingAMareMovesOnAndTheLastOneEndsTheLevel) {
  Enter();
  capsules[0]->health = 0;
  // Opening a capsule sets bonustime; here it is set by hand because the capsule was emptied
  // without feeding. Leftover rings pay 50 points, so 6 * 50 = 300, and three more on the next
  // mare make 450.
  p->bonustime = true;
  SetRings(p, 6);
  P_TouchSpecialThing(drone, body, false);
  EXPECT_EQ(p->mare, 1);
  EXPECT_EQ(p->lastmare, 0);
  EXPECT_EQ(p->textvar, 4);
  EXPECT_EQ(p->texttimer, 140);
  EXPECT_EQ(p->finishedrings, 6);
  EXPECT_EQ(p->score, 300u);
  EXPECT_EQ(body->health, 1);
  EXPECT_EQ(body->target, P_FindAxis(1, 1));

  capsules[1]->health = 0;
  p->bonustime = true;
  SetRings(p, 3);
  P_TouchSpecialThing(drone, body, false);
  EXPECT_EQ(p->textvar, 4);
  EXPECT_EQ(p->texttimer, 95);
  EXPECT_EQ(p->score, 450u);
  EXPECT_EQ(body->health, 1);
  EXPECT_EQ(body->target, nullptr);
}

TEST_F(Flight, ACapsuleDrainsRingsWithPuffsAndOpens) {
  Enter();
  SetRings(p, 7);
  mobj_t *k = capsules[0];
  P_TouchSpecialThing(k, body, false);
  ASSERT_EQ(p->capsule, k);
  EXPECT_EQ(k->reactiontime, 1);

  // Homing in at two units a tic on each axis, then a ring a tic.
  for (INT32 tics = 0; p->capsule && tics < 2000; tics++) Feed();
  ASSERT_EQ(p->capsule, nullptr);
  EXPECT_EQ(k->health, 0);
  EXPECT_EQ(body->health, 3) << "five of seven rings went in";
  EXPECT_EQ(k->momz, 5 * U);
  EXPECT_EQ(k->extravalue1, -1);
  EXPECT_FALSE(k->flags & MF_NOGRAVITY);
  EXPECT_TRUE(p->bonustime);
  EXPECT_EQ(p->textvar, 1);
  EXPECT_EQ(p->finishedtime, p->zelkintime);
  EXPECT_EQ(ObjectsOf(MT_BIRD).size(), 16u);
  EXPECT_EQ(ObjectsOf(MT_EXPLODE).size(), 1u) << "a puff at the fifth ring";
  EXPECT_EQ(body->x, k->x);
  EXPECT_EQ(body->z, k->z + k->height / 3);
}

TEST_F(Flight, FeedingWithTooFewRingsStopsWithMessageThree) {
  Enter();
  SetRings(p, 2);
  mobj_t *k = capsules[1];
  p->mare = 1;
  P_TouchSpecialThing(k, body, false);
  ASSERT_EQ(p->capsule, k);
  for (INT32 i = 0; i < 2000 && p->textvar != 3; i++) Feed();
  EXPECT_EQ(p->textvar, 3);
  // The capsule starts at 10 and takes both rings before message 3 comes, which leaves 8.
  EXPECT_EQ(k->health, 8) << "the rings fed stay in";
  EXPECT_EQ(k->reactiontime, 0);
}

TEST_F(Flight, ACapsuleWithNoRingsWantedOpensAtOnce) {
  Enter();
  SetRings(p, 2);
  mobj_t *k = capsules[0];
  P_TouchSpecialThing(k, body, false);
  // Health is lowered only after the touch has tied the player to the capsule. The body is then
  // placed at the feeding point, a third of the way up, so one call is enough and no homing in is
  // needed.
  k->health = -3;
  P_TeleportMove(body, k->x, k->y, k->z + k->height / 3);
  P_DoZelkinCapsule(p);
  EXPECT_EQ(p->capsule, nullptr);
  EXPECT_EQ(body->health, 3) << "no ring taken";
}

TEST_F(Flight, TheTenthAndLaterLinksAreWorthAHundred) {
  // The link count is the one before the new link. Points are 10 * (count + 1), at most 100, and
  // doubled in bonus time: 8 gives 90, 9 gives 100, 20 stays at 100, and 3 with the bonus gives 2
  // * 40 = 80.
  struct Case {
    INT32 linkcount;
    boolean bonus;
    UINT32 points;
  } cases[] = {{0, false, 10}, {8, false, 90}, {9, false, 100}, {20, false, 100}, {3, true, 80}, {12, true, 200}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.linkcount);
    p->score = 0;
    p->linkcount = c.linkcount;
    p->bonustime = c.bonus;
    P_DoZelkinScore(p);
    EXPECT_EQ(p->score, c.points);
    EXPECT_EQ(p->linktimer, 70u);
  }
}

// ---- Flying.

TEST_F(Flight, BrakingFromTwelveThousand) {
  Enter();
  p->speed = 12000;
  // In this range braking takes off a quarter of the speed, but at most 2000 a tic: a quarter of
  // 12000 is 3000 and only 2000 go, while 6000 loses 1500 and 4500 loses 1125.
  const INT32 want[] = {10000, 8000, 6000, 4500, 3375};
  for (const INT32 w : want) {
    Fly(Cmd(0, 0, BT_USE));
    EXPECT_EQ(p->speed, w);
  }
  EXPECT_TRUE(p->pflags & PF_SKIDDOWN);
  p->speed = 1000;
  Fly(Cmd(0, 0, BT_USE));
  EXPECT_EQ(p->speed, 940) << "from 1000 down in steps of 60";
  p->speed = 30;
  // Both camera buttons together brake like the use button. The step of 60 is larger than 30, so
  // the speed stops at 0 instead of going negative.
  Fly(Cmd(0, 0, BT_CAMLEFT | BT_CAMRIGHT));
  EXPECT_EQ(p->speed, 0);
  Fly(Cmd());
  EXPECT_FALSE(p->pflags & PF_SKIDDOWN);
}

TEST_F(Flight, TheStickTurnsEightDegreesATicOrTwoWhileDrilling) {
  Enter();
  p->flyangle = 0;
  Fly(Cmd(50, 0));
  EXPECT_EQ(p->flyangle, 8);
  // Forward on the stick heads for 90 degrees. Ten more tics of 8 lead from 8 to 88, and the
  // eleventh turns the last 2 without passing the mark.
  Fly(Cmd(50, 0), 11);
  EXPECT_EQ(p->flyangle, 90);
  EXPECT_GT(p->speed, 0);

  p->flyangle = 0;
  Fly(Cmd(50, 0, BT_JUMP));
  EXPECT_EQ(p->flyangle, 2);
  EXPECT_TRUE(p->pflags & PF_DRILLING);

  // A sideways stick alone neither turns nor speeds up a drill.
  const INT32 before = p->flyangle;
  const fixed_t speed = p->speed;
  Fly(Cmd(0, -50, BT_JUMP));
  EXPECT_EQ(p->flyangle, before);
  EXPECT_EQ(p->speed, speed + 150);
}

TEST_F(Flight, DrillingSpendsTheMeterAndAnEmptyMeterBlocksItFor70Tics) {
  Enter();
  p->drillmeter = 3;
  // Drilling costs one unit a tic, so three tics empty the meter and start the delay of 70. The
  // next tic still holds the button: no drilling, and the delay goes to 69.
  Fly(Cmd(0, 0, BT_JUMP), 3);
  EXPECT_EQ(p->drillmeter, 0);
  EXPECT_EQ(p->drilldelay, 70);
  Fly(Cmd(0, 0, BT_JUMP));
  EXPECT_FALSE(p->pflags & PF_DRILLING);
  EXPECT_EQ(p->drilldelay, 69);
  Fly(Cmd());
  // Refilled to 3 once the button is let go, and an odd meter is evened up
  // in the same tic.
  EXPECT_EQ(p->drillmeter, 4);

  // The 8-bit delay counts down only above 0.
  p->drilldelay = 0;
  Fly(Cmd());
  EXPECT_EQ(p->drilldelay, 0);
}

TEST_F(Flight, TimeRunsOutIntoAFallAndNeverWraps) {
  Enter();
  p->zelkintime = 2;
  Fly(Cmd());
  EXPECT_TRUE(p->pflags & PF_ZELKINMODE);
  Fly(Cmd());
  EXPECT_FALSE(p->pflags & PF_ZELKINMODE);
  EXPECT_TRUE(p->pflags & PF_ZELKINFALL);
  EXPECT_EQ(body->tracer, nullptr);
  EXPECT_EQ(body->state, &states[S_PLAY_FALL1]);

  // A drone of no time (or less): the flight ends at once instead of
  // wrapping the unsigned count into a near-endless one.
  for (const INT32 seconds : {0, -5}) {
    SCOPED_TRACE(seconds);
    p->pflags &= ~PF_ZELKINFALL;
    // Leaving the mode cleared the tracer, and P_ZelkinerizePlayer is called here without the
    // drone's touch, so a new flying figure has to be attached first.
    P_SetTarget(&body->tracer, levelharness::SpawnFixed(MT_ZELKINCHAR, body->x, body->y, body->z));
    P_ZelkinerizePlayer(p, seconds);
    EXPECT_EQ(p->zelkintime, 0u);
    P_SetMobjState(body->tracer, S_ZELKINFLY1A);
    Fly(Cmd());
    EXPECT_FALSE(p->pflags & PF_ZELKINMODE);
    EXPECT_EQ(p->zelkintime, 0u);
  }
}

TEST_F(Flight, TimeStopsWhileACapsuleIsFed) {
  Enter();
  const tic_t time = p->zelkintime;
  capsules[0]->reactiontime = 1;
  P_SetTarget(&p->capsule, capsules[0]);
  Fly(Cmd(), 5);
  EXPECT_EQ(p->zelkintime, time);
}

TEST_F(Flight, LeavingWithAnAmbushDroneKillsAndWithoutADroneDoesNot) {
  Enter();
  drone->flags |= MF_AMBUSH;
  P_DeZelkinerizePlayer(p);
  EXPECT_EQ(p->playerstate, PST_DEAD);

  // The first half left the player dead, so the level is loaded anew. The drone and capsules
  // members still belong to the earlier load, which is why the drones are looked up again.
  Load(flightlevel::MAP, flightlevel::START_X, flightlevel::START_Y);
  maptol |= TOL_ZELKIN;
  for (mobj_t *d : ObjectsOf(MT_ZELKINDRONE)) P_RemoveMobj(d);
  p->pflags |= PF_ZELKINMODE;
  P_DeZelkinerizePlayer(p);
  EXPECT_EQ(p->playerstate, PST_LIVE);
  EXPECT_TRUE(p->pflags & PF_ZELKINFALL);
}

// ---- Hand-over between axes.

TEST_F(Flight, CrossingThePlainTransferPointMovesToTheNextAxisAndBack) {
  using namespace flightlevel;
  mobj_t *west = P_FindAxis(HANDOVER_MARE, 1), *east = P_FindAxis(HANDOVER_MARE, 2);
  ASSERT_NE(west, nullptr);
  ASSERT_NE(east, nullptr);
  p->mare = HANDOVER_MARE;

  // On the west circle just above the line, heading for a point below it.
  P_TeleportMove(body, (WEST_AXIS_X + HANDOVER_RADIUS) * U, (HANDOVER_Y + 10) * U, body->z);
  P_SetTarget(&body->target, west);
  // The new place on the circle is at 348.75 degrees, below the line, while the body is still 10
  // units above it. The line lies between the two, and that is what causes the change of axis.
  p->angle_pos = ANGLE_MAX - ANGLE_11hh;  // a little below the east of the circle
  P_ZelkinTransferPoints(p, 0, west->radius);
  EXPECT_EQ(body->target, east);

  // Back across it from the east circle.
  P_TeleportMove(body, (EAST_AXIS_X - HANDOVER_RADIUS) * U, (HANDOVER_Y - 10) * U, body->z);
  p->angle_pos = ANGLE_180 - ANGLE_11hh;  // a little above the west of the circle
  P_ZelkinTransferPoints(p, 0, east->radius);
  EXPECT_EQ(body->target, west);

  // Staying on one side changes nothing.
  P_TeleportMove(body, (WEST_AXIS_X + HANDOVER_RADIUS) * U, (HANDOVER_Y + 40) * U, body->z);
  p->angle_pos = ANGLE_11hh;
  P_ZelkinTransferPoints(p, 0, west->radius);
  EXPECT_EQ(body->target, west);
}

// ---- Hits in flight.

TEST_F(Flight, AHitInFlightCostsTimeAndTurnsTheFlightAround) {
  // A hit costs 175 tics in co-op (1000 to 825) and 700 from a player in a match (1000 to 300),
  // but leaves at least 1. The direction gains 180 and is brought into 0 to 359: 300 becomes 480
  // and then 120, -200 becomes -20 and then 340.
  struct Case {
    const char *what;
    INT16 type;
    bool byplayer;
    INT32 flyangle;
    tic_t before, after;
    INT32 turned;
  } cases[] = {
      {"by an enemy", GT_COOP, false, 10, 1000, 825, 190},
      {"by a player", GT_MATCH, true, 300, 1000, 300, 120},
      {"too little time left", GT_COOP, false, 0, 100, 1, 180},
      {"a negative direction", GT_COOP, false, -200, 1000, 825, 340},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left the player blinking, which would swallow the next hit, so each case
    // starts on a fresh level and finds its drone again.
    Load(flightlevel::MAP, flightlevel::START_X, flightlevel::START_Y);
    maptol |= TOL_ZELKIN;
    drone = ObjectsOf(MT_ZELKINDRONE).at(0);
    Enter();
    gametype = c.type;
    netgame = multiplayer = c.byplayer;
    mobj_t *source = Enemy();
    if (c.byplayer) {
      player_t *other = AddPlayer(1, flightlevel::START_X + 64, flightlevel::START_Y);
      other->spectator = false;  // joined the match as a player
      source = other->mo;
    }
    p->flyangle = c.flyangle;
    p->zelkintime = c.before;
    p->speed = 5000;
    ASSERT_TRUE(P_DamageMobj(body, source, source, 1));
    EXPECT_EQ(p->zelkintime, c.after);
    EXPECT_EQ(p->flyangle, c.turned);
    EXPECT_EQ(p->speed, 1000);
    EXPECT_EQ(p->powers[pw_flashing], 105);
    EXPECT_EQ(body->tracer->state, &states[S_ZELKINHURT1]);
    EXPECT_TRUE(P_DamageMobj(body, source, source, 1)) << "blinking: taken, but nothing more";
    EXPECT_EQ(p->zelkintime, c.after);
    EXPECT_EQ(p->speed, 1000);
  }
}

TEST_F(Flight, RacesTakeFromTheDrillMeterAndAHitWithoutAnAxisIsSafe) {
  Enter();
  gametype = GT_RACE;
  p->drillmeter = 500;
  P_SetTarget(&body->target, nullptr);
  body->momx = 7 * U;
  ASSERT_TRUE(P_DamageMobj(body, nullptr, nullptr, 1));
  EXPECT_EQ(p->drillmeter, 400);
  EXPECT_EQ(body->momx, 7 * U) << "without an axis the momentum stays";
}

TEST_F(Flight, RightAfterAHitTheFlightCoastsWithoutControl) {
  Enter();
  p->speed = 5000;
  p->flyangle = 0;
  p->powers[pw_flashing] = 105;
  Fly(Cmd(50, 0, BT_USE));
  EXPECT_EQ(p->speed, 5000);
  EXPECT_EQ(p->flyangle, 0);
  EXPECT_EQ(body->momz, 0);
}

// ---- Bumpers.

TEST_F(Flight, ABumperSetsTheFlightDirectionWithinACircle) {
  // A positive threshold counts in steps of 30 degrees, less one: 3 gives 89, and 20 gives 599,
  // brought down to 239. Zero and negative values are taken as degrees, so -5 becomes 355.
  struct Case {
    INT32 threshold;
    INT32 flyangle;
  } cases[] = {{1, 29}, {3, 89}, {12, 359}, {0, 0}, {-5, 355}, {20, 239}};
  Enter();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.threshold);
    mobj_t *bumper = levelharness::Spawn(MT_ZELKINBUMPER, flightlevel::START_X, flightlevel::START_Y);
    bumper->threshold = c.threshold;
    p->bumpertime = 0;
    P_TouchSpecialThing(bumper, body, false);
    EXPECT_EQ(p->flyangle, c.flyangle);
    EXPECT_EQ(p->bumpertime, 17u);
  }
}

}  // namespace
