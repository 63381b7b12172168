// What the player sees of the heads-up text, drawn with the base data
// set's fonts at 320 x 200 and compared with golden pictures. A golden
// picture that is missing is written (and the test fails, so that it is
// looked at and committed); QVR2_UPDATE_GOLDEN=1 rewrites them all.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "am_map.h"
#include "kdf_internal.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "hu_cecho.h"
#include "hu_scores.h"
#include "hu_rankings.h"
#include "d_clisrv.h"
#include "d_netcmd.h"
#include "p_user.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_mobj.h"
#include "i_video.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "d_netgame.h"
#include "g_gametype.h"
#include "m_screenshot.h"
#include "screen_golden.h"
#include "p_tick.h"
#include "screen.h"
#include "r_things.h"
#include "st_internal.h"
#include "st_pics.h"
#include "st_stuff.h"
#include "m_menu.h"
#include "p_setup.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Starts the 2D screen once for the whole program. ASSERT_TRUE is fatal here, and GoogleTest runs
// no tests after a fatal failure in an environment's SetUp, so a missing data set gives one
// failure instead of one for each picture.
class HudScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR)); }
};
// Initialising this constant registers the environment before main starts the tests. GoogleTest
// takes ownership of the object, so it must not be deleted here.
const auto *const env = ::testing::AddGlobalTestEnvironment(new HudScreenEnvironment);

void ExpectScreenMatches(const std::string &name) { screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, name); }

// A colour no picture of the data set uses.
constexpr UINT8 BACKGROUND = 247;

class HudScreen : public ::testing::Test {
 protected:
  // The fill lets a test tell drawn pixels from untouched ones: whatever still holds 247 after a
  // drawing call was not written by it.
  void SetUp() override { screengolden::ClearScreen(BACKGROUND); }
};

TEST_F(HudScreen, TheOpenConsoleShowsItsText) {
  // Text printed before this test would otherwise appear in the picture and make it depend on the
  // order of the tests.
  COM_ImmedExecute("cls");
  consolecapture::Capture([] {
    CONS_Printf("QVR2 console\n");
    CONS_Printf("The quick brown fox jumps over the lazy dog.\n");
    // The text goes through a format string, so %% is needed to print one percent sign.
    CONS_Printf("0123456789 !\"#$%%&'()*+,-./:;<=>?@[\\]^_`{|}~\n");
    // The literal is split before "blue" because a hex escape takes every hex digit that follows:
    // "\x84blue" would read the b as part of the number. The letters after the other escapes are
    // not hex digits, so those need no split.
    CONS_Printf("\x82Yellow \x83green \x84" "blue \x85red\x80 white\n");
  });
  // Current and target height are set together, so the console stands at 100 rows at once with no
  // slide to wait for. Both go back to 0 after the drawing, or later tests would find it open.
  con_curlines = con_destlines = 100;
  CON_Drawer();
  con_curlines = con_destlines = 0;
  ExpectScreenMatches("console_open");
}

TEST_F(HudScreen, TheCentredEchoIsDrawnLineByLineInTheMiddle) {
  HU_SetCEchoFlags(0);
  HU_SetCEchoDuration(5);
  // The four backslashes in the source are two in the string, and that pair is where the echo
  // starts its second line.
  consolecapture::Capture([] { HU_DoCEcho("Welcome to the\\\\server!"); });
  HU_Drawer();
  ExpectScreenMatches("cecho");
  // The echo was given a duration of 5, so without this it could still be up when a later test
  // calls HU_Drawer.
  HU_ClearCEcho();
}

// ---- The status overlay ----

// The first opaque pixel of a patch lump, reading down its first columns:
// its column, row and colour.
struct Pixel {
  INT32 x, y;
  UINT8 colour;
};
// Walks the patch format directly: an 8-byte header, then one 4-byte offset per column, each
// leading to a post that holds its top row, its length, a padding byte and then the pixels. A top
// row of 0xFF marks a column with nothing in it. Only the first post of each column is looked at,
// which is enough to find one opaque pixel.
Pixel FirstOpaque(const char *name) {
  const auto *lump = static_cast<const UINT8 *>(W_CacheLumpName(name, ZT_STATIC));
  const auto *header = reinterpret_cast<const patch_t *>(lump);
  for (INT32 col = 0; col < header->width; col++) {
    UINT32 ofs;
    // The offset of column 2, for example, is at byte 8 + 4 * 2 = 16. Copying the bytes avoids
    // reading an integer through a pointer of another type.
    std::memcpy(&ofs, lump + 8 + 4 * col, 4);
    const UINT8 *post = lump + ofs;
    if (post[0] != 0xFF && post[1] > 0) return {col, post[0], post[3]};
  }
  // A patch without an opaque pixel gives x = -1, so callers assert x >= 0 before they use the
  // position.
  return {-1, -1, 0};
}

