// Play simulation: shared records and helpers of the level code.
#pragma once

#include "m_fixed.h"
#include "tables.h"

// A chase camera. Each subsystem adds the fields it uses.
struct camera_t {
  boolean chase;  // non-zero while the chase camera is active
  fixed_t x, y, z;
  angle_t angle;
};

// The chase cameras of the first and second local view.
extern camera_t camera, camera2;

// An approximate distance from the x and y differences.
fixed_t P_AproxDistance(fixed_t dx, fixed_t dy);
