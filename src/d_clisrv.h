// The client/server layer: joining, leaving, kicking and banning.
#pragma once

// Leaves the network game of this machine in an orderly way.
void D_QuitNetGame();
// Writes the ban list file.
void D_SaveBan();

#include "qtypes.h"

// This machine's players have been added to the game.
extern boolean addedtogame;

// Starts the network layer from the command line; true when a net game is set up.
boolean D_CheckNetGame();
// Runs the tics that are due, given the real tics since the last pass.
void TryRunTics(tic_t realtics);
// One network pass: events, local ticcmds, console and menu tickers, packets.
void NetUpdate();
// Stops serving and resets the tic counters.
void SV_StopServer();

#include "tables.h"
#include "m_fixed.h"
// Tells the tic buffers the facing of a player's new body.
void SV_SpawnPlayer(INT32 playernum, fixed_t x, fixed_t y, angle_t angle);
#include "d_ticcmd.h"
// The tic buffer: every player's ticcmd of the last 32 tics, by tic mod 32.
inline constexpr INT32 BACKUPTICS = 32;
extern ticcmd_t netcmds[BACKUPTICS][32];

// Becomes a local server for a single-player game.
void SV_StartSinglePlayerServer();
