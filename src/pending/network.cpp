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



// Leaves the game for the title screen.
void Command_ExitGame_f() {
  D_QuitNetGame();
  CL_Reset();
  D_StartTitle();
}


INT16 ms_RoomId = -1;
void GetMODVersion_Console() {}





// ---- The game's console commands of remote administration, add-on files,
// the master server and the other console commands, until their modules
// land: the commands say so; their net commands drop what they carry.
#include "d_netcmd.h"

static void NotYetAvailable() { CONS_Printf("%s is not yet available\n", COM_Argv(0)); }

void Command_Retry_f() { NotYetAvailable(); }
void Command_Showmap_f() { NotYetAvailable(); }
void Command_Mapmd5_f() { NotYetAvailable(); }
void Command_ShowGametype_f() { NotYetAvailable(); }
void Command_JumpToAxis_f() { NotYetAvailable(); }
void Command_ShowScores_f() { NotYetAvailable(); }
void Command_ShowTime_f() { NotYetAvailable(); }
void Command_Cheats_f() { NotYetAvailable(); }
// The replay commands do the least: hand their one argument on.
void Command_Playdemo_f() {
  if (COM_Argc() == 2) G_DoPlayDemo(COM_Argv(1));
}
void Command_Timedemo_f() {
  if (COM_Argc() == 2) G_TimeDemo(COM_Argv(1));
}
void Command_Stopdemo_f() { G_CheckDemoStatus(); }
void Command_Playintro_f() { NotYetAvailable(); }
void Command_ResetCamera_f() { NotYetAvailable(); }
void Command_StartMovie_f() { NotYetAvailable(); }
void Command_StopMovie_f() { NotYetAvailable(); }
void Command_Displayplayer_f() { NotYetAvailable(); }
void Command_Tunes_f() { NotYetAvailable(); }
void Command_Teleport_f() { NotYetAvailable(); }
void Command_RTeleport_f() { NotYetAvailable(); }
void Command_Skynum_f() { NotYetAvailable(); }
void NetTimeout_OnChange() {}
void DummyConsvar_OnChange() {}
void ItemFinder_OnChange() {}
void SoundTest_OnChange() {}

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
