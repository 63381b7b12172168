// The picture tests' screen: loading the data set, the software screen and
// the golden comparison.
#include "screen_golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "command.h"
#include "console.h"
#include "gl_screen.h"
#include "../golden_png.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_screenshot.h"
#include "r_data.h"
#include "scratch_dir.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace screengolden {

namespace fs = std::filesystem;

namespace {

// Backs NUMSCREENS screens of one byte a pixel. `vid.buffer` and, in OpenGL mode, `screens[]` hold
// raw pointers into it, so resizing it anywhere but in StartScreen would leave them dangling.
std::vector<UINT8> framebuffer;

// The palette of the screen as a PNG palette.
std::vector<UINT8> PngPalette() {
  std::vector<UINT8> pal(256 * 3);
  for (int i = 0; i < 256; i++) {
    pal[i * 3] = pLocalPalette[i].red;
    pal[i * 3 + 1] = pLocalPalette[i].green;
    pal[i * 3 + 2] = pLocalPalette[i].blue;
  }
  return pal;
}

// The match is exact and case-sensitive; an unset variable or any other value selects the software
// screen.
bool UseOpenGL() {
  const char *renderer = std::getenv("QVR2_SCREEN_RENDERER");
  return renderer && std::strcmp(renderer, "opengl") == 0;
}

// Unset, non-numeric (atoi gives 0) and out-of-range values all fall back to 1, so "0" and "5"
// both mean 1 while "3" is kept.
INT32 Scale() {
  const char *scale = std::getenv("QVR2_SCREEN_SCALE");
  const INT32 k = scale ? std::atoi(scale) : 1;
  return k >= 1 && k <= 4 ? k : 1;
}

// Set once StartScreen has opened the OpenGL screen; later calls branch on this rather than on the
// environment.
bool opengl = false;

// The largest channel difference of two colours.
int Distance(const glscreen::Rgb &a, const RGBA_t &b) {
  // For example, (10, 20, 30) against (12, 20, 25) gives 5, from the blue channel.
  return std::max({std::abs(a.r - b.red), std::abs(a.g - b.green), std::abs(a.b - b.blue)});
}

// The palette colour nearest to a colour (sum of squared differences).
const RGBA_t &NearestPaletteColour(const glscreen::Rgb &c) {
  // A `bestdistance` of -1 means nothing has been tried yet, so entry 0 is always taken first. The
  // strict comparison then keeps the lowest index on a tie.
  int best = 0;
  long bestdistance = -1;
  for (int i = 0; i < 256; i++) {
    const RGBA_t &p = pLocalPalette[i];
    const long dr = c.r - p.red, dg = c.g - p.green, db = c.b - p.blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestdistance < 0 || distance < bestdistance) best = i, bestdistance = distance;
  }
  return pLocalPalette[best];
}

// Whether the golden pixel borders a pixel of another colour.
bool OnEdge(const std::vector<UINT8> &golden, INT32 w, INT32 h, INT32 x, INT32 y) {
  // Works in golden coordinates on palette indices, so two entries of the same colour still form
  // an edge. Neighbours outside the picture are skipped: the screen border alone is no edge.
  const UINT8 here = golden[static_cast<size_t>(y) * w + x];
  for (INT32 dy = -1; dy <= 1; dy++)
    for (INT32 dx = -1; dx <= 1; dx++) {
      const INT32 nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      if (golden[static_cast<size_t>(ny) * w + nx] != here) return true;
    }
  return false;
}

