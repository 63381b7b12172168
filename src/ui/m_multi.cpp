// The multiplayer menus: hosting a game (networked or split screen),
// browsing the servers of the local network or of a master-server room,
// joining one by Enter or by a typed address, and the server list's sort.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_netpack.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_metal.h"
#include "i_system.h"
#include "i_video.h"
#include "m_menu_internal.h"
#include "m_misc.h"
#include "m_multi.h"
#include "mserv.h"
#include "r_main.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"

namespace {

// Status words shared by the tables below. M_DrawConnectMenu also switches the server rows between
// CALL and EMPTYSLOT while the game runs.
constexpr UINT16 CALL = MI_STRING | MI_CALL;              // 0x20
constexpr UINT16 VAR = MI_STRING | MI_CVAR;               // 0x28
constexpr UINT16 KEYS = MI_STRING | MI_KEYHANDLER;        // 0x24
constexpr UINT16 TEXTVAR = MI_STRING | MI_CVAR | MI_CV_STRING;  // 0x428
constexpr UINT16 START = MI_WHITESTRING | MI_CALL;        // 0x30
constexpr UINT16 EMPTYSLOT = MI_STRING | MI_SPACE;        // 0x2A

// Servers on one page of the browser, and the first slot's item.
constexpr INT32 SERVERS_PER_PAGE = 11;
// The four control rows of MP_ConnectMenu come before the servers. Adding a control there means
// raising this and extending the mp_connect enum.
constexpr INT32 FIRST_SLOT = 4;
// M_RoomMenu writes one row for each listed room, so this must not be smaller than NUM_LIST_ROOMS.
constexpr INT32 ROOM_SLOTS = 17;
constexpr size_t MAX_ADDRESS = 15;

void M_StartServerMenu(INT32 choice);
void M_ConnectMenu(INT32 choice);
void M_ConnectIPMenu(INT32 choice);
void M_StartSplitServerMenu(INT32 choice);
void M_StartServer(INT32 choice);
void M_RoomMenu(INT32 choice);
void M_HandleServerPage(INT32 key);
void M_Connect(INT32 choice);
void M_HandleConnectIP(INT32 key);
void M_ChooseRoom(INT32 choice);
boolean M_CancelConnect();
void M_DrawConnectMenu();
void M_DrawConnectIPMenu();
void M_DrawRoomMenu();

menuitem_t MP_MainMenu[] = {
    {CALL, nullptr, "HOST GAME", M_StartServerMenu, 10},
    {CALL, nullptr, "JOIN GAME (Search)", M_ConnectMenu, 30},
    {CALL, nullptr, "JOIN GAME (Specify IP)", M_ConnectIPMenu, 40},
    {CALL, nullptr, "TWO PLAYER GAME", M_StartSplitServerMenu, 60},
    {CALL, nullptr, "SETUP PLAYER 1", M_SetupMultiPlayer, 80},
    {CALL, nullptr, "SETUP PLAYER 2", M_SetupMultiPlayer2, 90},
};

// The enum below names these rows by position, and M_DrawServerMenu uses it to place the room's
// name, so both must keep the same order.
menuitem_t MP_ServerMenu[] = {
    {VAR, nullptr, "Game Type", &cv_newgametype, 10},
    {CALL, nullptr, "Room...", M_RoomMenu, 20},
    {TEXTVAR, nullptr, "Server Name", &cv_servername, 30},
    {VAR, nullptr, "Level", &cv_nextmap, 80},
    {START, nullptr, "Start", M_StartServer, 130},
};
enum { mp_server_gametype = 0, mp_server_room, mp_server_name, mp_server_level, mp_server_start };

menuitem_t MP_SplitServerMenu[] = {
    {VAR, nullptr, "Game Type", &cv_newgametype, 10},
    {VAR, nullptr, "Level", &cv_nextmap, 80},
    {START, nullptr, "Start", M_StartServer, 130},
};

enum { mp_connect_room = 0, mp_connect_sort, mp_connect_page, mp_connect_refresh };
// The eleven server rows carry no text of their own; M_DrawConnectMenu writes over them. Their
// offsets, 44 and then 12 more each, must match the positions worked out there, or the cursor and
// the names drift apart.
menuitem_t MP_ConnectMenu[] = {
    {CALL, nullptr, "Room...", M_RoomMenu, 4},
    {VAR, nullptr, "Sort By", &cv_serversort, 12},
    {KEYS, nullptr, "Page", M_HandleServerPage, 20},
    {CALL, nullptr, "Refresh", M_Refresh, 28},
    {EMPTYSLOT, nullptr, "", M_Connect, 44},
    {EMPTYSLOT, nullptr, "", M_Connect, 56},
    {EMPTYSLOT, nullptr, "", M_Connect, 68},
    {EMPTYSLOT, nullptr, "", M_Connect, 80},
    {EMPTYSLOT, nullptr, "", M_Connect, 92},
    {EMPTYSLOT, nullptr, "", M_Connect, 104},
    {EMPTYSLOT, nullptr, "", M_Connect, 116},
    {EMPTYSLOT, nullptr, "", M_Connect, 128},
    {EMPTYSLOT, nullptr, "", M_Connect, 140},
    {EMPTYSLOT, nullptr, "", M_Connect, 152},
    {EMPTYSLOT, nullptr, "", M_Connect, 164},
};

menuitem_t MP_ConnectIPMenu[] = {
    {KEYS, nullptr, "  IP Address:", M_HandleConnectIP, 0},
};

// Only the offline row is given here. M_RoomMenu fills the others before it opens the menu.
menuitem_t MP_RoomMenu[1 + ROOM_SLOTS] = {
    {CALL, nullptr, "<Offline Mode>", M_ChooseRoom, 9},
};

}  // namespace

