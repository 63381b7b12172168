// An axis-aligned room of a proving-ground level, as the tests that know
// the level's layout describe it: corners (x1, y1) and (x2, y2), floor and
// ceiling, in map units.
#pragma once

#include "qtypes.h"

namespace levelroom {

struct Room {
  const char *name;
  INT32 x1, y1, x2, y2;
  INT32 floor, ceiling;
  constexpr INT32 MidX() const { return (x1 + x2) / 2; }
  constexpr INT32 MidY() const { return (y1 + y2) / 2; }
};

}  // namespace levelroom
