// 8-bit pictures with transparency, the few drawing primitives the
// procedural art needs, and the two stored picture forms: the column-post
// patch and the raw flat.
#pragma once

#include <cstdint>
#include <vector>

#include "common.h"

namespace qvr2data {

inline constexpr int CLEAR = -1;  // a pixel with no colour

class Image {
 public:
  Image() = default;
  Image(int width, int height, int fill = CLEAR);

  int width() const { return width_; }
  int height() const { return height_; }
  int at(int x, int y) const { return px_[static_cast<std::size_t>(y) * width_ + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Sets a pixel; points outside the picture are ignored.
  void set(int x, int y, int colour) {
    if (inside(x, y)) px_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::int16_t>(colour);
  }

  void fill(int colour);
  void fillRect(int x, int y, int w, int h, int colour);
  void frameRect(int x, int y, int w, int h, int colour);
  void line(int x0, int y0, int x1, int y1, int colour);
  // A filled ellipse centred at (cx, cy) with radii rx, ry.
  void disc(int cx, int cy, int rx, int ry, int colour);
  // Draws src's coloured pixels with its top-left corner at (x, y).
  void blit(const Image &src, int x, int y);
  // Colours every clear pixel that touches a coloured one (4 neighbours).
  void outline(int colour);
  // Replaces colour index a with b everywhere.
  void recolour(int from, int to);

  Image scaled(int sx, int sy) const;
  Image mirrored() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::int16_t> px_;
};

// The column-post patch lump. Columns that come out identical share their
// data. Rows past 254 are reached with relative top deltas.
Bytes encodePatch(const Image &img, int leftoffset, int topoffset);
// A raw flat: width x height palette indices, row by row (clear pixels
// become palette index 0).
Bytes encodeFlat(const Image &img);

}  // namespace qvr2data
