// Shared set-up of the 2D drawing tests: a software screen of a chosen
// size, a small lump file with palettes, and patch lumps built in zone
// memory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cvar.h"
#include "i_video.h"
#include "r_data.h"
#include "r_patch.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace videotest {

using Bytes = std::vector<UINT8>;

// One post of a patch column: its top delta as stored and its pixels.
struct Post {
  int delta;
  Bytes pixels;
};
using Column = std::vector<Post>;

// The patch lump of the given columns (posts as given, each column ended).
inline Bytes PatchLump(int width, int height, int leftoffset, int topoffset, const std::vector<Column> &columns) {
  Bytes lump(8 + 4 * columns.size());
  auto put16 = [&](size_t at, int v) {
    lump[at] = static_cast<UINT8>(v & 0xFF);
    lump[at + 1] = static_cast<UINT8>((v >> 8) & 0xFF);
  };
  put16(0, width);
  put16(2, height);
  put16(4, leftoffset);
  put16(6, topoffset);
  for (size_t c = 0; c < columns.size(); c++) {
    const UINT32 ofs = static_cast<UINT32>(lump.size());
    for (int b = 0; b < 4; b++) lump[8 + 4 * c + b] = static_cast<UINT8>(ofs >> (8 * b));
    for (const Post &p : columns[c]) {
      lump.push_back(static_cast<UINT8>(p.delta));
      lump.push_back(static_cast<UINT8>(p.pixels.size()));
      lump.push_back(0);
      lump.insert(lump.end(), p.pixels.begin(), p.pixels.end());
      lump.push_back(0);
    }
    lump.push_back(POST_END);
  }
  return lump;
}

// A patch whose column c holds one post of `height` pixels pixel(c, row).
inline Bytes SolidPatchLump(int width, int height, int leftoffset, int topoffset,
                            const std::function<UINT8(int, int)> &pixel) {
  std::vector<Column> columns(width);
  for (int c = 0; c < width; c++) {
    Bytes px(height);
    for (int r = 0; r < height; r++) px[r] = pixel(c, r);
    columns[c] = {Post{0, px}};
  }
  return PatchLump(width, height, leftoffset, topoffset, columns);
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRendermode_ = rendermode;
    rendermode = render_soft;
    char pattern[] = "/tmp/qvr2-videotest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    LoadLumps({});
  }

  void TearDown() override {
    for (void *p : zoneBlocks_) Z_Free(p);
    std::fill(std::begin(screens), std::end(screens), nullptr);
    vid = viddef_t{};
    W_Shutdown();
    rendermode = savedRendermode_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The palettes every fixture file holds: PLAYPAL with two palettes
  // (colour i of palette p is (i, 255 - i, p)), and PAL0000 and PAL0001
  // with one each (colour i is (p + 1, i, i)).
  static Bytes Palette(int count, const std::function<void(int, UINT8 *)> &colour) {
    Bytes b(count * 3);
    for (int i = 0; i < count; i++) colour(i, &b[i * 3]);
    return b;
  }

  // Loads a file with the standard palettes plus the given lumps.
  void LoadLumps(const std::vector<std::pair<std::string, Bytes>> &extra) {
    W_Shutdown();
    wadwriter::WadWriter w(wadwriter::WadKind::IWAD);
    w.add("PLAYPAL", Palette(512, [](int i, UINT8 *c) {
            c[0] = static_cast<UINT8>(i & 0xFF);
            c[1] = static_cast<UINT8>(255 - (i & 0xFF));
            c[2] = static_cast<UINT8>(i >> 8);
          }));
    for (int p = 0; p < 2; p++) {
      const std::string name = "PAL000" + std::to_string(p);
      w.add(name, Palette(256, [p](int i, UINT8 *c) {
              c[0] = static_cast<UINT8>(p + 1);
              c[1] = c[2] = static_cast<UINT8>(i);
            }));
    }
    for (const auto &[name, data] : extra) w.add(name, data);
    const std::string path = (dir_ / ("fixture" + std::to_string(fileCount_++) + ".wad")).string();
    ASSERT_TRUE(w.write(path));
    const char *files[] = {path.c_str(), nullptr};
    ASSERT_TRUE(W_InitMultipleFiles(files));
  }

  // A software screen of w x h with the scale factors of that size; every
  // buffer starts filled with `fill`.
  void SetScreen(INT32 w, INT32 h, UINT8 fill = 0) {
    vid = viddef_t{};
    vid.width = w;
    vid.height = h;
    vid.rowbytes = w;
    vid.bpp = 1;
    buffer_.assign(static_cast<size_t>(w) * h * NUMSCREENS, fill);
    vid.buffer = buffer_.data();
    SCR_Recalc();
  }

  // A copy of the lump in zone memory, freed at the end of the test.
  patch_t *MakePatch(const Bytes &lump) {
    void *p = Z_Malloc(lump.size(), ZT_STATIC, nullptr);
    std::memcpy(p, lump.data(), lump.size());
    zoneBlocks_.push_back(p);
    return static_cast<patch_t *>(p);
  }

  UINT8 At(INT32 x, INT32 y, int screen = 0) const {
    return screens[screen][static_cast<size_t>(y) * vid.width + x];
  }
  UINT8 &Pixel(INT32 x, INT32 y, int screen = 0) { return screens[screen][static_cast<size_t>(y) * vid.width + x]; }

  // The screen columns of row y whose pixel differs from `background`.
  std::vector<INT32> ChangedColumns(INT32 y, UINT8 background = 0, int screen = 0) const {
    std::vector<INT32> cols;
    for (INT32 x = 0; x < vid.width; x++)
      if (At(x, y, screen) != background) cols.push_back(x);
    return cols;
  }

  // The number of pixels of the screen that differ from `background`.
  size_t CountChanged(UINT8 background = 0, int screen = 0) const {
    size_t n = 0;
    for (size_t i = 0; i < static_cast<size_t>(vid.width) * vid.height; i++) n += screens[screen][i] != background;
    return n;
  }

  std::filesystem::path dir_;
  Bytes buffer_;

 private:
  INT32 savedRendermode_ = render_soft;
  int fileCount_ = 0;
  std::vector<void *> zoneBlocks_;
};

}  // namespace videotest
