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
// Loads the life icons of one skin (face and super face lump names).
void ST_LoadFaceGraphics(const char *facestr, const char *superstr, INT32 skinnum);

// The overlay is drawn over the level view ("showhud").
extern boolean st_overlay;