// Sets up two players in a cooperative game with fixed figures, so that the pictures are
// repeatable. Tests may overwrite rows of hudinfo and the two players freely, because TearDown
// puts the table back and empties both players.
class Overlay : public HudScreen {
 protected:
  void SetUp() override {
    HudScreen::SetUp();
    // The whole table is kept, since tests change rows directly or through definition text and the
    // table is global.
    std::memcpy(saved_, hudinfo, sizeof hudinfo);
    gametype = GT_COOP;
    displayplayer = 0;
    secondarydisplayplayer = 1;
    for (int i : {0, 1}) {
      // The scores differ by one, 12340 and 12341, so the two halves of a split screen can be told
      // apart.
      players[i].score = 12340 + i;
      players[i].health = 28;
      players[i].lives = 3;
      players[i].skin = 0;
    }
    // 125 seconds, which the overlay shows as 2:05; the single-digit seconds also exercise the
    // leading zero.
    leveltime = (2 * 60 + 5) * TICRATE;
  }
  void TearDown() override {
    std::memcpy(hudinfo, saved_, sizeof hudinfo);
    splitscreen = false;
    leveltime = 0;
    for (int i : {0, 1}) players[i] = player_t{};
  }
  // Reads the visible buffer row by row. The row is widened before the multiplication so that the
  // index is computed in size_t.
  UINT8 At(INT32 x, INT32 y) const { return screens[0][static_cast<size_t>(y) * vid.width + x]; }
  hudinfo_t saved_[NUMHUDITEMS];
};

TEST_F(Overlay, TheScoreLabelLandsWhereItsRowSays) {
  // One known pixel of the label stands for the whole: if it appears at the row's position plus
  // its own offset in the patch, the label was placed there.
  const Pixel p = FirstOpaque("SBOSCORE");
  ASSERT_GE(p.x, 0);
  ST_Drawer(false);
  EXPECT_EQ(At(16 + p.x, 10 + p.y), p.colour);
  // The first label has to go before the second drawing, or the check that its old place is empty
  // would fail even when the label moved.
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
  // The row for a single view must not be used as well, so the label's pixel has to be missing at
  // that place.
  EXPECT_NE(At(hudinfo[HUD_TIME].x + p.x, hudinfo[HUD_TIME].y + p.y), p.colour);
}

TEST_F(Overlay, ScoreTimeRingsAndLivesOfACooperativeGame) {
  ST_Drawer(false);
  ExpectScreenMatches("overlay_coop");
}

// The time reads as minutes, colon and seconds: the digits fit the cells
// the layout steps by, so the seconds leave the colon showing, and they
// end above the next row.
TEST_F(Overlay, TheTimeShowsItsColonBetweenMinutesAndSeconds) {
  struct Case {
    tic_t seconds;
    const char *golden;
  };
  const Pixel colon = FirstOpaque("SBOCOLON");
  ASSERT_GE(colon.x, 0);
  const auto *zero = static_cast<const patch_t *>(W_CachePatchName("STTNUM0", ZT_STATIC));
  // The seconds' x lies three digit widths past the colon's: one cell for the colon itself and two
  // for the digits. A narrower layout would let the seconds cover the colon.
  EXPECT_EQ(hudinfo[HUD_SECONDS].x - hudinfo[HUD_TIMECOLON].x, 3 * zero->width) << "colon cell and two digits";
  EXPECT_LE(zero->height, hudinfo[HUD_RINGS].y - hudinfo[HUD_TIME].y - 2) << "a gap above the next row";
  // 31 seconds gives 0:31 and 70 gives 1:10, so the minutes are seen both at zero and counting.
  for (const Case c : {Case{31, "overlay_time_0_31"}, Case{70, "overlay_time_1_10"}}) {
    SCOPED_TRACE(c.golden);
    screengolden::ClearScreen(BACKGROUND);
    leveltime = c.seconds * TICRATE;
    ST_Drawer(false);
    // The colon is checked by its pixel as well as by the picture, so a golden picture taken with
    // a hidden colon could not pass.
    EXPECT_EQ(At(hudinfo[HUD_TIMECOLON].x + colon.x, hudinfo[HUD_TIMECOLON].y + colon.y), colon.colour);
    ExpectScreenMatches(c.golden);
  }
}

// Each character's life icon shows in its frame, in the player's colour,
// and fills the frame without spilling out of it.
TEST_F(Overlay, EveryCharactersLifeIconFillsItsFrame) {
  const auto *frame = static_cast<const patch_t *>(W_CachePatchName("STLIVEBK", ZT_STATIC));
  struct Character {
    const char *face;
    UINT8 colour;  // the character's own: Blue, Orange, Red
    const char *golden;
  } const characters[3] = {{"LIVPELKO", 8, "overlay_lives_pelko"},
                           {"LIVRULTA", 14, "overlay_lives_rulta"},
                           {"LIVDROV", 18, "overlay_lives_drov"}};
  UINT8 saved[3];
  // The loop below changes the colour range of all three skins, which are global, so the old
  // values are kept for the end of the test.
  for (INT32 s = 0; s < 3; s++) saved[s] = skins[s].starttranscolor;
  for (INT32 s = 0; s < 3; s++) {
    const Character &c = characters[s];
    SCOPED_TRACE(c.face);
    // The skins as the data set's texts make them: their icons, and the
    // range their colour replaces.
    ST_LoadFaceGraphics(c.face, c.face, s);
    skins[s].starttranscolor = 160;
    // Colour maps built for the skin's earlier range may still be cached. Without the flush the
    // icon could be drawn with a map that replaces the wrong colours.
    R_FlushTranslationColormapCache();
    // This one is fatal because the next lines read the icon's size through the pointer.
    ASSERT_NE(faceprefix[s], nullptr);
    EXPECT_EQ(faceprefix[s]->width, frame->width);
    EXPECT_EQ(faceprefix[s]->height, frame->height);
    screengolden::ClearScreen(BACKGROUND);
    players[0].skin = s;
    players[0].skincolor = c.colour;
    ST_Drawer(false);
    // The middle of the icon is the face's, not the background's.
    const hudinfo_t &pic = hudinfo[HUD_LIVESPIC];
    EXPECT_NE(At(pic.x + frame->width / 4, pic.y + frame->height / 4), BACKGROUND);
    ExpectScreenMatches(c.golden);
  }
  for (INT32 s = 0; s < 3; s++) {
    skins[s].starttranscolor = saved[s];
    ST_LoadFaceGraphics(s ? "" : "LIVPELKO", s ? "" : "LIVSUPER", s);
  }
  // The flush comes after the ranges are restored, so that maps made for the test's range do not
  // live on into later tests.
  R_FlushTranslationColormapCache();
}

