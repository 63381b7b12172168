// Stand-ins for the networking subsystem.
#include <cstdio>
#include <cstring>

#include "d_clisrv.h"
#include "d_netfil.h"
#include "i_system.h"
#include "md5.h"

void D_QuitNetGame() {}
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

boolean netgame = false;
boolean multiplayer = false;
boolean server = true;
INT32 serverplayer = 0;
INT32 adminplayer = -1;
boolean serverloading = false;
FILE *debugfile = nullptr;

void RegisterNetXCmd(netxcmd_t, netxcmd_handler_t) {}
void SendNetXCmd(netxcmd_t, const void *, size_t) {}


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

#include "d_net.h"

// No network layer: no extra-data command fits.
size_t GetFreeXCmdSize() { return 0; }

boolean addedtogame = false;
// ---- The tic loop and the net game (until the network layer lands): a
// local game with no peers.
#include "command.h"
#include "console.h"
#include "d_event.h"
#include "d_main.h"
#include "g_game.h"
#include "i_cdaudio.h"
#include "m_config.h"
#include "mserv.h"


// Remote administration does not exist yet: the password is not kept.
void D_SetPassword(const char *) {}

void Command_ExitGame_f() {}

// No network driver yet: never a net game from the command line.
boolean D_CheckNetGame() {
  I_InitNetwork();
  return false;
}

void SV_StopServer() {}

INT32 getbps = 0, sendbps = 0;
float gamelostpercent = 0.0f, lostpercent = 0.0f;
void Net_GetNetStat() {}

INT16 ms_RoomId = -1;
void GetMODVersion_Console() {}

// The local loop: input and the console's ticker once per pass in which
// time advanced.
void NetUpdate() {
  static tic_t lastupdate = 0;
  const tic_t now = I_GetTime();
  if (now == lastupdate) return;
  lastupdate = now;
  I_OsPolling();
  D_ProcessEvents();
  CON_Ticker();
}

void TryRunTics(tic_t realtics) {
  // A long stall does not make the game catch up in a burst.
  if (realtics > 5) realtics = server ? 1 : 5;
  if (realtics > 0 || singletics) COM_BufExecute();
  NetUpdate();
  gametic += realtics;
}



// ---- The tic buffers' view of a new body (nothing to tell without a server).
#include "d_clisrv.h"
void SV_SpawnPlayer(INT32, fixed_t, fixed_t, angle_t) {}
// The tic buffer.
ticcmd_t netcmds[BACKUPTICS][32];

// ---- The game's console commands of remote administration, add-on files,
// the master server and the other console commands, until their modules
// land: the commands say so; their net commands drop what they carry.
#include "d_netcmd.h"
#include "d_netcmd_internal.h"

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
void Command_Playdemo_f() { NotYetAvailable(); }
void Command_Timedemo_f() { NotYetAvailable(); }
void Command_Stopdemo_f() { NotYetAvailable(); }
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
static void DropUnbuilt(UINT8 **p, const char *what) {
  CONS_Alert(CONS_WARNING, "%s net commands are not yet available\n", what);
  XCmdReader r = XCmdArea(p, 0);
  XCmdDone(p, r);
}

void Got_Addfilecmd(UINT8 **p, INT32) { DropUnbuilt(p, "Add-file"); }
void Got_RequestAddfilecmd(UINT8 **p, INT32) { DropUnbuilt(p, "Add-file request"); }
void Got_RunKDFcmd(UINT8 **p, INT32) { DropUnbuilt(p, "KDF"); }
void Got_Login(UINT8 **p, INT32) { DropUnbuilt(p, "Login"); }
void Got_Verification(UINT8 **p, INT32) { DropUnbuilt(p, "Verification"); }
void Got_MotD_f(UINT8 **p, INT32) { DropUnbuilt(p, "Message-of-the-day"); }

// The server connects to itself and adds its players; nothing to start yet.
boolean SV_SpawnServer() { return false; }
// A game runs once the level or intermission is up.
boolean Playing() { return gamestate == GS_LEVEL || gamestate == GS_INTERMISSION; }
// The second local player's commands go where the first player's go.
void SendNetXCmd2(netxcmd_t id, const void *param, size_t nparam) { SendNetXCmd(id, param, nparam); }
