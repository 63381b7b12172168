// The pure parts of the OpenGL view, without a window: surface light and
// fog colours, wall and flat texture coordinates, the covered columns, the
// turns of the walk and the order translucent surfaces are drawn in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cvar.h"
#include "hardware/hw_clip.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_main.h"
#include "hardware/hw_plane.h"
#include "hardware/hw_view.h"
#include "hardware/hw_view_internal.h"
#include "hardware/hw_wall.h"
#include "i_driver.h"
#include "r_defs.h"
#include "r_main.h"
#include "screen.h"

namespace {

// Calls the view's maths functions directly and compares their results with fixed expected
// numbers. Tables of cases name the failing one through SCOPED_TRACE. The lighting reports fog
// through a driver call instead of its return value, so that test hooks the driver and reads the
// calls back. Covered columns, screen width and viewpoint are renderer globals: tests that need
// them set them first, and within a column test each step builds on the ranges left by the one
// before. Map distances are passed in 16.16 fixed point, hence the factor U.
constexpr fixed_t U = FRACUNIT;

struct SpecialCall {
  INT32 state, value;
};
// The hook gets no context argument, so its calls land in this shared list. The lighting test
// empties it before each case, which makes entries 0 to 2 belong to that case alone.
std::vector<SpecialCall> specials;
void RecordSpecial(INT32 state, INT32 value) { specials.push_back({state, value}); }

struct FogSettings {
  INT32 fog, softwarefog, density;
};
// Assigns the values directly to the console variables, so a case takes effect at the next
// lighting call without going through the console.
void SetFog(const FogSettings &f) {
  cv_grfog.value = f.fog;
  cv_grsoftwarefog.value = f.softwarefog;
  cv_grfogdensity.value = f.density;
}

TEST(SurfaceLight, ColoursAndFogFollowTheLightColormapAndFogSettings) {
  hwdriver.SetSpecialState = RecordSpecial;
  constexpr UINT32 red = 0x0A0000FF;  // pure red at strength 10 of 25
  // The top byte of mix is the tint's strength, counted to 25, and the low byte its red. At light
  // 200 with strength 10, green and blue keep 15 of 25 parts, 200 * 15 / 25 = 120, while red stays
  // at 200. The fog's red sits at the other end of its word: 0x500000 holds 0x50 = 80, which
  // equals 200 * 10 / 25.
  struct Case {
    const char *what;
    INT32 light;
    UINT32 mix, fade;
    boolean plane;
    FogSettings fog;
    glcolor_t colour;
    INT32 density, fogcolour;  // density -1: no fog set
  };
  // With software fog on, the expected colours start from full light, 255 * 15 / 25 = 153, so
  // darkness comes from the fog density and not from the surface colour. Floors and walls differ
  // in density (433 against 165) under setting 1; setting 2 gives planes the wall's 165.
  const Case cases[] = {
      {"grey half light", 128, HWR_DEFAULT_COLORMAP, HWR_DEFAULT_FADEMAP, false, {0, 0, 150}, {128, 128, 128, 255}, -1, 0},
      {"light above 255 is 255", 300, HWR_DEFAULT_COLORMAP, HWR_DEFAULT_FADEMAP, false, {0, 0, 150}, {255, 255, 255, 255}, -1, 0},
      {"light below 0 is 0", -5, HWR_DEFAULT_COLORMAP, HWR_DEFAULT_FADEMAP, false, {0, 0, 150}, {0, 0, 0, 255}, -1, 0},
      {"red colormap", 200, red, HWR_DEFAULT_FADEMAP, false, {0, 0, 150}, {200, 120, 120, 255}, -1, 0},
      {"red colormap in fog", 200, red, HWR_DEFAULT_FADEMAP, false, {1, 0, 150}, {200, 120, 120, 255}, 94, 0x500000},
      {"software fog on a floor", 200, red, HWR_DEFAULT_FADEMAP, true, {1, 1, 150}, {255, 153, 153, 255}, 433, 0x500000},
      {"software fog on a wall", 200, red, HWR_DEFAULT_FADEMAP, false, {1, 1, 150}, {255, 153, 153, 255}, 165, 0x500000},
      {"lit planes use the wall formula", 200, red, HWR_DEFAULT_FADEMAP, true, {1, 2, 150}, {255, 153, 153, 255}, 165, 0x500000},
      // A colormap made at run time may carry a strength past 25.
      {"strength beyond 25 is 25", 255, 0xFF0000FF, HWR_DEFAULT_FADEMAP, false, {0, 0, 150}, {255, 0, 0, 255}, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetFog(c.fog);
    specials.clear();
    const glcolor_t got = HWR_Lighting(c.light, c.mix, c.fade, false, c.plane);
    EXPECT_EQ(got.red, c.colour.red);
    EXPECT_EQ(got.green, c.colour.green);
    EXPECT_EQ(got.blue, c.colour.blue);
    EXPECT_EQ(got.alpha, 255);
    // With fog off the driver must hear nothing at all, not even a call that switches fog off.
    if (c.density < 0) {
      EXPECT_TRUE(specials.empty());
      continue;
    }
    // An assertion that ends the test, because the lines below index three entries. The order
    // matters too: density and colour are set before the fog is switched on.
    ASSERT_EQ(specials.size(), 3u);
    EXPECT_EQ(specials[0].state, SPECIAL_FOGDENSITY);
    EXPECT_EQ(specials[0].value, c.density);
    EXPECT_EQ(specials[1].state, SPECIAL_FOGCOLOR);
    EXPECT_EQ(specials[1].value, c.fogcolour);
    EXPECT_EQ(specials[2].state, SPECIAL_FOG);
    EXPECT_EQ(specials[2].value, 1);
  }
  // The settings and the hook are process-wide, so they are put back for whichever test runs next.
  SetFog({0, 0, 150});
  hwdriver.SetSpecialState = nullptr;
}

TEST(SurfaceLight, FogBlocksAndTranslucencyLevels) {
  EXPECT_EQ(HWR_FogBlockAlpha(128, HWR_DEFAULT_COLORMAP, HWR_DEFAULT_FADEMAP), 126);
  EXPECT_EQ(HWR_FogBlockAlpha(200, 0x0A0000FF, HWR_DEFAULT_FADEMAP), 110);
  // 0x19 is 25, so both calls must give the same alpha if the strength byte of the tint and of the
  // fade are each capped there.
  EXPECT_EQ(HWR_FogBlockAlpha(200, 0xFF0000FF, 0xFF000000), HWR_FogBlockAlpha(200, 0x190000FF, 0x19000000))
      << "strengths past 25 count as 25";

  // Alpha falls by about a tenth of 255 per level: level 1 gives 230 (229.5), level 5 gives 128
  // (127.5) and level 9 gives 25 (25.5). The halves do not all round the same way, so the values
  // are a table and not a formula.
  const UINT8 alphas[] = {230, 204, 179, 153, 128, 102, 76, 51, 25};
  for (INT32 level = 1; level <= 9; level++) {
    glsurface_t s{{1, 2, 3, 255}};
    EXPECT_EQ(HWR_TranstableToAlpha(level, &s), POLY_TRANSLUCENT);
    EXPECT_EQ(s.color.alpha, alphas[level - 1]) << "level " << level;
  }
  // Levels outside 1 to 9 still return the translucent flag but must not touch the surface; 77 is
  // in no row of the table, so a write would show.
  for (INT32 level : {0, 10, -1}) {
    glsurface_t s{{1, 2, 3, 77}};
    EXPECT_EQ(HWR_TranstableToAlpha(level, &s), POLY_TRANSLUCENT);
    EXPECT_EQ(s.color.alpha, 77) << "level " << level << " leaves the alpha";
  }
}

TEST(WallMapping, UpperLowerAndSolidWallsStartWhereThePeggingSays) {
  const fixed_t th = 64 * U;
  // A 16-unit step under a 64-high texture.
  EXPECT_EQ(HWR_UpperWallTop(ML_DONTPEGTOP, 0, 128 * U, 112 * U, th) / th, 0.0);
  // Without the flag the texture's bottom edge meets the lower ceiling. The wall shows 128 - 112 =
  // 16 units, so drawing starts 64 - 16 = 48 units down the texture. Dividing by th turns that
  // into a fraction of a texture height.
  EXPECT_EQ(HWR_UpperWallTop(0, 0, 128 * U, 112 * U, th) / th, 48.0 / 64.0);
  EXPECT_EQ(HWR_UpperWallTop(0, 8 * U, 128 * U, 112 * U, th) / th, 56.0 / 64.0) << "the row offset adds";
  // 48 + 24 = 72 lies past the 64-high texture and comes back as 72 - 64 = 8.
  EXPECT_EQ(HWR_UpperWallTop(0, 24 * U, 128 * U, 112 * U, th) / th, 8.0 / 64.0) << "and wraps";
  // Lower walls: bottom-pegged ones continue from the front ceiling.
  EXPECT_EQ(HWR_LowerWallTop(0, 8 * U, 128 * U, 16 * U, th), 8.0 * U);
  // The distance from the front ceiling to the step's top is 128 - 16 = 112, and 112 less one
  // texture height of 64 leaves 48.
  EXPECT_EQ(HWR_LowerWallTop(ML_DONTPEGBOTTOM, 0, 128 * U, 16 * U, th), 48.0 * U);
  // One-sided walls: bottom-pegged ones sit on the floor.
  EXPECT_EQ(HWR_SolidWallTop(0, 4 * U, 0, 100 * U, th), 4.0 * U);
  // The texture's bottom is at the floor, so its top is at 64 while the wall's is at 100: 64 - 100
  // = -36. Unlike the upper and lower results this one stays negative instead of being wrapped
  // into the texture.
  EXPECT_EQ(HWR_SolidWallTop(ML_DONTPEGBOTTOM, 0, 0, 100 * U, th), -36.0 * U);
}

TEST(WallMapping, MiddleTexturesHangOrStandAndRepeat) {
  const fixed_t th = 64 * U;
  struct Case {
    const char *what;
    UINT16 flags;
    double repeats;
    boolean clip;
    double top, bottom, toffset;  // map units
  };
  // The opening runs from 0 to 128 and three repeats are 192 high. Hung from the top they reach
  // down to -64 and lose the lowest 64 when clipped. Stood on the bottom they reach up to 192, and
  // the 64 cut off above must be skipped in the texture as well, hence toffset 64.
  const Case cases[] = {
      {"hangs from the opening's top", 0, 1, true, 128, 64, 0},
      {"stands on the opening's bottom", ML_DONTPEGBOTTOM, 1, true, 64, 0, 0},
      {"two repeats fill a taller opening", 0, 2, true, 128, 0, 0},
      {"three repeats are cut to the opening", 0, 3, true, 128, 0, 0},
      {"bottom-pegged repeats cut at the top", ML_DONTPEGBOTTOM, 3, true, 128, 0, 64},
      {"a polyobject side keeps the whole stack", 0, 3, false, 128, -64, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const gr_midwall_t w = HWR_MiddleWall(c.flags, 0, c.repeats, th, 0, 128 * U, c.clip);
    EXPECT_DOUBLE_EQ(w.top / U, c.top);
    EXPECT_DOUBLE_EQ(w.bottom / U, c.bottom);
    EXPECT_DOUBLE_EQ(w.toffset / U, c.toffset);
  }
  // The side's number counts extra copies, so 2 means 3 in all. With 0 and the repeat flag set,
  // the opening decides: 200 / 64 = 3.125, rounded up to 4. Without the flag there is one copy.
  EXPECT_EQ(HWR_MiddleRepeats(0, false, 0, 200 * U, th), 1.0);
  EXPECT_EQ(HWR_MiddleRepeats(0, true, 0, 200 * U, th), 4.0) << "rounded up to fill the opening";
  EXPECT_EQ(HWR_MiddleRepeats(2, true, 0, 200 * U, th), 3.0) << "the side's count wins";
  // 32768 stacked texture heights leave the 16.16 range; the maths keeps them.
  const double most = HWR_MiddleRepeats(32767, false, 0, 0, th);
  EXPECT_EQ(most, 32768.0);
  const gr_midwall_t tall = HWR_MiddleWall(ML_DONTPEGBOTTOM, 0, most, th, 0, 128 * U, false);
  // 32768 * 64 units is 2^21, or 2^37 in fixed point, far outside 32 bits. This is why the wall's
  // edges are kept as doubles.
  EXPECT_DOUBLE_EQ(tall.top / U, 32768.0 * 64.0);
  EXPECT_GT(tall.top, 0);
}

TEST(WallMapping, OffsetsAcrossLongSegsStayInRange) {
  EXPECT_EQ(HWR_WallStartOffset(8 * U, 0.0, 100.0f), 8.0 * U);
  EXPECT_EQ(HWR_WallEndOffset(8 * U, 1.0, 100.0f), 108.0 * U);
  EXPECT_EQ(HWR_WallStartOffset(0, 0.25, 100.0f), 25.0 * U);
  EXPECT_EQ(HWR_WallEndOffset(0, 0.5, 100.0f), 50.0 * U);
  // A seg of 40000 units ends past the fixed range; its end offset does not wrap.
  const double end = HWR_WallEndOffset(0, 1.0, 40000.0f);
  // 40000 * 65536 is 2621440000, above the INT32 limit of 2147483647. Nine tenths of the seg,
  // 36000 units, is still past the largest whole unit of 32767, so the check below it guards a cut
  // seg too.
  EXPECT_EQ(end, 40000.0 * U);
  EXPECT_GT(HWR_WallEndOffset(0, 0.9, 40000.0f), 0);
}

TEST(FlatMapping, OffsetsScrollAndAnglesTurnTheFlat) {
  // Corners of a 64 x 64 square cell starting at (64, 128).
  const float corners[4][2] = {{64, 128}, {128, 128}, {128, 192}, {64, 192}};
  const gr_flatmap_t plain = HWR_FlatMapping(64, 64, 128, 0, 0, 0);
  const gr_flatmap_t shifted = HWR_FlatMapping(64, 64, 128, 32 * U, 0, 0);
  const gr_flatmap_t turned = HWR_FlatMapping(64, 64, 128, 0, 0, ANGLE_90);
  for (const auto &c : corners) {
    float s0, t0, s1, t1, s2, t2;
    HWR_FlatCoords(plain, c[0], c[1], &s0, &t0);
    HWR_FlatCoords(shifted, c[0], c[1], &s1, &t1);
    HWR_FlatCoords(turned, c[0], c[1], &s2, &t2);
    EXPECT_NEAR(s1, s0 + 0.5f, 1e-4) << "32 units of a 64 flat";
    EXPECT_NEAR(t1, t0, 1e-4);
    // A quarter turn: the reference cell turns with the flat, then every
    // corner's (s, t) becomes (-t, -s) of the turned reference's.
    const gr_flatmap_t unturned{64, turned.xref, turned.yref, turned.scrollx, turned.scrolly, 0};
    float su, tu;
    HWR_FlatCoords(unturned, c[0], c[1], &su, &tu);
    // (The fine tables' quarter turn is a hair off exact: well under a texel.)
    EXPECT_NEAR(s2, -tu, 4e-3);
    EXPECT_NEAR(t2, -su, 4e-3);
  }
  EXPECT_EQ(plain.xref, 1.0f);
  EXPECT_EQ(plain.yref, 2.0f);
  // References are whole cells rounded down, not towards zero: 200 / 128 = 1.56 gives 1, but -70 /
  // 128 = -0.55 gives -1.
  const gr_flatmap_t big = HWR_FlatMapping(128, 200, -70, 0, 0, 0);
  EXPECT_EQ(big.xref, 1.0f) << "the cell of the first corner";
  EXPECT_EQ(big.yref, -1.0f);
}

// The covered ranges within the screen's columns.
std::vector<INT32> Covered(INT32 width = 320) {
  // Ranges in the list may reach past the screen's edges, so each is cut to the columns 0 to width
  // - 1 and dropped if nothing is left. The result is flat: first and last column, both included,
  // one pair after another.
  INT32 n = 0;
  const gr_cliprange_t *r = HWR_ClipSegs(&n);
  std::vector<INT32> out;
  for (INT32 i = 0; i < n; i++) {
    const INT32 first = std::max(r[i].first, 0), last = std::min(r[i].last, width - 1);
    if (first > last) continue;
    out.push_back(first);
    out.push_back(last);
  }
  return out;
}

// Appends without clearing, so a test that wants the runs of one wall must clear the vector before
// that call. The context must point to a vector of INT32.
void Collect(INT32 first, INT32 last, void *context) {
  auto *runs = static_cast<std::vector<INT32> *>(context);
  runs->push_back(first);
  runs->push_back(last);
}

TEST(CoveredColumns, SolidWallsReportTheirOpenRunsAndCloseThem) {
  HWR_ClearClipSegs(320);
  std::vector<INT32> runs;
  HWR_ClipSolidWallSegment(100, 199, Collect, &runs);
  EXPECT_EQ(runs, (std::vector<INT32>{100, 199}));
  EXPECT_EQ(Covered(), (std::vector<INT32>{100, 199}));

  runs.clear();
  HWR_ClipPassWallSegment(50, 250, Collect, &runs);
  EXPECT_EQ(runs, (std::vector<INT32>{50, 99, 200, 250})) << "a see-through wall shows either side";
  EXPECT_EQ(Covered(), (std::vector<INT32>{100, 199})) << "and covers nothing";

  runs.clear();
  HWR_ClipSolidWallSegment(10, 20, Collect, &runs);
  HWR_ClipSolidWallSegment(300, 319, Collect, &runs);
  EXPECT_EQ(Covered(), (std::vector<INT32>{10, 20, 100, 199, 300, 319}));
  EXPECT_TRUE(HWR_ColumnsCovered(120, 180));
  // Columns 90 to 99 are still open, and one open column is enough for a false answer.
  EXPECT_FALSE(HWR_ColumnsCovered(90, 120));
  EXPECT_FALSE(HWR_ColumnsCovered(21, 99));

  runs.clear();
  // 21 to 99 fills the gap between 10-20 and 100-199 exactly. Neighbours with no column between
  // them must merge, or the list would grow with every wall.
  HWR_ClipSolidWallSegment(21, 99, Collect, &runs);
  EXPECT_EQ(runs, (std::vector<INT32>{21, 99}));
  EXPECT_EQ(Covered(), (std::vector<INT32>{10, 199, 300, 319})) << "touching ranges become one";

  runs.clear();
  HWR_ClipSolidWallSegment(120, 180, Collect, &runs);
  EXPECT_TRUE(runs.empty()) << "a hidden wall reports nothing";

  runs.clear();
  HWR_ClipSolidWallSegment(0, 319, Collect, &runs);
  // Even a wall across the whole screen reports just the gaps left between 10-199 and 300-319.
  EXPECT_EQ(runs, (std::vector<INT32>{0, 9, 200, 299}));
  EXPECT_TRUE(HWR_ColumnsCovered(0, 319));
}

TEST(CoveredColumns, AWideScreenHasRoomForEveryOtherColumn) {
  constexpr INT32 width = 3840;
  HWR_ClearClipSegs(width);
  std::vector<INT32> runs;
  // Single columns with a gap after each are the worst case for the list: 1920 separate ranges,
  // which Covered returns as 3840 numbers. The second loop plugs every gap, and all of them must
  // collapse into one range.
  for (INT32 x = 0; x < width; x += 2) HWR_ClipSolidWallSegment(x, x, Collect, &runs);
  EXPECT_EQ(Covered(width).size(), static_cast<size_t>(width));
  for (INT32 x = 1; x < width; x += 2) HWR_ClipSolidWallSegment(x, x, Collect, &runs);
  EXPECT_EQ(Covered(width), (std::vector<INT32>{0, width - 1}));
}

TEST(ViewSetup, TheFieldOfViewStaysWithinOneAndOneHundredSeventyNineDegrees) {
  EXPECT_EQ(HWR_FieldOfView(90 * U, 0), 90.0f);
  EXPECT_EQ(HWR_FieldOfView(90 * U, 10 * U), 100.0f);
  EXPECT_EQ(HWR_FieldOfView(0, 0), 1.0f);
  // The base angle and the addition are summed before the limit applies: 179 + 20 = 199 becomes
  // 179.
  EXPECT_EQ(HWR_FieldOfView(179 * U, 20 * U), 179.0f);
  EXPECT_EQ(HWR_FieldOfView(-5 * U, 0), 1.0f);
}

TEST(ViewSetup, TiltedAndWideViewsAreWalkedTurnedAQuarterAtATime) {
  struct Case {
    INT32 pitch;  // degrees
    float fov;
    std::vector<angle_t> turns;
  };
  const Case cases[] = {
      {0, 90, {0}},
      {30, 90, {0, ANGLE_90, ANGLE_270}},
      {-30, 90, {0, ANGLE_90, ANGLE_270}},
      {60, 90, {0, ANGLE_90, ANGLE_180, ANGLE_270}},
      {-60, 90, {0, ANGLE_90, ANGLE_180, ANGLE_270}},
      {45, 90, {0, ANGLE_90, ANGLE_270}},
      {0, 100, {0, ANGLE_90, ANGLE_270}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pitch);
    // Room for four quarter turns, the most a walk needs. The unturned walk comes first, a
    // downward tilt gives the same turns as an upward one, and the turn to the rear is added at 60
    // degrees but not yet at 45.
    angle_t turns[4];
    const INT32 n = HWR_WalkTurns(FixedAngle(c.pitch * U), c.fov, turns);
    EXPECT_EQ(std::vector<angle_t>(turns, turns + n), c.turns);
  }
}

TEST(ViewSetup, ColumnTablesAreSizedFromTheScreen) {
  for (INT32 width : {320, 1920, 2560}) {
    SCOPED_TRACE(width);
    vid.width = width;
    HWR_InitTextureMapping();
    EXPECT_NEAR(static_cast<double>(gr_clipangle) / ANGLE_45, 1.0, 0.01) << "a 90 degree view";
    // There is an angle for each column edge, width + 1 in all. Read as signed they must never
    // rise from left to right, from about +45 degrees at 0 to -45 at width.
    for (INT32 x = 1; x <= width; x++)
      ASSERT_LE(static_cast<INT32>(HWR_XToViewAngle(x)), static_cast<INT32>(HWR_XToViewAngle(x - 1))) << x;
    EXPECT_NEAR(static_cast<double>(static_cast<INT32>(HWR_XToViewAngle(width))), -static_cast<double>(ANGLE_45),
                ANGLE_45 * 0.01);
    EXPECT_EQ(gr_viewangletox[(ANGLE_90 + 0) >> ANGLETOFINESHIFT], width / 2);
    // Every entry, even for angles outside the view, must be a column from 0 to width, so that it
    // can be used without a further range check.
    for (INT32 x : gr_viewangletox) ASSERT_TRUE(x >= 0 && x <= width);
  }
}

TEST(ViewSetup, AColumnsRayMeetsASegAtTheRightFraction) {
  vid.width = 320;
  HWR_InitTextureMapping();
  // The ray is built from the column's table angle plus these globals, so they and the tables must
  // be set before the first call.
  dup_viewangle = 0;  // looking along +x
  gr_viewx = gr_viewy = 0;
  // The middle column looks straight at a seg across the view at x = 100.
  EXPECT_NEAR(HWR_ClipViewSegment(160, 100, -50, 100, 50), 0.5f, 0.01f);
  // The ray meets the seg at y = 0, which is 50 of the 200 units from -50 to 150, so 0.25.
  EXPECT_NEAR(HWR_ClipViewSegment(160, 100, -50, 100, 150), 0.25f, 0.01f);
  // The edge columns look 45 degrees aside.
  EXPECT_NEAR(HWR_ClipViewSegment(0, 100, -100, 100, 100), 1.0f, 0.01f);
  // Column 320 looks to the right, where y is negative, and meets the first vertex at (100, -100);
  // column 0 meets the second one.
  EXPECT_NEAR(HWR_ClipViewSegment(320, 100, -100, 100, 100), 0.0f, 0.01f);
}

TEST(TranslucentOrder, FartherPlanesAndLaterWallsDrawFirst) {
  struct Case {
    const char *what;
    std::vector<gr_drawkey_t> keys;
    fixed_t viewz;
    std::vector<size_t> order;
  };
  // A key holds whether it is a plane, its height and the number in which it was found. From 100,
  // planes at 0 and 64 are 100 and 36 away, so the farther goes first; walls go by number, highest
  // first. In the mixed list wall 3 follows plane 0 although it was found later, the reverse of
  // the two-entry case, so a longer list is not simply that rule applied to each pair.
  const Case cases[] = {
      {"planes at 0 and 128 from 100", {{true, 0, 0}, {true, 128 * U, 1}}, 100 * U, {0, 1}},
      {"planes at 128 and 0 from 100", {{true, 128 * U, 0}, {true, 0, 1}}, 100 * U, {1, 0}},
      {"a wall found after a plane", {{true, 0, 0}, {false, 0, 1}}, 100 * U, {1, 0}},
      {"walls back to front", {{false, 0, 0}, {false, 0, 1}, {false, 0, 2}}, 0, {2, 1, 0}},
      {"equal planes keep their order", {{true, 5 * U, 0}, {true, 5 * U, 1}}, 0, {0, 1}},
      // Planes first, then walls, as the queues hand them over.
      {"mixed queues", {{true, 0, 1}, {true, 64 * U, 3}, {false, 0, 0}, {false, 0, 2}}, 100 * U, {0, 1, 3, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The sort leaves the keys where they are and writes their indexes, so order needs one slot
    // per key.
    std::vector<size_t> order(c.keys.size());
    HWR_SortDrawOrder(c.keys.data(), c.keys.size(), c.viewz, order.data());
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
