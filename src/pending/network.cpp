// Stand-ins for the networking subsystem.
#include <cstdio>
#include <cstring>

#include "d_clisrv.h"
#include "d_netfil.h"
#include "i_system.h"
#include "md5.h"


#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_demo.h"
#include "command.h"




#include "d_netcmd.h"

#include "cvar.h"
#include "d_netcmd.h"

// The random monitor's weights hold their default until the game's
// variables are registered.


#include "i_joy.h"




// ---- The server and client commands, the tic loop and the net game
// (until the network layer lands): a local game with no peers.
#include "command.h"
#include "console.h"
#include "d_event.h"
#include "d_main.h"
#include "g_game.h"
#include "g_level.h"
#include "g_spawn.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "i_cdaudio.h"
#include "m_config.h"
#include "mserv.h"


// Remote administration does not exist yet: the password is not kept.
void D_SetPassword(const char *) {}



INT16 ms_RoomId = -1;
void GetMODVersion_Console() {}





// ---- The game's console commands of remote administration, add-on files,
// the master server and the other console commands, until their modules
// land: the commands say so; their net commands drop what they carry.
#include "d_netcmd.h"

static void NotYetAvailable() { CONS_Printf("%s is not yet available\n", COM_Argv(0)); }

void Command_Changepassword_f() { NotYetAvailable(); }
void Command_Login_f() { NotYetAvailable(); }
void Command_Verify_f() { NotYetAvailable(); }
void Command_MotD_f() { NotYetAvailable(); }
void Command_Addfile() { NotYetAvailable(); }
void Command_ListWADS_f() { NotYetAvailable(); }
void Command_RunKDF() { NotYetAvailable(); }
void Command_ModDetails_f() { NotYetAvailable(); }
void Command_Isgamemodified_f() { NotYetAvailable(); }

// No master-server client yet: no "listserv", "masterserver" or "servername".
void AddMServCommands() {}

// A net command of a part not built yet: warned about, the rest of its area
// dropped.
static void DropUnbuilt(UINT8 **p, const UINT8 *end, const char *what) {
  CONS_Alert(CONS_WARNING, "%s net commands are not yet available\n", what);
  *p = const_cast<UINT8 *>(end);
}

void Got_Addfilecmd(UINT8 **p, const UINT8 *end, INT32) { DropUnbuilt(p, end, "Add-file"); }
void Got_RequestAddfilecmd(UINT8 **p, const UINT8 *end, INT32) { DropUnbuilt(p, end, "Add-file request"); }
void Got_RunKDFcmd(UINT8 **p, const UINT8 *end, INT32) { DropUnbuilt(p, end, "KDF"); }
void Got_Login(UINT8 **p, const UINT8 *end, INT32) { DropUnbuilt(p, end, "Login"); }
void Got_Verification(UINT8 **p, const UINT8 *end, INT32) { DropUnbuilt(p, end, "Verification"); }
void Got_MotD_f(UINT8 **p, const UINT8 *end, INT32) { DropUnbuilt(p, end, "Message-of-the-day"); }
// ---- Item settings of match and competition, at their defaults.
#include "d_clisrv.h"
// ---- The client and server variables the level start reads, at their
// defaults until the network layer registers them.


// ---- What the client/server layer needs of the parts of the network not
// built yet: the game's variables at their defaults, the consistency
// check, the player configuration, the socket driver, the master server
// and the client's file checks.
#include "d_netfil.h"
#include "i_tcp.h"

consvar_t cv_servername = {"servername", "QVR2 server", CV_SAVE, nullptr, nullptr, 0};
char motd[254] = "";

void MasterClient_Ticker() {}
void MSCloseUDPSocket() {}
void SendAskInfoViaMS(INT32, tic_t) {}
// No master server is configured until its client lands.
const char *GetMasterServerIP() { return ""; }
