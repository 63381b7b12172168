// The multiplayer menus driven by keys, with a test master server for the
// rooms: reaching a room and choosing it, typing an address, the player
// setup and the commands it queues (never more than one per setting, a
// typed quote included), the six orders of the server list with their
// ties, the browser's pages, and the pictures of the menus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netpack.h"
#include "g_game.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "info.h"
#include "m_multi.h"
#include "master_standin.h"
#include "mserv.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_things.h"
#include "screen.h"
#include "screen_golden.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Returning false passes the event on. With this in place of the other responders, each key gets
// through to the menu.
boolean NoResponder(event_t *) { return false; }

// The commands the menus queued, as "<name> <arg1> ...", once the buffer
// ran.
std::vector<std::string> ran;
// Brackets mark where each argument begins and ends, so a name that broke out of its quotes would
// show up as extra arguments or an extra line.
void Record() {
  std::string line = COM_Argv(0);
  for (size_t i = 1; i < COM_Argc(); i++) line += std::string(" <") + COM_Argv(i) + ">";
  ran.push_back(line);
}

void LoadLevels() {
  W_LoadWadFile((std::string(QVR2DATA_DIR) + "/zones.dta").c_str());
  W_LoadWadFile((std::string(QVR2DATA_DIR) + "/player.dta").c_str());
  R_InitColormaps();
  R_InitTranslationTables();
  // The characters with their sprites, for the setup's preview.
  R_InitSprites();
}

// Google Test runs this once before the first test, so the screen, the menus, the commands and the
// skins are shared by all of them.
class MultiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR, LoadLevels));
    M_Init();
    AddMServCommands();
    // These commands only leave a line in ran, so a test can let the menus queue "quit" or
    // "connect" without anything happening.
    for (const char *name : {"connect", "name", "skin", "color", "quit", "name2", "skin2", "color2"})
      COM_AddCommand(name, Record);
    // The setup tests expect "skin <pelko>", so slot 0 gets that name when loading has produced no
    // skin.
    if (numskins < 1) {
      skins[0] = skin_t{};
      std::snprintf(skins[0].name, sizeof skins[0].name, "pelko");
      numskins = 1;
    }
  }
};
// Initialising this at namespace scope registers the environment before the tests are run. Google
// Test takes ownership of the object and deletes it.
const auto *const env = ::testing::AddGlobalTestEnvironment(new MultiEnvironment);

class MultiMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    eventresponders.screenshot = NoResponder;
    eventresponders.cheat = NoResponder;
    eventresponders.console = NoResponder;
    eventresponders.game = NoResponder;
    // Moving the tail up to the head drops events that an earlier test left in the queue.
    eventtail = eventhead;
    menuactive = false;
    currentMenu = &MainDef;
    gamestate = GS_TITLESCREEN;
    netgame = multiplayer = false;
    ms_RoomId = -1;
    serverlistcount = 0;
    serverlistpage = 0;
    setupm_ip[0] = '\0';
    // Commands left over from an earlier test are run first and their record is thrown away after,
    // so they cannot turn up in this test's results.
    COM_BufExecute();
    ran.clear();
    Stripes();
    // A fixed counter keeps the cursor's animation at the same step in each picture compared.
    cursorAnimCounter = 8;
    // A menu can reopen on the item it was left on. The key sequences count their steps from the
    // first item, so that memory is cleared.
    for (menu_t *menu : {&MainDef, &MP_MainDef, &MP_ConnectDef, &MP_RoomDef}) menu->lastOn = 0;
  }
  void TearDown() override {
    M_ClearMenus(false);
    menuactive = false;
    currentMenu = &MainDef;
    serverlistcount = 0;
  }
  // Stripes behind the menu show its darkening (and clear the boxes drawn
  // while waiting on the network).
  static void Stripes() {
    // Rows alternate in bands of eight: 0 to 7 get colour 230, 8 to 15 get 100, and so on down the
    // screen.
    for (INT32 y = 0; y < vid.height; y++)
      std::memset(screens[0] + y * vid.width, (y / 8) % 2 ? 100 : 230, static_cast<size_t>(vid.width));
  }
  // The event is processed at once, so the menu has already reacted when the next key or check
  // comes. Only the press is sent, no release.
  static void Key(INT32 key) {
    const event_t ev{ev_keydown, key, 0, 0};
    D_PostEvent(&ev);
    D_ProcessEvents();
  }
  static void Keys(std::initializer_list<INT32> keys) {
    for (INT32 k : keys) Key(k);
  }
  static void Type(const std::string &text) {
    // The cast keeps characters above 127 from becoming negative key codes.
    for (char c : text) Key(static_cast<unsigned char>(c));
  }
  // Clearing first means the result holds only the commands queued since the buffer was last run.
  static std::vector<std::string> Run() {
    ran.clear();
    COM_BufExecute();
    return ran;
  }
};

