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
