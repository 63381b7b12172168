// The menu system as a player drives it: events through the event queue,
// the commands the menus queue read back from the command buffer, the
// message box's measures, the level lists on headers made for the test,
// and the save-slot screen's reading of slot files.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_saveslot.h"
#include "g_state.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_config.h"
#include "m_extras.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_things.h"
#include "scratch_dir.h"
#include "w_wad.h"
#include "z_zone.h"

namespace fs = std::filesystem;

namespace {

// Declines the event, as the answer of the screenshot, cheat, console and game responders, so a
// key the menu lets through ends here without effect.
boolean NoResponder(event_t *) { return false; }

// What a test changed of the game's globals, put back afterwards.
struct GameGlobals {
  // The members copy the globals when the object is made, so it has to be declared before the test
  // changes any of them.
  boolean netgame_ = netgame, multiplayer_ = multiplayer, server_ = server, serverrunning_ = serverrunning;
  gamestate_t gamestate_ = gamestate;
  INT16 gamemap_ = gamemap, gametype_ = gametype, cursaveslot_ = cursaveslot;
  // Being a destructor, this also runs when a failed ASSERT or a skip leaves the test body early.
  ~GameGlobals() {
    netgame = netgame_;
    multiplayer = multiplayer_;
    server = server_;
    serverrunning = serverrunning_;
    gamestate = gamestate_;
    gamemap = gamemap_;
    gametype = gametype_;
    cursaveslot = cursaveslot_;
  }
};

// The common fixture. SetUpTestSuite builds the zone, the command buffer, the skins and the first
// map header, which then live on through all tests; SetUp and TearDown reset only the menu, event
// and command state. A test that changes a skin, a header or an unlockable has to put it back
// itself.
class Menus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    // The derived fixtures LevelLists and SaveSlots inherit this function and gtest calls it for
    // each suite, so the flag keeps the zone and the menus from being initialised again under live
    // pointers.
    if (done) return;
    done = true;
    Z_Init();
    COM_Init();
    M_Init();
    // The first level's lump (the start map must have one) and three skins.
    const std::string data = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
    // A data file that cannot be loaded is no failure here: tests that start a level look at this
    // flag and skip themselves.
    loaded = W_LoadWadFile((data + "zones.dta").c_str()) != LUMP_ABSENT;
    const char *names[] = {"pelko", "rulta", "drov"};
    for (INT32 i = 0; i < 3; i++) {
      // Character entry i names skin i, so M_ChoosePlayer(1) means "rulta", skin 1. The preferred
      // colours are 5, 6 and 7, all different, so a test can tell whose colour was taken.
      skins[i] = skin_t{};
      std::snprintf(skins[i].name, sizeof skins[i].name, "%s", names[i]);
      skins[i].prefcolor = static_cast<UINT8>(5 + i);
      std::snprintf(description[i].skinname, sizeof description[i].skinname, "%s", names[i]);
    }
    numskins = 3;
    // Headers are indexed from zero: index 0 is map 1, the map that spstage_start names below.
    P_AllocMapHeader(0);
    std::snprintf(mapheaderinfo[0]->levelname, sizeof mapheaderinfo[0]->levelname, "Ring Valley");
    mapheaderinfo[0]->actnum = 1;
    mapheaderinfo[0]->typeoflevel = TOL_SP | TOL_COOP;
    spstage_start = 1;
    std::snprintf(timeattackfolder, sizeof timeattackfolder, "main");
  }

  void SetUp() override {
    eventresponders.screenshot = NoResponder;
    eventresponders.cheat = NoResponder;
    eventresponders.console = NoResponder;
    eventresponders.game = NoResponder;
    // Moving the tail up to the head empties the queue, so no event left by an earlier test is
    // handled with this test's first key.
    eventtail = eventhead;
    menuactive = false;
    currentMenu = &MainDef;
    shiftdown = false;
    // Commands still waiting are run first and the buffer is then emptied, so that Queued() shows
    // only what the test itself caused.
    COM_BufExecute();
    com_text.cursize = 0;
    gameconfig_loaded = 0;
  }
  void TearDown() override {
    menuactive = false;
    // Several tests set up menus that are local variables. Pointing back to MainDef keeps
    // currentMenu from outliving them.
    currentMenu = &MainDef;
    com_text.cursize = 0;
  }

  // Posts one event and handles the queue at once, so the effect can be checked on return. A press
  // is not followed by a release: a test that holds Shift has to send the key-up itself.
  static void Key(INT32 key, bool down = true) {
    const event_t ev{down ? ev_keydown : ev_keyup, key, 0, 0};
    D_PostEvent(&ev);
    D_ProcessEvents();
  }
  static void Keys(std::initializer_list<INT32> keys) {
    for (INT32 k : keys) Key(k);
  }
  // The text is taken by its length, cursize, and does not rely on a closing zero in the buffer.
  static std::string Queued() { return std::string(com_text.data, com_text.cursize); }
  static INT32 ItemNamed(const menu_t &menu, const char *text) {
    for (INT32 i = 0; i < menu.numitems; i++)
      if (menu.menuitems[i].text && !std::strcmp(menu.menuitems[i].text, text)) return i;
    return -1;
  }

  static inline bool loaded = false;
};

