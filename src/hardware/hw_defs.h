// The records that cross the OpenGL driver table: vertices, surface
// colours, textures, view transforms and model frames, with the polygon
// flag word, the special-state codes and the texture formats.
#pragma once

#include "qtypes.h"

// The version GetRenderVersion answers; start-up refuses any other.
inline constexpr INT32 HWR_RENDER_VERSION = 201;

// One corner of a polygon or line: position in OpenGL eye orientation (y is
// height) and texture coordinates.
struct glvertex_t {
  float x, y, z;
  float s, t;
};

// A colour whose bytes in memory are red, green, blue, alpha; as a packed
// integer red is the low byte.
struct glcolor_t {
  UINT8 red, green, blue, alpha;
};
inline constexpr glcolor_t ColorFromPacked(UINT32 rgba) {
  return {static_cast<UINT8>(rgba), static_cast<UINT8>(rgba >> 8), static_cast<UINT8>(rgba >> 16),
          static_cast<UINT8>(rgba >> 24)};
}

// The colour of a polygon; used only with POLY_MODULATED.
struct glsurface_t {
  glcolor_t color;
};

// Texture format codes.
enum : INT32 {
  GLFMT_PALETTE = 5,
  GLFMT_RGBA = 6,
  GLFMT_INTENSITY_ALPHA = 13,
  GLFMT_PALETTE_ALPHA = 14,
};
// Bytes per pixel of each format code 0..15 (0: no pixels).
inline constexpr INT32 format2bpp[16] = {0, 0, 1, 1, 1, 1, 4, 0, 0, 0, 2, 2, 2, 2, 2, 0};
inline constexpr INT32 FormatBytes(INT32 format) { return format >= 0 && format < 16 ? format2bpp[format] : 0; }

// Texture flags.
enum : UINT32 {
  TEXF_WRAP_S = 0x01,
  TEXF_WRAP_T = 0x02,
  TEXF_CHROMAKEY = 0x10,  // palette index 247 is fully transparent
  TEXF_HOLES = 0x40,      // the texture has fully transparent pixels
};

// The palette index that marks a hole in a picture.
inline constexpr UINT8 HWR_PATCHES_CHROMAKEY_COLORINDEX = 247;
// What a real pixel of that index becomes in a chroma-keyed texture.
inline constexpr UINT8 HWR_CHROMAKEY_EQUIVALENTCOLORINDEX = 220;

// One texture as the renderer hands it to the driver.
struct glmipmap_t {
  INT32 lodsmall, lodlarge;  // level-of-detail codes, both the same
  INT32 aspect;              // aspect code
  INT32 format;              // texture format code
  void *data;                // the pixels; a zone block owned by this field
  UINT32 flags;              // texture flags
  UINT16 height;
  UINT16 width;
  UINT32 downloaded;         // driver texture name; 0 = not on the card
  glmipmap_t *nextcolormap;  // the same picture drawn through another colormap
  const UINT8 *colormap;     // the colormap of this copy; null for the plain one
  glmipmap_t *nextmipmap;    // the driver's list of downloaded textures
};

// A view or model placement; map orientation (z is height), angles in
// degrees.
struct gltransform_t {
  float x, y, z;
  float anglex, angley;
  float scalex, scaley, scalez;
  float fovxangle, fovyangle;
  INT32 splitscreen;  // non-zero in split-screen views
  INT32 flip;         // non-zero: the picture is drawn upside down
};

// One vertex of a model frame: position, then normal.
struct md2_vertex_t {
  float x, y, z;
  float nx, ny, nz;
};
struct md2_frame_t {
  char name[16];
  md2_vertex_t *vertices;
};

// The polygon flag word of SetBlend and DrawPolygon.
enum : UINT32 {
  POLY_BLENDMASK = 0x1f,
  POLY_MASKED = 0x01,
  POLY_TRANSLUCENT = 0x02,
  POLY_ADDITIVE = 0x04,
  POLY_PREMULTIPLIED = 0x08,
  POLY_SUBTRACTIVE = 0x10,
  POLY_NOALPHATEST = 0x20,
  POLY_DEPTHWRITE = 0x100,
  POLY_NODEPTHTEST = 0x200,
  POLY_INVISIBLE = 0x400,
  POLY_OFFSET = 0x800,
  POLY_MODULATED = 0x1000,
  POLY_NOTEXTURE = 0x2000,
  POLY_CORONA = 0x4000,
  POLY_STATEONLY = 0x8000,
  POLY_CLAMP_T = 0x10000,
  POLY_WRAP_S = 0x20000,
  POLY_WRAP_T = 0x40000,
};

// Codes of SetSpecialState.
enum : INT32 {
  SPECIAL_FOG = 2,
  SPECIAL_FOGCOLOR = 3,
  SPECIAL_FOGDENSITY = 4,
  SPECIAL_POLYSMOOTH = 6,
  SPECIAL_PALETTECOLOR = 7,
  SPECIAL_TEXTUREFILTER = 8,
  SPECIAL_ANISOTROPY = 9,
};
