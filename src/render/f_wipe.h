// Screen wipes: the old picture turns into the new one through a sequence
// of fade-mask lumps, one mask per tic.
#pragma once

#include "qtypes.h"

// Rows of wipedefs: the credits' intermediate wipe, the wipes to black
// before a screen is drawn (indexed by the screen entered), and the final
// wipes into it, WIPE_FINAL_OFFSET rows further on.
enum : INT32 {
  WIPE_CREDITS_INTERMEDIATE = 0,
  WIPE_LEVEL_TOBLACK = 1,
  WIPE_INTERMISSION_TOBLACK = 2,
  WIPE_CONTINUING_TOBLACK = 3,
  WIPE_TITLESCREEN_TOBLACK = 4,
  WIPE_TIMEATTACK_TOBLACK = 5,
  WIPE_CREDITS_TOBLACK = 6,
  WIPE_EVALUATION_TOBLACK = 7,
  WIPE_GAMEEND_TOBLACK = 8,
  WIPE_INTRO_TOBLACK = 9,
  WIPE_CUTSCENE_TOBLACK = 10,
  WIPE_SPECINTER_TOBLACK = 11,
  WIPE_MULTINTER_TOBLACK = 12,
  WIPE_FINAL_OFFSET = 12,
  NUMWIPEDEFS = 25,
};

// The wipe type played for each screen change; WIPE_NONE plays nothing
// (as does any type above WIPE_MAXTYPE).
inline constexpr UINT8 WIPE_NONE = 255;
inline constexpr UINT8 WIPE_MAXTYPE = 99;
extern UINT8 wipedefs[NUMWIPEDEFS];

// The tic of the last wipe step; the main loop takes it as its old time.
extern tic_t lastwipetic;

// Captures the current screen as the wipe's start picture.
void F_WipeStartScreen();
// Captures the current screen as the end picture and puts the start
// picture back on screen.
void F_WipeEndScreen();
// Plays the wipe type from the start to the end picture, one mask frame per
// tic, presenting every frame; drawmenu draws the menu over each frame.
void F_RunWipe(UINT8 wipetype, boolean drawmenu);
