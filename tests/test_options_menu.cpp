// The options and extras menus driven through the real responders: the
// entry rules of the options menu and its function keys, rebinding the
// controls of both players, the video-mode list and its timed test, the
// fog colour editor, the sound switches, erasing game data, the secrets
// menu, the checklist, Pandora's box, the statistics scroll and the help
// pages' lumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_input.h"
#include "i_joy.h"
#include "m_cond.h"
#include "m_extras.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "p_setup.h"
#include "picture_lumps.h"
#include "r_main.h"
#include "s_sound.h"
#include "screen.h"
#include "w_wad.h"
#include "v_video.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

// False means the event was not taken, so each key the tests post goes on to the menu.
boolean NoResponder(event_t *) { return false; }

// The commands Pandora's box runs, as this test registers them.
std::vector<std::string> ranCommands;
// Joins the command and its arguments with single spaces, so a test can compare a whole line such
// as "setrings 11".
void NoteCommand() {
  std::string line = COM_Argv(0);
  for (size_t i = 1; i < COM_Argc(); i++) line += std::string(" ") + COM_Argv(i);
  ranCommands.push_back(line);
}

// The members copy the globals when the object is made and the destructor writes them back, even
// when a failed ASSERT leaves the test early. cl_mode is not among them, so a test that changes it
// must reset it itself.
struct PlayState {
  boolean netgame_ = netgame, multiplayer_ = multiplayer, server_ = server, serverrunning_ = serverrunning;
  gamestate_t gamestate_ = gamestate;
  ~PlayState() {
    netgame = netgame_;
    multiplayer = multiplayer_;
    server = server_;
    serverrunning = serverrunning_;
    gamestate = gamestate_;
  }
};

class OptionMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fixtures derived from this one are test suites of their own and run this function again,
    // so the flag keeps the start-up and the two data files to once per program.
    static bool done = false;
    if (done) return;
    done = true;
    Z_Init();
    COM_Init();
    M_Init();
    // Only these variables are registered by hand. The fog density stays out, which the test of
    // hidden rows depends on.
    for (consvar_t *cv : {&cv_controlperkey, &cv_soundtest, &cv_grfogcolor, &cv_soundvolume, &cv_digmusicvolume,
                          &cv_midimusicvolume, &cv_itemfinder})
      CV_RegisterVar(cv);
    // The commands are bound to NoteCommand, so what the menu runs lands in ranCommands and can be
    // checked as text.
    for (const char *name : {"setrings", "setlives", "setcontinues"}) COM_AddCommand(name, NoteCommand);
    for (const char *file : {"qvr2.wad", "patch.dta"})
      W_LoadWadFile((std::string(QVR2_TEST_BINARY_DIR) + "/data/" + file).c_str());
  }

  void SetUp() override {
    eventresponders.screenshot = NoResponder;
    eventresponders.cheat = NoResponder;
    eventresponders.console = NoResponder;
    eventresponders.game = NoResponder;
    // Equal ends make the queue empty, so keys left over from an earlier test are dropped.
    eventtail = eventhead;
    menuactive = false;
    currentMenu = &MainDef;
    shiftdown = false;
    std::memset(gamecontrol, 0, sizeof gamecontrol);
    std::memset(gamecontrolbis, 0, sizeof gamecontrolbis);
    setupcontrols = gamecontrol;
    ranCommands.clear();
  }
  void TearDown() override {
    menuactive = false;
    currentMenu = &MainDef;
    // Ends a mode test still running and withdraws a mode request, or the next test would start
    // with the timer counting.
    vidm_testingmode = 0;
    setmodeneeded = 0;
  }

  // Posts the event and processes it at once, so the effect is visible when the call returns. With
  // down false it sends the release of the key.
  static void Key(INT32 key, bool down = true) {
    const event_t ev{down ? ev_keydown : ev_keyup, key, 0, 0};
    D_PostEvent(&ev);
    D_ProcessEvents();
  }
  // Rows without text are passed over, and -1 means no such row. Callers that index with the
  // result directly must name a row that exists.
  static INT32 ItemNamed(const menu_t &menu, const char *text) {
    for (INT32 i = 0; i < menu.numitems; i++)
      if (menu.menuitems[i].text && !std::strcmp(menu.menuitems[i].text, text)) return i;
    return -1;
  }
  static void Select(menu_t &menu, const char *text) {
    M_StartControlPanel();
    M_SetupNextMenu(&menu);
    // The cursor is placed after the menu switch, so it does not matter where the switch itself
    // leaves it.
    itemOn = static_cast<INT16>(ItemNamed(menu, text));
    ASSERT_GE(itemOn, 0) << text;
  }
};

