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

// The west wing, open to the hall along its west wall (x 0).
inline constexpr Room ANNEX{"annex", -1024, 0, 0, 512, 0, 512};
// South of the annex: standing in the 2D section puts a player in 2D mode;
// a cliff closes its west end.
inline constexpr Room TWOD{"twod", -960, -384, -640, 0, 0, 512};
inline constexpr INT32 TWOD_SPECIAL = 4 << 4;
inline constexpr Room TWOD_CLIFF{"twodcliff", -1024, -384, -960, 0, 256, 512};
// Water up to 96, quicksand up to 48, and a bouncy block 32 high whose
// master line is 100 units long (a landing bounces back at its speed).
inline constexpr Room WATER{"water", -576, -256, -448, 0, 0, 512};
inline constexpr INT32 WATER_TOP = 96;
inline constexpr Room QUICKSAND{"quicksand", -384, -256, -256, 0, 0, 512};
inline constexpr INT32 QUICKSAND_TOP = 48;
// The quicksand's master line: 70 units across (half of it sinks the body
// each second) and 32 up (the drag factor, over 64).
inline constexpr INT32 QUICKSAND_LINE_DX = 70, QUICKSAND_LINE_DY = 32;
inline constexpr Room BOUNCY{"bouncy", -192, -256, -64, 0, 0, 512};
inline constexpr INT32 BOUNCY_TOP = 32;

// North of the annex: a row of springs along y 640, and a room whose north
// wall (running east, x -320 to -64, at y 640: the face of a ledge 384
// high) scrolls 3 units up every tic and -2 toward its first corner, that
// is 2 east.
inline constexpr Room SPRINGS{"springs", -1024, 512, -448, 768, 0, 512};
inline constexpr INT32 SPRING_ROW_Y = 640;
struct SpringSpot {
  const char *what;
  INT32 x;
  INT32 angle;  // degrees
};
inline constexpr SpringSpot SPRING_ROW[] = {{"yellow", -960, 0},      {"red", -864, 0},
                                            {"blue", -768, 0},        {"yellow diagonal", -672, 90},
                                            {"red diagonal", -576, 90}, {"blue diagonal", -480, 90}};
inline constexpr Room SCROLL_WALL{"scrollwall", -320, 512, -64, 640, 0, 512};
inline constexpr Room SCROLL_LEDGE{"scrollledge", -320, 640, -64, 768, 384, 512};
inline constexpr INT32 SCROLL_WALL_DX = -2, SCROLL_WALL_DY = 3;

inline constexpr Room ROOMS[] = {HALL,  LEDGE25, LEDGE24, PASSAGE40, ROLLING, SPACE,   CLIFF,       SKY_YARD, ANNEX,
                                 TWOD,  TWOD_CLIFF, WATER, QUICKSAND, BOUNCY, SPRINGS, SCROLL_WALL, SCROLL_LEDGE};

}  // namespace playerlevel
