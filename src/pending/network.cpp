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

consvar_t cv_skin = {"skin", ""};
consvar_t cv_playercolor = {"color", ""};
consvar_t cv_pointlimit = {"pointlimit", "0"};

// No search of the user's and data directories yet: a file that does not
// open as given is not found.
INT32 findfile(char *, const UINT8 *, boolean) { return 0; }

namespace {

const char *namePart(const char *s) {
  const char *part = s;
  for (const char *p = s; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
  return part;
}

}  // namespace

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

consvar_t cv_startinglives = {"startinglives", "3", 0, nullptr, nullptr, 3};
consvar_t cv_runscripts = {"runscripts", "Yes", 0, nullptr, nullptr, 1};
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
#include "i_cdaudio.h"
#include "m_config.h"
#include "mserv.h"

consvar_t cv_netstat = {"netstat", "Off", 0, CV_OnOff, nullptr, 0};

const CV_PossibleValue_t gametype_cons_t[] = {
    {GT_COOP, "Co-op"},       {GT_COMPETITION, "Competition"}, {GT_RACE, "Race"},
    {GT_MATCH, "Match"},      {GT_TEAMMATCH, "Team Match"},    {GT_TAG, "Tag"},
    {GT_HIDEANDSEEK, "Hide and Seek"}, {GT_CTF, "CTF"},         {0, nullptr}};

namespace {

void Command_Version_f() {
  CONS_Printf("Quorvath 2 %s (%s %s %s)\n", "v2.1.8", __DATE__, __TIME__, comprevision);
}

void Command_Quit_f() { I_Quit(); }

}  // namespace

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

void D_MapChange(INT32, INT32, boolean, boolean, INT32, boolean, boolean) {
  CONS_Printf("Map changes are not yet available\n");
}

// Remote administration does not exist yet: the password is not kept.
void D_SetPassword(const char *) {}

void Command_ExitGame_f() {}

INT16 ms_RoomId = -1;
void GetMODVersion_Console() {}

// Tagging by touch stays off until the game's variables are registered.
consvar_t cv_touchtag = {"touchtag", "Off"};

// ---- Item settings of match and competition, at their defaults.
#include "d_clisrv.h"
consvar_t cv_specialrings = {"specialrings", "On", 0, nullptr, nullptr, 1};
consvar_t cv_powerstones = {"powerstones", "On", 0, nullptr, nullptr, 1};
consvar_t cv_matchboxes = {"matchboxes", "Normal", 0, nullptr, nullptr, 0};
consvar_t cv_competitionboxes = {"competitionboxes", "Random", 0, nullptr, nullptr, 1};
consvar_t cv_itemrespawn = {"respawnitem", "On", 0, nullptr, nullptr, 1};
consvar_t cv_itemrespawntime = {"respawnitemtime", "30", 0, nullptr, nullptr, 30};
// ---- The client and server variables the level start reads, at their
// defaults until the network layer registers them.
consvar_t cv_skin2 = {"skin2", "rulta"};
consvar_t cv_playercolor2 = {"color2", "Orange"};
namespace {

const CV_PossibleValue_t ghost_cons_t[] = {{0, "Hide"}, {1, "Show"}, {2, "Show All"}, {0, nullptr}};
const CV_PossibleValue_t ghost2_cons_t[] = {{0, "Hide"}, {1, "Show"}, {0, nullptr}};

}  // namespace
consvar_t cv_ghost_bestscore = {"ghost_bestscore", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_besttime = {"ghost_besttime", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_bestrings = {"ghost_bestrings", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_last = {"ghost_last", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_guest = {"ghost_guest", "Show", CV_SAVE, ghost2_cons_t, nullptr, 1};
consvar_t cv_usemapnumlaps = {"usemaplaps", "Yes", CV_NETVAR, CV_YesNo, nullptr, 1};
consvar_t cv_numlaps = {"numlaps", "4", CV_NETVAR, nullptr, nullptr, 4};
// Player rules at their defaults until the server commands register them.
consvar_t cv_seenames = {"seenames", "Ally/Foe", 0, nullptr, nullptr, 3};
consvar_t cv_allowseenames = {"allowseenames", "Yes", 0, nullptr, nullptr, 1};
consvar_t cv_playersforexit = {"playersforexit", "One", 0, nullptr, nullptr, 0};
consvar_t cv_respawntime = {"respawndelay", "3", 0, nullptr, nullptr, 3};

// ---- On-change functions the renderer's variables call, until the
// network layer builds them.
#include "d_clisrv.h"
#include "d_netcmd.h"

// The gravity pull stays at its default until the network layer applies it.
void Gravity_OnChange() {}
void SendWeaponPref() {}

// ---- What the client/server layer needs of the parts of the network not
// built yet: the game's variables at their defaults, the consistency
// check, the player configuration, the socket driver, the master server
// and the client's file checks.
#include "d_netfil.h"
#include "i_tcp.h"

consvar_t cv_maxplayers = {"maxplayers", "8", CV_SAVE, nullptr, nullptr, 8};
consvar_t cv_servername = {"servername", "QVR2 server", CV_SAVE, nullptr, nullptr, 0};
consvar_t cv_downloading = {"downloading", "On", 0, CV_OnOff, nullptr, 1};
consvar_t cv_maxsend = {"maxsend", "1024", CV_SAVE, nullptr, nullptr, 1024};
consvar_t cv_maxping = {"maxping", "0", CV_SAVE, nullptr, nullptr, 0};
consvar_t cv_playbackspeed = {"playbackspeed", "1", 0, nullptr, nullptr, 1};
char motd[254] = "";

// No consistency check yet: every machine reports the same value.
INT16 Consistancy() { return 0; }
// The player's name, colour and skin are not sent yet.
void D_SendPlayerConfig() {}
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
boolean mapchangepending = false;

// ---- The chat's neighbours in the game commands and the connection code.
#include <cstdlib>
#include <strings.h>

#include "g_game.h"

// "mute" is registered with the server variables; until then chat is open.
consvar_t cv_mute = {"mute", "Off", 0, CV_OnOff, nullptr, 0};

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
