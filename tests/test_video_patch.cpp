// Patch drawing: placement by hot spot and dup factor, centring and
// snapping, mirroring, translucency, colour maps, clipping, tall columns,
// broken lumps; cropped patches, raw pictures, blocks and tiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "console.h"
#include "r_main.h"
#include "video_fixture.h"

namespace {

using namespace videotest;
constexpr fixed_t F = FRACUNIT;

// 10 columns of 3 rows, hot spot (2, 1); column c holds the colour 10 + c
// in its first two rows and 30 + c in its third.
Bytes TenWide() {
  return SolidPatchLump(10, 3, 2, 1, [](int c, int r) { return static_cast<UINT8>((r < 2 ? 10 : 30) + c); });
}

class Patch : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    if (!CV_FindVar("translucenthud")) CV_RegisterVar(&cv_translucenthud);
    CV_SetValue(&cv_translucenthud, 10);
    savedTables_ = transtables;
    // Level n's table: source s over destination d gives 16 n + (s & 15),
    // so a pixel tells the level it was drawn at.
    tables_.resize(NUMTRANSTABLES * TRANSTABLESIZE);
    for (size_t i = 0; i < tables_.size(); i++)
      tables_[i] = static_cast<UINT8>(16 * (i / TRANSTABLESIZE + 1) + ((i >> 8) & 15));
    transtables = tables_.data();
  }
  void TearDown() override {
    transtables = savedTables_;
    CV_SetValue(&cv_translucenthud, 10);
    VideoTest::TearDown();
  }
  void Draw(INT32 x, INT32 y, UINT32 flags, patch_t *p, const UINT8 *colormap = nullptr, fixed_t scale = F) {
    V_DrawFixedPatch(x * F, y * F, scale, static_cast<INT32>(flags), p, colormap);
  }
  Bytes tables_;
  UINT8 *savedTables_ = nullptr;
};

TEST_F(Patch, TheHotSpotLandsOnThePointAndFlipMirrorsAboutIt) {
  SetScreen(320, 200);
  patch_t *p = MakePatch(TenWide());
  Draw(100, 50, 0, p);
  EXPECT_EQ(ChangedColumns(49), (std::vector<INT32>{98, 99, 100, 101, 102, 103, 104, 105, 106, 107}));
  EXPECT_EQ(At(98, 49), 10);
  EXPECT_EQ(At(107, 50), 19);
  EXPECT_EQ(At(98, 51), 30);
  EXPECT_TRUE(ChangedColumns(48).empty());
  EXPECT_TRUE(ChangedColumns(52).empty());

  SetScreen(320, 200);
  Draw(100, 50, V_FLIP, p);
  const auto cols = ChangedColumns(49);
  ASSERT_EQ(cols.size(), 10u);
  EXPECT_EQ(cols.front(), 93);
  EXPECT_EQ(cols.back(), 102);
  EXPECT_EQ(At(102, 49), 10);  // the first column at the far edge
  EXPECT_EQ(At(93, 49), 19);

  // With V_OFFSET the patch is never mirrored.
  SetScreen(320, 200);
  Draw(100, 50, V_FLIP | V_OFFSET, p);
  EXPECT_EQ(At(98, 49), 10);
  EXPECT_EQ(At(107, 49), 19);
}

TEST_F(Patch, ScaleModesAndTheOffsetFlag) {
  patch_t *p = MakePatch(TenWide());
  // 1280 x 800: dup 4, small 2, medium 3; the frame fills the screen.
  const struct {
    UINT32 flags;
    INT32 firstCol, firstRow, width;
  } cases[] = {
      {0, (100 - 2) * 4, (50 - 1) * 4, 40},
      {V_NOSCALEPATCH, 98, 49, 10},
      {V_SMALLSCALEPATCH, 98 * 2, 49 * 2, 20},
      // A third in 16.16 is rounded down: the last source column gets an
      // extra screen column.
      {V_MEDSCALEPATCH, 98 * 3, 49 * 3, 31},
      // Offsets scaled by the dup factor too, then the position again.
      {V_OFFSET, (100 - 2 * 4) * 4, (50 - 4) * 4, 40},
      // Screen pixels for the position, the patch still scaled.
      {V_NOSCALESTART, 100 - 2, 50 - 1, 40},
  };
  for (const auto &c : cases) {
    SetScreen(1280, 800);
    Draw(100, 50, c.flags, p);
    const auto cols = ChangedColumns(c.firstRow);
    ASSERT_FALSE(cols.empty()) << std::hex << c.flags;
    EXPECT_EQ(cols.front(), c.firstCol) << std::hex << c.flags;
    EXPECT_EQ(static_cast<INT32>(cols.size()), c.width) << std::hex << c.flags;
    EXPECT_TRUE(ChangedColumns(c.firstRow - 1).empty()) << std::hex << c.flags;
  }
}

