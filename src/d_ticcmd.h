// One player's input for one tic.
#pragma once

#include "qtypes.h"

struct ticcmd_t {
  INT8 forwardmove;
  INT8 sidemove;
  INT16 angleturn;
  INT16 aiming;
  UINT16 buttons;
};
