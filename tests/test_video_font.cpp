// Fonts and strings: glyph placement in each spacing mode, colour codes,
// line feeds, the right edge, lower case, the thin, small, title and credit
// fonts, widths, word wrapping and tall numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "console.h"
#include "hu_stuff.h"
#include "video_fixture.h"

namespace {

using namespace videotest;
constexpr fixed_t F = FRACUNIT;

// Every glyph is two rows high: row 0 holds the font shade 3 (which the
// text colour maps change), row 1 the character's own code. Widths vary
// by character: 3 + code % 5 ('A' 3, 'B' 4, 'C' 5, 'D' 6, 'E' 7).
INT32 GlyphWidth(int ch) { return 3 + ch % 5; }

class Font : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    auto glyph = [&](int ch, int width) {
      return MakePatch(SolidPatchLump(width, 2, 0, 0, [ch](int, int r) { return static_cast<UINT8>(r ? ch : 3); }));
    };
    for (int ch = 'A'; ch <= 'Z'; ch++) {
      hu_font[ch - HU_FONTSTART] = glyph(ch, GlyphWidth(ch));
      tny_font[ch - HU_FONTSTART] = glyph(ch, GlyphWidth(ch));
      lt_font[ch - LT_FONTSTART] = glyph(ch, GlyphWidth(ch));
      cred_font[ch - LT_FONTSTART] = glyph(ch, GlyphWidth(ch));
    }
    for (int ch = '0'; ch <= '9'; ch++) hu_font[ch - HU_FONTSTART] = glyph(ch, 4);
    hu_font['/' - HU_FONTSTART] = glyph('/', 4);
    hu_font['a' - HU_FONTSTART] = glyph('a', 5);
    tny_font['a' - HU_FONTSTART] = glyph('a', 5);
    for (int d = 0; d < 10; d++) tallnum[d] = glyph(200 + d, 6);
    tallminus = glyph(250, 4);
    // Tall glyphs for the title font's height.
    lt_font['Q' - LT_FONTSTART] = MakePatch(SolidPatchLump(5, 9, 0, 0, [](int, int) { return UINT8{'Q'}; }));

    UINT8 **maps[] = {&purplemap, &yellowmap, &lgreenmap, &bluemap, &redmap, &graymap, &orangemap};
    for (int k = 0; k < 7; k++) {
      for (int i = 0; i < 256; i++) colourMaps_[k][i] = static_cast<UINT8>(i);
      colourMaps_[k][3] = static_cast<UINT8>(101 + k);
      *maps[k] = colourMaps_[k];
    }
    SetScreen(320, 200);
  }

  void TearDown() override {
    std::fill(std::begin(hu_font), std::end(hu_font), nullptr);
    std::fill(std::begin(tny_font), std::end(tny_font), nullptr);
    std::fill(std::begin(lt_font), std::end(lt_font), nullptr);
    std::fill(std::begin(cred_font), std::end(cred_font), nullptr);
    std::fill(std::begin(tallnum), std::end(tallnum), nullptr);
    tallminus = nullptr;
    purplemap = yellowmap = lgreenmap = bluemap = redmap = graymap = orangemap = nullptr;
    VideoTest::TearDown();
  }

  // The characters drawn on the code row y + 1, with their first column.
  std::vector<std::pair<INT32, char>> GlyphsAt(INT32 y) const {
    std::vector<std::pair<INT32, char>> out;
    UINT8 last = 0;
    for (INT32 x = 0; x < vid.width; x++) {
      const UINT8 v = At(x, y + 1);
      if (v && v != last) out.emplace_back(x, static_cast<char>(v));
      last = v;
    }
    return out;
  }

  UINT8 colourMaps_[7][256];
};

using Glyphs = std::vector<std::pair<INT32, char>>;

