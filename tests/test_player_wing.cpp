// The west wing of the player proving ground: the 2D section and its
// movement rules, the springs of every kind, a scrolling wall carrying its
// climber, and water, quicksand and a bouncy block built by the level's
// own 3D floors.
#include <gtest/gtest.h>

#include "m_fixed.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "player_fixture.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "tables.h"

namespace {

using namespace playertest;
using namespace playerlevel;

mobj_t *Place(mobj_t *mo, INT32 x, INT32 y, fixed_t z) {
  P_UnsetThingPosition(mo);
  mo->x = x * U;
  mo->y = y * U;
  P_SetThingPosition(mo);
  mo->z = z;
  mo->momx = mo->momy = mo->momz = 0;
  return mo;
}

// ---- The 2D section

class TwoD : public OnProvingGround {
 protected:
  void SetUp() override {
    Load(TWOD.MidX(), TWOD.MidY());
    if (IsSkipped()) return;
    Tics(Cmd());  // the section's special runs its executors
    ASSERT_TRUE(body->flags2 & MF2_TWOD);
    body->momx = body->momy = body->momz = 0;
  }
};

TEST_F(TwoD, WalkingInFromTheWingTurnsTwoDOn) {
  Load(TWOD.MidX(), ANNEX.y1 + 24, 270);
  if (IsSkipped()) return;
  const ticcmd_t south = Cmd(50, 0, 0, static_cast<INT16>(ANGLE_270 >> 16));
  Tics(Cmd(0, 0, 0, south.angleturn));
  EXPECT_FALSE(body->flags2 & MF2_TWOD) << "the wing is 3D";
  INT32 tics = 0;
  while (!(body->flags2 & MF2_TWOD) && tics < 70) {
    Tics(south);
    tics++;
  }
  EXPECT_TRUE(body->flags2 & MF2_TWOD);
  EXPECT_LT(body->y, TWOD.y2 * U) << "only once inside the section";
}

TEST_F(TwoD, SideMovesFaceAndPushAlongTheLineOnly) {
  const INT32 push = p->accelstart * p->thrustfactor * 50;  // from a standstill
  struct Case {
    INT8 side;
    angle_t facing;
    fixed_t momx;
  } cases[] = {{50, 0, P_ReturnThrustX(nullptr, 0, push)}, {-50, ANGLE_180, P_ReturnThrustX(nullptr, ANGLE_180, push)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.side));
    body->angle = ANGLE_90;
    body->momx = body->momy = 0;
    Think(Cmd(0, c.side));
    EXPECT_EQ(body->angle, c.facing);
    EXPECT_EQ(body->momx, c.momx);
    EXPECT_EQ(body->momy, 0);
  }
  body->momx = 0;
  Think(Cmd(50));
  EXPECT_EQ(body->momx, 0) << "a forward move pushes nothing in 2D";
  EXPECT_EQ(body->momy, 0);
}

TEST_F(TwoD, ThrustStopsAtTheFullTopSpeedOfATwoDBody) {
  // The two-thirds cut of a 2D level's top speed is not for a 2D body on a
  // 3D level.
  const fixed_t top = p->normalspeed;
  for (INT32 i = 0; i < 400 && body->momx < top; i++) Think(Cmd(0, 50));
  EXPECT_GE(body->momx, top);
  const fixed_t reached = body->momx;
  Think(Cmd(0, 50));
  EXPECT_EQ(body->momx, reached) << "no thrust at or past the top speed";
  EXPECT_EQ(body->momy, 0);
}

TEST_F(TwoD, AJumpRisesATenthFaster) {
  Think(Cmd(0, 0, BT_JUMP));
  EXPECT_EQ(body->momz, FixedMul(p->jumpfactor + p->jumpfactor / 10, 0x9C000));
}

TEST_F(TwoD, AGlideIntoTheCliffGrabsIt) {
  Place(body, TWOD.x1 + 30, TWOD.MidY(), 100 * U);
  body->angle = ANGLE_180;
  p->charability = CA_GLIDEANDCLIMB;
  p->pflags |= PF_GLIDING | PF_JUMPDOWN;
  p->glidetime = 0;
  Think(Cmd(0, 0, BT_JUMP));
  EXPECT_EQ(p->climbing, 5);
  EXPECT_EQ(body->momx, 0);
  EXPECT_EQ(body->momy, 0);
  EXPECT_EQ(body->momz, 0);
  EXPECT_EQ(body->x, (TWOD.x1 + 30) * U) << "the test move is undone";

  // The same glide away from the cliff grabs nothing.
  Place(body, TWOD.x1 + 30, TWOD.MidY(), 100 * U);
  body->angle = 0;
  p->climbing = 0;
  p->pflags |= PF_GLIDING | PF_JUMPDOWN;
  Think(Cmd(0, 0, BT_JUMP));
  EXPECT_EQ(p->climbing, 0);
  EXPECT_GT(body->momx, 0);
}

