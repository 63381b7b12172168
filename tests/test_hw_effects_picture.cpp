// The OpenGL view's effects and objects in a window of its own (Xvfb with
// Mesa's software OpenGL): the palette flash, the flipped view, the water
// and heat warps, the level's last frame behind the tally, the sky, things
// in view, and a model drawn with its PCX skin in place of the sprite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cvar.h"
#include "g_game.h"
#include "gl_screen.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "hardware/hw_md2.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view.h"
#include "i_driver.h"
#include "md2_files.h"
#include "p_mobj.h"
#include "r_main.h"
#include "render_level.h"
#include "scratch_dir.h"

// X and Mesa keep some allocations for the life of the process.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libglapi\nleak:libLLVM\nleak:dri\n";
}

namespace {

namespace fs = std::filesystem;
using renderharness::Viewpoint;
using Frame = std::vector<UINT8>;

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

constexpr INT32 WIDTH = 320, HEIGHT = 200;
constexpr Viewpoint START = {"start", 128, 384, 41, 0, 0};

class GLEffects : public ::testing::Test {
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
    rendermode = render_soft;
    if (!renderharness::LoadMap(1, DataDir(), &why)) {
      skip_ = why;
      return;
    }
    HWR_CorrectSWTricks();
    HWR_CreatePlanePolygons(numnodes - 1);
    rendermode = render_opengl;
    HWR_PrepLevelCache(static_cast<size_t>(numtextures));
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    postimgtype = 0;
    players[0].flashcount = 0;
    players[0].exiting = 0;
    gamestate = GS_LEVEL;
    cv_grmd2.value = 0;
  }
  void TearDown() override {
    for (mobj_t *mo : spawned_) P_RemoveMobj(mo);
    spawned_.clear();
    postimgtype = 0;
    players[0].flashcount = 0;
  }

  // Two frames: the sky shows from the second on.
  static Frame Draw(const Viewpoint &vp = START) {
    consoleplayer = displayplayer = 0;
    secondarydisplayplayer = 1;
    demoplayback = false;
    players[0].playerstate = PST_LIVE;
    players[0].spectator = false;
    players[0].awayviewtics = 0;
    playeringame[0] = true;
    cv_chasecam.value = 1;
    renderharness::PlaceCamera(camera, vp);
    Frame frame;
    for (int i = 0; i < 2; i++) {
      glscreen::Clear(0);
      HWR_RenderPlayerView(0, &players[0]);
      frame = glscreen::Read();
    }
    return frame;
  }

  mobj_t *Ring(INT32 ahead) {
    mobj_t *mo = P_SpawnMobj((START.x + ahead) * FRACUNIT, START.y * FRACUNIT, ONFLOORZ, MT_RING);
    spawned_.push_back(mo);
    return mo;
  }

  std::vector<mobj_t *> spawned_;
  static std::string skip_;
};
std::string GLEffects::skip_;

glscreen::Rgb At(const Frame &f, INT32 x, INT32 y) { return glscreen::At(f, x, y); }

bool Near(const glscreen::Rgb &a, const glscreen::Rgb &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Whether a pixel matches the other frame's pixel at (x, y) or one of its
// neighbours: rasterisers differ by a pixel along edges.
bool NearAround(const glscreen::Rgb &c, const Frame &other, INT32 x, INT32 y, int tolerance) {
  for (INT32 dy = -1; dy <= 1; dy++)
    for (INT32 dx = -1; dx <= 1; dx++) {
      const INT32 nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= WIDTH || ny >= HEIGHT) continue;
      if (Near(c, At(other, nx, ny), tolerance)) return true;
    }
  return false;
}

TEST_F(GLEffects, ThePinkFlashAddsThreeQuartersOfItsColour) {
  const Frame plain = Draw();
  players[0].flashcount = 5;
  players[0].flashpal = 4;
  const Frame flashed = Draw();
  size_t checked = 0;
  for (INT32 y = 0; y < HEIGHT; y += 7)
    for (INT32 x = 0; x < WIDTH; x += 7) {
      const glscreen::Rgb c = At(plain, x, y), f = At(flashed, x, y);
      const glscreen::Rgb want = {std::min(255, c.r + 191), std::min(255, c.g + 95), std::min(255, c.b + 95)};
      ASSERT_TRUE(Near(f, want, 3)) << x << "," << y << ": " << f.r << " " << f.g << " " << f.b << " over " << c.r
                                    << " " << c.g << " " << c.b;
      checked++;
    }
  EXPECT_GT(checked, 1000u);
  players[0].flashpal = 1;
  const Frame white = Draw();
  const glscreen::Rgb c = At(plain, WIDTH / 2, HEIGHT - 5), w = At(white, WIDTH / 2, HEIGHT - 5);
  EXPECT_TRUE(Near(w, {std::min(255, c.r + 191), std::min(255, c.g + 191), std::min(255, c.b + 191)}, 3));
}