TEST_F(Patch, FractionalScalesAndRefusedScales) {
  patch_t *p = MakePatch(TenWide());
  SetScreen(320, 200);
  Draw(100, 50, 0, p, nullptr, F / 2);
  // Half size: every other source column and row, the hot spot at half
  // its distance (99, 49.5).
  EXPECT_EQ(ChangedColumns(49), (std::vector<INT32>{99, 100, 101, 102, 103}));
  EXPECT_EQ(At(99, 49), 10);
  EXPECT_EQ(At(100, 49), 12);
  EXPECT_EQ(At(99, 50), 30);
  EXPECT_EQ(CountChanged(), 10u);

  for (fixed_t scale : {0, -F, INT32_MIN, 1}) {
    SetScreen(320, 200);
    Draw(100, 50, 0, p, nullptr, scale);
    EXPECT_LE(CountChanged(), 1u) << scale;
  }
}

TEST_F(Patch, TranslucencyLevelsIncludingTheHudSetting) {
  patch_t *p = MakePatch(TenWide());
  const struct {
    UINT32 alpha;
    INT32 hud;
    INT32 level;  // 0 opaque, -1 nothing drawn
  } cases[] = {
      {0, 10, 0},
      {V_10TRANS, 10, 1},
      {V_TRANSLUCENT, 10, 5},
      {V_90TRANS, 10, 9},
      {0xA0000, 10, -1},
      {0xB0000, 10, -1},
      {0xC0000, 10, -1},
      {V_HUDTRANS, 0, -1},
      {V_HUDTRANS, 10, 0},
      {V_HUDTRANS, 7, 3},
      {V_HUDTRANSHALF, 10, 5},
      {V_HUDTRANSHALF, 0, -1},
      {V_HUDTRANSHALF, 3, 8},
      {V_HUDTRANSDOUBLE, 10, 0},
      {V_HUDTRANSDOUBLE, 2, 6},
      {V_HUDTRANSDOUBLE, 0, -1},
  };
  for (const auto &c : cases) {
    SetScreen(320, 200);
    CV_SetValue(&cv_translucenthud, c.hud);
    Draw(100, 50, c.alpha, p);
    const std::string what = "alpha " + std::to_string(c.alpha >> 16) + " hud " + std::to_string(c.hud);
    if (c.level < 0) {
      EXPECT_EQ(CountChanged(), 0u) << what;
    } else if (c.level == 0) {
      EXPECT_EQ(At(99, 49), 11) << what;
    } else {
      EXPECT_EQ(At(99, 49), 16 * c.level + 11) << what;
    }
  }
}

TEST_F(Patch, ColourMapsAloneAndUnderTranslucency) {
  UINT8 map[256];
  for (int i = 0; i < 256; i++) map[i] = static_cast<UINT8>(i + 100);
  patch_t *p = MakePatch(TenWide());
  SetScreen(320, 200);
  Draw(100, 50, 0, p, map);
  EXPECT_EQ(At(98, 49), 110);
  EXPECT_EQ(At(98, 51), 130);

  SetScreen(320, 200);
  Draw(100, 50, V_30TRANS, p, map);
  EXPECT_EQ(At(98, 49), 16 * 3 + (110 & 15));
}