// ---- Springs

class Springs : public OnProvingGround {
 protected:
  void SetUp() override { Load(SPRINGS.MidX(), SPRINGS.y1 + 40); }

  mobj_t *SpringAt(INT32 x) {
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
      if (th->function != P_MobjThinker) continue;
      mobj_t *mo = reinterpret_cast<mobj_t *>(th);
      if ((mo->flags & MF_SPRING) && mo->x == x * U && mo->y == SPRING_ROW_Y * U) return mo;
    }
    return nullptr;
  }
};

TEST_F(Springs, EachKindLaunchesByItsOwnSpeeds) {
  for (const SpringSpot &spot : SPRING_ROW) {
    SCOPED_TRACE(spot.what);
    mobj_t *spring = SpringAt(spot.x);
    ASSERT_NE(spring, nullptr);
    const mobjinfo_t &info = mobjinfo[spring->type];
    ASSERT_EQ(spring->angle, FixedAngle(spot.angle * U));
    // Standing beside it, pushing nothing, facing east.
    Place(body, spot.x + 8, SPRING_ROW_Y, spring->z + spring->height);
    body->angle = 0;
    p->cmd = Cmd();
    p->pflags = PF_JUMPED | PF_SPINNING;
    P_DoSpring(spring, body);
    EXPECT_EQ(body->momz, info.mass);
    EXPECT_EQ(body->z, spring->z + spring->height + 1);
    EXPECT_EQ(body->state, &states[S_PLAY_SPRING]);
    EXPECT_FALSE(p->pflags & (PF_JUMPED | PF_SPINNING)) << "the launch resets the player";
    EXPECT_EQ(spring->state, &states[info.raisestate]);
    EXPECT_TRUE(spring->flags & MF_SOLID) << "solid again after the launch";
    if (info.damage) {
      // A diagonal spring centres the body and sends it its own way.
      EXPECT_EQ(body->x, spring->x);
      EXPECT_EQ(body->y, spring->y);
      EXPECT_EQ(body->momx, P_ReturnThrustX(nullptr, spring->angle, info.damage));
      EXPECT_EQ(body->momy, P_ReturnThrustY(nullptr, spring->angle, info.damage));
      EXPECT_EQ(body->angle, spring->angle) << "a player pushing nothing turns with it";
    } else {
      EXPECT_EQ(body->momx, 0);
      EXPECT_EQ(body->momy, 0);
      EXPECT_EQ(body->angle, 0u);
    }
  }
}

TEST_F(Springs, FallingOntoEachOneLaunchesIt) {
  for (const SpringSpot &spot : SPRING_ROW) {
    SCOPED_TRACE(spot.what);
    mobj_t *spring = SpringAt(spot.x);
    ASSERT_NE(spring, nullptr);
    const mobjinfo_t &info = mobjinfo[spring->type];
    Place(body, spot.x, SPRING_ROW_Y, spring->z + spring->height + 4 * U);
    body->momz = -6 * U;
    p->pflags = 0;
    P_SetPlayerMobjState(body, S_PLAY_FALL1);
    bool sprung = false;
    for (INT32 i = 0; i < 10 && !sprung; i++) {
      Tics(Cmd());
      sprung = body->state == &states[S_PLAY_SPRING];
    }
    ASSERT_TRUE(sprung);
    // One tic of gravity at most has acted on the launch.
    EXPECT_LE(body->momz, info.mass);
    EXPECT_GT(body->momz, info.mass - 2 * U);
    const fixed_t along = R_PointToDist2(0, 0, body->momx, body->momy);
    if (info.damage) {
      EXPECT_GT(along, info.damage - 2 * U);
      EXPECT_LE(along, info.damage + U);
      EXPECT_GT(body->momy, 0) << "sent north";
    } else {
      EXPECT_EQ(along, 0);
    }
  }
}

// ---- A scrolling wall

class ScrollingWall : public OnProvingGround {
 protected:
  void SetUp() override { Load(SCROLL_WALL.MidX(), SCROLL_WALL.y2 - 40, 90); }

  INT32 WallLine() const {
    for (size_t i = 0; i < static_cast<size_t>(numlines); i++)
      if (lines[i].special == 505) return static_cast<INT32>(i);
    return -1;
  }