// ---- Opening, closing and moving ----

TEST_F(Menus, EscapeOpensTheMainMenuAndClosingWritesTheConfigurationAtOnce) {
  // A quote in the user's directory once broke the configuration's save.
  const fs::path dir = fs::path(scratch::Dir()) / "home \"quoted\"";
  // A quotation mark inside the path would end a quoted argument early if the path were passed
  // through a console command, hence a directory name with two of them.
  fs::create_directories(dir);
  std::snprintf(configfile, sizeof configfile, "%s", (dir / "config.cfg").c_str());
  gameconfig_loaded = 1;

  Key(KEY_ESCAPE);
  ASSERT_TRUE(menuactive);
  EXPECT_EQ(currentMenu, &MainDef);
  EXPECT_EQ(itemOn, 1) << "the cursor starts on \"1  player\"";
  // The file must not exist while the menu is open, or its presence after the second Escape would
  // prove nothing.
  EXPECT_FALSE(fs::exists(dir / "config.cfg"));

  Key(KEY_ESCAPE);
  EXPECT_FALSE(menuactive);
  EXPECT_TRUE(fs::exists(dir / "config.cfg"));
  // The command buffer is not run in between, so the file above can only come from a direct write;
  // a queued "saveconfig" would have been written later.
  EXPECT_EQ(Queued().find("saveconfig"), std::string::npos) << Queued();
}

TEST_F(Menus, TheCursorWrapsAndSkipsSpaceItems) {
  Key(KEY_ESCAPE);
  // The cases below rest on this: with item 0 hidden, Up from item 1 passes 0 and wraps to 4, and
  // Down from 4 passes 0 and lands on 1.
  ASSERT_EQ(MainDef.menuitems[main_secrets].status, MI_HIDDEN) << "no secret is unlocked";
  const struct {
    INT16 from;
    INT32 key;
    INT16 to;
  } cases[] = {
      {1, KEY_UPARROW, 4},    // past the hidden "Secrets" to the last item
      {4, KEY_DOWNARROW, 1},  // from the last item round to the first shown
      {2, KEY_DOWNARROW, 3},
      {3, KEY_UPARROW, 2},
  };
  for (const auto &c : cases) {
    itemOn = c.from;
    Key(c.key);
    EXPECT_EQ(itemOn, c.to) << c.from << " " << c.key;
  }
  // Keys the menu does not use are eaten all the same.
  eventresponders.game = [](event_t *) -> boolean {
    // Takes the place of NoResponder for one key, so that a key the menu passes on is reported
    // instead of being lost silently.
    ADD_FAILURE() << "a key reached the game with the menu open";
    return true;
  };
  Key('q');
  eventresponders.game = NoResponder;
}

TEST_F(Menus, AMenuComesBackToItsLastItemWithinItsItems) {
  menuitem_t items[3] = {{MI_STRING, nullptr, "a", nullptr, 0},
                         {MI_GREYED, nullptr, "b", nullptr, 0},
                         {MI_STRING, nullptr, "c", nullptr, 0}};
  // The stored item, lastOn, is 9 in a menu of three, so the cursor has to be brought down to
  // index 2 before it is used.
  menu_t menu = {nullptr, 3, nullptr, items, nullptr, 0, 0, 9, nullptr};
  menu_t *const was = currentMenu;
  M_SetupNextMenu(&menu);
  EXPECT_EQ(itemOn, 2) << "beyond the items: the last one";
  // Item 1 is greyed. The search for a replacement starts from the top and gives item 0, not the
  // next usable item, 2.
  menu.lastOn = 1;
  currentMenu = was;
  M_SetupNextMenu(&menu);
  EXPECT_EQ(itemOn, 0) << "on a space item: the first item that is not one";

  // With no item to stop on, both the search in M_SetupNextMenu and the step in M_NextOpt must end
  // after going round once; a loop that waits for a usable item would hang here.
  menuitem_t spaces[2] = {{MI_GREYED, nullptr, "x", nullptr, 0}, {MI_HIDDEN, nullptr, "y", nullptr, 0}};
  menu_t allspace = {nullptr, 2, nullptr, spaces, nullptr, 0, 0, 1, nullptr};
  currentMenu = was;
  M_SetupNextMenu(&allspace);
  EXPECT_EQ(itemOn, 1) << "all space items: the stored item";
  M_NextOpt();
  EXPECT_EQ(itemOn, 1) << "and the cursor cannot leave it";
}

// ---- Text entry ----

consvar_t cv_menutext = {"menutesttext", "", 0, nullptr};

