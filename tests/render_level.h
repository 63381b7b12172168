// The renderer's proving ground (MAP98, compiled from
// tools/qvr2data/content/levels/map98.txt) and the viewpoints the
// renderer's tests and benchmark draw, on it and on MAP01. The level text
// and this header must agree.
#pragma once

#include "render_harness.h"

namespace renderlevel {

inline constexpr INT16 kMap = 98;

// An axis-aligned area: corners (x1, y1) and (x2, y2), floor and ceiling.
struct Area {
  const char *name;
  INT32 x1, y1, x2, y2;
  INT32 floor, ceiling;
};

// The hub, open to the sky, floored with the 256 x 256 flat (65536 bytes).
inline constexpr Area kHub{"hub", 0, 0, 1024, 768, 0, 320};
// The tall room: a 32 x 32 floor (1024 bytes), a 128 x 128 ceiling (16384).
inline constexpr Area kTower{"tower", 64, 768, 192, 896, 0, 2048};
// A slit 16 wide.
inline constexpr Area kSlit{"slit", 400, 768, 416, 1280, 0, 128};
// The porch whose west wall (x -256, y 256..512) carries special 40, tag 5;
// the partner line is the vista's east wall at x 9024, y 256..512.
inline constexpr Area kPorch{"porch", -256, 256, 0, 512, 16, 192};
inline constexpr INT32 kPortalTag = 5;
// The vista: 8000 units east of the hub (floors -32 .. 32, sky at 1024).
inline constexpr Area kVista{"vista", 1024, -1024, 9024, 1792, -32, 1024};
// The skybox room, its viewpoint (angle field 90: eye height 90, view
// turned a quarter) and the centre in the hub.
inline constexpr Area kSkyRoom{"skyroom", -4096, -4096, -3072, -3072, 0, 512};
inline constexpr INT32 kSkyboxX = -3584, kSkyboxY = -3584, kSkyboxHeight = 90;
inline constexpr INT32 kCentreX = 512, kCentreY = 384;

using renderharness::Viewpoint;

inline constexpr Viewpoint kProvingViews[] = {
    {"hub_east", 512, 384, 41, 0, 0},      {"hub_north", 512, 300, 41, 90, 0},
    {"hub_west", 512, 384, 41, 180, 0},    {"hub_sky", 512, 384, 41, 45, 60},
    {"tower_up", 128, 800, 41, 90, 80},    {"tower_down", 128, 800, 1900, 270, -80},
    {"slit", 408, 1200, 41, 270, 0},       {"vista_far", 1100, 384, 80, 0, 0},
    {"vista_back", 8900, 384, 120, 180, 10},
};

inline constexpr Viewpoint kMap01Views[] = {
    {"start", 128, 384, 41, 0, 0},        {"stairs", 700, 384, 41, 0, 20},
    {"plaza", 1600, 300, 137, 135, -30},  {"ledge", 1400, 1000, 393, 270, -45},
};

}  // namespace renderlevel
