// The tally screens between levels.
#pragma once

#include "qtypes.h"

// Kinds of tally screen.
enum intertype_t : INT32 {
  int_none = 0,
  int_coop = 1,     // co-operative tally
  int_spec = 5,     // special-stage tally
};
extern intertype_t intertype;

void Y_IntermissionDrawer();

// The tally's ticker, its start and end, and the end of the game after the
// last level.
void Y_Ticker();
void Y_StartIntermission();
void Y_EndIntermission();
void Y_EndGame();
