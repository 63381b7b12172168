// The hot 2D paths: a full-screen picture and a line of text, on the
// smallest and the largest screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hu_stuff.h"
#include "i_video.h"
#include "r_patch.h"
#include "screen.h"
#include "v_video.h"
#include "z_zone.h"

namespace {

// A patch lump in zone memory whose column c holds one post of `height`
// pixels.
patch_t *MakePatch(int width, int height, UINT8 shade) {
  // Eight header bytes, then a four-byte offset for each column: with a width of 320 the first
  // column starts at byte 1288.
  std::vector<UINT8> lump(8 + 4 * width);
  lump[0] = static_cast<UINT8>(width);
  lump[1] = static_cast<UINT8>(width >> 8);
  lump[2] = static_cast<UINT8>(height);
  lump[3] = static_cast<UINT8>(height >> 8);
  for (int c = 0; c < width; c++) {
    // The column starts at the lump's present end. Its offset goes into the table low byte first,
    // by index, since the push_backs below may move the storage.
    const UINT32 ofs = static_cast<UINT32>(lump.size());
    for (int b = 0; b < 4; b++) lump[8 + 4 * c + b] = static_cast<UINT8>(ofs >> (8 * b));
    // Posts hold at most 255 pixels: split the column.
    for (int top = 0; top < height; top += 200) {
      // A height of 200 or 8 gives a single post; 250 would give one of 200 and one of 50.
      const int length = std::min(200, height - top);
      lump.push_back(static_cast<UINT8>(top));
      lump.push_back(static_cast<UINT8>(length));
      lump.push_back(0);
      // Seven neighbouring shades run diagonally, so with shade 16 the pixels go from 16 to 22.
      for (int r = 0; r < length; r++) lump.push_back(static_cast<UINT8>(shade + (c + r) % 7));
      lump.push_back(0);
    }
    lump.push_back(POST_END);
  }
  // The block belongs to the caller, who releases it with Z_Free.
  void *p = Z_Malloc(lump.size(), ZT_STATIC, nullptr);
  std::memcpy(p, lump.data(), lump.size());
  return static_cast<patch_t *>(p);
}

// A software screen of the given size with the 320 x 200 frame's scales.
struct Screen {
  std::vector<UINT8> pixels;
  // The global screens point into this vector, so the object must live for as long as anything
  // draws.
  Screen(INT32 width, INT32 height) : pixels(static_cast<size_t>(width) * height * NUMSCREENS) {
    rendermode = render_soft;
    vid = viddef_t{};
    vid.width = width;
    vid.height = height;
    vid.rowbytes = width;
    vid.bpp = 1;
    // Whole-number scales, the smaller of the two directions: 1 at 320 x 200 and 6 at 1920 x 1200.
    vid.dupx = vid.dupy = std::min(width / BASEVIDWIDTH, height / BASEVIDHEIGHT);
    // Adding 1 keeps the scale from reaching zero: a dupx of 1 gives 1, and 6 gives 3 here and 4
    // for the medium size.
    vid.smalldupx = vid.smalldupy = static_cast<UINT8>(vid.dupx / 3 + 1);
    vid.meddupx = vid.meddupy = static_cast<UINT8>(vid.dupx / 2 + 1);
    for (int i = 0; i < NUMSCREENS; i++) screens[i] = pixels.data() + static_cast<size_t>(i) * width * height;
  }
};

void BM_FullScreenPatch(benchmark::State &state) {
  Screen screen(static_cast<INT32>(state.range(0)), static_cast<INT32>(state.range(1)));
  patch_t *picture = MakePatch(BASEVIDWIDTH, BASEVIDHEIGHT, 16);
  for (auto _ : state) {
    V_DrawFixedPatch(0, 0, FRACUNIT, 0, picture, nullptr);
    benchmark::ClobberMemory();
  }
  // Items are screen pixels, 64000 a frame at 320 x 200, so the rates of both sizes can be
  // compared.
  state.SetItemsProcessed(state.iterations() * vid.width * vid.height);
  Z_Free(picture);
}
BENCHMARK(BM_FullScreenPatch)->Args({320, 200})->Args({1920, 1200});

void BM_TranslucentFullScreenPatch(benchmark::State &state) {
  Screen screen(static_cast<INT32>(state.range(0)), static_cast<INT32>(state.range(1)));
  patch_t *picture = MakePatch(BASEVIDWIDTH, BASEVIDHEIGHT, 16);
  for (auto _ : state) {
    // The flag is the one difference from BM_FullScreenPatch, so the gap between the two times is
    // its cost.
    V_DrawFixedPatch(0, 0, FRACUNIT, V_TRANSLUCENT, picture, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * vid.width * vid.height);
  Z_Free(picture);
}
BENCHMARK(BM_TranslucentFullScreenPatch)->Args({320, 200})->Args({1920, 1200});

void BM_String(benchmark::State &state) {
  Screen screen(static_cast<INT32>(state.range(0)), static_cast<INT32>(state.range(1)));
  std::vector<patch_t *> glyphs;
  for (int ch = HU_FONTSTART; ch <= HU_FONTEND; ch++) {
    if (ch == ' ') continue;
    // Made-up 7 x 8 glyphs fill the font, so no data file has to be loaded.
    hu_font[ch - HU_FONTSTART] = MakePatch(7, 8, 3);
    glyphs.push_back(hu_font[ch - HU_FONTSTART]);
  }
  const char *text = "THE QUICK BROWN FOX JUMPS OVER 13 LAZY DOGS";
  for (auto _ : state) {
    V_DrawString(4, 96, V_YELLOWMAP, text);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<INT64>(std::strlen(text)));
  for (patch_t *g : glyphs) Z_Free(g);
  // The glyphs are freed by now, so the font must not keep pointers to them.
  std::fill(std::begin(hu_font), std::end(hu_font), nullptr);
}
BENCHMARK(BM_String)->Args({320, 200})->Args({1920, 1200});

}  // namespace
