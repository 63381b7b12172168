// The loading screen of a level started in OpenGL mode, in the real
// program under Xvfb: the floor polygons are built leaf by leaf, and the
// screen is redrawn about fifty times a level, never showing more than
// 100%. MAP01 has fewer leaves than redraws (one redraw a leaf, where a
// step of leaves / 50 would divide by zero); MAP97's 2304 leaves at a step
// of 46 make 51 redraws, one more than the percentage has room for.
// (The harness: tests/support/road_harness.h.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "g_game.h"
#include "hardware/hw_bsp_internal.h"
#include "i_video.h"
#include "r_state.h"
#include "road_harness.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

// Xlib and Mesa keep a few strings of their connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:dri\n";
}

namespace {

using roadharness::Note;

[[noreturn]] void LoadInOpenGL(const std::string &home, const char *map) {
  roadharness::StartEngine({"-skipintro", "-opengl", "-warp", map}, home,
                           std::string(QVR2_TEST_BINARY_DIR) + "/data");
  bool loaded = false;
  for (int i = 0; i < 700 && !loaded; i++) {
    roadharness::Step();
    loaded = gamestate == GS_LEVEL;
  }
  Note("loaded", loaded);
  Note("opengl", rendermode == render_opengl);
  Note("map", gamemap);
  Note("leaves", numsubsectors);
  Note("walked", hwr_loadprogress.leaves);
  Note("redraws", hwr_loadprogress.redraws);
  Note("percent", hwr_loadprogress.percent);
  roadharness::WriteResult();
  _exit(0);
}

struct LoadCase {
  const char *map;
  long long leaves;
  long long redraws;
  long long percent;
};

TEST(RoadOpenGLLoad, TheLoadingScreenCountsItsRedrawsAndStopsAtOneHundred) {
  constexpr LoadCase cases[] = {
      {"1", 15, 15, 30},
      {"97", 2304, 51, 100},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.map);
    const std::string home = scratch::Dir() + "/glload" + c.map + "/home";
    fs::create_directories(home);
    const roadharness::Outcome o =
        roadharness::RunInChild(scratch::Dir(), std::string("map") + c.map, [&] { LoadInOpenGL(home, c.map); });
    ASSERT_EQ(o.status, 0) << o.log;
    ASSERT_EQ(o.Get("loaded"), 1) << o.log;
    if (roadharness::DisplayName().empty()) GTEST_SKIP() << "no X server: the program cannot open an OpenGL window";
    ASSERT_EQ(o.Get("opengl"), 1) << o.log;
    EXPECT_EQ(o.Get("leaves"), c.leaves);
    EXPECT_EQ(o.Get("walked"), c.leaves) << "every leaf is counted once";
    EXPECT_EQ(o.Get("redraws"), c.redraws);
    EXPECT_EQ(o.Get("percent"), c.percent);
  }
}

}  // namespace
