// Storage of the OpenGL light table and of each sprite's light.
#include "hardware/hw_light.h"

#include <algorithm>
#include <array>

light_t lspr[NUMLIGHTS] = {};

light_t *t_lspr[NUMSPRITES] = {};

namespace {

// Points every sprite at the default light before any definition runs.
const bool sprite_lights_set = [] {
  std::fill(std::begin(t_lspr), std::end(t_lspr), &lspr[0]);
  return true;
}();

}  // namespace
