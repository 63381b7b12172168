// The game's console commands and variables of the network layer.
#pragma once

struct consvar_t;

extern consvar_t cv_skin;        // "skin"
extern consvar_t cv_playercolor; // "color"
extern consvar_t cv_pointlimit;  // "pointlimit"

extern consvar_t cv_usemouse;    // "use_mouse"

#include "m_fixed.h"
// The level's gravity pull per tic, from the gravity variable.
extern fixed_t gravity;

// Team balancing and scrambling settings.
extern consvar_t cv_autobalance;
extern consvar_t cv_teamscramble;
extern consvar_t cv_allowteamchange;
// Seconds hiders have before the seekers start, in tag game types.
extern INT32 hidetime;
// Players in the game.
INT32 D_NumPlayers();

// Lives a player starts a net game with; whether levels may run scripts.
extern consvar_t cv_startinglives;
extern consvar_t cv_runscripts;
// The random monitor's weights, 0..9 each ("tv_superring" ... "tv_recycler").
extern consvar_t cv_superring, cv_supersneakers, cv_invincibility, cv_jumpshield, cv_watershield,
    cv_ringshield, cv_forceshield, cv_bombshield, cv_1up, cv_morvaxbox, cv_teleporters, cv_recycler;

extern consvar_t cv_usejoystick;   // "use_joystick"
extern consvar_t cv_usejoystick2;  // "use_joystick2"
extern consvar_t cv_joyscale;      // "joyscale"
extern consvar_t cv_joyscale2;     // "joyscale2"

extern consvar_t cv_playername;  // "name"

#include "qtypes.h"

struct CV_PossibleValue_t;

// "netstat": the frame shows the network statistics.
extern consvar_t cv_netstat;
// The game types by number and name, ended by a null name.
extern const CV_PossibleValue_t gametype_cons_t[];

// Register the game's server-side and client-side commands and variables.
void D_RegisterServerCommands();
void D_RegisterClientCommands();
// Announces and applies a change of game type.
void D_GameTypeChanged(INT32 lastgametype);
// Asks for a map change through the network.
void D_MapChange(INT32 mapnum, INT32 gametype, boolean pultmode, boolean resetplayers, INT32 delay,
                 boolean skipprecutscene, boolean fromlevelselect);
// Stores the digest of the remote administrator's password.
void D_SetPassword(const char *pw);
// Leaves the current game for the title screen.
void Command_ExitGame_f();

// "touchtag": tagging by touch in the tag game types.
extern consvar_t cv_touchtag;

// Match and competition item settings and item respawns.
extern consvar_t cv_specialrings, cv_powerstones, cv_matchboxes, cv_competitionboxes;
extern consvar_t cv_itemrespawn, cv_itemrespawntime;
// The second local player's skin and colour.
extern consvar_t cv_skin2, cv_playercolor2;
// Which record-attack ghosts show: 0 none, 1 the console player's skin, 2 all.
extern consvar_t cv_ghost_bestscore, cv_ghost_besttime, cv_ghost_bestrings, cv_ghost_last, cv_ghost_guest;
// Race laps: the level header's count when cv_usemapnumlaps is on.
extern consvar_t cv_usemapnumlaps, cv_numlaps;
// Names shown on sight, whether the server allows it, how many players must
// finish, and the seconds before a dead player may respawn.
extern consvar_t cv_seenames, cv_allowseenames, cv_playersforexit, cv_respawntime;

// On-change functions of the game variables the renderer registers.
void Gravity_OnChange();
void SendWeaponPref();
// Server settings the client/server layer reads: "maxplayers", "servername",
// "downloading", "maxsend" (kilobytes), "maxping" (milliseconds, 0 none),
// "playbackspeed" (replay speed factor).
extern consvar_t cv_maxplayers, cv_servername, cv_downloading, cv_maxsend, cv_maxping, cv_playbackspeed;
// The server's message of the day, sent to every joining player.
extern char motd[254];
// Sends this machine's player settings once its players were added.
void D_SendPlayerConfig();
// A map change is stored and waits to be sent by the tic loop.
extern boolean mapchangepending;

// "mute": chat is muted for all but the server and the admin.
extern consvar_t cv_mute;
