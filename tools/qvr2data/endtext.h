#pragma once

#include <string>

#include "common.h"

namespace qvr2data {

// The 4000-byte end screen from its text source.
Bytes buildEndText(const std::string &source);
void addEndText(Build &build);

}  // namespace qvr2data
