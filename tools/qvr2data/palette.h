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
inline constexpr int kWhite = 0;
inline constexpr int kBlack = 31;          // screen fills, outlines
inline constexpr int kTransparent = 247;   // never a colour of the art
inline constexpr int kFontLight = 3;       // glyph body; the text maps recolour it
inline constexpr int kFontShade = 9;       // glyph shade; likewise
inline constexpr int kSkinRamp = 160;      // first of the 16 colours a player colour replaces

// First indexes of the colour ramps (each runs from light to dark).
inline constexpr int kGrey = 0;       // 0..31
inline constexpr int kBeige = 32;     // 32..47
inline constexpr int kBrown = 48;     // 48..63
inline constexpr int kPeach = 64;     // 64..71
inline constexpr int kTan = 72;       // 72..79
inline constexpr int kOrange = 80;    // 80..95
inline constexpr int kYellow = 96;    // 96..111
inline constexpr int kGold = 112;     // 112..119
inline constexpr int kRed = 120;      // 120..143
inline constexpr int kPink = 144;     // 144..151
inline constexpr int kRosewood = 152; // 152..159
inline constexpr int kGreen = 160;    // 160..175
inline constexpr int kZim = 176;      // 176..183
inline constexpr int kNeon = 184;     // 184..191
inline constexpr int kPurple = 192;   // 192..199
inline constexpr int kSteel = 200;    // 200..207
inline constexpr int kCyan = 208;     // 208..219
inline constexpr int kTeal = 220;     // 220..223
inline constexpr int kSlate = 224;    // 224..225
inline constexpr int kBlue = 226;     // 226..241
inline constexpr int kNavy = 242;     // 242..246
inline constexpr int kLavender = 248; // 248..255

using Palette = std::array<Rgb, 256>;

const Palette &basePalette();
// The palette index nearest to a colour (squared distance, first on ties),
// never the transparent index.
int nearestIndex(int r, int g, int b);

// A ramp index: first + step, clamped into the ramp of length n.
inline int ramp(int first, int n, int step) { return first + (step < 0 ? 0 : step >= n ? n - 1 : step); }

void addPalettes(Build &build);

}  // namespace qvr2data