// ---- Entering ----

TEST_F(OptionMenus, TheFunctionKeysFollowTheEntryRulesOfTheOptionsMenu) {
  struct Case {
    const char *what;
    bool playing, isserver;
    INT32 key;
    menu_t *opens;
    UINT16 serverstatus, erasestatus;
  };
  // Server options are grey only for a client, while erasing data is grey for anyone in a game.
  // The server row shows the two rules apart: the first stays open and the second is shut.
  const Case cases[] = {
      {"F7 at the title", false, false, KEY_F7, &OP_MainDef, MI_STRING | MI_SUBMENU, MI_STRING | MI_SUBMENU},
      {"F7 playing as a client", true, false, KEY_F7, &OP_MainDef, MI_GREYED, MI_GREYED},
      {"F7 playing as the server", true, true, KEY_F7, &OP_MainDef, MI_STRING | MI_SUBMENU, MI_GREYED},
      {"F4 playing as a client", true, false, KEY_F4, &OP_SoundOptionsDef, MI_GREYED, MI_GREYED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so the play state is put back before the next case sets its own.
    PlayState keep;
    server = c.isserver;
    serverrunning = c.isserver;
    netgame = multiplayer = c.playing;
    // Only a client counts as connected. The server and the title screen both leave the client
    // mode at searching.
    cl_mode = c.playing && !c.isserver ? CL_CONNECTED : CL_SEARCHING;
    if (!c.playing) server = serverrunning = false;
    gamestate = c.playing ? GS_LEVEL : GS_TITLESCREEN;
    menuactive = false;
    Key(c.key);
    EXPECT_TRUE(menuactive);
    EXPECT_EQ(currentMenu, c.opens);
    EXPECT_EQ(OP_MainDef.menuitems[ItemNamed(OP_MainDef, "Server Options...")].status, c.serverstatus);
    EXPECT_EQ(OP_DataOptionsDef.menuitems[ItemNamed(OP_DataOptionsDef, "Erase Data...")].status, c.erasestatus);
    // Escape from the options goes back where the menu was opened.
    EXPECT_EQ(OP_MainDef.prevMenu, c.playing ? (multiplayer ? &MPauseDef : &SPauseDef) : &MainDef);
    M_ClearMenus(false);
    cl_mode = CL_SEARCHING;
  }
}

TEST_F(OptionMenus, ARowWhoseVariableIsNotRegisteredIsHidden) {
  // Connects the menu rows to their variables. A row whose variable cannot be found is hidden, and
  // the others keep their normal status.
  M_BindOptionVariables();
  const menu_t &fog = OP_OpenGLFogDef;
  // "gr_fogdensity" belongs to the OpenGL renderer, not started here.
  EXPECT_EQ(fog.menuitems[ItemNamed(fog, "Fog density")].status, MI_HIDDEN);
  EXPECT_EQ(OP_SoundOptionsDef.menuitems[0].itemaction.Cvar(), &cv_soundvolume);
  EXPECT_EQ(OP_SoundOptionsDef.menuitems[0].status, MI_STRING | MI_CVAR | MI_CV_SLIDER);
}

// ---- Rebinding ----

TEST_F(OptionMenus, RebindingTakesTheKeyIntoTheRightSlot) {
  struct Case {
    const char *what;
    INT32 before[2];
    const char *perkey;
    std::vector<INT32> keys;
    INT32 after[2];
  };
  // Each key in a row is one complete rebinding, so "twice" means the prompt was opened and
  // answered two times. A double click is the button's number plus 56, as the joystick and second
  // mouse rows spell out, and 312 is that same sum for KEY_MOUSE1. The joystick row uses button
  // 32, the last, to check the upper edge of the range, and the hat just beyond gets no double
  // click.
  const Case cases[] = {
      {"a key into an empty control", {0, 0}, "Several", {'k'}, {'k', 0}},
      {"a second key", {'a', 0}, "Several", {'k'}, {'a', 'k'}},
      {"a third key replaces the first", {'a', 'b'}, "Several", {'k'}, {'k', 'b'}},
      {"a bound keyboard key again changes nothing", {'a', 'k'}, "Several", {'k'}, {'a', 'k'}},
      {"a mouse button twice is its double click", {0, 0}, "Several", {KEY_MOUSE1, KEY_MOUSE1}, {312, 0}},
      {"the last joystick button twice", {0, 0}, "Several", {KEY_JOY1 + 31, KEY_JOY1 + 31}, {KEY_JOY1 + 31 + 56, 0}},
      {"the hat is not a button", {0, 0}, "Several", {KEY_HAT1, KEY_HAT1}, {KEY_HAT1, 0}},
      {"the second mouse's button twice", {0, 0}, "Several", {KEY_2MOUSE1 + 1, KEY_2MOUSE1 + 1},
       {KEY_2MOUSE1 + 1 + 56, 0}},
      {"Escape cancels", {'a', 0}, "Several", {KEY_ESCAPE}, {'a', 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CV_Set(&cv_controlperkey, c.perkey);
    gamecontrol[gc_forward][0] = c.before[0];
    gamecontrol[gc_forward][1] = c.before[1];
    for (INT32 key : c.keys) {
      // Opened again for every key, since each answer closes the prompt.
      Select(OP_MoveControlsDef, "Forward");
      Key(KEY_ENTER);
      ASSERT_EQ(currentMenu, &MessageDef);
      EXPECT_STREQ(MessageDef.menuitems[0].text, "Hit the new key for\nForward\nESC for Cancel");
      Key(KEY_ENTER, false);  // the release of Enter is no answer
      ASSERT_EQ(currentMenu, &MessageDef);
      Key(key);
      EXPECT_EQ(currentMenu, &OP_MoveControlsDef);
    }
    EXPECT_EQ(gamecontrol[gc_forward][0], c.after[0]);
    EXPECT_EQ(gamecontrol[gc_forward][1], c.after[1]);
    M_ClearMenus(false);
  }
}

TEST_F(OptionMenus, OneControlPerKeyTakesTheKeyFromBothPlayersOtherControls) {
  CV_Set(&cv_controlperkey, "One");
  // The same key sits in slot 0 of one player's control and slot 1 of the other's, so both tables
  // and both slots must be searched for it to vanish.
  gamecontrol[gc_jump][0] = 'k';
  gamecontrolbis[gc_use][1] = 'k';
  M_StartControlPanel();
  // Going in through the second player's row is what points the shared control menus at
  // gamecontrolbis. The move menu opened next then writes there.
  M_SetupNextMenu(&OP_P2ControlsDef);
  itemOn = 0;
  Key(KEY_ENTER);  // the second player's control configuration
  ASSERT_EQ(currentMenu, &OP_ControlListDef);
  EXPECT_TRUE(setupcontrols_secondaryplayer);
  M_SetupNextMenu(&OP_MoveControlsDef);
  itemOn = static_cast<INT16>(ItemNamed(OP_MoveControlsDef, "Forward"));
  Key(KEY_ENTER);
  Key('k');
  EXPECT_EQ(gamecontrolbis[gc_forward][0], 'k');
  EXPECT_EQ(gamecontrol[gc_jump][0], 0);
  EXPECT_EQ(gamecontrolbis[gc_use][1], 0);
  // The talk key and the console are the first player's only.
  EXPECT_EQ(OP_MPControlsDef.menuitems[ItemNamed(OP_MPControlsDef, "Talk key")].status & MI_KINDMASK, MI_SPACE);
  // The mask leaves only the kind of the row, so other status bits do not affect the comparison.
  EXPECT_EQ(OP_MiscControlsDef.menuitems[ItemNamed(OP_MiscControlsDef, "Console")].status & MI_KINDMASK, MI_SPACE);
  setupcontrols = gamecontrol;
  // SetUp resets setupcontrols but not this flag, so it has to be cleared here or later tests
  // would edit the second player's controls.
  setupcontrols_secondaryplayer = false;
}

// ---- Video modes ----

class VideoModes : public OptionMenus {
 protected:
  // Writes the mode list by hand and opens the menu with M_SetupNextMenu instead of
  // M_VideoModeMenu, so the tests do not depend on the display. Each mode number equals its row,
  // and mode 0 is the current one.
  void FillModes(INT32 count) {
    vidm_nummodes = count;
    for (INT32 i = 0; i < count; i++) {
      modedescs[i].modenum = i;
      std::snprintf(modedescs[i].desc, sizeof modedescs[i].desc, "%dx%d", 320 * (i + 1), 200 * (i + 1));
    }
    // A third of the count, rounded up: 7 modes give 9 / 3 = 3 rows, 4 give 2 and an empty list
    // gives 0.
    vidm_column_size = (count + 2) / 3;
    vidm_selected = 0;
    vid.modenum = 0;
    M_StartControlPanel();
    M_SetupNextMenu(&OP_VideoModeDef);
  }
};

TEST_F(VideoModes, SevenModesMakeColumnsOfThreeThreeAndOne) {
  FillModes(7);
  EXPECT_EQ(vidm_column_size, 3);
  struct Step {
    INT32 key, selected;
  };
  // The columns hold modes 0 to 2, 3 to 5 and 6 alone. A step right adds 3, so from 5 it would
  // reach 8 and is held at 6, and down from 6 returns to 0.
  const Step steps[] = {
      {KEY_RIGHTARROW, 3}, {KEY_RIGHTARROW, 6}, {KEY_RIGHTARROW, 0},  // the third column wraps to the first
      {KEY_LEFTARROW, 6},  {KEY_UPARROW, 5},     {KEY_RIGHTARROW, 6},  // clamped to the last mode
      {KEY_DOWNARROW, 0},
  };
  for (const Step &s : steps) {
    Key(s.key);
    EXPECT_EQ(vidm_selected, s.selected) << "after key " << s.key;
  }
}

TEST_F(VideoModes, ANewModeIsTriedAndTheOldOneComesBackAfter525Tics) {
  FillModes(4);
  Key(KEY_DOWNARROW);
  Key(KEY_ENTER);
  EXPECT_EQ(vidm_testingmode, 525);
  // Storing the number plus one leaves 0 free to mean that no change is wanted.
  EXPECT_EQ(setmodeneeded, 2);  // mode 1, asked for as its number + 1
  setmodeneeded = 0;             // the display switched
  vid.modenum = 1;
  // One tic short of the limit, to show that the old mode is not asked for early. The next call is
  // the 525th.
  for (INT32 i = 0; i < 524; i++) M_Ticker();
  EXPECT_EQ(setmodeneeded, 0);
  M_Ticker();
  EXPECT_EQ(setmodeneeded, 1);  // back to mode 0
  EXPECT_EQ(vidm_testingmode, 0);
}

TEST_F(VideoModes, EnterDuringTheTestKeepsTheModeAndEscapeGoesBack) {
  FillModes(4);
  Key(KEY_DOWNARROW);
  Key(KEY_ENTER);
  // Cleared as the display would do after switching, so a later value can only come from the key
  // that follows.
  setmodeneeded = 0;
  Key(KEY_ENTER);
  EXPECT_EQ(vidm_testingmode, 0);
  EXPECT_EQ(setmodeneeded, 0);
  Key(KEY_DOWNARROW);
  Key(KEY_ENTER);
  setmodeneeded = 0;
  Key(KEY_ESCAPE);
  EXPECT_EQ(vidm_testingmode, 0);
  // vid.modenum was never changed in this test, so the mode to return to is still 0, asked for as
  // 0 + 1.
  EXPECT_EQ(setmodeneeded, 1);
}

TEST_F(VideoModes, AnEmptyListSaysSoAndKeysDoNothing) {
  FillModes(0);
  // The column size is 0 here as well, so a key that stepped or wrapped by the list's size would
  // have nothing to work with.
  for (INT32 key : {KEY_RIGHTARROW, KEY_LEFTARROW, KEY_DOWNARROW, KEY_ENTER}) Key(key);
  EXPECT_EQ(vidm_selected, 0);
  EXPECT_EQ(vidm_testingmode, 0);
  M_ClearMenus(false);
  // Without a display there are no modes: the menu says so.
  M_StartControlPanel();
  const std::string said = consolecapture::CaptureStderr([] { M_VideoModeMenu(0); });
  // A machine with a display may fill the list, and then there is no message to look for.
  if (vidm_nummodes == 0) {
    EXPECT_EQ(currentMenu, &MessageDef);
    EXPECT_NE(said.find("No video modes"), std::string::npos);
  }
}

// ---- Fog colour ----

TEST_F(OptionMenus, TheFogColourKeepsTheLastSixDigits) {
  struct Case {
    const char *start, *typed, *result;
  };
  // A digit pushes the text left and drops the first: after 1234567 the six left are 234567. Two
  // backspaces on AAAAAA push zeros in from the left, with the z between them ignored, and give
  // 00AAAA.
  const Case cases[] = {
      {"000000", "1234567", "234567"},
      {"AAAAAA", "\bz\b", "00AAAA"},  // Backspace shifts right; other keys are ignored
      {"abc", "d", "000abcd"},         // a short text is padded with zeros first
      {"", "ff", "0000ff"},
  };
  // The result of a short start is the last six of its padded copy.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    CV_Set(&cv_grfogcolor, c.start);
    M_StartControlPanel();
    M_SetupNextMenu(&OP_OpenGLFogDef);
    // Row 1 is the colour, which takes typed characters directly without Enter.
    itemOn = 1;
    for (const char *k = c.typed; *k; k++) Key(*k == '\b' ? KEY_BACKSPACE : *k);
    // A seven-character result loses its first character, so 000abcd stands for 00abcd, the six
    // characters the variable should hold.
    const std::string expected = std::strlen(c.result) > 6 ? std::string(c.result).substr(1) : c.result;
    EXPECT_EQ(std::string(cv_grfogcolor.string), expected);
    M_ClearMenus(false);
  }
}

// ---- Sound ----

TEST_F(OptionMenus, TheSoundTogglesFlipTheirSwitchAndSaySo) {
  struct Case {
    const char *item;
    boolean *flag;
    const char *off, *on;
  };
  const Case cases[] = {
      {"Toggle SFX", &sound_disabled, "SFX Disabled", "SFX Enabled"},
      {"Toggle Digital Music", &digital_disabled, "Digital Music Disabled", "Digital Music Enabled"},
      {"Toggle MIDI Music", &music_disabled, "MIDI Music Disabled", "MIDI Music Enabled"},
  };
  // Saved and set to zero, so the outcome does not depend on the values they had before the test.
  const INT32 keepnosound = nosound, keepdig = nodigimusic, keepmidi = nomidimusic;
  nosound = nodigimusic = nomidimusic = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    *c.flag = false;
    // The flag starts out false, so the first Enter disables and the second enables, which brings
    // the flag back to where it began.
    for (const char *expect : {c.off, c.on}) {
      Select(OP_SoundOptionsDef, c.item);
      Key(KEY_ENTER);
      ASSERT_EQ(currentMenu, &MessageDef);
      // Found at position 0 means the message begins with this text, and whatever follows it is
      // not checked.
      EXPECT_EQ(std::string(MessageDef.menuitems[0].text).find(expect), 0u);
      M_ClearMenus(false);
    }
    EXPECT_FALSE(*c.flag);
  }
  nosound = keepnosound, nodigimusic = keepdig, nomidimusic = keepmidi;
}

// ---- Erasing data ----

TEST_F(OptionMenus, ErasingNeedsAYesAndErasesOnlyWhatWasChosen) {
  struct Case {
    const char *item;
    INT32 answer;
    bool recordsgone, secretsgone;
  };
  // Both N and Escape refuse, while Y and Enter agree. The two agreeing rows choose different
  // items, so each also shows that the other kind of data survives.
  const Case cases[] = {
      {"Erase Record Data", 'n', false, false},
      {"Erase Record Data", KEY_ESCAPE, false, false},
      {"Erase Record Data", 'y', true, false},
      {"Erase Secrets Data", KEY_ENTER, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.answer));
    // The data is set up again for every row, because an earlier row may have erased it.
    G_AllocMainRecordData(0);
    mainrecords[0]->score = 1234;
    mapvisited[0] = MV_VISITED;
    Select(OP_EraseDataDef, c.item);
    Key(KEY_ENTER);
    ASSERT_EQ(currentMenu, &MessageDef);
    Key(c.answer);
    // A record that was freed and one that was zeroed both count as gone.
    EXPECT_EQ(mainrecords[0] == nullptr || mainrecords[0]->score == 0, c.recordsgone);
    EXPECT_EQ(mapvisited[0] == 0, c.secretsgone);
    M_ClearMenus(false);
  }
}

