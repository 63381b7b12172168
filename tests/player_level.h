// The layout of the base data set's player proving ground (MAP96, compiled
// from tools/qvr2data/content/levels/map96.txt), in map units. The level
// text and this header must agree.
#pragma once

#include "qtypes.h"

namespace playerlevel {

inline constexpr INT16 kMap = 96;

// An axis-aligned room: corners (x1, y1) and (x2, y2), floor and ceiling.
struct Room {
  const char *name;
  INT32 x1, y1, x2, y2;
  INT32 floor, ceiling;
  constexpr INT32 MidX() const { return (x1 + x2) / 2; }
  constexpr INT32 MidY() const { return (y1 + y2) / 2; }
};

// The hall; its east wall (x 1024) has the no-climb flag.
inline constexpr Room kHall{"hall", 0, 0, 1024, 512, 0, 512};
inline constexpr INT32 kNoClimbWallX = 1024;

// South of the hall (their north edge is the hall's south wall, y 0).
inline constexpr Room kLedge25{"ledge25", 64, -128, 192, 0, 25, 512};
inline constexpr Room kLedge24{"ledge24", 256, -128, 384, 0, 24, 512};
inline constexpr Room kPassage40{"passage40", 512, -128, 640, 0, 0, 40};
// Section 4 of its special is 7: rolling players cannot stop.
inline constexpr Room kRolling{"rolling", 704, -128, 832, 0, 0, 512};
inline constexpr INT32 kRollingSpecial = 7 << 12;

// North of the hall (their south edge is the hall's north wall, y 512).
inline constexpr Room kSpace{"space", 64, 512, 192, 640, 0, 512};
inline constexpr INT32 kSpaceSpecial = 12;
inline constexpr Room kCliff{"cliff", 320, 512, 448, 640, 256, 512};  // a roofed wall to climb
inline constexpr Room kSkyYard{"skyyard", 576, 512, 832, 768, 0, 512};  // its far wall meets the sky

// The player start and a yellow spring.
inline constexpr INT32 kStartX = 448, kStartY = 256;
inline constexpr INT32 kSpringX = 896, kSpringY = 256;

// Waypoints: a zip line looping through four corners 200 units up, and a
// straight zoom tube of three, 16 units up, both in the hall.
struct Waypoint {
  INT32 x, y, z;
};
inline constexpr INT32 kZipLine = 1, kZoomTube = 2;
inline constexpr Waypoint kZipLinePoints[] = {{128, 128, 200}, {320, 128, 200}, {320, 384, 200}, {128, 384, 200}};
inline constexpr Waypoint kZoomTubePoints[] = {{600, 64, 16}, {700, 64, 16}, {800, 64, 16}};

inline constexpr Room kRooms[] = {kHall, kLedge25, kLedge24, kPassage40, kRolling, kSpace, kCliff, kSkyYard};

}  // namespace playerlevel