// The row counts of these menus are written by hand and must follow the tables: a count too high
// makes the menu run past the end, one too low hides the last rows.
menu_t MP_MainDef = {"M_MULTI", 6, &MainDef, MP_MainMenu, M_DrawGenericMenu, 60, 40, 0, nullptr};
menu_t MP_ServerDef = {"M_MULTI", 5, &MP_MainDef, MP_ServerMenu, M_DrawServerMenu, 27, 40, 0, nullptr};
menu_t MP_SplitServerDef = {"M_MULTI", 3, &MP_MainDef, MP_SplitServerMenu, M_DrawServerMenu, 27, 40, 0, nullptr};
menu_t MP_ConnectDef = {"M_MULTI", 15, &MP_MainDef, MP_ConnectMenu, M_DrawConnectMenu, 27, 24, 0, M_CancelConnect};
menu_t MP_ConnectIPDef = {"M_MULTI", 1, &MP_MainDef, MP_ConnectIPMenu, M_DrawConnectIPMenu, 27, 40, 0,
                          M_CancelConnect};
// The previous menu given here is just a start: M_RoomMenu replaces it with the menu the list was
// opened from.
menu_t MP_RoomDef = {"M_MULTI", 1 + ROOM_SLOTS, &MP_MainDef, MP_RoomMenu, M_DrawRoomMenu, 27, 32, 0, nullptr};

// Counts from 0; the page label adds 1. It goes back to 0 whenever the list is fetched again.
INT32 serverlistpage = 0;
INT32 localservercount = 0;
// Holds the typed address with one byte for the terminator. It keeps its text when the menu
// closes, so a later visit starts from the last address.
char setupm_ip[MAX_ADDRESS + 1];
// The ids as they were when the room menu was built, in the order of its rows, so a choice can be
// turned into an id by position.
INT32 roomIds[NUM_LIST_ROOMS];
INT32 menuRoomIndex = 0;

