#pragma once

#include "common.h"

namespace qvr2data {

// The story screens' pictures: the makers' logo and the intro's scenes,
// the title screen, the continue screen, the credits' pictures, and the
// fade masks of the wipes between screens.
void addStoryGraphics(Build &build);

}  // namespace qvr2data
