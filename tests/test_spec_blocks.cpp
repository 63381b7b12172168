// Question blocks, spikes, stompers, laser and blinking blocks on a strip
// level whose control sectors stand next to the sectors they act in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "map_fixture.h"
#include "p_ffloor.h"
#include "p_floor.h"
#include "p_laser.h"
#include "p_retroblock.h"
#include "p_specsearch.h"
#include "p_specalloc.h"
#include "p_specsetup.h"
#include "p_spikes.h"
#include "p_tick.h"
#include "tag_chains.h"
#include "support/thinker_count.h"

using namespace thinkercount;

using namespace mapfix;

namespace {

// Starts block effects by hand on a two-strip map and checks, tic by tic, what they do to heights,
// objects and health. A test sets up a thinker or calls an EV_ function, runs the thinker list
// through Tics, then reads the sectors and players back. The master line and the room share one
// tag, which ties an effect's line to the place it acts in. Thinkers, players and leveltime are
// global, so the fixture resets them around a test.
constexpr INT16 AREATAG = 9;

// Strip 0 is the room (floor 0, ceiling 512); strip 1 a block's control
// sector (64 to 128), whose line (Boundary 1) is the master line.
class BlockTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 256, {{256, 0, 512}, {384, 64, 128}}};
  sector_t *room = nullptr, *control = nullptr;
  line_t *master = nullptr;

  void SetUp() override {
    P_InitThinkers();
    room = map.Sector(0);
    control = map.Sector(1);
    master = map.Boundary(1);
    master->tag = AREATAG;
    tagchains::Tag(&sectors[0], AREATAG);
    leveltime = 0;
  }
  void TearDown() override {
    P_InitThinkers();
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    EndCheck();
  }
  static void Tics(INT32 n) {
    for (INT32 i = 0; i < n; i++) {
      P_RunThinkers();
      leveltime++;
    }
  }
  // Health is kept on both the body and the player and counts one more than the rings, so both
  // copies must start equal.
  mobj_t *Player(INT32 n, fixed_t x, fixed_t z) {
    mobj_t *mo = SpawnPlayer(n, x, 100 * U, z);
    mo->health = players[n].health = 11;  // ten rings
    return mo;
  }
};

// ---- Question blocks

TEST_F(BlockTest, QuestionBlockPopsItsRingRisesAndSettles) {
  mobj_t *body = Player(0, 100 * U, 30 * U);
  mobj_t *ring = Spawn(MT_RING, 320 * U, 100 * U, 80 * U);  // inside the block
  ASSERT_EQ(SearchRetroNode(control->touching_thinglist), ring);
  ASSERT_EQ(EV_RetroBlock(control, room, 128 * U, body), 1);
  EXPECT_EQ(players[0].health, 12);  // the hitter collected it
  EXPECT_EQ(EV_RetroBlock(control, room, 128 * U, body), 0);  // still moving
  fixed_t highest = 0;
  // The limit of 40 tics lets a block that fails to settle fail the checks below instead of
  // hanging the test. The peak is sampled after a tic because the block ends at its rest height
  // again: 128 + 32 = 160, then back to 128.
  for (INT32 i = 0; i < 40 && CountThinkers(T_RetroBlock); i++) {
    Tics(1);
    highest = std::max(highest, control->ceilingheight);
  }
  EXPECT_EQ(highest, 160 * U);  // 32 units above its rest
  EXPECT_EQ(CountThinkers(T_RetroBlock), 0u);
  EXPECT_EQ(control->floorheight, 64 * U);
  EXPECT_EQ(control->ceilingheight, 128 * U);
  EXPECT_EQ(control->floorthinker, nullptr);
  EXPECT_EQ(control->ceilingthinker, nullptr);
}

// The hit breaks the box, which takes it out of the level: it must not be
// linked back into the sectors it was in.
TEST_F(BlockTest, QuestionBlockMonitorBrokenByTheHitIsNotPutBack) {
  mobj_t *body = Player(0, 100 * U, 30 * U);
  mobj_t *box = P_SpawnMobj(320 * U, 100 * U, 80 * U, MT_SUPERRINGBOX);
  ASSERT_NE(box, nullptr);
  P_SetTarget(&body->tracer, box);  // held, so its record outlives the removal
  ASSERT_EQ(EV_RetroBlock(control, room, 128 * U, body), 1);
  EXPECT_TRUE(P_MobjWasRemoved(box));
  // A sector keeps two lists, thinglist for objects whose origin lies in it and touching_thinglist
  // for those overlapping it. A wrong relink could show up in either one, in either sector.
  for (const sector_t *sec : {room, control}) {
    for (const mobj_t *mo = sec->thinglist; mo; mo = mo->snext) EXPECT_NE(mo, box);
    for (const msecnode_t *node = sec->touching_thinglist; node; node = node->sectornext) EXPECT_NE(node->thing, box);
  }
  EXPECT_EQ(CountThinkers(T_RetroBlock), 1u);  // the block still jumps
  P_SetTarget(&body->tracer, nullptr);
}

