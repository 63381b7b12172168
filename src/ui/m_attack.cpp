// Record attack and Zelkin attack: the menus, the change routines that keep
// them in step with the chosen level and character, starting, retrying and
// ending runs, and the level's replay files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_level.h"
#include "g_state.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_attack.h"
#include "m_cond.h"
#include "m_fileio.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_patch.h"
#include "r_things.h"
#include "s_sound.h"
#include "screen.h"
#include "st_pics.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// The song of both menus.
constexpr UINT32 ATTACK_MUSIC = 1049;

constexpr UINT16 VAR = MI_STRING | MI_CVAR;          // 0x28
// RefreshReplayItems swaps rows between MI_HIDDEN and one of the next two: SHOWN for a row that
// calls a routine, WHITESUB for a row that opens a submenu. DrawAttackItems gives both a yellow
// label.
constexpr UINT16 SHOWN = MI_WHITESTRING | MI_CALL;   // 0x30
constexpr UINT16 WHITESUB = MI_WHITESTRING | MI_SUBMENU;

void M_ReplayItem(INT32 choice) { M_ReplayTimeAttack(choice); }

// Indexes into the table below, so both must keep the same order. ta_guest to ta_ghosts must also
// stay adjacent, because RefreshReplayItems hides and shows them as one range.
enum { ta_level = 0, ta_player, ta_guest, ta_replay, ta_ghosts, ta_start };
// The last number of a row is its distance below the menu's y: "Start" is drawn at 40 + 130 = 170.
// The three hidden rows appear once the chosen level has a replay file.
menuitem_t SP_TimeAttackMenu[] = {
    {VAR, nullptr, "Level", &cv_nextmap, 52},
    {VAR, nullptr, "Player", &cv_chooseskin, 62},
    {MI_HIDDEN, nullptr, "Guest Option...", &SP_GuestReplayDef, 100},
    {MI_HIDDEN, nullptr, "Replay...", &SP_ReplayDef, 110},
    {MI_HIDDEN, nullptr, "Ghosts...", &SP_GhostDef, 120},
    {SHOWN, nullptr, "Start", M_ChooseTimeAttack, 130},
};

// The first five rows follow the order of the kinds table in M_ReplayTimeAttack, which takes the
// choice as an index. A row moved here must move there too.
menuitem_t SP_ReplayMenu[] = {
    {MI_HIDDEN, nullptr, "Replay Best Score", M_ReplayItem, 0},
    {MI_HIDDEN, nullptr, "Replay Best Time", M_ReplayItem, 8},
    {MI_HIDDEN, nullptr, "Replay Best Rings", M_ReplayItem, 16},
    {MI_HIDDEN, nullptr, "Replay Last", M_ReplayItem, 29},
    {MI_HIDDEN, nullptr, "Replay Guest", M_ReplayItem, 37},
    {WHITESUB, nullptr, "Back", &SP_TimeAttackDef, 50},
};

// Rows 0 to 3 are cast straight to replaykind_t by M_SetGuestReplay, and row 4 deletes.
// RefreshReplayItems gives the first five rows the same status as their neighbours in
// SP_ReplayMenu, so the two tables must stay aligned.
menuitem_t SP_GuestReplayMenu[] = {
    {MI_HIDDEN, nullptr, "Save Best Score as Guest", M_SetGuestReplay, 0},
    {MI_HIDDEN, nullptr, "Save Best Time as Guest", M_SetGuestReplay, 8},
    {MI_HIDDEN, nullptr, "Save Best Rings as Guest", M_SetGuestReplay, 16},
    {MI_HIDDEN, nullptr, "Save Last as Guest", M_SetGuestReplay, 24},
    {MI_HIDDEN, nullptr, "Delete Guest Replay", M_SetGuestReplay, 37},
    {WHITESUB, nullptr, "Back", &SP_TimeAttackDef, 50},
};

// These rows are not hidden one by one when a replay is absent; only the entry that leads here,
// ta_ghosts, comes and goes.
menuitem_t SP_GhostMenu[] = {
    {VAR, nullptr, "Best Score", &cv_ghost_bestscore, 0},
    {VAR, nullptr, "Best Time", &cv_ghost_besttime, 8},
    {VAR, nullptr, "Best Rings", &cv_ghost_bestrings, 16},
    {VAR, nullptr, "Last", &cv_ghost_last, 24},
    {VAR, nullptr, "Guest", &cv_ghost_guest, 37},
    {WHITESUB, nullptr, "Back", &SP_TimeAttackDef, 50},
};

