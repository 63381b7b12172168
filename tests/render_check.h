// Checks on frames the renderer's tests draw: that every pixel of a view is
// drawn (homremoval Flash at two fill colours gives the same bytes), and
// that a frame matches its golden picture tests/golden/render_<name>.png,
// written anew when QVR2_UPDATE_GOLDENS is set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "golden_png.h"
#include "m_screenshot.h"
#include "render_harness.h"

namespace rendercheck {

using renderharness::Frame;
using renderharness::Viewpoint;

inline const std::string &DataDir() {
  static const std::string dir = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
  return dir;
}

// The data set and the renderer started once; Load picks a level.
class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!renderharness::Start(DataDir(), &error)) GTEST_SKIP() << error;
  }
  void Load(INT32 map) {
    std::string error;
    ASSERT_TRUE(renderharness::LoadMap(map, DataDir(), &error)) << error;
  }
};

// A fixture on a level at 320x200, the size it leaves behind too.
template <INT16 MAP>
class LevelFixture : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (IsSkipped()) return;
    Load(MAP);
    renderharness::SetScreen(320, 200);
  }
  void TearDown() override { renderharness::SetScreen(320, 200); }
};

// The pixels where two frames differ, as "(x,y)" for the first few.
inline std::string Differences(const Frame &a, const Frame &b, INT32 width, size_t *count) {
  std::string where;
  *count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) {
    if (a[i] == b[i]) continue;
    if (*count < 8) where += "(" + std::to_string(i % width) + "," + std::to_string(i / width) + ") ";
    ++*count;
  }
  return where;
}

// The whole of screen 0.
inline Frame ScreenFrame() { return Frame(screens[0], screens[0] + static_cast<size_t>(vid.width) * vid.height); }

// Renders the view twice (a warm-up frame first, so that a skybox seen
// this frame is drawn) with the Flash fill at two colours.
inline void ExpectEveryPixelDrawn(const Viewpoint &vp, const Viewpoint *second = nullptr) {
  renderharness::Render(vp, 2, 0, second);
  const Frame a = renderharness::Render(vp, 2, 0, second);
  const Frame b = renderharness::Render(vp, 2, 1, second);
  size_t count = 0;
  const std::string where = Differences(a, b, vid.width, &count);
  EXPECT_EQ(count, 0u) << vp.name << " at " << vid.width << "x" << vid.height << ": undrawn pixels " << where;
}

// Compares the frame on screen 0 with tests/golden/render_<name>.png.
inline void ExpectMatchesGolden(const std::string &name) {
  const Frame frame = ScreenFrame();
  const std::string path = goldenpng::RenderGoldenPath(QVR2_TEST_SOURCE_DIR, name);
  if (std::getenv("QVR2_UPDATE_GOLDENS")) {
    const auto *palette = static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC));
    ASSERT_TRUE(M_SavePNG(path.c_str(), frame.data(), vid.width, vid.height, palette)) << path;
  }
  INT32 w = 0, h = 0;
  std::vector<UINT8> golden;
  ASSERT_TRUE(goldenpng::ReadIndexedPng(path, &w, &h, &golden)) << "missing or unreadable golden picture " << path;
  ASSERT_EQ(w, vid.width);
  ASSERT_EQ(h, vid.height);
  size_t count = 0;
  const std::string where = Differences(frame, golden, w, &count);
  EXPECT_EQ(count, 0u) << name << " differs from " << path << " at " << where;
}

}  // namespace rendercheck