// An add-on's HUDITEM blocks move the items they name and nothing else.
TEST_F(Overlay, HudItemDefinitionsMoveTheirItems) {
  // One block names its item with the HUD_ prefix and two without it, so both spellings are tried.
  // The string is not const because the parser is handed a writable buffer.
  std::string text =
      "HUDITEM LIVESPIC\nX = 150\nY = 96\n\nHUDITEM HUD_SCORE\nX = 200\nY = 150\n\nHUDITEM SCORENUM\nX = 312\nY = 150\n";
  // The first two members both point at the start of the text, so reading begins at its first
  // character. The text must outlive the KDF_LoadFile call.
  kdffile_t f{text.data(), text.data(), text.size(), 0};
  KDF_LoadFile(&f, 0);
  ST_Drawer(false);
  ExpectScreenMatches("overlay_kdf_huditems");
}

// ---- The title card, the palette flash and the developer read-outs ----

class TitleCard : public Overlay {
 protected:
  // Puts a header owned by the fixture in the level table in place of the real one. The table is
  // indexed by map number less one, so map 500 uses entry 499.
  void SetUp() override {
    Overlay::SetUp();
    header_ = mapheader_t{};
    std::strcpy(header_.levelname, "Proving Ground");
    std::strcpy(header_.subtitle, "Where every rule is tried");
    header_.actnum = 1;
    header_.palette = 0xFFFF;
    savedheader_ = mapheaderinfo[TITLE_MAP - 1];
    mapheaderinfo[TITLE_MAP - 1] = &header_;
    savedmap_ = gamemap;
    gamemap = TITLE_MAP;
  }
  void TearDown() override {
    // The table must stop pointing at header_ before the fixture is destroyed, or the entry would
    // be left dangling.
    mapheaderinfo[TITLE_MAP - 1] = savedheader_;
    gamemap = savedmap_;
    timeinmap = 0;
    Overlay::TearDown();
  }
  // Looks at the whole buffer, so a stray pixel anywhere counts as drawn.
  bool Untouched() const {
    for (INT32 i = 0; i < vid.width * vid.height; i++)
      if (screens[0][i] != BACKGROUND) return false;
    return true;
  }
  static constexpr INT16 TITLE_MAP = 500;
  mapheader_t header_{};
  mapheader_t *savedheader_ = nullptr;
  INT16 savedmap_ = 0;
};

TEST_F(TitleCard, TheCardRestsWithTitleZoneActAndSubtitle) {
  // Tic 50 lies between 10 and 107, where the pieces stand still, so the picture does not depend
  // on the exact tic.
  timeinmap = 50;
  ST_drawLevelTitle();
  ExpectScreenMatches("titlecard");
}

TEST_F(TitleCard, PiecesSlideInAndOutByTheTic) {
  struct Case {
    tic_t tic;
    titlecardpos_t pos;
  };
  // On the way in the pieces move 12 a tic from tic 3: at tic 9 the first figure is 200 - 6 * 12 =
  // 128 and the second 6 * 12 = 72. They rest from tic 10 to 107 and leave at 24 a tic: at tic
  // 112, five tics after the rest, 104 - 5 * 24 = -16 and 80 + 5 * 24 = 200. The rows at 10 and
  // 107 pin both ends of the rest.
  const Case cases[] = {
      {3, {200, 0, 48}},     {4, {188, 12, 60}},    {9, {128, 72, 120}},   {10, {104, 80, 128}},
      {107, {104, 80, 128}}, {108, {80, 104, 152}}, {109, {56, 128, 176}}, {110, {32, 152, 200}},
      {111, {8, 176, 224}},  {112, {-16, 200, 248}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tic);
    const titlecardpos_t got = ST_TitleCardPosition(c.tic);
    EXPECT_EQ(got.zonex, c.pos.zonex);
    EXPECT_EQ(got.titlex, c.pos.titlex);
    EXPECT_EQ(got.subtitley, c.pos.subtitley);
  }
}

