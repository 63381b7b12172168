// PLAYPAL (the base palette and the flash palettes), COLORMAP (light
// levels) and TRANS10..TRANS90 (blends at 10 % steps).
#include "palette.h"

#include <vector>

namespace qvr2data {

namespace {

struct RampDef {
  int first, count;
  Rgb light, dark;
};

// The colour ramps. Their positions are fixed by the player colour ramps,
// the text colour maps and the fixed indexes (31 black, 247 transparent).
constexpr RampDef RAMPS[] = {
    {GREY, 32, {255, 255, 255}, {0, 0, 0}},
    {BEIGE, 16, {255, 240, 208}, {112, 88, 60}},
    {BROWN, 16, {204, 144, 92}, {36, 18, 6}},
    {PEACH, 8, {255, 218, 188}, {216, 150, 112}},
    {TAN, 8, {232, 192, 142}, {148, 108, 68}},
    {ORANGE, 16, {255, 204, 124}, {120, 40, 0}},
    {YELLOW, 16, {255, 255, 204}, {128, 108, 0}},
    {GOLD, 8, {255, 216, 84}, {148, 100, 12}},
    {RED, 24, {255, 172, 160}, {56, 0, 0}},
    {PINK, 8, {255, 192, 232}, {200, 88, 152}},
    {ROSEWOOD, 8, {172, 82, 42}, {68, 20, 10}},
    {GREEN, 16, {184, 255, 172}, {0, 56, 0}},
    {ZIM, 8, {156, 228, 124}, {40, 104, 20}},
    {NEON, 8, {124, 255, 64}, {20, 148, 0}},
    {PURPLE, 8, {220, 164, 255}, {88, 20, 140}},
    {STEEL, 8, {172, 200, 232}, {48, 80, 120}},
    {CYAN, 12, {184, 255, 255}, {0, 108, 128}},
    {TEAL, 4, {84, 200, 180}, {10, 100, 90}},
    {SLATE, 2, {120, 120, 144}, {88, 88, 108}},
    {BLUE, 16, {192, 212, 255}, {0, 0, 92}},
    {NAVY, 5, {0, 0, 72}, {0, 0, 24}},
    {TRANSPARENT, 1, {255, 0, 255}, {255, 0, 255}},
    {LAVENDER, 8, {236, 216, 255}, {152, 120, 212}},
};

Palette makeBase() {
  Palette pal{};
  for (const RampDef &rd : RAMPS) {
    for (int k = 0; k < rd.count; ++k) {
      const int d = rd.count > 1 ? rd.count - 1 : 1;
      pal[rd.first + k] = {rd.light.r + (rd.dark.r - rd.light.r) * k / d, rd.light.g + (rd.dark.g - rd.light.g) * k / d,
                           rd.light.b + (rd.dark.b - rd.light.b) * k / d};
    }
  }
  return pal;
}

// Lookups are memoised on the exact colour: the tables ask for the same
// blends many times.
std::vector<std::int16_t> &nearestMemo() {
  static std::vector<std::int16_t> memo(1u << 24, -1);
  return memo;
}

// A flash palette: every colour moved toward a tint by amount/256.
Rgb towards(Rgb c, Rgb tint, int amount) {
  return {c.r + (tint.r - c.r) * amount / 256, c.g + (tint.g - c.g) * amount / 256, c.b + (tint.b - c.b) * amount / 256};
}

struct FlashDef {
  Rgb tint;
  int amount;
};

// Palettes 1..4 are the flashes the game switches to: white, mix-up,
// recycle and the screen-clearing blast.
constexpr FlashDef FLASHES[] = {
    {{255, 255, 255}, 160},
    {{255, 96, 255}, 112},
    {{64, 160, 255}, 112},
    {{255, 240, 200}, 208},
};

Bytes playpal() {
  Bytes out;
  const Palette &base = basePalette();
  for (const Rgb &c : base) {
    put8(out, c.r);
    put8(out, c.g);
    put8(out, c.b);
  }
  for (const FlashDef &f : FLASHES)
    for (const Rgb &c : base) {
      const Rgb t = towards(c, f.tint, f.amount);
      put8(out, t.r);
      put8(out, t.g);
      put8(out, t.b);
    }
  return out;
}

constexpr int LIGHT_LEVELS = 32;
constexpr int COLORMAP_ROWS = 34;  // two spare rows of darkness after the 32 levels

// Row 0 is full light (the identity); row k keeps (32 - k)/32 of each
// colour. The transparent index maps to itself so masks survive lighting.
Bytes colormap() {
  const Palette &pal = basePalette();
  Bytes out;
  for (int row = 0; row < COLORMAP_ROWS; ++row)
    for (int c = 0; c < 256; ++c) {
      if (c == TRANSPARENT || row == 0) {
        put8(out, c);
      } else if (row >= LIGHT_LEVELS) {
        put8(out, BLACK);
      } else {
        const int keep = LIGHT_LEVELS - row;
        put8(out, nearestIndex(pal[c].r * keep / LIGHT_LEVELS, pal[c].g * keep / LIGHT_LEVELS,
                               pal[c].b * keep / LIGHT_LEVELS));
      }
    }
  return out;
}

// Table n: source at (10 - n)/10 over destination at n/10, addressed
// [source * 256 + destination].
Bytes transTable(int n) {
  const Palette &pal = basePalette();
  Bytes out(65536);
  for (int s = 0; s < 256; ++s)
    for (int d = 0; d < 256; ++d) {
      const Rgb a = pal[s], b = pal[d];
      out[static_cast<std::size_t>(s) * 256 + d] = static_cast<std::uint8_t>(
          nearestIndex((a.r * (10 - n) + b.r * n + 5) / 10, (a.g * (10 - n) + b.g * n + 5) / 10,
                       (a.b * (10 - n) + b.b * n + 5) / 10));
    }
  return out;
}

}  // namespace

const Palette &basePalette() {
  static const Palette pal = makeBase();
  return pal;
}

int nearestIndex(int r, int g, int b) {
  const auto key = static_cast<std::size_t>(r) << 16 | static_cast<std::size_t>(g) << 8 | static_cast<std::size_t>(b);
  std::int16_t &slot = nearestMemo()[key];
  if (slot >= 0) return slot;
  const Palette &pal = basePalette();
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < 256; ++i) {
    if (i == TRANSPARENT) continue;
    const long dr = pal[i].r - r, dg = pal[i].g - g, db = pal[i].b - b;
    const long dist = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || dist < bestDist) {
      bestDist = dist;
      best = i;
      if (dist == 0) break;
    }
  }
  slot = static_cast<std::int16_t>(best);
  return best;
}

void addPalettes(Build &build) {
  build.mainwad.add("PLAYPAL", playpal());
  build.mainwad.add("COLORMAP", colormap());
  for (int n = 1; n <= 9; ++n) build.mainwad.add("TRANS" + std::to_string(n * 10), transTable(n));
}

}  // namespace qvr2data
