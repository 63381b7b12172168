// Scrollers, friction and pushers on a small strip level: offsets moved
// (and wrapping over very long runs), objects carried, gripped and pushed
// by exact amounts.
#include <gtest/gtest.h>

#include <climits>

#include "map_fixture.h"
#include "p_pusher.h"
#include "p_scroll.h"
#include "p_tick.h"

using namespace mapfix;

namespace {

// Objects and effects are put on the first of two 256-unit strips, and the second serves as a
// control sector or as a place with nothing in it. A test adds its effect with an Add_ function,
// runs thinkers and compares offsets or momentum with exact fixed-point values, where U is one map
// unit.
class SurfaceTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 256, {{256, 0, 128}, {512, 0, 128}}};
  sector_t *sec = nullptr, *other = nullptr;

  void SetUp() override {
    P_InitThinkers();
    sec = map.Sector(0);
    other = map.Sector(1);
  }
  void TearDown() override {
    P_InitThinkers();
    // The player slots are global, so they are emptied here; otherwise the next test would start
    // with a player whose object belongs to the old thinker list.
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    EndCheck();
  }
  INT32 SecNum(const sector_t *s) const { return static_cast<INT32>(s - sectors); }
  // Gives the first side of the line at that strip boundary, by reference, so tests can set its
  // offsets directly.
  side_t &FrontSide(INT32 strip) const { return sides[map.Boundary(strip)->sidenum[0]]; }
  static void Tics(INT32 n) {
    for (INT32 i = 0; i < n; i++) P_RunThinkers();
  }
};

// ---- Scrollers

TEST_F(SurfaceTest, ScrollingWallMovesItsOffsetsEachTic) {
  side_t &side = FrontSide(1);
  side.textureoffset = side.rowoffset = 0;
  // The -1 means no control sector, so the scroller runs at constant speed. The thing to scroll is
  // given by index, here the side's distance from the start of the array.
  Add_Scroller(sc_side, 2 * U, -U, -1, static_cast<INT32>(&side - sides), 0, 0);
  Tics(35);
  EXPECT_EQ(side.textureoffset, 70 * U);
  EXPECT_EQ(side.rowoffset, -35 * U);
}

TEST_F(SurfaceTest, OffsetsAndAccumulatorsWrapOverVeryLongRuns) {
  side_t &side = FrontSide(1);
  // Adding U passes the largest value by half a unit less one, so the sum comes round to INT32_MIN
  // + U / 2 - 1. The arithmetic has to wrap, as plain signed overflow is undefined.
  side.textureoffset = INT32_MAX - U / 2;
  Add_Scroller(sc_side, U, 0, -1, static_cast<INT32>(&side - sides), 0, 0);
  sec->floorxoffs = INT32_MAX;
  // This scroller must be added last, since the test later fetches it as thinkercap.prev, the tail
  // of the list.
  Add_Scroller(sc_floor, U, 0, -1, SecNum(sec), 1, 0);  // accelerating
  P_RunThinkers();
  EXPECT_EQ(side.textureoffset, INT32_MIN + U / 2 - 1);
  EXPECT_EQ(sec->floorxoffs, INT32_MIN + U - 1);
  // The accelerating sum itself runs round after a long time.
  auto *acc = reinterpret_cast<scroll_t *>(thinkercap.prev);
  // Putting the sum at its maximum by hand stands in for the long run; one more tic adds U and
  // wraps it.
  acc->accdx = INT32_MAX;
  P_RunThinkers();
  EXPECT_EQ(acc->accdx, INT32_MIN + U - 1);
}

TEST_F(SurfaceTest, AcceleratingFlatScrollerAddsItsSpeedEachTic) {
  sec->ceilingxoffs = sec->ceilingyoffs = 0;
  Add_Scroller(sc_ceiling, U, 2 * U, -1, SecNum(sec), 1, 0);
  Tics(3);  // 1 + 2 + 3
  // The speed grows by U a tic, so the moves are 1, 2 and 3 units; on y they are 2, 4 and 6, which
  // makes 12.
  EXPECT_EQ(sec->ceilingxoffs, 6 * U);
  EXPECT_EQ(sec->ceilingyoffs, 12 * U);
}

TEST_F(SurfaceTest, ControlledScrollerMovesOnlyWhileTheControlSectorMoves) {
  sec->floorxoffs = 0;
  Add_Scroller(sc_floor, U / 2, 0, SecNum(other), SecNum(sec), 0, 0);
  Tics(5);
  EXPECT_EQ(sec->floorxoffs, 0);
  // The height change since the last tic drives the scroller: 8 units times a speed of one half
  // moves the offset by 4. Once the sector rests, the change is 0 and the offset stays.
  other->floorheight += 8 * U;
  P_RunThinkers();
  EXPECT_EQ(sec->floorxoffs, 4 * U);  // speed times the change
  Tics(5);
  EXPECT_EQ(sec->floorxoffs, 4 * U);
  other->floorheight -= 8 * U;
}

