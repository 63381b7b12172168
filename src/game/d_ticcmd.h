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

// Bits of ticcmd_t::buttons.
enum : UINT16 {
  BT_WEAPONMASK = 0x000F,  // weapon slot 1..7 chosen this tic; 0 none
  BT_WEAPONNEXT = 0x0010,
  BT_WEAPONPREV = 0x0020,
  BT_ATTACK = 0x0040,
  BT_USE = 0x0080,  // spin
  BT_CAMLEFT = 0x0100,
  BT_CAMRIGHT = 0x0200,
  BT_TOSSFLAG = 0x0400,
  BT_JUMP = 0x0800,
  BT_FIRENORMAL = 0x1000,
  BT_CUSTOM1 = 0x2000,
  BT_CUSTOM2 = 0x4000,
  BT_CUSTOM3 = 0x8000,
};
