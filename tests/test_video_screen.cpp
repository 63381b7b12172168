// Screen modes and scale factors, palettes and gamma, fills, fades, row
// copies and the full-screen effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "console.h"
#include "d_net.h"
#include "f_finale.h"
#include "g_game.h"
#include "i_system.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_draw.h"
#include "r_main.h"
#include "video_fixture.h"

namespace {

using namespace videotest;
// Fixed-point 1.0, so an expected scale of 4 * F means 4.0.
constexpr fixed_t F = FRACUNIT;

// ---- Screen modes ----

class Screen : public VideoTest {};

TEST_F(Screen, ScaleFactorsFollowTheMode) {
  const struct {
    INT32 rendermode, width, height;
    INT32 dup;
    // The values fit half of dup and two thirds of dup, each rounded up: dup 4 gives 2 and 3, dup
    // 1 gives 1 and 1.
    UINT8 smalldup, meddup;
    fixed_t fdupx, fdupy;
  } cases[] = {
      {render_soft, 320, 200, 1, 1, 1, F, F},
      {render_soft, 1280, 800, 4, 2, 3, 4 * F, 4 * F},
      // The software screens use the smaller exact scale on both axes.
      {render_soft, 1024, 768, 3, 2, 2, 1024 * F / 320, 1024 * F / 320},
      {render_opengl, 1024, 768, 3, 2, 2, 1024 * F / 320, 768 * F / 200},
      {render_soft, 1920, 1200, 6, 3, 4, 6 * F, 6 * F},
  };
  for (const auto &c : cases) {
    // Set before SetScreen because the scales depend on it: the two 1024 x 768 rows differ in
    // nothing else, yet fdupy is 3.2 for software and 3.84 for OpenGL.
    rendermode = c.rendermode;
    SetScreen(c.width, c.height);
    EXPECT_EQ(vid.dupx, c.dup) << c.width << "x" << c.height;
    EXPECT_EQ(vid.dupy, c.dup);
    EXPECT_EQ(vid.smalldupx, c.smalldup);
    EXPECT_EQ(vid.smalldupy, c.smalldup);
    EXPECT_EQ(vid.meddupx, c.meddup);
    EXPECT_EQ(vid.fmeddupx, c.meddup * F);
    EXPECT_EQ(vid.fsmalldupy, c.smalldup * F);
    EXPECT_EQ(vid.fdupx, c.fdupx);
    EXPECT_EQ(vid.fdupy, c.fdupy);
    EXPECT_EQ(vid.baseratio, F);
  }
}

// Asks for 2 and then 4 bytes per pixel; SCR_Recalc has to bring both vid.bpp and scr_bpp back to
// 1 whatever was requested.
TEST_F(Screen, SoftwareScreensHoldOneBytePerPixel) {
  vid.bpp = 2;
  SetScreen(640, 400);
  vid.bpp = 4;
  SCR_Recalc();
  EXPECT_EQ(vid.bpp, 1);
  EXPECT_EQ(scr_bpp, 1);
  // The five buffers lie one after another.
  EXPECT_EQ(screens[0], vid.buffer);
  // One buffer takes 640 * 400 = 256,000 bytes, so the fifth starts 1,024,000 bytes in.
  EXPECT_EQ(screens[4], vid.buffer + 4 * 640 * 400);
}

// Only screen 0 moves to the direct buffer. Screen 1 keeps its offset of 320 * 200 = 64,000 bytes
// into vid.buffer, as if screen 0 still lay in front of it.
TEST_F(Screen, TheDirectFrameBufferBecomesScreenZero) {
  Bytes direct(320 * 200);
  SetScreen(320, 200);
  vid.direct = direct.data();
  V_Init();
  EXPECT_EQ(screens[0], direct.data());
  EXPECT_EQ(screens[1], vid.buffer + 320 * 200);

  // vid.direct is still set here, so the null shows that the render mode takes precedence over it.
  rendermode = render_opengl;
  V_Init();
  EXPECT_EQ(screens[0], nullptr);
}

// Both sides must be multiplied by the same whole number. 960 x 400 fails although each side
// divides evenly, because the factors are 3 and 2.
TEST(ScreenAspect, WholeMultiplesOf320By200) {
  const struct {
    INT32 w, h;
    bool correct;
  } cases[] = {{320, 200, true}, {640, 400, true}, {1280, 800, true}, {640, 480, false},
               {960, 400, false}, {1024, 768, false}, {321, 200, false}};
  for (const auto &c : cases) EXPECT_EQ(SCR_IsAspectCorrect(c.w, c.h), c.correct) << c.w << "x" << c.h;
}

TEST_F(Screen, AModeChangeWaitsForTheWipeAndSelectsThe8BitDrawers) {
  SetScreen(320, 200);
  // Null marks "no drawers chosen yet", which lets the test tell a postponed mode change from one
  // that ran.
  colfunc = nullptr;
  setmodeneeded = 3;
  WipeInAction = true;
  SCR_SetMode();
  EXPECT_EQ(setmodeneeded, 3);
  EXPECT_EQ(colfunc, nullptr);

  // The request survived the wipe, so the same call now carries it out, clears setmodeneeded and
  // installs the whole set of 8-bit drawers.
  WipeInAction = false;
  SCR_SetMode();
  EXPECT_EQ(setmodeneeded, 0);
  EXPECT_EQ(colfunc, R_DrawColumn_8);
  EXPECT_EQ(basecolfunc, R_DrawColumn_8);
  EXPECT_EQ(walldrawerfunc, R_DrawColumn_8);
  EXPECT_EQ(spanfunc, R_DrawSpan_8);
  EXPECT_EQ(basespanfunc, R_DrawSpan_8);
  EXPECT_EQ(splatfunc, R_DrawSplat_8);
  EXPECT_EQ(fuzzcolfunc, R_DrawTranslucentColumn_8);
  EXPECT_EQ(transcolfunc, R_DrawTranslatedColumn_8);
  EXPECT_EQ(transtransfunc, R_DrawTranslatedTranslucentColumn_8);
  EXPECT_EQ(shadecolfunc, R_DrawShadeColumn_8);
  EXPECT_EQ(twosmultipatchfunc, R_Draw2sMultiPatchColumn_8);
}

TEST_F(Screen, RecalcAsksForANewViewAndLayouts) {
  // Cleared first, so that a true value afterwards can only come from the recalculation inside
  // SetScreen.
  setsizeneeded = false;
  SetScreen(640, 400);
  EXPECT_TRUE(setsizeneeded);
}

// ---- Frame counter ----

UINT32 fakeMilliseconds = 0;
// Replaces the system clock: time passes only when a test changes fakeMilliseconds.
UINT32 FakeClock() { return fakeMilliseconds; }

class FrameCounter : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    fakeMilliseconds = 0;
    I_SetMillisecondClock(FakeClock);
    (void)I_GetTime();
    // The graph and the last tic seen outlive a test, so both start from zero; otherwise frames
    // counted by an earlier test would be added in.
    std::fill(std::begin(fpsgraph), std::end(fpsgraph), 0);
    lasttic = 0;
    SetScreen(320, 200);
  }
  void TearDown() override {
    // FakeClock must not stay installed, or time would stand still for later tests that never
    // touch fakeMilliseconds.
    I_SetMillisecondClock(nullptr);
    VideoTest::TearDown();
  }
  // Shows frames for two seconds, one every `every` tics.
  INT32 RunFrames(int every) {
    // 70 tics are two seconds at 35 tics a second, enough to go through the one-second graph twice
    // and push out what it held before.
    for (int tic = 1; tic <= 70; tic++) {
      // The division rounds down, so without the + 1 the clock could still read the previous tic.
      // Tic 1 begins at 28.57 ms: 1000 / 35 gives 28, which is too early, and 29 lies just inside
      // it.
      fakeMilliseconds = static_cast<UINT32>(tic * 1000 / TICRATE + 1);
      if (tic % every == 0) SCR_DisplayTicRate();
    }
    // Each slot stands for one tic, so the sum is the number of tics in the last second that
    // showed a frame.
    return std::accumulate(std::begin(fpsgraph), std::end(fpsgraph), 0);
  }
};