// ---- Secrets and the checklist ----

class Extras : public OptionMenus {
 protected:
  void SetUp() override {
    OptionMenus::SetUp();
    // Every test starts with an empty table, so entries it did not add cannot appear in the menus
    // or shift their rows.
    for (unlockable_t &u : unlockables) u = unlockable_t{};
  }
  void TearDown() override {
    for (unlockable_t &u : unlockables) u = unlockable_t{};
    OptionMenus::TearDown();
  }
  // Puts one entry in the table and cuts a name that is too long. The condition set defaults to 1,
  // since an entry with set 0 is left out of the checklist.
  static void Unlockable(INT32 i, const char *name, UINT16 height, INT16 type, bool unlocked, UINT8 set = 1) {
    unlockable_t &u = unlockables[i];
    std::snprintf(u.name, sizeof u.name, "%s", name);
    u.height = height;
    u.type = type;
    u.unlocked = unlocked;
    u.conditionset = set;
  }
};

TEST_F(Extras, SecretsAreOrderedByHeightWithTiesInTableOrder) {
  Unlockable(0, "Credits", 40, 4, true);
  Unlockable(1, "Sound Test", 20, 3, true);
  Unlockable(2, "Header", 10, 0, false);
  Unlockable(3, "Warp", 20, 2, false);
  Unlockable(4, "Odd", 30, 7, true);      // an unlocked type the menu has no goody for
  Unlockable(5, "Pandora", 5, -3, true);  // negative types are not listed
  Unlockable(6, "Unplaced", 0, 1, true);  // height 0 is not listed
  M_StartControlPanel();
  M_SecretsMenu(0);
  ASSERT_EQ(currentMenu, &SR_MainDef);
  struct Row {
    const char *name;
    UINT16 status;
    UINT8 unlockable;
  };
  // Sorted by height the order is 10, 20, 20, 30, 40, and the two at 20 keep their table order, 1
  // before 3. A header shows as a heading although it is not unlocked, and the unknown type 7
  // shows as locked although it is.
  const Row rows[] = {
      {"Header", MI_HEADING, 2},
      {"Sound Test", MI_STRING | MI_KEYHANDLER, 1},
      {"Warp", MI_LOCKED, 3},
      {"Odd", MI_LOCKED, 4},
      {"Credits", MI_STRING | MI_CALL, 0},
  };
  for (INT32 i = 0; i < 5; i++) {
    SCOPED_TRACE(rows[i].name);
    // Row 0 belongs to the menu itself, so the entries start at row 1. The translation table has
    // no such offset: its index 0 belongs to row 1.
    EXPECT_STREQ(SR_MainDef.menuitems[i + 1].text, rows[i].name);
    EXPECT_EQ(SR_MainDef.menuitems[i + 1].status, rows[i].status);
    EXPECT_EQ(skyRoomMenuTranslations[i], rows[i].unlockable);
  }
  // The first row after the five entries must be hidden, or an unused row would show up in the
  // menu.
  EXPECT_EQ(SR_MainDef.menuitems[6].status, MI_HIDDEN);
}

