// Crumbling, floating and breaking 3D floors, tic by tic, on a strip level
// whose control sectors stand next to the sectors showing their blocks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "map_fixture.h"
#include "p_ffloor.h"
#include "p_ffloorbehave.h"
#include "p_floor.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "tag_chains.h"
#include "support/thinker_count.h"

using namespace thinkercount;

using namespace mapfix;

namespace {

constexpr INT16 BLOCKTAG = 7;

// Strip 0 shows the block of control strip 1 (bottom 64, top 96) and the
// water of control strip 2 (0 to 128).
class FFloorBehaviourTest : public ::testing::Test {
 protected:
  StripMap map{0, 0, 256, {{256, 0, 512}, {384, 64, 96}, {512, 0, 128}}};
  sector_t *target = nullptr, *block = nullptr, *water = nullptr;
  line_t *master = nullptr;

  void SetUp() override {
    P_InitThinkers();
    target = map.Sector(0);
    block = map.Sector(1);
    water = map.Sector(2);
    master = map.Boundary(1);  // front: the block's control sector
    master->tag = BLOCKTAG;
    tagchains::Tag(&sectors[0], BLOCKTAG);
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
  ffloor_t *Block(UINT32 flags) {
    return P_AddFakeFloor(target, block, master, FOF_EXISTS | FOF_SOLID | FOF_RENDERALL | flags, nullptr);
  }
  void AddWater() {
    line_t *wline = map.Boundary(2);
    wline->tag = BLOCKTAG;
    ASSERT_NE(P_AddFakeFloor(target, water, wline, FOF_EXISTS | FOF_SWIMMABLE | FOF_RENDERALL, nullptr), nullptr);
  }
  static void Tics(INT32 n) {
    for (INT32 i = 0; i < n; i++) {
      P_RunThinkers();
      leveltime++;
    }
  }
};

TEST_F(FFloorBehaviourTest, CrumbleBlockWaitsFallsAndComesBack) {
  ffloor_t *rover = Block(FOF_CRUMBLE);
  ASSERT_NE(rover, nullptr);
  block->crumblephase = 1;
  ASSERT_EQ(EV_StartCrumble(block, rover, false, nullptr, 255, true), 1);
  EXPECT_EQ(block->crumblephase, 2);
  EXPECT_EQ(EV_StartCrumble(block, rover, false, nullptr, 255, true), 0);  // stepped on again
  EXPECT_EQ(CountMobjsOfType(MT_CRUMBLEOBJ), 1u);

  Tics(34);
  EXPECT_EQ(block->ceilingheight, 96 * U);
  EXPECT_EQ(block->crumblephase, 2);
  Tics(1);  // the second is up: it falls
  EXPECT_EQ(block->crumblephase, 3);
  EXPECT_LT(block->ceilingheight, 96 * U);
  EXPECT_EQ(block->ceilingheight - block->floorheight, 32 * U);
  EXPECT_EQ(block->ceilingspeed, BLOCKMOVESPEED);
  Tics(524);
  EXPECT_EQ(block->crumblephase, 3);  // away, still falling, until its time is up
  Tics(1);  // the countdown runs out: it turns back
  EXPECT_EQ(block->floorthinker, FirstThinker(T_StartCrumble));
  Tics(1);
  EXPECT_EQ(block->crumblephase, 1);
  EXPECT_EQ(block->floorheight, 64 * U);
  EXPECT_EQ(block->ceilingheight, 96 * U);
  EXPECT_EQ(block->floorthinker, nullptr);
  EXPECT_EQ(CountThinkers(T_StartCrumble), 0u);
  // Its sound source is gone too, long before the level ends.
  EXPECT_EQ(CountMobjsOfType(MT_CRUMBLEOBJ), 0u);
  // And it can crumble again.
  EXPECT_EQ(EV_StartCrumble(block, rover, false, nullptr, 255, true), 1);
}

// Loose, it floats (here down to the ground: there is no water) instead of
// falling, blinks before it comes back, and comes back visible.
TEST_F(FFloorBehaviourTest, FloatingCrumbleBlockBlinksAndComesBackVisible) {
  ffloor_t *rover = Block(FOF_CRUMBLE | FOF_FLOATBOB);
  rover->alpha = 200;
  ASSERT_EQ(EV_StartCrumble(block, rover, true, nullptr, 200, true), 1);
  bool blinked = false;
  for (INT32 i = 0; i < 35 + 525 && CountThinkers(T_StartCrumble); i++) {
    Tics(1);
    blinked = blinked || rover->alpha == 0;
  }
  EXPECT_TRUE(blinked);
  Tics(2);
  EXPECT_EQ(CountThinkers(T_StartCrumble), 0u);
  EXPECT_EQ(rover->alpha, 200);
  EXPECT_EQ(block->crumblephase, 1);
  EXPECT_EQ(block->ceilingheight, 96 * U);
}

TEST_F(FFloorBehaviourTest, BlockThatStaysDownKeepsAnIdleThinker) {
  ffloor_t *rover = Block(FOF_CRUMBLE | FOF_NORETURN);
  ASSERT_EQ(EV_StartCrumble(block, rover, false, nullptr, 255, false), 1);
  Tics(35 + 600);
  const fixed_t down = block->ceilingheight;
  EXPECT_LT(down, 0);
  Tics(100);
  EXPECT_EQ(block->ceilingheight, down);
  EXPECT_EQ(CountThinkers(T_StartCrumble), 1u);
  EXPECT_EQ(EV_StartCrumble(block, rover, false, nullptr, 255, false), 0);
}

TEST_F(FFloorBehaviourTest, ReversedPlayerMakesTheBlockFallUpward) {
  ffloor_t *rover = Block(FOF_CRUMBLE);
  mobj_t *body = SpawnPlayer(0, 100 * U, 100 * U, 0);
  body->eflags |= MFE_VERTICALFLIP;
  ASSERT_EQ(EV_StartCrumble(block, rover, false, &players[0], 255, true), 1);
  Tics(40);
  EXPECT_GT(block->floorheight, 64 * U);
  EXPECT_EQ(block->ceilingheight - block->floorheight, 32 * U);
  Tics(35 + 525 - 40 + 1);
  EXPECT_EQ(CountThinkers(T_StartCrumble), 0u);
  EXPECT_EQ(block->floorheight, 64 * U);  // back where it was
}

TEST_F(FFloorBehaviourTest, FloatingBlockSettlesOnTheWaterLine) {
  AddWater();
  ffloor_t *rover = Block(FOF_FLOATBOB);
  ASSERT_NE(rover, nullptr);
  block->floorheight = 112 * U, block->ceilingheight = 144 * U;  // centred on the water's top
  ASSERT_EQ(EV_BounceSector(block, 16 * U, master), 1);
  EXPECT_EQ(EV_BounceSector(block, 16 * U, master), 0);  // the ceiling slot is taken
  bool sank = false;
  for (INT32 i = 0; i < 1000 && CountThinkers(T_BounceBlob); i++) {
    Tics(1);
    sank = sank || block->ceilingheight < 144 * U;
  }
  EXPECT_TRUE(sank);
  EXPECT_EQ(CountThinkers(T_BounceBlob), 0u);
  EXPECT_LE(std::abs(block->ceilingheight - 144 * U), U / 4);
  EXPECT_EQ(block->ceilingheight - block->floorheight, 32 * U);
  EXPECT_EQ(block->ceilingthinker, nullptr);
}

TEST_F(FFloorBehaviourTest, WaterCheckFindsTheDeepEnoughWaterOnly) {
  EXPECT_EQ(P_SectorCheckWater(target, block), -512 * U);
  AddWater();
  EXPECT_EQ(P_SectorCheckWater(target, block), 128 * U);
  block->floorheight = 300 * U, block->ceilingheight = 332 * U;  // its centre is above the water's bottom
  EXPECT_EQ(P_SectorCheckWater(target, block), 128 * U);
  block->floorheight = -300 * U, block->ceilingheight = -32 * U;  // centre below the water
  EXPECT_EQ(P_SectorCheckWater(target, block), -512 * U);
  // With its floor near the bottom of the range, the line 512 units below
  // stops at the bottom rather than wrapping round to the top.
  const fixed_t floor = target->floorheight;
  target->floorheight = INT32_MIN + 100 * U;
  EXPECT_EQ(P_SectorCheckWater(target, block), INT32_MIN);
  target->floorheight = floor;
}

TEST_F(FFloorBehaviourTest, BobOnAWaitingCrumbleBlockDoesNotFreeItsFloorSlot) {
  ffloor_t *rover = Block(FOF_CRUMBLE | FOF_FLOATBOB);
  block->crumblephase = 1;
  ASSERT_EQ(EV_StartCrumble(block, rover, true, nullptr, 255, true), 1);
  void *crumble = block->floorthinker;
  ASSERT_EQ(EV_BounceSector(block, 8 * U, master), 1);
  Tics(1);  // the bob sees the crumble phase and ends
  EXPECT_EQ(block->ceilingthinker, nullptr);
  EXPECT_EQ(block->floorthinker, crumble);
  EXPECT_EQ(EV_StartCrumble(block, rover, true, nullptr, 255, true), 0);
  Tics(1);
  EXPECT_EQ(CountThinkers(T_StartCrumble), 1u);
}

class CrumbleChainTest : public ::testing::Test {
 protected:
  void TearDown() override {
    P_InitThinkers();
    EndCheck();
  }
};

TEST_F(CrumbleChainTest, BustableBlockBreaksIntoRocksOnAGridInsideItsSector) {
  StripMap map{0, 0, 64, {{64, 0, 256}, {128, 0, 128}}};
  P_InitThinkers();
  line_t *master = map.Boundary(1);
  master->tag = 3;
  tagchains::Tag(&sectors[0], 3);
  ffloor_t *rover = P_AddFakeFloor(map.Sector(0), map.Sector(1), master, FOF_EXISTS | FOF_SOLID | FOF_BUSTUP, nullptr);
  ASSERT_NE(rover, nullptr);
  EV_CrumbleChain(map.Sector(0), rover);
  EXPECT_FALSE(rover->flags & FOF_EXISTS);
  EXPECT_EQ(CountMobjsOfType(MT_ROCKCRUMBLE1), 2u * 2u * 4u);  // x 16, 48; y 48, 16; z 112, 80, 48, 16
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_MobjThinker) continue;
    const auto *rock = reinterpret_cast<mobj_t *>(th);
    EXPECT_LT(rock->x, 64 * U);
    EXPECT_EQ(rock->fuse, 105);
  }
}

TEST_F(CrumbleChainTest, HugeBlockMakesBoundedRocksInATic) {
  StripMap map{0, 0, 8192, {{8192, 0, 1024}, {8320, 0, 1024}}};
  P_InitThinkers();
  line_t *master = map.Boundary(1);
  master->tag = 3;
  tagchains::Tag(&sectors[0], 3);
  ffloor_t *rover = P_AddFakeFloor(map.Sector(0), map.Sector(1), master, FOF_EXISTS | FOF_SOLID | FOF_BUSTUP, nullptr);
  ASSERT_NE(rover, nullptr);
  leveltime = 5;
  EV_CrumbleChain(map.Sector(0), rover);
  EV_CrumbleChain(map.Sector(0), rover);  // a second break in the same tic adds nothing
  EXPECT_EQ(CountMobjsOfType(MT_ROCKCRUMBLE1), static_cast<size_t>(MAXCRUMBLEROCKS));
}

}  // namespace
