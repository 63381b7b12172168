// Drawing the same views through the software renderer and through OpenGL
// so that their pictures can be compared.
//
// Parity mode makes both renderers draw plain palette colours: an add-on,
// written here with the lump writer, gives every wall patch and every flat
// one colour of its own (sizes and transparent pixels kept; the sky's
// patches share a colour set apart for it), every sector is lit at 255,
// OpenGL's fog is off and the skybox and portals are left out, so the sky
// shows the sky texture (see EnterParityMode). The software frames are the golden pictures
// (tests/golden/render_parity_<view>_<width>.png); an OpenGL frame is held
// to them with the tolerance of ExpectNearParity.
//
// How to use it:
//   renderparity::Start(&why);                  // data set, add-on, renderer
//   renderparity::LoadLevel(98);                // or LoadLevelForOpenGL(98)
//   renderparity::EnterParityMode();            // after every level load
//   ... draw eye(vp) with either renderer ...
//   renderparity::ExpectNearParity("parity_map98_hub_east_320", DrawOpenGL(eye));
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gl_screen.h"
#include "golden_png.h"
#include "hardware/hw_view.h"
#include "i_driver.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_main.h"
#include "r_patch.h"
#include "r_things.h"
#include "render_harness.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace renderparity {

using renderharness::Viewpoint;

// The screen sizes both renderers are compared at: 16:10, where the two
// project alike.
struct ScreenSize {
  INT32 width, height;
};
inline constexpr ScreenSize SIZES[] = {{320, 200}, {640, 400}};

// A view taken level: the software renderer shears for pitch where OpenGL
// turns, so only level eyes can match.
inline Viewpoint LevelEye(const Viewpoint &vp) { return {vp.name, vp.x, vp.y, vp.z, vp.angle, 0}; }

inline std::string GoldenName(const std::string &view, const ScreenSize &size) {
  return "parity_" + view + "_" + std::to_string(size.width);
}

// ---- The colour add-on ----

// The palette index the sky's patches are painted with; sky pixels carry
// it in the golden pictures.
inline UINT8 &SkyColour() {
  static UINT8 colour = 0;
  return colour;
}

inline const UINT8 *Playpal() { return static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC)); }

inline INT32 ColourDistance(const UINT8 *pal, INT32 a, INT32 b) {
  INT32 d = 0;
  for (INT32 c = 0; c < 3; c++) d = std::max(d, std::abs(pal[3 * a + c] - pal[3 * b + c]));
  return d;
}

// n palette indices as far apart from each other as the palette allows,
// picked greedily from the first colour; index 0 (the clear colour of the
// OpenGL tests) and the transparent index are never used.
inline std::vector<UINT8> DistinctColours(const UINT8 *pal, size_t n) {
  std::vector<UINT8> picked;
  std::vector<INT32> nearest(256, 1 << 20);
  INT32 next = 1;
  while (picked.size() < n) {
    picked.push_back(static_cast<UINT8>(next));
    INT32 best = -1;
    for (INT32 i = 1; i < 256; i++) {
      if (i == TRANSPARENTPIXEL) continue;
      nearest[i] = std::min(nearest[i], ColourDistance(pal, i, next));
      if (best < 0 || nearest[i] > nearest[best]) best = i;
    }
    next = best;
  }
  return picked;
}

// A copy of a patch lump whose every pixel is `colour`; posts, and so the
// transparent pixels between them, stay as they were.
inline std::vector<UINT8> PaintedPatch(const UINT8 *lump, size_t size, UINT8 colour) {
  std::vector<UINT8> out(lump, lump + size);
  const PatchView patch = ViewPatch(out.data(), out.size());
  if (!patch.AllColumnsSound()) return out;
  for (INT32 c = 0; c < patch.width; c++) {
    size_t at = patch.ColumnOfs(c);
    while (out[at] != POST_END) {
      const size_t length = out[at + 1];
      std::memset(&out[at + 3], colour, length);
      at += length + 4;
    }
  }
  return out;
}

