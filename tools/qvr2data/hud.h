#pragma once

#include "common.h"

namespace qvr2data {

// The side of a life icon and of the frame it sits in ("STLIVEBK"): both
// are drawn at half scale, 16 pixels on the screen, the room the lives
// counter and the score tables leave before the name.
inline constexpr int LIFE_ICON_SIZE = 32;

void addHudGraphics(Build &build);

}  // namespace qvr2data