void ExpectFrameMatches(const fs::path &golden, const std::string &name) {
  INT32 w = 0, h = 0;
  std::vector<UINT8> pixels;
  ASSERT_TRUE(goldenpng::ReadIndexedPng(golden.string(), &w, &h, &pixels)) << golden;
  // The division truncates, and the two assertions below catch a frame that is no whole multiple:
  // 640 / 300 gives 2, but 300 * 2 is not 640.
  const INT32 k = vid.width / w;
  ASSERT_EQ(w * k, vid.width);
  ASSERT_EQ(h * k, vid.height);
  const std::vector<UINT8> frame = glscreen::Read();
  ASSERT_EQ(frame.size(), static_cast<size_t>(vid.width) * vid.height * 3);
  const FrameDifference d = MeasureFrame(pixels, w, h, frame, glscreen::ReadAlpha(), vid.width, vid.height);
  if (!d.Within()) {
    const fs::path actual = fs::path(scratch::Dir()) / (name + ".opengl.png");
    // No palette is passed because the frame holds RGB triples, not indices.
    M_SavePNG(actual.c_str(), frame.data(), vid.width, vid.height, nullptr);
    ADD_FAILURE() << d.opaque << " opaque and " << d.blended << " blended pixels differ from " << golden << ", and "
                  << d.edges << " on edges (at most " << d.edgelimit << "); the drawn frame is in " << actual;
  }
}

}  // namespace

FrameDifference MeasureFrame(const std::vector<UINT8> &golden, INT32 w, INT32 h, const std::vector<UINT8> &rgb,
                             const std::vector<UINT8> &alpha, INT32 width, INT32 height,
                             const std::vector<bool> *compare) {
  FrameDifference d;
  const INT32 k = w > 0 ? width / w : 0;
  // On a size mismatch `edgelimit` stays 0 and every pixel counts as opaque, so Within() fails for
  // any non-empty frame and no buffer is indexed out of range below.
  if (k < 1 || w * k != width || h * k != height || golden.size() != static_cast<size_t>(w) * h ||
      rgb.size() != static_cast<size_t>(width) * height * 3 || alpha.size() != static_cast<size_t>(width) * height) {
    d.opaque = static_cast<size_t>(width) * height;
    return d;
  }
  auto at = [&](INT32 x, INT32 y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return glscreen::Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  for (INT32 y = 0; y < height; y++) {
    for (INT32 x = 0; x < width; x++) {
      // Each golden pixel covers a k x k block of the frame: with k = 2, columns 6 and 7 both map
      // to golden column 3.
      const INT32 gx = x / k, gy = y / k;
      const size_t gi = static_cast<size_t>(gy) * w + gx;
      if (compare && !(*compare)[gi]) continue;
      const glscreen::Rgb got = at(x, y);
      const RGBA_t &want = pLocalPalette[golden[gi]];
      const int diff = Distance(got, want);
      if (diff <= 2) continue;
      // Something was blended over this pixel: the software tables give the
      // nearest palette colour of the mix, OpenGL the mix itself, so a
      // blended pixel is also taken through the palette before it is
      // compared.
      const bool blend = alpha[static_cast<size_t>(y) * width + x] < 250;
      if (blend) {
        const RGBA_t &n = NearestPaletteColour(got);
        // Either reading may pass: the raw mix within 24 of the golden colour, or its nearest
        // palette entry within 24.
        if (diff <= 24 || Distance({n.red, n.green, n.blue}, want) <= 24) continue;
      }
      // The edge test comes first, so a blended pixel on an edge uses up the edge allowance
      // instead of failing the frame outright.
      if (OnEdge(golden, w, h, gx, gy))
        d.edges++;
      else if (blend)
        d.blended++;
      else
        d.opaque++;
    }
  }
  // Half a percent of the whole frame, even when `compare` masks part of it: 320 x 200 allows 320
  // edge pixels, 640 x 400 allows 1280.
  d.edgelimit = static_cast<size_t>(width) * height / 200;
  return d;
}

bool OpenGLScreen() { return opengl; }

void ClearScreen(UINT8 index) {
  // One byte a pixel lets memset write the index directly. This happens in OpenGL mode too,
  // keeping the software screen in step for tests that inspect it.
  if (screens[0]) std::memset(screens[0], index, static_cast<size_t>(vid.width) * vid.height);
  if (opengl) glscreen::Clear(index);
}

bool StartScreen(const std::string &datadir, void (*beforescreen)()) {
  Z_Init();
  COM_Init();
  std::vector<std::string> paths;
  for (const char *name : {"qvr2.wad", "player.dta", "rings.dta", "patch.dta"})
    paths.push_back((fs::path(datadir) / name).string());
  // These pointers borrow from `paths`, so they are taken only after the last push_back, which
  // could move the strings. The null entry ends the list.
  const char *files[] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str(), nullptr};
  if (!W_InitMultipleFiles(files)) return false;
  if (beforescreen) beforescreen();
  // Translucent drawing blends through the data set's tables, as in the game.
  R_InitTranslationTables();
  rendermode = render_soft;
  vid = viddef_t{};
  vid.width = 320;
  vid.height = 200;
  if (UseOpenGL()) {
    std::string why;
    const INT32 k = Scale();
    if (!glscreen::Open(320 * k, 200 * k, &why)) {
      // This failure is recorded here, whereas a data set that does not load only returns false
      // and leaves reporting to the caller.
      ADD_FAILURE() << "no OpenGL screen: " << why;
      return false;
    }
    opengl = true;
  }
  vid.rowbytes = vid.width;
  vid.bpp = 1;
  // Sized from `vid` only after the OpenGL branch. At 320 x 200 each screen takes 64000 bytes.
  framebuffer.assign(static_cast<size_t>(vid.width) * vid.height * NUMSCREENS, 0);
  vid.buffer = framebuffer.data();
  SCR_Recalc();
  // The tests clear and inspect the software screens whatever draws; in
  // OpenGL mode nothing else writes them.
  if (opengl)
    for (INT32 i = 0; i < NUMSCREENS; i++) screens[i] = framebuffer.data() + static_cast<size_t>(i) * vid.width * vid.height;
  LoadPalette("PLAYPAL");
  if (opengl) V_SetPalette(0);
  graphics_started = true;
  HU_LoadGraphics();
  ST_LoadGraphics();
  ST_LoadFaceGraphics("LIVPELKO", "LIVSUPER", 0);
  CON_Init();
  con_startup = false;
  return true;
}

