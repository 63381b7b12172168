// The software renderer on the base data set: every pixel of every view is
// drawn (homremoval Flash at two colours gives the same bytes), pictures of
// the proving ground match their golden PNGs, and the mended edges (steep
// pitch in split screen, a missing away-view object or body, saturated
// polyobject distances, the openings pool growing) hold.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "m_screenshot.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "r_bsp.h"
#include "r_segs.h"
#include "render_level.h"

namespace {

using renderharness::Frame;
using renderharness::Viewpoint;

const std::string &DataDir() {
  static const std::string dir = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
  return dir;
}

class RenderTest : public ::testing::Test {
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

// The pixels where two frames differ, as "(x,y)" for the first few.
std::string Differences(const Frame &a, const Frame &b, INT32 width, size_t *count) {
  std::string where;
  *count = 0;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] == b[i]) continue;
    if (*count < 8) where += "(" + std::to_string(i % width) + "," + std::to_string(i / width) + ") ";
    ++*count;
  }
  return where;
}

// Renders the view twice (a warm-up frame first, so that a skybox seen
// this frame is drawn) with the Flash fill at two colours.
void ExpectEveryPixelDrawn(const Viewpoint &vp, const Viewpoint *second = nullptr) {
  renderharness::Render(vp, 2, 0, second);
  const Frame a = renderharness::Render(vp, 2, 0, second);
  const Frame b = renderharness::Render(vp, 2, 1, second);
  size_t count = 0;
  const std::string where = Differences(a, b, vid.width, &count);
  EXPECT_EQ(count, 0u) << vp.name << " at " << vid.width << "x" << vid.height << ": undrawn pixels " << where;
}

struct ScreenCase {
  INT32 width, height;
  bool split;
};
constexpr ScreenCase kScreens[] = {{320, 200, false}, {1920, 1200, false}, {320, 200, true}, {1920, 1200, true}};

std::vector<Viewpoint> WithSteepPitches(const Viewpoint *first, const Viewpoint *last) {
  std::vector<Viewpoint> views(first, last);
  for (const Viewpoint *vp = first; vp != last; ++vp) {
    views.push_back({vp->name, vp->x, vp->y, vp->z, vp->angle, 80});
    views.push_back({vp->name, vp->x, vp->y, vp->z, vp->angle + 30, -80});
  }
  return views;
}

void ExpectAllViewsDrawn(const std::vector<Viewpoint> &views) {
  for (const ScreenCase &s : kScreens) {
    renderharness::SetScreen(s.width, s.height, s.split);
    for (size_t i = 0; i < views.size(); i++) {
      const Viewpoint &other = views[(i + 1) % views.size()];
      ExpectEveryPixelDrawn(views[i], s.split ? &other : nullptr);
    }
  }
  renderharness::SetScreen(320, 200);
}

TEST_F(RenderTest, EveryPixelOfTheProvingGroundIsDrawn) {
  Load(renderlevel::kMap);
  ExpectAllViewsDrawn(WithSteepPitches(std::begin(renderlevel::kProvingViews), std::end(renderlevel::kProvingViews)));
}

TEST_F(RenderTest, EveryPixelOfTheFieldIsDrawn) {
  Load(renderlevel::kFieldMap);
  ExpectAllViewsDrawn(WithSteepPitches(std::begin(renderlevel::kFieldViews), std::end(renderlevel::kFieldViews)));
}

TEST_F(RenderTest, EveryPixelOfMap01IsDrawn) {
  Load(1);
  ExpectAllViewsDrawn(WithSteepPitches(std::begin(renderlevel::kMap01Views), std::end(renderlevel::kMap01Views)));
}

// ---- Golden pictures ----

bool ReadIndexedPng(const std::string &path, INT32 *width, INT32 *height, std::vector<UINT8> *pixels) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  *width = static_cast<INT32>(png_get_image_width(png, info));
  *height = static_cast<INT32>(png_get_image_height(png, info));
  const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  const size_t rowbytes = png_get_rowbytes(png, info);
  pixels->assign(rowbytes * static_cast<size_t>(*height), 0);
  for (INT32 y = 0; y < *height; y++) png_read_row(png, pixels->data() + rowbytes * static_cast<size_t>(y), nullptr);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return indexed;
}

// The proving ground's golden pictures: tests/golden/render_<name>.png,
// written anew when QVR2_UPDATE_GOLDENS is set.
TEST_F(RenderTest, ProvingGroundMatchesItsGoldenPictures) {
  Load(renderlevel::kMap);
  renderharness::SetScreen(320, 200);
  const auto *palette = static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC));
  const bool update = std::getenv("QVR2_UPDATE_GOLDENS") != nullptr;
  for (const Viewpoint &vp : renderlevel::kProvingViews) {
    renderharness::Render(vp);
    const Frame frame = renderharness::Render(vp);
    const std::string path = std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/render_" + vp.name + ".png";
    if (update) ASSERT_TRUE(M_SavePNG(path.c_str(), frame.data(), vid.width, vid.height, palette)) << path;
    INT32 w = 0, h = 0;
    std::vector<UINT8> golden;
    ASSERT_TRUE(ReadIndexedPng(path, &w, &h, &golden)) << "missing or unreadable golden picture " << path;
    ASSERT_EQ(w, vid.width);
    ASSERT_EQ(h, vid.height);
    size_t count = 0;
    const std::string where = Differences(frame, golden, w, &count);
    EXPECT_EQ(count, 0u) << vp.name << " differs from " << path << " at " << where;
  }
}

