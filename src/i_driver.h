// The OpenGL renderer's driver table, filled by name from the operations
// built into the program, and the by-name lookup that also fetches
// functions from shared libraries loaded at run time.
#pragma once

#include "qtypes.h"

// A driver operation; each slot is cast to its real type by the renderer.
using hwfunc_t = void (*)();
using I_Error_t = void (*)(const char *fmt, ...);

struct hwdriver_t {
  boolean (*Init)(I_Error_t errorfunc);
  hwfunc_t SetPalette;
  hwfunc_t FinishUpdate;  // never looked up: always null
  hwfunc_t Draw2DLine;
  hwfunc_t DrawPolygon;
  hwfunc_t SetBlend;
  hwfunc_t ClearBuffer;
  hwfunc_t SetTexture;
  hwfunc_t ReadRect;
  hwfunc_t GClipRect;
  hwfunc_t ClearMipMapCache;
  hwfunc_t SetSpecialState;
  hwfunc_t DrawMD2;
  hwfunc_t DrawMD2i;
  hwfunc_t SetTransform;
  hwfunc_t GetTextureUsed;
  INT32 (*GetRenderVersion)();
  hwfunc_t PostImgRedraw;
  hwfunc_t StartScreenWipe;
  hwfunc_t EndScreenWipe;
  hwfunc_t DoScreenWipe;
  hwfunc_t DrawIntermissionBG;
  hwfunc_t MakeScreenTexture;
};

extern hwdriver_t hwdriver;

// One built-in driver operation by name.
struct hwbuiltin_t {
  const char *name;
  hwfunc_t func;
};
inline constexpr INT32 NUMHWBUILTINS = 22;
// Null entries are operations of a renderer that is not part of this build.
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
