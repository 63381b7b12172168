#pragma once

#include "common.h"

namespace qvr2data {

// The tally screens' pictures: the backgrounds (normal and wide), the
// bonus, total, score and continue captions, the special-stage tile, the
// results heading and the ranking screens' tile. Added after the overlay,
// only under names no earlier family used.
void addIntermissionGraphics(Build &build);

}  // namespace qvr2data
