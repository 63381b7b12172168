// The game's palette and the tables computed from it.
#pragma once

#include <array>
#include <cstdint>

#include "common.h"

namespace qvr2data {

struct Rgb {
  int r, g, b;
};

// Palette indexes that the engine and the art rely on.
inline constexpr int WHITE = 0;
inline constexpr int BLACK = 31;          // screen fills, outlines
inline constexpr int TRANSPARENT = 247;   // never a colour of the art
inline constexpr int FONT_LIGHT = 3;       // glyph body; the text maps recolour it
inline constexpr int FONT_SHADE = 9;       // glyph shade; likewise
inline constexpr int SKIN_RAMP = 160;      // first of the 16 colours a player colour replaces

// First indexes of the colour ramps (each runs from light to dark).
inline constexpr int GREY = 0;       // 0..31
inline constexpr int BEIGE = 32;     // 32..47
inline constexpr int BROWN = 48;     // 48..63
inline constexpr int PEACH = 64;     // 64..71
inline constexpr int TAN = 72;       // 72..79
inline constexpr int ORANGE = 80;    // 80..95
inline constexpr int YELLOW = 96;    // 96..111
inline constexpr int GOLD = 112;     // 112..119
inline constexpr int RED = 120;      // 120..143
inline constexpr int PINK = 144;     // 144..151
inline constexpr int ROSEWOOD = 152; // 152..159
inline constexpr int GREEN = 160;    // 160..175
inline constexpr int ZIM = 176;      // 176..183
inline constexpr int NEON = 184;     // 184..191
inline constexpr int PURPLE = 192;   // 192..199
inline constexpr int STEEL = 200;    // 200..207
inline constexpr int CYAN = 208;     // 208..219
inline constexpr int TEAL = 220;     // 220..223
inline constexpr int SLATE = 224;    // 224..225
inline constexpr int BLUE = 226;     // 226..241
inline constexpr int NAVY = 242;     // 242..246
inline constexpr int LAVENDER = 248; // 248..255

using Palette = std::array<Rgb, 256>;

const Palette &basePalette();
// The palette index nearest to a colour (squared distance, first on ties),
// never the transparent index.
int nearestIndex(int r, int g, int b);

// A ramp index: first + step, clamped into the ramp of length n.
inline int ramp(int first, int n, int step) { return first + (step < 0 ? 0 : step >= n ? n - 1 : step); }

void addPalettes(Build &build);

}  // namespace qvr2data
