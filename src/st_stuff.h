// The in-level status overlay.
#pragma once

#include "qtypes.h"

void ST_Init();
// Draws the overlay for the shown players.
void ST_Drawer(boolean refresh);

// Restarts the overlay for the console player.
void ST_Start();
// Drop and reload the overlay's graphics after a file was added.
void ST_UnloadGraphics();
void ST_LoadGraphics();
void ST_ReloadSkinFaceGraphics();

struct player_t;
// The two players are on one side: chat's team messages reach them both.
boolean ST_SameTeam(player_t *a, player_t *b);
