// Object physics: gravity (normal and reversed), landing and bouncing,
// friction, blocked moves, rails and the thrust helpers.
#include <gtest/gtest.h>

#include "d_player.h"
#include "g_game.h"
#include "level_harness.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_geometry.h"
#include "r_state.h"
#include "p_camchase.h"

namespace {

using levelharness::Spawn;

// A plain falling object of the test's own: 16 wide, 32 high, no states.
constexpr mobjtype_t MT_BLOCK = MT_FIRSTFREESLOT;

// Runs each test with a plain block type put into the first free slot, so most results depend on
// the physics code and not on some real object's states. Tests either run whole tics or call one
// movement function directly, which leaves out the other steps of a tic.
class MobjPhysics : public levelharness::PlainBlockTest {
 protected:
  MobjPhysics() : PlainBlockTest(MT_BLOCK) {}
  // Several tests set the global level type and leave the last case's value in it. Were it not
  // cleared, a 2D level would change the thrust and camera results of later tests.
  void TearDown() override {
    PlainBlockTest::TearDown();
    maptol = 0;
  }
};

TEST_F(MobjPhysics, GravityPullsEachWayAndIsDoubledFromRest) {
  // gravity is half a unit per tic per tic; from rest the first pull is
  // doubled. Three tics: momz 0 -> 1 -> 1.5 -> 2, z 100 -> 100 -> 99 -> 97.5.
  struct Case {
    const char *name;
    INT32 flags2;
    fixed_t z, momz;
    bool flipped;
  };
  const Case cases[] = {
      {"normal", 0, 97 * FRACUNIT + FRACUNIT / 2, -2 * FRACUNIT, false},
      {"reversed", MF2_OBJECTFLIP, 102 * FRACUNIT + FRACUNIT / 2, 2 * FRACUNIT, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, 100);
    ASSERT_NE(mo, nullptr);
    mo->flags2 |= c.flags2;
    // Each tic moves the object by the momentum it already has and only then adds gravity. That is
    // why the first tic leaves z at 100.
    levelharness::RunTics(3);
    EXPECT_EQ(mo->z, c.z);
    EXPECT_EQ(mo->momz, c.momz);
    // The tests set only the lasting flag in flags2. The one in eflags is worked out from it by
    // the gravity check during the tics.
    EXPECT_EQ((mo->eflags & MFE_VERTICALFLIP) != 0, c.flipped);
  }
}

TEST_F(MobjPhysics, FallingObjectsComeToRestOnTheirFloorOrCeiling) {
  struct Case {
    const char *name;
    INT32 flags2;
    fixed_t restz;
  };
  // z is the underside of the object, so one resting against the ceiling at 384 has z = 384 - 32 =
  // 352.
  const Case cases[] = {{"normal", 0, 0}, {"reversed", MF2_OBJECTFLIP, (384 - 32) * FRACUNIT}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *mo = Spawn(MT_BLOCK, 384, 384, 150);
    mo->flags2 |= c.flags2;
    // Falling 150 units takes about 25 tics and rising the 202 units to the ceiling about 28. The
    // rest of the 70 show that the object stays put with no momentum building up.
    levelharness::RunTics(70);
    EXPECT_EQ(mo->z, c.restz);
    EXPECT_EQ(mo->momz, 0);
  }
}

TEST_F(MobjPhysics, ThingsThatReturnEarlyFromTheVerticalMove) {
  // A ring or an emerald lying still is left where it is, in mid-air too;
  // an ordinary object at the same place starts to fall.
  struct Case {
    mobjtype_t type;
    bool stays;
  };
  for (const Case c : {Case{MT_RING, true}, Case{MT_FLINGEMERALD, true}, Case{MT_BLOCK, false}}) {
    SCOPED_TRACE(c.type);
    mobj_t *mo = Spawn(c.type, 384, 384, 50);
    // Cleared so that a ring or emerald cannot stay up merely because it has no gravity. What is
    // tested is the early return for things lying still.
    mo->flags &= ~MF_NOGRAVITY;
    EXPECT_TRUE(P_ZMovement(mo));
    // This holds for the falling block too: it starts with no momentum, so the first call changes
    // momz but not yet z. Only the next check tells the cases apart.
    EXPECT_EQ(mo->z, 50 * FRACUNIT);
    EXPECT_EQ(mo->momz == 0, c.stays);
  }
}

TEST_F(MobjPhysics, RingsAndPanelsBounceOffTheFloorAtEightyFivePercent) {
  struct Case {
    const char *name;
    UINT16 tol;
    fixed_t momz;
  };
  // Ordinary levels return 17/20 of the speed, so 8 units down become about 6.8 up, while a Zelkin
  // level returns a tenth, 0.8. The values are built with the same fixed-point operations as the
  // game's, so that the rounding agrees.
  const Case cases[] = {
      {"ordinary level", 0, -FixedMul(-8 * FRACUNIT, FixedDiv(17 * FRACUNIT, 20 * FRACUNIT))},
      {"Zelkin level", TOL_ZELKIN, -FixedDiv(-8 * FRACUNIT, 10 * FRACUNIT)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    maptol = c.tol;
    mobj_t *ring = Spawn(MT_FLINGRING, 384, 384, 4);
    // From 4 units up, 8 units down would end at -4, so the floor is met within this one call.
    ring->momz = -8 * FRACUNIT;
    EXPECT_TRUE(P_ZMovement(ring));
    EXPECT_EQ(ring->z, 0);
    EXPECT_EQ(ring->momz, c.momz);
    EXPECT_GT(ring->momz, 0);
  }
}

TEST_F(MobjPhysics, AThrownBounceRingGainsFuseOnItsFirstFourBounces) {
  mobj_t *ring = Spawn(MT_THROWNBOUNCE, 384, 384, 4);
  ASSERT_NE(ring, nullptr);
  ring->flags |= MF_BOUNCE;
  ring->fuse = 0;
  std::vector<INT32> gains;
  for (INT32 bounce = 0; bounce < 6; bounce++) {
    // Height and speed are set anew each round so that every bounce is alike. Only the fuse and
    // the ring's own count of bounces carry on.
    ring->z = 4 * FRACUNIT;
    ring->momz = -8 * FRACUNIT;
    const INT32 before = ring->fuse;
    ASSERT_TRUE(P_ZMovement(ring));
    EXPECT_EQ(ring->z, 4 * FRACUNIT);  // back where it was
    EXPECT_EQ(ring->momz, 8 * FRACUNIT);
    gains.push_back(ring->fuse - before);
  }
  // The gain drops by 35 with each bounce, from 140 to 35, for 350 tics in all. From the fifth
  // bounce on nothing is added, so bouncing cannot keep a ring alive for ever.
  EXPECT_EQ(gains, (std::vector<INT32>{140, 105, 70, 35, 0, 0}));
}

TEST_F(MobjPhysics, SceneryFrictionSlowsStopsAndResetsTheFactor) {
  struct Case {
    const char *name;
    mobjtype_t type;
    fixed_t momx, momy;
    bool moved;
    fixed_t friction;
    fixed_t wantx, wanty;
    fixed_t afterfriction;
  };
  // 65536 / 32 = 2048 in raw fixed point. Both axes must be below it for a stop: at 2048 and 1 the
  // object goes on, and its x momentum becomes 2048 * 0xE800 / 0x10000 = 1856.
  const fixed_t stop = FRACUNIT / 32;  // below this on both axes: stop dead
  // In the expected values 0xE800 is the default factor, about 0.906, and 0xF000, about 0.94,
  // stands for a special floor. The last column is the factor left for the next tic, so the
  // cannonball is still slowed by 0xE800 here and gets its weaker 0xFF00 only afterwards.
  const Case cases[] = {
      {"moved: its own friction", MT_BLOCK, FRACUNIT, -FRACUNIT, true, 0xF000, FixedMul(FRACUNIT, 0xF000),
       FixedMul(-FRACUNIT, 0xF000), 0xE800},
      {"did not move: the default", MT_BLOCK, FRACUNIT, 0, false, 0xF000, FixedMul(FRACUNIT, 0xE800), 0, 0xE800},
      {"too slow: stops", MT_BLOCK, stop - 1, -(stop - 1), true, 0xE800, 0, 0, 0xE800},
      {"one axis fast enough", MT_BLOCK, stop, 1, true, 0xE800, FixedMul(stop, 0xE800), FixedMul(1, 0xE800),
       0xE800},
      {"cannonball keeps rolling", MT_CANNONBALLDECOR, FRACUNIT, 0, true, 0xE800, FixedMul(FRACUNIT, 0xE800), 0,
       0xFF00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    mobj_t *mo = Spawn(c.type, 384, 384);
    ASSERT_NE(mo, nullptr);
    mo->momx = c.momx;
    mo->momy = c.momy;
    mo->friction = c.friction;
    // The last two arguments are the position before the move. Passing a spot one unit to the west
    // makes the object look as if it had moved, and passing its own spot makes it look blocked.
    P_SceneryXYFriction(mo, c.moved ? mo->x - FRACUNIT : mo->x, mo->y);
    EXPECT_EQ(mo->momx, c.wantx);
    EXPECT_EQ(mo->momy, c.wanty);
    EXPECT_EQ(mo->friction, c.afterfriction);
  }
}

TEST_F(MobjPhysics, BlockedMovesStopOrSlideAlongTheWall) {
  // The field's west wall is x = 0.
  struct Case {
    const char *name;
    INT32 flags;
    bool slides;
  };
  for (const Case &c : {Case{"plain object stops", 0, false}, Case{"slider slides", MF_SLIDEME, true}}) {
    SCOPED_TRACE(c.name);
    // The block reaches 8 units to each side, so its edge starts 4 units from the wall and a step
    // of 20 is sure to be blocked.
    mobj_t *mo = Spawn(MT_BLOCK, 12, 384);
    mo->flags |= c.flags;
    mo->momx = -20 * FRACUNIT;
    mo->momy = 10 * FRACUNIT;
    const fixed_t y = mo->y;
    P_XYMovement(mo);
    // The centre can come no nearer to the wall than the radius, whichever way the move is
    // resolved.
    EXPECT_GE(mo->x, 8 * FRACUNIT);
    if (c.slides) {
      EXPECT_GT(mo->y, y);
    } else {
      // The whole move is given up, including the part along the wall that nothing stood in the
      // way of. Only sliders keep that part.
      EXPECT_EQ(mo->y, y);
      EXPECT_EQ(mo->momx, 0);
      EXPECT_EQ(mo->momy, 0);
    }
  }
}

TEST_F(MobjPhysics, ARamFlyerWithoutMomentumStopsAndReturnsToItsSpawnState) {
  mobj_t *mo = Spawn(MT_RING, 384, 384);
  // A state other than the spawn state, so that the return to it can be seen. Sideways momentum is
  // left at zero, which is what ends the ram flight.
  P_SetMobjState(mo, S_FLINGRING1);
  mo->flags2 |= MF2_RAMFLY;
  mo->momz = 3 * FRACUNIT;
  P_XYMovement(mo);
  EXPECT_FALSE(mo->flags2 & MF2_RAMFLY);
  EXPECT_EQ(mo->momz, 0);
  EXPECT_EQ(mo->state, &states[mobjinfo[MT_RING].spawnstate]);
}

TEST_F(MobjPhysics, AStillPlayerKeepsExactlyTheConveyorMomentum) {
  mobj_t *body = Spawn(MT_PLAYER, 384, 384);
  ASSERT_NE(body, nullptr);
  player_t &p = players[0];
  body->player = &p;
  p.mo = body;
  p.cmomx = FRACUNIT / 3;
  p.cmomy = -FRACUNIT / 5;
  // Momentum is the sum of two parts, what the floor carries (cmomx, cmomy) and what the player
  // adds (rmomx, rmomy). The second part is set by hand here because no player code runs in this
  // test.
  p.rmomx = p.rmomy = FRACUNIT / 2;  // below one unit: negligible
  body->momx = p.cmomx + p.rmomx;
  body->momy = p.cmomy + p.rmomy;
  P_XYMovement(body);
  // Exactly equal, not just close: the player's own share is dropped whole instead of being scaled
  // down, so a standing player rides along at the conveyor's speed.
  EXPECT_EQ(body->momx, p.cmomx);
  EXPECT_EQ(body->momy, p.cmomy);

  // Own momentum above a unit: ordinary friction instead.
  p.rmomx = 4 * FRACUNIT;
  body->momx = 4 * FRACUNIT;
  body->momy = 0;
  P_XYMovement(body);
  // Friction takes the full momentum down to 4 * 0.90625 = 3.625 units.
  EXPECT_EQ(body->momx, FixedMul(4 * FRACUNIT, 0xE800));
  // The player slot is global and outlives this test, so body and player let go of each other
  // before the level is done with.
  body->player = nullptr;
  p.mo = nullptr;
}

// P_RailThinker makes one step and returns true when the trace is over, so a loop calling it must
// stop at true. Standing still counts as over, since such a loop would otherwise never end.
TEST_F(MobjPhysics, RailStepsEndWhenTheTraceStopsOrIsGone) {
  mobj_t *free = Spawn(MT_BLOCK, 384, 384, 100);
  free->flags |= MF_NOGRAVITY;
  free->momx = 5 * FRACUNIT;
  EXPECT_FALSE(P_RailThinker(free));
  free->momx = 0;
  EXPECT_TRUE(P_RailThinker(free));  // did not move at all

  mobj_t *shot = Spawn(MT_ROCKET, 20, 384, 50);
  // From x = 20 a step of 40 to the west goes past the wall at 0, whatever the rocket's width.
  shot->momx = -40 * FRACUNIT;
  EXPECT_TRUE(P_RailThinker(shot));  // into the wall: exploded
  EXPECT_FALSE(shot->flags & MF_MISSILE);
}

TEST_F(MobjPhysics, ThrustHelpers) {
  mobj_t *mo = Spawn(MT_BLOCK, 384, 384);
  struct Case {
    const char *name;
    UINT16 tol;
    INT32 flags2;
    // The helpers share one signature, so each case can name the one it tests.
    void (*thrust)(mobj_t *, angle_t, fixed_t);
    fixed_t startx, starty;
    fixed_t wantx, wanty;
  };
  // Taken from the same sine tables the helpers use, so the results can be compared exactly. Both
  // are about 7.07 units.
  const fixed_t c45 = FixedMul(10 * FRACUNIT, finecosine[ANGLE_45 >> ANGLETOFINESHIFT]);
  const fixed_t s45 = FixedMul(10 * FRACUNIT, finesine[ANGLE_45 >> ANGLETOFINESHIFT]);
  const Case cases[] = {
      {"insta", 0, 0, P_InstaThrust, 7, 7, c45, s45},
      {"insta in 2D keeps y", TOL_2D, 0, P_InstaThrust, 7, 7, c45, 7},
      {"insta on a 2D body keeps y", 0, MF2_TWOD, P_InstaThrust, 7, 7, c45, 7},
      {"insta even in 2D", TOL_2D, 0, P_InstaThrustEvenIn2D, 7, 7, c45, s45},
      {"thrust adds", 0, 0, P_Thrust, 7, 7, 7 + c45, 7 + s45},
      {"thrust in 2D adds x only", TOL_2D, 0, P_Thrust, 7, 7, 7 + c45, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    maptol = c.tol;
    // Assigned and not or-ed in, since the object is shared by the cases and the 2D flag of one
    // would otherwise spoil the next.
    mo->flags2 = c.flags2;
    mo->momx = c.startx;
    mo->momy = c.starty;
    c.thrust(mo, ANGLE_45, 10 * FRACUNIT);
    EXPECT_EQ(mo->momx, c.wantx);
    EXPECT_EQ(mo->momy, c.wanty);
  }

  // Vertical: mirrored under reversed gravity, scaled, set or added.
  mo->momz = FRACUNIT;
  // True adds to the present momentum: 1 + 4 = 5 units.
  P_SetObjectMomZ(mo, 4 * FRACUNIT, true);
  EXPECT_EQ(mo->momz, 5 * FRACUNIT);
  mo->eflags |= MFE_VERTICALFLIP;
  // At half scale and upside down, 4 units become 4 * 0.5 = 2 and then -2. As the last argument is
  // now false, the 5 units from before are replaced, not added to.
  P_SetScale(mo, FRACUNIT / 2);
  P_SetObjectMomZ(mo, 4 * FRACUNIT, false);
  EXPECT_EQ(mo->momz, -2 * FRACUNIT);
}

TEST_F(MobjPhysics, AfterImagesCopyTheLookAndFade) {
  mobj_t *mo = Spawn(MT_BLOCK, 384, 384, 40);
  mo->eflags |= MFE_VERTICALFLIP;
  mo->flags2 |= MF2_OBJECTFLIP;
  mo->angle = ANGLE_90;
  mo->color = 5;
  mo->frame = 3;
  mobj_t *ghost = P_SpawnGhostMobj(mo);
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->type, MT_GHOST);
  // An upside-down object hangs by its top, so that is the edge to match. Matching z would
  // misplace the ghost whenever the two heights differ.
  EXPECT_EQ(ghost->z + ghost->height, mo->z + mo->height);  // tops line up
  EXPECT_TRUE(ghost->eflags & MFE_VERTICALFLIP);
  EXPECT_TRUE(ghost->flags2 & MF2_OBJECTFLIP);
  EXPECT_EQ(ghost->frame, 3u | TR_TRANS50);
  EXPECT_EQ(ghost->angle, ANGLE_90);
  EXPECT_EQ(ghost->color, 5);
  // With -1 the state never runs out by itself, so only the fuse ends the ghost. Its length comes
  // from the damage field of the type.
  EXPECT_EQ(ghost->tics, -1);
  EXPECT_EQ(ghost->fuse, mobjinfo[MT_GHOST].damage);
}

TEST_F(MobjPhysics, GravityBySectorFlipAndKindOfObject) {
  // The sector holds a pointer to its gravity, not a value, so the number needs storage that stays
  // valid while the sector points at it.
  static fixed_t sectorgravity;
  struct Case {
    const char *name;
    mobjtype_t type;
    INT32 sectorunits;  // the sector's own gravity; 0: none
    boolean reverses;   // the sector's reverse-gravity flag
    UINT32 pflags;      // for a player's body
    UINT16 boots;       // pw_gravityboots
    INT32 flags2;
    bool flippedtarget;
    fixed_t add;  // what one tic adds to a momz of -1
    bool flipped;
  };
  const fixed_t g = FRACUNIT / 2;
  // Sector gravity is counted in thousandths of the normal pull: 500 gives half of it and -1000
  // the full pull upwards. A negative value alone pulls up without turning the object over, which
  // takes the sector's flag as well. Boots swap whatever the object's flip says, so the two
  // together cancel out.
  const Case cases[] = {
      {"normal", MT_BLOCK, 0, false, 0, 0, 0, false, -g, false},
      {"half-gravity sector", MT_BLOCK, 500, false, 0, 0, 0, false, -g / 2, false},
      {"negative sector that reverses", MT_BLOCK, -1000, true, 0, 0, 0, false, g, true},
      {"negative sector without the flag", MT_BLOCK, -1000, false, 0, 0, 0, false, g, false},
      {"water drop falls at half", MT_WATERDROP, 0, false, 0, 0, 0, false, -g / 2, false},
      {"object flip", MT_BLOCK, 0, false, 0, 0, MF2_OBJECTFLIP, false, g, true},
      {"fling ring follows a flipped owner", MT_FLINGRING, 0, false, 0, 0, 0, true, g, true},
      {"gliding player", MT_PLAYER, 0, false, PF_GLIDING, 0, 0, false, -g / 3, false},
      {"player in gravity boots", MT_PLAYER, 0, false, 0, 1, 0, false, g, true},
      {"boots undo an object flip", MT_PLAYER, 0, false, 0, 1, MF2_OBJECTFLIP, false, -g, false},
  };
  sector_t *field = R_PointInSubsector(384 * FRACUNIT, 384 * FRACUNIT)->sector;
  // Stands aside from the spot where the objects are spawned. Its flip flag is set directly and
  // lasts, because no tics run that would work it out again.
  mobj_t *owner = Spawn(MT_BLOCK, 200, 200, 100);
  owner->eflags |= MFE_VERTICALFLIP;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sectorgravity = c.sectorunits * FRACUNIT;
    field->gravitysource = c.sectorunits ? &sectorgravity : nullptr;
    field->verticalflip = c.reverses;
    mobj_t *mo = Spawn(c.type, 384, 384, 100);
    ASSERT_NE(mo, nullptr);
    player_t &p = players[0];
    if (c.type == MT_PLAYER) {
      // Clears the powers and flags of the case before, so that boots or gliding do not leak into
      // the next one.
      p = player_t{};
      p.pflags = c.pflags;
      p.powers[pw_gravityboots] = c.boots;
      mo->player = &p;
    }
    if (c.flippedtarget) P_SetTarget(&mo->target, owner);
    mo->flags2 |= c.flags2;
    // Not zero, because the pull from rest is doubled. Starting at -1, a normal tic gives -1.5,
    // and an upward pull gives -0.5.
    mo->momz = -FRACUNIT;
    P_CheckGravity(mo, true);
    EXPECT_EQ(mo->momz, -FRACUNIT + c.add);
    EXPECT_EQ((mo->eflags & MFE_VERTICALFLIP) != 0, c.flipped);
    mo->player = nullptr;
    P_RemoveMobj(mo);
  }
  field->gravitysource = nullptr;
  field->verticalflip = false;
}

TEST_F(MobjPhysics, AChaseCameraLostUnderAHighFloorIsReset) {
  mobj_t *body = Spawn(MT_PLAYER, 384, 384);
  player_t &p = players[0];
  p = player_t{};
  p.mo = body;
  body->player = &p;
  struct Case {
    const char *name;
    INT32 x;
    UINT16 tol;
    boolean reset;
    fixed_t z;
  };
  // The plaza floor (96) is far above a body standing in the field; the
  // first step (16) is not. A reset camera goes back behind the body, where
  // a fresh reset puts it (z 0 stands for that place).
  const Case cases[] = {
      {"under the plaza floor", 1300, 0, true, 0},
      {"under the first step", 800, 0, false, 16 * FRACUNIT},
      {"in a 2D level nothing holds it", 1300, TOL_2D, false, 10 * FRACUNIT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    maptol = c.tol;
    camera_t cam{};
    cam.x = c.x * FRACUNIT;
    cam.y = 400 * FRACUNIT;
    cam.z = 10 * FRACUNIT;
    cam.radius = 20 * FRACUNIT;
    cam.height = 16 * FRACUNIT;
    // The result tells whether the camera was reset. Under the first step it is not: the camera at
    // 10 is merely lifted onto the floor at 16.
    EXPECT_EQ(P_CameraThinker(&p, &cam, false), c.reset);
    if (c.reset) {
      camera_t fresh{};
      // A second camera, reset from the same body, supplies the expected place, so the test need
      // not repeat how that place is worked out.
      P_ResetCamera(&p, &fresh);
      EXPECT_TRUE(cam.chase);
      EXPECT_EQ(cam.x, fresh.x);
      EXPECT_EQ(cam.y, fresh.y);
      EXPECT_EQ(cam.z, fresh.z);
      EXPECT_LT(cam.z, 96 * FRACUNIT);
    } else {
      EXPECT_EQ(cam.z, c.z);
    }
    if (c.tol == TOL_2D) {
      // In a 2D level the ceiling simply follows the top of the camera, here 10 + 16 = 26, so it
      // can never press the camera down.
      EXPECT_EQ(cam.ceilingz, cam.z + cam.height);
    }
  }
  body->player = nullptr;
  p.mo = nullptr;
}

}  // namespace
