// Objects in the OpenGL view through a driver that only records what it is
// asked to draw: which things are projected, the limit of a frame's
// sprites, the far-to-near order, blob shadows, the boss flash colours, a
// frame past a sprite's definition, the sky's texture placement and the
// warp grid, and the field of view a net game allows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "cvar.h"
#include "d_net.h"
#include "g_game.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "hardware/hw_post.h"
#include "hardware/hw_sky.h"
#include "hardware/hw_things.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_tick.h"
#include "r_main.h"
#include "r_data.h"
#include "r_things.h"
#include "render_level.h"

namespace {

constexpr fixed_t U = FRACUNIT;

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

// One recorded draw call. The corners are copied, so they can be checked after the caller's array
// is gone.
struct Polygon {
  UINT32 flags;
  glcolor_t color;
  std::vector<glvertex_t> v;
};
std::vector<Polygon> drawn;

void NullDrawPolygon(const glsurface_t *s, const glvertex_t *v, UINT32 n, UINT32 flags) {
  // A call without a surface is recorded as opaque white.
  drawn.push_back({flags, s ? s->color : glcolor_t{255, 255, 255, 255}, std::vector<glvertex_t>(v, v + n)});
}
void NullSetTexture(glmipmap_t *m) {
  if (m) m->downloaded = 2;
}
// These stubs do nothing, but the entries need them: the driver table starts out cleared, and
// rendering a whole view calls more of it than drawing sprites does.
void NullClearBuffer(boolean, boolean, const float *) {}
void NullClipRect(INT32, INT32, INT32, INT32, float) {}
void NullTransform(const gltransform_t *) {}
void NullSpecial(INT32, INT32) {}
void NullClearMipMapCache() {}
INT32 screencopies = 0, warps = 0;
void CountScreenCopy() { screencopies++; }
void CountWarp(const float (*)[10][2]) { warps++; }

class GLThings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!renderharness::Start(DataDir(), &why)) {
      skip_ = why;
      return;
    }
    hwdriver = hwdriver_t{};
    hwdriver.DrawPolygon = NullDrawPolygon;
    hwdriver.SetTexture = NullSetTexture;
    hwdriver.ClearBuffer = NullClearBuffer;
    hwdriver.GClipRect = NullClipRect;
    hwdriver.SetTransform = NullTransform;
    hwdriver.SetSpecialState = NullSpecial;
    hwdriver.ClearMipMapCache = NullClearMipMapCache;
    hwdriver.MakeScreenTexture = CountScreenCopy;
    hwdriver.PostImgRedraw = CountWarp;
    rendermode = render_opengl;
    HWR_Startup();
    renderharness::SetScreen(320, 200, false);
    // The map is loaded in software mode, so the two builders that a level start in OpenGL mode
    // runs are called by hand below.
    rendermode = render_soft;
    ASSERT_TRUE(renderharness::LoadMap(1, DataDir(), &why)) << why;
    HWR_CorrectSWTricks();
    // The last node is the root of the BSP tree, so the polygons are built for the whole map.
    HWR_CreatePlanePolygons(numnodes - 1);
    rendermode = render_opengl;
    HWR_PrepLevelCache(static_cast<size_t>(numtextures));
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    // Looking along +x from the start.
    gr_viewx = 128;
    gr_viewy = 384;
    gr_viewz = 41;
    gr_viewcos = 1;
    gr_viewsin = 0;
    gr_viewludsin = 1;
    gr_viewludcos = 0;
    gr_fovlud = 1;
    // The same viewpoint again in fixed point. It has to agree with the floats above, as 0 for the
    // angle does with a cosine of 1 and a sine of 0.
    viewx = 128 * U;
    viewy = 384 * U;
    viewz = 41 * U;
    viewangle = 0;
    cv_shadow.value = 0;
    cv_grmd2.value = 0;
    // The sprite list and the draw record are globals, so what an earlier test left has to go.
    HWR_ClearSprites();
    drawn.clear();
  }
  void TearDown() override {
    for (mobj_t *mo : spawned_) P_RemoveMobj(mo);
    spawned_.clear();
  }

  // A ring `ahead` units in front of the view, standing on its floor.
  mobj_t *Ring(float ahead, float side = 0) {
    // Looking along +x, the right-hand side is towards smaller y, so a positive side moves the
    // ring to the right.
    const fixed_t x = static_cast<fixed_t>((128 + ahead) * U), y = static_cast<fixed_t>((384 - side) * U);
    mobj_t *mo = P_SpawnMobj(x, y, ONFLOORZ, MT_RING);
    spawned_.push_back(mo);
    return mo;
  }

  // Sorts the projected sprites and returns them in list order. The list is a ring closed by its
  // head, so the walk ends when it comes back there.
  static std::vector<const gr_vissprite_t *> Sorted() {
    HWR_SortVisSprites();
    std::vector<const gr_vissprite_t *> order;
    for (gr_vissprite_t *v = gr_vsprsortedhead.next; v != &gr_vsprsortedhead; v = v->next) order.push_back(v);
    return order;
  }

  std::vector<mobj_t *> spawned_;
  static std::string skip_;
};
std::string GLThings::skip_;

