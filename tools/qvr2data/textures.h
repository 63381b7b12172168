#pragma once

#include <set>
#include <string>
#include <vector>

#include "common.h"

namespace qvr2data {

// Checks a TEXTURES text against the known patch names; returns the
// texture names in order. Any error stops the builder.
std::vector<std::string> textureDefinitionCheck(const std::string &text, const std::set<std::string> &patches);

void addTextures(Build &build);

}  // namespace qvr2data
