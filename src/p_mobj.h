// Map objects: everything that acts in a level. Each subsystem adds the
// fields it uses to the record.
#pragma once

#include "m_fixed.h"
#include "tables.h"

struct player_t;
struct skin_t;

struct mobj_t {
  fixed_t x, y, z;
  angle_t angle;
  skin_t *skin;      // the character drawn and heard, or null
  player_t *player;  // the player whose body this is, or null
};
