// Stand-ins for the menus, heads-up displays and development commands.
#include "console.h"

INT32 cv_debug = 0;

#include "m_cheat.h"
#include "m_menu.h"

// No cheat exists yet: every event passes on.
boolean cht_Responder(event_t *ev) { return false; }

#include "cvar.h"
#include "hu_stuff.h"

#include "am_map.h"

boolean automapactive = false;
boolean am_recalc = false;
void AM_Stop() { automapactive = false; }

#include "m_cheat.h"

// Object placement is not built yet.
boolean objectplacing = false;
boolean OP_FreezeObjectplace() { return false; }
void OP_ObjectplaceMovement(player_t *) {}
void OP_ZelkinObjectplace(player_t *) {}
#include "m_menu.h"


// ---- Start-up and drawing of the HUD, status bar and automap: nothing to
// set up or draw yet.
#include "st_stuff.h"

void cht_Init() {}
void AM_Drawer() {}

// The name probe of the contact rules writes it; nothing shows it yet.
player_t *seenplayer = nullptr;

// ---- The HUD and overlay services of the level start and of added files:
// nothing is shown yet, the calls are only noted.
#include "pending/calllog.h"

// The life icons of a skin wait for the overlay's face pictures.
// ---- The cheat and object-placement commands, until their module lands.
#include "command.h"

static void CheatNotYetAvailable() { CONS_Printf("%s is not yet available\n", COM_Argv(0)); }
void Command_CheatNoClip_f() { CheatNotYetAvailable(); }
void Command_CheatGod_f() { CheatNotYetAvailable(); }
void Command_CheatNoTarget_f() { CheatNotYetAvailable(); }
void Command_Getallemeralds_f() { CheatNotYetAvailable(); }
void Command_Resetemeralds_f() { CheatNotYetAvailable(); }
void Command_Setrings_f() { CheatNotYetAvailable(); }
void Command_Setlives_f() { CheatNotYetAvailable(); }
void Command_Setcontinues_f() { CheatNotYetAvailable(); }
void Command_Devmode_f() { CheatNotYetAvailable(); }
void Command_Savecheckpoint_f() { CheatNotYetAvailable(); }
void Command_Scale_f() { CheatNotYetAvailable(); }
void Command_Gravflip_f() { CheatNotYetAvailable(); }
void Command_Hurtme_f() { CheatNotYetAvailable(); }
void Command_Charability_f() { CheatNotYetAvailable(); }
void Command_Charspeed_f() { CheatNotYetAvailable(); }
void Command_ObjectPlace_f() { CheatNotYetAvailable(); }
void Command_Writethings_f() { CheatNotYetAvailable(); }
// ---- What the network layer needs of the server browser (until it
// lands): the server list's order is not there yet.
void M_SortServerList() {}
// ---- The game ticker's and responder's calls into the automap and
// object placement (until they land): nothing ticks, nothing takes an
// event.
#include "am_map.h"
#include "cvar.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "st_stuff.h"
void AM_Ticker() {}
boolean AM_Responder(event_t *) { return false; }
void OP_ResetObjectplace() { objectplacing = false; }

// ---- The multiplayer menus (until they land): their items do nothing.
#include "g_state.h"
#include "z_zone.h"
#include "m_menu_internal.h"

menu_t MP_MainDef = {};
void M_SetupMultiPlayer(INT32) {}
void M_SetupMultiPlayer2(INT32) {}