TEST_F(TitleCard, NothingShowsOutsideItsTicsOrWithoutATitle) {
  // Tics 2 and 113 are the neighbours of the first and last tic in the movement table, 3 and 112.
  // Nothing is cleared between the checks, because each one requires that nothing was drawn.
  for (tic_t tic : {tic_t{0}, tic_t{2}, tic_t{113}, tic_t{400}}) {
    timeinmap = tic;
    ST_drawLevelTitle();
    EXPECT_TRUE(Untouched()) << "tic " << tic;
  }
  timeinmap = 50;
  // Back at a tic that does show the card, an empty name alone has to suppress it, and after that
  // a level without a header.
  header_.levelname[0] = 0;
  ST_drawLevelTitle();
  EXPECT_TRUE(Untouched());
  mapheaderinfo[TITLE_MAP - 1] = nullptr;
  ST_drawLevelTitle();
  EXPECT_TRUE(Untouched());
}

TEST_F(Overlay, ThePaletteFollowsTheDrawnPlayersFlash) {
  struct Case {
    const char *what;
    UINT16 flashcount, flashpal;
    boolean pause;
    INT32 shown;
  };
  const Case cases[] = {
      {"no flash", 0, PAL_NUKE, false, 0},
      {"a flash", 5, PAL_NUKE, false, PAL_NUKE},
      {"past the last palette", 5, 40, false, 13},
      {"paused", 5, PAL_NUKE, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    players[0].flashcount = c.flashcount;
    players[0].flashpal = c.flashpal;
    paused = c.pause;
    ST_Drawer(false);
    // A palette number past the end is held at the last one, so 40 gives 13. While the game is
    // paused the normal palette 0 is shown although the flash count is still running.
    EXPECT_EQ(st_palette, c.shown);
  }
  paused = false;
  ST_doPaletteStuff();
}

TEST_F(Overlay, DeveloperReadOutsFollowTheDebugBits) {
  mobj_t body{};
  body.x = 1234 * FRACUNIT;
  body.y = -567 * FRACUNIT;
  body.z = 89 * FRACUNIT;
  body.angle = ANGLE_90;
  body.scale = FRACUNIT;
  body.floorz = 64 * FRACUNIT;
  body.ceilingz = 320 * FRACUNIT;
  body.momx = 12 * FRACUNIT;
  body.momz = -3 * FRACUNIT;
  player_t &p = players[0];
  p.pflags = PF_JUMPED | PF_SPINNING;
  p.dashspeed = 30 * FRACUNIT;
  p.maxdash = 90 * FRACUNIT;
  p.speed = 12 * FRACUNIT;
  p.powers[pw_underwater] = 700;
  // The read-outs are called directly rather than through ST_Drawer, so the player they describe
  // has to be chosen here.
  stplyr = &p;
  const INT32 saveddebug = cv_debug;
  // Without a body there is nothing to read out.
  cv_debug = 1 | 2;
  ST_drawDebugInfo();
  // This must be checked before the second call, as the picture below could not tell which of the
  // two calls had drawn something.
  for (INT32 i = 0; i < vid.width * vid.height; i++) ASSERT_EQ(screens[0][i], BACKGROUND);
  p.mo = &body;
  ST_drawDebugInfo();
  cv_debug = saveddebug;
  // The body is a local variable, so the global player must let go of it before the test returns.
  // The screen already holds the drawing, so the comparison is not affected.
  p.mo = nullptr;
  ExpectScreenMatches("debug_readouts");
}

// ---- The scores overlay ----

class ScoresOverlay : public HudScreen {
 protected:
  // Empties every slot and numbers the names from one, so slot 0 is Player01. Tests then add the
  // players they need with Join.
  void SetUp() override {
    HudScreen::SetUp();
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      players[i] = player_t{};
      playeringame[i] = false;
      std::snprintf(player_names[i], sizeof player_names[i], "Player%02d", i + 1);
    }
    savedgametype_ = gametype;
    savedstate_ = gamestate;
  }
  void TearDown() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      players[i] = player_t{};
      // Slot 0 alone is left in the game, whatever a test joined.
      playeringame[i] = i == 0;
    }
    gametype = savedgametype_;
    gamestate = savedstate_;
    netgame = multiplayer = server = serverrunning = false;
    circuitmap = false;
    hu_showscores = hu_resynching = false;
    leveltime = 0;
    timelimitintics = 0;
    emeralds = 0;
    redscore = bluescore = 0;
    cv_pointlimit.value = 0;
  }
  // Fills one slot of the game. Health is set to 1 so that the player counts as alive, since the
  // tables draw dead players faded.
  void Join(INT32 i, UINT32 score, UINT8 color = 0) {
    playeringame[i] = true;
    players[i].score = score;
    players[i].health = 1;
    players[i].skincolor = color;
  }
  INT16 savedgametype_ = 0;
  gamestate_t savedstate_{};
};

