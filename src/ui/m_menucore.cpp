// The menu core: opening the menu at the entry that fits the game,
// switching menus, closing them, the cursor, stepping variables, the
// ticker and the menu's own variables.
#include <cstdio>

#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_input.h"
#include "g_level.h"
#include "m_config.h"
#include "m_cond.h"
#include "m_attack.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "r_things.h"
#include "screen.h"

// Keeps the menu state the whole interface shares: whether a menu is open, which one, and the item
// under the cursor, which the input and drawing code look up as currentMenu->menuitems[itemOn].
// Opening first sets the item statuses of the main or pause menu from the state of the game, then
// points the cursor at an entry. Switching and closing may first ask the current menu's quit
// routine, which can refuse. M_Init registers the variables that menu items step through
// M_ChangeCvar, and M_Ticker drives the timed parts.
boolean menuactive = false;
menu_t *currentMenu = &MainDef;
INT16 itemOn = 0;
// Runs from 8 down to 1 and starts over; a text item shows its underscore at 3 or less, so for 3
// tics in every 8.
INT16 cursorAnimCounter = 8;
boolean shiftdown = false;
// The key table that Backspace on a control item clears a row of; it must point at a valid table
// whenever such an item is shown.
INT32 (*setupcontrols)[2] = gamecontrol;
// Tics left of a video mode test; 0 means none is running.
INT32 vidm_testingmode = 0;
INT32 vidm_previousmode = 0;

// ---- The menu's variables ----