TEST_F(Menus, TextEntryTakesPrintableCharactersUpTo31AndShiftedOnes) {
  static bool registered = false;
  // The variable is registered once per process, even if gtest repeats the test. It stands at
  // namespace scope because the console still knows it after the test ends.
  if (!registered) CV_RegisterVar(&cv_menutext);
  registered = true;
  CV_Set(&cv_menutext, "");
  menuitem_t items[1] = {{MI_STRING | MI_CVAR | MI_CV_STRING, nullptr, "Name", &cv_menutext, 0}};
  menu_t menu = {nullptr, 1, nullptr, items, nullptr, 0, 0, 0, nullptr};
  // Typed keys reach the item only while the menu is active, so the menu is opened before the
  // test's own menu replaces the main one.
  Key(KEY_ESCAPE);
  M_SetupNextMenu(&menu);

  Key(KEY_BACKSPACE);
  EXPECT_STREQ(cv_menutext.string, "") << "Backspace on an empty text";
  EXPECT_EQ(currentMenu, &menu) << "Backspace is eaten";
  // Of 40 presses the first 31 are kept and the last 9 dropped; the Backspace that follows must
  // then leave 30.
  for (INT32 i = 0; i < 40; i++) Key('a');
  EXPECT_EQ(std::strlen(cv_menutext.string), 31u);
  Key(KEY_BACKSPACE);
  EXPECT_EQ(std::strlen(cv_menutext.string), 30u);

  CV_Set(&cv_menutext, "");
  const struct {
    bool shift;
    INT32 key;
    const char *text;
  } cases[] = {
      {false, 'a', "a"}, {true, 'a', "A"}, {true, '1', "!"}, {false, ' ', " "},
      {false, KEY_DEL, ""},  // DEL is no character
      {false, 200, ""},      // nor is a keypad key
  };
  for (const auto &c : cases) {
    CV_Set(&cv_menutext, "");
    // Shift travels as an event of its own and stays in force until its key-up, so it is released
    // before the next case.
    if (c.shift) Key(KEY_LSHIFT);
    Key(c.key);
    if (c.shift) Key(KEY_LSHIFT, false);
    EXPECT_STREQ(cv_menutext.string, c.text) << c.key << (c.shift ? " with Shift" : "");
  }
  EXPECT_FALSE(shiftdown);
}

// ---- Message boxes and the quit question ----

TEST_F(Menus, F10AsksToQuitAndNLeavesTheQuestion) {
  Key(KEY_F10);
  ASSERT_TRUE(menuactive);
  ASSERT_EQ(currentMenu, &MessageDef);
  EXPECT_EQ(MessageMenu[0].alphaKey, MM_YESNO);
  bool known = false;
  // The test does not fix which question is chosen, so the text is compared with the whole table.
  for (const char *q : quitmsg) known |= !std::strcmp(MessageMenu[0].text, q);
  EXPECT_TRUE(known) << MessageMenu[0].text;
  Key('x');
  EXPECT_EQ(currentMenu, &MessageDef) << "other keys leave the question up";
  Key('n');
  EXPECT_EQ(currentMenu, &MainDef);
  EXPECT_TRUE(menuactive);
}

TEST_F(Menus, AMessageOverAMessageReturnsToTheMainMenu) {
  M_StartMessage("first\n", nullptr, MM_NOTHING);
  EXPECT_EQ(MessageDef.prevMenu, &MainDef) << "opened over the entry menu";
  // At this point the current menu is the message box itself. If that were noted as the menu to
  // return to, closing the box would lead back into it.
  M_StartMessage("second\n", nullptr, MM_NOTHING);
  EXPECT_EQ(MessageDef.prevMenu, &MainDef);
  EXPECT_STREQ(MessageMenu[0].text, "second\n");
  Key(' ');
  EXPECT_EQ(currentMenu, &MainDef);
}

TEST_F(Menus, AMessageWritesItsTextToTheDebugFileAsItIs) {
  const std::string path = scratch::Dir() + "/debugfile.txt";
  debugfile = std::fopen(path.c_str(), "w");
  ASSERT_NE(debugfile, nullptr);
  // The text holds conversion marks on purpose. Used as a format string, %s and %n would read and
  // write through arguments that were not passed; written as plain text, the marks come out
  // unchanged.
  M_StartMessage("kicked: %s%n%d\n", nullptr, MM_NOTHING);
  // Closing flushes the text before it is read back, and the pointer is cleared so that later
  // messages do not write to a closed file.
  std::fclose(debugfile);
  debugfile = nullptr;
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "kicked: %s%n%d\n");
}