  // Glides north into the scrolling face until the press into it is over.
  void GrabTheWall() {
    p->charability = CA_GLIDEANDCLIMB;
    Place(body, SCROLL_WALL.MidX(), SCROLL_WALL.y2 - 40, 100 * U);
    body->angle = ANGLE_90;
    p->pflags |= PF_JUMPED;
    const INT16 north = static_cast<INT16>(ANGLE_90 >> 16);
    for (INT32 i = 0; i < 20 && p->climbing != 1; i++) Tics(Cmd(0, 0, BT_JUMP, north));
    ASSERT_EQ(p->climbing, 1);
  }
};

TEST_F(ScrollingWall, AGrabRemembersTheWallAndItCarriesTheClimber) {
  GrabTheWall();
  if (HasFatalFailure()) return;
  const INT32 wall = WallLine();
  ASSERT_GE(wall, 0);
  EXPECT_EQ(p->lastlinehit, wall);
  EXPECT_EQ(p->lastsidehit, lines[wall].sidenum[0]);

  // Along the wall (from its second corner toward its first) and up, by
  // the scroller's amounts.
  const line_t &face = lines[wall];
  const angle_t along = R_PointToAngle2(face.v2->x, face.v2->y, face.v1->x, face.v1->y);
  const INT16 north = static_cast<INT16>(ANGLE_90 >> 16);
  Think(Cmd(0, 0, 0, north));
  EXPECT_EQ(p->climbing, 1);
  EXPECT_EQ(body->momz, SCROLL_WALL_DY * U);
  EXPECT_EQ(body->momx, P_ReturnThrustX(nullptr, along, SCROLL_WALL_DX * U));
  EXPECT_EQ(body->momy, P_ReturnThrustY(nullptr, along, SCROLL_WALL_DX * U));
  EXPECT_GT(body->momx, 0) << "east";

  // Climbing up adds the wall's rise to the climb (of 5 units, less the
  // half unit a clinging body slows by).
  Think(Cmd(50, 0, 0, north));
  EXPECT_EQ(body->momz, 5 * U - U / 2 + SCROLL_WALL_DY * U);
}

TEST_F(ScrollingWall, AForgottenWallCarriesNothing) {
  GrabTheWall();
  if (HasFatalFailure()) return;
  // A wall index the 16-bit fields could not hold is stored as none.
  p->lastlinehit = p->lastsidehit = -1;
  body->momx = body->momy = body->momz = 0;
  Think(Cmd(0, 0, 0, static_cast<INT16>(ANGLE_90 >> 16)));
  EXPECT_EQ(p->climbing, 1);
  EXPECT_EQ(body->momz, 0);
  EXPECT_EQ(body->momx, 0);
}

// ---- Water, quicksand and a bouncy block

class Floors : public OnProvingGround {};

TEST_F(Floors, TheWaterRoomPutsThePlayerUnderWater) {
  Load(WATER.MidX(), WATER.MidY());
  if (IsSkipped()) return;
  Tics(Cmd());
  EXPECT_TRUE(body->eflags & MFE_UNDERWATER);
  EXPECT_GT(p->powers[pw_underwater], 0) << "the air timer runs";
  Think(Cmd(0, 0, BT_JUMP));
  EXPECT_EQ(body->momz, 373795) << "9.75 units times 117/200";
}

TEST_F(Floors, QuicksandSwallowsAndDrags) {
  Load(QUICKSAND.MidX(), QUICKSAND.MidY());
  if (IsSkipped()) return;
  ASSERT_TRUE(P_InQuicksand(body));
  Place(body, QUICKSAND.MidX(), QUICKSAND.MidY(), 40 * U);
  body->momx = 8 * U;
  Think(Cmd());
  // Half the master line's 70 units across, over a second; half the speed
  // for its 32 units up over 64.
  EXPECT_EQ(body->z, 40 * U - FixedDiv(QUICKSAND_LINE_DX * U / 2, 35 * U));
  EXPECT_EQ(body->momx, FixedMul(8 * U, QUICKSAND_LINE_DY * U / 64));

  Place(body, QUICKSAND.MidX(), QUICKSAND.MidY(), 40 * U);
  Think(Cmd(0, 0, BT_JUMP));
  EXPECT_EQ(body->momz, 0x4E000) << "the quicksand jump";

  Place(body, QUICKSAND.MidX(), QUICKSAND.MidY(), 0);
  Think(Cmd());
  EXPECT_EQ(body->z, 0) << "never below the floor";
}

TEST_F(Floors, TheBouncyBlockGivesBackALanding) {
  Load(BOUNCY.MidX(), BOUNCY.MidY());
  if (IsSkipped()) return;
  Place(body, BOUNCY.MidX(), BOUNCY.MidY(), (BOUNCY_TOP + 2) * U);
  body->momz = -10 * U;
  Think(Cmd());
  EXPECT_EQ(body->momz, 10 * U);
  EXPECT_EQ(body->z, (BOUNCY_TOP + 2) * U);
}

}  // namespace
