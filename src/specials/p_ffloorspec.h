// The line specials that make 3D floors at level set-up: the flag word of
// each kind, how line flags change it, and the thinkers some kinds bring.
#pragma once

#include <cstddef>

#include "qtypes.h"

struct line_t;
struct sector_t;
struct sectorthinkers_t;

// Makes the 3D floors (and their thinkers) of line i when its special is a
// 3D-floor kind, or the blinking blocks of special 64; false for any other
// special. fromnetsave: the level is rebuilt for a server's world state,
// which brings the lasers itself.
boolean P_SpawnFFloorSpecial(INT32 i, sectorthinkers_t *secthinkers, boolean fromnetsave);

// Starts the thinker of a rising platform whose control sector is sec.
void P_AddRaiseThinker(sector_t *sec, line_t *sourceline);
