// The column and span drawers on a small screen: texture stepping and
// wrapping, transparent texels, and spans that reach the end of the screen.
#include <numeric>

#include "r_draw.h"
#include "r_main.h"
#include "video_fixture.h"

namespace {

class DrawerTest : public videotest::VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    SetScreen(64, 200);
    R_InitViewBuffer(64, 200);
    topleft = screens[0];
    centeryfrac = 0;
    std::iota(identity_.begin(), identity_.end(), 0);
    std::iota(texels_.begin(), texels_.end(), 0);
    dc_colormap = identity_.data();
    dc_source = texels_.data();
    dc_hires = 0;
    dc_x = 5;
  }

  // The texture rows written in column dc_x from row `from` for `count` rows.
  std::vector<INT32> Rows(INT32 from, INT32 count) const {
    std::vector<INT32> rows;
    for (INT32 y = from; y < from + count; y++) rows.push_back(At(dc_x, y));
    return rows;
  }

  std::array<UINT8, 256> identity_{};
  std::array<UINT8, 256> texels_{};
};

struct ColumnCase {
  const char *what;
  INT32 texheight;
  fixed_t texturemid, iscale;
  UINT8 hires;
  std::vector<INT32> rows;  // texture rows of screen rows 0..n-1
};

TEST_F(DrawerTest, ColumnsStepAndWrapByTheTextureHeight) {
  const std::vector<ColumnCase> cases = {
      {"power of two wraps with a mask", 128, 126 * FRACUNIT, FRACUNIT, 0, {126, 127, 0, 1}},
      {"72 rows wrap by subtraction", 72, 70 * FRACUNIT, FRACUNIT, 0, {70, 71, 0, 1}},
      {"a negative middle starts inside the texture", 72, -3 * FRACUNIT, FRACUNIT, 0, {69, 70, 71, 0}},
      {"a step larger than the height still wraps", 72, 0, 73 * FRACUNIT, 0, {0, 1, 2, 3}},
      {"high resolution starts at row 0", 128, 50 * FRACUNIT, FRACUNIT, 1, {0, 1, 2, 3}},
      {"height 0 does not wrap", 0, 10 * FRACUNIT, 2 * FRACUNIT, 0, {10, 12, 14, 16}},
  };
  for (const ColumnCase &c : cases) {
    std::fill(screens[0], screens[0] + 64 * 200, 255);
    dc_texheight = c.texheight;
    dc_texturemid = c.texturemid;
    dc_iscale = c.iscale;
    dc_hires = c.hires;
    dc_yl = 0;
    dc_yh = static_cast<INT32>(c.rows.size()) - 1;
    R_DrawColumn_8();
    EXPECT_EQ(Rows(0, static_cast<INT32>(c.rows.size())), c.rows) << c.what;
    EXPECT_EQ(At(dc_x, dc_yh + 1), 255) << c.what << ": drew past dc_yh";
  }
}

TEST_F(DrawerTest, AColumnDrawsFromYlToYhOnly) {
  dc_texheight = 128;
  dc_texturemid = 0;
  dc_iscale = FRACUNIT;
  std::fill(screens[0], screens[0] + 64 * 200, 255);
  dc_yl = 10;
  dc_yh = 9;
  R_DrawColumn_8();
  EXPECT_EQ(ChangedColumns(10, 255).size(), 0u);
  dc_yh = 10;
  R_DrawColumn_8();
  EXPECT_EQ(At(dc_x, 10), 10);
  EXPECT_EQ(At(dc_x, 11), 255);
  EXPECT_EQ(At(dc_x, 9), 255);
}

TEST_F(DrawerTest, TransparentTexelsOfTwoSidedTexturesLeaveTheScreen) {
  texels_[1] = TRANSPARENTPIXEL;
  dc_texheight = 128;
  dc_texturemid = 0;
  dc_iscale = FRACUNIT;
  dc_yl = 0;
  dc_yh = 2;
  std::fill(screens[0], screens[0] + 64 * 200, 7);
  R_Draw2sMultiPatchColumn_8();
  EXPECT_EQ(Rows(0, 3), (std::vector<INT32>{0, 7, 2}));
}

// A flat of 64 x 64 whose texel is its column: a span along a row shows the
// columns in order and repeats after 64.
TEST_F(DrawerTest, SpansRepeatTheFlatAndStopAtTheScreensEnd) {
  std::vector<UINT8> flat(4096);
  for (size_t i = 0; i < flat.size(); i++) flat[i] = static_cast<UINT8>(i % 64);
  ds_source = flat.data();
  ds_colormap = identity_.data();
  nflatmask = 0xFC0;
  nflatxshift = 26;
  nflatyshift = 20;
  nflatshiftup = 10;
  ds_xfrac = 60 * FRACUNIT;
  ds_yfrac = 0;
  ds_xstep = FRACUNIT;
  ds_ystep = 0;
  ds_y = 3;
  ds_x1 = 0;
  ds_x2 = 7;
  R_DrawSpan_8();
  std::vector<INT32> row;
  for (INT32 x = 0; x < 8; x++) row.push_back(At(x, 3));
  EXPECT_EQ(row, (std::vector<INT32>{60, 61, 62, 63, 0, 1, 2, 3}));

  // The last three pixels of the screen: shorter than a group of eight,
  // they are still drawn.
  std::fill(screens[0], screens[0] + 64 * 200, 255);
  ds_xfrac = 0;
  ds_y = 199;
  ds_x1 = 61;
  ds_x2 = 63;
  R_DrawSpan_8();
  EXPECT_EQ(At(61, 199), 0);
  EXPECT_EQ(At(63, 199), 2);
}

}  // namespace
