// What the player sees of the options, extras and record-attack menus,
// drawn with the base data set's pictures at 320 x 200 and compared with
// golden pictures: the options menu, a control list, the video modes
// during a test, the sound options at full volume, the monitor mix at even
// and at zero weights, the first and last help pages, the record-attack
// menu with a level's records and both statistics pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_input.h"
#include "kdf_maincfg.h"
#include "m_attack.h"
#include "m_cond.h"
#include "m_extras.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_things.h"
#include "s_sound.h"
#include "scratch_dir.h"
#include "screen.h"
#include "screen_golden.h"
#include "v_video.h"
#include "z_zone.h"

namespace {

// Opens one menu at a time over a striped background, draws it once with M_Drawer and compares the
// screen with a stored picture. A global environment loads the data, registers the console
// variables and fills in three skins and one level header before the first test, and the tests
// share that state. The fixture repaints the background and resets the menu variables around each
// test. Tests that change the level's records or the monitor weights put them back at their end.
consvar_t *const monitorvars[] = {&cv_recycler,      &cv_teleporters,   &cv_superring,  &cv_supersneakers,
                                  &cv_invincibility, &cv_jumpshield,    &cv_watershield, &cv_ringshield,
                                  &cv_forceshield,   &cv_bombshield,    &cv_1up,         &cv_morvaxbox};

// Passed to StartScreen as a callback. The archive is added before the colour tables are
// initialised, so their lookups already see it.
void LoadLevels() {
  W_LoadWadFile((std::string(QVR2DATA_DIR) + "/zones.dta").c_str());
  R_InitColormaps();
  R_InitTranslationTables();
}

class OptionsScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A fatal assertion returns from SetUp, so nothing below runs without a started screen.
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR, LoadLevels));
    M_Init();
    for (consvar_t *cv : {&cv_soundvolume, &cv_digmusicvolume, &cv_midimusicvolume, &cv_controlperkey})
      CV_RegisterVar(cv);
    for (consvar_t *cv : monitorvars) CV_RegisterVar(cv);
    for (consvar_t *cv : {&cv_ghost_bestscore, &cv_ghost_besttime, &cv_ghost_bestrings, &cv_ghost_last,
                          &cv_ghost_guest})
      CV_RegisterVar(cv);
    const char *names[] = {"pelko", "rulta", "drov"};
    const char *charsel[] = {"CHRPELKO", "CHRRULTA", "CHRDROV"};
    for (INT32 i = 0; i < 3; i++) {
      // The zeroed struct matters for charsel below: memcpy leaves out the terminator, so the byte
      // after the seven letters of CHRDROV is zero only because of this line.
      skins[i] = skin_t{};
      std::snprintf(skins[i].name, sizeof skins[i].name, "%s", names[i]);
      std::memcpy(skins[i].charsel, charsel[i], std::strlen(charsel[i]));
    }
    numskins = 3;
    // Must come first, since the lines below write through mapheaderinfo[0].
    P_AllocMapHeader(0);
    std::snprintf(mapheaderinfo[0]->levelname, sizeof mapheaderinfo[0]->levelname, "Ring Valley");
    mapheaderinfo[0]->actnum = 1;
    mapheaderinfo[0]->typeoflevel = TOL_SP;
    mapheaderinfo[0]->menuflags = LF2_RECORDATTACK;
    mapvisited[0] = MV_VISITED;
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
    // Keeps files written under the home directory inside the scratch directory.
    std::snprintf(qvr2home, sizeof qvr2home, "%s", scratch::Dir().c_str());
  }
};
// The variable exists so that the call runs during static initialisation, before the tests start.
// GoogleTest takes ownership of the environment and deletes it.
const auto *const env = ::testing::AddGlobalTestEnvironment(new OptionsScreenEnvironment);

void ExpectScreenMatches(const std::string &name) { screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, name); }

class OptionsScreen : public ::testing::Test {
 protected:
  // Bands of eight rows, colour 230 for rows 0 to 7, 100 for rows 8 to 15 and so on. Pixels a menu
  // leaves alone show up as stripes in the picture.
  static void Stripes() {
    for (INT32 y = 0; y < vid.height; y++)
      std::memset(screens[0] + y * vid.width, (y / 8) % 2 ? 100 : 230, static_cast<size_t>(vid.width));
  }
  void SetUp() override {
    Stripes();
    menuactive = false;
    currentMenu = &MainDef;
    // A fixed counter keeps the animated cursor the same in every run.
    cursorAnimCounter = 8;
  }
  void TearDown() override {
    menuactive = false;
    currentMenu = &MainDef;
    vidm_testingmode = 0;
  }
  static void Open(menu_t *menu, INT16 item) {
    M_StartControlPanel();
    M_BindOptionVariables();
    M_SetupNextMenu(menu);
    // Set after the menu switch, so the requested item wins over whatever selection the switch
    // leaves.
    itemOn = item;
  }
};

