// Sliding along walls, bouncing, blast reach and camera collision.
#include <gtest/gtest.h>

#include "map_fixture.h"
#include "p_camera.h"

using namespace mapfix;

namespace {

// Runs the movement code on small strip maps whose right and top walls stand at 512, and checks
// where things stop and what momentum they keep. SlideTest spawns an object, sets its momentum and
// moves it through MoveOrSlide or a direct call. CameraTest does the same with the global camera
// beside a player's body. Results come back in the objects and in engine globals such as
// tmhitthing and bestslideline.
class SlideTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 512, {{512, 0, 256}}};
  void TearDown() override { EndCheck(); }

  // Tries the object's momentum as the physics does; slides when blocked.
  void MoveOrSlide(mobj_t *mo) {
    // The slide runs only after a refused try, so a free move never reaches P_SlideMove.
    if (!P_TryMove(mo, mo->x + mo->momx, mo->y + mo->momy, true)) P_SlideMove(mo);
  }
};

TEST_F(SlideTest, StraightIntoAWallStopsOneThirtySecondShort) {
  mobj_t *mo = Spawn(MT_PLAYER, 256 * U, 480 * U, 0);
  mo->momy = 32 * U;
  MoveOrSlide(mo);
  // The lead edge (y + 16) was 16 units from the wall: half of the move,
  // less 0x800 of the fraction.
  EXPECT_EQ(mo->y, 480 * U + FixedMul(32 * U, FRACUNIT / 2 - 0x800));
  EXPECT_EQ(mo->x, 256 * U);
  EXPECT_EQ(mo->momy, 0);
}

TEST_F(SlideTest, DiagonalIntoAWallSlidesAlongIt) {
  mobj_t *mo = Spawn(MT_PLAYER, 256 * U, 490 * U, 0);
  mo->momx = 8 * U;
  mo->momy = 8 * U;
  MoveOrSlide(mo);
  EXPECT_EQ(mo->momy, 0);  // no momentum along the wall's normal
  EXPECT_GT(mo->momx, 0);
  EXPECT_LE(mo->momx, 8 * U);
  EXPECT_GT(mo->x, 256 * U);
  EXPECT_LE(mo->y + mo->radius, 512 * U);
}

TEST_F(SlideTest, CornerHoldsTheObjectInside) {
  mobj_t *mo = Spawn(MT_PLAYER, 490 * U, 490 * U, 0);
  // Momentum is renewed each tic because a slide drops the part that points into a wall; repeated
  // pushing would show any creep through the corner.
  for (INT32 tic = 0; tic < 10; ++tic) {
    mo->momx = 8 * U;
    mo->momy = 8 * U;
    MoveOrSlide(mo);
    EndCheck();
  }
  EXPECT_LE(mo->x + mo->radius, 512 * U);
  EXPECT_LE(mo->y + mo->radius, 512 * U);
  EXPECT_GE(mo->x, 490 * U);
}

TEST_F(SlideTest, BlockedByAnObjectSlidesAroundIt) {
  mobj_t *post = Spawn(MT_PLAYER, 300 * U, 300 * U, 0);
  // On the floor beside it: stepping onto it is too high.
  mobj_t *mo = Spawn(MT_PLAYER, 260 * U, 295 * U, 0);
  mo->momx = 16 * U;
  mo->momy = 2 * U;
  // Tried directly, not through MoveOrSlide, so that the blocker can be checked before the slide.
  // The move would leave the centres 24 apart in x, less than the two radii, 16 + 16.
  ASSERT_FALSE(P_TryMove(mo, mo->x + mo->momx, mo->y + mo->momy, true));
  ASSERT_EQ(tmhitthing, post);
  P_SlideMove(mo);
  // Wholly left of it: put against its side, the x momentum dropped.
  EXPECT_EQ(mo->momx, 0);
  EXPECT_EQ(mo->x, 300 * U - 32 * U);
  EXPECT_EQ(mo->y, 297 * U);
}

// One type with the x momentum expected after the bounce; negative means away from the right wall.
struct BounceCase {
  mobjtype_t type;
  fixed_t expect;
};

TEST_F(SlideTest, BounceDampingByType) {
  const BounceCase cases[] = {
      {MT_SHELL, -8 * U},
      {MT_THROWNBOUNCE, -FixedMul(8 * U, 0xF400)},
      {MT_THROWNGRENADE, -4 * U},
      {MT_PLAYER, -5 * U},  // 0.625
  };
  for (const BounceCase &c : cases) {
    // Its lead edge 6 units from the right wall, moving 8.
    mobj_t *mo = Spawn(c.type, 490 * U, 256 * U, 0);
    // Flags and radius are levelled so that each type meets the wall after the same 6 units.
    mo->flags &= ~(MF_NOCLIP | MF_NOCLIPTHING);
    mo->radius = 16 * U;
    mo->momx = 8 * U;
    mo->momy = 0;
    P_BounceMove(mo);
    EXPECT_EQ(mo->momx, c.expect) << c.type;
    EXPECT_EQ(mo->momy, 0) << c.type;
    // Unlinked before the next spawn at the same spot, or the old object would still stand there.
    // The sector nodes left in sector_list are then freed.
    P_UnsetThingPosition(mo);
    sector_list = P_DelSeclist(sector_list);
    EndCheck();
  }
}