TEST_F(FrameCounter, CountsTheTicsThatShowedAFrame) {
  EXPECT_EQ(RunFrames(1), 35);
  // Filled with 1 instead of 0 so that leftovers count: the sum only drops to half if the slots of
  // skipped tics are cleared.
  std::fill(std::begin(fpsgraph), std::end(fpsgraph), 1);
  const INT32 alternate = RunFrames(2);
  // The window of 35 tics is odd, so it holds 17 or 18 even tics depending on where it ends.
  EXPECT_TRUE(alternate == 17 || alternate == 18) << alternate;
  std::fill(std::begin(fpsgraph), std::end(fpsgraph), 1);
  // 35 tics hold exactly seven multiples of 5 wherever the window lies, so no tolerance is needed.
  EXPECT_EQ(RunFrames(5), 7);
}

// ---- Palettes and gamma ----

class PaletteTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    // The variable stays registered between tests in one process, so it is only registered when
    // the lookup fails.
    if (!CV_FindVar("gamma")) CV_RegisterVar(&cv_usegamma);
    CV_SetValue(&cv_usegamma, 0);
    gamestate = GS_NONE;
  }
  void TearDown() override {
    CV_SetValue(&cv_usegamma, 0);
    gamestate = GS_NONE;
    Z_Free(mapheaderinfo[0]);
    // Cleared after the free because SetLevelPalette reuses any header it finds here and would
    // otherwise write into freed memory.
    mapheaderinfo[0] = nullptr;
    VideoTest::TearDown();
  }
  // Puts the game into map 1, whose header is entry 0, with the given palette number. It also sets
  // gamestate to GS_LEVEL, so a test that wants another state must set it after this call.
  void SetLevelPalette(UINT16 palette) {
    if (!mapheaderinfo[0]) mapheaderinfo[0] = static_cast<mapheader_t *>(Z_Calloc(sizeof(mapheader_t), ZT_STATIC, nullptr));
    mapheaderinfo[0]->palette = palette;
    gamemap = 1;
    gamestate = GS_LEVEL;
  }
};