enum { za_level = 0, za_mares, za_start };
menuitem_t SP_ZelkinAttackMenu[] = {
    {VAR, nullptr, "Level", &cv_nextmap, 44},
    {MI_HIDDEN, nullptr, "Show Records For", &cv_dummymares, 60},
    {SHOWN, nullptr, "Start", M_ChooseZelkinAttack, 130},
};

}  // namespace

// The 6 is the row count that DrawAttackItems loops to, so it must change together with the table.
menu_t SP_TimeAttackDef = {"M_ATTACK", 6, &MainDef, SP_TimeAttackMenu, M_DrawTimeAttackMenu, 32, 40, 0, nullptr};
// The submenus start at y 120, below the main menu's level and player rows at 92 and 102, which
// M_DrawTimeAttackMenu draws again in grey. "Back" lands at 120 + 50 = 170, where "Start" was.
menu_t SP_ReplayDef = {"M_ATTACK", 6, &SP_TimeAttackDef, SP_ReplayMenu, M_DrawTimeAttackMenu, 32, 120, 0, nullptr};
menu_t SP_GuestReplayDef = {"M_ATTACK",           6,   &SP_TimeAttackDef, SP_GuestReplayMenu,
                            M_DrawTimeAttackMenu, 32,  120,               0,
                            nullptr};
menu_t SP_GhostDef = {"M_ATTACK", 6, &SP_TimeAttackDef, SP_GhostMenu, M_DrawTimeAttackMenu, 32, 120, 0, nullptr};
menu_t SP_ZelkinAttackDef = {"M_ZELKIN", 3, &MainDef, SP_ZelkinAttackMenu, M_DrawZelkinAttackMenu, 32, 40, 0,
                             nullptr};

// ---- The chosen character ----

namespace {

// The chosen skin, or null when "chooseskin" names none.
const skin_t *ChosenSkin() {
  // The variable counts from 1, as M_PatchSkinNameTable gives skin n the value n + 1: a value of 3
  // means skins[2], and 0 gives -1, which is turned down below.
  const INT32 n = cv_chooseskin.value - 1;
  if (n < 0 || n >= MAXSKINS || n >= numskins || !skins[n].name[0]) return nullptr;
  return &skins[n];
}

}  // namespace

// Rebuilds the list of names behind "chooseskin" from the loaded skins, ending at the first slot
// without a name. EnterAttack runs it before opening a menu, so skins loaded since the last visit
// are listed.
void M_PatchSkinNameTable() {
  // The table is cleared in place: the variable keeps pointing at it.
  for (INT32 i = 0; i <= MAXSKINS; i++) skins_cons_t[i] = {0, nullptr};
  // At most MAXSKINS rows get filled out of the MAXSKINS + 1 cleared above, so a null row is left
  // to end the list.
  INT32 rows = 0;
  for (INT32 n = 0; n < MAXSKINS && n < numskins && skins[n].name[0]; n++)
    skins_cons_t[rows++] = {n + 1, skins[n].name};
  // Never an empty list: the variable needs a row to stand on.
  if (!rows) skins_cons_t[rows++] = {1, "pelko"};
  // Kept aside because the calls below move the variable. With 3 chosen and listed, it is set to
  // 3, 1 and 3 again, then stepped down and back up, ending where it began.
  const INT32 value = cv_chooseskin.value;
  CV_SetValue(&cv_chooseskin, value);
  CV_SetValue(&cv_chooseskin, 1);
  CV_SetValue(&cv_chooseskin, value);
  CV_AddValue(&cv_chooseskin, -1);
  CV_AddValue(&cv_chooseskin, 1);
}

// ---- Replay files ----

