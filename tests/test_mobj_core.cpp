// The map object core: spawning, removal, the state machine with its cycle
// guard, scale, the respawn queue and deferred spawn actions.
#include <gtest/gtest.h>

#include "level_harness.h"
#include "p_mobj.h"
#include "r_state.h"

namespace {

class MobjCore : public levelharness::LevelTest {};

TEST_F(MobjCore, LevelLoadsIntoTheHarness) {
  EXPECT_GT(numsectors, 0);
  levelharness::RunTics(2);
  EXPECT_EQ(leveltime, 2u);
}

}  // namespace