void ExpectScreenMatches(const std::string &goldendir, const std::string &name) {
  const fs::path golden = fs::path(goldendir) / (name + ".png");
  // Taken before the update check, so an OpenGL run never writes a golden picture; a missing one
  // fails when it is read.
  if (opengl) {
    ExpectFrameMatches(golden, name);
    return;
  }
  const bool update = std::getenv("QVR2_UPDATE_GOLDEN") != nullptr;
  // A requested update passes after writing, while a picture written because it was missing still
  // fails the test.
  if (update || !fs::exists(golden)) {
    ASSERT_TRUE(M_SavePNG(golden.c_str(), screens[0], vid.width, vid.height, PngPalette().data()));
    if (!update) FAIL() << "wrote the missing golden picture " << golden << "; look at it and commit it";
    return;
  }
  INT32 w = 0, h = 0;
  std::vector<UINT8> pixels;
  ASSERT_TRUE(goldenpng::ReadIndexedPng(golden.string(), &w, &h, &pixels));
  ASSERT_EQ(w, vid.width);
  ASSERT_EQ(h, vid.height);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  size_t differ = 0;
  // Compares raw palette indices with no tolerance, so two entries of equal colour still count as
  // different.
  for (size_t i = 0; i < pixels.size(); i++) differ += pixels[i] != screens[0][i];
  if (differ) {
    const fs::path actual = fs::path(scratch::Dir()) / (name + ".actual.png");
    M_SavePNG(actual.c_str(), screens[0], vid.width, vid.height, PngPalette().data());
    ADD_FAILURE() << differ << " pixels differ from " << golden << "; the drawn screen is in " << actual;
  }
}

}  // namespace screengolden
