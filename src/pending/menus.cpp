// Stand-ins for the menus, heads-up displays and development commands.
#include "console.h"

INT32 cv_debug = 0;

#include "m_cheat.h"
#include "m_menu.h"

// No menu or cheat exists yet: every event passes on.
boolean cht_Responder(event_t *ev) { return false; }
boolean M_Responder(event_t *ev) { return false; }

#include "cvar.h"
#include "hu_stuff.h"

// The menu's variables; the menu registers them with their real tables.
consvar_t cv_nextmap = {"nextmap", "1"};
consvar_t cv_chooseskin = {"chooseskin", "1"};
consvar_t cv_newgametype = {"newgametype", "0"};

boolean M_CanShowLevelInList(INT32, INT32) { return false; }

void HU_DoCEcho(const char *) {}
void HU_SetCEchoFlags(INT32) {}
void HU_SetCEchoDuration(INT32) {}

boolean chat_on = false;
boolean menuactive = false;
consvar_t cv_allcaps = {"allcaps", "Off"};

// Until the heads-up module lands, shifted keys type themselves.
const char english_shiftxform[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73,
    74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97,
    98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
    117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127
};
const char *shiftxform = english_shiftxform;

#include "am_map.h"

boolean automapactive = false;
boolean am_recalc = false;
void AM_Stop() { automapactive = false; }

// The fonts stay empty until the HUD loads its graphics.
patch_t *hu_font[HU_FONTSIZE] = {};
patch_t *tny_font[HU_FONTSIZE] = {};
patch_t *lt_font[LT_FONTSIZE] = {};
patch_t *cred_font[CRED_FONTSIZE] = {};
patch_t *tallnum[10] = {};
patch_t *tallminus = nullptr;

// The sound switches stay on until the menu exists.
boolean sound_disabled = false;
boolean digital_disabled = false;
boolean music_disabled = false;

#include "i_system.h"

// The quit question is not built yet: a 'y' answer quits at once.
void M_QuitResponse(INT32 ch) {
  if (ch == 'y') I_Quit();
}

#include "m_cheat.h"

// Object placement is not built yet.
boolean objectplacing = false;
boolean OP_FreezeObjectplace() { return false; }
void OP_ObjectplaceMovement(player_t *) {}
#include "m_menu.h"

// No options menu yet: nothing to show or hide.
void Screenshot_option_Onchange() {}
void Moviemode_mode_Onchange() {}

// ---- Start-up and drawing of the menus, HUD, status bar and automap:
// nothing to set up or draw yet.
#include "st_stuff.h"

void cht_Init() {}
void HU_Init() {}
void HU_Erase() {}
void HU_Drawer() {}
void M_Init() {}
void M_Drawer() {}
void AM_Drawer() {}
void ST_Init() {}
void ST_Drawer(boolean) {}

// The name probe of the contact rules writes it; nothing shows it yet.
player_t *seenplayer = nullptr;

// ---- The HUD and overlay services of the level start and of added files:
// nothing is shown yet, the calls are only noted.
#include "pending/calllog.h"

void HU_ClearCEcho() { PendingCall("HU_ClearCEcho"); }
void HU_LoadGraphics() { PendingCall("HU_LoadGraphics"); }
void ST_Start() { PendingCall("ST_Start"); }
void ST_UnloadGraphics() { PendingCall("ST_UnloadGraphics"); }
void ST_LoadGraphics() { PendingCall("ST_LoadGraphics"); }
void ST_ReloadSkinFaceGraphics() { PendingCall("ST_ReloadSkinFaceGraphics"); }
// The life icons of a skin wait for the overlay.
void ST_LoadFaceGraphics(const char *, const char *, INT32) {}
// The heads-up display restarts with nothing to show.
#include "hu_stuff.h"
void HU_Start() {}

// The status overlay follows "showhud" once it is built.
boolean st_overlay = true;
// ---- What the network layer needs of the menus (until they land): a
// message box is printed, the menu ticker and the server list's order are
// not there yet.
void M_StartMessage(const char *string, void (*)(INT32), menumessagetype_t) { CONS_Printf("%s", string); }
void M_Ticker() {}
void M_SortServerList() {}
