// The layout of the base data set's flight proving ground (MAP95, compiled
// from tools/qvr2data/content/levels/map95.txt), in map units. The level
// text and this header must agree.
#pragma once

#include "qtypes.h"

namespace flightlevel {

inline constexpr INT16 kMap = 95;

// Both mares circle one centre: mare 0 at radius 512, mare 1 at 256.
inline constexpr INT32 kCentreX = 1024, kCentreY = 1024;
inline constexpr INT32 kOuterRadius = 512, kInnerRadius = 256;
inline constexpr INT32 kFloor = 0, kCeiling = 1024;

// Mare 0's transfer points 1 (east) and 2 (south); mare 1's point 1.
inline constexpr INT32 kTransfer1X = 1536, kTransfer1Y = 1024;
inline constexpr INT32 kTransfer2X = 1024, kTransfer2Y = 512;

// The drone (60 seconds) and the capsules (mare 0 wants 5 rings, mare 1 10).
inline constexpr INT32 kDroneX = 1024, kDroneY = 1536, kDroneSeconds = 60;
inline constexpr INT32 kCapsule0X = 512, kCapsule0Y = 1024, kCapsule0Rings = 5;
inline constexpr INT32 kCapsule1X = 768, kCapsule1Y = 1024, kCapsule1Rings = 10;

// The player start beside the drone.
inline constexpr INT32 kStartX = 1024, kStartY = 1664;

}  // namespace flightlevel