bool M_ReplayPath(replaykind_t kind, std::string *path) {
  // Emptied first, so a refusal leaves an empty path, which FileExists takes as no file.
  path->clear();
  // The add-on folder becomes one part of the path, so a name that G_IsSafePathPart turns down
  // ends the work before anything is joined.
  if (!G_IsSafePathPart(timeattackfolder)) return false;
  const char *map = G_BuildMapName(cv_nextmap.value);
  std::string folder = std::string(qvr2home) + "/replay/" + timeattackfolder + "/" + map;
  // The guest replay carries no character name: a level has one, whoever played it. It therefore
  // returns before the skin check and can be found even with no character chosen.
  if (kind == replaykind_t::guest) {
    *path = folder + "-guest.lmp";
    return true;
  }
  const skin_t *skin = ChosenSkin();
  if (!skin || !G_IsSafePathPart(skin->name)) return false;
  // Indexed by the number of the kind, so the order must follow replaykind_t. The guest kind has
  // returned by now and needs no entry. For skin "pelko" and the time kind the file name ends in
  // "-pelko-time-best.lmp".
  static const char *const suffix[] = {"score-best", "time-best", "rings-best", "last"};
  *path = folder + "-" + skin->name + "-" + suffix[static_cast<int>(kind)] + ".lmp";
  return true;
}