// The lump carries the number minus one in at least four digits. For 0 the subtraction wraps
// around in 16 bits to 65535, which still fits the eight characters of a lump name. 10000 and
// 65535 give PLAYPAL.
TEST(PaletteNames, NumbersNameTheirLumps) {
  const struct {
    UINT16 number;
    const char *name;
  } cases[] = {{65535, "PLAYPAL"}, {10000, "PLAYPAL"}, {9999, "PAL9998"}, {1, "PAL0000"},
               {2, "PAL0001"},     {0, "PAL65535"}};
  for (const auto &c : cases) EXPECT_STREQ(R_GetPalname(c.number), c.name) << c.number;
}

TEST_F(PaletteTest, TheLevelHeaderChoosesThePaletteInALevel) {
  EXPECT_STREQ(GetPalette(), "PLAYPAL");
  SetLevelPalette(2);
  EXPECT_STREQ(GetPalette(), "PAL0001");
  SetLevelPalette(0xFFFF);
  EXPECT_STREQ(GetPalette(), "PLAYPAL");
  gamestate = GS_TITLESCREEN;
  SetLevelPalette(1);
  // Set a second time because SetLevelPalette has just switched the state to GS_LEVEL.
  gamestate = GS_TITLESCREEN;
  EXPECT_STREQ(GetPalette(), "PLAYPAL");
}