// The value goes between quotes into the console buffer. A quote or a newline in it would end the
// argument early and let the rest run as a further command, so such a value is refused whole, with
// false returned and nothing queued.
boolean M_QueueQuotedCommand(const char *command, const char *value) {
  for (const char *c = value; *c; c++) {
    // Where char is signed, a byte above 127 would be negative and fall under the test for control
    // characters: 0xE9 would be -23 and not 233.
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (ch == '"' || ch < 32 || ch == 127) return false;
  }
  COM_BufAddText(va("%s \"%s\"\n", command, value));
  return true;
}

namespace {

// Shows a box with a message and presents the frame at once, before a
// wait on the network.
void PresentBox(INT32 x, INT32 y, INT32 columns, INT32 lines, const char *first, INT32 firsty, const char *second,
                INT32 secondy) {
  // Without a renderer there is no screen to draw on, and the caller simply goes on to its wait.
  if (rendermode == render_none) return;
  M_DrawTextBox(x, y, columns, lines);
  V_DrawCenteredString(BASEVIDWIDTH / 2, firsty, 0, first);
  if (second) V_DrawCenteredString(BASEVIDWIDTH / 2, secondy, 0, second);
  I_OsPolling();
  I_UpdateNoBlit();
  if (rendermode == render_soft) I_FinishUpdate();
}

// The chosen room's name, "<Offline Mode>" or the hint on the item.
const char *RoomText(bool onitem) {
  if (ms_RoomId <= 0) return onitem ? "<Select to change>" : "<Offline Mode>";
  if (onitem) return "<Select to change>";
  // The index was stored when the room was chosen and the list may have been fetched again since,
  // so the entry is checked before its name is used.
  if (menuRoomIndex >= 0 && menuRoomIndex < NUM_LIST_ROOMS && room_list[menuRoomIndex].valid)
    return room_list[menuRoomIndex].name;
  return "<Offline Mode>";
}

// ---- Hosting ----

void M_StartServerMenu(INT32) {
  levellistmode = LLM_CREATESERVER;
  M_PrepareLevelSelect();
  // Opening the host menu drops a room chosen earlier, so a game is offline unless a room is
  // picked on this visit.
  ms_RoomId = -1;
  M_SetupNextMenu(&MP_ServerDef);
}

void M_StartSplitServerMenu(INT32) {
  levellistmode = LLM_CREATESERVER;
  M_PrepareLevelSelect();
  M_SetupNextMenu(&MP_SplitServerDef);
}

// Serves both the network and the split-screen menu and tells them apart by currentMenu, which is
// why that is read first and the menus are closed last. Both take the map and game type from the
// same two variables.
void M_StartServer(INT32) {
  const bool split = currentMenu == &MP_SplitServerDef;
  if (!split) netgame = true;
  multiplayer = true;
  cv_debug = 0;
  if (demoplayback) G_StopDemo();
  if (metalrecording) G_StopMetalRecording();
  if (split) {
    paused = false;
    SV_StartSinglePlayerServer();
    // The change handler is called by hand because the flag is set directly, and only when it
    // really changes.
    if (!splitscreen) {
      splitscreen = true;
      SplitScreen_OnChange();
    }
    D_MapChange(cv_nextmap.value, cv_newgametype.value, false, 1, 1, false, false);
  } else {
    D_MapChange(cv_nextmap.value, cv_newgametype.value, false, 1, 1, false, false);
    COM_BufAddText("dummyconsvar 1\n");
  }
  M_ClearMenus(true);
}

// ---- Browsing ----

void M_ConnectMenu(INT32) {
  // The menu is set up before the refresh, which shows its own box and waits for the network. The
  // cursor is placed on the room row after M_SetupNextMenu, so that this choice is the one that
  // holds.
  serverlistpage = 0;
  M_SetupNextMenu(&MP_ConnectDef);
  itemOn = mp_connect_room;
  M_Refresh(0);
}

INT32 PageCount() {
  // Rounds up: 11 servers fill one page and 12 need two. An empty list gives 0, raised to 1 below
  // so that the label reads "1 of 1".
  const INT32 pages = (serverlistcount + SERVERS_PER_PAGE - 1) / SERVERS_PER_PAGE;
  return pages < 1 ? 1 : pages;
}

// This row takes its keys itself, so leaving the menu and moving up or down have to be passed on
// here. Enter turns the page like the right arrow, and both ends stop without wrapping round.
void M_HandleServerPage(INT32 key) {
  switch (key) {
    case KEY_BACKSPACE:
    case KEY_ESCAPE:
      if (currentMenu->prevMenu)
        M_SetupNextMenu(currentMenu->prevMenu);
      else
        M_ClearMenus(true);
      return;
    case KEY_ENTER:
    case KEY_RIGHTARROW:
      S_StartSound(nullptr, sfx_menu1);
      if (serverlistpage + 1 < PageCount()) serverlistpage++;
      return;
    case KEY_LEFTARROW:
      S_StartSound(nullptr, sfx_menu1);
      if (serverlistpage > 0) serverlistpage--;
      return;
    case KEY_UPARROW:
      S_StartSound(nullptr, sfx_menu1);
      M_PrevOpt();
      return;
    case KEY_DOWNARROW:
      S_StartSound(nullptr, sfx_menu1);
      M_NextOpt();
      return;
    default: return;
  }
}

void M_Connect(INT32 choice) {
  // The list may have changed since the frame that showed the slot.
  const INT32 index = serverlistpage * SERVERS_PER_PAGE + choice - FIRST_SLOT;
  // The choice is a row number, so the control rows are taken off and the pages before are added:
  // row 6 on the second page is 11 + 6 - 4 = entry 13. An entry that has gone by now is ignored.
  if (choice < FIRST_SLOT || index < 0 || index >= serverlistcount) return;
  M_ClearMenus(false);
  COM_BufAddText(va("connect node %d\n", serverlist[index].node));
}

boolean M_CancelConnect() {
  D_CloseConnection();
  return true;
}

// The game type's name from the "newgametype" list.
const char *GametypeName(INT32 type) {
  // The list ends with a row whose name is null. A server may report a type this game does not
  // have, and it is then listed as "Unknown".
  if (const CV_PossibleValue_t *row = cv_newgametype.PossibleValue)
    for (; row->strvalue; row++)
      if (row->value == type) return row->strvalue;
  return "Unknown";
}

void M_DrawConnectMenu() {
  const INT32 x = currentMenu->x, y = currentMenu->y;
  // All the slots are emptied in each frame and only those with a server are opened again below,
  // so a list that has become shorter leaves no row that can still be chosen. The generic drawing
  // comes last and sees the new statuses.
  for (INT32 i = FIRST_SLOT; i < FIRST_SLOT + SERVERS_PER_PAGE; i++) MP_ConnectMenu[i].status = EMPTYSLOT;

  V_DrawRightAlignedString(BASEVIDWIDTH - x, y + MP_ConnectMenu[mp_connect_room].alphaKey, V_YELLOWMAP,
                           RoomText(itemOn == mp_connect_room));
  V_DrawRightAlignedString(BASEVIDWIDTH - x, y + MP_ConnectMenu[mp_connect_page].alphaKey, V_YELLOWMAP,
                           va("%u of %d", static_cast<unsigned>(serverlistpage + 1), PageCount()));
  V_DrawFill(1, y + 40, BASEVIDWIDTH - 1, 1, 0);

  if (serverlistcount <= 0) V_DrawString(x, y + 44, 0, "No servers found");
  for (INT32 i = 0; i < SERVERS_PER_PAGE; i++) {
    const INT32 index = serverlistpage * SERVERS_PER_PAGE + i;
    if (index >= serverlistcount) break;
    MP_ConnectMenu[FIRST_SLOT + i].status = CALL;
    const UINT8 *info = serverlist[index].info;
    INT32 flags = V_ALLOWLOWERCASE;
    if (itemOn == FIRST_SLOT + i) flags |= V_YELLOWMAP;
    // Byte 2 is the number of players and byte 3 the limit, so a full server is drawn faded. It
    // can still be chosen.
    if (info[2] >= info[3]) flags |= V_50TRANS;
    char name[SERVERNAME_FIELD];
    // The name field comes from the server and need not be terminated, so it is copied and its
    // last byte is overwritten with a zero.
    std::memcpy(name, info + 18, sizeof name);
    name[sizeof name - 1] = '\0';
    const INT32 top = y + 44 + 12 * i;
    V_DrawString(x, top, flags, name);
    // The ping is stored with its lowest byte first: bytes 44, 1, 0, 0 give 44 + 256 = 300.
    // Putting it together by bytes works for any alignment and byte order.
    const UINT32 ping = UINT32{info[10]} | (UINT32{info[11]} << 8) | (UINT32{info[12]} << 16) |
                        (UINT32{info[13]} << 24);
    V_DrawSmallString(x, top + 8, flags, va("Ping: %u", ping));
    V_DrawSmallString(x + 46, top + 8, flags, va("Players: %02d/%02d", info[2], info[3]));
    V_DrawSmallString(x + 112, top + 8, flags, va("Gametype: %s", GametypeName(info[4])));
    if (info[5]) V_DrawSmallString(x + 202, top + 8, flags, "Mod");
    if (info[6]) V_DrawSmallString(x + 222, top + 8, flags, "Cheats");
  }
  localservercount = serverlistcount;
  M_DrawGenericMenu();
}

// ---- Rooms ----

void M_RoomMenu(INT32) {
  // The box is presented before the request, since the menu does not draw again until the answer
  // is in.
  PresentBox(52, 90, 25, 3, "Fetching room info...", 100, "Please wait.", 112);
  // The argument tells whether the rooms are wanted for hosting or for browsing. On a failure the
  // player stays in the present menu.
  if (GetRoomsList(currentMenu == &MP_ServerDef) < 0) return;
  if (const char *newer = GetMODVersion()) {
    M_StartMessage(va("A new update is available for QVR2.\nPlease visit qvr2.net to download it.\n\n"
                      "You are using version: %s\nThe newest version is: %s\n\n"
                      "This update is required for online\nplay using the Master Server.\n"
                      "You will not be able to connect to\nthe Master Server until you update to\n"
                      "the newest version of the game.\n\n(Press a key)\n",
                      "v2.1.8", newer),
                   nullptr, MM_NOTHING);
    return;
  }
  // Every room row is hidden first, so rooms of an earlier and longer list do not remain. The
  // offsets go on from the offline row at 9: row 1 at 18, row 2 at 27.
  for (INT32 i = 1; i <= ROOM_SLOTS; i++)
    MP_RoomMenu[i] = {MI_HIDDEN, nullptr, nullptr, M_ChooseRoom, static_cast<UINT16>(9 + 9 * i)};
  for (INT32 i = 0; i < NUM_LIST_ROOMS && room_list[i].valid && room_list[i].name[0]; i++) {
    MP_RoomMenu[i + 1].status = CALL;
    // The row points at the name inside room_list and has no copy of it, so the text follows
    // whatever that list holds.
    MP_RoomMenu[i + 1].text = room_list[i].name;
    roomIds[i] = room_list[i].id;
  }
  // Rooms can be opened from the host menu or from the browser. M_ChooseRoom goes back through
  // this field and also learns from it whether a refresh is due.
  MP_RoomDef.prevMenu = currentMenu;
  M_SetupNextMenu(&MP_RoomDef);
}

void M_ChooseRoom(INT32 choice) {
  // Row 0 is the offline row and gives -1; row n stands for entry n - 1 of the list.
  if (choice <= 0 || choice > NUM_LIST_ROOMS) {
    ms_RoomId = -1;
  } else {
    ms_RoomId = roomIds[choice - 1];
    menuRoomIndex = choice - 1;
  }
  serverlistpage = 0;
  menu_t *back = MP_RoomDef.prevMenu;
  M_SetupNextMenu(back);
  // Only the browser shows servers, so only there does a new room call for a new search.
  if (back == &MP_ConnectDef) M_Refresh(0);
}

void M_DrawRoomMenu() {
  M_DrawGenericMenu();
  V_DrawString(currentMenu->x - 16, currentMenu->y, V_YELLOWMAP, "Select a room");
  M_DrawTextBox(144, 24, 20, 20);
  const char *text = "Don't connect to the Master Server.";
  // The offline row has no entry in the list, so index 0 must be ruled out before 1 is taken off.
  if (itemOn > 0 && itemOn <= NUM_LIST_ROOMS && room_list[itemOn - 1].valid) text = room_list[itemOn - 1].motd;
  V_DrawString(152, 32, V_ALLOWLOWERCASE, V_WordWrap(0, 160, V_ALLOWLOWERCASE, text));
}

// ---- Joining by address ----

void M_ConnectIPMenu(INT32) { M_SetupNextMenu(&MP_ConnectIPDef); }

void M_DrawConnectIPMenu() {
  M_DrawGenericMenu();
  V_DrawString(128, 40, V_MONOSPACE, setupm_ip);
  // The underscore stands just behind the typed text and blinks, being drawn only while the
  // animation counter is at most 3.
  if (itemOn == 0 && cursorAnimCounter <= 3)
    V_DrawCharacter(128 + V_StringWidth(setupm_ip, V_MONOSPACE), 40, '_' | 0x80, false);
}

// The character an address key types, or 0.
char AddressCharacter(INT32 key) {
  if ((key >= '0' && key <= '9') || key == '.') return static_cast<char>(key);
  // The keypad's digits and its full stop ("KEYPAD -" and "KEYPAD +" are
  // not part of an address).
  static constexpr struct {
    INT32 key;
    char c;
  } keypad[] = {{210, '0'}, {207, '1'}, {208, '2'}, {209, '3'}, {203, '4'}, {204, '5'},
                {205, '6'}, {199, '7'}, {200, '8'}, {201, '9'}, {211, '.'}};
  for (const auto &k : keypad)
    if (k.key == key) return k.c;
  // M_HandleConnectIP takes 0 as a key to ignore.
  return 0;
}

void M_HandleConnectIP(INT32 key) {
  const size_t length = std::strlen(setupm_ip);
  switch (key) {
    case KEY_ENTER:
      S_StartSound(nullptr, sfx_menu1);
      // The menus are closed first, then the command is queued. It runs only when the console
      // buffer is next worked through, so the box stands on the screen until then.
      M_ClearMenus(true);
      M_QueueQuotedCommand("connect", setupm_ip);
      PresentBox(56, 88, 24, 2, "Connecting to server...", 100, nullptr, 0);
      return;
    case KEY_ESCAPE:
      if (currentMenu->prevMenu)
        M_SetupNextMenu(currentMenu->prevMenu);
      else
        M_ClearMenus(true);
      return;
    case KEY_BACKSPACE:
      if (length) {
        S_StartSound(nullptr, sfx_menu1);
        setupm_ip[length - 1] = '\0';
      }
      return;
    default: break;
  }
  const char c = AddressCharacter(key);
  // At 15 characters further keys are dropped. The last one allowed goes to index 14 and its
  // terminator to index 15, the end of the array.
  if (!c || length >= MAX_ADDRESS) return;
  S_StartSound(nullptr, sfx_menu1);
  setupm_ip[length] = c;
  setupm_ip[length + 1] = '\0';
}

// ---- Sorting ----

const UINT8 *Info(const void *entry) { return static_cast<const serverlistentry_t *>(entry)->info; }
// The names lie in fields of fixed size that may lack a terminator, so the comparison stops at the
// end of the field.
INT32 NameOrder(const void *a, const void *b) {
  return std::strncmp(reinterpret_cast<const char *>(Info(a) + 18), reinterpret_cast<const char *>(Info(b) + 18),
                      SERVERNAME_FIELD);
}
UINT32 Ping(const void *e) {
  const UINT8 *i = Info(e);
  return UINT32{i[10]} | (UINT32{i[11]} << 8) | (UINT32{i[12]} << 16) | (UINT32{i[13]} << 24);
}
// Ascending by key, names ascending on a tie.
template <typename Key>
INT32 Ascending(const void *a, const void *b, Key key) {
  // The keys are compared and not subtracted: pings are unsigned, and 10 - 20 would wrap round to
  // a huge positive number.
  const auto ka = key(a), kb = key(b);
  if (ka != kb) return ka < kb ? -1 : 1;
  return NameOrder(a, b);
}
// Descending by key, names descending on a tie.
template <typename Key>
INT32 Descending(const void *a, const void *b, Key key) {
  return Ascending(b, a, key);
}

int ServerListEntryComparator_time(const void *a, const void *b) { return Ascending(a, b, Ping); }
int ServerListEntryComparator_modified(const void *a, const void *b) {
  // The modified flag weighs more than the cheat flag. With flags of 0 or 1 the order is neither,
  // cheats only, modified only, both.
  return Ascending(a, b, [](const void *e) { return Info(e)[5] * 2 + Info(e)[6]; });
}
int ServerListEntryComparator_numberofplayer(const void *a, const void *b) {
  // Fullest servers first; the reverse version below puts the emptiest first.
  return Descending(a, b, [](const void *e) { return Info(e)[2]; });
}
int ServerListEntryComparator_numberofplayer_reverse(const void *a, const void *b) {
  return Ascending(a, b, [](const void *e) { return Info(e)[2]; });
}
int ServerListEntryComparator_maxplayer(const void *a, const void *b) {
  return Descending(a, b, [](const void *e) { return Info(e)[3]; });
}
int ServerListEntryComparator_gametype(const void *a, const void *b) {
  return Ascending(a, b, [](const void *e) { return Info(e)[4]; });
}

}  // namespace