inline std::string LumpName(UINT16 wad, UINT16 lump) {
  const char *name = W_CheckNameForNumPwad(wad, lump);
  return name ? std::string(name, strnlen(name, 8)) : std::string();
}

inline std::vector<UINT8> ReadLump(UINT16 wad, UINT16 lump) {
  std::vector<UINT8> bytes(W_LumpLengthPwad(wad, lump));
  if (!bytes.empty()) W_ReadLumpPwad(wad, lump, bytes.data());
  return bytes;
}

// Writes the add-on that paints the loaded textures' patches and the flats
// of every loaded file, and loads it; the texture table is built again so
// that the textures compose from the painted patches.
inline bool LoadColourAddon(const std::string &path, std::string *why) {
  struct Painted {
    UINT16 wad, lump;
    bool sky;
  };
  std::map<std::string, Painted> patches;  // by name: the newest file's lump
  std::vector<std::string> patchorder;
  for (INT32 t = 0; t < numtextures; t++) {
    const texture_t *tex = textures[t];
    const bool sky = strncasecmp(tex->name, "SKY", 3) == 0;
    for (INT16 p = 0; p < tex->patchcount; p++) {
      const texpatch_t &tp = tex->patches[p];
      if (tp.wad == 0xFFFF) continue;
      const std::string name = LumpName(tp.wad, tp.lump);
      if (name.empty() || patches.count(name)) continue;
      patches[name] = {tp.wad, tp.lump, sky};
      patchorder.push_back(name);
    }
  }
  std::vector<std::pair<UINT16, UINT16>> flats;
  for (UINT16 w = 0; w < numwadfiles; w++) {
    const UINT16 start = W_CheckNumForNamePwad("F_START", w, 0);
    const UINT16 end = start == LUMP_ABSENT ? LUMP_ABSENT : W_CheckNumForNamePwad("F_END", w, start);
    if (end == LUMP_ABSENT) continue;
    for (UINT16 l = start + 1; l < end; l++) flats.emplace_back(w, l);
  }

  // Sprite pictures by name, the newest file's.
  std::map<std::string, std::pair<UINT16, UINT16>> spritelumps;
  for (UINT16 w = 0; w < numwadfiles; w++) {
    UINT16 start = W_CheckNumForNamePwad("S_START", w, 0);
    if (start == LUMP_ABSENT) start = W_CheckNumForNamePwad("SS_START", w, 0);
    UINT16 end = start == LUMP_ABSENT ? LUMP_ABSENT : W_CheckNumForNamePwad("S_END", w, start);
    if (start != LUMP_ABSENT && end == LUMP_ABSENT) end = W_CheckNumForNamePwad("SS_END", w, start);
    if (end == LUMP_ABSENT) continue;
    for (UINT16 l = start + 1; l < end; l++) spritelumps[LumpName(w, l)] = {w, l};
  }

  const UINT8 *pal = Playpal();
  const std::vector<UINT8> colours =
      DistinctColours(pal, patchorder.size() + flats.size() + spritelumps.size() + 1);
  size_t next = 0;
  SkyColour() = colours[next++];
  wadwriter::WadWriter addon(wadwriter::WadKind::PWAD);
  addon.addMarker("P_START");
  for (const std::string &name : patchorder) {
    const Painted &p = patches[name];
    const std::vector<UINT8> bytes = ReadLump(p.wad, p.lump);
    addon.add(name, PaintedPatch(bytes.data(), bytes.size(), p.sky ? SkyColour() : colours[next++]));
  }
  addon.addMarker("P_END");
  addon.addMarker("F_START");
  for (const auto &[w, l] : flats) {
    const std::string name = LumpName(w, l);
    std::vector<UINT8> bytes(W_LumpLengthPwad(w, l), name == "F_SKY1" ? SkyColour() : colours[next++]);
    addon.add(name, bytes);
  }
  addon.addMarker("F_END");
  // Each sprite picture in one colour too (after the others, so that
  // theirs stay what they were).
  addon.addMarker("S_START");
  for (const auto &[name, lump] : spritelumps) {
    const std::vector<UINT8> bytes = ReadLump(lump.first, lump.second);
    addon.add(name, PaintedPatch(bytes.data(), bytes.size(), colours[next++ % colours.size()]));
  }
  addon.addMarker("S_END");
  if (!addon.write(path)) {
    *why = "cannot write " + path;
    return false;
  }
  if (W_LoadWadFile(path.c_str()) == LUMP_ABSENT) {
    *why = "cannot load " + path;
    return false;
  }
  R_LoadTextures();
  R_AddSpriteDefs(static_cast<UINT16>(numwadfiles - 1));
  return true;
}

