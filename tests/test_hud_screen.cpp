// What the player sees of the heads-up text, drawn with the base data
// set's fonts at 320 x 200 and compared with golden pictures. A golden
// picture that is missing is written (and the test fails, so that it is
// looked at and committed); QVR2_UPDATE_GOLDEN=1 rewrites them all.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "hu_cecho.h"
#include "hu_scores.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_mobj.h"
#include "i_video.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "m_screenshot.h"
#include "p_tick.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

namespace fs = std::filesystem;

std::vector<UINT8> framebuffer;

class HudScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    COM_Init();
    std::vector<std::string> paths;
    for (const char *name : {"qvr2.wad", "player.dta", "rings.dta", "patch.dta"})
      paths.push_back((fs::path(QVR2DATA_DIR) / name).string());
    const char *files[] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str(), nullptr};
    ASSERT_TRUE(W_InitMultipleFiles(files));
    rendermode = render_soft;
    vid = viddef_t{};
    vid.width = 320;
    vid.height = 200;
    vid.rowbytes = 320;
    vid.bpp = 1;
    framebuffer.assign(320 * 200 * NUMSCREENS, 0);
    vid.buffer = framebuffer.data();
    SCR_Recalc();
    LoadPalette("PLAYPAL");
    graphics_started = true;
    HU_LoadGraphics();
    ST_LoadGraphics();
    CON_Init();
    con_startup = false;
  }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new HudScreenEnvironment);

// The palette of the screen as a PNG palette.
std::vector<UINT8> PngPalette() {
  std::vector<UINT8> pal(256 * 3);
  for (int i = 0; i < 256; i++) {
    pal[i * 3] = pLocalPalette[i].red;
    pal[i * 3 + 1] = pLocalPalette[i].green;
    pal[i * 3 + 2] = pLocalPalette[i].blue;
  }
  return pal;
}

bool ReadIndexedPng(const std::string &path, std::vector<UINT8> &pixels, int &w, int &h) {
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
  w = static_cast<int>(png_get_image_width(png, info));
  h = static_cast<int>(png_get_image_height(png, info));
  const size_t rowbytes = png_get_rowbytes(png, info);
  pixels.resize(rowbytes * static_cast<size_t>(h));
  for (int y = 0; y < h; y++) png_read_row(png, pixels.data() + rowbytes * static_cast<size_t>(y), nullptr);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Compares screen 0 with the golden picture `name`.
void ExpectScreenMatches(const std::string &name) {
  const fs::path golden = fs::path(QVR2_GOLDEN_DIR) / (name + ".png");
  const bool update = std::getenv("QVR2_UPDATE_GOLDEN") != nullptr;
  if (update || !fs::exists(golden)) {
    ASSERT_TRUE(M_SavePNG(golden.c_str(), screens[0], vid.width, vid.height, PngPalette().data()));
    if (!update) FAIL() << "wrote the missing golden picture " << golden << "; look at it and commit it";
    return;
  }
  std::vector<UINT8> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadIndexedPng(golden.string(), pixels, w, h));
  ASSERT_EQ(w, vid.width);
  ASSERT_EQ(h, vid.height);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  size_t differ = 0;
  for (size_t i = 0; i < pixels.size(); i++) differ += pixels[i] != screens[0][i];
  if (differ) {
    const fs::path actual = fs::temp_directory_path() / (name + ".actual.png");
    M_SavePNG(actual.c_str(), screens[0], vid.width, vid.height, PngPalette().data());
    ADD_FAILURE() << differ << " pixels differ from " << golden << "; the drawn screen is in " << actual;
  }
}

// A colour no picture of the data set uses.
constexpr UINT8 BACKGROUND = 247;

class HudScreen : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(screens[0], BACKGROUND, static_cast<size_t>(vid.width) * vid.height); }
};

TEST_F(HudScreen, TheOpenConsoleShowsItsText) {
  COM_ImmedExecute("cls");
  consolecapture::Capture([] {
    CONS_Printf("QVR2 console\n");
    CONS_Printf("The quick brown fox jumps over the lazy dog.\n");
    CONS_Printf("0123456789 !\"#$%%&'()*+,-./:;<=>?@[\\]^_`{|}~\n");
    CONS_Printf("\x82Yellow \x83green \x84" "blue \x85red\x80 white\n");
  });
  con_curlines = con_destlines = 100;
  CON_Drawer();
  con_curlines = con_destlines = 0;
  ExpectScreenMatches("console_open");
}

TEST_F(HudScreen, TheCentredEchoIsDrawnLineByLineInTheMiddle) {
  HU_SetCEchoFlags(0);
  HU_SetCEchoDuration(5);
  consolecapture::Capture([] { HU_DoCEcho("Welcome to the\\\\server!"); });
  HU_Drawer();
  ExpectScreenMatches("cecho");
  HU_ClearCEcho();
}

// ---- The status overlay ----