TEST_F(PaletteTest, ColoursPassThroughTheGammaRow) {
  LoadPalette("PLAYPAL");
  ASSERT_NE(pLocalPalette, nullptr);
  // The indices reach into the second palette, which follows the first directly. Entry 256 has red
  // 0, green 255 and blue 1 before gamma, since blue holds the palette's number.
  for (int i : {0, 1, 100, 255, 256, 511}) {
    EXPECT_EQ(pLocalPalette[i].red, gammatable[0][i & 0xFF]) << i;
    EXPECT_EQ(pLocalPalette[i].green, gammatable[0][255 - (i & 0xFF)]);
    EXPECT_EQ(pLocalPalette[i].blue, gammatable[0][i >> 8]);
    EXPECT_EQ(pLocalPalette[i].alpha, 255);
  }
}

TEST_F(PaletteTest, ChangingGammaReloadsTheLevelsPaletteAtOnce) {
  SetLevelPalette(1);
  LoadMapPalette();
  // Red 1 in entry 0 tells PAL0000 from PLAYPAL, whose first entry has red 0.
  EXPECT_EQ(pLocalPalette[0].red, gammatable[0][1]);
  CV_SetValue(&cv_usegamma, 3);
  // Still the level's own palette (PAL0000: red 1), now through row 3.
  EXPECT_EQ(pLocalPalette[0].red, gammatable[3][1]);
  // PLAYPAL would have green 255 - 200 = 55 here, so this also proves that the reload kept the
  // level's palette.
  EXPECT_EQ(pLocalPalette[200].green, gammatable[3][200]);
}

TEST_F(PaletteTest, APaletteNoFileHasFallsBackToPlaypal) {
  // 50 asks for PAL0049 and 0 for PAL65535, neither of which is loaded. Red 10 with green 245 in
  // entry 10 is PLAYPAL's colour.
  for (UINT16 number : {UINT16{50}, UINT16{0}}) {
    SetLevelPalette(number);
    LoadMapPalette();
    ASSERT_NE(pLocalPalette, nullptr);
    EXPECT_EQ(pLocalPalette[10].red, gammatable[0][10]) << number;
    EXPECT_EQ(pLocalPalette[10].green, gammatable[0][245]);
  }
}

TEST_F(PaletteTest, AShortPaletteLumpIsPaddedToAWholePalette) {
  LoadLumps({{"PAL0005", VideoTest::Palette(10, [](int i, UINT8 *c) { c[0] = c[1] = c[2] = 200; })}});
  V_SetPaletteLump("PAL0005");
  EXPECT_EQ(pLocalPalette[9].red, gammatable[0][200]);
  // The padding stays 0 and does not go through the gamma row, where 0 would become 1.
  EXPECT_EQ(pLocalPalette[255].red, 0);
  EXPECT_EQ(pLocalPalette[255].alpha, 255);
  // Palettes past the lump's end show the first one.
  V_SetPalette(7);
}

// Row 0 already adds one to each value and holds at 255. Within a row a brighter input never gives
// a darker result, and no row is darker than the one before it at the same input.
TEST(Gamma, RowsBrightenStepByStep) {
  for (int x = 0; x < 255; x++) EXPECT_EQ(gammatable[0][x], x + 1);
  EXPECT_EQ(gammatable[0][255], 255);
  const UINT8 brightest[][2] = {{0, 16}, {1, 23}, {2, 28}, {3, 32}, {100, 160}};
  for (const auto &p : brightest) EXPECT_EQ(gammatable[4][p[0]], p[1]);
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(gammatable[k][255], 255);
    for (int x = 1; x < 256; x++) EXPECT_GE(gammatable[k][x], gammatable[k][x - 1]) << k << " " << x;
    if (k > 0) {
      for (int x = 0; x < 256; x++) EXPECT_GE(gammatable[k][x], gammatable[k - 1][x]) << k << " " << x;
    }
  }
}

// ---- Fills ----

class Fill : public VideoTest {};

TEST_F(Fill, FullScreenFillCoversEveryPixel) {
  // At scale 3 a 320 x 200 area is only 960 x 600 pixels, so a plain scaled fill would leave a
  // border of the starting colour 5.
  SetScreen(1024, 768, 5);
  V_DrawFill(0, 0, 320, 200, 31);
  EXPECT_EQ(CountChanged(31), 0u);
}