TEST_F(ScoresOverlay, RankingsOrderThePlayersByTheGametypesValue) {
  struct Case {
    const char *what;
    INT16 type;
    bool circuit;
    std::vector<INT32> order;  // player numbers, best first
  };
  // Players 0..4: scores 50, 70, 70, 10 and a spectator with 999; race
  // times 900, 300, 300, 0x80000000 (past the start value) and laps 2, 4, 4, 1.
  const Case cases[] = {
      {"match by score, equal scores to the higher slot", GT_MATCH, false, {2, 1, 0, 3}},
      {"race by the lowest time", GT_RACE, false, {2, 1, 0, 3}},
      {"circuit race by laps", GT_RACE, true, {2, 1, 0, 3}},
  };
  const UINT32 scores[] = {50, 70, 70, 10, 999};
  const tic_t times[] = {900, 300, 300, 0x80000000u, 1};
  const UINT8 laps[] = {2, 4, 4, 1, 9};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gametype = c.type;
    circuitmap = c.circuit;
    for (INT32 i = 0; i < 5; i++) {
      Join(i, scores[i]);
      players[i].realtime = times[i];
      players[i].laps = laps[i];
      // Each player holds emeralds in every case, so the zero expected for the race tables shows
      // that they leave the value out, not that there was none.
      players[i].powers[pw_emeralds] = 0x41;
    }
    // The spectator has the best score, the best time and the most laps, so he would lead each
    // table if he were not skipped.
    players[4].spectator = true;
    playersort_t tab[HU_MAXRANKINGS];
    ASSERT_EQ(HU_BuildRankings(tab), 4);
    for (INT32 k = 0; k < 4; k++) {
      // Slots 1 and 2 are equal in score, time and laps alike, and slot 2 comes first each time: a
      // tie goes to the higher slot.
      EXPECT_EQ(tab[k].num, c.order[k]) << "rank " << k;
      EXPECT_STREQ(tab[k].name, player_names[c.order[k]]);
      EXPECT_EQ(tab[k].emeralds, c.type == GT_MATCH ? 0x41 : 0);
    }
    // In a circuit race the count is one more than the laps done, so the leader's 4 laps give 5.
    // In a plain race it is the time itself, 300.
    if (c.type == GT_RACE && c.circuit) EXPECT_EQ(tab[0].count, 5u);
    if (c.type == GT_RACE && !c.circuit) EXPECT_EQ(tab[0].count, 300u);
    // The array is not initialised by the test, so -1 here shows that the builder marks the
    // entries it does not use.
    for (INT32 k = 4; k < HU_MAXRANKINGS; k++) EXPECT_EQ(tab[k].num, -1) << "entry " << k;
  }
}

TEST_F(ScoresOverlay, CooperativeTotalsEmeraldsAndTheCrosshair) {
  netgame = multiplayer = server = serverrunning = true;
  gametype = GT_COOP;
  gamestate = GS_LEVEL;
  for (INT32 i = 0; i < 4; i++) Join(i, 1000u * (i + 1));
  // Sets bits 0, 2 and 4, so the picture has held emeralds with missing ones between them.
  emeralds = 0x15;
  hu_showscores = true;
  hu_resynching = true;
  const INT32 savedwy = viewwindowy, savedvh = viewheight;
  // The view is made the full 200 rows for the drawing, so the picture does not depend on the view
  // size left by other code. It is put back before the comparison.
  viewwindowy = 0;
  viewheight = 200;
  HU_Drawer();
  viewwindowy = savedwy;
  viewheight = savedvh;
  ExpectScreenMatches("scores_coop");
}

TEST_F(ScoresOverlay, TeamMatchShowsTheTeamScoresAndItsLimits) {
  netgame = multiplayer = server = serverrunning = true;
  gametype = GT_TEAMMATCH;
  gamestate = GS_LEVEL;
  cv_pointlimit.value = 30;
  // With five minutes allowed and one played, four remain; the point limit of 30 is shown beside
  // it.
  timelimitintics = 5 * 60 * TICRATE;
  leveltime = 60 * TICRATE;
  redscore = 12;
  bluescore = 7;
  const UINT8 savedred = skincolor_redteam, savedblue = skincolor_blueteam;
  skincolor_redteam = 6;
  skincolor_blueteam = 8;
  // Odd slots take colour 6 and even slots 8, the same values the team colours were just given, so
  // the players split evenly between the teams. Scores run from 0 to 500.
  for (INT32 i = 0; i < 6; i++) Join(i, 100u * i, i % 2 ? 6 : 8);
  // The spectator is the player with the highest score, 500, so counting him by mistake would
  // change the picture clearly.
  players[5].spectator = true;
  hu_showscores = true;
  const INT32 saved = cv_crosshair.value;
  cv_crosshair.value = 0;
  HU_Drawer();
  cv_crosshair.value = saved;
  skincolor_redteam = savedred;
  skincolor_blueteam = savedblue;
  ExpectScreenMatches("scores_teammatch");
}

TEST_F(ScoresOverlay, NothingButChatOutsideAGameOrOnTheTally) {
  gametype = GT_COOP;
  Join(0, 10);
  hu_showscores = true;
  gamestate = GS_LEVEL;
  HU_Drawer();  // no game running
  gamestate = GS_INTERMISSION;
  netgame = multiplayer = server = serverrunning = true;
  HU_Drawer();
  // One check serves both calls: the buffer is not cleared between them, so pixels from either
  // would still be here.
  for (INT32 i = 0; i < vid.width * vid.height; i++) ASSERT_EQ(screens[0][i], BACKGROUND) << "pixel " << i;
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
      // The scores fall from 1000 by 10 a slot, so the table is already in ranking order and no
      // sort is needed. Writing MAXPLAYERS entries relies on HU_MAXRANKINGS being at least that
      // large.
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
  // The drawer takes a row's side from its colour, so the entries use the team colours set just
  // above and alternate between the sides.
  for (INT32 i = 0; i < MAXPLAYERS; i++) tab_[i].color = i % 2 ? skincolor_redteam : skincolor_blueteam;
  tab_[4].num = -1;               // an empty slot
  players[6].spectator = true;    // takes no row
  HU_DrawTeamTabRankings(tab_, 1);
  skincolor_redteam = savedred;
  skincolor_blueteam = savedblue;
  ExpectScreenMatches("rankings_team");
}

