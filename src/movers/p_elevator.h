// Elevators and rising platforms: elevators move a sector's floor and
// ceiling together to a neighbouring floor height (one kind shuttles for
// the whole level); a rising platform is a 3D-floor control sector that
// rises or sinks while a player stands on its 3D floor and goes back when
// nobody does.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct line_t;
struct player_t;
struct sector_t;

// An elevator. The camera scanner and the crumbling floors use the same
// record with meanings of their own for some fields.
struct moveelevator_t {
  thinker_t thinker;
  INT32 type;  // elevator_e
  sector_t *sector;
  sector_t *triggersector;  // not used by elevators
  INT32 direction;          // -1 down, +1 up
  fixed_t floordest;
  fixed_t ceilingdest;  // floordest + the sector's height
  fixed_t speed;
  fixed_t basespeed;  // the bouncing kind's cruising speed (0: 3 units)
  INT32 wentdown;
  INT32 wentup;
  INT32 crush;
  INT32 delay;
  INT32 delaytimer;
  fixed_t floorwas;  // the bouncing kind: heights where the leg started
  fixed_t ceilingwas;
  player_t *player;  // not used by elevators
  line_t *sourceline;  // a level line, or null
};

void T_MoveElevator(thinker_t *thinker);

// Makes a rising platform of a 3D floor's control sector. Its lowered
// position is 16 units down when fixeddepth is set, else the line's length.
void P_AddOldAirbob(sector_t *sec, line_t *sourceline, boolean fixeddepth);
void T_RaiseSector(thinker_t *thinker);

struct line_t;
// Elevator kinds of EV_DoElevator.
enum elevator_e : INT32 {
  elevateUp = 0,       // floor and ceiling up to the next higher floor
  elevateDown = 1,     // down to the next lower floor
  elevateBounce = 3,   // between the neighbouring floors for ever, eased
  elevateHighest = 5,  // up to the highest surrounding floor
  elevateDownFast = 6, // down to the next lower floor at 16 units a tic
};
// Starts an elevator in every sector tagged like the line that has no floor
// or ceiling mover yet; true when any started. customspeed: the bouncing
// kind takes its speed from the line's length.
INT32 EV_DoElevator(line_t *line, elevator_e elevtype, boolean customspeed);
