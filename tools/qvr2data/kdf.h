/*
 * Declares the step that puts two definition texts in the main file.
 */
#pragma once

#include "common.h"

namespace qvr2data {

void addDefinitions(Build &build);

}  // namespace qvr2data
