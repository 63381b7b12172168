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

consvar_t cv_skin = {"skin", ""};
consvar_t cv_playercolor = {"color", ""};
consvar_t cv_pointlimit = {"pointlimit", "0"};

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
consvar_t cv_usemouse = {"use_mouse", "On", 0, CV_OnOff, nullptr, 1};

#include "d_netcmd.h"
// The gravity variable's default pull.
fixed_t gravity = FRACUNIT / 2;

#include "cvar.h"
#include "d_netcmd.h"

// The team settings are registered with the server commands; until then
// they stand at their defaults (off).
consvar_t cv_autobalance = {"autobalance", "0", 0, nullptr, nullptr};
consvar_t cv_teamscramble = {"teamscramble", "0", 0, nullptr, nullptr};
consvar_t cv_allowteamchange = {"allowteamchange", "Yes", 0, nullptr, nullptr};
INT32 hidetime = 0;
INT32 D_NumPlayers() { return 1; }

#include "d_net.h"

// No network layer: no extra-data command fits.
size_t GetFreeXCmdSize() { return 0; }

consvar_t cv_startinglives = {"startinglives", "3", 0, nullptr, nullptr, 3};
consvar_t cv_runscripts = {"runscripts", "Yes", 0, nullptr, nullptr, 1};
boolean addedtogame = false;
// The random monitor's weights hold their default until the game's
// variables are registered.

consvar_t cv_superring = {"tv_superring", "5", 0, nullptr, nullptr, 5};
consvar_t cv_supersneakers = {"tv_supersneaker", "5", 0, nullptr, nullptr, 5};
consvar_t cv_invincibility = {"tv_invincibility", "5", 0, nullptr, nullptr, 5};
consvar_t cv_jumpshield = {"tv_jumpshield", "5", 0, nullptr, nullptr, 5};
consvar_t cv_watershield = {"tv_watershield", "5", 0, nullptr, nullptr, 5};
consvar_t cv_ringshield = {"tv_ringshield", "5", 0, nullptr, nullptr, 5};
consvar_t cv_forceshield = {"tv_forceshield", "5", 0, nullptr, nullptr, 5};
consvar_t cv_bombshield = {"tv_bombshield", "5", 0, nullptr, nullptr, 5};
consvar_t cv_1up = {"tv_1up", "5", 0, nullptr, nullptr, 5};
consvar_t cv_morvaxbox = {"tv_morvax", "5", 0, nullptr, nullptr, 5};
consvar_t cv_teleporters = {"tv_teleporter", "5", 0, nullptr, nullptr, 5};
consvar_t cv_recycler = {"tv_recycler", "5", 0, nullptr, nullptr, 5};

#include "i_joy.h"

consvar_t cv_usejoystick = {"use_joystick", "0", CV_SAVE | CV_CALL, nullptr, I_InitJoystick};
consvar_t cv_usejoystick2 = {"use_joystick2", "0", CV_SAVE | CV_CALL, nullptr, I_InitJoystick2};
consvar_t cv_joyscale = {"joyscale", "1", CV_SAVE | CV_CALL, nullptr, I_JoyScale, 1};
consvar_t cv_joyscale2 = {"joyscale2", "1", CV_SAVE | CV_CALL, nullptr, I_JoyScale2, 1};

consvar_t cv_playername = {"name", "Pelko", CV_SAVE};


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

consvar_t cv_netstat = {"netstat", "Off", 0, CV_OnOff, nullptr, 0};

const CV_PossibleValue_t gametype_cons_t[] = {
    {GT_COOP, "Co-op"},       {GT_COMPETITION, "Competition"}, {GT_RACE, "Race"},
    {GT_MATCH, "Match"},      {GT_TEAMMATCH, "Team Match"},    {GT_TAG, "Tag"},
    {GT_HIDEANDSEEK, "Hide and Seek"}, {GT_CTF, "CTF"},         {0, nullptr}};

static void Command_Version_f() {
  CONS_Printf("Quorvath 2 %s (%s %s %s)\n", "v2.1.8", __DATE__, __TIME__, comprevision);
}

static void Command_Quit_f() { I_Quit(); }