// Tries both sides of the near limit: 3.9 units is too close, exactly 4 is in. A thing behind the
// view has a negative depth and is left out too.
TEST_F(GLThings, OnlyThingsFourUnitsAheadOrMoreAreProjected) {
  struct Case {
    float ahead;
    UINT32 projected;
  };
  for (const Case c : {Case{3.9f, 0}, Case{4.0f, 1}, Case{-50.0f, 0}, Case{300.0f, 1}}) {
    SCOPED_TRACE(c.ahead);
    HWR_ClearSprites();
    mobj_t *mo = Ring(16);
    // Only x is changed, so the ring keeps the height it got when it was spawned 16 units ahead.
    mo->x = static_cast<fixed_t>((128 + c.ahead) * U);
    HWR_ProjectSprite(mo);
    EXPECT_EQ(gr_visspritecount, c.projected);
  }
}

TEST_F(GLThings, TheSpritesPastTheFramesLimitAreNeitherKeptNorDrawn) {
  mobj_t *mo = Ring(64);
  // The same ring can be projected again and again, each time as a new sprite, so one object fills
  // the frame and goes one past its limit.
  for (INT32 i = 0; i < MAXVISSPRITES + 1; i++) HWR_ProjectSprite(mo);
  EXPECT_EQ(gr_visspritecount, static_cast<UINT32>(MAXVISSPRITES));
  const auto order = Sorted();
  EXPECT_EQ(order.size(), static_cast<size_t>(MAXVISSPRITES));
  // The spare sprite that takes projections past the limit must not be linked into the sorted
  // list, or it would be drawn.
  for (const gr_vissprite_t *v : order) ASSERT_NE(v, &gr_overflowsprite);
  HWR_DrawSprites();
  EXPECT_EQ(drawn.size(), static_cast<size_t>(MAXVISSPRITES));
}

TEST_F(GLThings, SpritesRunFarToNearWithTiesInProjectionOrder) {
  // The depths 300 and 120 appear twice to make ties. The order expected is 600, 300, 300, 120,
  // 120, 50, 8, and in a tie the sprite projected first comes first.
  const float depths[] = {50, 300, 120, 300, 8, 120, 600};
  for (float d : depths) HWR_ProjectSprite(Ring(d, d / 10));
  const auto order = Sorted();
  ASSERT_EQ(order.size(), std::size(depths));
  for (size_t i = 1; i < order.size(); i++) {
    EXPECT_GE(order[i - 1]->tz, order[i]->tz);
    if (order[i - 1]->tz == order[i]->tz) EXPECT_LT(order[i - 1]->order, order[i]->order);
  }
  EXPECT_FLOAT_EQ(order.front()->tz, 600);
  EXPECT_FLOAT_EQ(order.back()->tz, 8);
}

TEST_F(GLThings, ABlobShadowFadesWithHeightAndStopsAt512) {
  cv_shadow.value = 1;
  cv_offsetshadows.value = 0;
  struct Case {
    INT32 above;
    bool shadow;
    UINT8 alpha;
  };
  // The alphas follow 128 minus a quarter of the height in whole numbers: 100 gives 128 - 25 =
  // 103, and 511 gives 128 - 127 = 1, the last step before nothing is left.
  for (const Case c : {Case{0, true, 128}, Case{100, true, 103}, Case{511, true, 1}, Case{600, false, 0}}) {
    SCOPED_TRACE(c.above);
    HWR_ClearSprites();
    drawn.clear();
    mobj_t *mo = Ring(100);
    mo->z = mo->floorz + c.above * U;
    HWR_ProjectSprite(mo);
    Sorted();
    HWR_DrawSprites();
    std::vector<Polygon> shadows;
    // With models switched off, the missing texture is what tells a shadow from the sprite above
    // it.
    for (const Polygon &p : drawn)
      if (p.flags & POLY_NOTEXTURE) shadows.push_back(p);
    ASSERT_EQ(shadows.size(), c.shadow ? 1u : 0u);
    EXPECT_EQ(drawn.size(), c.shadow ? 2u : 1u) << "the sprite is drawn either way";
    if (!c.shadow) continue;
    EXPECT_EQ(shadows[0].color.alpha, c.alpha);
    EXPECT_EQ(shadows[0].flags, POLY_TRANSLUCENT | POLY_MODULATED | POLY_NOTEXTURE);
    EXPECT_EQ(shadows[0].color.red, 0) << "an opaque thing's shadow is black";
  }
  cv_shadow.value = 0;
}