// ---- Repainting the border that console text or chat uncovered ----

class BorderErase : public ::testing::Test {
 protected:
  // The border picture in screens[1] is filled with one value and the visible screen with the
  // other, so each visible pixel tells whether the erase copied it from the border.
  static constexpr UINT8 BORDER = 5, DRAWN = 9;
  void SetUp() override {
    saved_ = {viewwindowx, viewwindowy, viewwidth, viewheight};
    viewwindowx = 16;
    viewwindowy = 8;
    // The view starts at column 16 and is 32 narrower than the screen, leaving a 16-pixel strip on
    // each side: columns 16 to 303 on a screen 320 wide.
    viewwidth = vid.width - 32;
    viewheight = 100;
    std::memset(screens[1], BORDER, static_cast<size_t>(vid.width) * vid.height);
    chat_on = false;
    automapactive = false;
    con_clearlines = 0;
    con_hudupdate = false;
    HU_Erase();  // forget what earlier tests left covered
    // The erase above may itself repaint rows, so the visible screen is filled after it.
    Paint();
  }
  void TearDown() override {
    viewwindowx = saved_[0];
    viewwindowy = saved_[1];
    viewwidth = saved_[2];
    viewheight = saved_[3];
    con_clearlines = 0;
    chat_on = false;
    automapactive = false;
    // HU_Erase remembers the rows covered at its previous call. Calling it with no lines covered
    // drops that memory before the next test.
    HU_Erase();
  }
  static void Paint() { std::memset(screens[0], DRAWN, static_cast<size_t>(vid.width) * vid.height); }
  static UINT8 At(INT32 x, INT32 y) { return screens[0][y * vid.width + x]; }
  // The last screen row the erase repainted, -1 for none; a row inside the
  // view window counts when its side strips were repainted and the view
  // itself was not.
  static INT32 LastErasedRow() {
    INT32 last = -1;
    for (INT32 y = 0; y < vid.height; y++) {
      const bool inview = y >= viewwindowy && y < viewwindowy + viewheight;
      const bool left = At(0, y) == BORDER, right = At(vid.width - 1, y) == BORDER;
      const bool middle = At(vid.width / 2, y) == BORDER;
      if (left && right && middle == !inview) last = y;
      else break;
    }
    return last;
  }
  std::array<INT32, 4> saved_{};
};

TEST_F(BorderErase, RowsTheConsoleLeftAreRepaintedAroundTheView) {
  con_clearlines = 24;  // the console text now covers 24 rows: nothing to repaint yet
  HU_Erase();
  EXPECT_EQ(LastErasedRow(), -1);

  con_clearlines = 8;  // fewer lines: the rows the previous frame covered go
  HU_Erase();
  // The 24 lines covered before are rows 0 to 23, and all of them are repainted, including the 8
  // that are still in use.
  EXPECT_EQ(LastErasedRow(), 23) << "rows above and beside the view, not the view itself";
  // Row 12 is inside the view. Column 16 is its first pixel and must survive, while the columns
  // just outside it, 15 and 16 + viewwidth, must be border.
  EXPECT_EQ(At(viewwindowx, 12), DRAWN);
  EXPECT_EQ(At(viewwindowx - 1, 12), BORDER);
  EXPECT_EQ(At(viewwindowx + viewwidth, 12), BORDER);

  Paint();
  HU_Erase();  // nothing changed and nothing asked: nothing repainted
  EXPECT_EQ(LastErasedRow(), -1);
  con_hudupdate = true;  // the console asked: its current rows
  HU_Erase();
  EXPECT_EQ(LastErasedRow(), 7);
  // The erase clears the request itself; if it stayed set, the rows would be repainted at each
  // call.
  EXPECT_FALSE(con_hudupdate);
}

TEST_F(BorderErase, OpenChatRepaintsAtLeastItsLine) {
  chat_on = true;
  HU_Erase();
  // No console lines are covered here, so the 8 rows, 0 to 7, come from the open chat alone.
  EXPECT_EQ(LastErasedRow(), 7);
}

TEST_F(BorderErase, NothingIsRepaintedOverTheAutomapOrAroundAFullWidthView) {
  automapactive = true;
  con_clearlines = 30;
  HU_Erase();
  EXPECT_EQ(LastErasedRow(), -1);
  automapactive = false;
  viewwindowx = 0;
  viewwidth = vid.width;
  con_clearlines = 40;
  HU_Erase();
  EXPECT_EQ(LastErasedRow(), -1);
}

}  // namespace

// ---- Game-type items, the radar, the viewpoint and the drowning countdown ----

