// Plane movement and floor movers: the one routine every floor, ceiling,
// elevator, crusher and platform moves its planes through, the floor mover
// and the endlessly falling block.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct line_t;
struct sector_t;

// The generic record of the level's special thinkers: sixteen values and a
// second sixteen, the line that made it and the sector it works on. What
// each value means belongs to the thinker function.
struct levelspecial_t {
  thinker_t thinker;
  INT32 vars[16];
  INT32 vars2[16];
  line_t *sourceline;
  sector_t *sector;
};

// What one step of T_MovePlane did.
enum result_e : INT32 {
  MOVE_OK = 0,
  MOVE_CRUSHED = 1,   // an object did not fit; the step was undone
  MOVE_PASTDEST = 2,  // the plane reached its destination
};

// The speed of an instant mover: one step reaches any height.
inline constexpr fixed_t INSTANTSPEED = 0x3FFFFFFF;

// Marker that a mover moves its sector's whole block (floor and ceiling
// together); written into ceilingspeed, floorspeed holding the speed.
inline constexpr fixed_t BLOCKMOVESPEED = 42;

// Moves one plane (0 floor, 1 ceiling) one step of speed toward dest in
// direction (-1 down, +1 up), refits the objects and undoes the step when
// one does not fit. crush lets the refit damage what no longer fits.
result_e T_MovePlane(sector_t *sector, fixed_t speed, fixed_t dest, boolean crush, INT32 floorOrCeiling,
                     INT32 direction);

// A floor mover.
struct movefloor_t {
  thinker_t thinker;
  INT32 type;  // floor_e
  boolean crush;
  sector_t *sector;
  INT32 direction;
  // Types 3 and 4: flat set on arrival, -1, or below -1 an executor to
  // run on arrival; types 6 to 8: index of the source line.
  INT32 texture;
  fixed_t destheight;
  fixed_t speed;
  fixed_t basespeed;
  INT32 delay;
  INT32 delaytimer;
};

void T_MoveFloor(thinker_t *thinker);

// Starts a block that falls (or rises) at speed from its heights to the
// reference sector's floor (ceiling), then starts again from the top; the
// sector's own heights stand in for a missing reference. It holds the
// sector's floor and ceiling for the rest of the level; 0 when either is
// already taken.
INT32 EV_DoContinuousFall(sector_t *sec, sector_t *backsector, fixed_t spd, boolean backwards);
void T_ContinuousFalling(thinker_t *thinker);

struct line_t;
// Floor kinds of EV_DoFloor.
enum floor_e : INT32 {
  raiseFloorToNearestFast = 1,  // to the next higher floor around, at once
  instantLowerFloor = 2,        // to the lowest floor around, at once
  moveFloorByFrontSector = 3,   // to the front sector's floor at line length / 8
  instantMoveFloorByFrontSector = 4,
  moveFloorByFrontTexture = 5,  // by the front side's y offset
  bounceFloor = 6,              // between front and back floors, eased
  bounceFloorCrush = 7,         // between them at |dx| / 4 and |dy| / 4
  crushFloorOnce = 8,           // up to the front ceiling and back down
};
// Starts a floor mover in every sector tagged like the line whose floor is
// free; true when any started.
INT32 EV_DoFloor(line_t *line, floor_e floortype);
