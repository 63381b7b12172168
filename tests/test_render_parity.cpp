// The OpenGL view against the software renderer's pictures of the same
// views, in parity mode (plain palette colours, full light, no fog): the
// software frames are the golden pictures, drawn again here byte for byte,
// and OpenGL's frames must stay close to them. Each screen size runs in a
// process of its own, since the OpenGL window is opened once.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render_check.h"
#include "render_level.h"
#include "render_parity.h"
#include "special_scenes.h"
#include "r_data.h"

// X and Mesa keep some allocations for the life of the process.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libglapi\nleak:libLLVM\nleak:dri\n";
}

namespace {

using renderharness::Viewpoint;
using renderparity::ScreenSize;
using namespace specialscenes;

// What a view adds to its level before it is drawn.
enum class Scene { Plain, SolidFFloor, WaterFFloor, Polyobjects };

struct ParityView {
  std::string name;
  INT16 map;
  Scene scene;
  Viewpoint eye;            // level
};

// Differences the two renderers are known to have on some views. Such a
// view is still drawn and compared, and its figures are printed; a view
// that has become near enough is reported, so that its entry goes.
constexpr const char *THIN_BANDS =
    "details under two pixels wide at a distance (the vista walls' grass lips, 16 of every 128 rows; fence rails "
    "and grate bars) are sampled at other points of the pixel by each renderer, so they show on other rows";
constexpr const char *TWO_WATER_LAYERS =
    "where the sight line crosses two layers of the water (its surface and its bottom, or a side and a plane) the "
    "software renderer rounds each blend to the nearest palette colour before the next, and in the sparse parts "
    "of the test palette that drifts up to 40 per channel from the exact blend OpenGL draws";

// By golden picture, as the differences depend on the size.
struct Known {
  const char *golden;
  const char *why;
};
constexpr Known KNOWN[] = {
    {"parity_map98_hub_east_320", THIN_BANDS},        {"parity_map98_hub_east_640", THIN_BANDS},
    {"parity_map98_hub_sky_320", THIN_BANDS},         {"parity_map98_vista_far_320", THIN_BANDS},
    {"parity_map98_vista_back_320", THIN_BANDS},      {"parity_map98_vista_back_640", THIN_BANDS},
    {"parity_map98_gallery_fences_320", THIN_BANDS},  {"parity_map98_gallery_fences_640", THIN_BANDS},
    {"parity_map98_gallery_back_320", THIN_BANDS},    {"parity_map98_gallery_back_640", THIN_BANDS},
    {"parity_map98_gallery_corner_320", THIN_BANDS},  {"parity_map98_gallery_corner_640", THIN_BANDS},
    {"parity_map98_gallery_grate_320", THIN_BANDS},   {"parity_map98_polyobj_320", THIN_BANDS},
    {"parity_map98_polyobj_640", THIN_BANDS},         {"parity_ffloor_solid_above_320", THIN_BANDS},
    {"parity_ffloor_solid_above_640", THIN_BANDS},    {"parity_ffloor_solid_inside_320", THIN_BANDS},
    {"parity_ffloor_solid_inside_640", THIN_BANDS}, {"parity_ffloor_water_below_320", TWO_WATER_LAYERS},
    {"parity_ffloor_water_below_640", TWO_WATER_LAYERS}, {"parity_ffloor_water_above_320", TWO_WATER_LAYERS},
    {"parity_ffloor_water_above_640", TWO_WATER_LAYERS}, {"parity_ffloor_water_inside_320", THIN_BANDS},
    {"parity_ffloor_water_inside_640", THIN_BANDS}, {"parity_map01_start_640", THIN_BANDS},
};

const char *KnownDifference(const std::string &golden) {
  for (const Known &k : KNOWN)
    if (golden == k.golden) return k.why;
  return nullptr;
}

template <size_t N>
void AddViews(std::vector<ParityView> *views, const char *prefix, INT16 map, Scene scene,
              const Viewpoint (&eyes)[N]) {
  for (const Viewpoint &vp : eyes) {
    const std::string name = prefix + std::string(vp.name);
    views->push_back({name, map, scene, renderparity::LevelEye(vp)});
  }
}

// Every view both renderers draw, grouped by level so that each level
// loads once.
const std::vector<ParityView> &Views() {
  static const std::vector<ParityView> views = [] {
    std::vector<ParityView> v;
    AddViews(&v, "map98_", renderlevel::MAP, Scene::Plain, renderlevel::PROVING_VIEWS);
    AddViews(&v, "map98_", renderlevel::MAP, Scene::Plain, renderlevel::GALLERY_VIEWS);
    AddViews(&v, "map98_", renderlevel::MAP, Scene::Plain, renderlevel::BLOCK_VIEWS);
    AddViews(&v, "ffloor_solid_", renderlevel::MAP, Scene::SolidFFloor, F_FLOOR_VIEWS);
    AddViews(&v, "ffloor_water_", renderlevel::MAP, Scene::WaterFFloor, F_FLOOR_VIEWS);
    const Viewpoint poly[] = {POLY_VIEW};
    AddViews(&v, "map98_", renderlevel::MAP, Scene::Polyobjects, poly);
    AddViews(&v, "map01_", 1, Scene::Plain, renderlevel::MAP01_VIEWS);
    return v;
  }();
  return views;
}

// A view's additions, taken away again when it goes.
class SceneSetUp {
 public:
  explicit SceneSetUp(Scene scene) {
    if (scene == Scene::SolidFFloor || scene == Scene::WaterFFloor) {
      field_ = R_PointInSubsector(FIELD_X * FRACUNIT, FIELD_Y * FRACUNIT)->sector;
      field_->tag = 77;
      ffloor_ = std::make_unique<TestFFloor>(96 * FRACUNIT, 160 * FRACUNIT, 0);
      Dress(*ffloor_, F_FLOORS[scene == Scene::SolidFFloor ? 0 : 1]);
      attached_ = std::make_unique<AttachedFFloor>(*ffloor_, *field_);
    }
    if (scene == Scene::Polyobjects) polys_ = std::make_unique<PolyobjectPair>();
  }
  ~SceneSetUp() {
    attached_.reset();
    if (field_) field_->tag = 0;
  }
  SceneSetUp(const SceneSetUp &) = delete;
  SceneSetUp &operator=(const SceneSetUp &) = delete;