inline const std::string &DataDir() {
  static const std::string dir = std::string(QVR2_TEST_BINARY_DIR) + "/data/";
  return dir;
}

// The data set, the renderer and the colour add-on, once per process.
inline bool Start(std::string *why) {
  static int started = -1;
  static std::string reason;
  if (started < 0) {
    // A file of the process's own, since the sizes run side by side; the
    // loaded file stays open once its name is gone.
    const std::string addon =
        std::string(QVR2_TEST_BINARY_DIR) + "/parity_colours_" + std::to_string(getpid()) + ".wad";
    started = renderharness::Start(DataDir(), &reason) && LoadColourAddon(addon, &reason);
    std::remove(addon.c_str());
  }
  *why = reason;
  return started == 1;
}

// Every sector at full light (3D floors' light comes from their control
// sectors, which are sectors of the level too), no fog, no skybox, no
// portals, which only the software renderer draws, no fog sheets (special
// 909, which the software renderer tints through and OpenGL draws as a
// plain middle texture), and the level's objects
// hidden, since the OpenGL view does not draw sprites yet. The software renderer
// also sets walls running east-west one light band darker than their
// sector, and those running north-south one brighter, for contrast; at full
// light that reaches colour map rows 1 and 2 only, which parity mode makes
// copies of row 0, so that both renderers show the plain colours.
// The views of objects and of the skybox keep them (things, skybox).
inline void EnterParityMode(bool things = false, bool skybox = false) {
  for (size_t i = 0; i < numsectors; i++) sectors[i].lightlevel = 255;
  for (size_t i = 0; i < static_cast<size_t>(numlines); i++)
    if (lines[i].special == 40 || lines[i].special == 909) lines[i].special = 0;
  cv_grfog.value = 0;
  if (!skybox) skyboxmo[0] = skyboxmo[1] = nullptr;
  if (!things) P_ForEachMobj([](mobj_t *mo) { mo->flags2 |= MF2_DONTDRAW; });
  for (INT32 row = 1; row <= 2; row++) std::memcpy(colormaps + 256 * row, colormaps, 256);
}

// ---- Drawing ----

// Loads a level for the software renderer.
inline bool LoadLevel(INT16 map, std::string *why) { return renderharness::LoadMap(map, DataDir(), why); }

// Loads a level as the game does in OpenGL mode (the window already open).
inline bool LoadLevelForOpenGL(INT16 map, std::string *why) {
  return renderharness::LoadMapForOpenGL(map, DataDir(), why);
}

// The software frame of a view, as palette indices (drawn twice, so that
// whatever a first frame prepares is in place). Each frame starts in the
// sky's colour: a pixel the renderer leaves undrawn (a wall's rows inside a
// solid 3D floor, cut out for the floor's sides to cover, are open when
// the eye is inside it) keeps that colour and is not compared, rather than
// showing whatever the view drawn before left there.
inline std::vector<UINT8> DrawSoftware(const Viewpoint &vp) {
  const size_t size = static_cast<size_t>(vid.width) * vid.height;
  std::fill(screens[0], screens[0] + size, SkyColour());
  renderharness::Render(vp);
  std::fill(screens[0], screens[0] + size, SkyColour());
  return renderharness::Render(vp);
}

struct GLFrame {
  std::vector<UINT8> rgb, alpha;
  std::vector<bool> sky;  // the clear colour shows through: nothing opaque drawn
};

