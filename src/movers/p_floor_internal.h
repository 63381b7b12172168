// What the plane movers (floors, ceilings, crushers, elevators) share
// beyond their interfaces: reading their parameters off a line safely and
// the speed arithmetic they have in common.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct line_t;
struct side_t;
struct sector_t;

// The line when it is one of the level's, else null. Starters are also
// called with a line record of their own (a boss's death, a capsule) that
// carries only a tag: movers never keep a pointer or index of such a line.
line_t *P_MoverLevelLine(line_t *line);
// The level line's index, or -1 ("none") for any other line.
INT32 P_MoverLineIndex(const line_t *line);
// The level line of an index a mover kept, or null for none.
line_t *P_MoverLineAt(INT32 index);
// The front side of a level line, or null.
side_t *P_MoverFrontSide(line_t *line);

// A distance divided into a per-tic speed (length / divisor), saturating
// instead of overflowing. Map values can be negative: their magnitude is
// taken so that no mover heads away from its destination forever.
fixed_t P_MoverSpeed(fixed_t length, INT32 divisor);
// A wait in tics from a side offset, in whole units, as a magnitude.
INT32 P_MoverDelay(fixed_t offset);
// The eased speed of the bouncing movers: (d / 25 units + 0.25) times half
// the base speed, slowest at either end and fastest midway.
fixed_t P_MoverEasedSpeed(fixed_t distance, fixed_t basespeed);
// A height computed in 64 bits brought back into the fixed range.
fixed_t P_MoverClampHeight(INT64 height);
// The smaller of two distances |a - b| and |a - c|, without overflow.
fixed_t P_MoverNearer(fixed_t a, fixed_t b, fixed_t c);

// The arrival code of the movers that run an executor when they arrive
// (x offset in whole units - 32769) or set a flat: the executor for the
// first sector only, when the line asks for it; else the flat when
// ML_NOCLIMB; else -1.
INT32 P_MoverArrivalCode(line_t *line, boolean firstsector, INT32 flat);
// Runs the executor an arrival code below -1 names.
void P_MoverRunArrivalExecutor(INT32 code);