TEST_F(SlideTest, BouncyLineBouncesInsteadOfSliding) {
  lines[numlines - 1].flags |= ML_BOUNCY;  // the right wall
  mobj_t *mo = Spawn(MT_PLAYER, 480 * U, 256 * U, 0);
  mo->momx = 32 * U;
  MoveOrSlide(mo);
  // 0xA000 is 0.625 of FRACUNIT, the same damping as for the player above, so 32 comes back as
  // -20.
  EXPECT_EQ(mo->momx, -FixedMul(32 * U, 0xA000));
}

TEST_F(SlideTest, BlastReachGrowsWithTheBlastObjectsScale) {
  mobj_t *spot = Spawn(MT_PLAYER, 256 * U, 256 * U, 0);
  mobj_t *source = Spawn(MT_GARGOYLE, 50 * U, 50 * U, 0);
  spot->scale = 2 * FRACUNIT;
  P_RadiusAttack(spot, source, 64 * U);
  EXPECT_EQ(bombdamage, 128 * U);
  EXPECT_EQ(bombspot, spot);
  EXPECT_EQ(bombsource, source);
}

// ---- Cameras

class CameraTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 512, {{256, 0, 256}, {512, 0, 256}}};
  mobj_t *body = nullptr;
  void SetUp() override {
    body = SpawnPlayer(0, 100 * U, 100 * U, 0);
    displayplayer = 0;
    camera = camera_t{};
    camera.chase = true;
    camera.x = 100 * U;
    camera.y = 300 * U;
    camera.z = 20 * U;
    camera.radius = 20 * U;
    camera.height = 16 * U;
    camera.subsector = R_PointInSubsector(camera.x, camera.y);
  }
  // The camera and the player table are globals that outlive the fixture, so they are cleared for
  // the next test.
  void TearDown() override {
    camera = camera_t{};
    playeringame[0] = false;
    players[0] = player_t{};
  }
};

TEST_F(CameraTest, CameraPassSectorLetsTheCameraAnywhere) {
  // The 12 goes into the top four bits. The product, 49152, is beyond INT16's 32767, hence the
  // cast.
  map.Sector(1)->special = static_cast<INT16>(12 << 12);
  map.Sector(1)->ceilingheight = 10 * U;  // far too low for the camera
  EXPECT_TRUE(P_CheckCameraPosition(300 * U, 300 * U, &camera));
  EXPECT_EQ(tmfloorz, camera.z);
  EXPECT_EQ(tmceilingz, camera.z + camera.height);
}

TEST_F(CameraTest, CameraNeverStepsUp) {
  // One fixed-point step above the camera's z is enough to stop it; a floor level with z, tried
  // below, lets it pass.
  map.Sector(1)->floorheight = camera.z + 1;
  intercept_t in{};
  in.fraction = FRACUNIT / 2;
  in.isline = true;
  in.crossed.line = map.Boundary(1);
  mapcampointer = &camera;
  // Starts above a full move's fraction, FRACUNIT, so the hit at one half counts as the nearest so
  // far.
  bestslidefrac = FRACUNIT + 1;
  EXPECT_FALSE(PTR_SlideCameraTraverse(&in));
  EXPECT_EQ(bestslideline, map.Boundary(1));
  map.Sector(1)->floorheight = camera.z;
  EXPECT_TRUE(PTR_SlideCameraTraverse(&in));
}

TEST_F(CameraTest, CameraUsesBorrowedHeights) {
  sector_t *s1 = map.Sector(1);
  // Index of sector 0, whose floor of 0 is what floorz then reports.
  s1->heightsec = 0;
  s1->floorheight = 200 * U;  // its own floor would block
  EXPECT_TRUE(P_TryCameraMove(300 * U, 300 * U, &camera));
  EXPECT_EQ(camera.x, 300 * U);
  EXPECT_EQ(camera.floorz, 0);
}

TEST_F(CameraTest, SqueezedCameraSettlesOnlyWhereItIs) {
  map.Sector(0)->ceilingheight = 30 * U;  // below the camera's top
  EXPECT_TRUE(P_TryCameraMove(110 * U, 300 * U, &camera));
  EXPECT_EQ(camera.x, 110 * U);
  EXPECT_EQ(camera.floorz, 0);
  // The ceiling is reported as 16, floor 0 plus the camera's height, not the sector's 30.
  EXPECT_EQ(camera.ceilingz, camera.height);
  // Into the next subsector it may not go.
  map.Sector(1)->ceilingheight = 30 * U;
  EXPECT_FALSE(P_TryCameraMove(300 * U, 300 * U, &camera));
  EXPECT_EQ(camera.x, 110 * U);
}

TEST_F(CameraTest, CameraMovesFreelyWithoutABody) {
  players[0].mo = nullptr;
  map.Sector(1)->ceilingheight = 0;
  EXPECT_TRUE(P_TryCameraMove(300 * U, 300 * U, &camera));
  EXPECT_EQ(camera.x, 300 * U);
  EXPECT_EQ(camera.ceilingz, 256 * U);  // the sector it left
  players[0].mo = body;
}

TEST_F(CameraTest, CameraSlidesAlongAWall) {
  camera.x = 480 * U;
  camera.y = 480 * U;
  camera.subsector = R_PointInSubsector(camera.x, camera.y);
  camera.momx = 4 * U;
  // The top edge is at 500, so 20 upward would pass the wall by 8, while 4 sideways fits: 484 + 20
  // = 504.
  camera.momy = 20 * U;
  P_SlideCameraMove(&camera);
  EXPECT_LE(camera.y + camera.radius, 512 * U);
  EXPECT_LE(camera.x + camera.radius, 512 * U);
}

}  // namespace