TEST_F(Fill, FullWidthRowsAreNotCentred) {
  SetScreen(1024, 768);
  V_DrawFill(0, 10, 320, 20, 7);
  // Rows 10 to 29 scale by 3 to screen rows 30 to 89. The four rows tested are the ones just
  // outside and just inside each edge, and they lie there without the 84 rows of centring.
  for (INT32 y : {29, 30, 89, 90}) {
    const bool inside = y >= 30 && y < 90;
    EXPECT_EQ(ChangedColumns(y).size(), inside ? 1024u : 0u) << y;
  }
}

// Without a flag, half of the spare space goes on each side: the left edge is 10 * 3 + 32 = 62 and
// the top 10 * 3 + 84 = 114. A snap flag gives its side none of the spare and the opposite side
// all of it.
TEST_F(Fill, SnappingMovesTheRectangleIntoTheSpareBorder) {
  // 1024 x 768 at dup 3: 64 spare columns and 168 spare rows.
  const struct {
    UINT32 flags;
    INT32 left, top;
  } cases[] = {
      {0, 30 + 32, 30 + 84},
      {V_SNAPTOLEFT, 30, 30 + 84},
      {V_SNAPTORIGHT, 30 + 64, 30 + 84},
      {V_SNAPTOTOP, 30 + 32, 30},
      {V_SNAPTOBOTTOM | V_SNAPTOLEFT, 30, 30 + 168},
  };
  for (const auto &c : cases) {
    SetScreen(1024, 768);
    // The colour and the snap flags share one argument.
    V_DrawFill(10, 10, 20, 20, static_cast<INT32>(c.flags | 9));
    const auto cols = ChangedColumns(c.top);
    ASSERT_EQ(cols.size(), 60u) << std::hex << c.flags;
    EXPECT_EQ(cols.front(), c.left) << std::hex << c.flags;
    EXPECT_TRUE(ChangedColumns(c.top - 1).empty());
    EXPECT_EQ(ChangedColumns(c.top + 59).size(), 60u);
    EXPECT_TRUE(ChangedColumns(c.top + 60).empty());
    // The area of 60 x 60 rules out stray pixels anywhere the row checks did not look.
    EXPECT_EQ(CountChanged(), 60u * 60u);
  }
}

// A rectangle that starts off the screen loses the hidden part instead of moving: -5 with width 10
// leaves 5 columns. The sizes of 200,000,000 would not fit 32 bits as fixed-point numbers, yet
// must still clip to 320 - 100 = 220 by 200 - 100 = 100.
TEST_F(Fill, RectanglesAreClippedOnEverySideAndNegativeSizesRefused) {
  const struct {
    INT32 x, y, w, h;
    INT32 left, top, width, height;  // expected on screen; width 0: nothing
  } cases[] = {
      {-5, -5, 10, 10, 0, 0, 5, 5},
      {315, 195, 10, 10, 315, 195, 5, 5},
      {-50, 20, 10, 10, 0, 0, 0, 0},
      {0, 0, 10000, 3, 0, 0, 320, 3},
      {10, 10, -5, 5, 0, 0, 0, 0},
      {10, 10, 5, -5, 0, 0, 0, 0},
      {10, 10, 0, 5, 0, 0, 0, 0},
      {100, 100, 200000000, 200000000, 100, 100, 220, 100},
  };
  for (const auto &c : cases) {
    SetScreen(320, 200);
    V_DrawFill(c.x, c.y, c.w, c.h, 4);
    EXPECT_EQ(CountChanged(), static_cast<size_t>(c.width) * c.height) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    if (c.width) {
      EXPECT_EQ(At(c.left, c.top), 4);
      EXPECT_EQ(At(c.left + c.width - 1, c.top + c.height - 1), 4);
    }
  }
}

