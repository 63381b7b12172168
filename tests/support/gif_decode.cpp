/*
 * Decodes a GIF89a file into full-screen canvases of colour indices, one for each image. DecodeGif
 * walks the blocks through a Reader, joins each image's sub-blocks into one byte string and has
 * Lzw expand it, then draws the result over a canvas that is kept from image to image. Lzw also
 * records code width and clear codes in the Gif for tests to inspect. Files that break the format,
 * or that use a local colour table, are refused with a reason.
 */
#include "gif_decode.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace giftest {
namespace {

// Reading past the end gives 0 and clears ok for good, so callers can read several fields and
// check once afterwards.
struct Reader {
  const std::vector<uint8_t> &d;
  size_t pos = 0;
  bool ok = true;
  uint8_t Byte() {
    if (pos >= d.size()) {
      ok = false;
      return 0;
    }
    return d[pos++];
  }
  // Low byte first: 0x40 0x01 gives 320. The separate statement fixes the order of the two reads.
  int Word() {
    const int lo = Byte();
    return lo | (Byte() << 8);
  }
};

// Joins length-prefixed blocks up to the zero length. On a truncated file it returns what it has,
// padded with zeros, and leaves r.ok false.
std::vector<uint8_t> SubBlocks(Reader &r) {
  std::vector<uint8_t> out;
  for (;;) {
    const uint8_t len = r.Byte();
    if (!r.ok || len == 0) return out;
    for (int i = 0; i < len; i++) out.push_back(r.Byte());
  }
}

// Standard GIF LZW decoding of exactly `count` indices.
bool Lzw(const std::vector<uint8_t> &data, int mincode, size_t count, std::vector<uint8_t> &out, Gif &gif) {
  // With mincode 8, clear is 256, end is 257, the first free code is 258 and codes start 9 bits
  // wide.
  const int clear = 1 << mincode, end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    // The clear and end codes get empty slots, so that a code is always its own index in the
    // table.
    table.assign(static_cast<size_t>(end + 1), {});
    for (int i = 0; i < clear; i++) table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i)};
  };
  reset();
  int size = mincode + 1;
  size_t bitpos = 0;
  int prev = -1;
  bool first = true;
  for (;;) {
    if (bitpos + static_cast<size_t>(size) > data.size() * 8) return false;
    gif.maxcodesize = std::max(gif.maxcodesize, size);
    int code = 0;
    for (int b = 0; b < size; b++, bitpos++)
      if (data[bitpos / 8] & (1 << (bitpos % 8))) code |= 1 << b;
    if (code == clear) {
      if (!first) gif.clearsmidstream++;
      first = false;
      reset();
      size = mincode + 1;
      prev = -1;
      continue;
    }
    first = false;
    if (code == end) return out.size() == count;
    std::vector<uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[static_cast<size_t>(code)];
      // After a clear there is no previous code, so nothing is added; at 4096 entries the table is
      // full and stays as it is until the next clear.
      if (prev >= 0 && table.size() < 4096) {
        std::vector<uint8_t> add = table[static_cast<size_t>(prev)];
        add.push_back(entry[0]);
        table.push_back(add);
      }
    } else if (code == static_cast<int>(table.size()) && prev >= 0) {
      // The code names the entry being defined right now: the previous string plus its own first
      // index. After a clear with mincode 8, codes 5 and 258 give 5, then 5 5.
      entry = table[static_cast<size_t>(prev)];
      entry.push_back(entry[0]);
      table.push_back(entry);
    } else {
      return false;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    if (out.size() > count) return false;
    prev = code;
    // At 512 entries the 9-bit codes are used up, so the next code is read with 10 bits; 12 is the
    // limit.
    if (static_cast<int>(table.size()) == (1 << size) && size < 12) size++;
  }
}

}  // namespace

bool DecodeGif(const std::string &path, Gif &out, std::string &error) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Reader r{data};
  // The signature takes 6 bytes and the screen descriptor 7, so the header reads below cannot run
  // out.
  if (data.size() < 13 || std::memcmp(data.data(), "GIF89a", 6) != 0) {
    error = "no GIF89a header";
    return false;
  }
  r.pos = 6;
  out.width = r.Word();
  out.height = r.Word();
  const uint8_t packed = r.Byte();
  r.Byte();
  r.Byte();
  if (packed & 0x80) {
    // The low three bits give the size: 7 means 2 << 7 = 256 colours, 768 bytes.
    const size_t n = static_cast<size_t>(2) << (packed & 7);
    for (size_t i = 0; i < 3 * n; i++) out.colours.push_back(r.Byte());
  }
  std::vector<uint8_t> canvas(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (;;) {
    const uint8_t kind = r.Byte();
    if (!r.ok) {
      error = "truncated";
      return false;
    }
    if (kind == 0x3B) return true;
    if (kind == 0x21) {
      const uint8_t label = r.Byte();
      const std::vector<uint8_t> body = SubBlocks(r);
      if (label == 0xFF && body.size() >= 11 && std::memcmp(body.data(), "NETSCAPE2.0", 11) == 0) out.loops = true;
      continue;
    }
    if (kind != 0x2C) {
      error = "unknown block " + std::to_string(kind);
      return false;
    }
    GifImage img;
    img.left = r.Word();
    img.top = r.Word();
    img.width = r.Word();
    img.height = r.Word();
    if (r.Byte() & 0x80) {
      error = "local colour table";
      return false;
    }
    const int mincode = r.Byte();
    const std::vector<uint8_t> lzw = SubBlocks(r);
    std::vector<uint8_t> pixels;
    if (!Lzw(lzw, mincode, static_cast<size_t>(img.width) * static_cast<size_t>(img.height), pixels, out)) {
      error = "bad image data in frame " + std::to_string(out.frames.size());
      return false;
    }
    // Must come before the copy, which indexes the canvas without further checks.
    if (img.left + img.width > out.width || img.top + img.height > out.height) {
      error = "image outside the screen";
      return false;
    }
    for (int y = 0; y < img.height; y++)
      for (int x = 0; x < img.width; x++)
        canvas[static_cast<size_t>(img.top + y) * static_cast<size_t>(out.width) + static_cast<size_t>(img.left + x)] =
            pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)];
    img.canvas = canvas;
    out.frames.push_back(std::move(img));
  }
}

}  // namespace giftest