TEST_F(Patch, CentringAndSnappingOnAWideScreen) {
  patch_t *p = MakePatch(SolidPatchLump(4, 2, 0, 0, [](int, int) { return UINT8{5}; }));
  // 1024 x 768 at dup 3: 64 spare columns, 168 spare rows.
  const struct {
    UINT32 flags;
    INT32 col, row;
  } cases[] = {
      {0, 30 + 32, 30 + 84},
      {V_SNAPTOLEFT, 30, 30 + 84},
      {V_SNAPTORIGHT, 30 + 64, 30 + 84},
      {V_SNAPTOTOP, 30 + 32, 30},
      {V_SNAPTOBOTTOM, 30 + 32, 30 + 168},
      // Split screen halves y and snaps to the bottom of the upper half.
      {V_SPLITSCREEN, 30 + 32, 15 + 84},
      {V_SPLITSCREEN | V_SNAPTOBOTTOM, 30 + 32, 15 + (384 - 300)},
      // No centring outside scale mode 0 or with screen coordinates.
      {V_NOSCALEPATCH, 10, 10},
      {V_NOSCALESTART, 10, 10},
  };
  for (const auto &c : cases) {
    SetScreen(1024, 768);
    Draw(10, 10, c.flags, p);
    const auto cols = ChangedColumns(c.row);
    ASSERT_FALSE(cols.empty()) << std::hex << c.flags;
    EXPECT_EQ(cols.front(), c.col) << std::hex << c.flags;
    EXPECT_TRUE(ChangedColumns(c.row - 1).empty()) << std::hex << c.flags;
  }
}

TEST_F(Patch, AFullScreenPictureFillsTheBordersWithItsFirstPixel) {
  patch_t *p = MakePatch(SolidPatchLump(320, 200, 0, 0, [](int c, int r) {
    return static_cast<UINT8>(c == 0 && r == 0 ? 77 : 1 + (c + r) % 50);
  }));
  SetScreen(1024, 768);
  Draw(0, 0, 0, p);
  EXPECT_EQ(At(0, 0), 77);
  EXPECT_EQ(At(1023, 767), 77);
  EXPECT_EQ(At(31, 400), 77);
  EXPECT_EQ(At(32, 84), 77);  // the picture's own first pixel, centred
  EXPECT_EQ(At(36, 84), 2);
  EXPECT_EQ(At(993, 400), 77);

  SetScreen(1024, 768);
  Draw(0, 0, V_SNAPTOLEFT | V_SNAPTOTOP, p);
  EXPECT_EQ(At(4, 0), 2);
  EXPECT_EQ(At(1000, 700), 77);

  // A picture whose first column is empty fills with black (31).
  std::vector<Column> cols(320, Column{Post{0, Bytes(200, 4)}});
  cols[0] = {};
  patch_t *hollow = MakePatch(PatchLump(320, 200, 0, 0, cols));
  SetScreen(1024, 768);
  Draw(0, 0, 0, hollow);
  EXPECT_EQ(At(0, 0), 31);
  EXPECT_EQ(At(40, 100), 4);
}

TEST_F(Patch, ClippingAtTheScreenEdgesNeverWraps) {
  patch_t *p = MakePatch(TenWide());
  SetScreen(320, 200);
  Draw(-1, 50, 0, p);  // columns -3 .. 6
  EXPECT_EQ(ChangedColumns(49).size(), 7u);
  EXPECT_EQ(At(0, 49), 13);
  EXPECT_TRUE(ChangedColumns(48).empty());

  SetScreen(320, 200);
  Draw(317, 50, 0, p);  // columns 315 .. 324
  EXPECT_EQ(ChangedColumns(49), (std::vector<INT32>{315, 316, 317, 318, 319}));
  EXPECT_TRUE(ChangedColumns(50).size() == 5u && ChangedColumns(50).front() == 315);
  EXPECT_EQ(CountChanged(), 15u);

  // Mirrored past the left edge, and rows above and below the screen.
  SetScreen(320, 200);
  Draw(3, 50, V_FLIP, p);  // columns -4 .. 5
  EXPECT_EQ(ChangedColumns(49).size(), 6u);
  EXPECT_EQ(At(5, 49), 10);
  SetScreen(320, 200);
  Draw(50, 0, 0, p);  // rows -1 .. 1
  EXPECT_EQ(At(48, 0), 10);
  EXPECT_EQ(At(48, 1), 30);
  SetScreen(320, 200);
  Draw(50, 199, 0, p);
  EXPECT_EQ(At(48, 198), 10);
  EXPECT_EQ(At(48, 199), 10);
  EXPECT_EQ(CountChanged(), 20u);
}