TEST_F(GLThings, AFrettingBossFlashesOnOddTics) {
  mobj_t *mo = Ring(100);
  // The ring borrows the boss flags, and later only its type changes, so no real boss has to be
  // spawned to go through the colours.
  mo->flags |= MF_BOSS;
  mo->flags2 |= MF2_FRET;
  struct Case {
    tic_t tic;
    mobjtype_t type;
    INT32 kind;  // translation, or 0 for none
  };
  const Case cases[] = {{1, MT_RING, TC_BOSS}, {2, MT_RING, 0}, {3, MT_DREADNOUGHT, TC_ALLWHITE},
                        {5, ZA_REDERIRIRU_ZAVURE, TC_METALRACER}};
  // The level clock is shared with the other tests, so it is put back at the end.
  const tic_t keep = leveltime;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tic);
    HWR_ClearSprites();
    leveltime = c.tic;
    mo->type = c.type;
    HWR_ProjectSprite(mo);
    ASSERT_EQ(gr_visspritecount, 1u);
    const auto order = Sorted();
    // The addresses are compared and not the colours, so the check counts on the cached table
    // being the one the sprite was given. On an even tic that is the plain colormap.
    const UINT8 *want = c.kind ? R_GetTranslationColormap(c.kind, 0, GTC_CACHE) : colormaps;
    EXPECT_EQ(order[0]->colormap, want);
  }
  // The object gets its own type back before TearDown removes it.
  mo->type = MT_RING;
  leveltime = keep;
}

TEST_F(GLThings, AFramePastTheSpriteShowsTheUnknownPictureAndLeavesTheStates) {
  // The whole state table is copied, since a bad frame must be corrected on the object and not in
  // the entry it shares with others of its kind.
  std::vector<UINT8> before(sizeof states);
  std::memcpy(before.data(), states, sizeof states);
  mobj_t *mo = Ring(100);
  mo->frame = 60;
  const std::string out = consolecapture::Capture([&] { HWR_ProjectSprite(mo); });
  EXPECT_NE(out.find("R_ProjectSprite: invalid sprite frame 60/"), std::string::npos) << out;
  EXPECT_EQ(std::memcmp(before.data(), states, sizeof states), 0) << "the shared state table was written";
  EXPECT_EQ(mo->sprite, states[S_UNKNOWN].sprite);
  EXPECT_EQ(mo->state, &states[S_UNKNOWN]);
  ASSERT_EQ(gr_visspritecount, 1u);
  EXPECT_EQ(Sorted()[0]->patchlumpnum, sprites[states[S_UNKNOWN].sprite].spriteframes[0].lumppat[0]);
}

// Copying the screen costs milliseconds at large sizes: only a warp and
// the frames the tally may show behind it take a copy.
TEST_F(GLThings, TheScreenIsCopiedOnlyForAWarpOrTheLevelsEnd) {
  // The last two fields are counts for one frame.
  struct Case {
    const char *what;
    INT32 effect;
    tic_t exiting;
    INT32 copies, warped;
  };
  // The flipped view is an effect but needs no copy, and an exit takes a copy without any warp, so
  // the two counters have to be checked apart.
  const Case cases[] = {
      {"a plain frame", 0, 0, 0, 0},
      {"the flipped view", 3, 0, 0, 0},
      {"water", 1, 0, 1, 1},
      {"heat", 4, 0, 1, 1},
      {"the exit under way", 0, 5, 1, 0},
  };
  consoleplayer = displayplayer = 0;
  playeringame[0] = true;
  players[0].playerstate = PST_LIVE;
  cv_chasecam.value = 1;
  renderharness::PlaceCamera(camera, renderlevel::MAP01_VIEWS[0]);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    postimgtype = c.effect;
    players[0].exiting = c.exiting;
    screencopies = warps = 0;
    // Four frames are drawn for each case, so a copy made only on the first one would show up as 1
    // instead of 4.
    for (int frame = 0; frame < 4; frame++) HWR_RenderPlayerView(0, &players[0]);
    EXPECT_EQ(screencopies, 4 * c.copies);
    EXPECT_EQ(warps, 4 * c.warped);
  }
  // Both values are globals that would carry the effect and the exit into later tests.
  postimgtype = 0;
  players[0].exiting = 0;
}

