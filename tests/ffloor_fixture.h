// A 3D floor for tests: its heights live in a control sector of its own,
// not one of the level's. Attach ff to a sector's ffloors list and detach
// it before the fixture goes.
#pragma once

#include "m_fixed.h"
#include "r_defs.h"

struct TestFFloor {
  sector_t control{};
  ffloor_t ff{};

  TestFFloor(fixed_t bottom, fixed_t top, UINT32 flags) {
    control.floorheight = bottom;
    control.ceilingheight = top;
    ff.bottomheight = &control.floorheight;
    ff.topheight = &control.ceilingheight;
    ff.flags = flags;
  }
  // ff points into control: the pair must not be copied apart.
  TestFFloor(const TestFFloor &) = delete;
  TestFFloor &operator=(const TestFFloor &) = delete;
};