namespace {

bool FileExists(const std::string &path) {
  // A directory of that name does not count as a replay, hence the test for a regular file.
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path that cannot be built counts as an absent file here, so the menus just hide the row; the
// message from Refused comes when an action is tried.
bool KindExists(replaykind_t kind) {
  std::string path;
  return M_ReplayPath(kind, &path) && FileExists(path);
}

void Refused() {
  M_StartMessage("The character's name or the add-on folder cannot be\nused in a file name.\n\n(Press a key)\n",
                 nullptr, MM_NOTHING);
}

// Refreshes the record-attack items by stepping the level back and forth.
void RefreshLevel(INT32 first, INT32 second) {
  // The two steps must cancel out, as -1 and 1 do, or the menu would be left on another level.
  CV_AddValue(&cv_nextmap, first);
  CV_AddValue(&cv_nextmap, second);
}

// Looks on disk for the five replay files of the chosen level and character, and sets the rows of
// three menus to match. All rows are hidden first, so nothing shown for the previous level stays
// behind.
void RefreshReplayItems() {
  for (INT32 i = ta_guest; i <= ta_ghosts; i++) SP_TimeAttackMenu[i].status = MI_HIDDEN;
  for (INT32 i = 0; i < 5; i++) SP_ReplayMenu[i].status = SP_GuestReplayMenu[i].status = MI_HIDDEN;
  bool any = false;
  const replaykind_t kinds[] = {replaykind_t::score, replaykind_t::time, replaykind_t::rings, replaykind_t::last};
  // One index serves the kinds and both menus, so row i must mean the same kind in each.
  for (INT32 i = 0; i < 4; i++) {
    if (!KindExists(kinds[i])) continue;
    SP_ReplayMenu[i].status = SP_GuestReplayMenu[i].status = SHOWN;
    any = true;
  }
  if (KindExists(replaykind_t::guest)) {
    SP_ReplayMenu[4].status = SP_GuestReplayMenu[4].status = SHOWN;
    any = true;
  }
  // A single file of whatever kind opens all three submenus; inside the replay and guest menus
  // only the rows with a file show.
  if (any) {
    for (INT32 i = ta_guest; i <= ta_ghosts; i++) SP_TimeAttackMenu[i].status = WHITESUB;
  } else if (currentMenu == &SP_TimeAttackDef && itemOn == ta_replay) {
    // The row under the cursor has just been hidden, so the cursor goes to "Start", while lastOn
    // keeps the replay row.
    currentMenu->lastOn = ta_replay;
    itemOn = ta_start;
  }
}

// Set while Nextmap_OnChange runs, to stop it from entering itself.
bool inNextmapChange = false;

}  // namespace

// Brings the open attack menu in step with the newly chosen level. What it does depends on
// currentMenu, so callers must have switched to the right menu first.
void Nextmap_OnChange() {
  // Setting "chooseskin" below runs this again.
  if (inNextmapChange) return;
  // Cleared again only at the very end: a return added in between would leave it set and turn each
  // later call into nothing.
  inNextmapChange = true;

  if (char *title = G_BuildMapTitle(cv_nextmap.value)) {
    // The variable owns its zone copy (never the text string may point at
    // otherwise): the title takes its place.
    if (cv_nextmap.zstring) Z_Free(cv_nextmap.zstring);
    // DrawAttackItems prints the variable's string, so from here on the menu shows the title
    // instead of the value. Both pointers share one block, which the next change frees.
    cv_nextmap.string = cv_nextmap.zstring = title;
  }

  const mapheader_t *h = P_ValidMapNumber(cv_nextmap.value) ? mapheaderinfo[cv_nextmap.value - 1] : nullptr;
  if (currentMenu == &SP_ZelkinAttackDef) {
    // The mare picked for the previous level may not exist in this one, so the choice goes back to
    // 0.
    CV_StealthSetValue(&cv_dummymares, 0);
    const zelkindata_t *z = zelkinrecords[cv_nextmap.value - 1].get();
    SP_ZelkinAttackMenu[za_mares].status = z && z->nummares > 1 ? VAR : MI_HIDDEN;
  } else if (currentMenu == &SP_TimeAttackDef) {
    RefreshReplayItems();
    if (h && h->forcecharacter[0]) CV_Set(&cv_chooseskin, h->forcecharacter);
  }
  inNextmapChange = false;
}

// Makes the choice wrap around within 0 to the number of mares on record. With 3 mares, stepping
// down from 0 gives 3 and stepping up from 3 gives 0.
void Dummymares_OnChange() {
  const zelkindata_t *z = P_ValidMapNumber(cv_nextmap.value) ? zelkinrecords[cv_nextmap.value - 1].get() : nullptr;
  // A level without a record has no mares to choose from, so only 0 is left.
  if (!z) {
    CV_StealthSetValue(&cv_dummymares, 0);
    return;
  }
  const INT32 mares = std::min<INT32>(z->nummares, MAXMARES);
  if (cv_dummymares.value < 0) CV_StealthSetValue(&cv_dummymares, mares);
  else if (cv_dummymares.value > mares) CV_StealthSetValue(&cv_dummymares, 0);
}

// ---- Entering ----

namespace {

// Common way into both attack menus. If no level suits the mode, it shows the message and opens
// nothing.
void EnterAttack(menu_t &menu, INT32 mode, const char *nolevels, INT16 item) {
  levellistmode = mode;
  if (!M_PrepareLevelSelect()) {
    M_StartMessage(nolevels, nullptr, MM_NOTHING);
    return;
  }
  M_PatchSkinNameTable();
  menu.prevMenu = &MainDef;
  M_SetupNextMenu(&menu);
  // Called after M_SetupNextMenu because it picks its work by the current menu.
  Nextmap_OnChange();
  // Set after the two calls above, as both the menu change and the replay refresh may move the
  // cursor.
  itemOn = item;
  gamestate = GS_TIMEATTACK;
  S_ChangeMusic(ATTACK_MUSIC, true);
}

}  // namespace

void M_TimeAttack(INT32) {
  EnterAttack(SP_TimeAttackDef, LLM_RECORDATTACK, "No record-attackable levels found.\n", ta_start);
}

void M_ZelkinAttack(INT32) {
  EnterAttack(SP_ZelkinAttackDef, LLM_ZELKINATTACK, "No Zelkin-attackable levels found.\n", za_start);
}

// ---- Starting and watching ----

void M_ChooseTimeAttack(INT32) {
  // All names that go into the replay path are checked before anything changes, so a refusal
  // leaves the menu open and no mode set.
  const skin_t *skin = ChosenSkin();
  if (!skin || !G_IsSafePathPart(skin->name) || !G_IsSafePathPart(timeattackfolder)) {
    Refused();
    return;
  }
  // Emeralds from an earlier game must not carry over into the run.
  emeralds = 0;
  M_ClearMenus(true);
  // 1 marks record attack and 2 Zelkin attack; M_ModeAttackRetry and M_ModeAttackEndGame choose
  // their path by this number.
  modeattacking = 1;
  const std::string replay = std::string(qvr2home) + "/replay";
  // The outer directory comes first, since the add-on's folder can only be made inside one that
  // exists.
  I_mkdir(replay.c_str(), 0755);
  I_mkdir((replay + "/" + timeattackfolder).c_str(), 0755);
  const char *map = G_BuildMapName(cv_nextmap.value);
  // The recorder puts a relative name under the user's directory.
  const std::string name = std::string("replay/") + timeattackfolder + "/" + map + "-" + skin->name + "-last";
  // With recording off, the previous "-last" file is removed, so that "Replay Last" does not offer
  // an older run as the latest one. It does not matter if there was none to remove.
  if (cv_autorecord.value) {
    G_RecordDemo(name.c_str());
  } else {
    const std::string old = std::string(qvr2home) + "/" + name + ".lmp";
    std::remove(old.c_str());
  }
  G_DeferedInitNew(false, map, cv_chooseskin.value - 1, false, false);
}

void M_ChooseZelkinAttack(INT32) {
  emeralds = 0;
  M_ClearMenus(true);
  modeattacking = 2;
  // No replay name is built for this mode, so the skin needs no name check; a value below 1 falls
  // back to skin 0.
  G_DeferedInitNew(false, G_BuildMapName(cv_nextmap.value), std::max(0, cv_chooseskin.value - 1), false, false);
}

void M_ReplayTimeAttack(INT32 choice) {
  static const replaykind_t kinds[] = {replaykind_t::score, replaykind_t::time, replaykind_t::rings,
                                       replaykind_t::last, replaykind_t::guest};
  // The last row of the menu, "Back", is number 5 and has no kind.
  if (choice < 0 || choice > 4) return;
  std::string path;
  if (!M_ReplayPath(kinds[choice], &path)) {
    Refused();
    return;
  }
  M_ClearMenus(true);
  // Marks the playback as record attack, so that M_ModeAttackEndGame returns to that menu.
  modeattacking = 1;
  G_DoPlayDemo(path.c_str());
}

// ---- The guest replay ----

namespace {

// The answer routine of a message receives only the key, so the kind to copy waits here from
// M_SetGuestReplay until OverwriteGuestResponse runs.
replaykind_t guestkind = replaykind_t::score;

// The main record-attack menu has to be current before the level is stepped, as Nextmap_OnChange
// looks for replay files only in that menu.
void BackToAttackMenu() {
  M_SetupNextMenu(&SP_TimeAttackDef);
  RefreshLevel(-1, 1);
}

void OverwriteGuestResponse(INT32 key) {
  if (key != 'y' && key != KEY_ENTER) return;
  M_OverwriteGuest(guestkind);
}

void EraseGuestResponse(INT32 key) {
  if (key != 'y' && key != KEY_ENTER) return;
  M_EraseGuest();
}

// Appends the file to the vector. On a read error it returns false with the part read so far still
// in there, so use the bytes only after true.
bool ReadWhole(const std::string &path, std::vector<UINT8> *bytes) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  UINT8 chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart, and
  // it must be asked before the file is closed.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

// Deleting and overwriting wait for an answer, and the work is done by the response routines.
// Without a guest replay there is nothing to lose, so the copy is made at once.
void M_SetGuestReplay(INT32 choice) {
  if (choice == 4) {
    M_StartMessage("Are you sure you want to\ndelete the guest replay data?\n\n(Press 'Y' to confirm)\n",
                   EraseGuestResponse, MM_YESNO);
    return;
  }
  if (choice < 0 || choice > 3) return;
  guestkind = static_cast<replaykind_t>(choice);
  if (KindExists(replaykind_t::guest)) {
    M_StartMessage("Are you sure you want to\noverwrite the guest replay data?\n\n(Press 'Y' to confirm)\n",
                   OverwriteGuestResponse, MM_YESNO);
    return;
  }
  M_OverwriteGuest(guestkind);
}

// Copies the replay of the given kind over the level's guest replay by way of memory. It returns
// true only once the new file is written.
bool M_OverwriteGuest(replaykind_t kind) {
  std::string from, guest;
  if (!M_ReplayPath(kind, &from) || !M_ReplayPath(replaykind_t::guest, &guest)) {
    Refused();
    return false;
  }
  std::vector<UINT8> bytes;
  if (!ReadWhole(from, &bytes)) return false;
  BackToAttackMenu();
  // Written beside the old guest replay and renamed over it: a failed copy
  // leaves the old one as it was.
  if (!FIL_WriteFile(guest.c_str(), bytes.data(), bytes.size())) {
    M_StartMessage("The guest replay could not be saved.\n\n(Press a key)\n", nullptr, MM_NOTHING);
    return false;
  }
  // The refresh inside BackToAttackMenu ran before the file was written; this second one makes a
  // first guest replay appear in the menus.
  RefreshLevel(-1, 1);
  M_StartMessage("Guest replay data saved.\n", nullptr, MM_NOTHING);
  return true;
}

bool M_EraseGuest() {
  std::string guest;
  if (!M_ReplayPath(replaykind_t::guest, &guest)) {
    Refused();
    return false;
  }
  BackToAttackMenu();
  // A guest replay that is already gone counts as erased; the check comes first because remove
  // reports an error for an absent file.
  if (FileExists(guest) && std::remove(guest.c_str()) != 0) {
    M_StartMessage("The guest replay could not be erased.\n\n(Press a key)\n", nullptr, MM_NOTHING);
    return false;
  }
  // Looks again now that the file is gone, so the rows for the guest replay disappear.
  RefreshLevel(-1, 1);
  M_StartMessage("Guest replay data erased.\n", nullptr, MM_NOTHING);
  return true;
}

// ---- Retry and abort ----

void M_ModeAttackRetry(INT32) {
  if (modeattacking == 2) {
    M_ChooseZelkinAttack(0);
    return;
  }
  // Has to come before the new start, which records to the same "-last" name or deletes that file.
  G_CheckDemoStatus();
  M_ChooseTimeAttack(0);
}

void M_ModeAttackEndGame(INT32) {
  // Read once at the start, because modeattacking is cleared further down while the last step
  // still needs to know the mode.
  const bool zelkin = modeattacking == 2;
  if (!zelkin) G_CheckDemoStatus();
  if (gamestate == GS_LEVEL || gamestate == GS_INTERMISSION) Command_ExitGame_f();
  M_StartControlPanel();
  menu_t &menu = zelkin ? SP_ZelkinAttackDef : SP_TimeAttackDef;
  currentMenu = &menu;
  itemOn = menu.lastOn;
  modeattacking = 0;
  gamestate = GS_TIMEATTACK;
  S_ChangeMusic(ATTACK_MUSIC, true);
  // The run may have left a new replay, so the rows are looked up again. This works only after
  // currentMenu was set above.
  if (!zelkin) RefreshLevel(1, -1);
}

void M_EndModeAttackRun() { M_ModeAttackEndGame(0); }

// ---- Drawing ----

namespace {

void TileBackground() {
  patch_t *back = M_CachePatch("QVR2BACK");
  // A picture without width or height would keep the loops below from ever advancing.
  if (back->width <= 0 || back->height <= 0) return;
  for (INT32 y = 0; y < BASEVIDHEIGHT; y += back->height)
    for (INT32 x = 0; x < BASEVIDWIDTH; x += back->width) V_DrawScaledPatch(x, y, 0, back);
}

// The items of a menu at (x, y + offset), values right-aligned at
// valuex; returns nothing, draws the cursor too.
void DrawAttackItems(const menu_t &menu, INT32 valuex, INT32 flags, bool cursor) {
  for (INT32 i = 0; i < menu.numitems; i++) {
    const menuitem_t &item = menu.menuitems[i];
    // Hidden rows have neither of the two text displays and drop out here, though they still count
    // as rows for itemOn.
    const UINT16 display = item.status & MI_DISPLAYMASK;
    if (display != MI_STRING && display != MI_WHITESTRING) continue;
    const INT32 y = menu.y + item.alphaKey;
    const INT32 labelflags = flags | (display == MI_WHITESTRING ? static_cast<INT32>(V_YELLOWMAP) : 0);
    V_DrawString(menu.x, y, labelflags, item.text);
    if (const consvar_t *cv = item.itemaction.Cvar(); cv && (item.status & MI_KINDMASK) == MI_CVAR)
      V_DrawRightAlignedString(valuex, y, flags | V_YELLOWMAP, cv->string ? cv->string : "");
  }
  if (!cursor || itemOn < 0 || itemOn >= menu.numitems) return;
  const menuitem_t &item = menu.menuitems[itemOn];
  const INT32 y = menu.y + item.alphaKey;
  V_DrawScaledPatch(menu.x - 24, y, 0, M_CachePatch("M_CURSOR"));
  // Drawn a second time over the label, so the chosen row is yellow even when its own style is
  // plain.
  V_DrawString(menu.x, y, V_YELLOWMAP, item.text);
}

// The level's picture ("<map>P", or "BLANKLVL") at half scale from (x, y).
void DrawLevelPictureAt(INT32 map, INT32 x, INT32 y) {
  char name[16];
  std::snprintf(name, sizeof name, "%sP", G_BuildMapName(map));
  patch_t *pic = M_CachePatch(W_CheckNumForName(name) != LUMPERROR ? name : "BLANKLVL");
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, pic, nullptr);
}

void DrawSkinPicture() {
  const skin_t *skin = ChosenSkin();
  if (!skin) return;
  // Zero-filled so that a charsel that uses its whole field still ends in a zero; this holds for
  // fields of up to eight bytes.
  char name[9] = {};
  std::memcpy(name, skin->charsel, sizeof skin->charsel);
  if (!name[0] || W_CheckNumForName(name) == LUMPERROR) return;
  patch_t *pic = M_CachePatch(name);
  // Large pictures are drawn at a quarter and others at half size, so 256 and 128 pixels both come
  // out 64 wide.
  const fixed_t scale = pic->width >= 256 ? FRACUNIT / 4 : FRACUNIT / 2;
  V_DrawFixedPatch(224 << FRACBITS, 120 << FRACBITS, scale, 0, pic, nullptr);
}

void DrawEmblemBeside(INT32 map, UINT8 type, INT32 x, INT32 y) {
  // The call with the map starts the walk and those with -1 carry it on. Several emblems of one
  // type are drawn on the same spot, the last on top.
  for (emblem_t *em = M_GetLevelEmblems(map); em; em = M_GetLevelEmblems(-1)) {
    if (em->type != type) continue;
    if (em->collected) {
      // Colour 0 means the picture is drawn in its own colours, without a translation.
      const UINT8 color = M_GetEmblemColor(em);
      V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch(M_GetEmblemPatch(em)),
                       color ? R_GetTranslationColormap(TC_DEFAULT, color, GTC_CACHE) : nullptr);
    } else {
      V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch("NEEDIT"), nullptr);
    }
  }
}

