// The base data set's levels with their specials set up at load: MAP01's
// lift and MAP99's crusher are started by the level set-up, and MAP01's
// pool and lamp animate as the level runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "level_harness.h"
#include "p_anim.h"
#include "p_setup.h"
#include "p_tick.h"
#include "pending/specials.h"
#include "r_data.h"
#include "w_wad.h"

namespace {

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

bool Asked(char kind, INT32 tag, INT32 type) {
  for (const specialcall_t &c : pending_specialcalls)
    if (c.kind == kind && c.tag == tag && c.type == type) return true;
  return false;
}

TEST(SpecialLevels, TheLiftAndTheCrusherAreStartedByTheLevelSetUp) {
  pending_specialcalls.clear();
  std::string error;
  if (!levelharness::LoadLevel(DataDir(), 1, &error)) GTEST_SKIP() << error;
  EXPECT_TRUE(Asked('e', 1, 3)) << "MAP01's lift: a shuttling elevator on tag 1";

  pending_specialcalls.clear();
  ASSERT_TRUE(levelharness::LoadLevel(DataDir(), 99, &error)) << error;
  EXPECT_TRUE(Asked('k', 2, 6)) << "MAP99's crusher on tag 2";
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
  ASSERT_GE(lamp, 0);
  const INT32 first = W_CheckNumForName("POOLW1");
  for (INT32 step = 0; step < 6; step++) {
    EXPECT_EQ(pool->lumpnum, first + static_cast<INT32>((leveltime / 8) % 4)) << leveltime;
    EXPECT_EQ(texturetranslation[lamp], lamp + static_cast<INT32>((leveltime / 12 + lamp) % 3)) << leveltime;
    levelharness::RunTics(5);
  }
}

}  // namespace
