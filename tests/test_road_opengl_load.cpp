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
#include <cstdlib>
#include <string>

#include "g_game.h"
#include "hardware/hw_main.h"
#include "hardware/hw_bsp_internal.h"
#include "i_video.h"
#include "r_state.h"
#include "road_harness.h"
#include "scratch_dir.h"
#include "screen.h"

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

// The first level played in OpenGL: once the player has stood in it for a
// second, the view below the horizon is all drawn (rows above the status
// overlay's bottom lines), none of it left in the black the frame starts
// from.
[[noreturn]] void PlayInOpenGL(const std::string &home) {
  roadharness::StartEngine({"-skipintro", "-opengl", "-warp", "1"}, home, std::string(QVR2_TEST_BINARY_DIR) + "/data");
  for (int i = 0; i < 1400 && !(gamestate == GS_LEVEL && leveltime >= 35); i++) roadharness::Step();
  Note("level", gamestate == GS_LEVEL && leveltime >= 35);
  Note("opengl", rendermode == render_opengl);
  UINT8 *rgb = HWR_GetScreenshot();
  long long clear = -1;
  if (rgb) {
    clear = 0;
    for (INT32 y = vid.height / 2 + 1; y < vid.height * 4 / 5; y++)
      for (INT32 x = 0; x < vid.width; x++) {
        const UINT8 *p = rgb + (static_cast<size_t>(y) * vid.width + x) * 3;
        clear += p[0] == 0 && p[1] == 0 && p[2] == 0;
      }
    std::free(rgb);
  }
  Note("clearbelow", clear);
  roadharness::WriteResult();
  _exit(0);
}

TEST(RoadOpenGLLoad, TheFirstLevelsViewIsDrawnBelowTheHorizon) {
  const std::string home = scratch::Dir() + "/glplay/home";
  fs::create_directories(home);
  const roadharness::Outcome o = roadharness::RunInChild(scratch::Dir(), "glplay", [&] { PlayInOpenGL(home); });
  ASSERT_EQ(o.status, 0) << o.log;
  if (roadharness::DisplayName().empty()) GTEST_SKIP() << "no X server: the program cannot open an OpenGL window";
  ASSERT_EQ(o.Get("opengl"), 1) << o.log;
  ASSERT_EQ(o.Get("level"), 1) << o.log;
  EXPECT_EQ(o.Get("clearbelow"), 0);
}

}  // namespace