TEST(Radar, TheDistanceBandPicksTheIconAndTheBeep) {
  struct Case {
    INT32 units, icon;
    tic_t beep;
  };
  // The distances come in pairs on both sides of each limit: 127 is still in the nearest band and
  // 128 already in the next. From 3072 on the weakest icon stays and the beep is 0.
  const Case cases[] = {
      {0, 6, 5},     {127, 6, 5},   {128, 5, 10},  {511, 5, 10},  {512, 4, 20},     {1023, 4, 20},
      {1024, 3, 30}, {2047, 3, 30}, {2048, 2, 35}, {3071, 2, 35}, {3072, 1, 0}, {30000, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.units);
    // The distance is passed in fixed point. The largest case, 30000 * 65536, is just under two
    // thousand million and still fits in 32 bits.
    const radarsignal_t s = ST_RadarSignal(c.units * FRACUNIT);
    EXPECT_EQ(s.icon, c.icon);
    EXPECT_EQ(s.beep, c.beep);
  }
}

// Adds two named players and selects the first as the one being drawn, because most of these tests
// call a single drawing function and not ST_Drawer. TearDown also clears the global target and
// flag pointers, which tests aim at their own local objects.
class GametypeOverlay : public Overlay {
 protected:
  void SetUp() override {
    Overlay::SetUp();
    playeringame[0] = playeringame[1] = true;
    std::strcpy(player_names[0], "Alice");
    std::strcpy(player_names[1], "Bartholomew Runs");
    consoleplayer = 0;
    stplyr = &players[0];
  }
  void TearDown() override {
    playeringame[0] = playeringame[1] = false;
    timelimitintics = 0;
    hidetime = 0;
    totalrings = 0;
    sstimer = 0;
    hunt1 = nullptr;
    redflag = blueflag = nullptr;
    cv_overtime.value = 1;
    displayplayer = 0;
    gametype = GT_COOP;
    Overlay::TearDown();
  }
  void Clear() { screengolden::ClearScreen(BACKGROUND); }
  // Copies the visible buffer, so one test can compare two drawings without a golden picture.
  std::vector<UINT8> Screen() const { return {screens[0], screens[0] + vid.width * vid.height}; }
};

TEST_F(GametypeOverlay, FlagsCarriedAndOvertimeInCaptureTheFlag) {
  gametype = GT_CTF;
  players[0].ctfteam = 1;
  players[1].ctfteam = 2;
  players[0].gotflag = GF_BLUEFLAG;
  mobj_t dropped{};
  dropped.fuse = 12 * TICRATE;
  redflag = &dropped;
  timelimitintics = 60 * TICRATE;
  leveltime = timelimitintics + 2 * TICRATE;  // an even second: "OVERTIME!" shows
  ST_Drawer(false);
  ExpectScreenMatches("overlay_ctf_overtime");
  // Odd seconds hide the word, and a game with overtime off never shows it.
  const std::vector<UINT8> shown = Screen();
  Clear();
  leveltime += TICRATE;
  ST_drawCountdown();
  const std::vector<UINT8> blank(shown.size(), BACKGROUND);
  EXPECT_EQ(Screen(), blank);
  // Back on the even second, so the overtime setting is now the one thing that can hide the word.
  leveltime -= TICRATE;
  cv_overtime.value = 0;
  ST_drawCountdown();
  EXPECT_EQ(Screen(), blank);
  cv_overtime.value = 1;
  ST_drawCountdown();
  // The same second with the setting on does draw, which shows that the two blank results came
  // from the odd second and the setting, not from a call that never draws.
  EXPECT_NE(Screen(), blank);
}

TEST_F(GametypeOverlay, TheTagBannerNamesThePlayersRole) {
  gametype = GT_TAG;
  players[0].pflags |= PF_TAGIT;
  // The hide time is in seconds. At 10 seconds into the level 20 are left to wait; at 40 the wait
  // is over and the second picture is expected.
  hidetime = 30;
  timelimitintics = 5 * 60 * TICRATE;
  leveltime = 10 * TICRATE;
  ST_drawTagBanner();
  ExpectScreenMatches("overlay_tag_waiting");
  Clear();
  leveltime = 40 * TICRATE;
  ST_drawTagBanner();
  ExpectScreenMatches("overlay_tag_you_are_it");
}

TEST_F(GametypeOverlay, TheSpecialStageShowsItsTargetAndTimeLeft) {
  totalrings = 50;
  sstimer = 45 * TICRATE;
  leveltime = 40;
  ST_drawSpecialStageHUD();
  ExpectScreenMatches("overlay_special_stage");
  Clear();
  sstimer = 0;
  leveltime = 6 * TICRATE;
  ST_drawSpecialStageHUD();
  ExpectScreenMatches("overlay_special_stage_time_up");
}

TEST_F(GametypeOverlay, AnotherPlayersViewNamesThatPlayer) {
  displayplayer = 1;
  // Both the view's player number and the player pointer are moved, since the function is called
  // without the code that would normally make them agree.
  stplyr = &players[1];
  ST_drawViewpoint();
  ExpectScreenMatches("overlay_viewpoint");
}