TEST_F(Menus, MessageBoxesAreSizedByTheirLinesWithinTheirCaps) {
  const std::string longword(300, 'w');
  std::string longline;
  // This makes 300 characters. Eight words take 8 * 5 = 40 columns, or 39 without the last blank,
  // so 60 words fill seven lines of eight and one of four: 8 lines, 39 wide.
  for (INT32 i = 0; i < 60; i++) longline += "word ";
  std::string manylines;
  for (INT32 i = 0; i < 200; i++) manylines += "line\n";
  manylines += "last";
  const struct {
    std::string text;
    INT32 lines, width;
  } cases[] = {
      {quitmsg[0], 7, 24},   // the longest quit question
      {quitmsg[6], 3, 28},
      {"one", 1, 3},
      {"", 1, 0},
      {"trailing\n", 2, 8},
      {longword, 1, MESSAGE_MAXWIDTH},      // no blank to wrap at: capped
      {longline, 8, 39},                    // wrapped at blanks to the screen's width
      {manylines, 201, 4},
  };
  for (const auto &c : cases) {
    M_StartMessage(c.text.c_str(), nullptr, MM_NOTHING);
    EXPECT_EQ(messagesize.lines, c.lines) << c.text;
    EXPECT_EQ(messagesize.width, c.width) << c.text;
    // The box is centred with 8 pixels to a character: "one" gives x = (304 - 24) / 2 = 140 and y
    // = (200 - 8) / 2 = 96. A box taller than the screen starts above it: 201 lines give y = -704.
    EXPECT_EQ(MessageDef.x, (304 - c.width * 8) / 2) << c.text;
    EXPECT_EQ(MessageDef.y, (200 - 8 * c.lines) / 2) << c.text;
  }
  std::string hundreds;
  // A line break at the end opens another, empty line, as "trailing\n" shows above, so 400 breaks
  // would count as 401 lines without the cap.
  for (INT32 i = 0; i < 400; i++) hundreds += "\n";
  EXPECT_EQ(M_MeasureMessage(hundreds.c_str()).lines, MESSAGE_MAXLINES);
}

// ---- Level lists ----

class LevelLists : public Menus {
 protected:
  // Maps 900.. get headers of their own: listed, hidden, locked, visited.
  static constexpr INT32 FIRST = 900;
  void SetUp() override {
    Menus::SetUp();
    // Map numbers start at 1 and the header table at 0, so map 900 has index 899. Hence the "- 1"
    // wherever a test map is looked up here.
    for (INT32 i = 0; i < 6; i++) P_AllocMapHeader(static_cast<INT16>(FIRST - 1 + i));
    auto header = [](INT32 map) { return mapheaderinfo[map - 1]; };
    for (INT32 i = 0; i < 6; i++) std::snprintf(header(FIRST + i)->levelname, 22, "Test %d", i);
    header(FIRST)->typeoflevel = TOL_COOP;                  // co-op, level select 2
    header(FIRST)->levelselect = 2;
    header(FIRST + 1)->typeoflevel = TOL_MATCH;             // match, hidden
    header(FIRST + 1)->menuflags = LF2_HIDDEN;
    header(FIRST + 2)->typeoflevel = TOL_MATCH | TOL_TAG;   // locked
    // The number refers to unlockables[5], which the tests switch to lock or open map 902.
    header(FIRST + 2)->unlockrequired = 5;
    header(FIRST + 2)->menuflags = LF2_RECORDATTACK | LF2_NOVISITNEEDED;
    header(FIRST + 2)->levelselect = 2;
    header(FIRST + 3)->menuflags = LF2_RECORDATTACK;        // record attack once visited
    header(FIRST + 3)->typeoflevel = TOL_CTF;
    header(FIRST + 4)->menuflags = LF2_ZELKINATTACK | LF2_NOVISITNEEDED;
    header(FIRST + 4)->levelselect = 2;
    // The other fields of this map would admit it in each mode tested, so the missing title alone
    // must keep it out.
    header(FIRST + 5)->levelname[0] = '\0';                 // no title: never
    header(FIRST + 5)->typeoflevel = 0xFFFF;
    header(FIRST + 5)->menuflags = LF2_RECORDATTACK | LF2_ZELKINATTACK | LF2_NOVISITNEEDED;
    header(FIRST + 5)->levelselect = 2;
    unlockables[5].unlocked = false;
    mapvisited[FIRST + 3 - 1] = 0;
  }
  void TearDown() override {
    for (INT32 i = 0; i < 6; i++) {
      // The grades hang on the header, so they go before the header is freed. The pointer is then
      // cleared, so that the map counts as having no header in later tests.
      P_DeleteGrades(static_cast<INT16>(FIRST - 1 + i));
      Z_Free(mapheaderinfo[FIRST - 1 + i]);
      mapheaderinfo[FIRST - 1 + i] = nullptr;
    }
    mapvisited[FIRST + 3 - 1] = 0;
    unlockables[5].unlocked = false;
    levellistmode = LLM_CREATESERVER;
    Menus::TearDown();
  }
  // Which of the six test maps the list shows, as a string of 0 and 1.
  static std::string Listed(INT32 mode, INT32 gt, INT32 list = 0) {
    // The mode and the list number are globals that M_CanShowLevelInList reads, so they are set
    // before it is asked. Character i of the result stands for map 900 + i.
    levellistmode = mode;
    maplistoption = list;
    std::string out;
    for (INT32 i = 0; i < 6; i++) out += M_CanShowLevelInList(FIRST - 1 + i, gt) ? '1' : '0';
    return out;
  }
};

