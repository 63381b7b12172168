// What the player sees of the menus, drawn with the base data set's
// pictures at 320 x 200 over a plain background and compared with golden
// pictures: the main and single-player menus, the save slots empty and
// filled, character select, the pause menu with the level's records, the
// quit question, and the option bars at the edges of their ranges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_saveslot.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_things.h"
#include "scratch_dir.h"
#include "screen.h"
#include "screen_golden.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace fs = std::filesystem;

namespace {

// The levels (a start map needs its lump), the colour maps the darkening
// and the player colours go through.
void LoadLevels() {
  W_LoadWadFile((std::string(QVR2DATA_DIR) + "/zones.dta").c_str());
  R_InitColormaps();
  R_InitTranslationTables();
}

class MenuScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR, LoadLevels));
    M_Init();
    const struct {
      const char *name, *face, *charsel, *notes;
    } characters[] = {
        {"pelko", "LIVPELKO", "CHRPELKO", "Pelko\nThe quickest of the three on foot, with a spin that rolls through enemies."},
        {"rulta", "LIVRULTA", "CHRRULTA", "Rulta\nSlower on foot, but a second jump starts a flight."},
        {"drov", "LIVDROV", "CHRDROV", "Drov\nGlides through the air after a jump."},
    };
    for (INT32 i = 0; i < 3; i++) {
      skins[i] = skin_t{};
      std::snprintf(skins[i].name, sizeof skins[i].name, "%s", characters[i].name);
      std::memcpy(skins[i].face, characters[i].face, std::strlen(characters[i].face));
      std::memcpy(skins[i].charsel, characters[i].charsel, std::strlen(characters[i].charsel));
      skins[i].prefcolor = static_cast<UINT8>(7 + i);
      skins[i].starttranscolor = 160;
      description[i] = description_t{};
      std::snprintf(description[i].notes, sizeof description[i].notes, "%s", characters[i].notes);
      std::snprintf(description[i].skinname, sizeof description[i].skinname, "%s", characters[i].name);
      std::memcpy(description[i].picname, characters[i].charsel, std::strlen(characters[i].charsel));
    }
    PlayerMenu[3].status = MI_HIDDEN;
    numskins = 3;
    P_AllocMapHeader(0);
    std::snprintf(mapheaderinfo[0]->levelname, sizeof mapheaderinfo[0]->levelname, "Ring Valley");
    mapheaderinfo[0]->actnum = 1;
    spstage_start = 1;
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
  }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new MenuScreenEnvironment);

void ExpectScreenMatches(const std::string &name) { screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, name); }

class MenuScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stripes behind the menu show the darkening of the screen.
    for (INT32 y = 0; y < vid.height; y++)
      std::memset(screens[0] + y * vid.width, (y / 8) % 2 ? 100 : 230, static_cast<size_t>(vid.width));
    menuactive = false;
    currentMenu = &MainDef;
    cursorAnimCounter = 8;
  }
  void TearDown() override {
    menuactive = false;
    currentMenu = &MainDef;
  }
  static void Open(menu_t *menu, INT16 item) {
    M_StartControlPanel();
    M_SetupNextMenu(menu);
    itemOn = item;
  }
};

TEST_F(MenuScreen, TheMainMenu) {
  M_StartControlPanel();
  M_Drawer();
  ExpectScreenMatches("menu_main");
}

TEST_F(MenuScreen, TheSinglePlayerMenu) {
  M_StartControlPanel();
  M_SinglePlayerMenu(0);
  M_Drawer();
  ExpectScreenMatches("menu_single");
}

class SlotScreen : public MenuScreen {
 protected:
  void SetUp() override {
    MenuScreen::SetUp();
    const std::string dir = scratch::Dir() + "/slots";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::snprintf(savegamename, sizeof savegamename, "%s/qvr2sav%%u.ssg", dir.c_str());
  }
  // A saved game at MAP01 with two emeralds, in Rulta's colour.
  static void WriteSlot(INT32 slot, UINT16 mapword) {
    std::vector<UINT8> f(SAVEGAME_VERSIONSIZE, 0);
    std::snprintf(reinterpret_cast<char *>(f.data()), SAVEGAME_VERSIONSIZE, "version %d", 201);
    const UINT16 word = 0x03 + SAVEGAME_EMERALDOFFSET;
    for (UINT8 b : {static_cast<UINT8>(mapword), static_cast<UINT8>(mapword >> 8), static_cast<UINT8>(word),
                    static_cast<UINT8>(word >> 8), UINT8{'m'}, UINT8{'a'}, UINT8{'i'}, UINT8{'n'}, UINT8{0}, UINT8{8},
                    UINT8{1}, UINT8{100}, UINT8{0}, UINT8{0}, UINT8{0}, UINT8{4}, UINT8{0}, UINT8{0}, UINT8{0}, UINT8{2},
                    UINT8{0}, UINT8{0}, UINT8{0}, SAVEGAME_END})
      f.push_back(b);
    std::ofstream out(G_SaveSlotFileName(static_cast<UINT32>(slot)), std::ios::binary);
    out.write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
  }
};

TEST_F(SlotScreen, EmptySlots) {
  saveSlotSelected = 0;
  M_StartControlPanel();
  M_LoadGame(0);
  M_Drawer();
  ExpectScreenMatches("menu_slots_empty");
}

TEST_F(SlotScreen, FilledSlots) {
  WriteSlot(0, 1);
  WriteSlot(1, 1 | SAVEGAME_COMPLETEBIT);
  std::ofstream(G_SaveSlotFileName(2)) << "not a saved game";
  saveSlotSelected = 0;
  M_StartControlPanel();
  M_LoadGame(0);
  M_Drawer();
  ExpectScreenMatches("menu_slots_filled");
}