TEST(GLSky, TheSkyTurnsWithTheViewAndRepeatsFourTimesATurn) {
  const gr_skycoords_t ahead = HWR_SkyCoords(ANGLE_45, 0, 256, 128);
  // A 256-wide sky spans 127/128 of its width across the view.
  EXPECT_NEAR(ahead.right - ahead.left, 127.0f / 128.0f, 1e-5);
  const gr_skycoords_t quarter = HWR_SkyCoords(ANGLE_45 + ANGLE_90, 0, 256, 128);
  EXPECT_NEAR(quarter.left, ahead.left, 1e-3) << "a quarter turn shows the same part";
  // A quarter turn is one full repeat, so 22.5 degrees moves the sky by about a quarter of its
  // width, well over the 0.1 asked for.
  const gr_skycoords_t turned = HWR_SkyCoords(ANGLE_45 + ANGLE_45 / 2, 0, 256, 128);
  EXPECT_GT(std::abs(turned.left - ahead.left), 0.1f);
  // A sky twice as wide turns half as fast.
  const gr_skycoords_t wide = HWR_SkyCoords(ANGLE_45 + ANGLE_45 / 2, 0, 512, 128);
  EXPECT_NE(wide.left, turned.left);
  EXPECT_GT(ahead.bottom, ahead.top);
  // The vertical span is twice the horizontal one: 127/64 against 127/128.
  EXPECT_NEAR(ahead.bottom - ahead.top, 127.0f / 64.0f, 1e-5);
}

TEST(GLWarp, WaterAndHeatMoveTheRowsSidewaysOnly) {
  float points[10][10][2];
  EXPECT_FALSE(HWR_WarpGrid(2, 0, points)) << "no OpenGL form";
  EXPECT_FALSE(HWR_WarpGrid(3, 0, points)) << "the flip goes through the transforms";
  for (INT32 effect : {1, 4}) {
    SCOPED_TRACE(effect);
    // The largest sideways shift is one over this number: 0.05 for water and about 0.033 for heat.
    const float divisor = effect == 1 ? 20.0f : 30.0f;
    float moved[10][10][2];
    ASSERT_TRUE(HWR_WarpGrid(effect, 0, points));
    ASSERT_TRUE(HWR_WarpGrid(effect, 7, moved));
    bool differs = false;
    for (INT32 i = 0; i < 10; i++)
      for (INT32 j = 0; j < 10; j++) {
        // The ten points are centred on zero, from -4.5 to 4.5. This coordinate has to match
        // exactly, while the other may stray by the wave's height.
        EXPECT_FLOAT_EQ(points[i][j][1], j - 4.5f);
        EXPECT_LE(std::abs(points[i][j][0] - (i - 4.5f)), 1.0f / divisor + 1e-6);
        // One moved point is enough, since parts of the wave may stand at the same place in both
        // frames.
        differs = differs || moved[i][j][0] != points[i][j][0];
      }
    EXPECT_TRUE(differs) << "the wave moves from frame to frame";
  }
}

TEST(GLFieldOfView, ANetGameKeepsNinetyDegrees) {
  CV_RegisterVar(&cv_grfov);
  struct Case {
    boolean net;
    const char *want;
  };
  for (const Case c : {Case{false, "100"}, Case{true, "90"}}) {
    SCOPED_TRACE(c.net);
    netgame = multiplayer = c.net;
    // Both cases start from 90, so the net game's result is the old value kept and not a leftover
    // of the first case.
    CV_Set(&cv_grfov, "90");
    CV_Set(&cv_grfov, "100");
    // The setting holds fixed point, so 100 degrees is stored as 100 * FRACUNIT.
    EXPECT_EQ(cv_grfov.value, std::atoi(c.want) * FRACUNIT);
  }
  // The flags are cleared before the variable is set back, so later tests find a local game at 90
  // degrees.
  netgame = multiplayer = false;
  CV_Set(&cv_grfov, "90");
}

}  // namespace