TEST_F(Fill, FlatsRepeatEveryQuarterOfTheirSizeAtDupOne) {
  Bytes flat(256 * 256);
  // Each value covers four columns, and every fourth row is raised by 64. At scale 1 only rows 0,
  // 4, 8 and so on may be sampled, so a wrong row step gives values that are 64 too low.
  for (size_t i = 0; i < flat.size(); i++) flat[i] = static_cast<UINT8>(1 + (i % 256) / 4 + 64 * ((i / 256) % 4 == 0));
  LoadLumps({{"FLAT", flat}, {"SHORT", Bytes(100, 9)}});
  SetScreen(320, 200);
  V_DrawFlatFill(0, 0, 320, 200, W_GetNumForName("FLAT"));
  // Four texels per pixel: the 256-texel row repeats every 64 pixels.
  for (INT32 x = 0; x < 256; x++) {
    EXPECT_EQ(At(x, 0), At(x + 64, 0)) << x;
    EXPECT_EQ(At(x, 0), flat[(4 * x) % 256]) << x;
  }
  // Pixel (5, 1) takes texel column 20 of row 4, whose value is 1 + 5 + 64 = 70.
  EXPECT_EQ(At(5, 1), flat[256 * 4 + 20]);

  // A lump too short for a 64 x 64 flat draws nothing.
  SetScreen(320, 200);
  V_DrawFlatFill(0, 0, 320, 200, W_GetNumForName("SHORT"));
  EXPECT_EQ(CountChanged(), 0u);

  // Off the screen on every side: only the visible part, texels as if whole.
  SetScreen(320, 200);
  V_DrawFlatFill(-10, -10, 20, 20, W_GetNumForName("FLAT"));
  EXPECT_EQ(CountChanged(), 100u);
  // Screen pixel (0, 0) lies 10 pixels inside the rectangle on both axes, hence texel 40 of row
  // 40.
  EXPECT_EQ(At(0, 0), flat[(10 * 4 % 256) * 256 + 40]);
}

// ---- Fades ----

class Fade : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    savedColormaps_ = colormaps;
    maps_.resize(34 * 256);
    // The cast keeps the low byte, so each map leaves colours as they are; only map 16 is then
    // inverted. A fade through the wrong map would therefore change nothing.
    for (size_t i = 0; i < maps_.size(); i++) maps_[i] = static_cast<UINT8>(i);
    for (int b = 0; b < 256; b++) maps_[16 * 256 + b] = static_cast<UINT8>(255 - b);
    colormaps = maps_.data();
    for (int t = 0; t < 6; t++)
      for (int b = 0; b < 256; b++) tints_[t][b] = static_cast<UINT8>(10 * (t + 1));
    cwhitemap = tints_[0];
    corangemap = tints_[1];
    cbluemap = tints_[2];
    cgreenmap = tints_[3];
    cgraymap = tints_[4];
    credmap = tints_[5];
  }
  void TearDown() override {
    // The global pointers must let go of maps_ and tints_ here, because that memory dies with the
    // fixture.
    colormaps = savedColormaps_;
    cwhitemap = corangemap = cbluemap = cgreenmap = cgraymap = credmap = nullptr;
    VideoTest::TearDown();
  }
  Bytes maps_;
  UINT8 tints_[6][256];
  lighttable_t *savedColormaps_ = nullptr;
};

TEST_F(Fade, TheScreenFadeCoversWholeRowsOfAnyWidth) {
  // 322 is not a multiple of four, so a fade working in groups of four would miss two columns. Map
  // 16 turns the starting colour 3 into 252.
  SetScreen(322, 201, 3);
  V_DrawFadeScreen();
  EXPECT_EQ(CountChanged(252), 0u);
}

