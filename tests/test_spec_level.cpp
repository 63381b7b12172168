// The base data set's levels with their specials set up at load: MAP01's
// lift and MAP99's crusher are started by the level set-up, and MAP01's
// pool and lamp animate as the level runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "level_harness.h"
#include "p_anim.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_state.h"
#include "w_wad.h"

namespace {

// The directory is fixed at compile time; the closing slash lets a file name be appended directly.
std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

// The first sector with the tag.
sector_t *Tagged(INT16 tag) {
  // Sectors are tried in index order, and null means that none has the tag, which callers check
  // before use.
  for (INT32 i = 0; i < numsectors; i++)
    if (sectors[i].tag == tag) return &sectors[i];
  return nullptr;
}

TEST(SpecialLevels, TheLiftAndTheCrusherAreStartedByTheLevelSetUp) {
  std::string error;
  // A failed first load skips the test, since the data may not be there; the second load is
  // asserted, because by then the data was found.
  if (!levelharness::LoadLevel(DataDir(), 1, &error)) GTEST_SKIP() << error;
  sector_t *lift = Tagged(1);
  ASSERT_NE(lift, nullptr);
  ASSERT_NE(lift->floorthinker, nullptr) << "MAP01's lift: a shuttling elevator on tag 1";
  // The slot is untyped, so the thinker function is compared to show that the cast fits.
  EXPECT_EQ(static_cast<moveelevator_t *>(lift->floorthinker)->thinker.function, T_MoveElevator);
  EXPECT_EQ(static_cast<moveelevator_t *>(lift->floorthinker)->type, 3);
  const fixed_t start = lift->floorheight;
  levelharness::RunTics(35);
  EXPECT_NE(lift->floorheight, start) << "the lift moves with no test starting it";

  ASSERT_TRUE(levelharness::LoadLevel(DataDir(), 99, &error)) << error;
  // Loading MAP99 replaced the sectors, so the lift pointer is stale and the search is made
  // afresh.
  sector_t *crusher = Tagged(2);
  ASSERT_NE(crusher, nullptr);
  ASSERT_NE(crusher->ceilingthinker, nullptr) << "MAP99's crusher on tag 2";
  EXPECT_EQ(static_cast<moveceiling_t *>(crusher->ceilingthinker)->thinker.function, T_CrushCeiling);
  EXPECT_EQ(static_cast<moveceiling_t *>(crusher->ceilingthinker)->type, 6);
}

levelflat_t *Flat(const char *name) {
  for (size_t i = 0; i < numlevelflats; i++)
    if (std::strcmp(levelflats[i].name, name) == 0) return &levelflats[i];
  return nullptr;
}

TEST(SpecialLevels, ThePoolAndTheLampOfMap01Animate) {
  std::string error;
  if (!levelharness::LoadLevel(DataDir(), 1, &error)) GTEST_SKIP() << error;
  levelflat_t *pool = Flat("POOLW1");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->numpics, 4);
  EXPECT_EQ(pool->speed, 8);
  const INT32 lamp = R_CheckTextureNumForName("LAMPW1");
  // A missing texture gives a negative number, which must not index texturetranslation.
  ASSERT_GE(lamp, 0);
  const INT32 first = W_CheckNumForName("POOLW1");
  for (INT32 step = 0; step < 6; step++) {
    // At leveltime 16 the pool shows 16 / 8 % 4 = 2, its third frame. The lamp's own texture
    // number shifts its phase: were it 7, leveltime 12 would give (1 + 7) % 3 = 2, so texture 9.
    EXPECT_EQ(pool->lumpnum, first + static_cast<INT32>((leveltime / 8) % 4)) << leveltime;
    EXPECT_EQ(texturetranslation[lamp], lamp + static_cast<INT32>((leveltime / 12 + lamp) % 3)) << leveltime;
    levelharness::RunTics(5);
  }
}

}  // namespace