TEST_F(LevelLists, EachModeListsItsLevels) {
  EXPECT_EQ(Listed(LLM_CREATESERVER, GT_COOP), "100000");
  EXPECT_EQ(Listed(LLM_CREATESERVER, GT_MATCH), "000000") << "hidden and locked maps are not offered";
  EXPECT_EQ(Listed(LLM_CREATESERVER, GT_CTF), "000100");
  EXPECT_EQ(Listed(LLM_CREATESERVER, GT_TEAMMATCH), Listed(LLM_CREATESERVER, GT_MATCH));
  // Maps 900, 902, 904 and 905 belong to list 2, but 902 is still locked and 905 has no title,
  // which leaves the first and the fifth.
  EXPECT_EQ(Listed(LLM_LEVELSELECT, -1, 2), "100010");
  EXPECT_EQ(Listed(LLM_RECORDATTACK, -1), "000000") << "locked, and not visited";
  EXPECT_EQ(Listed(LLM_ZELKINATTACK, -1), "000010");
  // Unlocking opens map 902 and the visit opens map 903, which lacks LF2_NOVISITNEEDED. The lists
  // below gain just these two.
  unlockables[5].unlocked = true;
  mapvisited[FIRST + 3 - 1] = 1;
  EXPECT_EQ(Listed(LLM_CREATESERVER, GT_TAG), "001000");
  EXPECT_EQ(Listed(LLM_LEVELSELECT, -1, 2), "101010");
  EXPECT_EQ(Listed(LLM_RECORDATTACK, -1), "001100");
  // Out of the table: never.
  EXPECT_FALSE(M_CanShowLevelInList(-1, GT_COOP));
  // NUMMAPS is one past the last index, so it has to be turned down before the header table is
  // read.
  EXPECT_FALSE(M_CanShowLevelInList(NUMMAPS, GT_COOP));
}

TEST_F(LevelLists, LevelSelectStartsOnTheFirstListedLevelOrSaysThereIsNone) {
  levellistmode = LLM_LEVELSELECT;
  maplistoption = 2;
  EXPECT_TRUE(M_PrepareLevelSelect());
  EXPECT_EQ(cv_nextmap.value, FIRST);
  // One step from 900 passes 901 and 903, which are not in list 2, and 902, which is locked, and
  // stops at 904.
  CV_AddValue(&cv_nextmap, 1);
  EXPECT_EQ(cv_nextmap.value, FIRST + 4) << "stepping skips the maps the list does not show";
  // No test map is in list 77. The function then returns false and leaves the variable on map 1
  // instead of the former choice.
  maplistoption = 77;
  EXPECT_FALSE(M_PrepareLevelSelect());
  EXPECT_EQ(cv_nextmap.value, 1);
}

TEST_F(LevelLists, LevelSelectWithoutASaveSlotStartsUnsaved) {
  GameGlobals kept;
  if (!loaded) GTEST_SKIP() << "the data set is not built";
  // A level of the first select list that can be started: the first level.
  mapheaderinfo[0]->levelselect = 1;
  for (INT16 slot : {-1, -2}) {
    cursaveslot = slot;
    Key(KEY_ESCAPE);
    M_LoadGameLevelSelect(0);
    ASSERT_EQ(currentMenu, &SP_LevelSelectDef);
    ASSERT_EQ(cv_nextmap.value, 1);
    M_LevelSelectWarp(1);
    EXPECT_EQ(currentMenu, &SP_PlayerDef) << slot << ": character select, no saved game loaded";
    EXPECT_EQ(cursaveslot, -1);
    EXPECT_TRUE(fromlevelselect);
    // Closes the menus so that the next round's Escape opens them again; with a menu up, Escape
    // would go back or close instead.
    M_ClearMenus(false);
  }
  mapheaderinfo[0]->levelselect = 0;
}

// ---- The single-player menus ----