TEST_F(Font, WidthsInEachSpacingMode) {
  const struct {
    const char *text;
    UINT32 flags;
    INT32 hud, thin;
  } cases[] = {
      {"AB", 0, 7, 7},
      {"AB", V_6WIDTHSPACE, 7, 7},
      {"AB", V_OLDSPACING, 16, 10},
      {"AB", V_MONOSPACE, 16, 10},
      {" ", 0, 4, 2},
      {" ", V_6WIDTHSPACE, 6, 3},
      {" ", V_OLDSPACING, 4, 2},
      {" ", V_MONOSPACE, 8, 5},
      {"A\x82" "B", 0, 7, 7},    // colour codes take no room
      {"A\x8A" "B", 0, 11, 9},   // other high bytes count as spaces
      {"ab", 0, 7, 7},           // measured upper-cased
      {"", 0, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(V_StringWidth(c.text, static_cast<INT32>(c.flags)), c.hud) << c.text << " " << std::hex << c.flags;
    EXPECT_EQ(V_ThinStringWidth(c.text, static_cast<INT32>(c.flags)), c.thin) << c.text << " " << std::hex << c.flags;
  }
}

TEST_F(Font, GlyphPlacementInEachSpacingMode) {
  const struct {
    UINT32 flags;
    Glyphs glyphs;
  } cases[] = {
      {0, {{10, 'A'}, {17, 'B'}, {21, 'E'}}},
      {V_6WIDTHSPACE, {{10, 'A'}, {19, 'B'}, {23, 'E'}}},
      // Cells of 8, each glyph centred: 4 - width / 2.
      {V_OLDSPACING, {{13, 'A'}, {24, 'B'}, {31, 'E'}}},
      {V_MONOSPACE, {{13, 'A'}, {28, 'B'}, {35, 'E'}}},
  };
  for (const auto &c : cases) {
    SetScreen(320, 200);
    V_DrawString(10, 20, static_cast<INT32>(c.flags), "A BE");
    EXPECT_EQ(GlyphsAt(20), c.glyphs) << std::hex << c.flags;
  }
}

TEST_F(Font, ColourCodesApplyOnlyWithoutAColourInTheFlags) {
  V_DrawString(10, 20, 0, "A\x82" "B\x80" "C");
  EXPECT_EQ(At(10, 20), 3);                            // plain
  EXPECT_EQ(At(13, 20), 102);                          // yellow
  EXPECT_EQ(At(17, 20), 3);                            // white is no map
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'A'}, {13, 'B'}, {17, 'C'}}));

  SetScreen(320, 200);
  V_DrawString(10, 20, V_REDMAP, "A\x82" "B");
  EXPECT_EQ(At(10, 20), 105);
  EXPECT_EQ(At(13, 20), 105);

  // Colours 8 to 15 draw plain glyphs.
  SetScreen(320, 200);
  V_DrawString(10, 20, 0, "\x81" "A\x8C" "B");
  EXPECT_EQ(At(10, 20), 101);
  EXPECT_EQ(At(13, 20), 3);
}

TEST_F(Font, LineFeedsAndTheRightEdge) {
  V_DrawString(10, 20, 0, "A\nB");
  EXPECT_EQ(GlyphsAt(32), (Glyphs{{10, 'B'}}));
  SetScreen(320, 200);
  V_DrawString(10, 20, V_RETURN8, "A\nB");
  EXPECT_EQ(GlyphsAt(28), (Glyphs{{10, 'B'}}));

  // The first glyph that does not fit ends the string, later lines too.
  SetScreen(320, 200);
  V_DrawString(310, 20, 0, "ABCD\nB");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{310, 'A'}, {313, 'B'}}));
  EXPECT_TRUE(GlyphsAt(32).empty());

  // Glyphs left of the screen are skipped but still take their room.
  SetScreen(320, 200);
  V_DrawString(-3, 20, 0, "AB");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{0, 'B'}}));
  EXPECT_EQ(CountChanged(), 2u * 4u);
  // A glyph that would start left of the screen is not drawn at all.
  SetScreen(320, 200);
  V_DrawString(-4, 20, 0, "AB");
  EXPECT_EQ(CountChanged(), 0u);
}

TEST_F(Font, LowerCaseOnlyWhenAllowedAndNeverMirrored) {
  V_DrawString(10, 20, 0, "a");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'A'}}));
  SetScreen(320, 200);
  V_DrawString(10, 20, V_ALLOWLOWERCASE, "ab");
  // 'a' has its own glyph; 'b' has none and is a space.
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'a'}}));
  EXPECT_EQ(At(10, 21), 'a');

  // The thin font falls back to the capital when a small letter is missing.
  SetScreen(320, 200);
  V_DrawThinString(10, 20, V_ALLOWLOWERCASE, "ab");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'a'}, {15, 'B'}}));
}