// Taking the array by reference keeps sizeof at 32; with a plain pointer it would give the size of
// the pointer.
void FormatTime(char (&text)[32], tic_t tics) {
  std::snprintf(text, sizeof text, "%i:%02i.%02i", static_cast<int>(G_TicsToMinutes(tics, true)),
                static_cast<int>(G_TicsToSeconds(tics)), static_cast<int>(G_TicsToCentiseconds(tics)));
}

void DrawLevelRecords(INT32 map) {
  V_DrawCenteredString(104, 32, 0, "* LEVEL RECORDS *");
  // Null for a level that has no record yet. Score, time and rings are then tested one by one, and
  // a zero reads as "(none)" too.
  const recorddata_t *r = P_ValidMapNumber(map) ? mainrecords[map - 1].get() : nullptr;
  char text[32];
  V_DrawString(32, 48, V_YELLOWMAP, "SCORE:");
  if (r && r->score) std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(r->score));
  else std::snprintf(text, sizeof text, "(none)");
  V_DrawRightAlignedString(176, 48, V_ALLOWLOWERCASE, text);
  V_DrawString(32, 58, V_YELLOWMAP, "TIME:");
  if (r && r->time) FormatTime(text, r->time);
  else std::snprintf(text, sizeof text, "(none)");
  V_DrawRightAlignedString(176, 58, V_ALLOWLOWERCASE, text);
  V_DrawString(32, 68, V_YELLOWMAP, "RINGS:");
  if (r && r->rings) std::snprintf(text, sizeof text, "%hu", r->rings);
  else std::snprintf(text, sizeof text, "(none)");
  V_DrawRightAlignedString(176, 68, V_ALLOWLOWERCASE, text);
  DrawEmblemBeside(map, ET_SCORE, 180, 48);
  DrawEmblemBeside(map, ET_TIME, 180, 58);
  DrawEmblemBeside(map, ET_RINGS, 180, 68);
}

}  // namespace