// ---- A server list to sort and browse ----

struct Entry {
  const char *name;
  UINT32 ping;
  UINT8 players, maxplayers, gametype, modified, cheats;
};

// Writes the entries as raw info bytes, the form in which the sort and the browser read them, and
// replaces the whole list.
void Fill(const std::vector<Entry> &entries) {
  serverlistcount = 0;
  for (const Entry &e : entries) {
    serverlistentry_t &s = serverlist[serverlistcount];
    std::memset(&s, 0, sizeof s);
    // Nodes count from 1, so the 23rd entry is node 23, which the connect command in the paging
    // test relies on.
    s.node = static_cast<UINT8>(serverlistcount + 1);
    s.info[0] = VERSION;
    s.info[2] = e.players;
    s.info[3] = e.maxplayers;
    s.info[4] = e.gametype;
    s.info[5] = e.modified;
    s.info[6] = e.cheats;
    // The ping takes four bytes from offset 10, lowest first: 50 becomes 50, 0, 0, 0.
    for (int i = 0; i < 4; i++) s.info[10 + i] = static_cast<UINT8>(e.ping >> (8 * i));
    std::snprintf(reinterpret_cast<char *>(s.info + 18), SERVERNAME_FIELD, "%s", e.name);
    serverlistcount++;
  }
}

std::string Order() {
  std::string names;
  for (INT32 i = 0; i < serverlistcount; i++) {
    if (i) names += ",";
    names += reinterpret_cast<const char *>(serverlist[i].info + 18);
  }
  return names;
}

// ---- Rooms ----

TEST_F(MultiMenu, KeysReachTheRoomMenuAndChooseRoomThree) {
  master::Standin ms;
  ms.SetRooms({{2, "Room Two", "Second"}, {3, "Room Three", "The third room"}});
  CV_Set(&cv_masterserver, ms.Address().c_str());
  // With no menu open, Escape opens the main menu; Down and Enter then take its second item.
  Keys({KEY_ESCAPE, KEY_DOWNARROW, KEY_ENTER});
  ASSERT_EQ(currentMenu, &MP_MainDef);
  Keys({KEY_DOWNARROW, KEY_ENTER});
  ASSERT_EQ(currentMenu, &MP_ConnectDef);
  EXPECT_EQ(itemOn, 0);
  Key(KEY_ENTER);
  ASSERT_EQ(currentMenu, &MP_RoomDef) << "rooms were not listed";
  // The first room stands at item 1, so the second is item 2, and the item after the last room is
  // hidden.
  EXPECT_STREQ(MP_RoomDef.menuitems[2].text, "Room Three");
  EXPECT_EQ(MP_RoomDef.menuitems[3].status, MI_HIDDEN);
  Keys({KEY_DOWNARROW, KEY_DOWNARROW});
  Stripes();
  M_Drawer();
  screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, "multi_rooms");
  Key(KEY_ENTER);
  // The room comes from the id the master sent, not from the row: the cursor is on item 2 and the
  // id is 3.
  EXPECT_EQ(ms_RoomId, 3);
  EXPECT_EQ(currentMenu, &MP_ConnectDef);
  EXPECT_TRUE(ms.WaitFor(210, 1, std::chrono::seconds(1)));
  CV_Set(&cv_masterserver, cv_masterserver.defaultvalue);
}

// ---- Joining by address ----

TEST_F(MultiMenu, AddressEntryTakesFifteenDigitsAndDotsAndEnterConnects) {
  Keys({KEY_ESCAPE, KEY_DOWNARROW, KEY_ENTER, KEY_DOWNARROW, KEY_DOWNARROW, KEY_ENTER});
  ASSERT_EQ(currentMenu, &MP_ConnectIPDef);
  Type("192.168.100.2001x");
  Key(KEY_DEL);
  EXPECT_STREQ(setupm_ip, "192.168.100.200");
  Key(KEY_ENTER);
  EXPECT_FALSE(menuactive);
  EXPECT_EQ(Run(), std::vector<std::string>{"connect <192.168.100.200>"});
}