TEST_F(SurfaceTest, CarrierMovesWhatRestsOnItAndMarksItWhenExclusive) {
  mobj_t *crate = Spawn(MT_GARGOYLE, 100 * U, 100 * U, 0);
  mobj_t *body = SpawnPlayer(0, 150 * U, 100 * U, 0);
  mobj_t *flier = Spawn(MT_GARGOYLE, 200 * U, 100 * U, 0);
  // All three stand at floor height, so the missing gravity alone keeps this one from being
  // carried.
  flier->flags |= MF_NOGRAVITY;
  Add_Scroller(sc_carry, U, -U, -1, SecNum(sec), 0, 1);
  P_RunThinkers();
  EXPECT_EQ(crate->momx, U);
  EXPECT_EQ(crate->momy, -U);
  EXPECT_TRUE(crate->flags2 & MF2_PUSHED);
  EXPECT_EQ(body->momx, U);
  // A carried player also gets the conveyor part of the momentum, scaled by 0xE800 / 0x10000,
  // about 0.906.
  EXPECT_EQ(players[0].cmomx, FixedMul(U, 0xE800));
  EXPECT_EQ(flier->momx, 0);
  // Marked, a second exclusive carrier leaves them alone.
  P_RunThinkers();
  EXPECT_EQ(crate->momx, U);
}

// ---- Friction

TEST_F(SurfaceTest, FrictionGripsObjectsOnTheFloorWhileTheSpecialAllowsIt) {
  mobj_t *onfloor = Spawn(MT_GARGOYLE, 100 * U, 100 * U, 0);
  mobj_t *above = Spawn(MT_GARGOYLE, 150 * U, 100 * U, 32 * U);
  // Both start from the normal value, so a difference afterwards was made by the friction thinker.
  onfloor->friction = above->friction = ORIG_FRICTION;
  Add_Friction(0xF000, 0x4000, SecNum(sec), -1);
  sec->special = 0;
  P_RunThinkers();
  EXPECT_EQ(onfloor->friction, ORIG_FRICTION);
  // The thinker stays in the list throughout; the value 1 above the low eight bits of the special
  // is what lets it act.
  sec->special = 1 << 8;
  P_RunThinkers();
  EXPECT_EQ(onfloor->friction, 0xF000);
  EXPECT_EQ(onfloor->movefactor, 0x4000);
  EXPECT_EQ(above->friction, ORIG_FRICTION);
  // A grippier thinker wins; a slipperier one does not undo it.
  Add_Friction(0xE000, 0x2000, SecNum(sec), -1);
  // A lower number grips more: 0xE000 beats the 0xF000 already set, and 0xF800, though it runs
  // last, must not raise it again.
  Add_Friction(0xF800, 0x1000, SecNum(sec), -1);
  P_RunThinkers();
  EXPECT_EQ(onfloor->friction, 0xE000);
  sec->special = 0;
}

// ---- Pushers

TEST_F(SurfaceTest, WindAndCurrentPushByTheExactAmount) {
  struct Case {
    INT32 type;
    fixed_t z;
    fixed_t momx;  // the push expected on x
  };
  // One unit of strength adds 512 to the momentum, so 64 units give 32768, half a map unit per
  // tic, and the halved wind gives 16384.
  const Case cases[] = {
      {p_wind, 0, 32 * 512},          // on the floor: half of 64 units
      {p_wind, 16 * U, 64 * 512},     // in the air: full
      {p_current, 0, 64 * 512},       // on the floor: full
      {p_current, 16 * U, 0},         // a current ignores what is not on the floor
  };
  sec->special = 2 << 8;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type * 100 + c.z / U);
    // The pusher of the previous row must go, or its push would be added to this one.
    P_InitThinkers();
    mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, c.z);
    Add_Pusher(c.type, 64 * U, 0, nullptr, SecNum(sec), -1, 0, 0);
    P_RunThinkers();
    EXPECT_EQ(body->momx, c.momx);
    EXPECT_EQ(body->momy, 0);
    EXPECT_EQ(players[0].cmomx, FixedMul(c.momx, 0xE800));
    P_RemoveMobj(body);
  }
  sec->special = 0;
}

TEST_F(SurfaceTest, UpdraftsAndDowndraftsChangeVerticalSpeed) {
  sec->special = 3 << 8;
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  Add_Pusher(p_upcurrent, 3 * U, 4 * U, nullptr, SecNum(sec), -1, 0, 0);
  P_RunThinkers();
  // The distance function is an estimate, so the expected push is worked out with it and not with
  // the true length of 5.
  const fixed_t magnitude = P_AproxDistance(3, 4) << 9;
  EXPECT_EQ(body->momz, magnitude);
  Add_Pusher(p_downwind, 3 * U, 4 * U, nullptr, SecNum(sec), -1, 0, 0);
  P_RunThinkers();
  // The up-current is still in the list and pushes a second time: magnitude twice upward, less the
  // half that the down-wind takes off.
  EXPECT_EQ(body->momz, 2 * magnitude - magnitude / 2);  // down-wind halves on the floor
  sec->special = 0;
}

