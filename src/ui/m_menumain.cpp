// The menus a player meets first: the title's main menu and the
// single-player menu.
#include "m_cond.h"
#include "m_attack.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "m_options.h"

namespace {

// The last number of a row is its vertical offset below the menu's own y. "Secrets" starts as
// MI_HIDDEN, so the four rows under it are the ones shown until its status is changed.
menuitem_t MainMenu[] = {
    {MI_HIDDEN, nullptr, "Secrets", M_SecretsMenu, 84},
    {MI_STRING, nullptr, "1  player", M_SinglePlayerMenu, 92},
    {MI_STRING | MI_SUBMENU, nullptr, "multiplayer", &MP_MainDef, 100},
    {MI_STRING, nullptr, "options", M_Options, 108},
    {MI_STRING, nullptr, "quit  game", M_QuitQVR2, 116},
};

// M_SinglePlayerMenu finds two of these rows through sp_recordattack and sp_zelkinattack, so rows
// may only be moved together with those constants.
menuitem_t SP_MainMenu[] = {
    {MI_STRING, nullptr, "Start Game", M_LoadGame, 92},
    {MI_LOCKED, nullptr, "Record Attack", M_TimeAttack, 100},
    {MI_LOCKED, nullptr, "Zelkin Mode", M_ZelkinAttack, 108},
    {MI_STRING | MI_NOTMODIFIED, nullptr, "Statistics", M_Statistics, 116},
};

constexpr INT16 Count(const auto &items) { return static_cast<INT16>(sizeof items / sizeof items[0]); }

}  // namespace

menu_t MainDef = {nullptr, Count(MainMenu), nullptr, MainMenu, M_DrawCenteredMenu, 160, 72, 0, nullptr};
menu_t SP_MainDef = {nullptr, Count(SP_MainMenu), &MainDef, SP_MainMenu, M_DrawCenteredMenu, 160, 72, 0, nullptr};

// Both rows are set anew at each opening, before the menu appears, so a row can become locked
// again as well as unlocked.
void M_SinglePlayerMenu(INT32) {
  constexpr UINT16 UNLOCKED = MI_STRING | MI_NOTMODIFIED;
  SP_MainMenu[sp_recordattack].status = M_SecretUnlocked(SECRET_RECORDATTACK) ? UNLOCKED : MI_LOCKED;
  SP_MainMenu[sp_zelkinattack].status = M_SecretUnlocked(SECRET_ZELKINMODE) ? UNLOCKED : MI_LOCKED;
  M_SetupNextMenu(&SP_MainDef);
}
