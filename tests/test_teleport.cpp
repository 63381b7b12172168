// Teleport and mix-up moves: where the body ends, which momentum it keeps
// and what of the player's movement state is reset.
#include <gtest/gtest.h>

#include "map_fixture.h"
#include "p_teleport.h"

using namespace mapfix;

namespace {

class TeleportTest : public ::testing::Test {
 protected:
  // The strips meet at x 256, with floors at 0 and 64. Each test starts at x 100 and lands at x
  // 400, so a move changes both sector and floor height.
  StripMap map{0, 0, 256, {{256, 0, 128}, {512, 64, 256}}};
  // The player tables are global, so each slot is emptied here for the next test.
  void TearDown() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    EndCheck();
  }
};

TEST_F(TeleportTest, StoppingTeleportRelinksAndResetsTheMovement) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  mobj_t *rider = SpawnPlayer(1, 120 * U, 100 * U, 0);
  // The rider is tied to the body through its tracer and PF_CARRIED. Teleporting the carrier must
  // break the tie on the rider's side.
  P_SetTarget(&rider->tracer, body);
  players[1].pflags |= PF_CARRIED;
  body->momx = 3 * U, body->momy = 4 * U, body->momz = 2 * U;
  players[0].speed = 10 * U;
  players[0].cmomx = U;
  players[0].viewheight = 41 * U;
  P_SetMobjState(body, S_PLAY_RUN1);
  EXPECT_TRUE(P_Teleport(body, 400 * U, 128 * U, 64 * U, ANGLE_90, false, false));
  EXPECT_EQ(body->subsector->sector, map.Sector(1));
  EXPECT_EQ(body->floorz, 64 * U);
  EXPECT_EQ(body->angle, ANGLE_90);
  EXPECT_EQ(body->momx, 0);
  EXPECT_EQ(body->momy, 0);
  EXPECT_EQ(body->momz, 0);
  EXPECT_EQ(body->reactiontime, 17);
  EXPECT_EQ(players[0].speed, 0);
  EXPECT_EQ(players[0].cmomx, 0);
  // The view is placed at once for the new spot: height 64 plus the view height of 41 gives 105.
  EXPECT_EQ(players[0].viewz, 105 * U);
  EXPECT_EQ(body->state, &states[S_PLAY_STND]);
  EXPECT_FALSE(players[1].pflags & PF_CARRIED);
  P_SetTarget(&rider->tracer, nullptr);
}

TEST_F(TeleportTest, KeepingMomentumTurnsTheHorizontalSpeedOnly) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  body->momx = 3 * U, body->momy = 4 * U, body->momz = 2 * U;
  // Starts at zero so that the zero expected below shows the teleport left it alone.
  body->reactiontime = 0;
  players[0].speed = 10 * U;
  P_SetMobjState(body, S_PLAY_RUN1);
  // The expected speed is the game's approximate distance, not the exact length of 5 for sides 3
  // and 4.
  const fixed_t speed = P_AproxDistance(3 * U, 4 * U);
  // ANGLE_90 points along the y axis, so the whole horizontal speed ends up in momy and momx falls
  // to about zero.
  P_Teleport(body, 400 * U, 128 * U, 64 * U, ANGLE_90, true, true);
  EXPECT_NEAR(body->momx, 0, 256);  // the angle tables round
  EXPECT_NEAR(body->momy, speed, 16);
  EXPECT_EQ(body->momz, 2 * U);
  EXPECT_EQ(body->reactiontime, 0);
  EXPECT_EQ(players[0].speed, 10 * U);
  EXPECT_EQ(body->state, &states[S_PLAY_RUN1]);
}

TEST_F(TeleportTest, TeleportIntoATightSpotStillPlacesTheObject) {
  mobj_t *crate = Spawn(MT_GARGOYLE, 100 * U, 100 * U, 0);
  // A solid object already stands on the exact destination, so a move that had to pass a fit check
  // would be refused.
  Spawn(MT_GARGOYLE, 400 * U, 128 * U, 64 * U)->flags |= MF_SOLID;
  crate->flags |= MF_SOLID;
  EXPECT_TRUE(P_Teleport(crate, 400 * U, 128 * U, 64 * U, 0, false, false));
  EXPECT_EQ(crate->x, 400 * U);
  EXPECT_EQ(crate->subsector->sector, map.Sector(1));
}

TEST_F(TeleportTest, MixUpMovesTheStarPostAndFlagsAndLeavesTheBodyUnlinked) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  body->flags2 = MF2_TWOD | MF2_PUSHED;
  body->momx = U;
  P_MixUp(body, 400 * U, 128 * U, 64 * U, ANGLE_180, 10, 20, 30, 4, 500, ANGLE_90, MF2_OBJECTFLIP | MF2_DONTDRAW);
  EXPECT_EQ(body->x, 400 * U);
  EXPECT_EQ(body->momx, 0);
  EXPECT_EQ(body->angle, ANGLE_180);
  // Only some flags travel. MF2_TWOD is lost because the passed set lacks it, and MF2_OBJECTFLIP
  // is taken over; MF2_PUSHED stays with the body, and the passed MF2_DONTDRAW is ignored.
  EXPECT_EQ(body->flags2, MF2_OBJECTFLIP | MF2_PUSHED);
  EXPECT_EQ(players[0].starpostx, 10);
  EXPECT_EQ(players[0].starpostnum, 4);
  EXPECT_EQ(players[0].starposttime, 500u);
  EXPECT_EQ(body->reactiontime, 17);
  // The subsector can be relied on only after this call, so it is checked last.
  P_SetThingPosition(body);  // the caller links it again
  EXPECT_EQ(body->subsector->sector, map.Sector(1));
}

TEST_F(TeleportTest, MixUpOfACarrierKeepsItsRun) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  mobj_t *carried = SpawnPlayer(1, 120 * U, 100 * U, 0);
  // A tracer to the carried player marks the body as a carrier. That keeps its speed and its
  // reaction time of 3, where the test above ends with 17.
  P_SetTarget(&body->tracer, carried);
  body->reactiontime = 3;
  players[0].speed = 12 * U;
  P_MixUp(body, 400 * U, 128 * U, 64 * U, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(players[0].speed, 12 * U);
  EXPECT_EQ(body->reactiontime, 3);
  P_SetThingPosition(body);
  P_SetTarget(&body->tracer, nullptr);
}

}  // namespace