TEST_F(MenuScreen, CharacterSelect) {
  startmap = 1;
  M_StartControlPanel();
  M_SetupNextMenu(&SP_LoadDef);
  M_SetupChoosePlayer();
  ASSERT_EQ(currentMenu, &SP_PlayerDef);
  M_Drawer();
  ExpectScreenMatches("menu_character");
}

TEST_F(MenuScreen, ThePauseMenuWithTheLevelsRecords) {
  const boolean wasserver = server, wasrunning = serverrunning;
  const gamestate_t wasstate = gamestate;
  server = serverrunning = true;
  gamestate = GS_LEVEL;
  gamemap = 1;
  players[consoleplayer].lives = 3;
  // A score emblem, a Zelkin grade emblem whose grade is out of range (no
  // score can be asked for it) and a rings emblem.
  const INT32 wasemblems = numemblems;
  emblemlocations[0] = emblem_t{ET_SCORE, 0, 0, 0, 1, 'A', 0, 5000, "", 0};
  emblemlocations[1] = emblem_t{ET_NGRADE, 0, 0, 0, 1, 'B', 0, 257, "", 0};
  emblemlocations[2] = emblem_t{ET_RINGS, 0, 0, 0, 1, 'C', 0, 50, "", 0};
  numemblems = 3;
  M_StartControlPanel();
  ASSERT_EQ(currentMenu, &SPauseDef);
  M_Drawer();
  ExpectScreenMatches("menu_pause");
  numemblems = wasemblems;
  server = wasserver;
  serverrunning = wasrunning;
  gamestate = wasstate;
  players[consoleplayer] = player_t{};
}

// The Zelkin grade an emblem asks for is a number from the level's
// definitions: only 1 (E) to 6 (S) names a score to reach. Any other value
// shows "-", also one whose low byte would be a grade (257, 262).
TEST_F(MenuScreen, AGradeEmblemNamesAScoreOnlyForTheGradesOneToSix) {
  const boolean wasserver = server, wasrunning = serverrunning;
  const gamestate_t wasstate = gamestate;
  server = serverrunning = true;
  gamestate = GS_LEVEL;
  gamemap = 1;
  UINT32 grades[6] = {100, 200, 300, 400, 500, 600};
  mapheaderinfo[0]->grades = grades;
  mapheaderinfo[0]->numgradedmares = 1;
  const INT32 wasemblems = numemblems;
  numemblems = 1;
  auto draw = [](INT32 var) {
    emblemlocations[0] = emblem_t{ET_NGRADE, 0, 0, 0, 1, 'B', 0, var, "", 0};
    for (INT32 y = 0; y < vid.height; y++) std::memset(screens[0] + y * vid.width, 100, static_cast<size_t>(vid.width));
    M_StartControlPanel();
    M_Drawer();
    M_ClearMenus(false);
    return std::vector<UINT8>(screens[0], screens[0] + vid.width * vid.height);
  };
  const std::vector<UINT8> none = draw(0);
  for (INT32 var : {7, 256, 257, 262, -1, -255})
    EXPECT_EQ(draw(var), none) << var << " names a score";
  std::vector<std::vector<UINT8>> shown;
  for (INT32 var = 1; var <= 6; var++) {
    shown.push_back(draw(var));
    EXPECT_NE(shown.back(), none) << var << " names no score";
    if (var > 1) EXPECT_NE(shown.back(), shown[shown.size() - 2]) << var << " shows the score of " << var - 1;
  }
  mapheaderinfo[0]->grades = nullptr;
  mapheaderinfo[0]->numgradedmares = 0;
  numemblems = wasemblems;
  server = wasserver;
  serverrunning = wasrunning;
  gamestate = wasstate;
  players[consoleplayer] = player_t{};
}

TEST_F(MenuScreen, TheQuitQuestion) {
  M_StartMessage(quitmsg[0], M_QuitResponse, MM_YESNO);
  M_Drawer();
  ExpectScreenMatches("menu_quit");
}

TEST_F(MenuScreen, AMessageLineTooLongIsNotDrawnAndSaidOnce) {
  const std::string text = "short\n" + std::string(300, 'x') + "\nafter";
  M_StartMessage(text.c_str(), nullptr, MM_NOTHING);
  const std::string said = consolecapture::Capture([] {
    M_Drawer();
    M_Drawer();
  });
  EXPECT_EQ(said, "M_DrawMessageMenu: too long segment in " + text + "\n");
}

// Thermometers and sliders: a value in range, out of range either way, and
// tables that make no bar (none, one row, no span) draw their bars empty.
TEST_F(MenuScreen, OptionBarsStayWithinTheirRanges) {
  std::memset(screens[0], 31, static_cast<size_t>(vid.width) * vid.height);
  static const CV_PossibleValue_t range[] = {{0, "MIN"}, {10, "MAX"}, {0, nullptr}};
  static const CV_PossibleValue_t onerow[] = {{3, "Only"}, {0, nullptr}};
  static const CV_PossibleValue_t nospan[] = {{4, "MIN"}, {4, "MAX"}, {0, nullptr}};
  const struct {
    const CV_PossibleValue_t *table;
    INT32 value;
  } cases[] = {{range, 5}, {range, -20}, {range, 99}, {nullptr, 5}, {onerow, 3}, {nospan, 4}};
  INT32 y = 8;
  for (const auto &c : cases) {
    consvar_t cv = {"bar", "0", 0, c.table};
    cv.value = c.value;
    M_DrawThermo(16, y, &cv);
    M_DrawSlider(150, y + 12, &cv);
    y += 32;
  }
  M_DrawThermo(200, 8, nullptr);
  ExpectScreenMatches("menu_bars");
}

}  // namespace
