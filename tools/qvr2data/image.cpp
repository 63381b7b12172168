/*
 * Draws on grids of palette indices and packs the result as patch or flat lumps. The shape
 * primitives write through set, which drops points outside the picture, so a shape may hang over
 * the edge. Reads through at have no such check, so the loops here stay in range or test inside
 * first. A patch is packed column by column: encodePatch asks encodeColumn for the bytes, and
 * putPost lays them down one post at a time.
 */
#include "image.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace qvr2data {

Image::Image(int width, int height, int fill)
    : width_(width), height_(height), px_(static_cast<std::size_t>(width) * height, static_cast<std::int16_t>(fill)) {}

void Image::fill(int colour) { std::fill(px_.begin(), px_.end(), static_cast<std::int16_t>(colour)); }

void Image::fillRect(int x, int y, int w, int h, int colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) set(i, j, colour);
}

void Image::frameRect(int x, int y, int w, int h, int colour) {
  for (int i = x; i < x + w; ++i) {
    set(i, y, colour);
    set(i, y + h - 1, colour);
  }
  for (int j = y; j < y + h; ++j) {
    set(x, j, colour);
    set(x + w - 1, j, colour);
  }
}

void Image::line(int x0, int y0, int x1, int y1, int colour) {
  // Bresenham: integer steps only.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // Both end points are drawn. One pass may step x and y together, which gives the diagonals.
  for (;;) {
    set(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Image::disc(int cx, int cy, int rx, int ry, int colour) {
  if (rx <= 0 || ry <= 0) return;
  // The ellipse test is multiplied out to avoid division. With rx 2 and ry 4 the limit is 4 * 16 =
  // 64: offset (1, 3) gives 16 + 36 = 52 and is drawn, (2, 1) gives 64 + 4 = 68 and is not.
  const long long rx2 = static_cast<long long>(rx) * rx, ry2 = static_cast<long long>(ry) * ry;
  for (int j = -ry; j <= ry; ++j)
    for (int i = -rx; i <= rx; ++i)
      if (i * i * ry2 + j * j * rx2 <= rx2 * ry2) set(cx + i, cy + j, colour);
}

void Image::blit(const Image &src, int x, int y) {
  for (int j = 0; j < src.height(); ++j)
    for (int i = 0; i < src.width(); ++i)
      if (src.at(i, j) != CLEAR) set(x + i, y + j, src.at(i, j));
}

void Image::outline(int colour) {
  // Neighbours are looked up in a copy, otherwise each new outline pixel would count as coloured
  // and the outline would spread. The picture does not grow, so a shape touching its edge gets no
  // outline there.
  const Image before = *this;
  auto coloured = [&](int x, int y) { return before.inside(x, y) && before.at(x, y) != CLEAR; };
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (before.at(x, y) == CLEAR &&
          (coloured(x - 1, y) || coloured(x + 1, y) || coloured(x, y - 1) || coloured(x, y + 1)))
        set(x, y, colour);
}

// CLEAR works on either side: as `from` it fills the empty pixels, as `to` it erases a colour.
void Image::recolour(int from, int to) {
  for (auto &p : px_)
    if (p == from) p = static_cast<std::int16_t>(to);
}

Image Image::scaled(int sx, int sy) const {
  Image out(width_ * sx, height_ * sy);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.set(x, y, at(x / sx, y / sy));
  return out;
}

Image Image::mirrored() const {
  Image out(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.set(width_ - 1 - x, y, at(x, y));
  return out;
}

namespace {

constexpr int MAX_POST_LENGTH = 254;
// 255 in the delta byte ends the column, so 254 is the largest usable step.
constexpr int MAX_DELTA = 254;

void putPost(Bytes &col, int delta, const std::vector<std::uint8_t> &pixels) {
  put8(col, static_cast<unsigned>(delta));
  put8(col, static_cast<unsigned>(pixels.size()));
  put8(col, pixels.empty() ? 0 : pixels.front());  // unused byte
  col.insert(col.end(), pixels.begin(), pixels.end());
  put8(col, pixels.empty() ? 0 : pixels.back());  // unused byte
}

// One column as posts. A post's top delta is absolute while it is above
// the previous post's top row and fits a byte; otherwise it counts from
// the previous post's top row, which only works for steps not larger than
// that row, so empty posts are put in between to climb far down.
Bytes encodeColumn(const Image &img, int x) {
  Bytes col;
  int prevTop = -1;
  int y = 0;
  const int h = img.height();
  while (y < h) {
    if (img.at(x, y) == CLEAR) {
      ++y;
      continue;
    }
    // A long run is cut at the limit and the rest becomes the next post: 300 coloured rows give
    // 254 pixels at row 0 and 46 at row 254.
    std::vector<std::uint8_t> pixels;
    const int top = y;
    while (y < h && img.at(x, y) != CLEAR && static_cast<int>(pixels.size()) < MAX_POST_LENGTH)
      pixels.push_back(static_cast<std::uint8_t>(img.at(x, y++)));

    // For a first run at row 600, an empty post goes to 254, another steps 254 further to 508, and
    // the real post carries 92. As 92 is not above 508, it reads as relative.
    if (top > MAX_DELTA) {
      // Relative step: 1 .. min(previous top row, 254).
      while (top - prevTop > std::min(prevTop, MAX_DELTA)) {
        if (prevTop < MAX_DELTA) {
          putPost(col, MAX_DELTA, {});  // absolute, since it is below the previous top
          prevTop = MAX_DELTA;
        } else {
          const int step = std::min(prevTop, MAX_DELTA);
          putPost(col, step, {});
          prevTop += step;
        }
      }
      putPost(col, top - prevTop, pixels);
    } else {
      putPost(col, top, pixels);
    }
    prevTop = top;
  }
  put8(col, 0xFF);
  return col;
}

}  // namespace

Bytes encodePatch(const Image &img, int leftoffset, int topoffset) {
  Bytes out;
  put16(out, img.width());
  put16(out, img.height());
  put16(out, leftoffset);
  put16(out, topoffset);
  const std::size_t table = out.size();
  // Room for the column table is reserved first, since each offset, counted from the start of the
  // lump, is known only once its column is placed.
  out.resize(table + 4 * static_cast<std::size_t>(img.width()));
  // Keyed by the encoded bytes, so all fully clear columns share a single end marker.
  std::map<Bytes, std::size_t> shared;
  for (int x = 0; x < img.width(); ++x) {
    Bytes col = encodeColumn(img, x);
    auto found = shared.find(col);
    std::size_t offset;
    if (found != shared.end()) {
      offset = found->second;
    } else {
      offset = out.size();
      out.insert(out.end(), col.begin(), col.end());
      shared.emplace(std::move(col), offset);
    }
    set32(out, table + 4 * static_cast<std::size_t>(x), static_cast<std::int64_t>(offset));
  }
  return out;
}

// No size is stored, so the reader must know the dimensions.
Bytes encodeFlat(const Image &img) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(img.width()) * img.height());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) put8(out, img.at(x, y) == CLEAR ? 0u : static_cast<unsigned>(img.at(x, y)));
  return out;
}

}  // namespace qvr2data