// The host menu, the split-screen menu and the pause menu's level change share this drawer. Only
// the first has a room row, so only there is the room's name written.
void M_DrawServerMenu() {
  M_DrawGenericMenu();
  if (currentMenu == &MP_ServerDef)
    V_DrawRightAlignedString(BASEVIDWIDTH - currentMenu->x, currentMenu->y + MP_ServerMenu[mp_server_room].alphaKey,
                             V_YELLOWMAP, RoomText(itemOn == mp_server_room));
  M_DrawLevelPicture(cv_nextmap.value, 240, 160);
}

void M_Refresh(INT32) {
  PresentBox(52, 90, 25, 3, "Searching for servers...", 100, "Please wait.", 112);
  // A room id above 0 asks the master server for that room; 0 or -1 searches without it. The old
  // page may not exist in the new list, so the browser returns to the first.
  CL_UpdateServerList(ms_RoomId > 0, ms_RoomId);
  serverlistpage = 0;
}

void M_SortServerList() {
  // The position of each function is the value of cv_serversort that selects it, so the order must
  // follow that variable's list, and the limit of 6 below must follow the length of this table.
  static int (*const comparators[])(const void *, const void *) = {
      ServerListEntryComparator_time,           ServerListEntryComparator_modified,
      ServerListEntryComparator_numberofplayer, ServerListEntryComparator_numberofplayer_reverse,
      ServerListEntryComparator_maxplayer,      ServerListEntryComparator_gametype,
  };
  const INT32 sort = cv_serversort.value;
  if (sort < 0 || sort >= 6 || serverlistcount <= 1) return;
  // qsort promises no order for entries that compare equal, so servers with the same key and the
  // same name may change places from one sort to the next.
  std::qsort(serverlist, static_cast<size_t>(serverlistcount), sizeof serverlist[0], comparators[sort]);
}
