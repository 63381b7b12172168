// The OpenGL renderer's driver table, filled by name from the operations
// built into the program, and the by-name lookup that also fetches
// functions from shared libraries loaded at run time.
#pragma once

#include "hardware/hw_defs.h"
#include "qtypes.h"

struct RGBA_t;

using I_Error_t = void (*)(const char *fmt, ...);
// A driver operation of any type, as the by-name lookup hands it out.
using hwfunc_t = void (*)();

// The slots in their fixed order; each is filled by the name it is known
// by, except FinishUpdate, which is never looked up and stays null.
struct hwdriver_t {
  boolean (*Init)(I_Error_t errorfunc);
  // 256 palette entries and the red, green, blue gamma bytes.
  void (*SetPalette)(const RGBA_t *palette, const RGBA_t *gamma);
  void (*FinishUpdate)(INT32 waitvbl);
  void (*Draw2DLine)(const glvertex_t *v1, const glvertex_t *v2, UINT32 color);
  void (*DrawPolygon)(const glsurface_t *surface, const glvertex_t *vertices, UINT32 count, UINT32 polyflags);
  void (*SetBlend)(UINT32 polyflags);
  void (*ClearBuffer)(boolean colormask, boolean depthmask, const float *rgba);
  void (*SetTexture)(glmipmap_t *mipmap);
  void (*ReadRect)(INT32 x, INT32 y, INT32 width, INT32 height, INT32 rowbytes, UINT8 *dst);
  void (*GClipRect)(INT32 minx, INT32 miny, INT32 maxx, INT32 maxy, float nearclip);
  void (*ClearMipMapCache)();
  void (*SetSpecialState)(INT32 state, INT32 value);
  void (*DrawMD2)(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame, INT32 numvertices,
                  const gltransform_t *pos, float scale);
  void (*DrawMD2i)(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame, INT32 numvertices,
                   UINT32 duration, UINT32 tics, const md2_frame_t *nextframe, const gltransform_t *pos,
                   float scale, UINT8 flipped, const UINT8 *color);
  void (*SetTransform)(const gltransform_t *transform);
  INT32 (*GetTextureUsed)();
  INT32 (*GetRenderVersion)();
  void (*PostImgRedraw)(const float points[10][10][2]);
  void (*StartScreenWipe)();
  void (*EndScreenWipe)();
  void (*DoScreenWipe)(float alpha);
  void (*DrawIntermissionBG)();
  void (*MakeScreenTexture)();
};

extern hwdriver_t hwdriver;

// One built-in driver operation by name.
struct hwbuiltin_t {
  const char *name;
  hwfunc_t func;
};
inline constexpr INT32 NUMHWBUILTINS = 22;
extern const hwbuiltin_t hwBuiltins[NUMHWBUILTINS];

// The function for a name: a built-in operation, else the library's symbol;
// null (with a message) when neither exists.
void *hwSym(const char *funcName, void *handle);
// Loads a shared library; null (with a message) on failure.
void *hwOpen(const char *path);
void hwClose(void *handle);

// Fills hwdriver from the built-in operations.
void I_BindRendererDriver();
// Unloads the libraries the OpenGL renderer loaded (the GLU library).
void I_CloseRendererLibraries();
extern void *GLUhandle;