TEST_F(MultiMenu, AddressEntryKeysEachDoTheirOwnThing) {
  // The second Backspace meets an empty field and must leave it empty. In the next row the codes
  // 210, 207, 211 and 209 type 0, 1, the full stop and 3.
  const struct {
    std::vector<INT32> keys;
    const char *address;
  } cases[] = {
      {{'1', KEY_BACKSPACE, KEY_BACKSPACE, '2'}, "2"},
      {{210, 207, 211, 209}, "01.3"},   // the keypad's digits and full stop
      {{202, 206, 'a', ' ', '"', ';'}, ""},  // keypad minus and plus, letters, quotes
  };
  for (const auto &c : cases) {
    setupm_ip[0] = '\0';
    M_StartControlPanel();
    M_SetupNextMenu(&MP_ConnectIPDef);
    for (INT32 k : c.keys) Key(k);
    EXPECT_STREQ(setupm_ip, c.address);
    M_ClearMenus(false);
  }
}

// ---- Player setup ----

TEST_F(MultiMenu, SetupQueuesTheTrimmedNameTheSkinAndTheColourOnEscape) {
  Keys({KEY_ESCAPE, KEY_DOWNARROW, KEY_ENTER});
  for (int i = 0; i < 4; i++) Key(KEY_DOWNARROW);
  Key(KEY_ENTER);
  ASSERT_EQ(currentMenu, &MP_PlayerSetupDef);
  Type("Ann  ");
  Key(KEY_DEL);
  // The spaces stay in the field while it is edited and go only when the name is queued, as the
  // last check of this test shows.
  EXPECT_STREQ(setupm_name, "Ann  ");
  // Colours run from 1 to 25 and wrap both ways. From 1, Left gives 25 and Right returns to 1; the
  // last Left leaves 25 to be queued.
  setupm_fakecolor = 1;
  Keys({KEY_DOWNARROW, KEY_LEFTARROW});
  EXPECT_EQ(setupm_fakecolor, 25);
  Key(KEY_RIGHTARROW);
  EXPECT_EQ(setupm_fakecolor, 1);
  Key(KEY_LEFTARROW);
  Key(KEY_ESCAPE);
  EXPECT_EQ(currentMenu, &MP_MainDef);
  EXPECT_EQ(Run(), (std::vector<std::string>{"name <Ann>", "skin <pelko>", "color <25>"}));
}

TEST_F(MultiMenu, ATypedQuoteCannotEndTheNameAndStartAnotherCommand) {
  M_StartControlPanel();
  M_SetupNextMenu(&MP_MainDef);
  M_SetupMultiPlayer2(0);
  Type("x\";quit;\"");
  Key(KEY_ESCAPE);
  const std::vector<std::string> commands = Run();
  ASSERT_EQ(commands.size(), 3u);
  // The typed quotes are gone and the semicolons stay inside the single argument, so no "quit" of
  // its own is recorded.
  EXPECT_EQ(commands[0], "name2 <x;quit;>");
  EXPECT_EQ(commands[1], "skin2 <pelko>");
  // Finding the text at position 0 makes this a prefix test, as the colour's number does not
  // matter here.
  EXPECT_EQ(commands[2].rfind("color2 <", 0), 0u);
  // Nothing but a name is ever queued between the quotes.
  EXPECT_FALSE(M_QueueQuotedCommand("name", "a\";quit;\""));
  EXPECT_FALSE(M_QueueQuotedCommand("name", "a\nquit"));
  EXPECT_TRUE(Run().empty());
}

TEST_F(MultiMenu, SetupLeftUnchangedStillSendsSkinAndColour) {
  M_StartControlPanel();
  M_SetupMultiPlayer(0);
  Key(KEY_ESCAPE);
  const std::vector<std::string> commands = Run();
  // An untouched name is not sent, so two commands remain instead of three.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "skin <pelko>");
}

// ---- Sorting and browsing ----

TEST_F(MultiMenu, SixSortsWithTheirTies) {
  // The values are chosen to collide: beta and alpha share ping 50 and 3 players, beta and gamma
  // share 8 places, and alpha and gamma share gametype 1.
  const std::vector<Entry> list = {
      {"beta", 50, 3, 8, 2, 0, 1},
      {"alpha", 50, 3, 4, 1, 1, 0},
      {"gamma", 10, 5, 8, 1, 0, 0},
      {"delta", 90, 1, 16, 0, 0, 0},
  };
  // Ties go by name, ascending for Ping, Least Players and Gametype, and descending for the other
  // three. For Max Players, delta has 16, then gamma comes before beta at 8, and alpha is last
  // with 4.
  const struct {
    const char *sort;
    const char *order;
  } cases[] = {
      {"Ping", "gamma,alpha,beta,delta"},
      {"Modified State", "delta,gamma,beta,alpha"},
      {"Most Players", "gamma,beta,alpha,delta"},  // ties by name descending
      {"Least Players", "delta,alpha,beta,gamma"},
      {"Max Players", "delta,gamma,beta,alpha"},
      {"Gametype", "delta,alpha,gamma,beta"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sort);
    // The list is filled anew for each sort, so the order left by the previous one cannot
    // influence the ties.
    Fill(list);
    CV_Set(&cv_serversort, c.sort);
    M_SortServerList();
    EXPECT_EQ(Order(), c.order);
  }
  CV_Set(&cv_serversort, "Ping");
}