TEST_F(Extras, TheSoundTestStepsOverRowsWithoutANameAndPlaysTheChosenOne) {
  Unlockable(0, "Sound Test", 20, 3, true);
  M_StartControlPanel();
  M_SecretsMenu(0);
  // The only unlockable takes row 1, and the arrow keys act on it because it is a key handler row.
  itemOn = 1;
  CV_SetValue(&cv_soundtest, 0);
  Key(KEY_RIGHTARROW);
  EXPECT_GT(cv_soundtest.value, 0);
  EXPECT_NE(S_sfx[cv_soundtest.value].name, nullptr);
  Key(KEY_LEFTARROW);
  // Stepping back returns to 0, so the start of the range can be reached as well as the named
  // rows.
  EXPECT_EQ(cv_soundtest.value, 0);
  Key(KEY_LEFTARROW);  // wraps to the last row that has a name
  EXPECT_NE(S_sfx[cv_soundtest.value].name, nullptr);
  Key(KEY_ESCAPE);
  EXPECT_EQ(currentMenu, &MainDef);
}

TEST_F(Extras, TheChecklistShowsAtMostEightNamedEntriesWithAConditionSet) {
  for (INT32 i = 0; i < 12; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "Goody %d", i);
    Unlockable(i, name, static_cast<UINT16>(10 + i), 3, false);
  }
  unlockables[1].nochecklist = 1;
  unlockables[2].conditionset = 0;
  unlockables[3].name[0] = '\0';
  INT32 entries[CHECKLIST_ROWS];
  ASSERT_EQ(M_ChecklistEntries(entries), 8);
  // Entries 1, 2 and 3 each fail one condition: the checklist mark, the condition set and the
  // name. That leaves 0 and 4 to 11, nine in all, and the limit of eight drops number 11.
  const INT32 expected[] = {0, 4, 5, 6, 7, 8, 9, 10};
  for (INT32 i = 0; i < 8; i++) EXPECT_EQ(entries[i], expected[i]);
}

