// Ceiling movers and crushers: ceilings that move to a height (changing
// their flat or running an executor on arrival) or bounce between two, and
// crushers that bring a ceiling (and for one kind the floor) down on
// whatever stands below.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct line_t;
struct sector_t;

// A ceiling mover or crusher.
struct moveceiling_t {
  thinker_t thinker;
  INT32 type;  // ceiling_e
  sector_t *sector;
  fixed_t bottomheight;  // destination going down
  fixed_t topheight;     // destination going up
  fixed_t speed;
  fixed_t basespeed;  // crushers: the speed they were made with
  INT32 delay;
  INT32 delaytimer;
  boolean crush;  // passed to T_MovePlane going down
  // Types 10 and 11: flat set on arrival, -1, or below -1 an executor to
  // run on arrival; types 13 and 14: index of the source line.
  INT32 texture;
  INT32 direction;  // -1 down, +1 up, 0 stopped
  INT32 tag;        // the sector's tag, unsigned 16-bit
  fixed_t origspeed;
  INT32 sourceline;  // index of the line that started it, -1 for none
};

void T_MoveCeiling(thinker_t *thinker);
void T_CrushCeiling(thinker_t *thinker);

struct line_t;
// Ceiling kinds of EV_DoCeiling.
enum ceiling_e : INT32 {
  raiseToHighest = 0,  // up to the highest surrounding ceiling
  lowerToLowest = 3,   // down to the lowest surrounding ceiling, then stays
  instantRaise = 4,    // up to the highest surrounding ceiling at once
  moveCeilingByFrontSector = 10,
  instantMoveCeilingByFrontSector = 11,
  moveCeilingByFrontTexture = 12,  // by the front side's y offset
  bounceCeiling = 13,              // between front and back ceilings, eased
  bounceCeilingCrush = 14,         // between them at |dx| / 4 and |dy| / 4
  // The crusher kinds of EV_DoCrush.
  crushAndRaise = 6,  // down, then up at a quarter of that, for ever
  raiseAndCrush = 7,  // the same, starting upward
  crushCeilOnce = 8,  // down and back up once
  crushBothOnce = 9,  // floor and ceiling meet midway and part once
};
// Starts a ceiling mover in every sector tagged like the line that has
// none yet; true when any started.
INT32 EV_DoCeiling(line_t *line, ceiling_e type);
// Starts a crusher in every sector tagged like the line whose ceiling is
// free; true when any started.
INT32 EV_DoCrush(line_t *line, ceiling_e type);