// The first opaque pixel of a patch lump, reading down its first columns:
// its column, row and colour.
struct Pixel {
  INT32 x, y;
  UINT8 colour;
};
Pixel FirstOpaque(const char *name) {
  const auto *lump = static_cast<const UINT8 *>(W_CacheLumpName(name, ZT_STATIC));
  const auto *header = reinterpret_cast<const patch_t *>(lump);
  for (INT32 col = 0; col < header->width; col++) {
    UINT32 ofs;
    std::memcpy(&ofs, lump + 8 + 4 * col, 4);
    const UINT8 *post = lump + ofs;
    if (post[0] != 0xFF && post[1] > 0) return {col, post[0], post[3]};
  }
  return {-1, -1, 0};
}

class Overlay : public HudScreen {
 protected:
  void SetUp() override {
    HudScreen::SetUp();
    std::memcpy(saved_, hudinfo, sizeof hudinfo);
    gametype = GT_COOP;
    displayplayer = 0;
    secondarydisplayplayer = 1;
    for (int i : {0, 1}) {
      players[i].score = 12340 + i;
      players[i].health = 28;
      players[i].lives = 3;
      players[i].skin = 0;
    }
    leveltime = (2 * 60 + 5) * TICRATE;
  }
  void TearDown() override {
    std::memcpy(hudinfo, saved_, sizeof hudinfo);
    splitscreen = false;
    leveltime = 0;
    for (int i : {0, 1}) players[i] = player_t{};
  }
  UINT8 At(INT32 x, INT32 y) const { return screens[0][static_cast<size_t>(y) * vid.width + x]; }
  hudinfo_t saved_[NUMHUDITEMS];
};

TEST_F(Overlay, TheScoreLabelLandsWhereItsRowSays) {
  const Pixel p = FirstOpaque("SBOSCORE");
  ASSERT_GE(p.x, 0);
  ST_Drawer(false);
  EXPECT_EQ(At(16 + p.x, 10 + p.y), p.colour);
  std::memset(screens[0], BACKGROUND, static_cast<size_t>(vid.width) * vid.height);
  hudinfo[HUD_SCORE] = {200, 120};
  ST_Drawer(false);
  EXPECT_EQ(At(200 + p.x, 120 + p.y), p.colour);
  EXPECT_EQ(At(16 + p.x, 10 + p.y), BACKGROUND);
}

TEST_F(Overlay, SplitScreenUsesItsOwnRowsInEachHalf) {
  const Pixel p = FirstOpaque("SBOTIME");
  ASSERT_GE(p.x, 0);
  splitscreen = true;
  ST_Drawer(false);
  // The time label's split row, halved for the upper view and moved into
  // the lower half for the second.
  const hudinfo_t &row = hudinfo[HUD_TIMESPLIT];
  EXPECT_EQ(At(row.x + p.x, row.y / 2 + p.y), p.colour);
  EXPECT_EQ(At(row.x + p.x, row.y / 2 + 100 + p.y), p.colour);
  EXPECT_NE(At(hudinfo[HUD_TIME].x + p.x, hudinfo[HUD_TIME].y + p.y), p.colour);
}

TEST_F(Overlay, ScoreTimeRingsAndLivesOfACooperativeGame) {
  ST_Drawer(false);
  ExpectScreenMatches("overlay_coop");
}

// ---- The score tables ----

class Rankings : public HudScreen {
 protected:
  void SetUp() override {
    HudScreen::SetUp();
    gametype = GT_MATCH;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      std::snprintf(player_names[i], sizeof player_names[i], "Player%02d", i + 1);
      players[i] = player_t{};
      players[i].health = i % 5 ? 1 : 0;  // every fifth player is dead and drawn faded
      tab_[i] = {static_cast<UINT32>(1000 - 10 * i), i, 0, 0, player_names[i]};
    }
  }
  void TearDown() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) players[i] = player_t{};
    gametype = GT_COOP;
  }
  playersort_t tab_[HU_MAXRANKINGS];
};

TEST_F(Rankings, TwentyEntriesFillBothColumnsOnScreen) {
  HU_DrawDualTabRankings(32, 32, tab_, 20, 3);
  ExpectScreenMatches("rankings_dual");
}

TEST_F(Rankings, TeamTableWalksEverySlotAndSkipsSpectatorsAndEmptySlots) {
  const UINT8 savedred = skincolor_redteam, savedblue = skincolor_blueteam;
  skincolor_redteam = 6;
  skincolor_blueteam = 8;
  for (INT32 i = 0; i < MAXPLAYERS; i++) tab_[i].color = i % 2 ? skincolor_redteam : skincolor_blueteam;
  tab_[4].num = -1;               // an empty slot
  players[6].spectator = true;    // takes no row
  HU_DrawTeamTabRankings(tab_, 1);
  skincolor_redteam = savedred;
  skincolor_blueteam = savedblue;
  ExpectScreenMatches("rankings_team");
}

}  // namespace
