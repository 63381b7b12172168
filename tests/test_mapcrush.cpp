// Refitting objects after sector heights change: riding, pushing, the fit
// test that stops a mover, and crushing.
#include <gtest/gtest.h>

#include "ffloor_fixture.h"
#include "map_fixture.h"
#include "p_camera.h"
#include "p_mobjthink.h"

using namespace mapfix;

namespace {

// Each test spawns objects in one sector with its floor at 0 and ceiling at 128, sets a new height
// directly, then calls P_CheckSector to refit what stands there.
class CrushTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 256, {{256, 0, 128}}};
  sector_t *sec = nullptr;
  void SetUp() override { sec = map.Sector(0); }
  // The camera and player slot 0 are globals that outlive the test, so they are reset here to keep
  // one test's player out of the next.
  void TearDown() override {
    EndCheck();
    camera = camera_t{};
    playeringame[0] = false;
    players[0] = player_t{};
  }
};

TEST_F(CrushTest, PushableThatNoLongerFitsStopsTheMover) {
  mobj_t *crate = Spawn(MT_GARGOYLE, 100 * U, 100 * U, 0);
  crate->flags |= MF_SOLID | MF_PUSHABLE;
  sec->ceilingheight = 30 * U;  // it is 40 tall
  EXPECT_TRUE(P_CheckSector(sec, true));
  EXPECT_TRUE(nofit);
  EXPECT_TRUE(crushchange);
  EXPECT_EQ(crate->z, 0);
  EXPECT_TRUE(sec->moved);
}

TEST_F(CrushTest, EverythingThatFitsLetsTheMoverGoOn) {
  mobj_t *crate = Spawn(MT_GARGOYLE, 100 * U, 100 * U, 0);
  // The boundary case: a gap equal to the height still counts as a fit, so nofit stays false.
  sec->ceilingheight = 40 * U;  // exactly its height
  EXPECT_FALSE(P_CheckSector(sec, false));
  EXPECT_FALSE(nofit);
  EXPECT_EQ(crate->ceilingz, 40 * U);
}

TEST_F(CrushTest, ObjectOnALoweringFloorRidesItAndTheCameraFollows) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  displayplayer = 0;
  camera.chase = true;
  camera.z = 60 * U;
  // The floor drops 8 units in one step, so the body goes from 0 to -8, the camera from 60 to 52,
  // and pmomz records the same -8.
  sec->floorheight = -8 * U;
  EXPECT_FALSE(P_CheckSector(sec, false));
  EXPECT_EQ(body->z, -8 * U);
  EXPECT_EQ(body->floorz, -8 * U);
  EXPECT_EQ(body->pmomz, -8 * U);
  EXPECT_EQ(camera.z, 52 * U);
  EXPECT_FALSE(body->eflags & MFE_ONGROUND);
}

TEST_F(CrushTest, FallingObjectIsPushedDownByTheCeiling) {
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 70 * U);
  // The player is 48 tall, so its top at 70 + 48 = 118 is over the new ceiling, and it is pushed
  // down to 100 - 48 = 52.
  sec->ceilingheight = 100 * U;
  P_CheckSector(sec, false);
  EXPECT_EQ(mo->z, 52 * U);
  EXPECT_EQ(mo->pmomz, 0);
}

TEST_F(CrushTest, NoClipHeightObjectsAreNeverMoved) {
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  mo->flags |= MF_NOCLIPHEIGHT;
  // The floor now lies above the object's feet, yet neither z nor floorz is updated.
  sec->floorheight = 20 * U;
  EXPECT_FALSE(P_CheckSector(sec, true));
  EXPECT_EQ(mo->z, 0);
  EXPECT_EQ(mo->floorz, 0);
}

TEST_F(CrushTest, FloorFarAboveTheOldOneLeavesTheObject) {
  // A 3D floor from below the object to 60 units appears: its top is more
  // than the object's height above its old floor.
  TestFFloor fixture(-200 * U, 60 * U, FOF_EXISTS | FOF_SOLID);
  ffloor_t &ff = fixture.ff;
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  // Linked only after the spawn, so the object starts with its floor at 0 and meets the 60 unit
  // rise during the check.
  sec->ffloors = &ff;
  EXPECT_FALSE(P_CheckSector(sec, true));
  EXPECT_EQ(mo->z, 0);
  EXPECT_EQ(mo->floorz, 60 * U);
  // The 3D floor belongs to a local that is destroyed before the map, so the sector must let go of
  // it first.
  sec->ffloors = nullptr;
}

TEST_F(CrushTest, CrushingLeavesNoMarkerObjectsBehind) {
  P_InitThinkers();
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  sec->ceilingheight = 30 * U;
  // Repeated so that a marker left by each check would add up.
  for (INT32 tic = 0; tic < 20; ++tic) P_CheckSector(sec, true);
  INT32 markers = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    // Only thinkers run by P_MobjThinker are mobj_t, so this test must come before the cast.
    if (th->function != P_MobjThinker) continue;
    if (reinterpret_cast<mobj_t *>(th)->type == MT_NULL) ++markers;
  }
  EXPECT_EQ(markers, 0);
  EXPECT_EQ(mo->ceilingz, 30 * U);
}

TEST(MapCrush, AttachedSectorsAreRefittedFirst) {
  // A second sector whose 3D floor is made from this one: objects in it
  // are refitted when this sector moves.
  StripMap two{0, 0, 256, {{256, 0, 128}, {512, 0, 128}}};
  sector_t *control = two.Sector(1);
  sector_t *target = two.Sector(0);
  ffloor_t ff{};
  // The 3D floor points at the control sector's own heights, so changing those moves it in the
  // target too.
  ff.bottomheight = &control->floorheight;
  ff.topheight = &control->ceilingheight;
  ff.flags = FOF_EXISTS | FOF_SOLID;
  target->ffloors = &ff;
  // Holds the target's sector number; the object at x 100 is outside the control sector and is
  // reached through this list.
  size_t attached[1] = {0};
  INT32 solid[1] = {1};
  control->attached = attached;
  control->attachedsolid = solid;
  control->numattached = 1;
  control->floorheight = -100 * U;
  control->ceilingheight = 10 * U;  // the 3D floor's top rises to 10
  mobj_t *mo = Spawn(MT_PLAYER, 100 * U, 100 * U, 0);
  EXPECT_FALSE(P_CheckSector(control, false));
  EXPECT_EQ(mo->floorz, 10 * U);
  EXPECT_TRUE(target->moved);
  // These arrays and ff are locals, so the sectors drop their pointers before the test returns.
  control->attached = nullptr;
  control->attachedsolid = nullptr;
  control->numattached = 0;
  target->ffloors = nullptr;
}

}  // namespace
