// The layout of the base data set's specials proving ground (MAP94,
// compiled from tools/qvr2data/content/levels/map94.txt): where each case
// of the 3D floors and the movers lies, in map units, and the control
// sectors that drive them, each closed off out of reach. The level text and
// this header must agree; test_specials_level checks that they do.
#pragma once

#include "qtypes.h"

namespace speclevel {

inline constexpr INT16 MAP = 94;

// An axis-aligned room: corners (x1, y1) and (x2, y2), floor and ceiling,
// and the tag its special line names (0: none).
struct Room {
  const char *name;
  INT32 x1, y1, x2, y2;
  INT32 floor, ceiling;
  INT16 tag;
  INT16 special;  // the sector's own special
  constexpr INT32 MidX() const { return (x1 + x2) / 2; }
  constexpr INT32 MidY() const { return (y1 + y2) / 2; }
};

// Where everyone starts.
inline constexpr Room HALL{"hall", 0, 0, 1536, 512, 0, 512, 0, 0};

// North of the hall, one 3D floor case per room (x 128 i .. 128 i + 128).
inline constexpr Room SOLID{"solid", 0, 512, 128, 768, 0, 256, 10, 0};
inline constexpr Room INTANGIBLE{"intangible", 128, 512, 256, 768, 0, 256, 11, 0};
inline constexpr Room WATER{"water", 256, 512, 384, 768, 0, 256, 12, 0};  // and a floater on it
inline constexpr Room CRUMBLE{"crumble", 384, 512, 512, 768, 0, 256, 13, 0};
inline constexpr Room QUESTION{"question", 512, 512, 640, 768, 0, 256, 14, 0};
inline constexpr Room STOMPER{"stomper", 640, 512, 768, 768, 0, 256, 15, 0};
inline constexpr Room BUSTABLE{"bustable", 768, 512, 896, 768, 0, 256, 16, 0};
inline constexpr Room QUICKSAND{"quicksand", 896, 512, 1024, 768, 0, 256, 17, 0};
inline constexpr Room LASER{"laser", 1024, 512, 1152, 768, 0, 256, 18, 0};
inline constexpr Room BLINKING{"blinking", 1152, 512, 1280, 768, 0, 256, 19, 0};
inline constexpr Room SPIKES{"spikes", 1280, 512, 1408, 768, 0, 256, 0, 5};
inline constexpr Room LIGHTS{"lights", 1408, 512, 1536, 768, 0, 256, 40, 0};

// South of the hall, one mover per room (x 128 j .. 128 j + 128), and the
// ledge south of the two elevators that gives them a floor to rise to.
inline constexpr Room FLOORMOVER{"floormover", 0, -256, 128, 0, 32, 256, 30, 0};
inline constexpr Room CEILINGMOVER{"ceilingmover", 128, -256, 256, 0, 0, 128, 31, 0};
inline constexpr Room FALLER{"faller", 256, -256, 384, 0, 0, 256, 32, 0};
inline constexpr Room BOUNCER{"bouncer", 384, -256, 512, 0, 0, 256, 33, 0};
inline constexpr Room ELEVATOR{"elevator", 512, -256, 640, 0, 0, 256, 34, 0};
inline constexpr Room LIFT{"lift", 640, -256, 768, 0, 0, 256, 35, 0};
inline constexpr Room CRUSHER{"crusher", 768, -256, 896, 0, 0, 128, 36, 0};
inline constexpr Room RAISECRUSHER{"raisecrusher", 896, -256, 1024, 0, 0, 128, 37, 0};
inline constexpr Room PLATFORM{"platform", 1024, -256, 1152, 0, 0, 256, 38, 0};
inline constexpr Room LEDGE{"ledge", 512, -384, 768, -256, 128, 512, 0, 0};

inline constexpr Room ROOMS[] = {HALL,     SOLID,        INTANGIBLE, WATER,    CRUMBLE,  QUESTION,     STOMPER,
                                 BUSTABLE, QUICKSAND,    LASER,      BLINKING, SPIKES,   LIGHTS,       FLOORMOVER,
                                 CEILINGMOVER, FALLER,   BOUNCER,    ELEVATOR, LIFT,     CRUSHER,      RAISECRUSHER,
                                 PLATFORM, LEDGE};

// The control sectors, far east and closed on every side: 64 x 64 squares
// at x = CONTROL_X0 + 128 k, y 0..64, each driving its cases through the
// special on its west edge (the line from (x, 0) to (x, 64), or to
// (x + 16, 64) where the line's slant gives times), which faces it. The
// bouncing floor's pair carries its special on the east edge, which it
// shares with a second square (x + 64 to x + 112) behind the line.
inline constexpr INT32 CONTROL_X0 = 2048;

struct Control {
  const char *name;
  INT32 k;  // its place in the row
  INT16 special, tag;
  INT32 floor, ceiling;
  bool slanted;  // its special line runs to (x + 16, 64)
};

inline constexpr Control CONTROLS[] = {
    {"solid", 0, 100, 10, 64, 96, false},
    {"intangible", 1, 220, 11, 64, 96, false},
    {"water", 2, 120, 12, 0, 96, false},
    {"floater", 3, 160, 12, 80, 96, false},
    {"crumble", 4, 170, 13, 64, 80, false},
    {"question", 5, 250, 14, 96, 128, false},
    {"stomper", 6, 251, 15, 160, 256, false},
    {"bustable", 7, 254, 16, 0, 128, false},
    {"quicksand", 8, 257, 17, 0, 48, false},
    {"laser", 9, 258, 18, 0, 128, false},
    {"blinking", 10, 100, 19, 64, 80, false},
    {"blinker", 11, 64, 19, 0, 64, true},
    {"platform", 12, 190, 38, 64, 96, false},
    {"floormover", 13, 50, 30, 0, 64, false},
    {"ceilingmover", 14, 51, 31, 0, 64, false},
    {"faller", 15, 52, 32, 0, 64, false},
    {"bouncer", 16, 53, 33, 0, 128, false},
    {"elevator", 17, 59, 34, 0, 64, false},
    {"lift", 18, 60, 35, 0, 64, false},
    {"crusher", 19, 61, 36, 0, 64, false},
    {"raisecrusher", 20, 62, 37, 0, 64, false},
    {"lights", 21, 602, 40, 0, 64, false},
};

// The second square of the bouncing floor's pair, east of its control:
// the floor and ceiling it bounces to.
inline constexpr INT32 BOUNCER_BACK_FLOOR = 64, BOUNCER_BACK_CEILING = 192;

}  // namespace speclevel
