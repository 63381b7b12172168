// The in-level status overlay.
#pragma once

#include "qtypes.h"

void ST_Init();
// Draws the overlay for the shown players.
void ST_Drawer(boolean refresh);

// Restarts the status bar for the console player.
void ST_Start();
