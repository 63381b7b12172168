// The layout of the base data set's player proving ground (MAP96, compiled
// from tools/qvr2data/content/levels/map96.txt), in map units. The level
// text and this header must agree.
#pragma once

#include "qtypes.h"
#include "support/level_room.h"

namespace playerlevel {

inline constexpr INT16 MAP = 96;

using levelroom::Room;

// The hall; its east wall (x 1024) has the no-climb flag.
inline constexpr Room HALL{"hall", 0, 0, 1024, 512, 0, 512};
inline constexpr INT32 NO_CLIMB_WALL_X = 1024;

// South of the hall (their north edge is the hall's south wall, y 0).
inline constexpr Room LEDGE25{"ledge25", 64, -128, 192, 0, 25, 512};
inline constexpr Room LEDGE24{"ledge24", 256, -128, 384, 0, 24, 512};
inline constexpr Room PASSAGE40{"passage40", 512, -128, 640, 0, 0, 40};
// Section 4 of its special is 7: rolling players cannot stop.
inline constexpr Room ROLLING{"rolling", 704, -128, 832, 0, 0, 512};
inline constexpr INT32 ROLLING_SPECIAL = 7 << 12;

// North of the hall (their south edge is the hall's north wall, y 512).
inline constexpr Room SPACE{"space", 64, 512, 192, 640, 0, 512};
inline constexpr INT32 SPACE_SPECIAL = 12;
inline constexpr Room CLIFF{"cliff", 320, 512, 448, 640, 256, 512};  // a roofed wall to climb
inline constexpr Room SKY_YARD{"skyyard", 576, 512, 832, 768, 0, 512};  // its far wall meets the sky

// The player start and a yellow spring.
inline constexpr INT32 START_X = 448, START_Y = 256;
inline constexpr INT32 SPRING_X = 896, SPRING_Y = 256;

// Waypoints: a zip line looping through four corners 200 units up, and a
// straight zoom tube of three, 16 units up, both in the hall.
struct Waypoint {
  INT32 x, y, z;
};
inline constexpr INT32 ZIP_LINE = 1, ZOOM_TUBE = 2;
inline constexpr Waypoint ZIP_LINE_POINTS[] = {{128, 128, 200}, {320, 128, 200}, {320, 384, 200}, {128, 384, 200}};
inline constexpr Waypoint ZOOM_TUBE_POINTS[] = {{600, 64, 16}, {700, 64, 16}, {800, 64, 16}};

inline constexpr Room ROOMS[] = {HALL, LEDGE25, LEDGE24, PASSAGE40, ROLLING, SPACE, CLIFF, SKY_YARD};

}  // namespace playerlevel