void M_DrawTimeAttackMenu() {
  S_ChangeMusic(ATTACK_MUSIC, true);
  TileBackground();
  M_DrawMenuTitle();
  // One drawer serves the main menu and its three submenus. In a submenu the values end 80 pixels
  // further left, at 208 on a 320 wide screen, clear of the character picture that starts at 224.
  const bool sub = currentMenu != &SP_TimeAttackDef;
  DrawAttackItems(*currentMenu, BASEVIDWIDTH - currentMenu->x - (sub ? 80 : 0), 0, true);
  DrawLevelPictureAt(cv_nextmap.value, 208, 32);
  DrawSkinPicture();
  if (P_ValidMapNumber(cv_nextmap.value)) DrawLevelRecords(cv_nextmap.value);
  if (!sub) return;
  // The level and character lines of the main record-attack menu, greyed.
  for (INT32 i : {ta_level, ta_player}) {
    // Text and position come from the main menu's own rows, so the lines stay in place when a
    // submenu opens.
    const menuitem_t &item = SP_TimeAttackMenu[i];
    const INT32 y = SP_TimeAttackDef.y + item.alphaKey;
    V_DrawString(SP_TimeAttackDef.x, y, V_50TRANS, item.text);
    const consvar_t *cv = item.itemaction.Cvar();
    V_DrawRightAlignedString(BASEVIDWIDTH - SP_TimeAttackDef.x, y, V_50TRANS | V_YELLOWMAP,
                             cv && cv->string ? cv->string : "");
  }
}