TEST_F(Patch, PostsCanRunPastRow254ByCountingFromTheLastOne) {
  std::vector<Column> cols = {
      {Post{200, {7, 7}}, Post{0, {9}}},      // relative: row 200 again
      {Post{250, {5}}, Post{10, {6}}},        // relative: row 260
      {Post{3, {1}}, Post{5, {2}}},           // both absolute
  };
  patch_t *p = MakePatch(PatchLump(3, 300, 0, 0, cols));
  SetScreen(640, 480);
  Draw(0, 0, V_NOSCALESTART | V_NOSCALEPATCH, p);
  EXPECT_EQ(At(0, 200), 9);
  EXPECT_EQ(At(0, 201), 7);
  EXPECT_EQ(At(1, 250), 5);
  EXPECT_EQ(At(1, 260), 6);
  EXPECT_EQ(At(2, 3), 1);
  EXPECT_EQ(At(2, 5), 2);
  EXPECT_EQ(CountChanged(), 6u);
}

TEST_F(Patch, ScreenNumberSelectsTheBuffer) {
  patch_t *p = MakePatch(TenWide());
  SetScreen(320, 200);
  Draw(100, 50, 2, p);
  EXPECT_EQ(CountChanged(0, 0), 0u);
  EXPECT_EQ(At(98, 49, 2), 10);
  // Screen numbers past the last buffer draw nothing.
  Draw(100, 50, 5, p);
  Draw(100, 50, 0xFF, p);
  EXPECT_EQ(CountChanged(0, 0), 0u);
}

TEST_F(Patch, BrokenLumpsAreNeverReadPastTheirEnd) {
  const Bytes good = TenWide();
  std::vector<Bytes> broken;
  broken.push_back(Bytes(good.begin(), good.begin() + 6));            // header cut short
  broken.push_back(Bytes(good.begin(), good.begin() + 20));           // column table cut short
  broken.push_back(Bytes(good.begin(), good.end() - 5));              // last posts cut short
  Bytes farColumn = good;
  farColumn[8] = 0xFF;  // column 0 starts far past the end
  farColumn[9] = 0xFF;
  broken.push_back(farColumn);
  Bytes longPost = good;
  longPost[good.size() - 7] = 200;  // the last post claims 200 pixels
  broken.push_back(longPost);
  Bytes negative = good;
  negative[0] = 0xF6;  // width -10
  negative[1] = 0xFF;
  broken.push_back(negative);
  for (const Bytes &lump : broken) {
    SetScreen(320, 200);
    Draw(100, 50, 0, MakePatch(lump));
    Draw(100, 50, V_FLIP, MakePatch(lump));
    EXPECT_LE(CountChanged(), 45u);
  }
}

TEST_F(Patch, CroppedPatchesDrawPartOfEachColumnAndPost) {
  patch_t *p = MakePatch(SolidPatchLump(10, 8, 0, 0, [](int c, int r) { return static_cast<UINT8>(1 + c + 10 * r); }));
  SetScreen(320, 200);
  // Source columns 2..5, rows 3..5 of each post, landing on the post's top row.
  V_DrawCroppedPatch(100 * F, 50 * F, F, 0, p, 2, 3, 6, 6);
  EXPECT_EQ(ChangedColumns(50), (std::vector<INT32>{100, 101, 102, 103}));
  EXPECT_EQ(At(100, 50), 1 + 2 + 30);
  EXPECT_EQ(At(103, 52), 1 + 5 + 50);
  EXPECT_TRUE(ChangedColumns(53).empty());
  EXPECT_EQ(CountChanged(), 12u);

  // Translucency and colour flags do not apply; negative starts clamp.
  SetScreen(320, 200);
  V_DrawCroppedPatch(100 * F, 50 * F, F, V_TRANSLUCENT, p, -4, -4, 2, 1);
  EXPECT_EQ(At(100, 50), 1);
  EXPECT_EQ(At(101, 50), 2);
  EXPECT_EQ(CountChanged(), 2u);
}