// ---- The view's eye ----

TEST_F(RenderTest, AMissingAwayViewObjectOrBodyFallsBackToTheCamera) {
  Load(renderlevel::kMap);
  renderharness::SetScreen(320, 200);
  const Viewpoint vp = renderlevel::kProvingViews[0];
  // A warm-up frame first: the first frame that meets the sky of a level
  // with a skybox leaves it undrawn, and only the eye is compared here.
  renderharness::Render(vp);
  const Frame plain = renderharness::Render(vp);

  // An away-view timer without an object, and a player without a body and
  // without the chase camera: the view stays where the camera is.
  players[0].awayviewtics = 10;
  players[0].awayviewmobj = nullptr;
  players[0].mo = nullptr;
  cv_chasecam.value = 0;
  camera.chase = false;
  renderharness::PlaceCamera(camera, vp);
  camera.chase = false;
  R_SetupFrame(&players[0], false);
  EXPECT_EQ(viewmobj, nullptr);
  EXPECT_EQ(viewx, vp.x * FRACUNIT);
  EXPECT_EQ(viewy, vp.y * FRACUNIT);
  players[0].awayviewtics = 0;
  cv_chasecam.value = 1;
  EXPECT_EQ(renderharness::Render(vp), plain);
}

TEST_F(RenderTest, SteepestPitchInSplitScreenStaysInsideTheSlopeTable) {
  Load(renderlevel::kMap);
  renderharness::SetScreen(320, 200, true);
  // Beyond the limit: the pitch is clamped to 80 degrees before the shear.
  for (INT32 pitch : {89, -89, 80, -80}) {
    const Viewpoint vp{"pitch", 512, 384, 41, 0, pitch};
    ExpectEveryPixelDrawn(vp, &vp);
    const INT32 limit = 954437177;
    EXPECT_LE(static_cast<INT32>(aimingangle), limit);
    EXPECT_GE(static_cast<INT32>(aimingangle), -limit);
  }
  renderharness::SetScreen(320, 200);
}

TEST_F(RenderTest, WithoutSkyboxTheSkyIsDrawnInTheMainPass) {
  Load(renderlevel::kMap);
  renderharness::SetScreen(320, 200);
  const Viewpoint up{"up", 512, 384, 41, 0, 10};
  cv_skybox.value = 0;
  ExpectEveryPixelDrawn(up);
  const Frame plainsky = renderharness::Render(up);
  cv_skybox.value = 1;
  // The first frame that meets the sky with a skybox leaves it undrawn (the
  // fill stays); the next draws the skybox first.
  skyVisible = false;
  const Frame first = renderharness::Render(up, 2, 0);
  size_t filled = 0;
  for (UINT8 p : first) filled += p == 128;
  EXPECT_GT(filled, first.size() / 10);
  const Frame second = renderharness::Render(up, 2, 0);
  EXPECT_NE(second, plainsky);
  EXPECT_NE(second, first);
}

// ---- Wall records and the openings pool ----

// At 1920 columns the pool outgrows its first 16384 entries within a frame;
// every per-column array of every record must then lie in the new pool.
TEST_F(RenderTest, WallRecordsFollowTheOpeningsPoolWhenItGrows) {
  Load(renderlevel::kFieldMap);
  renderharness::SetScreen(1920, 1200);
  renderharness::Render(renderlevel::kFieldViews[1]);
  ASSERT_GT(maxopenings, 16384u);
  ASSERT_GT(ds_p - drawsegs, 0);
  for (const drawseg_t *ds = drawsegs; ds < ds_p; ds++) {
    for (const INT16 *cols : {ds->sprtopclip, ds->sprbottomclip, ds->maskedtexturecol}) {
      if (!cols || cols == screenheightarray || cols == negonearray) continue;
      const INT16 *first = cols + ds->x1, *last = cols + ds->x2;
      EXPECT_TRUE(first >= openings && last < lastopening) << "record " << (ds - drawsegs) << " points outside the pool";
    }
  }
  renderharness::SetScreen(320, 200);
}

// ---- Polyobject order ----

TEST(PolyobjOrder, SaturatedDistancesSortNearestFirst) {
  polyobj_t a{}, b{}, c{};
  a.viewDist = INT32_MAX;
  b.viewDist = INT32_MIN + 1;
  c.viewDist = 0;
  polyobj_t *pa = &a, *pb = &b, *pc = &c;
  // The difference of these distances overflows; the order must not.
  EXPECT_GT(R_PolyobjCompare(&pa, &pb), 0);
  EXPECT_LT(R_PolyobjCompare(&pb, &pa), 0);
  EXPECT_EQ(R_PolyobjCompare(&pc, &pc), 0);
  EXPECT_LT(R_PolyobjCompare(&pc, &pa), 0);
}

}  // namespace