TEST_F(Menus, ANewGameStartsTheFirstLevelWithTheChosenCharacter) {
  if (!loaded) GTEST_SKIP() << "the data set is not built";
  GameGlobals kept;
  // Leftovers of an earlier game: the new game has to clear lastmapsaved and gamecomplete but keep
  // the chosen slot.
  cursaveslot = 4;
  startmap = 1;
  lastmapsaved = 1;
  gamecomplete = true;
  Key(KEY_ESCAPE);
  M_ChoosePlayer(0);
  EXPECT_FALSE(menuactive);
  EXPECT_NE(Queued().find("dummyconsvar 1\n"), std::string::npos) << Queued();
  EXPECT_EQ(players[consoleplayer].skin, 0);
  // The map change waits for the next tic; sent, it names MAP01 in co-op,
  // players reset, no ultimate mode and not from a level list.
  ASSERT_TRUE(mapchangepending);
  // The first byte is the length of the commands that follow, so zeroing it empties the buffer.
  localtextcmd[0] = 0;
  // The call names map 0, yet the message holds MAP01: with 2 as the delay it sends the change
  // already pending and not its own arguments.
  D_MapChange(0, 0, false, false, 2, false, false);
  // (Starting the server queues its own commands first.)
  const std::vector<UINT8> sent(localtextcmd + 1, localtextcmd + 1 + localtextcmd[0]);
  const std::vector<UINT8> mapchange = {XD_MAP, 0, GT_COOP, 'M', 'A', 'P', '0', '1', 0};
  ASSERT_GE(sent.size(), mapchange.size());
  // Only the last nine bytes are compared, since other commands may stand before them. The size
  // check above keeps the start of that range inside the vector.
  EXPECT_TRUE(std::equal(mapchange.begin(), mapchange.end(), sent.end() - static_cast<ptrdiff_t>(mapchange.size())))
      << testing::PrintToString(sent);
  localtextcmd[0] = 0;
  EXPECT_FALSE(botingame);
  EXPECT_EQ(cursaveslot, 4) << "the first level saves into the chosen slot";
  EXPECT_EQ(lastmapsaved, 0);
  EXPECT_FALSE(gamecomplete);
}

TEST_F(Menus, ACharacterMustBeLoadedAndAnUnknownCompanionIsNone) {
  if (!loaded) GTEST_SKIP() << "the data set is not built";
  GameGlobals kept;
  startmap = 1;
  const description_t saved = description[5];
  std::snprintf(description[5].skinname, sizeof description[5].skinname, "nobody");
  Key(KEY_ESCAPE);
  M_ChoosePlayer(5);
  EXPECT_EQ(currentMenu, &MessageDef);
  EXPECT_NE(std::string(MessageMenu[0].text).find("nobody"), std::string::npos);
  M_ClearMenus(false);

  // The name before the "&" is the player's and the one after it the companion's. An unknown
  // companion is dropped and the game still starts, unlike an unknown player skin.
  std::snprintf(description[5].skinname, sizeof description[5].skinname, "rulta&nobody");
  M_ChoosePlayer(5);
  EXPECT_EQ(players[consoleplayer].skin, 1);
  EXPECT_FALSE(botingame);
  EXPECT_EQ(botskin, 0);

  std::snprintf(description[5].skinname, sizeof description[5].skinname, "rulta&drov");
  M_ChoosePlayer(5);
  EXPECT_TRUE(botingame);
  // botskin holds the skin number plus one, so that 0 can mean no companion: "drov" is skin 2 and
  // is stored as 3.
  EXPECT_EQ(botskin, 3);
  EXPECT_EQ(botcolor, skins[2].prefcolor);
  // Splitting the name at the "&" must work on a copy, or a second choice of the same character
  // would lose the companion.
  EXPECT_STREQ(description[5].skinname, "rulta&drov") << "the entry is left as it was";
  description[5] = saved;
  botingame = false;
  botskin = botcolor = 0;
}

TEST_F(Menus, AStartMapWithoutALevelIsRefused) {
  GameGlobals kept;
  // A warp item of the secrets menu names its map by its unlockable's
  // variable (item n of the menu shows the unlockable noted for it).
  const unlockable_t kept_unlockable = unlockables[7];
  // The hidden item 0 puts "Warp" at item 1, whose unlockable stands in entry 0 of
  // skyRoomMenuTranslations, here number 7.
  menuitem_t warp[2] = {{MI_HIDDEN, nullptr, nullptr, nullptr, 0}, {MI_STRING, nullptr, "Warp", M_CustomWarp, 0}};
  menu_t secrets = {nullptr, 2, nullptr, warp, nullptr, 0, 0, 0, nullptr};
  skyRoomMenuTranslations[0] = 7;
  for (INT16 map : {0, -3, 1036, 500}) {
    spstage_start = map;
    Key(KEY_ESCAPE);
    M_NewGame();
    EXPECT_EQ(currentMenu, &MessageDef) << map;
    M_ClearMenus(false);

    unlockables[7].variable = map;
    Key(KEY_ESCAPE);
    M_SetupNextMenu(&secrets);
    Key(KEY_ENTER);
    EXPECT_EQ(currentMenu, &MessageDef) << "warp to " << map;
    M_ClearMenus(false);
  }
  if (loaded) {
    unlockables[7].variable = 1;
    Key(KEY_ESCAPE);
    M_SetupNextMenu(&secrets);
    Key(KEY_ENTER);
    EXPECT_EQ(currentMenu, &SP_PlayerDef) << "a warp to a real level goes on to character select";
    M_ClearMenus(false);
  }
  unlockables[7] = kept_unlockable;
  spstage_start = 1;
}

