// The client/server layer: joining, leaving, kicking and banning.
#pragma once

// Leaves the network game of this machine in an orderly way.
void D_QuitNetGame();
// Writes the ban list file.
void D_SaveBan();

#include "qtypes.h"

// This machine's players have been added to the game.
extern boolean addedtogame;
