// Game-control commands: the map and game type, pause, suicide, the random
// seed, clearing scores, ending the level and team changes. Each console
// command checks its rights locally and queues an extra-data net command;
// every host carries the command out in its handler.
#pragma once

#include "qtypes.h"

// A map change is stored and waits to be sent (a delayed change).
extern boolean mapchangepending;
// Map changes sent and not yet carried out.
extern INT32 chmappending;
// The copy of "autobalance"; the scramble mode waiting for the next level.
extern INT32 autobalance;
extern INT16 teamscramble;

// Asks for a map change through the network. delay 1 stores the change for
// the tic loop, which sends it later by calling again with delay 2.
void D_MapChange(INT32 mapnum, INT32 gametype, boolean pultmode, boolean resetplayers, INT32 delay,
                 boolean skipprecutscene, boolean fromlevelselect);
// Announces a change of game type and adjusts the rules that depend on it.
void D_GameTypeChanged(INT32 lastgametype);

// How a team change came about, beside the player and the new team or state
// in the XD_TEAMCHANGE word: set by the server, by the balance of the
// teams, or by a team scramble.
inline constexpr UINT16 TEAM_SERVERSET = 1 << 10, TEAM_AUTOBALANCED = 1 << 11, TEAM_SCRAMBLED = 1 << 12;
// Sends a team change: the player in bits 0-4, the new team or state in
// bits 5-9, then the flags above; second sends it as the second local
// player.
void D_SendTeamChange(INT32 playernum, INT32 state, UINT16 flags, bool second = false);

// Console commands.
void Command_Map_f();
void Command_Pause();
void Command_Suicide();
void Command_Clearscores_f();
void Command_ExitLevel_f();
void Command_Teamchange_f();
void Command_Teamchange2_f();
void Command_ServerTeamChange_f();

// Extra-data net command handlers.
void Got_Mapcmd(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_ExitLevelcmd(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_Pause(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_Suicide(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_RandomSeed(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_Clearscores(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_Teamchange(UINT8 **p, const UINT8 *end, INT32 playernum);

// On-change routines of the game-rule variables.
void PointLimit_OnChange();
void TimeLimit_OnChange();
void NumLaps_OnChange();
void Hidetime_OnChange();
void AutoBalance_OnChange();
void Ringslinger_OnChange();
void Gravity_OnChange();
void TeamScramble_OnChange();

// The level's time limit in tics; 0 none.
extern UINT32 timelimitintics;