TEST_F(Fade, ConsoleBackgroundUsesTheColoursTintInGroupsOfFour) {
  // Each tint table gives one constant, so the resulting pixel tells which table was used. Colours
  // without a table, 6 and -1 here, get the green one, 40.
  const struct {
    INT32 color;
    UINT8 tint;
  } colours[] = {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}, {5, 60}, {6, 40}, {-1, 40}};
  for (const auto &c : colours) {
    SetScreen(320, 200);
    V_DrawFadeConsBack(5, 2, 22, 4, c.color);
    const auto row = ChangedColumns(2);
    // Columns snap down to groups of four: 5 becomes 4 and 22 becomes 20, leaving 4 to 19. The
    // bottom row 4 is exclusive.
    ASSERT_EQ(row.size(), 16u) << c.color;
    EXPECT_EQ(row.front(), 4);
    EXPECT_EQ(row.back(), 19);
    EXPECT_EQ(At(4, 3), c.tint);
    EXPECT_TRUE(ChangedColumns(4).empty());
  }
  // Reaching the right edge of a screen whose width is not a multiple of
  // four covers the last pixels too.
  SetScreen(322, 200);
  V_DrawFadeConsBack(0, 0, 322, 200, 0);
  EXPECT_EQ(CountChanged(10), 0u);
}

TEST_F(Fade, RowCopiesFollowEachStride) {
  Bytes src(4 * 10), dest(6 * 10, 0);
  std::iota(src.begin(), src.end(), 1);
  // Three bytes of each of four rows are copied. Source byte n holds n + 1, so row 3 column 2 goes
  // from index 32 to index 3 * 15 + 2 = 47 and holds 33.
  VID_BlitLinearScreen(src.data(), dest.data(), 3, 4, 10, 15);
  EXPECT_EQ(dest[0], 1);
  EXPECT_EQ(dest[2], 3);
  EXPECT_EQ(dest[3], 0);
  EXPECT_EQ(dest[15], 11);
  EXPECT_EQ(dest[47], 33);
  Bytes same(40, 0);
  VID_BlitLinearScreen(src.data(), same.data(), 3, 4, 10, 10);
  // With equal strides the rows are copied whole, including the bytes beyond the width of 3, so
  // both buffers must then hold full strides.
  EXPECT_EQ(same, src);
}

// ---- Post-processing ----

class PostProcess : public Fade {
 protected:
  void SetUp() override {
    Fade::SetUp();
    splitscreen = false;
    leveltime = 0;
    // At 64 columns the pattern peaks at 63 + 100 = 163 and never wraps. Each column has its own
    // value within a row, but rows differ only by being odd or even.
    SetScreen(64, 40);
    for (INT32 y = 0; y < vid.height; y++)
      for (INT32 x = 0; x < vid.width; x++) Pixel(x, y) = static_cast<UINT8>(x + 100 * (y % 2));
  }
  void TearDown() override {
    splitscreen = false;
    Fade::TearDown();
  }
  Bytes Row(INT32 y) const { return Bytes(screens[0] + y * vid.width, screens[0] + (y + 1) * vid.width); }
  // Computed from the pattern and not from the screen, so it stays valid after an effect has
  // changed the pixels.
  Bytes Original(INT32 y) const {
    Bytes r(vid.width);
    for (INT32 x = 0; x < vid.width; x++) r[x] = static_cast<UINT8>(x + 100 * (y % 2));
    return r;
  }
  // The original row y shifted by sh (positive: taken from further right).
  Bytes Shifted(INT32 y, INT32 sh) const {
    const Bytes o = Original(y);
    Bytes r(vid.width);
    // Pixels taken from beyond an edge repeat the edge pixel: with a shift of 5, column 62 reads
    // column 63.
    for (INT32 x = 0; x < vid.width; x++) r[x] = o[std::clamp(x + sh, 0, vid.width - 1)];
    return r;
  }
};

TEST_F(PostProcess, UpsideDownReversesTheViewsRows) {
  V_DoPostProcessor(0, 3, 0);
  for (INT32 y = 0; y < vid.height; y++) EXPECT_EQ(Row(y), Original(vid.height - 1 - y)) << y;

  // In split screen each half turns on its own.
  splitscreen = true;
  // Only rows 20 to 39 turn again. After the first flip row 39 held original row 0, which now
  // moves to row 20, while row 0 keeps original row 39.
  V_DoPostProcessor(1, 3, 0);
  EXPECT_EQ(Row(20), Original(0));
  EXPECT_EQ(Row(0), Original(39));
}

