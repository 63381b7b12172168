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
// Ends the tally at once.
void Y_EndIntermission();