TEST_F(GametypeOverlay, TheRadarShowsEachTargetByItsDistance) {
  mobj_t body{}, emerald{};
  emerald.health = 1;
  // The player's body is at the origin, so the target is 1000 units away. That falls in the band
  // from 512 to 1023, whose icon is 4, hence HOMING4 in the expected drawing.
  emerald.x = 1000 * FRACUNIT;
  players[0].mo = &body;
  hunt1 = &emerald;
  ST_drawEmeraldRadar();
  const std::vector<UINT8> drawn = Screen();
  Clear();
  const hudinfo_t &at = hudinfo[HUD_HUNTPICS];
  // The expected screen is drawn by hand: a single target's icon belongs 20 units left of the
  // item's position. Comparing whole buffers also catches anything extra the radar draws.
  V_DrawScaledPatch(SCX(at.x - 20), SCY(at.y), V_NOSCALESTART | V_HUDTRANS,
                    static_cast<patch_t *>(W_CachePatchName("HOMING4", ZT_STATIC)));
  EXPECT_EQ(drawn, Screen());
  // A collected target (no health) shows nothing.
  Clear();
  emerald.health = 0;
  ST_drawEmeraldRadar();
  EXPECT_EQ(Screen(), std::vector<UINT8>(drawn.size(), BACKGROUND));
  players[0].mo = nullptr;
}

TEST_F(GametypeOverlay, TheDrowningCountdownShowsEachDigitInItsWindow) {
  struct Case {
    powertype_t power;
    UINT16 left;
    const char *pic;  // null: nothing drawn
  };
  // Each digit shows for part of its time and is blank for the rest. Under water 386 and 351 both
  // show DRWNF0 while 350 is already blank, and 2 still shows DRWNA0 while 1 does not. Space has
  // its own windows: DRWNC0 is up at 176 there, against 141 under water.
  const Case cases[] = {
      {pw_underwater, 386, "DRWNF0"}, {pw_underwater, 351, "DRWNF0"}, {pw_underwater, 350, nullptr},
      {pw_underwater, 316, "DRWNE0"}, {pw_underwater, 246, "DRWND0"}, {pw_underwater, 141, "DRWNC0"},
      {pw_underwater, 71, "DRWNB0"},  {pw_underwater, 36, "DRWNA0"},  {pw_underwater, 2, "DRWNA0"},
      {pw_underwater, 1, nullptr},    {pw_underwater, 400, nullptr},  {pw_spacetime, 200, nullptr},
      {pw_spacetime, 176, "DRWNC0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + (c.power == pw_spacetime ? " in space" : " under water"));
    // Resetting the player removes the previous case's power, so the two countdowns cannot mix.
    players[0] = player_t{};
    players[0].powers[c.power] = c.left;
    Clear();
    ST_drawDrowning();
    const std::vector<UINT8> drawn = Screen();
    Clear();
    if (c.pic) V_DrawScaledPatch(160, 60, V_40TRANS, static_cast<patch_t *>(W_CachePatchName(c.pic, ZT_STATIC)));
    EXPECT_EQ(drawn, Screen());
  }
}

TEST_F(GametypeOverlay, SeenNamesAreColouredByTheSetting) {
  struct Case {
    INT32 setting, gametype;
    UINT8 viewerteam, seenteam;
    INT32 colour;
  };
  // Setting 1 uses no colour and setting 2 the seen player's team colour in a team game: a viewer
  // in team 2 looking at team 1 gets red. Setting 3 tells friend from foe, so cooperative players
  // and team mates are green, and opponents, including everyone in a match, are red.
  const Case cases[] = {
      {1, GT_CTF, 1, 2, 0},           {2, GT_COOP, 0, 0, 0},          {2, GT_CTF, 2, 1, V_REDMAP},
      {2, GT_CTF, 1, 2, V_BLUEMAP},   {3, GT_COOP, 0, 0, V_GREENMAP}, {3, GT_MATCH, 0, 0, V_REDMAP},
      {3, GT_CTF, 1, 1, V_GREENMAP},  {3, GT_CTF, 1, 2, V_REDMAP},
  };
  const INT32 saved = cv_seenames.value;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + " in game type " + std::to_string(c.gametype));
    cv_seenames.value = c.setting;
    gametype = static_cast<INT16>(c.gametype);
    players[0].ctfteam = c.viewerteam;
    players[1].ctfteam = c.seenteam;
    EXPECT_EQ(ST_SeenameColour(&players[0], &players[1]), c.colour);
  }
  // The name is drawn centred over the view, and not when the server forbids it.
  cv_seenames.value = 1;
  seenplayer = &players[1];
  ST_drawSeenames();
  ExpectScreenMatches("overlay_seename");
  Clear();
  // The name was just drawn with the same player and setting, so the blank screen below can come
  // only from the server's variable.
  cv_allowseenames.value = 0;
  ST_drawSeenames();
  EXPECT_EQ(Screen(), std::vector<UINT8>(static_cast<size_t>(vid.width) * vid.height, BACKGROUND));
  cv_allowseenames.value = 1;
  cv_seenames.value = saved;
  seenplayer = nullptr;
}

TEST_F(GametypeOverlay, NetGameLinesForSpectatorsAndTheLastLife) {
  netgame = true;
  gametype = GT_MATCH;
  players[0].spectator = true;
  ST_drawNetMessages();
  ExpectScreenMatches("overlay_spectator");
  // A game with lives: the last life lost shows "TIME OVER" when the countdown
  // has just run out, "GAME OVER" otherwise, with the line about watching.
  Clear();
  players[0].spectator = false;
  players[0].lives = 0;
  gametype = GT_COOP;
  // A countdown of 1 stands for time that has just run out, and selects the first of the two
  // messages.
  countdown = 1;
  ST_overlayDrawer();
  ExpectScreenMatches("overlay_time_over");
  countdown = 0;
  netgame = false;
}
