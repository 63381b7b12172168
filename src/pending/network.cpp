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


INT16 ms_RoomId = -1;
void GetMODVersion_Console() {}


// No master-server client yet: no "listserv", "masterserver" or "servername".
void AddMServCommands() {}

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

void MasterClient_Ticker() {}
void MSCloseUDPSocket() {}
void SendAskInfoViaMS(INT32, tic_t) {}
// No master server is configured until its client lands.
const char *GetMasterServerIP() { return ""; }
