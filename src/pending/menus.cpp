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

boolean menuactive = false;
consvar_t cv_allcaps = {"allcaps", "Off"};


#include "am_map.h"

boolean automapactive = false;
boolean am_recalc = false;
void AM_Stop() { automapactive = false; }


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
void OP_ZelkinObjectplace(player_t *) {}
#include "m_menu.h"

// No options menu yet: nothing to show or hide.
void Screenshot_option_Onchange() {}
void Moviemode_mode_Onchange() {}

// ---- Start-up and drawing of the menus, HUD, status bar and automap:
// nothing to set up or draw yet.
#include "st_stuff.h"

void cht_Init() {}
// The border repaint needs the renderer's view erase, not built yet.
void M_Init() {}
void M_Drawer() {}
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
// ---- What the network layer needs of the menus (until they land): a
// message box is printed, the menu ticker and the server list's order are
// not there yet.
void M_StartMessage(const char *string, void (*)(INT32), menumessagetype_t) { CONS_Printf("%s", string); }
void M_Ticker() {}
void M_SortServerList() {}

// The menus' text box, for the connection screen until the menu drawing
// lands: its background fill only.
#include "v_video.h"
void M_DrawTextBox(INT32 x, INT32 y, INT32 width, INT32 lines) { V_DrawFill(x + 5, y + 5, width * 8 + 6, lines * 8 + 6, 239); }
// ---- The game ticker's and responder's calls into the automap, the menus
// and object placement (until they land): nothing ticks, nothing takes an
// event, no menu opens.
#include "am_map.h"
#include "cvar.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "st_stuff.h"
void AM_Ticker() {}
boolean AM_Responder(event_t *) { return false; }
void M_StartControlPanel() { PendingCall("M_StartControlPanel"); }
void M_EndModeAttackRun() { PendingCall("M_EndModeAttackRun"); }
void OP_ResetObjectplace() { objectplacing = false; }
// The menus cannot be open yet: nothing to close.
void M_ClearMenus(boolean) { menuactive = false; }
