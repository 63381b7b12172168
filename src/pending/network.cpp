// Stand-ins for the networking subsystem.
#include <cstdio>
#include <cstring>

#include "d_clisrv.h"
#include "d_netfil.h"
#include "i_system.h"
#include "md5.h"

void D_SaveBan() {}

// The digest check the file search relies on, until d_netfil.cpp lands.
INT32 checkfilemd5(const char *s, const UINT8 *matchmd5) {
  if (!matchmd5) return 1;
  FILE *f = std::fopen(s, "rb");
  if (!f) I_Error("Couldn't open %s for md5 check", s);
  UINT8 digest[MD5_DIGEST_SIZE];
  const bool read = md5_stream(f, digest) == 0;
  std::fclose(f);
  return (read && std::memcmp(digest, matchmd5, MD5_DIGEST_SIZE) == 0) ? 1 : 5;
}

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_demo.h"
#include "command.h"



// No search of the user's and data directories yet: a file that does not
// open as given is not found.
INT32 findfile(char *, const UINT8 *, boolean) { return 0; }

static const char *namePart(const char *s) {
  const char *part = s;
  for (const char *p = s; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
  return part;
}

void nameonly(char *s) {
  const char *part = namePart(s);
  if (part != s) std::memmove(s, part, std::strlen(part) + 1);
}

size_t nameonlylength(const char *s) { return std::strlen(namePart(s)); }

boolean splitscreen = false;

#include "d_netcmd.h"
// The gravity variable's default pull.
fixed_t gravity = FRACUNIT / 2;

#include "cvar.h"
#include "d_netcmd.h"

INT32 hidetime = 0;
INT32 D_NumPlayers() { return 1; }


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

void Command_ExitGame_f() {}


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
void Command_Ping_f() { NotYetAvailable(); }
void NetTimeout_OnChange() {}
void DummyConsvar_OnChange() {}
void ItemFinder_OnChange() {}
void SoundTest_OnChange() {}

void Command_Version_f() {
  CONS_Printf("Quorvath 2 %s (%s %s %s)\n", "v2.1.8", __DATE__, __TIME__, comprevision);
}

void Command_Quit_f() { I_Quit(); }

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

// No consistency check yet: every machine reports the same value.
INT16 Consistancy() { return 0; }
// No socket driver yet: a network game is what start-up asked for
// (-server, -dedicated), with no socket behind it.
boolean I_InitTcpNetwork() { return netgame; }
void MasterClient_Ticker() {}
void SendAskInfoViaMS(INT32, tic_t) {}
// No file checks or downloads yet: only the server's main file is known to
// match, so a server with add-ons cannot be joined.
void D_ParseFileneeded(INT32 count, const UINT8 *, const UINT8 *) {
  fileneedednum = count < 0 ? 0 : count > MAX_WADFILES_NEEDED ? MAX_WADFILES_NEEDED : count;
}
INT32 CL_CheckFiles() { return fileneedednum <= 1 ? 1 : 2; }
boolean CL_CheckDownloadable() { return false; }
boolean CL_SendRequestFile() { return false; }
void CL_LoadServerFiles() {}
// ---- The chat's neighbour in the player commands: a player by name or number.
#include <cstdlib>
#include <strings.h>

#include "g_game.h"

INT32 nametonum(const char *name) {
  if (!std::strcmp(name, "0")) return 0;
  const INT32 n = static_cast<INT8>(std::atoi(name));
  if (n > 0 && n < MAXPLAYERS) return playeringame[n] ? n : -1;
  if (n != 0) return -1;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !strcasecmp(player_names[i], name)) return i;
  CONS_Printf("There is no player named \"%s\"\n", name);
  return -1;
}