TEST_F(PostProcess, WaterShiftsEachRowByUpToFivePixels) {
  leveltime = 3;
  V_DoPostProcessor(0, 1, 0);
  int shifted = 0;
  for (INT32 y = 0; y < vid.height; y++) {
    // The wave moves on by 128 steps per tic and 22 per row, and the mask wraps it around the sine
    // table.
    const INT32 sh = (finesine[(3 * 128 + 22 * y) & FINEMASK] * 5) >> FRACBITS;
    EXPECT_EQ(Row(y), Shifted(y, sh)) << y;
    shifted += sh != 0;
  }
  // Guards against an empty proof: with all shifts at 0 the row checks would pass even if the
  // effect did nothing.
  EXPECT_GT(shifted, 10);
}

TEST_F(PostProcess, MotionBlurMixesWithThePreviousResult) {
  std::vector<UINT8> tables(NUMTRANSTABLES * TRANSTABLESIZE);
  // Each table yields its own one-based number whatever two pixels are mixed. Level 3 thus gives
  // 3, and the colour map then turns that into 77.
  for (size_t i = 0; i < tables.size(); i++) tables[i] = static_cast<UINT8>(i / TRANSTABLESIZE + 1);
  UINT8 *saved = transtables;
  transtables = tables.data();
  std::fill(screens[4], screens[4] + 64 * 40, 0);
  maps_[3] = 77;  // row 0 of the colour maps: table 3's result becomes 77

  V_DoPostProcessor(0, 2, 3);
  EXPECT_EQ(CountChanged(77), 0u);
  EXPECT_EQ(screens[4][100], 77);  // kept for the next frame
  // Levels outside 1..9 change nothing.
  Pixel(0, 0) = 5;
  V_DoPostProcessor(0, 2, 10);
  V_DoPostProcessor(0, 2, 0);
  EXPECT_EQ(At(0, 0), 5);
  // The tables are local to this test, so the global must not keep pointing at them.
  transtables = saved;
}

TEST_F(PostProcess, HeatShiftsFlaggedRowsAndCrawls) {
  // The new size drops the fixture's picture, so the pattern is drawn again. The scale is 1 here,
  // and flagged rows move one pixel to the right.
  SetScreen(320, 400);
  for (INT32 y = 0; y < vid.height; y++)
    for (INT32 x = 0; x < vid.width; x++) Pixel(x, y) = static_cast<UINT8>(x + 100 * (y % 2));
  V_DoPostProcessor(0, 4, 0);
  std::vector<bool> flagged(vid.height);
  int count = 0;
  for (INT32 y = 0; y < vid.height; y++) {
    const Bytes row = Row(y);
    flagged[y] = row != Original(y);
    if (flagged[y]) {
      EXPECT_EQ(row, Shifted(y, -vid.dupx)) << y;
    }
    count += flagged[y];
  }
  // About one row in eight.
  EXPECT_GT(count, 20);
  EXPECT_LT(count, 90);

  // The next frame uses the same pattern moved up by one row.
  for (INT32 y = 0; y < vid.height; y++)
    for (INT32 x = 0; x < vid.width; x++) Pixel(x, y) = static_cast<UINT8>(x + 100 * (y % 2));
  // The picture was redrawn first; otherwise the shifts of the first pass would still be there and
  // hide the new pattern.
  V_DoPostProcessor(0, 4, 0);
  // Stops one row short because the last row has no row below it in the first pass to compare
  // with.
  for (INT32 y = 0; y + 1 < vid.height; y++) EXPECT_EQ(Row(y) != Original(y), flagged[y + 1]) << y;
}

TEST_F(PostProcess, UnknownEffectsAndViewsChangeNothing) {
  for (INT32 effect : {0, 5, -1}) V_DoPostProcessor(0, effect, 0);
  V_DoPostProcessor(1, 3, 0);  // no second view without split screen
  V_DoPostProcessor(2, 3, 0);
  for (INT32 y = 0; y < vid.height; y++) EXPECT_EQ(Row(y), Original(y));
}

}  // namespace
