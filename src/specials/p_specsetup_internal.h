// The level set-up's per-sector thinker table, open to its tests.
#pragma once

#include "p_ffloor.h"

// One entry per sector: the spike, friction and pusher thinkers acting on
// it, in thinker-ring order. Zone memory of tag ZT_STATIC.
sectorthinkers_t *P_BuildSectorThinkers();
// Frees every entry's array and the table.
void P_FreeSectorThinkers(sectorthinkers_t *table);
