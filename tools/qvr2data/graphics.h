/*
 * Lets the data build add the pictures for non-level screens.
 */
#pragma once

#include "common.h"

namespace qvr2data {

void addScreenGraphics(Build &build);

}  // namespace qvr2data
