// The player record. Each subsystem adds the fields it uses.
#pragma once

#include "qtypes.h"

struct mobj_t;

struct player_t {
  mobj_t *mo;  // the body
  // While awayviewtics runs, the player's view is taken from awayviewmobj.
  mobj_t *awayviewmobj;
  INT32 awayviewtics;
};