// ---- The pause menus ----

TEST_F(Menus, RetryIsOfferedWhileALifeIsLeftToSpend) {
  GameGlobals kept;
  server = serverrunning = true;
  netgame = multiplayer = false;
  gamestate = GS_LEVEL;
  gamemap = 1;
  players[consoleplayer].playerstate = PST_LIVE;
  const struct {
    INT32 lives;
    playerstate_t state;
    UINT16 status;
  } cases[] = {{3, PST_LIVE, MI_STRING}, {1, PST_LIVE, MI_GREYED}, {1, PST_DEAD, MI_STRING}, {0, PST_DEAD, MI_GREYED}};
  // A living player needs more than one life to retry, a dead one at least one: with a single life
  // left, Retry is greyed for the living and offered to the dead.
  for (const auto &c : cases) {
    players[consoleplayer].lives = static_cast<INT8>(c.lives);
    players[consoleplayer].playerstate = c.state;
    Key(KEY_ESCAPE);
    ASSERT_EQ(currentMenu, &SPauseDef);
    EXPECT_EQ(itemOn, spause_continue);
    EXPECT_EQ(SPauseDef.menuitems[spause_retry].status, c.status) << c.lives << " " << c.state;
    Key(KEY_ESCAPE);
    EXPECT_FALSE(menuactive);
  }
  players[consoleplayer] = player_t{};
}

TEST_F(Menus, SwitchMapQueuesTheMapCommandWithTheGameType) {
  GameGlobals kept;
  server = serverrunning = true;
  netgame = multiplayer = true;
  gamestate = GS_LEVEL;
  gamemap = 1;
  gametype = GT_COOP;
  Key(KEY_ESCAPE);
  ASSERT_EQ(currentMenu, &MPauseDef);
  EXPECT_EQ(itemOn, mpause_continue);
  EXPECT_EQ(MPauseDef.menuitems[mpause_switchmap].status, MI_STRING) << "the server may switch the map";
  EXPECT_EQ(MPauseDef.menuitems[mpause_scramble].status, MI_HIDDEN) << "co-op has no teams";
  Keys({KEY_UPARROW, KEY_ENTER});
  ASSERT_EQ(currentMenu, &MISC_ChangeLevelDef);
  Keys({KEY_DOWNARROW, KEY_DOWNARROW, KEY_ENTER});
  EXPECT_FALSE(menuactive);
  // The quotation marks keep the game type one argument, and the line break ends the command.
  EXPECT_NE(Queued().find("map map01 -gametype \"Co-op\"\n"), std::string::npos) << Queued();
}

// ---- Save slots ----

