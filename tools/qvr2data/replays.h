#pragma once

#include "common.h"

namespace qvr2data {

// The title screen's attract replays, DEMO_001 and on, from
// content/replays/demo_NNN.lmp.
void addReplays(Build &build);

}  // namespace qvr2data
