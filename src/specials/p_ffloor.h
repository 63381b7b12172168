// 3D floors: a block standing inside a sector whose heights, flats and
// light are borrowed from a control sector elsewhere in the level. This
// module makes them and keeps the control sector's record of where it is
// shown; collision, water, drawing and sight read the record.
#pragma once

#include "qtypes.h"
#include "r_defs.h"

struct thinker_t;

// Per sector, the spike, friction and pusher thinkers that affect it, so
// that a new 3D floor can find its control sector's without walking the
// whole thinker ring; the level set-up builds the table and frees it when
// it ends.
struct sectorthinkers_t {
  size_t count;
  thinker_t **thinkers;
};

// Makes a 3D floor of the control sector in the target sector, made by the
// master line's special with the given FOF_ flags. Null when none was made:
// the target is the control sector itself, or already shows it. lists may
// be null (the thinker ring is walked instead).
ffloor_t *P_AddFakeFloor(sector_t *sec, sector_t *sec2, line_t *master, UINT32 flags, sectorthinkers_t *secthinkers);

// P_AddFakeFloor in every sector tagged like the line, with the line's
// front sector as control sector.
void P_AddFakeFloorsByLine(size_t line, UINT32 ffloorflags, sectorthinkers_t *secthinkers);

// Bit 0x200000 means goo on a swimmable 3D floor and breaking only from
// below on a bustable one; these read it for what the floor is.
boolean P_FFloorIsGoo(const ffloor_t *rover);
boolean P_FFloorBreaksFromBelow(const ffloor_t *rover);

// Set when some 3D floor of the level can be broken; objects skip that test
// otherwise.
extern boolean CheckForBustableBlocks;
// Whether the level has quicksand 3D floors.
extern boolean CheckForQuicksand;
// Set when some 3D floor of the level bobs, and when some can be bumped
// from below.
extern boolean CheckForFloatBob;
extern boolean CheckForRetroBlocks;
