// The level's data: textures from TEXTURES lumps and between TX_START and
// TX_END, composing them, flats and texture names, colour maps, translucency
// and translation tables, level headers and grades, and a level started
// from a small lump file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "i_video.h"
#include "level_fixture.h"
#include "level_wad.h"
#include "p_boss.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_sky.h"
#include "r_state.h"
#include "r_things.h"
#include "v_video.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

using levelfixture::Bytes;
using levelfixture::Put16;

// A patch lump; pixel(x, y) < 0 leaves the pixel transparent.
Bytes MakePatch(int width, int height, const std::function<int(int, int)> &pixel) {
  // Columns are encoded first because the header's offset table needs their lengths. Each run of
  // opaque pixels becomes a post: top row, length, a padding byte, the pixels, another padding
  // byte. The top is one byte and 0xFF ends a column, so pictures must stay below 256 rows.
  std::vector<Bytes> columns(width);
  for (int x = 0; x < width; x++) {
    Bytes &c = columns[x];
    int y = 0;
    while (y < height) {
      if (pixel(x, y) < 0) {
        y++;
        continue;
      }
      const int top = y;
      Bytes run;
      while (y < height && pixel(x, y) >= 0 && y - top < 128) run.push_back(static_cast<uint8_t>(pixel(x, y++)));
      c.push_back(static_cast<uint8_t>(top));
      c.push_back(static_cast<uint8_t>(run.size()));
      c.push_back(0);
      c.insert(c.end(), run.begin(), run.end());
      c.push_back(0);
    }
    // Written for fully transparent columns too, which then consist of this byte alone.
    c.push_back(0xFF);
  }
  Bytes out;
  for (int v : {width, height, 0, 0}) Put16(out, v);
  // Column data starts after the 8-byte header and one 4-byte offset per column. For the 8 by 16
  // GAPPY patch that is byte 40; its columns take 8 + 15 + 1 = 24 bytes each, so the second starts
  // at 64.
  size_t offset = 8 + 4 * static_cast<size_t>(width);
  for (const Bytes &c : columns) {
    // Offsets are stored with the low byte first.
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(offset >> (8 * k)));
    offset += c.size();
  }
  for (const Bytes &c : columns) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// Tables below level 5 return the column index d and the others the row index s. One lookup with
// different s and d therefore tells a low table from a high one.
Bytes TransTable(int level) {
  Bytes t(65536);
  for (int s = 0; s < 256; s++)
    for (int d = 0; d < 256; d++) t[s * 256 + d] = static_cast<uint8_t>(level < 5 ? d : s);
  return t;
}

// A grey ramp palette: colour i is (i, i, i).
Bytes GreyPalette() {
  Bytes p;
  for (int i = 0; i < 256; i++)
    for (int k = 0; k < 3; k++) p.push_back(static_cast<uint8_t>(i));
  return p;
}

// Set by WriteFixtures and shared with the tests that write further lump files; the environment
// removes the whole directory at the end.
std::string g_dir;

using levelfixture::AddMap;