// The return value of 1 means that the hit was taken, not that the block moves; the missing
// thinker tells the two apart.
TEST_F(BlockTest, EmptyQuestionBlockOnlySounds) {
  mobj_t *body = Player(0, 100 * U, 30 * U);
  EXPECT_EQ(EV_RetroBlock(control, room, 128 * U, body), 1);
  EXPECT_EQ(CountThinkers(T_RetroBlock), 0u);
  EXPECT_EQ(control->ceilingheight, 128 * U);
}

TEST_F(BlockTest, EmblemWithoutAPlacementPopsNoToken) {
  mobj_t *body = Player(0, 100 * U, 30 * U);
  mobj_t *emblem = Spawn(MT_EMMY, 320 * U, 100 * U, 80 * U);
  emblem->flags &= ~MF_SHOOTABLE;
  emblem->spawnpoint = nullptr;
  EXPECT_EQ(EV_RetroBlock(control, room, 128 * U, body), 1);
  EXPECT_EQ(emblem->tracer, nullptr);
  // Moved to the block's top over the room, and linked there.
  EXPECT_EQ(emblem->z, 128 * U);
  EXPECT_EQ(emblem->subsector->sector, room);
}

// The objects share y 100, so x alone decides here. The fog at 300 lies furthest west and would
// win if effects counted; the ring at 360 is chosen until one at 320 appears.
TEST_F(BlockTest, ChooserPrefersTheWesternmostOrSouthernmostObject) {
  mobj_t *east = Spawn(MT_RING, 360 * U, 100 * U, 80 * U);
  Spawn(MT_TFOG, 300 * U, 100 * U, 80 * U);  // effects are never held
  EXPECT_EQ(SearchRetroNode(control->touching_thinglist), east);
  mobj_t *west = Spawn(MT_RING, 320 * U, 100 * U, 80 * U);
  EXPECT_EQ(SearchRetroNode(control->touching_thinglist), west);
}

// ---- Spikes

TEST_F(BlockTest, SpikeFloorHurtsForThirtyFiveTicsAndLeavesNoMarkers) {
  mobj_t *body = Player(0, 100 * U, 0);
  room->specialflags = SECSPEC_FLOOR;
  // The second argument is the number of the sector whose floor flag and heights count. Here 0 is
  // the room itself, so its own floor hurts.
  P_AddSpikeThinker(room, 0);
  Tics(35);
  EXPECT_LT(players[0].health, 11);
  EXPECT_GT(players[0].powers[pw_flashing], 0);
  EXPECT_EQ(CountMobjsOfType(MT_NULL), 0u);
  EXPECT_NE(body->z, 0);  // knocked off the spikes
}

TEST_F(BlockTest, SpikesSpareABodyMovingAwayAndHurtOnlyTheFirstBody) {
  room->specialflags = SECSPEC_FLOOR;
  P_AddSpikeThinker(room, 0);
  mobj_t *jumper = Player(0, 100 * U, 0);
  jumper->momz = 4 * U;
  Tics(1);
  EXPECT_EQ(players[0].health, 11);
  jumper->momz = 0;
  Player(1, 150 * U, 0);
  Tics(1);
  // One body is hurt a tic, the first one the sector's list holds.
  EXPECT_EQ((players[0].health < 11) + (players[1].health < 11), 1);
}

TEST_F(BlockTest, SpikeBlockHurtsFromItsTop) {
  // No 3D floor is added to the room: the thinker takes the surface from the control sector, whose
  // ceiling of 128 is the block's top. The player stands at that height but inside the room.
  control->specialflags = SECSPEC_FLOOR;
  P_AddSpikeThinker(room, static_cast<INT32>(control - sectors));
  Player(0, 100 * U, 128 * U);  // standing on the top of the block
  Tics(1);
  EXPECT_LT(players[0].health, 11);
}

// ---- Stompers

TEST_F(BlockTest, StomperFallsOnANearPlayerRestsAndRises) {
  // The thinker is filled in by hand, as level set-up would do it. vars[2] is the state: 0
  // waiting, -1 falling, 1 resting or rising. vars[3] holds the tics left to rest, and vars[4] and
  // vars[5] the heights to return to.
  auto *stomp = P_NewSpecialThinker<levelspecial_t>(T_StomperSector);
  stomp->sourceline = master;
  stomp->sector = control;
  stomp->vars[0] = AREATAG;
  stomp->vars[1] = 10 * U;
  stomp->vars[3] = 1;
  stomp->vars[4] = control->floorheight;
  stomp->vars[5] = control->ceilingheight;
  control->floorthinker = control->ceilingthinker = stomp;
  Tics(5);
  EXPECT_EQ(stomp->vars[2], 0);  // nobody near
  mobj_t *far = Player(0, 10 * U, 0);
  P_AddThinker(&far->thinker);  // the stomper looks among the level's objects
  Tics(2);
  EXPECT_EQ(stomp->vars[2], 0);
  P_TeleportMove(far, room->soundorg.x, room->soundorg.y, 0);
  Tics(1);
  EXPECT_EQ(stomp->vars[2], -1);
  INT32 fell = 0;
  while (stomp->vars[2] < 0 && fell < 100) Tics(1), fell++;
  EXPECT_EQ(stomp->vars[2], 1);
  EXPECT_EQ(stomp->vars[3], 35);
  const fixed_t bottom = control->floorheight;
  // The rest lasts 35 tics, so after 34 the block must still lie where it landed.
  Tics(34);
  EXPECT_EQ(control->floorheight, bottom);  // resting
  for (INT32 i = 0; i < 200 && stomp->vars[2] > 0; i++) Tics(1);
  EXPECT_EQ(stomp->vars[2], 0);
  EXPECT_EQ(control->floorheight, 64 * U);
}