TEST_F(OptionsScreen, TheOptionsMenu) {
  M_StartControlPanel();
  M_Options(0);
  M_Drawer();
  ExpectScreenMatches("options_main");
}

TEST_F(OptionsScreen, AControlListWithNoneOneAndTwoKeys) {
  std::memset(gamecontrol, 0, sizeof gamecontrol);
  gamecontrol[gc_forward][0] = 'w';
  gamecontrol[gc_forward][1] = KEY_UPARROW;
  gamecontrol[gc_jump][0] = KEY_SPACE;
  // Only the second slot is filled, so the list must also cope with an empty first key.
  gamecontrol[gc_use][1] = 312;  // a double click
  setupcontrols = gamecontrol;
  Open(&OP_MoveControlsDef, 4);
  M_Drawer();
  ExpectScreenMatches("options_controls");
}

TEST_F(OptionsScreen, VideoModesDuringATest) {
  const char *modes[] = {"320x200", "640x400", "640x480", "800x600", "1024x768", "1280x800", "1920x1080"};
  vidm_nummodes = 7;
  for (INT32 i = 0; i < 7; i++) {
    modedescs[i].modenum = i;
    std::snprintf(modedescs[i].desc, sizeof modedescs[i].desc, "%s", modes[i]);
    // Modes 0, 1 and 5 are the 8:5 ones, such as 1280 / 800 = 1.6.
    modedescs[i].goodratio = i == 0 || i == 1 || i == 5;
  }
  vidm_column_size = 3;
  vidm_selected = 4;
  // Five tics over three seconds, so the picture also fixes how a partial second is shown.
  vidm_testingmode = 3 * TICRATE + 5;
  Open(&OP_VideoModeDef, 0);
  M_Drawer();
  ExpectScreenMatches("options_videomodes_test");
}

TEST_F(OptionsScreen, SoundOptionsAtFullVolume) {
  CV_SetValue(&cv_soundvolume, 31);
  CV_SetValue(&cv_digmusicvolume, 31);
  CV_SetValue(&cv_midimusicvolume, 0);
  Open(&OP_SoundOptionsDef, 0);
  M_Drawer();
  ExpectScreenMatches("options_sound");
}

TEST_F(OptionsScreen, TheMonitorMixEvenAndEmpty) {
  // Twelve weights of 5 add up to 60; twelve zeros add up to 0, where a share of the total has no
  // divisor.
  for (INT32 value : {5, 0}) {
    SCOPED_TRACE(value);
    Stripes();
    for (consvar_t *cv : monitorvars) CV_SetValue(cv, value);
    Open(&OP_MonitorToggleDef, 2);
    M_Drawer();
    ExpectScreenMatches(value ? "options_monitors_even" : "options_monitors_none");
  }
  // The weights are shared with later tests, so each returns to its default.
  for (consvar_t *cv : monitorvars) CV_Set(cv, cv->defaultvalue);
}

TEST_F(OptionsScreen, TheFirstAndLastHelpPages) {
  M_HelpPages();
  M_Drawer();
  ExpectScreenMatches("help_page1");
  // Left from the first page wraps round to the last.
  M_HandleImageDef(KEY_LEFTARROW);
  M_Drawer();
  ExpectScreenMatches("help_page5");
}

TEST_F(OptionsScreen, RecordAttackWithTheLevelsRecords) {
  G_AllocMainRecordData(0);
  mainrecords[0]->score = 12345;
  // 4200 + 245 + 17 = 4462 tics, which is 2:07 and 17 tics.
  mainrecords[0]->time = 2 * 60 * TICRATE + 7 * TICRATE + 17;
  mainrecords[0]->rings = 0;
  M_StartControlPanel();
  M_TimeAttack(0);
  ASSERT_EQ(currentMenu, &SP_TimeAttackDef);
  M_Drawer();
  ExpectScreenMatches("record_attack");
  mainrecords[0].reset();
}

TEST_F(OptionsScreen, BothStatisticsPages) {
  // 12309 seconds, or 3:25:09, counted in tics.
  totalplaytime = (3 * 3600 + 25 * 60 + 9) * TICRATE;
  G_AllocMainRecordData(0);
  mainrecords[0]->score = 20000;
  mainrecords[0]->time = 95 * TICRATE;
  mainrecords[0]->rings = 150;
  M_StartControlPanel();
  M_Statistics(0);
  M_Drawer();
  ExpectScreenMatches("stats_page1");
  M_HandleGameStats(KEY_ENTER);
  Stripes();  // a fresh frame under the second page
  M_Drawer();
  ExpectScreenMatches("stats_page2");
  mainrecords[0].reset();
  totalplaytime = 0;
}

}  // namespace
