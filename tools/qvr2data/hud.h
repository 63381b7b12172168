#pragma once

#include "common.h"

namespace qvr2data {

void addHudGraphics(Build &build);

}  // namespace qvr2data