TEST_F(GLEffects, TheFlippedViewIsThePlainOneUpsideDown) {
  const Frame plain = Draw();
  postimgtype = 3;
  const Frame flipped = Draw();
  size_t off = 0, total = 0;
  for (INT32 y = 1; y < HEIGHT - 1; y++)
    for (INT32 x = 1; x < WIDTH - 1; x++) {
      total++;
      off += !NearAround(At(flipped, x, y), plain, x, HEIGHT - 1 - y, 2);
    }
  // Nearest-texel sampling of the noisy dirt walls picks a neighbouring
  // texel here and there when mirrored: a few percent of pixels.
  EXPECT_LE(off * 100, total * 3) << off << " of " << total << " pixels are not the plain view's, mirrored";
  EXPECT_NE(plain, flipped);
}

TEST_F(GLEffects, WarpsMovePixelsButKeepTheirColours) {
  const Frame plain = Draw();
  auto histogram = [](const Frame &f) {
    std::map<std::array<UINT8, 3>, size_t> h;
    for (size_t p = 0; p < f.size(); p += 3) h[{UINT8(f[p] >> 3), UINT8(f[p + 1] >> 3), UINT8(f[p + 2] >> 3)}]++;
    return h;
  };
  const auto before = histogram(plain);
  for (INT32 effect : {1, 4}) {
    SCOPED_TRACE(effect);
    postimgtype = effect;
    const Frame warped = Draw();
    EXPECT_NE(warped, plain) << "the warp moves pixels";
    auto after = histogram(warped);
    size_t moved = 0;
    for (const auto &[colour, n] : before) {
      const size_t m = after.count(colour) ? after[colour] : 0;
      moved += n > m ? n - m : 0;
    }
    const size_t pixels = plain.size() / 3;
    EXPECT_LE(moved * 100, pixels * 2) << moved << " of " << pixels << " pixels changed colour";
  }
}

TEST_F(GLEffects, TheTallyShowsTheLevelsLastFrame) {
  players[0].exiting = 10;  // the exit is under way: the frame is kept
  const Frame last = Draw();
  players[0].exiting = 0;
  glscreen::Clear(5);
  gamestate = GS_INTERMISSION;
  HWR_DrawIntermissionBG();
  const Frame tally = glscreen::Read();
  gamestate = GS_LEVEL;
  size_t off = 0;
  for (INT32 y = 0; y < HEIGHT; y++)
    for (INT32 x = 0; x < WIDTH; x++) off += !Near(At(tally, x, y), At(last, x, y), 2);
  EXPECT_EQ(off, 0u);
}

TEST_F(GLEffects, TheSkyFillsWhatTheLevelLeavesOpen) {
  // Looking up from the start: the open ceiling shows the sky, not the
  // clear colour.
  const Frame up = Draw({"up", 128, 384, 41, 0, 40});
  const RGBA_t clear = pLocalPalette[0];
  size_t cleared = 0;
  for (INT32 x = 0; x < WIDTH; x++) {
    const glscreen::Rgb c = At(up, x, 2);
    cleared += c.r == clear.red && c.g == clear.green && c.b == clear.blue;
  }
  EXPECT_EQ(cleared, 0u);
}

TEST_F(GLEffects, ARingInFrontOfTheViewIsDrawn) {
  const Frame empty = Draw();
  Ring(96);
  const Frame ring = Draw();
  size_t changed = 0;
  for (INT32 y = 0; y < HEIGHT; y++)
    for (INT32 x = WIDTH / 2 - 30; x < WIDTH / 2 + 30; x++) changed += !Near(At(ring, x, y), At(empty, x, y), 8);
  EXPECT_GT(changed, 50u);
}

TEST_F(GLEffects, AModelWithAPcxSkinStandsInForTheSprite) {
  const std::string dir = scratch::Dir() + "/models";
  fs::create_directories(dir + "/md2");
  md2files::Write(dir + "/md2.dat", "RING m.md2 1.0 0\n");
  md2files::Write(dir + "/md2/m.md2", md2files::Box(8));
  md2files::Write(dir + "/md2/m.pcx", md2files::Pcx(8, 8, 1, {0, 255, 0}));
  const fs::path home = fs::current_path();
  // Models are read from the current folder when first drawn.
  fs::current_path(dir);
  HWR_InitMD2();
  const Frame empty = Draw();
  Ring(96);
  const Frame sprite = Draw();
  cv_grmd2.value = 1;
  const Frame model = Draw();
  cv_grmd2.value = 0;
  fs::current_path(home);

  size_t green = 0, spritecolours = 0, spritepixels = 0;
  for (INT32 y = 0; y < HEIGHT; y++)
    for (INT32 x = WIDTH / 2 - 40; x < WIDTH / 2 + 40; x++) {
      const glscreen::Rgb m = At(model, x, y);
      const glscreen::Rgb e = At(empty, x, y);
      green += m.g > m.r + 40 && m.g > m.b + 40 && !Near(m, e, 8);
      if (Near(At(sprite, x, y), At(empty, x, y), 8)) continue;
      spritepixels++;
      spritecolours += Near(m, At(sprite, x, y), 8);
    }
  EXPECT_GT(green, 30u) << "the skin's colour where the ring stands";
  ASSERT_GT(spritepixels, 50u);
  EXPECT_LT(spritecolours * 10, spritepixels) << "the ring's sprite is not drawn under its model";
  HWR_InitMD2();  // no list in the test's own folder: no models
  // The driver's list of loaded textures must not keep the freed skin.
  hwdriver.ClearMipMapCache();
  EXPECT_FALSE(Draw().empty());
}

}  // namespace