namespace {

// A grade letter's picture, or null for a grade out of the letters' range.
patch_t *GradeLetter(UINT8 grade) { return grade <= GRADE_S ? ngradeletters[grade] : nullptr; }

}  // namespace

void M_DrawZelkinAttackMenu() {
  S_ChangeMusic(ATTACK_MUSIC, true);
  TileBackground();
  M_DrawMenuTitle();
  DrawAttackItems(*currentMenu, BASEVIDWIDTH - currentMenu->x, 0, true);
  const INT32 map = cv_nextmap.value;
  DrawLevelPictureAt(map, 90, 28);
  if (!P_ValidMapNumber(map)) return;
  const mapheader_t *h = mapheaderinfo[map - 1];
  // Clamped before use because a negative value would turn into a large mare number in an unsigned
  // byte.
  const UINT8 mare = static_cast<UINT8>(std::clamp<INT32>(cv_dummymares.value, 0, MAXMARES));
  // The large letter is the grade for mare 0, whichever mare is chosen; the small one below
  // follows the choice.
  if (h && h->numgradedmares)
    if (patch_t *p = GradeLetter(G_GetBestZelkinGrade(static_cast<INT16>(map), 0))) V_DrawScaledPatch(200, 36, 0, p);
  char text[32];
  if (h && h->numgradedmares) {
    V_DrawString(72, 130, V_YELLOWMAP, "BEST GRADE:");
    // At half scale a quarter of the width is half of what is drawn, which centres the letter: one
    // 32 pixels wide starts at 246 - 8 = 238 and ends at 254.
    if (patch_t *p = GradeLetter(G_GetBestZelkinGrade(static_cast<INT16>(map), mare)))
      V_DrawFixedPatch((246 - p->width / 4) << FRACBITS, (138 - p->height / 4) << FRACBITS, FRACUNIT / 2, 0, p,
                       nullptr);
  }
  V_DrawString(72, 140, V_YELLOWMAP, "BEST SCORE:");
  const UINT32 score = G_GetBestZelkinScore(static_cast<INT16>(map), mare);
  if (score) std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(score));
  else std::snprintf(text, sizeof text, "(none)");
  V_DrawRightAlignedString(248, 140, V_ALLOWLOWERCASE, text);
  V_DrawString(72, 150, V_YELLOWMAP, "BEST TIME:");
  const tic_t time = G_GetBestZelkinTime(static_cast<INT16>(map), mare);
  // Both -1 and 0 stand for no recorded time.
  if (time != static_cast<tic_t>(-1) && time) FormatTime(text, time);
  else std::snprintf(text, sizeof text, "(none)");
  V_DrawRightAlignedString(248, 150, V_ALLOWLOWERCASE, text);
  // The grade and time emblems go with the records for choice 0, so they are left out while a
  // single mare is shown.
  if (mare == 0) {
    DrawEmblemBeside(map, ET_NGRADE, 248, 130);
    DrawEmblemBeside(map, ET_NTIME, 248, 150);
  }
}
