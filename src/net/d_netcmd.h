// The game's console commands and variables: their registration at start-up
// and the variables themselves. What the commands do lives in d_netgame
// (game control) and d_netplayer (player identity).
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct consvar_t;
struct CV_PossibleValue_t;

// Register the game's server-side and client-side commands and variables.
// The server routine runs on every host; the client routine fills the
// colour table everywhere but registers nothing on a dedicated server.
void D_RegisterServerCommands();
void D_RegisterClientCommands();

// The game types by number and name, ended by a null name.
extern const CV_PossibleValue_t gametype_cons_t[];
// The allowed values of "color" and "color2": the 26 colour names.
extern CV_PossibleValue_t Color_cons_t[];

// ---- Server variables (every host; shared over the network) ----

extern consvar_t cv_itemrespawntime, cv_itemrespawn;  // "respawnitemtime", "respawnitem"
extern consvar_t cv_flagtime, cv_suddendeath, cv_friendlyfire;
extern consvar_t cv_pointlimit, cv_timelimit;
// Race laps: the level header's count when cv_usemapnumlaps is on.
extern consvar_t cv_usemapnumlaps, cv_numlaps;
extern consvar_t cv_hazardlog;
// Team balancing and scrambling settings.
extern consvar_t cv_autobalance, cv_teamscramble, cv_scrambleonchange, cv_allowteamchange;
// "touchtag": tagging by touch in the tag game types.
extern consvar_t cv_touchtag;
extern consvar_t cv_hidetime, cv_inttime, cv_advancemap, cv_playersforexit, cv_playbackspeed;
// The skin number forced on every player; -1 none.
extern consvar_t cv_forceskin;
extern consvar_t cv_downloading;
// Match and competition item settings.
extern consvar_t cv_specialrings, cv_powerstones, cv_matchboxes, cv_competitionboxes;
// The random monitor's weights, 0..9 each ("tv_superring" ... "tv_recycler").
extern consvar_t cv_superring, cv_supersneakers, cv_invincibility, cv_jumpshield, cv_watershield,
    cv_ringshield, cv_forceshield, cv_bombshield, cv_1up, cv_morvaxbox, cv_teleporters, cv_recycler;
extern consvar_t cv_ringslinger;
// Lives a player starts a net game with; whether levels may run scripts.
extern consvar_t cv_startinglives, cv_runscripts;
extern consvar_t cv_countdowntime, cv_match_scoring, cv_overtime;
extern consvar_t cv_pause;  // "pausepermission": 0 the server only, 1 everybody
extern consvar_t cv_mute, cv_allowexitlevel, cv_restrictskinchange;
extern consvar_t cv_respawntime, cv_killingdead;
// Connection settings of the server.
extern consvar_t cv_maxplayers, cv_maxsend, cv_nettimeout, cv_skipmapcheck, cv_maxping;
extern consvar_t cv_allowseenames, cv_dummyconsvar;
// "servername": the name the server gives in its information.
extern consvar_t cv_servername;
// The server's message of the day, sent to every joining player.
extern char motd[254];

// ---- Client variables (not on a dedicated server) ----

extern consvar_t cv_splats;
// Player identity: name, colour and skin of the two local players.
extern consvar_t cv_playername, cv_playercolor, cv_skin;
extern consvar_t cv_playername2, cv_playercolor2, cv_skin2;
extern consvar_t cv_seenames, cv_rollingdemos;
// "netstat": the frame shows the network statistics.
extern consvar_t cv_netstat;
extern consvar_t cv_timetic, cv_itemfinder;
// Which record-attack ghosts show: 0 none, 1 the console player's skin, 2 all.
extern consvar_t cv_ghost_bestscore, cv_ghost_besttime, cv_ghost_bestrings, cv_ghost_last, cv_ghost_guest;
extern consvar_t cv_crosshair, cv_crosshair2, cv_alwaysfreelook, cv_alwaysfreelook2;
// Joystick axes: which axis drives each control, negative numbers inverted.
extern consvar_t cv_sideaxis, cv_turnaxis, cv_moveaxis, cv_lookaxis, cv_fireaxis, cv_firenaxis;
extern consvar_t cv_sideaxis2, cv_turnaxis2, cv_moveaxis2, cv_lookaxis2, cv_fireaxis2, cv_firenaxis2;
// Mouse and joystick devices.
extern consvar_t cv_mouse2port, cv_mouse2opt, cv_controlperkey;
extern consvar_t cv_usemouse, cv_usemouse2;  // "use_mouse", "use_mouse2"
extern consvar_t cv_invertmouse, cv_invertmouse2, cv_mousesens, cv_mousesens2, cv_mousemove, cv_mousemove2;
extern consvar_t cv_usejoystick, cv_usejoystick2;  // "use_joystick", "use_joystick2"
extern consvar_t cv_joyscale, cv_joyscale2;        // "joyscale", "joyscale2"
extern consvar_t cv_cdupdate;                      // "cd_update"
extern consvar_t cv_soundtest;
// Object placement: step, thing flags and map-thing number.
extern consvar_t cv_speed, cv_opflags, cv_mapthingnum;

// Players in the game.
INT32 D_NumPlayers();

// ---- Commands of the console that other parts of the network layer carry
// out; registered here with the rest of the game's vocabulary ----

// Remote administration.
void D_SetPassword(const char *pw);
void Command_Changepassword_f();
void Command_Login_f();
void Command_Verify_f();
// Add-on files, KDF text and the message of the day at run time.
void Command_MotD_f();
void Command_Addfile();
void Command_ListWADS_f();
void Command_RunKDF();
void Command_Version_f();
void Command_ModDetails_f();
void Command_Isgamemodified_f();
// Other console commands.
void Command_ExitGame_f();


void Command_Retry_f();
void Command_Showmap_f();
void Command_Mapmd5_f();
void Command_ShowGametype_f();
void Command_JumpToAxis_f();
void Command_Quit_f();
void Command_ShowScores_f();
void Command_ShowTime_f();
void Command_Cheats_f();
void Command_Playdemo_f();
void Command_Timedemo_f();
void Command_Stopdemo_f();
void Command_Playintro_f();
void Command_ResetCamera_f();
void Command_StartMovie_f();
void Command_StopMovie_f();
void Command_Displayplayer_f();
void Command_Tunes_f();
void Command_Teleport_f();
void Command_RTeleport_f();
void Command_Skynum_f();
void NetTimeout_OnChange();
void DummyConsvar_OnChange();
void ItemFinder_OnChange();
void SoundTest_OnChange();
// Net commands of those parts.
void Got_Addfilecmd(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_RequestAddfilecmd(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_RunKDFcmd(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_Login(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_Verification(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_MotD_f(UINT8 **p, const UINT8 *end, INT32 playernum);