 private:
  sector_t *field_ = nullptr;
  std::unique_ptr<TestFFloor> ffloor_;
  std::unique_ptr<AttachedFFloor> attached_;
  std::unique_ptr<PolyobjectPair> polys_;
};

class Parity : public ::testing::TestWithParam<ScreenSize> {
 protected:
  void SetUp() override {
    std::string why;
    if (!renderparity::Start(&why)) GTEST_SKIP() << "no data set: " << why;
  }
  // Loads the view's level unless it is the one loaded, and puts the
  // level in parity mode.
  template <typename Load>
  void Enter(const ParityView &view, Load &&load) {
    static INT16 loaded = -1;
    if (loaded != view.map) {
      std::string why;
      ASSERT_TRUE(load(view.map, &why)) << why;
      loaded = view.map;
    }
    renderparity::EnterParityMode();
  }
};

std::string SizeName(const ::testing::TestParamInfo<ScreenSize> &info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The golden pictures are the software renderer's frames; drawing them
// again must give the same bytes (QVR2_UPDATE_GOLDENS writes them anew).
TEST_P(Parity, SoftwareFramesAreTheGoldenPictures) {
  const ScreenSize size = GetParam();
  renderharness::SetScreen(size.width, size.height);
  for (const ParityView &view : Views()) {
    SCOPED_TRACE(view.name);
    Enter(view, renderparity::LoadLevel);
    const SceneSetUp scene(view.scene);
    renderparity::DrawSoftware(view.eye);
    rendercheck::ExpectMatchesGolden(renderparity::GoldenName(view.name, size));
  }
}

TEST_P(Parity, OpenGLFramesAreCloseToTheGoldenPictures) {
  const ScreenSize size = GetParam();
  std::string why;
  if (!glscreen::Open(size.width, size.height, &why)) GTEST_SKIP() << "no OpenGL: " << why;
  V_SetPalette(0);
  R_ExecuteSetViewSize();
  for (const ParityView &view : Views()) {
    SCOPED_TRACE(view.name);
    Enter(view, renderparity::LoadLevelForOpenGL);
    const SceneSetUp scene(view.scene);
    const std::string golden = renderparity::GoldenName(view.name, size);
    const renderparity::GLFrame frame = renderparity::DrawOpenGL(view.eye);
    const char *known = KnownDifference(golden);
    if (!known) {
      renderparity::ExpectNearParity(golden, frame);
      continue;
    }
    renderparity::Parity p;
    if (!renderparity::MeasureParity(golden, frame, &p)) continue;
    std::printf("%s: %zu of %zu pixels near, %zu away from edges (first %s); known: %s\n", golden.c_str(), p.near,
                p.counted, p.stray, p.strays.c_str(), known);
    if (renderparity::NearEnough(p)) std::printf("%s is now near enough: take it off the known differences\n", golden.c_str());
  }
}

// A blended pixel of OpenGL matches the golden when the software
// renderer's blending table could have given the golden's colour: for the
// half-and-half table, every exact mix of two palette colours must round
// to what the table holds.
TEST_P(Parity, BlendedPixelsRoundAsTheBlendingTablesDo) {
  if (GetParam().width != renderparity::SIZES[0].width) GTEST_SKIP() << "one size is enough";
  R_InitTranslationTables();
  const UINT8 *pal = renderparity::Playpal();
  const UINT8 *half = transtables + 4 * TRANSTABLESIZE;
  size_t misses = 0;
  std::string first;
  for (INT32 s = 0; s < 256; s += 3)
    for (INT32 d = 1; d < 256; d += 5) {
      if (s == TRANSPARENTPIXEL || d == TRANSPARENTPIXEL) continue;
      const renderparity::Rgb mix{(pal[3 * s] + pal[3 * d]) / 2, (pal[3 * s + 1] + pal[3 * d + 1]) / 2,
                                  (pal[3 * s + 2] + pal[3 * d + 2]) / 2};
      if (renderparity::RoundsTo(mix, pal, half[s * 256 + d])) continue;
      if (misses++ == 0) first = std::to_string(s) + " over " + std::to_string(d);
    }
  EXPECT_EQ(misses, 0u) << "first: " << first;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Parity, ::testing::ValuesIn(renderparity::SIZES), SizeName);

}  // namespace
