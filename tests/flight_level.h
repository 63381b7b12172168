// The layout of the base data set's flight proving ground (MAP95, compiled
// from tools/qvr2data/content/levels/map95.txt), in map units. The level
// text and this header must agree.
#pragma once

#include "qtypes.h"

namespace flightlevel {

inline constexpr INT16 MAP = 95;

// Both mares circle one centre: mare 0 at radius 512, mare 1 at 256.
inline constexpr INT32 CENTRE_X = 1024, CENTRE_Y = 1024;
inline constexpr INT32 OUTER_RADIUS = 512, INNER_RADIUS = 256;
inline constexpr INT32 FLOOR = 0, CEILING = 1024;

// Mare 0's transfer points 1 (east) and 2 (south); mare 1's point 1.
inline constexpr INT32 TRANSFER1_X = 1536, TRANSFER1_Y = 1024;
inline constexpr INT32 TRANSFER2_X = 1024, TRANSFER2_Y = 512;

// Mare 2: axes 1 (west) and 2 (east) of radius 128 on the line y = 256,
// and the plain transfer point 2 between them.
inline constexpr INT32 HANDOVER_MARE = 2, HANDOVER_Y = 256, HANDOVER_RADIUS = 128;
inline constexpr INT32 WEST_AXIS_X = 512, EAST_AXIS_X = 1536, HANDOVER_POINT_X = 1024;

// The drone (60 seconds) and the capsules (mare 0 wants 5 rings, mare 1 10).
inline constexpr INT32 DRONE_X = 1024, DRONE_Y = 1536, DRONE_SECONDS = 60;
inline constexpr INT32 CAPSULE0_X = 512, CAPSULE0_Y = 1024, CAPSULE0_RINGS = 5;
inline constexpr INT32 CAPSULE1_X = 768, CAPSULE1_Y = 1024, CAPSULE1_RINGS = 10;

// The player start beside the drone.
inline constexpr INT32 START_X = 1024, START_Y = 1664;

}  // namespace flightlevel
