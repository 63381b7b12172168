#pragma once

#include "common.h"

namespace qvr2data {

// The status overlay's pictures: labels, counters, power, weapon, team and
// flag icons, the Zelkin-mode meters and grades, the level-title act
// numbers and the crosshairs' neighbours. Added after the sprites, and
// only under names no earlier family used.
void addOverlayGraphics(Build &build);

}  // namespace qvr2data