// ---- Pandora's box ----

TEST_F(Extras, PandorasBoxRunsACommandOnlyForAChangedValue) {
  struct Case {
    const char *what;
    INT32 health;
    INT32 ringsstep;
    std::vector<std::string> ran;
  };
  // Health is the ring count plus one: 11 means 10 rings, so one step to the right asks for 11.
  // With health 20001 the box may show fewer rings than the player has, and that alone must not
  // count as a change.
  const Case cases[] = {
      {"unchanged", 11, 0, {}},
      {"one ring more", 11, 1, {"setrings 11"}},
      {"more rings than the box holds, unchanged", 20001, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ranCommands.clear();
    players[consoleplayer].health = c.health;
    // Lives and continues stay untouched in the box, so no setlives or setcontinues line may turn
    // up in the list.
    players[consoleplayer].lives = 3;
    players[consoleplayer].continues = 1;
    M_StartControlPanel();
    M_SetupNextMenu(&SPauseDef);
    M_PandorasBox(0);
    ASSERT_EQ(currentMenu, &SR_PandoraDef);
    itemOn = 0;
    for (INT32 i = 0; i < c.ringsstep; i++) Key(KEY_RIGHTARROW);
    // Leaving the box is the moment its values are compared and the commands run.
    Key(KEY_ESCAPE);
    EXPECT_EQ(currentMenu, &SPauseDef);
    EXPECT_EQ(ranCommands, c.ran);
    M_ClearMenus(false);
  }
}

// ---- Statistics ----

TEST_F(Extras, TheStatisticsScrollStopsAtItsLastRow) {
  const INT32 keepextra = numextraemblems;
  // Extra emblems are switched off so that the rows come from the levels alone.
  numextraemblems = 0;
  for (INT32 i = 0; i < 20; i++) {
    P_AllocMapHeader(static_cast<INT16>(i));
    std::snprintf(mapheaderinfo[i]->levelname, sizeof mapheaderinfo[i]->levelname, "Level %d", i);
    mapheaderinfo[i]->typeoflevel = TOL_SP;
    mapvisited[i] = MV_VISITED;
  }
  mapheaderinfo[3]->menuflags = LF2_HIDEINSTATS;
  M_StartControlPanel();
  M_Statistics(0);
  ASSERT_EQ(currentMenu, &SP_GameStatsDef);
  // Twenty levels less the hidden one make 19 rows. With 13 on the screen, the last scroll
  // position is 6.
  EXPECT_EQ(statsMax, 19 - 13);
  Key(KEY_ENTER);
  ASSERT_EQ(currentMenu, &SP_LevelStatsDef);
  struct Step {
    INT32 key, location;
  };
  // Up at the top stays at 0. Right moves by more than one row and is held at 6, where Down has no
  // further effect, and Left comes all the way back to 0.
  const Step steps[] = {{KEY_UPARROW, 0}, {KEY_DOWNARROW, 1}, {KEY_RIGHTARROW, 6}, {KEY_DOWNARROW, 6},
                        {KEY_LEFTARROW, 0}};
  for (const Step &s : steps) {
    Key(s.key);
    EXPECT_EQ(statsLocation, s.location);
  }
  // The visited marks are global and no fixture clears them, so they are taken back here.
  for (INT32 i = 0; i < 20; i++) mapvisited[i] = 0;
  numextraemblems = keepextra;
}

TEST_F(Extras, CombinedRecordsSumInSixtyFourBitsAndCountTheUnfinished) {
  for (INT32 i = 0; i < 3; i++) {
    P_AllocMapHeader(static_cast<INT16>(i));
    mapheaderinfo[i]->menuflags = LF2_RECORDATTACK;
    // Old records are dropped first, and map 2 gets none afterwards, so a map without any record
    // is part of the count.
    mainrecords[i].reset();
  }
  G_AllocMainRecordData(0);
  G_AllocMainRecordData(1);
  // Each score fits in 32 bits, whose limit is 4294967295, but the sum of 8000000000 does not.
  mainrecords[0]->score = 4000000000u;
  mainrecords[1]->score = 4000000000u;
  mainrecords[0]->time = 100;
  mainrecords[0]->rings = 7;
  const combinedrecords_t c = M_CombinedRecords();
  EXPECT_EQ(c.score, 8000000000ull);
  // Only map 2 lacks a score. Time and rings are set for map 0 alone, so those two count maps 1
  // and 2 as unfinished.
  EXPECT_EQ(c.unfinishedscore, 1);
  EXPECT_EQ(c.time, 100u);
  EXPECT_EQ(c.unfinishedtime, 2);
  EXPECT_EQ(c.unfinishedrings, 2);
  for (INT32 i = 0; i < 3; i++) {
    mainrecords[i].reset();
    mapheaderinfo[i]->menuflags = 0;
  }
}

// ---- Help pages ----

TEST_F(Extras, HelpPagesWrapAndTheKeysCloseThem) {
  Key(KEY_F1);
  ASSERT_EQ(currentMenu, &MISC_HelpDef);
  Key(KEY_LEFTARROW);
  // There are five pages, numbered 0 to 4, so a step left from the first lands on the last.
  EXPECT_EQ(itemOn, 4);
  Key(KEY_RIGHTARROW);
  EXPECT_EQ(itemOn, 0);
  Key(KEY_ESCAPE);
  EXPECT_FALSE(menuactive);
}

TEST_F(Extras, AHelpLumpIsShownOnlyAsARawPageOrASoundPatch) {
  // A name that matches no lump is simply not usable, and asking about it is not an error.
  EXPECT_FALSE(M_ImagePageUsable("NOSUCHPG"));
  // The pages of the base data set are usable.
  for (const char *page : {"HELPN01", "HELPN02", "HELPN03", "HELPM01", "HELPM02"})
    EXPECT_TRUE(M_ImagePageUsable(page)) << page;
}

TEST_F(Extras, HostileHelpLumpsAreSkippedWithAMessage) {
  using Bytes = std::vector<UINT8>;
  Bytes badcolumn = picturelumps::SolidPatch(320, 200, 1, 0, 0);
  // All four bytes of column 1's offset are set, which makes the largest value it can hold, or -1
  // if read as signed.
  for (INT32 i = 0; i < 4; i++) badcolumn[8 + 4 + i] = 0xFF;  // column 1 far past the end
  // A raw page is 320 x 200 = 64000 bytes, so this one lacks a single byte.
  Bytes shortraw(64000 - 1, 0);
  Bytes longpost = picturelumps::SolidPatch(4, 4, 1, 0, 0);
  longpost.resize(longpost.size() - 4);
  const struct {
    const char *name;
    Bytes lump;
    bool usable;
  } pages[] = {
      {"HELPN01", badcolumn, false},
      {"HELPN02", shortraw, false},
      {"HELPN03", Bytes{4, 0, 4}, false},
      {"HELPM01", longpost, false},
      {"HELPM02", Bytes(64000, 0), true},  // a raw page
  };
  wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
  for (const auto &p : pages) w.add(p.name, p.lump);
  const std::string path = (std::filesystem::temp_directory_path() / "test_options_menu_help.wad").string();
  ASSERT_TRUE(w.write(path));
  // The new lumps take over the names of the base pages, and the file stays loaded afterwards. The
  // test that expects the base pages to be usable must therefore run before this one.
  ASSERT_NE(W_LoadWadFile(path.c_str()), LUMP_ABSENT);
  for (const auto &p : pages) EXPECT_EQ(M_ImagePageUsable(p.name), p.usable) << p.name;
  // Every page is drawn (or skipped) without harm, a broken one noted.
  std::vector<UINT8> screen(static_cast<size_t>(vid.width) * vid.height);
  Key(KEY_F1);
  const std::string said = consolecapture::Capture([] {
    // Five steps to the right visit all five pages, four broken and one sound, and wrap round to
    // the first.
    for (INT32 i = 0; i < 5; i++) {
      if (vid.buffer) M_DrawImageDef();
      Key(KEY_RIGHTARROW);
    }
  });
  // The message comes from drawing, so it can be expected only where there was a screen buffer to
  // draw into.
  if (vid.buffer) EXPECT_NE(said.find("HELPN01"), std::string::npos);
  std::filesystem::remove(path);
}

}  // namespace
