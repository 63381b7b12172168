// A level of the base data set to run objects in.
//
// How to use it:
//   #include "level_harness.h"
//   class MyTest : public levelharness::LevelTest {};   // loads MAP01 per test
//   TEST_F(MyTest, Something) {
//     mobj_t *mo = levelharness::Spawn(MT_RING, 384, 384);  // map units; z ONFLOORZ
//     levelharness::RunTics(35);                            // 35 calls of P_Ticker
//     EXPECT_FALSE(P_MobjWasRemoved(mo));
//   }
// Movement code called directly (P_XYMovement, P_CheckPosition, ...) holds the
// moved object in tmthing until P_MapEnd; RunTics and LoadLevel release it.
// Outside GoogleTest (benchmarks) call levelharness::LoadLevel(dir, map)
// yourself with the build directory's "data/" path and test its result.
//
// MAP01 (the data set's first level): an open field, floor 0, ceiling 384,
// from (0,0) to (768,768); a stair of six 16-unit steps east of it
// (x 768..1152, y 256..512) up to a plaza at floor 96 (x 1152..1792,
// y 0..768); sky ceilings everywhere. The west wall of the field is x = 0.
#pragma once

#include <cstddef>
#include <string>

#include "info.h"
#include "m_fixed.h"
#include "p_mobj.h"

#ifdef QVR2_TEST_BINARY_DIR
#include <gtest/gtest.h>
#endif

namespace levelharness {

// Loads the base data set from datadir (once per process) and sets the level
// numbered map up through P_SetupLevel. False, with the reason in *error,
// when the data set is missing or the level does not load.
bool LoadLevel(const std::string &datadir, INT32 map = 1, std::string *error = nullptr);

// Spawns an object at (x, y) in whole map units; z in map units, or ONFLOORZ
// / ONCEILINGZ as they are.
mobj_t *Spawn(mobjtype_t type, INT32 x, INT32 y, fixed_t z = ONFLOORZ);
// The same with fixed-point coordinates.
mobj_t *SpawnFixed(mobjtype_t type, fixed_t x, fixed_t y, fixed_t z);

// A plain object for a test's own type slot: 16 wide, 32 high, one health
// point, an invisible state that never changes.
mobjinfo_t PlainBlockInfo();

// Runs n game tics through P_Ticker.
void RunTics(INT32 n);

// Live objects in the thinker ring, all or of one type.
std::size_t CountObjects();
std::size_t CountObjects(mobjtype_t type);

#ifdef QVR2_TEST_BINARY_DIR
// A test whose every case starts in a freshly set up MAP01; skipped when the
// data set has not been built.
class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1, &error)) GTEST_SKIP() << error;
  }
};

// A level test that gives a type slot the plain block's definition for each
// case and puts the slot's own definition back afterwards.
class PlainBlockTest : public LevelTest {
 protected:
  explicit PlainBlockTest(mobjtype_t slot) : slot_(slot) {}
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    saved_ = mobjinfo[slot_];
    mobjinfo[slot_] = PlainBlockInfo();
  }
  void TearDown() override { mobjinfo[slot_] = saved_; }

 private:
  mobjtype_t slot_;
  mobjinfo_t saved_{};
};
#endif

}  // namespace levelharness
