// Missiles: aiming and flight time, the half step that makes point-blank
// shots hit, explosions on floors, ceilings and the sky, the turned copy of
// a missile, player shots and team colours.
#include <gtest/gtest.h>

#include "d_player.h"
#include "g_game.h"
#include "level_harness.h"
#include "m_random.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "r_state.h"

namespace {

using levelharness::Spawn;

constexpr mobjtype_t MT_SHOT = MT_FIRSTFREESLOT;
constexpr fixed_t U = FRACUNIT;

class MobjMissile : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    saved = mobjinfo[MT_SHOT];
    mobjinfo[MT_SHOT] = mobjinfo[MT_ROCKET];
    mobjinfo[MT_SHOT].seesound = 0;
    mobjinfo[MT_SHOT].deathsound = 0;
  }
  void TearDown() override { mobjinfo[MT_SHOT] = saved; }
  mobjinfo_t saved{};
};

TEST_F(MobjMissile, ShotsFlyAtTheirTargetAndReachItsHeightOnArrival) {
  struct Case {
    const char *name;
    INT32 tx, ty, tz;  // target, map units
    fixed_t speed;     // type speed
    fixed_t momx, momy;
    INT32 tics;  // flight tics the climb is spread over
  };
  // The shooter (32 high) stands at (384, 384) on the floor; shots leave at
  // its middle, z = 16.
  const Case cases[] = {
      {"level, ten tics away", 584, 384, 0, 20 * U, 20 * U, 0, 10},
      {"straight above: one tic", 384, 384, 200, 20 * U, 20 * U, 0, 1},
      {"closer than one tic", 394, 384, 100, 20 * U, 20 * U, 0, 1},
      {"speed 0 takes the laser's", 584, 384, 0, 0, 20 * U, 0, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobjinfo[MT_SHOT].speed = c.speed;
    mobj_t *shooter = Spawn(MT_SHOT, 384, 384);
    shooter->flags = MF_NOGRAVITY | MF_NOBLOCKMAP;
    shooter->height = 32 * U;
    mobj_t *target = Spawn(MT_SHOT, c.tx, c.ty, c.tz);
    target->flags = MF_NOGRAVITY | MF_NOBLOCKMAP;
    mobj_t *th = P_SpawnMissile(shooter, target, MT_SHOT);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(th->target, shooter);
    // The tables give sines a hair off 0 and 1.
    EXPECT_NEAR(th->momx, c.momx, FRACUNIT / 64);
    EXPECT_NEAR(th->momy, c.momy, FRACUNIT / 64);
    const fixed_t momz = (c.tz * U - 16 * U) / c.tics;
    EXPECT_EQ(th->momz, momz);
    // It already flew half a tic.
    EXPECT_EQ(th->x, 384 * U + (th->momx >> 1));
    EXPECT_EQ(th->z, 16 * U + (momz >> 1));
  }
}

TEST_F(MobjMissile, APointBlankShotIntoAWallExplodesAtOnce) {
  // The field's west wall is x = 0; the shot is 8 wide and moves 20 a tic.
  mobj_t *shooter = Spawn(MT_SHOT, 50, 384);
  shooter->flags = MF_NOGRAVITY | MF_NOBLOCKMAP;
  EXPECT_EQ(P_SpawnPointMissile(shooter, -100 * U, 384 * U, 20 * U, MT_SHOT, 10 * U, 384 * U, 20 * U), nullptr);
  // The same shot away from the wall flies.
  mobj_t *th = P_SpawnPointMissile(shooter, 300 * U, 384 * U, 20 * U, MT_SHOT, 30 * U, 384 * U, 20 * U);
  ASSERT_NE(th, nullptr);
  EXPECT_TRUE(th->flags & MF_MISSILE);
}

// However fast the shot, its half step crosses the wall's line and hits it:
// the shot is never put beyond the wall.
TEST_F(MobjMissile, APointBlankShotHitsTheWallWhateverItsSpeed) {
  struct Case {
    const char *name;
    INT32 x;         // spawn spot, map units east of the west wall
    fixed_t speed;   // per tic, westward
  };
  const Case cases[] = {
      {"half a step lands past the wall", 10, 60 * U},
      {"half a step lands far past the wall", 30, 200 * U},
      {"spawned across the wall's line, slow", 2, 2 * U},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobjinfo[MT_SHOT].speed = c.speed;
    mobj_t *shooter = Spawn(MT_SHOT, 50, 384);
    shooter->flags = MF_NOGRAVITY | MF_NOBLOCKMAP;
    EXPECT_EQ(P_SpawnPointMissile(shooter, -1000 * U, 384 * U, 20 * U, MT_SHOT, c.x * U, 384 * U, 20 * U), nullptr);
  }
}

TEST_F(MobjMissile, GrenadesAreNotAdvancedHalfAStep) {
  struct Case {
    const char *name;
    INT32 extra;
    bool advanced;
  };
  for (const Case &c : {Case{"plain", 0, true}, Case{"grenade", MF_GRENADEBOUNCE, false}}) {
    SCOPED_TRACE(c.name);
    mobjinfo[MT_SHOT].flags = MF_NOBLOCKMAP | MF_MISSILE | MF_NOGRAVITY | c.extra;
    mobj_t *th = P_SpawnPointMissile(nullptr, 584 * U, 384 * U, 50 * U, MT_SHOT, 384 * U, 384 * U, 50 * U);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(th->x, 384 * U + (c.advanced ? th->momx >> 1 : 0));
    EXPECT_GT(th->momx, 19 * U);
  }
}

TEST_F(MobjMissile, MissilesExplodeOnFloorsAndVanishIntoTheSky) {
  struct Case {
    const char *name;
    INT32 z;
    fixed_t momz;
    bool removed;
  };
  // The field has a grass floor and a sky ceiling at 384.
  for (const Case &c : {Case{"floor", 4, -8 * U, false}, Case{"sky ceiling", 370, 8 * U, true}}) {
    SCOPED_TRACE(c.name);
    mobj_t *th = Spawn(MT_SHOT, 384, 384, c.z);
    th->momz = c.momz;
    EXPECT_FALSE(P_ZMovement(th));
    EXPECT_EQ(P_MobjWasRemoved(th), c.removed);
    if (!c.removed) {
      EXPECT_EQ(th->state, &states[mobjinfo[MT_SHOT].deathstate]);
      EXPECT_FALSE(th->flags & MF_MISSILE);
      EXPECT_TRUE(th->flags & MF_NOCLIPTHING);
      EXPECT_EQ(th->z, 0);
    }
  }
}

TEST_F(MobjMissile, GrenadesBounceOffFloorsAndCeilings) {
  mobj_t *th = Spawn(MT_THROWNGRENADE, 384, 384, 4);
  ASSERT_NE(th, nullptr);
  th->momz = -8 * U;
  EXPECT_TRUE(P_ZMovement(th));
  EXPECT_EQ(th->momz, 4 * U);
  // Slower than a unit: it stops.
  th->z = 0;
  th->momz = -U / 2;
  th->momx = 3 * U;
  EXPECT_TRUE(P_ZMovement(th));
  EXPECT_EQ(th->momz, 0);
  EXPECT_EQ(th->momx, 0);
  // Against the ceiling it is sent back down.
  th->z = 370 * U;
  th->momz = 10 * U;
  EXPECT_TRUE(P_ZMovement(th));
  EXPECT_EQ(th->momz, -(10 * U - U / 2));  // gravity took its half unit first
  EXPECT_EQ(th->z + th->height, 384 * U);
}

TEST_F(MobjMissile, AnExplodedMissileOnlyStops) {
  mobj_t *th = Spawn(MT_SHOT, 384, 384, 50);
  P_ExplodeMissile(th);
  ASSERT_FALSE(P_MobjWasRemoved(th));
  state_t *st = th->state;
  th->momx = th->momy = th->momz = U;
  P_ExplodeMissile(th);
  EXPECT_EQ(th->state, st);
  EXPECT_EQ(th->momx | th->momy | th->momz, 0);
}

TEST_F(MobjMissile, ABurstingFusebotThrowsFourPiecesApart) {
  mobj_t *bot = Spawn(MT_FUSEBOT, 384, 384, 100);
  ASSERT_NE(bot, nullptr);
  const size_t before = levelharness::CountObjects(MT_EXPLODE);
  P_SetRandSeed(42);
  P_ExplodeMissile(bot);
  EXPECT_EQ(levelharness::CountObjects(MT_EXPLODE) - before, 4u);
  // Pieces fly out by quadrant: (+,+), (+,-), (-,+), (-,-).
  const INT32 sx[4] = {1, 1, -1, -1}, sy[4] = {1, -1, 1, -1};
  INT32 i = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_MobjThinker) continue;
    const mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    if (mo->type != MT_EXPLODE || i >= 4) continue;
    EXPECT_GE(INT64{mo->momx} * sx[i], 0) << "piece " << i;
    EXPECT_GE(INT64{mo->momy} * sy[i], 0) << "piece " << i;
    i++;
  }
  EXPECT_EQ(i, 4);
}

