// Spike sectors, which hurt a player touching their floor or ceiling (or a
// spike 3D floor's top or bottom), and stompers, blocks that drop on a
// player who comes near and rise back.
#pragma once

#include "p_tick.h"
#include "qtypes.h"

struct sector_t;

// Starts the spike thinker of sec; referrer is the index of the sector whose
// planes and specialflags decide (sec itself, or a spike 3D floor's
// control sector).
void P_AddSpikeThinker(sector_t *sec, INT32 referrer);
void T_SpikeSector(thinker_t *thinker);

void T_StomperSector(thinker_t *thinker);