// Only what the rest of the engine already needs: the version, quitting,
// the configuration commands and "cpusleep".
void D_RegisterServerCommands() {
  COM_AddCommand("version", Command_Version_f);
  COM_AddCommand("quit", Command_Quit_f);
  COM_AddCommand("saveconfig", Command_SaveConfig_f);
  COM_AddCommand("loadconfig", Command_LoadConfig_f);
  COM_AddCommand("changeconfig", Command_ChangeConfig_f);
  CV_RegisterVar(&cv_sleep);
}

void D_RegisterClientCommands() {
  if (dedicated) return;
  CV_RegisterVar(&cv_netstat);
  CV_RegisterVar(&cd_volume);
}

void D_GameTypeChanged(INT32) {}

// A local game changes maps at once: the local server's own player joins
// and the level starts, as the map-change command would on every machine.
void D_MapChange(INT32 mapnum, INT32 newgametype, boolean pultmode, boolean resetplayers, INT32, boolean skipprecutscene,
                 boolean) {
  if (mapnum < 1 || mapnum > 1035) return;
  if (!playeringame[consoleplayer]) {
    playeringame[consoleplayer] = true;
    G_AddPlayer(consoleplayer);
  }
  gametype = static_cast<INT16>(newgametype);
  G_InitNew(pultmode, G_BuildMapName(mapnum), resetplayers, skipprecutscene);
}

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
  // The local player's ticcmd goes straight into the tic buffer.
  for (tic_t i = 0; i < realtics; i++) {
    G_BuildTiccmd(&netcmds[gametic % BACKUPTICS][consoleplayer], 1);
    G_Ticker(true);
    gametic++;
  }
}


// Tagging by touch stays off until the game's variables are registered.
consvar_t cv_touchtag = {"touchtag", "Off"};

// ---- Item settings of match and competition, at their defaults, and the
// tic buffers' view of a new body (nothing to tell without a server).
#include "d_clisrv.h"
consvar_t cv_specialrings = {"specialrings", "On", 0, nullptr, nullptr, 1};
consvar_t cv_powerstones = {"powerstones", "On", 0, nullptr, nullptr, 1};
consvar_t cv_matchboxes = {"matchboxes", "Normal", 0, nullptr, nullptr, 0};
consvar_t cv_competitionboxes = {"competitionboxes", "Random", 0, nullptr, nullptr, 1};
consvar_t cv_itemrespawn = {"respawnitem", "On", 0, nullptr, nullptr, 1};
consvar_t cv_itemrespawntime = {"respawnitemtime", "30", 0, nullptr, nullptr, 30};
void SV_SpawnPlayer(INT32, fixed_t, fixed_t, angle_t) {}
// ---- The client and server variables the level start reads, at their
// defaults until the network layer registers them; the tic buffer.
consvar_t cv_skin2 = {"skin2", "rulta"};
consvar_t cv_playercolor2 = {"color2", "Orange"};
static const CV_PossibleValue_t ghost_cons_t[] = {{0, "Hide"}, {1, "Show"}, {2, "Show All"}, {0, nullptr}};
static const CV_PossibleValue_t ghost2_cons_t[] = {{0, "Hide"}, {1, "Show"}, {0, nullptr}};
consvar_t cv_ghost_bestscore = {"ghost_bestscore", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_besttime = {"ghost_besttime", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_bestrings = {"ghost_bestrings", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_last = {"ghost_last", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_guest = {"ghost_guest", "Show", CV_SAVE, ghost2_cons_t, nullptr, 1};
consvar_t cv_usemapnumlaps = {"usemaplaps", "Yes", CV_NETVAR, CV_YesNo, nullptr, 1};
consvar_t cv_numlaps = {"numlaps", "4", CV_NETVAR, nullptr, nullptr, 4};
ticcmd_t netcmds[BACKUPTICS][32];

// ---- What the game flow needs of the server settings (until they are
// registered): no scramble, the next map in turn, no ring weapons outside
// their game types; a single-player game is always a local server.
static const CV_PossibleValue_t advancemap_cons_t[] = {{0, "Off"}, {1, "Next"}, {2, "Random"}, {0, nullptr}};
consvar_t cv_scrambleonchange = {"scrambleonchange", "Off", 0, nullptr, nullptr, 0};
consvar_t cv_advancemap = {"advancemap", "Next", 0, advancemap_cons_t, nullptr, 1};
consvar_t cv_ringslinger = {"ringslinger", "No", 0, CV_YesNo, nullptr, 0};
void SV_StartSinglePlayerServer() {
  server = true;
  netgame = false;
  multiplayer = false;
}