// ---- Laser and blinking blocks

TEST_F(BlockTest, LaserBlinksAndHurtsEveryShootableInsideEachTic) {
  auto *flash = P_NewSpecialThinker<laserflash_t>(T_LaserFlash);
  flash->sector = room;
  flash->controlsector = control;
  flash->sourceline = master;
  mobj_t *a = Spawn(MT_GARGOYLE, 100 * U, 100 * U, 70 * U);
  mobj_t *b = Spawn(MT_GARGOYLE, 150 * U, 100 * U, 70 * U);
  mobj_t *below = Spawn(MT_GARGOYLE, 200 * U, 100 * U, 0);
  for (mobj_t *mo : {a, b, below}) {
    mo->flags |= MF_SHOOTABLE;
    mo->health = 1000;
  }
  Tics(1);
  ASSERT_NE(flash->ffloor, nullptr);
  // Comparing with the tic before, rather than with a fixed value, keeps the check true whichever
  // phase the blinking starts in.
  const bool drawn = flash->ffloor->flags & FOF_RENDERALL;
  Tics(1);
  EXPECT_NE(static_cast<bool>(flash->ffloor->flags & FOF_RENDERALL), drawn);
  EXPECT_LT(a->health, 1000);
  EXPECT_LT(b->health, 1000);
  EXPECT_EQ(below->health, 1000);
}

TEST_F(BlockTest, LaserSurvivesKillingEveryoneInside) {
  auto *flash = P_NewSpecialThinker<laserflash_t>(T_LaserFlash);
  flash->sector = room;
  flash->controlsector = control;
  flash->sourceline = master;
  std::vector<mobj_t *> inside;
  for (INT32 x : {40, 80, 120, 160}) {
    mobj_t *mo = P_SpawnMobj(x * U, 100 * U, 70 * U, MT_BLUECREEPER);
    ASSERT_NE(mo, nullptr);
    mo->health = 1;
    // The counted reference keeps the object's memory after its removal, so it can still be
    // examined three tics later; the second loop must give the reference back. With a health of 1
    // a hit kills, which can change the object list while the laser is working through it.
    P_SetTarget(&inside.emplace_back(), mo);
  }
  Tics(3);
  for (mobj_t *&mo : inside) {
    EXPECT_TRUE(P_MobjWasRemoved(mo) || mo->health <= 0);
    P_SetTarget(&mo, nullptr);
  }
}

TEST_F(BlockTest, BlinkingBlockVanishesAndReturnsOnTime) {
  ffloor_t *rover = P_AddFakeFloor(room, control, master, FOF_EXISTS | FOF_SOLID | FOF_RENDERALL, nullptr);
  ASSERT_NE(rover, nullptr);
  // The block goes in the first tic and stays away for 35 + 10 = 45 tics: still gone after tic 45,
  // back at tic 46. The third argument's time thus adds to the second's.
  Add_MasterDisappearer(20, 10, 35, static_cast<INT32>(master - lines), static_cast<INT32>(master - lines));
  Tics(1);
  EXPECT_FALSE(rover->flags & FOF_EXISTS);
  Tics(35 + 10 - 1);
  EXPECT_FALSE(rover->flags & FOF_EXISTS);
  Tics(1);
  EXPECT_TRUE(rover->flags & FOF_EXISTS);
}

TEST_F(BlockTest, BlinkingBlockWithZeroTimesKeepsBlinking) {
  ffloor_t *rover = P_AddFakeFloor(room, control, master, FOF_EXISTS | FOF_SOLID | FOF_RENDERALL, nullptr);
  ASSERT_NE(rover, nullptr);
  // Zero times must not freeze the block in one state. seen[0] notes a tic with it gone, seen[1] a
  // tic with it there, and both must turn up within six tics.
  Add_MasterDisappearer(0, 0, 0, static_cast<INT32>(master - lines), static_cast<INT32>(master - lines));
  bool seen[2] = {false, false};
  for (INT32 i = 0; i < 6; i++) {
    Tics(1);
    seen[(rover->flags & FOF_EXISTS) != 0] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

}  // namespace