TEST_F(Font, ScreenCoordinatesScaleGlyphsAndSteps) {
  SetScreen(640, 400);
  V_DrawString(10, 20, V_NOSCALESTART, "AB\nC");
  EXPECT_EQ(GlyphsAt(21), (Glyphs{{10, 'A'}, {16, 'B'}}));
  EXPECT_EQ(GlyphsAt(20 + 24 + 1), (Glyphs{{10, 'C'}}));
  // The glyph itself is twice the size.
  EXPECT_EQ(ChangedColumns(20).size(), 6u + 8u);
}

TEST_F(Font, ThinSmallAndFixedPositionStrings) {
  V_DrawThinString(10, 20, V_MONOSPACE, "AB");  // cells of 5, not centred
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'A'}, {15, 'B'}}));

  // Half size: the glyph covers half its columns and one row.
  SetScreen(320, 200);
  V_DrawSmallString(10, 20, 0, "EA\nB");
  EXPECT_EQ(ChangedColumns(20), (std::vector<INT32>{10, 11, 12, 13, 14}));
  EXPECT_EQ(At(10, 20), 3);
  EXPECT_EQ(At(13, 20), 3);  // 'A' after 7 / 2 = 3
  EXPECT_TRUE(ChangedColumns(21).empty());
  EXPECT_EQ(At(10, 26), 3);  // line feed of 6

  SetScreen(320, 200);
  V_DrawSmallString(10, 20, V_MONOSPACE, "AE");  // cells of 4, centred by 2 - width / 4
  EXPECT_EQ(ChangedColumns(20), (std::vector<INT32>{12, 13, 15, 16, 17, 18}));

  // Fixed-point position, colour codes skipped and no colour map.
  SetScreen(320, 200);
  V_DrawStringAtFixed(10 * F + F / 2, 20 * F, V_REDMAP, "A\x82" "B");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'A'}, {13, 'B'}}));
  EXPECT_EQ(At(10, 20), 3);
}

TEST_F(Font, AlignedStrings) {
  V_DrawRightAlignedString(100, 20, 0, "AB");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{93, 'A'}, {96, 'B'}}));
  SetScreen(320, 200);
  V_DrawCenteredString(100, 20, 0, "AB");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{97, 'A'}, {100, 'B'}}));
  SetScreen(320, 200);
  V_DrawRightAlignedThinString(100, 20, V_MONOSPACE, "AB");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{90, 'A'}, {95, 'B'}}));
}

TEST_F(Font, SingleCharacters) {
  V_DrawCharacter(10, 20, 'a' | V_YELLOWMAP, false);
  EXPECT_EQ(At(10, 21), 'A');
  EXPECT_EQ(At(10, 20), 102);
  V_DrawCharacter(30, 20, 'a', true);
  EXPECT_EQ(At(30, 21), 'a');
  // Out of the font or past the screen's right edge: nothing.
  SetScreen(320, 200);
  V_DrawCharacter(10, 20, 'b', true);
  V_DrawCharacter(318, 20, 'A', false);
  V_DrawCharacter(10, 20, 20, false);
  EXPECT_EQ(CountChanged(), 0u);
}

TEST_F(Font, TitleAndCreditFonts) {
  EXPECT_EQ(V_LevelNameWidth("AB"), 7);
  EXPECT_EQ(V_LevelNameWidth("A B"), 3 + 16 + 4);
  EXPECT_EQ(V_LevelNameHeight("AB"), 2);
  EXPECT_EQ(V_LevelNameHeight("AQB"), 9);
  EXPECT_EQ(V_LevelNameHeight("  "), 0);

  V_DrawLevelTitle(10, 20, 0, "a b");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'A'}, {29, 'B'}}));

  // The credit width counts 8 for a character the font lacks (a blank, or a
  // glyph missing from the data) while the drawer advances 16: such a text
  // is drawn wider than measured.
  SetScreen(320, 200);
  V_DrawCreditString(10 * F, 20 * F, 0, "A 1B");
  EXPECT_EQ(V_CreditStringWidth("A 1B"), 3 + 8 + 8 + 4);
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{10, 'A'}, {10 + 35, 'B'}}));
  EXPECT_EQ(V_CreditStringWidth(nullptr), 0);

  // Both stop at the right edge.
  SetScreen(320, 200);
  V_DrawLevelTitle(315, 20, 0, "AAA");
  V_DrawCreditString(315 * F, 40 * F, 0, "AAA");
  EXPECT_EQ(GlyphsAt(20), (Glyphs{{315, 'A'}}));
  EXPECT_EQ(GlyphsAt(40), (Glyphs{{315, 'A'}}));
}