// The colour every clear of the colour buffer uses while a view is drawn
// by DrawOpenGLOn, in place of the one the renderer asks for.
inline float *ClearRgba() {
  static float rgba[4] = {0, 0, 0, 1};
  return rgba;
}
inline void (*&DriverClear())(boolean, boolean, const float *) {
  static void (*clear)(boolean, boolean, const float *) = nullptr;
  return clear;
}
inline void ClearInColour(boolean colour, boolean depth, const float *) { DriverClear()(colour, depth, ClearRgba()); }

inline void DrawOpenGLOn(UINT8 clear, const Viewpoint &vp) {
  const UINT8 *pal = Playpal();
  for (INT32 c = 0; c < 3; c++) ClearRgba()[c] = pal[3 * clear + c] / 255.0f;
  DriverClear() = hwdriver.ClearBuffer;
  hwdriver.ClearBuffer = ClearInColour;
  renderharness::PreparePlayers();
  renderharness::PlaceCamera(camera, vp);
  glscreen::Clear(clear);
  HWR_RenderPlayerView(0, &players[0]);
  hwdriver.ClearBuffer = DriverClear();
}

// The OpenGL frame of a view from the first player's chase camera, on a
// frame cleared to palette colour 0. The view is drawn a second time with
// every clear in the colour farthest from it: where the two differ no opaque surface
// was drawn, which is the sky (until the OpenGL view draws one), seen bare
// or through translucent surfaces.
inline GLFrame DrawOpenGL(const Viewpoint &vp) {
  DrawOpenGLOn(0, vp);
  GLFrame f{glscreen::Read(), glscreen::ReadAlpha(), {}};
  const UINT8 *pal = Playpal();
  UINT8 far = 0;
  for (INT32 i = 1; i < 256; i++)
    if (ColourDistance(pal, i, 0) > ColourDistance(pal, far, 0)) far = static_cast<UINT8>(i);
  DrawOpenGLOn(far, vp);
  const std::vector<UINT8> other = glscreen::Read();
  f.sky.resize(f.alpha.size());
  for (size_t i = 0; i < f.sky.size(); i++)
    f.sky[i] = f.rgb[3 * i] != other[3 * i] || f.rgb[3 * i + 1] != other[3 * i + 1] || f.rgb[3 * i + 2] != other[3 * i + 2];
  return f;
}

// ---- The comparison ----

inline constexpr INT32 OPAQUE_TOLERANCE = 4;
inline constexpr INT32 BLENDED_TOLERANCE = 24;

struct Rgb {
  INT32 r, g, b;
};

inline INT32 Distance(const Rgb &a, const UINT8 *pal, UINT8 index) {
  return std::max({std::abs(a.r - pal[3 * index]), std::abs(a.g - pal[3 * index + 1]),
                   std::abs(a.b - pal[3 * index + 2])});
}

