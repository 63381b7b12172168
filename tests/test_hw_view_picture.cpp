// The OpenGL view of levels of the base data set in a window of its own
// (Xvfb with Mesa's software OpenGL): MAP01 from fixed eyes against golden
// true-colour pictures, compared with a tolerance since OpenGL drivers
// differ slightly in what they fill; the view below the horizon is all
// drawn; and levels loaded one after another draw without touching freed
// memory.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_screen.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view.h"
#include "i_driver.h"
#include "render_level.h"

// X and Mesa keep some allocations for the life of the process.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libglapi\nleak:libLLVM\nleak:dri\n";
}

namespace {

namespace fs = std::filesystem;
using renderharness::Viewpoint;

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

constexpr INT32 WIDTH = 320, HEIGHT = 200;

class GLView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!renderharness::Start(DataDir(), &why)) {
      skip_ = "no data set: " + why;
      return;
    }
    if (!glscreen::Open(WIDTH, HEIGHT, &why)) {
      skip_ = "no OpenGL: " + why;
      return;
    }
    V_SetPalette(0);
    R_ExecuteSetViewSize();
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  // Loads a level as the game does in OpenGL mode.
  static void Load(INT16 map) {
    rendermode = render_soft;  // the loading screen stays off the window
    std::string why;
    ASSERT_TRUE(renderharness::LoadMap(map, DataDir(), &why)) << why;
    HWR_CorrectSWTricks();
    HWR_CreatePlanePolygons(numnodes - 1);
    rendermode = render_opengl;
    HWR_PrepLevelCache(static_cast<size_t>(numtextures));
  }

  static std::vector<UINT8> Draw(const Viewpoint &vp) {
    consoleplayer = displayplayer = 0;
    secondarydisplayplayer = 1;
    demoplayback = false;
    players[0].playerstate = PST_LIVE;
    players[0].spectator = false;
    players[0].awayviewtics = 0;
    playeringame[0] = true;
    cv_chasecam.value = 1;
    renderharness::PlaceCamera(camera, vp);
    // The sky is drawn when the frame before saw it: the second frame is
    // the one compared.
    for (int i = 0; i < 2; i++) {
      glscreen::Clear(0);
      HWR_RenderPlayerView(0, &players[0]);
    }
    return glscreen::Read();
  }

  static std::string skip_;
};
std::string GLView::skip_;

bool ReadRgb(const std::string &path, std::vector<UINT8> *rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  if (image.width != WIDTH || image.height != HEIGHT) {
    png_image_free(&image);
    return false;
  }
  rgb->resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

bool WriteRgb(const std::string &path, const std::vector<UINT8> &rgb) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = WIDTH;
  image.height = HEIGHT;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// At least 97% of the pixels within 8 per channel of the golden's colour:
// rasterisers differ on edges and in rounding, not in what is drawn.
void ExpectNearGolden(const std::vector<UINT8> &frame, const std::string &name) {
  const std::string path = std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/glview_" + name + ".png";
  ASSERT_EQ(frame.size(), static_cast<size_t>(WIDTH) * HEIGHT * 3);
  if (std::getenv("QVR2_UPDATE_GOLDEN") || !fs::exists(path)) {
    ASSERT_TRUE(WriteRgb(path, frame));
    if (!std::getenv("QVR2_UPDATE_GOLDEN")) FAIL() << "wrote the missing golden " << path << "; look at it";
    return;
  }
  std::vector<UINT8> golden;
  ASSERT_TRUE(ReadRgb(path, &golden)) << path;
  size_t near = 0;
  for (size_t p = 0; p < frame.size(); p += 3) {
    bool ok = true;
    for (size_t c = 0; c < 3; c++) ok = ok && std::abs(frame[p + c] - golden[p + c]) <= 8;
    near += ok;
  }
  const size_t pixels = frame.size() / 3;
  EXPECT_GE(near * 100, pixels * 97) << name << ": " << near << " of " << pixels << " pixels near the golden";
}

// How many pixels of the rows below the horizon keep the clear colour.
size_t ClearPixelsBelowHorizon(const std::vector<UINT8> &frame) {
  size_t n = 0;
  for (INT32 y = HEIGHT / 2 + 1; y < HEIGHT; y++)
    for (INT32 x = 0; x < WIDTH; x++) {
      const glscreen::Rgb c = glscreen::At(frame, x, y);
      const RGBA_t clear = pLocalPalette[0];
      n += c.r == clear.red && c.g == clear.green && c.b == clear.blue;
    }
  return n;
}

TEST_F(GLView, MapOneFromItsViewpointsMatchesItsPictures) {
  Load(1);
  for (const Viewpoint &vp : renderlevel::MAP01_VIEWS) {
    SCOPED_TRACE(vp.name);
    ExpectNearGolden(Draw(vp), std::string("map01_") + vp.name);
  }
}

// The proving ground: the open hub, the tower seen from inside, and the
// gallery's fences, grates and 3D-floor block, translucent ones sorted.
TEST_F(GLView, TheProvingGroundFromItsViewpointsMatchesItsPictures) {
  Load(renderlevel::MAP);
  for (const Viewpoint &vp : renderlevel::PROVING_VIEWS) {
    SCOPED_TRACE(vp.name);
    ExpectNearGolden(Draw(vp), std::string("map98_") + vp.name);
  }
  for (const Viewpoint &vp : renderlevel::GALLERY_VIEWS) {
    SCOPED_TRACE(vp.name);
    ExpectNearGolden(Draw(vp), std::string("map98_") + vp.name);
  }
  for (const Viewpoint &vp : renderlevel::BLOCK_VIEWS) {
    SCOPED_TRACE(vp.name);
    ExpectNearGolden(Draw(vp), std::string("map98_") + vp.name);
  }
}

TEST_F(GLView, TheGroundBelowTheHorizonIsAllDrawn) {
  Load(1);
  const Viewpoint level = {"start", 128, 384, 41, 0, 0};
  EXPECT_EQ(ClearPixelsBelowHorizon(Draw(level)), 0u);
}

TEST_F(GLView, LevelsLoadedOneAfterAnotherDrawWithTheirOwnPolygons) {
  // Buffers kept between frames must not point into a level freed since.
  for (INT16 map : {renderlevel::MAP, INT16{1}, renderlevel::MAP}) {
    SCOPED_TRACE(map);
    Load(map);
    const Viewpoint &vp = map == 1 ? renderlevel::MAP01_VIEWS[0] : renderlevel::PROVING_VIEWS[0];
    EXPECT_EQ(ClearPixelsBelowHorizon(Draw({vp.name, vp.x, vp.y, vp.z, vp.angle, 0})), 0u);
  }
}

}  // namespace