TEST_F(MultiMenu, TwentyThreeServersMakeThreePages) {
  std::vector<Entry> list;
  // An Entry holds only a pointer to its name, so the texts need storage that outlasts each pass
  // of the loop.
  static char names[23][24];
  for (int i = 0; i < 23; i++) {
    std::snprintf(names[i], sizeof names[i], "Server %02d", i + 1);
    list.push_back({names[i], static_cast<UINT32>(20 + i), static_cast<UINT8>(i % 9), 8, static_cast<UINT8>(i % 3),
                    static_cast<UINT8>(i == 1), static_cast<UINT8>(i == 2)});
  }
  Fill(list);
  M_StartControlPanel();
  M_SetupNextMenu(&MP_ConnectDef);
  itemOn = 2;
  M_Drawer();
  screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, "multi_browser");
  // Pages hold 11 servers, so 23 make pages of 11, 11 and 1, numbered 0 to 2. A further Right
  // stays on page 2.
  Keys({KEY_RIGHTARROW, KEY_RIGHTARROW});
  EXPECT_EQ(serverlistpage, 2);
  Key(KEY_RIGHTARROW);
  EXPECT_EQ(serverlistpage, 2);
  M_Drawer();
  // The last page shows one server: its slot is selectable, the next not.
  EXPECT_EQ(MP_ConnectDef.menuitems[4].status, MI_STRING);
  EXPECT_EQ(MP_ConnectDef.menuitems[5].status & MI_KINDMASK, MI_SPACE);
  // A refresh that empties the list after the frame: Enter on the slot
  // does nothing.
  serverlistcount = 0;
  // Item 4 is the first server slot. On page 2 it stands for index 2 * 11 + 0 = 22, which lies
  // past the end of the emptied list.
  itemOn = 4;
  Key(KEY_ENTER);
  EXPECT_TRUE(menuactive);
  EXPECT_TRUE(Run().empty());
  // Only the count was changed, so the entries are still in place. With 23 restored, the same
  // Enter reaches index 22 and connects to node 23.
  serverlistcount = 23;
  Key(KEY_ENTER);
  EXPECT_EQ(Run(), std::vector<std::string>{"connect <node> <23>"});
}

TEST_F(MultiMenu, ThePreviewWalksTheStateChainAndSkipsFramesTheSkinLacks) {
  M_StartControlPanel();
  M_SetupMultiPlayer(0);
  const state_t *first = multi_state;
  bool moved = false;
  // The preview advances as frames are drawn, and sixty frames are enough for it to leave its
  // first state.
  for (int i = 0; i < 60; i++) {
    M_Drawer();
    moved = moved || multi_state != first;
  }
  EXPECT_TRUE(moved);
  // A skin with fewer frames than the state names draws no picture, and a
  // skin without a sprite none at all.
  const spritedef_t kept = skins[setupm_fakeskin].spritedef;
  // Nothing is compared here: the check is that drawing copes with zero frames and then with a
  // null frame table. The kept sprite is put back because the skins are shared with the other
  // tests.
  skins[setupm_fakeskin].spritedef.numframes = 0;
  M_Drawer();
  skins[setupm_fakeskin].spritedef.spriteframes = nullptr;
  M_Drawer();
  skins[setupm_fakeskin].spritedef = kept;
}

// ---- Pictures ----

TEST_F(MultiMenu, TheMultiplayerMenuPicture) {
  M_StartControlPanel();
  M_SetupNextMenu(&MP_MainDef);
  M_Drawer();
  screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, "multi_main");
}

TEST_F(MultiMenu, ThePlayerSetupPicture) {
  CV_Set(&cv_masterserver, cv_masterserver.defaultvalue);
  M_StartControlPanel();
  M_SetupMultiPlayer(0);
  // The name, the second row and five steps of colour are set by keys, so the picture also depends
  // on the editing working.
  Type("Ann");
  Key(KEY_DOWNARROW);
  for (int i = 0; i < 5; i++) Key(KEY_RIGHTARROW);
  M_Drawer();
  screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, "multi_setup");
}

}  // namespace