// The straight-line distance between a colour and a palette entry, which
// the blending tables' builder measures "nearest" by.
inline double Euclid(const Rgb &a, const UINT8 *pal, UINT8 index) {
  const double dr = a.r - pal[3 * index], dg = a.g - pal[3 * index + 1], db = a.b - pal[3 * index + 2];
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// The software renderer blends through tables that round each mix to the
// nearest palette colour by straight-line distance, which can lie far from
// the mix in a sparse part of the palette: a blended pixel also matches
// when the golden's colour is as near to OpenGL's mix, so measured, as any
// palette colour is (give or take the opaque tolerance).
inline bool RoundsTo(const Rgb &a, const UINT8 *pal, UINT8 index) {
  double best = 1e9;
  for (INT32 i = 0; i < 256; i++) best = std::min(best, Euclid(a, pal, static_cast<UINT8>(i)));
  return Euclid(a, pal, index) <= best + OPAQUE_TOLERANCE;
}

// Whether a pixel of the golden lies within 2 pixels of a colour edge:
// some pixel of the 5 x 5 square around it has another colour.
inline bool NearEdge(const std::vector<UINT8> &golden, INT32 w, INT32 h, INT32 x, INT32 y) {
  const UINT8 own = golden[static_cast<size_t>(y) * w + x];
  for (INT32 dy = -2; dy <= 2; dy++)
    for (INT32 dx = -2; dx <= 2; dx++) {
      const INT32 nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      if (golden[static_cast<size_t>(ny) * w + nx] != own) return true;
    }
  return false;
}

struct Parity {
  size_t counted = 0;   // pixels of the view, sky left out
  size_t near = 0;      // of those, within tolerance of the golden's colour
  size_t stray = 0;     // pixels neither near nor at an edge of the golden
  std::string strays;   // the first few, as "(x,y)"
};


// Compares an OpenGL frame (RGB rows, its alpha, which is below 255 where
// something was blended, and its sky) with a golden software frame of
// palette indices. Blended pixels may be off by 24 per channel (or round to
// the golden's colour), the others by 4; the sky is not counted, neither
// the golden's sky colour nor where OpenGL shows its clear colour through.
inline Parity CompareWithGolden(const GLFrame &frame, const std::vector<UINT8> &golden, INT32 w, INT32 h) {
  const UINT8 *pal = Playpal();
  Parity p;
  for (INT32 y = 0; y < h; y++)
    for (INT32 x = 0; x < w; x++) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (golden[i] == SkyColour() || frame.sky[i]) continue;
      p.counted++;
      const Rgb c{frame.rgb[3 * i], frame.rgb[3 * i + 1], frame.rgb[3 * i + 2]};
      const bool blended = frame.alpha[i] < 255;
      const INT32 d = Distance(c, pal, golden[i]);
      if (d <= (blended ? BLENDED_TOLERANCE : OPAQUE_TOLERANCE) || (blended && RoundsTo(c, pal, golden[i]))) {
        p.near++;
        continue;
      }
      if (NearEdge(golden, w, h, x, y)) continue;
      if (p.stray < 8) p.strays += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
      p.stray++;
    }
  return p;
}

// At least 97% of the view's pixels near the golden's colours, every
// other one within 2 pixels of a colour edge of the golden.
inline bool NearEnough(const Parity &p) { return p.near * 100 >= p.counted * 97 && p.stray == 0; }

inline void WriteRgbPng(const std::string &path, const std::vector<UINT8> &rgb, INT32 w, INT32 h) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// The comparison of an OpenGL frame of vid's size with the golden picture
// of `name`; false (with a failure) when the golden cannot be read. A frame
// that is not near enough is written beside the build for a look.
inline bool MeasureParity(const std::string &name, const GLFrame &frame, Parity *p) {
  const std::string path = goldenpng::RenderGoldenPath(QVR2_TEST_SOURCE_DIR, name);
  INT32 w = 0, h = 0;
  std::vector<UINT8> golden;
  const bool read = goldenpng::ReadIndexedPng(path, &w, &h, &golden);
  EXPECT_TRUE(read) << "missing or unreadable golden picture " << path;
  EXPECT_EQ(w, vid.width);
  EXPECT_EQ(h, vid.height);
  if (!read || w != vid.width || h != vid.height || frame.rgb.size() != golden.size() * 3 ||
      frame.alpha.size() != golden.size())
    return false;
  *p = CompareWithGolden(frame, golden, w, h);
  if (!NearEnough(*p)) WriteRgbPng(std::string(QVR2_TEST_BINARY_DIR) + "/opengl_" + name + ".png", frame.rgb, w, h);
  return true;
}

// Holds an OpenGL frame to the golden picture of `name`.
inline void ExpectNearParity(const std::string &name, const GLFrame &frame) {
  Parity p;
  if (!MeasureParity(name, frame, &p)) return;
  EXPECT_GE(p.near * 100, p.counted * 97) << name << ": " << p.near << " of " << p.counted
                                          << " pixels near the software picture";
  EXPECT_EQ(p.stray, 0u) << name << ": pixels away from any edge differ at " << p.strays;
}

}  // namespace renderparity