TEST_F(Patch, RawPicturesAreScaledAndClipped) {
  // A 3 x 2 picture: pixel (c, r) = 1 + c + 3 r.
  Bytes pic = {3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  Bytes mode1 = pic;
  mode1[3] = 1;
  Bytes shortPic = {3, 0, 0, 0, 2, 0, 0, 0, 1, 2};
  Bytes negative = {0xFD, 0xFF, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  LoadLumps({{"PIC", pic}, {"PICMODE1", mode1}, {"PICSHORT", shortPic}, {"PICNEG", negative}});

  SetScreen(640, 400);  // dup 2
  V_DrawScaledPic(10, 20, 0, W_GetNumForName("PIC"));
  EXPECT_EQ(ChangedColumns(20), (std::vector<INT32>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(At(11, 21), 1);
  EXPECT_EQ(At(14, 22), 6);
  EXPECT_EQ(CountChanged(), 24u);

  SetScreen(640, 400);
  V_DrawScaledPic(-3, -1, 0, W_GetNumForName("PIC"));
  EXPECT_EQ(At(0, 0), 2);  // picture column 1, row 0 (half of its first row above)
  EXPECT_EQ(At(2, 2), 6);
  EXPECT_EQ(CountChanged(), 3u * 3u);

  SetScreen(640, 400);
  V_DrawScaledPic(636, 398, 0, W_GetNumForName("PIC"));
  EXPECT_EQ(CountChanged(), 4u * 2u);
  EXPECT_TRUE(ChangedColumns(0).empty());

  for (const char *bad : {"PICMODE1", "PICSHORT", "PICNEG"}) {
    SetScreen(640, 400);
    V_DrawScaledPic(10, 20, 0, W_GetNumForName(bad));
    EXPECT_EQ(CountChanged(), 0u) << bad;
  }
}

TEST_F(Patch, BlocksCopyWholeRowsInsideTheBuffer) {
  Bytes block(4 * 3);
  std::iota(block.begin(), block.end(), 1);
  SetScreen(320, 200);
  V_DrawBlock(10, 20, 1, 4, 3, block.data());
  EXPECT_EQ(At(10, 20, 1), 1);
  EXPECT_EQ(At(13, 22, 1), 12);
  EXPECT_EQ(CountChanged(0, 1), 12u);

  SetScreen(320, 200);
  V_DrawBlock(10, -1, 0, 4, 3, block.data());  // the first row lies before the buffer
  V_DrawBlock(10, 198, 0, 4, 3, block.data()); // the last row lies past its end
  EXPECT_EQ(At(10, 0), 5);
  EXPECT_EQ(At(10, 199), 5);
  EXPECT_EQ(CountChanged(), 16u);
  V_DrawBlock(0, 0, 0, -4, 3, block.data());
  V_DrawBlock(0, 0, 9, 4, 3, block.data());
  EXPECT_EQ(CountChanged(), 16u);
}

TEST_F(Patch, PatchFillTilesTheWholeScreen) {
  patch_t *p = MakePatch(SolidPatchLump(7, 5, 0, 0, [](int c, int r) { return static_cast<UINT8>(1 + c + 7 * r); }));
  SetScreen(640, 400);
  V_DrawPatchFill(p);
  EXPECT_EQ(CountChanged(), 640u * 400u);
  // Tiles of 14 x 10 pixels at dup 2, each picture from its top-left corner.
  EXPECT_EQ(At(0, 0), 1);
  EXPECT_EQ(At(14, 10), 1);
  EXPECT_EQ(At(13, 9), 35);
  EXPECT_EQ(At(630, 390), 1);
}

}  // namespace
