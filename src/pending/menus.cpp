// Stand-ins for the menus, heads-up displays and development commands.
#include "console.h"


#include "m_cheat.h"
#include "m_menu.h"


#include "cvar.h"
#include "hu_stuff.h"

#include "am_map.h"



// The sound switches stay on until the options menu switches them.
boolean sound_disabled = false;
boolean digital_disabled = false;
boolean music_disabled = false;

#include "m_cheat.h"

#include "m_menu.h"

// No options menu yet: nothing to show or hide.
void Screenshot_option_Onchange() {}
void Moviemode_mode_Onchange() {}

// ---- Start-up and drawing of the HUD, status bar and automap: nothing to
// set up or draw yet.
#include "st_stuff.h"


// The life icons of a skin wait for the overlay's face pictures.
// ---- What the network layer needs of the server browser (until it
// lands): the server list's order is not there yet.
void M_SortServerList() {}
// ---- The game ticker's and responder's calls into the automap, the
// record-attack menus and object placement (until they land): nothing
// ticks, nothing takes an event.
#include "am_map.h"
#include "cvar.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "st_stuff.h"
#include "g_game.h"
// The run ends: the game is no longer attacking.
void M_EndModeAttackRun() { modeattacking = 0; }

// ---- The menus of the secrets, options, multiplayer and record-attack
// screens (until they land): their items and keys do nothing.
#include "g_state.h"
#include "z_zone.h"
#include "m_menu_internal.h"

menu_t MP_MainDef = {};
menu_t SR_MainDef = {};
void M_SecretsMenu(INT32) {}
void M_Options(INT32) {}
void M_TimeAttack(INT32) {}
void M_ZelkinAttack(INT32) {}
void M_Statistics(INT32) {}
void M_PandorasBox(INT32) {}
void M_EmblemHints(INT32) {}
void M_SetupMultiPlayer(INT32) {}
void M_SetupMultiPlayer2(INT32) {}
void M_ModeAttackRetry(INT32) {}
void M_ModeAttackEndGame(INT32) {}
// The emblems of the map are drawn by the extras menus' drawer.
void M_DrawMapEmblems(INT32, INT32, INT32) {}
void Newgametype_OnChange() {}
void Dummymares_OnChange() {}
// The level lists show the chosen map by its title rather than its number.
void Nextmap_OnChange() {
  char *title = G_BuildMapTitle(cv_nextmap.value);
  if (!title) return;
  Z_Free(cv_nextmap.zstring);
  cv_nextmap.string = cv_nextmap.zstring = title;
}
