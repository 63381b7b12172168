// Scrollers: wall texture offsets and flat offsets that move every tic,
// optionally only while a control sector's planes move, and the carrying
// of objects standing on (or hanging under) a scrolled 3D floor.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

// Scroller kinds.
enum scrolltype_e : INT32 {
  sc_side = 0,          // texture offsets of side affectee
  sc_floor = 1,         // floor flat offsets of sector affectee
  sc_ceiling = 2,       // ceiling flat offsets of sector affectee
  sc_carry = 3,         // carries along the control sector's floor plane
  sc_carry_ceiling = 4  // carries along its ceiling plane
};

struct scroll_t {
  thinker_t thinker;
  fixed_t dx, dy;
  INT32 affectee;    // side or sector index
  INT32 control;     // sector index, -1 none
  fixed_t lastheight;  // control floor + ceiling at the last tic
  fixed_t accdx, accdy;  // summed speeds of accelerating scrollers
  boolean accelerate;
  boolean exclusive;
  INT32 type;  // scrolltype_e
};

// Starts a scroller. With a control sector it moves only while that
// sector's floor or ceiling moves, by the speed times the change.
void Add_Scroller(INT32 type, fixed_t dx, fixed_t dy, INT32 control, INT32 affectee, INT32 accel, INT32 exclusive);
void T_Scroll(thinker_t *thinker);