TEST_F(MobjMissile, ATurnedCopyFliesAtTheAngleAndStartsWhereItWasSpawned) {
  mobj_t *owner = Spawn(MT_SHOT, 100, 100);
  owner->flags = MF_NOGRAVITY | MF_NOBLOCKMAP;
  mobj_t *source = Spawn(MT_SHOT, 384, 384, 50);
  source->momx = 20 * U;
  EXPECT_EQ(P_SpawnAlteredDirectionMissile(source, MT_SHOT, 384 * U, 384 * U, 50 * U, 90), nullptr);  // no owner
  P_SetTarget(&source->target, owner);
  mobj_t *copy = P_SpawnAlteredDirectionMissile(source, MT_SHOT, 384 * U, 384 * U, 50 * U, 90);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->target, owner);
  EXPECT_EQ(copy->angle, 90 * ANG1);
  EXPECT_EQ(copy->x, 384 * U);
  EXPECT_EQ(copy->y, 384 * U);
  EXPECT_NEAR(copy->momy, 20 * U, 64);
}

TEST_F(MobjMissile, PlayerShotsLeaveAtAThirdOfTheBodyAndFollowTheAim) {
  struct Case {
    const char *name;
    bool flipped;
    UINT8 allowaim;
    angle_t aiming;
  };
  for (const Case &c : {Case{"level", false, 0, ANGLE_45}, Case{"aimed up", false, 1, ANGLE_45},
                        Case{"reversed", true, 0, 0}}) {
    SCOPED_TRACE(c.name);
    mobj_t *body = Spawn(MT_PLAYER, 384, 384, 100);
    player_t &p = players[0];
    p = player_t{};
    body->player = &p;
    p.mo = body;
    p.aiming = c.aiming;
    if (c.flipped) body->eflags |= MFE_VERTICALFLIP;
    mobj_t *th = P_SPMAngle(body, MT_SHOT, 0, c.allowaim, MF2_RAILRING);
    ASSERT_NE(th, nullptr);
    EXPECT_TRUE(th->flags2 & MF2_RAILRING);
    EXPECT_EQ((th->flags2 & MF2_OBJECTFLIP) != 0, c.flipped);
    const fixed_t z0 = c.flipped ? 100 * U + 2 * (body->height / 3) - th->height : 100 * U + body->height / 3;
    EXPECT_EQ(th->z, z0 + (th->momz >> 1));
    const fixed_t speed = mobjinfo[MT_SHOT].speed;
    if (c.allowaim) {
      EXPECT_EQ(th->momz, FixedMul(speed, finesine[c.aiming >> ANGLETOFINESHIFT]));
      EXPECT_LT(th->momx, speed);
    } else {
      EXPECT_EQ(th->momz, 0);
    }
    body->player = nullptr;
    p.mo = nullptr;
    P_RemoveMobj(th);
    P_RemoveMobj(body);
  }
}

TEST_F(MobjMissile, TeamColoursNeedATeamGame) {
  mobj_t *th = Spawn(MT_SHOT, 384, 384, 50);
  th->color = 7;
  player_t p{};
  p.ctfteam = 2;
  P_ColorTeamMissile(th, &p);
  EXPECT_EQ(th->color, 7);
}

}  // namespace