class SaveSlots : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    if (!loaded) GTEST_SKIP() << "the data set is not built";
    dir = scratch::Dir() + "/slots";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The doubled percent sign leaves "%u" in savegamename as the place for the slot number: slot
    // 3 becomes qvr2sav3.ssg.
    std::snprintf(savegamename, sizeof savegamename, "%s/qvr2sav%%u.ssg", dir.c_str());
  }
  // A slot file: the header, then the body the writer would make.
  static std::vector<UINT8> Slot(INT32 lives, UINT8 botskin = 0, const char *folder = "main") {
    std::vector<UINT8> f(SAVEGAME_VERSIONSIZE, 0);
    std::snprintf(reinterpret_cast<char *>(f.data()), SAVEGAME_VERSIONSIZE, "version %d", 201);
    auto u16 = [&](UINT16 v) { f.push_back(v & 0xFF), f.push_back(v >> 8); };
    // Numbers are stored low byte first. The cast to unsigned comes before the shift, so -42 is
    // written as D6 FF FF FF.
    auto s32 = [&](INT32 v) { for (INT32 i = 0; i < 4; i++) f.push_back(static_cast<UINT8>(static_cast<UINT32>(v) >> (8 * i))); };
    u16(1);
    // The bot bit tells the reader that the companion's skin and colour follow the continues.
    // Without it the end marker comes there directly.
    u16(static_cast<UINT16>(0x05 + (botskin ? SAVEGAME_BOTBIT : 0) + SAVEGAME_EMERALDOFFSET));
    for (const char *c = folder; *c; c++) f.push_back(static_cast<UINT8>(*c));
    f.push_back(0);
    f.push_back(7);  // colour
    f.push_back(1);  // skin
    s32(1234);
    s32(lives);
    s32(2);
    if (botskin) {
      f.push_back(botskin);
      f.push_back(9);
    }
    f.push_back(SAVEGAME_END);
    return f;
  }
  void Write(INT32 slot, const std::vector<UINT8> &bytes) {
    std::ofstream out(G_SaveSlotFileName(static_cast<UINT32>(slot)), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string dir;
};

TEST_F(SaveSlots, EachSlotFileReadsAsEmptyCorruptOrItsSummary) {
  std::vector<UINT8> cut = Slot(3);
  // Without its last byte, the end marker, the file is corrupt although its other fields are
  // complete.
  cut.pop_back();
  std::vector<UINT8> big = Slot(3);
  // One byte over the limit; the valid game at the start of the file must not save it.
  big.resize(SAVEGAME_MAXFILESIZE + 1, 0);
  std::vector<UINT8> oldversion = Slot(3);
  oldversion[10] = '0';  // "version 200"
  Write(0, Slot(3));
  Write(1, cut);
  Write(2, big);
  Write(3, Slot(3, 0, "other"));
  Write(4, oldversion);
  Write(5, Slot(-42));
  Write(6, Slot(3, 3));
  Write(7, Slot(3, 9));  // a companion skin that is not loaded
  M_ReadSaveStrings();
  const struct {
    INT32 slot;
    slotstatus_t status;
  } cases[] = {{0, slotstatus_t::ok},      {1, slotstatus_t::corrupt}, {2, slotstatus_t::corrupt},
               {3, slotstatus_t::corrupt}, {4, slotstatus_t::corrupt}, {5, slotstatus_t::ok},
               {6, slotstatus_t::ok},      {7, slotstatus_t::ok},      {8, slotstatus_t::empty},
               {30, slotstatus_t::empty}};
  for (const auto &c : cases) EXPECT_EQ(savegameinfo[c.slot].status, c.status) << c.slot;
  const saveinfo_t &first = savegameinfo[0];
  EXPECT_STREQ(first.levelname, "Ring Valley");
  EXPECT_STREQ(first.playername, "rulta");
  EXPECT_EQ(first.lives, 3);
  EXPECT_EQ(first.continues, 2);
  EXPECT_EQ(first.numemeralds, 5);
  // The stored -42 is read as 1 life, and the slot stays usable.
  EXPECT_EQ(savegameinfo[5].lives, 1) << "a real file with -42 lives is a game like any other";
  EXPECT_STREQ(savegameinfo[6].playername, "rulta & drov");
  // Companion 9 would be skin 8, and three skins are loaded, so the name is left out while the
  // slot still reads as ok.
  EXPECT_STREQ(savegameinfo[7].playername, "rulta");
}

TEST_F(SaveSlots, TwoLongNamesFitTheNameField) {
  std::snprintf(skins[1].name, sizeof skins[1].name, "abcdefghijklmnop");
  std::snprintf(skins[2].name, sizeof skins[2].name, "qrstuvwxyzabcdef");
  Write(0, Slot(3, 3));
  const saveinfo_t info = M_ReadSaveSlot(0);
  // The joined names take 16 + 3 + 16 = 35 characters. The field keeps the first 24, which end in
  // "qrstu".
  EXPECT_EQ(std::string(info.playername), std::string("abcdefghijklmnop & qrstuvwxyzabcdef").substr(0, 24));
  std::snprintf(skins[1].name, sizeof skins[1].name, "rulta");
  std::snprintf(skins[2].name, sizeof skins[2].name, "drov");
}

TEST_F(SaveSlots, TheSlotKeysMoveWrapDeleteAndForceWithinTheSlots) {
  Write(0, Slot(3));
  M_LoadGame(0);
  Key(KEY_ESCAPE);  // opens the menu...
  M_LoadGame(0);    // ...on the slot screen
  ASSERT_EQ(currentMenu, &SP_LoadDef);
  saveSlotSelected = 0;
  Key(KEY_UPARROW);
  EXPECT_EQ(saveSlotSelected, 30);
  Key(KEY_DOWNARROW);
  EXPECT_EQ(saveSlotSelected, 0);

  saveSlotSelected = 30;
  Key(KEY_BACKSPACE);
  EXPECT_EQ(currentMenu, &SP_LoadDef) << "the unsaved slot cannot be deleted";
  saveSlotSelected = 8;
  Key(KEY_BACKSPACE);
  EXPECT_EQ(currentMenu, &SP_LoadDef) << "nor can an empty one";
  saveSlotSelected = 0;
  Key(KEY_BACKSPACE);
  ASSERT_EQ(currentMenu, &MessageDef);
  // The answer deletes the file, and the slot's summary has to be renewed with it, or the screen
  // would go on offering a game that is gone.
  Key('y');
  EXPECT_FALSE(fs::exists(G_SaveSlotFileName(0)));
  EXPECT_EQ(savegameinfo[0].status, slotstatus_t::empty);
  EXPECT_EQ(currentMenu, &SP_LoadDef);

  // Numbers outside 0 to 30 leave the selection as it was, at slot 0; they are not moved to the
  // nearest slot.
  for (INT32 slot : {31, -1, 1000}) {
    M_ForceSaveSlotSelected(slot);
    EXPECT_EQ(saveSlotSelected, 0) << slot;
  }
  M_ForceSaveSlotSelected(29);
  EXPECT_EQ(saveSlotSelected, 29);
}

}  // namespace
