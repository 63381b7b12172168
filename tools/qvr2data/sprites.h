// Sprites: a picture for every frame of every built-in sprite that the
// state table shows, in every view rotation its sprite name declares.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common.h"

namespace qvr2data {

// One built-in sprite name as the object tables give it.
struct SpriteName {
  std::string name;     // four letters
  int rotations = 0;    // 0 (one picture) or 8 (one per view direction)
  std::string comment;  // what it shows
  int frames = 0;       // highest frame the states use, plus one (0: unused)
};

// The sprite names in table order, with the frames the states use.
std::vector<SpriteName> readSpriteNames(const Build &build);

void addSprites(Build &build);

}  // namespace qvr2data
