// Laser blocks, a flashing 3D floor that hurts whatever is inside it, and
// blinking blocks, 3D floors that appear and disappear on a timer.
#pragma once

#include "p_tick.h"
#include "qtypes.h"

struct ffloor_t;
struct line_t;
struct sector_t;

struct laserflash_t {
  thinker_t thinker;
  ffloor_t *ffloor;  // made on the first tic when null
  sector_t *sector;  // the target sector
  sector_t *controlsector;
  line_t *sourceline;
};

struct disappear_t {
  thinker_t thinker;
  INT32 appeartime;
  INT32 disappeartime;
  INT32 offset;
  INT32 timer;
  INT32 affectee;    // the 3D-floor line whose floors blink
  INT32 sourceline;  // line index
  boolean visible;
};

// The 3D-floor flags of a laser block.
inline constexpr UINT32 LASERFLAGS = 0x959;

void T_LaserFlash(thinker_t *thinker);

// Starts a blinking block: shown for appeartime tics, hidden for
// disappeartime, after a first hidden offset.
void Add_MasterDisappearer(tic_t appeartime, tic_t disappeartime, tic_t offset, INT32 line, INT32 sourceline);
void T_Disappear(thinker_t *thinker);