TEST_F(SurfaceTest, PusherActsOnlyWhileItsSectorSpecialAllows) {
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  // The pusher is sound and the player stands in its sector, so a momentum of 0 shows that the
  // special alone held it back.
  sec->special = 1 << 8;  // friction only
  Add_Pusher(p_current, 64 * U, 0, nullptr, SecNum(sec), -1, 0, 0);
  P_RunThinkers();
  EXPECT_EQ(body->momx, 0);
  sec->special = 0;
}

TEST_F(SurfaceTest, SecondExclusivePusherLeavesAPushedObjectAlone) {
  sec->special = 2 << 8;
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  // Thinkers run in the order they were added. This one pushes along x and marks the player; the
  // next would push along y but finds the mark, so momy stays 0.
  Add_Pusher(p_current, 64 * U, 0, nullptr, SecNum(sec), -1, 1, 0);
  Add_Pusher(p_current, 0, 64 * U, nullptr, SecNum(sec), -1, 1, 0);
  P_RunThinkers();
  EXPECT_EQ(body->momx, 64 * 512);
  EXPECT_EQ(body->momy, 0);
  EXPECT_TRUE(body->flags2 & MF2_PUSHED);
  sec->special = 0;
}

class PointPusherTest : public SurfaceTest {
 protected:
  // A point source carries its settings in ordinary object fields: the angle gives the radius and
  // the health holds the options. It must exist before Add_Pusher, which takes a pointer to it.
  mobj_t *Source(mobjtype_t type, INT32 options) {
    mobj_t *src = Spawn(type, 128 * U, 128 * U, 0);
    src->angle = ANGLE_90;  // a radius of 90 units
    src->health = options;
    return src;
  }
};

TEST_F(PointPusherTest, PushesAwayAndPullsInByTheDistanceLeft) {
  sec->special = 2 << 8;
  struct Case {
    mobjtype_t type;
    fixed_t momx;
  };
  for (const Case &c : {Case{MT_PUSH, 8192}, Case{MT_PULL, -8192}}) {
    SCOPED_TRACE(c.type);
    P_InitThinkers();
    mobj_t *src = Source(c.type, 0);
    // At 64 units the player is inside the radius of 90. East of the source, being pushed away
    // means positive x and being pulled in means negative x.
    mobj_t *body = SpawnPlayer(0, 192 * U, 128 * U, 0);  // 64 units east
    Add_Pusher(p_push, 64 * U, 0, src, SecNum(sec), -1, 0, 0);
    P_RunThinkers();
    // (64 - 64 / 2) * 256: an eighth of a unit.
    EXPECT_NEAR(body->momx, c.momx, 1);
    EXPECT_NEAR(body->momy, 0, 8);  // the angle tables round
    // Both objects are removed before the next round, so the source of one type can't act
    // alongside the other.
    P_RemoveMobj(body);
    P_RemoveMobj(src);
  }
  sec->special = 0;
}

TEST_F(PointPusherTest, ObjectAtTheSourceItselfIsNotPushed) {
  sec->special = 2 << 8;
  for (INT32 options : {0, 1, 3}) {
    SCOPED_TRACE(options);
    P_InitThinkers();
    mobj_t *src = Source(MT_PUSH, options);
    // Player and source share a position, so the distance is 0 and there is no direction to push
    // in, although the strength would be at its greatest. Momentum must stay 0 on all three axes.
    mobj_t *body = SpawnPlayer(0, 128 * U, 128 * U, 0);
    Add_Pusher(p_push, 64 * U, 0, src, SecNum(sec), -1, 0, 0);
    P_RunThinkers();
    EXPECT_EQ(body->momx, 0);
    EXPECT_EQ(body->momy, 0);
    EXPECT_EQ(body->momz, 0);
    P_RemoveMobj(body);
    P_RemoveMobj(src);
  }
  sec->special = 0;
}

TEST_F(PointPusherTest, OnlyPlayersArePushedButExclusiveMarksEveryone) {
  sec->special = 2 << 8;
  mobj_t *src = Source(MT_PUSH, 0);
  // The crate is 32 units from the source, well within its radius, so it isn't spared for being
  // too far away.
  mobj_t *crate = Spawn(MT_GARGOYLE, 160 * U, 128 * U, 0);
  Add_Pusher(p_push, 64 * U, 0, src, SecNum(sec), -1, 1, 0);
  P_RunThinkers();
  EXPECT_EQ(crate->momx, 0);
  EXPECT_TRUE(crate->flags2 & MF2_PUSHED);
  // The lookup goes by sector: it returns the source standing in the first strip and null for the
  // second, which has none.
  EXPECT_EQ(P_GetPushThing(static_cast<UINT32>(SecNum(sec))), src);
  EXPECT_EQ(P_GetPushThing(static_cast<UINT32>(SecNum(other))), nullptr);
  sec->special = 0;
}

}  // namespace