// The lump order below fixes the texture numbers the tests rely on. An ASSERT that fails here
// leaves just this function, not SetUp, which goes on to load the files.
void WriteFixtures() {
  // The process id keeps test programs running at the same time out of each other's files.
  g_dir = (std::filesystem::temp_directory_path() / ("qvr2-level-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(g_dir);

  wadwriter::WadWriter base(wadwriter::WadKind::IWAD);
  base.add("PLAYPAL", GreyPalette());
  // The fill value shows which lump was loaded: 7 for COLORMAP, 9 for the level palettes. A full
  // lump has 34 light levels of 256 entries.
  base.add("COLORMAP", Filled(34 * 256, 7));
  base.add("CLM0004", Filled(34 * 256, 9));
  base.add("CLM0005", Filled(100, 9));  // too short: COLORMAP instead
  for (int n = 1; n <= 9; n++) base.add("TRANS" + std::to_string(n) + "0", TransTable(n));

  // Each pixel depends on its column and its row, so a test can tell from a value which part of
  // the patch was drawn.
  base.add("SOLID", MakePatch(64, 64, [](int x, int y) { return (x + y) % 200 + 1; }));
  // Column 5 has a gap two rows high, enough to make the texture holed, in contrast to the one-row
  // gap in GAPPY.
  base.add("HOLE1", MakePatch(64, 64, [](int x, int y) { return x == 5 && (y == 9 || y == 10) ? -1 : 100; }));
  // One-row gaps between posts do not make a texture holed.
  base.add("GAPPY", MakePatch(8, 16, [](int, int y) { return y == 4 ? -1 : 50; }));
  base.add("WINDOW", MakePatch(16, 16, [](int x, int) { return x < 8 ? 60 : -1; }));
  // These six take numbers 0 to 5 in this order: WALL is 0, REDWALL 1 and SKY1 5. Inserting one in
  // the middle would break tests that use 0 and 1 directly.
  base.add("TEXTURES",
           "WALLTEXTURE WALL, 96, 64 { PATCH SOLID, 0, 0 PATCH SOLID, 64, 0 }\n"
           "walltexture redwall, 64, 64 { patch HOLE1, 0, 0 }\n"
           "WALLTEXTURE GAP, 8, 16 { PATCH GAPPY, 0, 0 }\n"
           "WALLTEXTURE WIDEWIN, 32, 16 { PATCH WINDOW, 0, 0 }\n"
           "WALLTEXTURE SHIFTED, 16, 16 { PATCH SOLID, -60, -10 }\n"
           "WALLTEXTURE SKY1, 64, 64 { PATCH SOLID, 0, 0 }\n");
  base.addMarker("TX_START");
  base.add("TXSOLID", MakePatch(64, 64, [](int, int) { return 30; }));
  base.add("TXHOLE", MakePatch(64, 64, [](int x, int y) { return x == 1 && y == 1 ? -1 : 30; }));
  base.add("TXWIDE", MakePatch(96, 8, [](int, int) { return 31; }));
  // A picture whose pixels spell TEXTURE is still a picture.
  base.add("TXWORD", MakePatch(7, 1, [](int x, int) { return "TEXTURE"[x]; }));
  // Definitions stored under another name between the markers: neither the lump nor the FROMKDF it
  // declares adds to the texture count.
  base.add("TXDEFS", std::string_view("WALLTEXTURE FROMKDF, 8, 8 { PATCH SOLID, 0, 0 }"));
  base.addMarker("TX_END");
  base.addMarker("F_START");
  base.add("REDFLR", Filled(4096, 1));
  base.add("FLOOR", Filled(4096, 2));
  base.add("F_SKY1", Filled(4096, 3));
  base.addMarker("F_END");
  AddMap(base, "MAP01", levelfixture::SquareRoom(512));
  ASSERT_TRUE(base.write(g_dir + "/base.wad"));

  wadwriter::WadWriter addon(wadwriter::WadKind::PWAD);
  addon.add("LATER", MakePatch(8, 8, [](int, int) { return 77; }));
  // Reuses the name WALL with another size, so that a test can tell which file's definition a
  // lookup found.
  addon.add("TEXTURES", "WALLTEXTURE WALL, 8, 8 { PATCH LATER, 0, 0 }\n");
  ASSERT_TRUE(addon.write(g_dir + "/addon.wad"));
}

class DataEnvironment : public ::testing::Environment {
 public:
  // The order matters: the zone comes before anything that allocates from it, the files exist
  // before they are loaded, and both are loaded before the texture table is built. The add-on goes
  // second so that its WALL counts as the later one.
  void SetUp() override {
    Z_Init();
    WriteFixtures();
    ASSERT_NE(W_LoadWadFile((g_dir + "/base.wad").c_str()), LUMP_ABSENT);
    ASSERT_NE(W_LoadWadFile((g_dir + "/addon.wad").c_str()), LUMP_ABSENT);
    V_SetPaletteLump("PLAYPAL");
    rendermode = render_soft;
    R_LoadTextures();
    R_InitColormaps();
    R_InitTranslationTables();
  }
  void TearDown() override { std::filesystem::remove_all(g_dir); }
};
// Registered while globals are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the object, which must not be deleted here.
const auto *const dataEnvironment = ::testing::AddGlobalTestEnvironment(new DataEnvironment);

// Gives -1 for an unknown name. Several tests use the result directly as an index, so those names
// must exist in the fixtures.
INT32 Tex(const char *name) { return R_CheckTextureNumForName(name); }

// ---- Textures ----

TEST(LevelTextures, TableHoldsDefinitionsAndMarkedPatchesInFileOrder) {
  // base: 6 definitions, 4 pictures between the markers; addon: 1.
  EXPECT_EQ(numtextures, 11);
  // Compares a fixed seven characters, so the check does not depend on the name field having a
  // terminator. The definition was written in lower case and is stored in capitals.
  EXPECT_EQ(std::string(textures[1]->name, 7), "REDWALL");
  EXPECT_EQ(Tex("WALL"), 10);  // the later file's WALL wins
  EXPECT_EQ(textures[Tex("WALL")]->width, 8);
  EXPECT_EQ(textures[0]->width, 96);
  // A defined texture's mask is its width less one, even when the width is no power of two.
  EXPECT_EQ(texturewidthmask[0], 95);
  // A picture between the markers is also 96 wide here but gets 63, the mask of the largest power
  // of two that fits into its width.
  EXPECT_EQ(texturewidthmask[Tex("TXWIDE")], 63);
  EXPECT_EQ(textureheight[0], 64 * FRACUNIT);
  // The loop includes numtextures itself, so the translation table has one entry more than there
  // are textures.
  for (INT32 i = 0; i <= numtextures; i++) EXPECT_EQ(texturetranslation[i], i);
}

// TXSOLID is drawn a second time 64 rows down, giving a height of 128. TXHOLE has the same size
// but a single transparent pixel, and that is enough to leave it at 64.
TEST(LevelTextures, SolidSquarePatchBetweenMarkersIsDoubled) {
  const texture_t *solid = textures[Tex("TXSOLID")];
  EXPECT_EQ(solid->height, 128);
  EXPECT_EQ(solid->patchcount, 2);
  EXPECT_EQ(solid->patches[1].originy, 64);
  EXPECT_EQ(textures[Tex("TXHOLE")]->height, 64);
}

TEST(LevelTextures, PictureContainingTheWordIsAPictureAndDefinitionsAreNot) {
  EXPECT_GE(Tex("TXWORD"), 0);
  EXPECT_EQ(Tex("TXDEFS"), -1);
}

TEST(LevelTextures, ComposedColumnsTakeLaterPatchesOverEarlierOnes) {
  const INT32 wall = 0;  // the base file's WALL: SOLID at x 0 and x 64
  // Column 70 lies in the second SOLID, which starts at 64, so it shows patch column 6. That is
  // the 6 in the expected values.
  const UINT8 *col70 = R_GetColumn(wall, 70);
  // Asked after R_GetColumn because composing the texture is what settles whether it has holes.
  EXPECT_FALSE(textures[wall]->holes);
  for (int y = 0; y < 64; y++) EXPECT_EQ(col70[y], (6 + y) % 200 + 1) << y;
  // Columns are ANDed with the width mask (95): column 96 reads column 64.
  EXPECT_EQ(R_GetColumn(wall, 96), R_GetColumn(wall, 64));
}

TEST(LevelTextures, NegativeOriginDrawsThePostsTopRows) {
  const INT32 t = Tex("SHIFTED");  // SOLID at (-60, -10)
  const UINT8 *col = R_GetColumn(t, 0);  // patch column 60
  // The patch's top lies 10 rows above the texture, yet drawing starts with pixel 0 of the post.
  // The value is 61; skipping the hidden rows would give 71.
  EXPECT_EQ(col[0], (60 + 0) % 200 + 1);  // the post's first pixel, not row 10
  EXPECT_EQ(col[15], (60 + 15) % 200 + 1);
}

TEST(LevelTextures, HolesAreFoundByTheGapRule) {
  // The returned column is not needed; the call composes the texture so that its holes flag is set
  // before the check.
  R_GetColumn(Tex("REDWALL"), 0);
  EXPECT_TRUE(textures[Tex("REDWALL")]->holes);
  R_GetColumn(Tex("GAP"), 0);
  EXPECT_FALSE(textures[Tex("GAP")]->holes);
  // A holed texture's column points at the first post's pixels.
  const UINT8 *col = R_GetColumn(Tex("REDWALL"), 5);
  // The returned pointer lies inside a post, whose three leading bytes are top row, length and
  // padding. Index -3 is therefore valid for a holed texture.
  EXPECT_EQ(col[-3], 0);  // top delta of the first post
  EXPECT_EQ(col[0], 100);
}

TEST(LevelTextures, TextureWiderThanItsPatchWrapsToThePatch) {
  // WIDEWIN is 32 wide but its one patch covers 16 columns, so column 20 shows patch column 20 -
  // 16 = 4.
  const INT32 t = Tex("WIDEWIN");
  EXPECT_EQ(R_GetColumn(t, 20), R_GetColumn(t, 4));
  EXPECT_EQ(R_GetColumn(t, 3)[0], 60);
}

TEST(LevelTextures, FlushedTexturesAreComposedAgain) {
  R_GetColumn(0, 0);
  R_FlushTextureCache();
  EXPECT_EQ(texturecache[0], nullptr);
  // Asking for a column rebuilds the dropped cache entry. Column 70 is patch column 6, whose top
  // pixel is (6 + 0) % 200 + 1 = 7.
  EXPECT_EQ(R_GetColumn(0, 70)[0], 7);
}

TEST(LevelTextureNames, DashCacheAndFallbacks) {
  // Earlier lookups may have been remembered, so the cache is emptied to make these answers come
  // from a real search.
  R_ClearTextureNumCache(false);
  EXPECT_EQ(R_CheckTextureNumForName("-"), 0);
  EXPECT_EQ(R_CheckTextureNumForName("NOSUCH"), -1);
  EXPECT_EQ(R_TextureNumForName("NOSUCH"), Tex("REDWALL"));
  EXPECT_EQ(R_CheckTextureNumForName("redwall"), 1);
  EXPECT_EQ(R_GetFlatNumForName("NOFLAT"), W_CheckNumForName("REDFLR"));
  EXPECT_EQ(R_GetFlatNumForName("floor"), W_CheckNumForName("FLOOR"));
}

struct TexturesError {
  const char *text;
  const char *message;
};

// A bad definition ends the program, so each case runs in a death test. The broken file is loaded
// in the child process alone: the parent's texture table stays intact, and bad.wad can be
// rewritten for the next case.
TEST(LevelTextureDefinitions, SyntaxErrorsStopWithTheirMessage) {
  const TexturesError cases[] = {
      {"WALLTEXTURE EMPTY, 8, 8 { }", "Texture \"EMPTY\" must have at least one patch"},
      {"WALLTEXTURE ZERO, 0, 8 { PATCH SOLID, 0, 0 }", "Expected a positive integer for texture \"ZERO\"'s width, got \"0\""},
      {"WALLTEXTURE TALL, 8, 99999 { PATCH SOLID, 0, 0 }",
       "Expected a positive integer for texture \"TALL\"'s height, got \"99999\""},
      {"FLOORTEXTURE X, 8, 8 { PATCH SOLID, 0, 0 }", "Expected \"WALLTEXTURE\", got \"FLOORTEXTURE\""},
      {"WALLTEXTURE LONGNAME9, 8, 8 {", "Texture name \"LONGNAME9\" exceeds 8 characters"},
      {"WALLTEXTURE A, 8, 8 { PATCH SOLID 0", "Expected \",\" after SOLID's patch name, got \"0\""},
      {"WALLTEXTURE A, 8, 8 { PATCH SOLID, x", "Expected an integer for patch \"SOLID\"'s x coordinate, got \"x\""},
      {"WALLTEXTURE A, 8, 8 { PATCH SOLID, 0, 0", "Unexpected end of file where patch declaration or right curly brace for texture \"A\" should be"},
  };
  for (const TexturesError &c : cases) {
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    w.add("TEXTURES", c.text);
    const std::string path = g_dir + "/bad.wad";
    ASSERT_TRUE(w.write(path));
    EXPECT_DEATH(
        {
          W_LoadWadFile(path.c_str());
          R_LoadTextures();
        },
        ::testing::HasSubstr(c.message))
        << c.text;
  }
}

// ---- Colour maps ----

TEST(LevelColormaps, EqualDefinitionsShareAnEntry) {
  // Emptying the list first makes the numbers returned below start at 0.
  R_ClearColormaps();
  // The middle string packs three values: one digit for fog, two for the fade start and two for
  // its end, so 11022 is fog 1, start 10, end 22.
  char a[] = "#FF0000l", b[] = "#11022", c[] = "#0000FF";
  char other[] = "#00FF00l";
  EXPECT_EQ(R_CreateColormap(a, b, c), 0);
  EXPECT_EQ(R_CreateColormap(a, b, c), 0);
  EXPECT_EQ(R_CreateColormap(other, b, c), 1);
  EXPECT_EQ(num_extra_colormaps, 2u);
  const extracolormap_t &e = extra_colormaps[0];
  // Colours are kept in 16 bits, 5 for red, 6 for green and 5 for blue. Full red is 0xF800 and
  // full blue 0x001F.
  EXPECT_EQ(e.maskcolor, 0xF800);
  EXPECT_EQ(e.fadecolor, 0x001F);
  EXPECT_EQ(e.fog, 1);
  EXPECT_EQ(e.fadestart, 10);
  EXPECT_EQ(e.fadeend, 22);
  EXPECT_EQ(R_ColormapNameForNum(0), std::string("INLEVEL"));
  EXPECT_EQ(R_ColormapNameForNum(-1), std::string("NONE"));
}

TEST(LevelColormaps, FadeEndOfZeroMeansTheLastLevel) {
  R_ClearColormaps();
  // A dash means that no value is given. 00500 reads as fog 0, start 05, end 00, and that end
  // becomes 33, the last of the 34 levels.
  char a[] = "-", b[] = "#00500", c[] = "-";
  R_CreateColormap(a, b, c);
  EXPECT_EQ(extra_colormaps[0].fadestart, 5);
  EXPECT_EQ(extra_colormaps[0].fadeend, 33);
}

TEST(LevelColormaps, BuiltTableFadesTowardTheFadeColour) {
  R_ClearColormaps();
  // No tint: every colour starts white (255 -> index 255 of the grey
  // palette) and fades to black (index 0) from level 0 over 33 steps.
  char a[] = "-", b[] = "-", c[] = "#000000";
  R_CreateColormap(a, b, c);
  // Creating a colour map records its definition; the table itself is built here, so the pointer
  // is checked before it is read.
  R_MakeColormaps();
  ASSERT_NE(extra_colormaps[0].colormap, nullptr);
  const lighttable_t *t = extra_colormaps[0].colormap;
  // The grey palette goes through the gamma table: the ends are near 0 and 255.
  EXPECT_GE(t[0 * 256 + 100], 250);
  EXPECT_LT(t[16 * 256 + 100], 250);
  EXPECT_GT(t[16 * 256 + 100], 0);
  EXPECT_LE(t[33 * 256 + 100], 1);  // black (rounded up to 1)
}

// Rounds to the nearest whole number within 0 to 255, except that zero and small positive values
// become 1. Negative input gives 0, so 0 and -4 have different results.
TEST(LevelColormaps, RoundUpTable) {
  const std::pair<double, double> cases[] = {{300, 255}, {-4, 0}, {0, 1}, {0.4, 1}, {0.5, 1}, {1.5, 2}, {2.49, 2}, {7, 7}};
  for (auto [in, out] : cases) EXPECT_EQ(RoundUp(in), out) << in;
}

TEST(LevelColormaps, LevelPaletteChoosesItsLump) {
  // A level palette number is one higher than the number in its lump's name: 5 loads CLM0004 and 6
  // looks for CLM0005.
  R_ReInitColormaps(5);
  EXPECT_EQ(colormaps[0], 9);  // CLM0004
  R_ReInitColormaps(6);
  EXPECT_EQ(colormaps[0], 7);  // CLM0005 is too short: COLORMAP
  // 0xFFFF is the level header's default and selects no level palette. Making this call last also
  // leaves COLORMAP active for later tests.
  R_ReInitColormaps(0xFFFF);
  EXPECT_EQ(colormaps[0], 7);
}

// ---- Translucency and translation ----

TEST(LevelTranslation, TranslucencyTablesAreLoadedInOrder) {
  // Row 3, column 9 of the first and the last table. The fixture's low levels return the column,
  // 9, and the high ones the row, 3, so swapped tables would fail.
  EXPECT_EQ(transtables[0 * TRANSTABLESIZE + 3 * 256 + 9], 9);
  EXPECT_EQ(transtables[8 * TRANSTABLESIZE + 3 * 256 + 9], 3);
}

TEST(LevelTranslation, RampsAndSpecialKinds) {
  const UINT8 *id = R_GetTranslationColormap(TC_DEFAULT, 0, 0);
  for (int i = 0; i < 256; i++) EXPECT_EQ(id[i], i);
  const UINT8 *blue = R_GetTranslationColormap(TC_DEFAULT, 8, GTC_CACHE);
  EXPECT_EQ(blue[159], 159);
  // The ramp replaces the 16 entries from 160 to 175, here with 226 to 241. The checks of 159 and
  // 176 guard against it running over at either end.
  for (int j = 0; j < 16; j++) EXPECT_EQ(blue[160 + j], 226 + j);
  EXPECT_EQ(blue[176], 176);
  // With GTC_CACHE a repeated request returns the same table, so the addresses are equal.
  EXPECT_EQ(R_GetTranslationColormap(TC_DEFAULT, 8, GTC_CACHE), blue);
  const UINT8 *orange = R_GetTranslationColormap(TC_DEFAULT, 14, 0);
  // A ramp need not be continuous: this one jumps from 95 to 152 between its entries 13 and 14.
  EXPECT_EQ(orange[160 + 13], 95);
  EXPECT_EQ(orange[160 + 14], 152);
  EXPECT_EQ(R_GetTranslationColormap(TC_BOSS, 5, 0)[31], 0);
  EXPECT_EQ(R_GetTranslationColormap(TC_ALLWHITE, 5, 0)[200], 0);
  R_FlushTranslationColormapCache();
  // The flush ends the life of the cached table, so the earlier pointer must not be used again; a
  // new request has to supply a table.
  EXPECT_NE(R_GetTranslationColormap(TC_DEFAULT, 8, GTC_CACHE), nullptr);
}

TEST(LevelTranslation, RampNearTheEndOfThePaletteKeepsWhatFits) {
  // A ramp starting at 250 would run to 265, past the 256 entries of the table. Only its first six
  // steps fit, giving 3 to 8 at 250 to 255.
  skins[0].starttranscolor = 250;
  const UINT8 *t = R_GetTranslationColormap(0, 2, 0);
  EXPECT_EQ(t[250], 3);
  EXPECT_EQ(t[255], 8);
  // The skin table is shared, so the value is put back for the tests that follow.
  skins[0].starttranscolor = 0;
}

TEST(LevelTranslation, ColourByNameOrNumber) {
  EXPECT_EQ(R_GetColorByName("dark_red"), 19);
  EXPECT_EQ(R_GetColorByName("7"), 7);
  // Numbers wrap at 256, so 257 becomes 1. An unknown name gives colour 0 and no error.
  EXPECT_EQ(R_GetColorByName("257"), 1);
  EXPECT_EQ(R_GetColorByName("Chartreuse"), 0);
}

TEST(LevelTranslation, InvalidColourStops) {
  EXPECT_DEATH(R_GetTranslationColormap(TC_DEFAULT, 41, 0), "Invalid skin color #41.");
}

// ---- Level headers and grades ----

TEST(LevelHeaders, DefaultsAndReset) {
  // The argument is an index from 0, so index 4 is map 5. That explains the defaults below: music
  // slot 5 and next level 6.
  P_AllocMapHeader(4);
  mapheader_t *h = mapheaderinfo[4];
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nextlevel, 6);
  EXPECT_EQ(h->musicslot, 5);
  EXPECT_EQ(h->skynum, 1);
  EXPECT_EQ(h->palette, 0xFFFF);
  EXPECT_EQ(h->numlaps, 4);
  EXPECT_EQ(h->unlockrequired, 255);
  EXPECT_EQ(h->runkdf[0], '#');
  char grades[] = "10";
  P_AddGradesForMare(4, 0, grades);
  // Allocating an existing header resets it in place; h is not fetched again and must still point
  // to it. The grades added above have to be gone afterwards.
  P_AllocMapHeader(4);
  EXPECT_EQ(h->grades, nullptr);
  EXPECT_EQ(h->numgradedmares, 0);
}

// The header is made with index 9, while the grade lookups take map number 10.
TEST(LevelHeaders, GradesFromThresholds) {
  P_AllocMapHeader(9);
  char two[] = "1000,2000";
  P_AddGradesForMare(9, 0, two);
  // Grades without a threshold are set to the largest value, so even a score of UINT32_MAX - 1
  // stays at grade 2.
  EXPECT_EQ(mapheaderinfo[9]->grades[2], 0xFFFFFFFFu);
  EXPECT_EQ(P_GetGrade(1500, 10, 0), 1);
  EXPECT_EQ(P_GetGrade(2500, 10, 0), 2);
  EXPECT_EQ(P_GetGrade(UINT32_MAX - 1, 10, 0), 2);
  char third[] = "5";
  // Adding mare 2 directly after mare 0 creates the row between them as well. Its thresholds are
  // zero, so a score of 0 reaches all six grades.
  P_AddGradesForMare(9, 2, third);
  EXPECT_EQ(mapheaderinfo[9]->numgradedmares, 3);
  EXPECT_EQ(P_GetGrade(0, 10, 1), 6);  // row 1 stays zero
  EXPECT_EQ(P_GetScoreForGrade(10, 0, 0), 0u);
  // Grades outside 1 to 6 give a score of 0 rather than reading past the row.
  EXPECT_EQ(P_GetScoreForGrade(10, 0, 7), 0u);
  EXPECT_EQ(P_GetScoreForGrade(10, 0, 2), 2000u);
  // Depends on no test in this program creating the header with index 10.
  EXPECT_EQ(P_GetGrade(100, 11, 0), 0);  // no header
}

// ---- A level started from the lump file ----

TEST(LevelStart, SetupLoadsTheMapAndRunsTheWarmUp) {
  gamemap = 1;
  P_AllocMapHeader(0);
  // Palette 5 selects CLM0004, so the 9 expected in colormaps below shows that setup took the
  // palette from the header.
  mapheaderinfo[0]->palette = 5;
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(numsectors, 1);
  EXPECT_EQ(numlines, 4);
  EXPECT_EQ(lastloadedmaplumpnum, W_CheckNumForName("MAP01"));
  EXPECT_EQ(std::string(maplumpname), "MAP01");
  EXPECT_EQ(colormaps[0], 9);
  // The header leaves the sky number at its default of 1, which leads to SKY1.
  EXPECT_EQ(skytexture, Tex("SKY1"));
  EXPECT_EQ(nummapthings, 1u);
  EXPECT_EQ(mapthings[0].z, 0);
  EXPECT_EQ(leveltime, 0u);  // the warm-up does not count
  EXPECT_FALSE(levelloading);
  EXPECT_TRUE(skyVisible);
  // Sides ask for WALL, the later file's texture.
  EXPECT_EQ(sides[0].midtexture, Tex("WALL"));
  // A sector's floorpic is an index into levelflats, not a lump number, so the lump is found
  // through that table.
  EXPECT_EQ(levelflats[sectors[0].floorpic].lumpnum, W_CheckNumForName("FLOOR"));
}

TEST(LevelStart, StateRowsABossChangedAreRestored) {
  const statenum_t row = S_DARKPOD_HITFACE4;
  const statenum_t shipped = states[row].nextstate;
  // The row is noted before it is changed, so that the next level setup can bring back the shipped
  // successor state.
  P_NoteBossStateRow(row);
  states[row].nextstate = S_NULL;
  gamemap = 1;
  P_AllocMapHeader(0);
  ASSERT_TRUE(P_SetupLevel(false));
  EXPECT_EQ(states[row].nextstate, shipped);
}

// Each field holds something a plain name does not have: a quote and semicolon, a step up a
// directory, a line break. Such a name is passed over, and the level must still load.
TEST(LevelStart, HeaderScriptNamesThatAreNotPlainNamesAreRefused) {
  gamemap = 1;
  P_AllocMapHeader(0);
  // The header has to be filled after P_AllocMapHeader, which would reset these fields.
  std::strcpy(mapheaderinfo[0]->scriptname, "x\";quit");
  mapheaderinfo[0]->levelflags = LF_SCRIPTISFILE;
  std::strcpy(mapheaderinfo[0]->runkdf, "../secret.kdf");
  std::strcpy(mapheaderinfo[0]->forcecharacter, "a\nquit");
  ASSERT_TRUE(P_SetupLevel(false));  // nothing ran; the level still starts
  EXPECT_EQ(numsectors, 1);
}

// Works on the level left running by the earlier tests, so it compares changes against saved
// counters instead of fixed values.
TEST(LevelTicker, RunFalseKeepsLevelTimeButRunsTheRest) {
  const tic_t level = leveltime, inmap = timeinmap;
  const UINT32 play = totalplaytime;
  P_Ticker(false);
  EXPECT_EQ(leveltime, level);
  EXPECT_EQ(timeinmap, inmap + 1);
  EXPECT_EQ(totalplaytime, play + 1);
  P_Ticker(true);
  EXPECT_EQ(leveltime, level + 1);
}

TEST(LevelTicker, PausedOnlyRaisesJoinTime) {
  // Join time is looked at for player 0, who must count as playing while the ticker runs. Both
  // flags are put back before the checks, so a failure does not leave the game paused for later
  // tests.
  playeringame[0] = true;
  const tic_t join = players[0].jointime, level = leveltime, inmap = timeinmap;
  paused = true;
  P_Ticker(true);
  paused = false;
  playeringame[0] = false;
  EXPECT_EQ(players[0].jointime, join + 1);
  EXPECT_EQ(leveltime, level);
  EXPECT_EQ(timeinmap, inmap);
}

TEST(LevelTicker, QuakeShakesWhileItsTimeRuns) {
  quake = {};
  quake.time = 2;
  quake.intensity = 8 * FRACUNIT;
  P_Ticker(true);
  EXPECT_EQ(quake.time, 1);
  // The shake can differ from tick to tick, so only its bound is checked: half the intensity
  // either way, 4 units for an intensity of 8.
  EXPECT_LE(std::abs(quake.x), 4 * FRACUNIT);
  P_Ticker(true);
  // The second tick brings the time from 1 to 0; one more is run so that the offset has returned
  // to zero as well.
  P_Ticker(true);
  EXPECT_EQ(quake.x, 0);
  EXPECT_EQ(quake.time, 0);
}

}  // namespace