namespace {

// The row with the null string ends each of these tables; the bar drawers count rows until they
// meet it.
constexpr CV_PossibleValue_t map_cons_t[] = {{FIRSTMAP, "MIN"}, {LASTMAP, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t gametype_cons_t[] = {{0, "Co-op"}, {1, "Competition"},   {2, "Race"},
                                                  {3, "Match"}, {4, "Team Match"},    {5, "Tag"},
                                                  {6, "Hide and Seek"}, {7, "CTF"}, {0, nullptr}};
constexpr CV_PossibleValue_t dummyteam_cons_t[] = {{0, "Spectator"}, {1, "Red"}, {2, "Blue"}, {0, nullptr}};
constexpr CV_PossibleValue_t dummyscramble_cons_t[] = {{0, "Random"}, {1, "Points"}, {0, nullptr}};
constexpr CV_PossibleValue_t ringlimit_cons_t[] = {{0, "MIN"}, {9999, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t liveslimit_cons_t[] = {{0, "MIN"}, {99, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t dummymares_cons_t[] = {
    {-1, "END"},    {0, "Overall"}, {1, "Mare 1"}, {2, "Mare 2"}, {3, "Mare 3"}, {4, "Mare 4"},
    {5, "Mare 5"}, {6, "Mare 6"},  {7, "Mare 7"}, {8, "Mare 8"}, {0, nullptr}};
constexpr CV_PossibleValue_t serversort_cons_t[] = {{0, "Ping"},          {1, "Modified State"}, {2, "Most Players"},
                                                    {3, "Least Players"}, {4, "Max Players"},    {5, "Gametype"},
                                                    {0, nullptr}};

}  // namespace

// The skins "chooseskin" offers: the record-attack menu fills it from the
// loaded skins; until then it holds the default character.
CV_PossibleValue_t skins_cons_t[MAXSKINS + 1] = {{1, "pelko"}};

// Holds a map number counted from 1, while the level lists count from 0: M_PrepareLevelSelect
// stores index 0 as 1.
consvar_t cv_nextmap = {"nextmap", "1", CV_HIDEN | CV_CALL, map_cons_t, Nextmap_OnChange};
consvar_t cv_newgametype = {"newgametype", "Co-op", CV_HIDEN | CV_CALL, gametype_cons_t, Newgametype_OnChange};
consvar_t cv_chooseskin = {"chooseskin", "pelko", CV_HIDEN | CV_CALL, skins_cons_t, Nextmap_OnChange};
consvar_t cv_autorecord = {"autorecord", "Yes", 0, CV_YesNo};
consvar_t cv_dummyteam = {"dummyteam", "Spectator", CV_HIDEN, dummyteam_cons_t};
consvar_t cv_dummyscramble = {"dummyscramble", "Random", CV_HIDEN, dummyscramble_cons_t};
consvar_t cv_dummyrings = {"dummyrings", "0", CV_HIDEN, ringlimit_cons_t};
consvar_t cv_dummylives = {"dummylives", "0", CV_HIDEN, liveslimit_cons_t};
consvar_t cv_dummycontinues = {"dummycontinues", "0", CV_HIDEN, liveslimit_cons_t};
consvar_t cv_dummymares = {"dummymares", "Overall", CV_HIDEN | CV_CALL, dummymares_cons_t, Dummymares_OnChange};
consvar_t cv_serversort = {"serversort", "Ping", CV_HIDEN | CV_CALL, serversort_cons_t, M_SortServerList};
consvar_t cv_allcaps = {"allcaps", "Off", 0, CV_OnOff};

void M_Init() {
  CV_RegisterVar(&cv_nextmap);
  CV_RegisterVar(&cv_newgametype);
  CV_RegisterVar(&cv_chooseskin);
  CV_RegisterVar(&cv_autorecord);
  // A dedicated server keeps only the four variables above, so "dedicated" must be settled before
  // this runs.
  if (dedicated) return;
  for (consvar_t *cv : {&cv_dummyteam, &cv_dummyscramble, &cv_dummyrings, &cv_dummylives, &cv_dummycontinues,
                        &cv_dummymares, &cv_serversort, &cv_allcaps})
    CV_RegisterVar(cv);
}

// ---- Opening ----

namespace {

// Replaces the whole status word, kind bits included, so an item that opens a submenu needs
// MI_SUBMENU passed again each time.
void SetStatus(menu_t &menu, INT32 item, UINT16 status) { menu.menuitems[item].status = status; }

// The multiplayer pause menu shows what this player may do here.
void PrepareMultiplayerPause() {
  // Statuses outlive the menu, so all are hidden first; otherwise "spectate" from an earlier
  // opening could stand beside "enter game".
  for (INT32 item : {mpause_scramble, mpause_switchmap, mpause_psetupsplit, mpause_psetupsplit2, mpause_spectate,
                     mpause_entergame, mpause_switchteam, mpause_psetup})
    SetStatus(MPauseDef, item, MI_HIDDEN);

  if (server || adminplayer == consoleplayer) {
    SetStatus(MPauseDef, mpause_switchmap, MI_STRING);
    if (G_GametypeHasTeams()) SetStatus(MPauseDef, mpause_scramble, MI_STRING | MI_SUBMENU);
  }
  if (splitscreen) {
    SetStatus(MPauseDef, mpause_psetupsplit, MI_STRING);
    SetStatus(MPauseDef, mpause_psetupsplit2, MI_STRING);
    // In splitscreen the team and spectator items stay hidden, and the two setup items stand in
    // for the single one.
    return;
  }
  SetStatus(MPauseDef, mpause_psetup, MI_STRING);
  if (G_GametypeHasTeams())
    SetStatus(MPauseDef, mpause_switchteam, MI_STRING | MI_SUBMENU);
  else if (G_GametypeHasSpectators())
    SetStatus(MPauseDef, players[consoleplayer].spectator ? mpause_entergame : mpause_spectate, MI_STRING);
  else
    SetStatus(MPauseDef, mpause_spectate, MI_GREYED);
}

// A retry would leave the player without lives, or cannot be had here.
bool RetryRefused() {
  const player_t &p = players[consoleplayer];
  // With one life left a living player is refused but a dead one is not; the dead player is
  // refused from 0 down.
  if (p.playerstate == PST_DEAD ? p.lives <= 0 : p.lives <= 1) return true;
  return G_IsSpecialStage(gamemap);
}

void PrepareSinglePlayerPause() {
  const bool pandora = M_SecretUnlocked(SECRET_PANDORA);
  // An unlocked Pandora item is greyed here rather than hidden, so the player still sees it
  // exists.
  if (gamestate != GS_LEVEL || ultimatemode) {
    SetStatus(SPauseDef, spause_pandora, pandora ? MI_GREYED : MI_HIDDEN);
    SetStatus(SPauseDef, spause_retry, MI_GREYED);
  } else {
    SetStatus(SPauseDef, spause_pandora, pandora ? MI_STRING : MI_HIDDEN);
    SetStatus(SPauseDef, spause_retry, RetryRefused() ? MI_GREYED : MI_STRING);
  }
  SetStatus(SPauseDef, spause_levelselect, gamecomplete ? MI_STRING : MI_HIDDEN);
  SetStatus(SPauseDef, spause_hints, M_SecretUnlocked(SECRET_EMBLEMHINTS) ? MI_STRING : MI_HIDDEN);
}

// Neither runs a quit routine nor checks the item number, so it suits only a fresh opening with a
// known entry.
void Open(menu_t &menu, INT16 item) {
  currentMenu = &menu;
  itemOn = item;
}

}  // namespace

void M_StartControlPanel() {
  // Escape during a record-attack replay ends the replay.
  if (modeattacking && demoplayback) {
    G_CheckDemoStatus();
    return;
  }
  // An open menu keeps its cursor and statuses; a second call changes nothing.
  if (menuactive) return;
  menuactive = true;

  if (!Playing()) {
    SetStatus(MainDef, main_secrets, M_AnySecretUnlocked() ? MI_STRING : MI_HIDDEN);
    Open(MainDef, main_singleplayer);
  } else if (modeattacking) {
    Open(MAPauseDef, 0);
  } else if (netgame || multiplayer) {
    PrepareMultiplayerPause();
    Open(MPauseDef, mpause_continue);
  } else {
    PrepareSinglePlayerPause();
    Open(SPauseDef, spause_continue);
  }
  CON_ToggleOff();
}

// ---- Leaving and switching ----

void M_ClearMenus(boolean callexitmenufunc) {
  if (!menuactive) return;
  // With true the menu may stay open, so a caller cannot take it as closed; with false the quit
  // routine is skipped and cannot refuse.
  if (callexitmenufunc && currentMenu->quitroutine && !currentMenu->quitroutine()) return;
  // Written here and now: a path handed to the console as command text
  // would break on a quote in the user's directory or -config name.
  M_SaveConfig(nullptr);
  menuactive = false;
  // M_Drawer switches menuactive back on whenever the message box is current, so leaving it here
  // would bring the box back on the next frame.
  if (currentMenu == &MessageDef) currentMenu = &MainDef;
}

void M_SelectableClearMenus(INT32) { M_ClearMenus(true); }

namespace {

bool IsSpace(const menu_t *menu, INT32 item) { return (menu->menuitems[item].status & MI_KINDMASK) == MI_SPACE; }

}  // namespace

void M_SetupNextMenu(menu_t *menudef) {
  // Setting up the menu already shown does not ask its quit routine.
  if (currentMenu->quitroutine && currentMenu != menudef && !currentMenu->quitroutine()) return;
  // A menu without items has nowhere to put the cursor.
  if (!menudef || menudef->numitems <= 0) return;
  currentMenu = menudef;
  itemOn = currentMenu->lastOn;
  // The remembered item may lie past the end if the menu has shrunk: item 5 in a menu of 3 becomes
  // 2.
  if (itemOn >= currentMenu->numitems) itemOn = static_cast<INT16>(currentMenu->numitems - 1);
  if (itemOn < 0) itemOn = 0;
  if (!IsSpace(currentMenu, itemOn)) return;
  // Takes the first usable item from the top, not the nearest; if all are spaces the cursor stays
  // where it was.
  for (INT16 i = 0; i < currentMenu->numitems; i++)
    if (!IsSpace(currentMenu, i)) {
      itemOn = i;
      return;
    }
}

// ---- The cursor ----

void M_NextOpt() {
  // Coming back to the start ends the walk, so a menu with no other usable item does not loop
  // forever.
  const INT16 start = itemOn;
  do {
    itemOn = static_cast<INT16>(itemOn + 1 >= currentMenu->numitems ? 0 : itemOn + 1);
  } while (itemOn != start && IsSpace(currentMenu, itemOn));
}

void M_PrevOpt() {
  const INT16 start = itemOn;
  do {
    itemOn = static_cast<INT16>(itemOn <= 0 ? currentMenu->numitems - 1 : itemOn - 1);
  } while (itemOn != start && IsSpace(currentMenu, itemOn));
}

// ---- Stepping a variable ----

void M_ChangeCvar(INT32 choice) {
  const menuitem_t &item = currentMenu->menuitems[itemOn];
  consvar_t *cv = item.itemaction.Cvar();
  if (!cv) return;
  // Turns the choice into a direction: 0 (left) gives -1, 1 (right or Enter) gives 1.
  const INT32 step = choice * 2 - 1;
  const UINT16 type = item.status & MI_CVARTYPEMASK;
  if (type == MI_CV_SLIDER || type == MI_CV_INVISSLIDER || type == MI_CV_NOMOD) {
    CV_SetValue(cv, cv->value + step);
  } else if (cv->flags & CV_FLOAT) {
    char text[64];
    // The value counts 65536 to the unit and a step is a sixteenth: 65536 stepped up is set as
    // "1.062500".
    std::snprintf(text, sizeof text, "%f", cv->value / 65536.0 + step * 0.0625);
    CV_Set(cv, text);
  } else {
    CV_AddValue(cv, step);
  }
}

// ---- The ticker ----

void M_Ticker() {
  if (dedicated) return;
  if (--cursorAnimCounter <= 0) cursorAnimCounter = 8;
  // The request is the mode plus one, so going back to mode 0 asks for 1 and not 0. Testing for
  // more than 0 first keeps an idle counter from running below zero.
  if (vidm_testingmode > 0 && --vidm_testingmode == 0) setmodeneeded = vidm_previousmode + 1;
  M_ExtrasTicker();
}