TEST_F(Font, WordWrapBreaksAtTheLastSpaceThatFits) {
  const struct {
    INT32 x, w;
    std::string text, wrapped;
  } cases[] = {
      {0, 20, "AAA AAA AAA", "AAA\nAAA\nAAA"},
      {0, 30, "AAA AAA AAA", "AAA AAA\nAAA"},
      {10, 30, "AAA AAA AAA", "AAA\nAAA\nAAA"},
      {0, 20, "AAAAAAAAAAAA", "AAAAAAAAAAAA"},                     // one word is never broken
      {0, 20, "AAA\nAAA AAA", "AAA\nAAA\nAAA"},
      {0, 20, "\x82" "AAA AAA", "\x82" "AAA\nAAA"},
      {0, 0, std::string(50, 'A') + " " + std::string(60, 'A'),  // 0 means the whole 320
       std::string(50, 'A') + "\n" + std::string(60, 'A')},
      {0, 0, std::string(50, 'A') + " " + std::string(50, 'A'), std::string(50, 'A') + " " + std::string(50, 'A')},
  };
  for (const auto &c : cases) {
    char *wrapped = V_WordWrap(c.x, c.w, 0, c.text.c_str());
    EXPECT_EQ(std::string(wrapped), c.wrapped) << c.text;
    Z_Free(wrapped);
  }
}

TEST_F(Font, TallNumbersRunLeftFromX) {
  auto digitsAt = [&](INT32 y) {
    Glyphs g;
    for (auto [x, code] : GlyphsAt(y)) g.emplace_back(x, static_cast<char>(static_cast<UINT8>(code) - 200 + '0'));
    return g;
  };
  V_DrawPaddedTallNum(100, 20, 0, 107, 4);
  EXPECT_EQ(digitsAt(20), (Glyphs{{76, '0'}, {82, '1'}, {88, '0'}, {94, '7'}}));
  SetScreen(320, 200);
  V_DrawPaddedTallNum(100, 20, 0, 7, 3);
  EXPECT_EQ(At(82, 21), 200);
  EXPECT_EQ(At(88, 21), 200);
  EXPECT_EQ(At(94, 21), 207);
  EXPECT_EQ(CountChanged(), 3u * 6u * 2u);

  SetScreen(320, 200);
  V_DrawPaddedTallNum(100, 20, 0, -1234, 2);  // higher digits dropped, no sign
  EXPECT_EQ(digitsAt(20), (Glyphs{{88, '3'}, {94, '4'}}));

  SetScreen(320, 200);
  V_DrawTallNum(100, 20, 0, -45);
  EXPECT_EQ(At(82, 21), 250);  // the minus sign, one cell further left
  EXPECT_EQ(At(88, 21), 204);
  EXPECT_EQ(At(94, 21), 205);

  SetScreen(320, 200);
  V_DrawTallNum(100, 20, 0, 0);
  EXPECT_EQ(digitsAt(20), (Glyphs{{94, '0'}}));

  SetScreen(640, 400);
  V_DrawTallNum(100, 20, V_NOSCALESTART, 12);  // cells of 12 screen pixels
  EXPECT_EQ(At(88, 22), 202);
  EXPECT_EQ(At(76, 22), 201);

  SetScreen(320, 200);
  V_DrawTallNum(300, 20, 0, INT_MIN);
  EXPECT_EQ(At(300 - 6 * 11, 21), 250);
}

}  // namespace
