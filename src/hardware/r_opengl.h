// The OpenGL driver: the operations behind the renderer's driver table.
// Only the renderer reaches them, through hwdriver; the platform layer
// binds them by name.
#pragma once

#include "hardware/hw_defs.h"
#include "i_driver.h"
#include "qtypes.h"

struct RGBA_t;

// Loads OpenGL (and GLU when it can) and fetches every function the driver
// calls; false when OpenGL or any of its functions is missing.
boolean Init(I_Error_t errorfunc);
INT32 GetRenderVersion();

void SetBlend(UINT32 polyflags);
void ClearBuffer(boolean colormask, boolean depthmask, const float *rgba);
void GClipRect(INT32 minx, INT32 miny, INT32 maxx, INT32 maxy, float nearclip);
void SetTransform(const gltransform_t *transform);
void SetSpecialState(INT32 state, INT32 value);

void SetTexture(glmipmap_t *mipmap);
void ClearMipMapCache();
INT32 GetTextureUsed();
void ReadRect(INT32 x, INT32 y, INT32 width, INT32 height, INT32 rowbytes, UINT8 *dst);

void DrawPolygon(const glsurface_t *surface, const glvertex_t *vertices, UINT32 count, UINT32 polyflags);
void Draw2DLine(const glvertex_t *v1, const glvertex_t *v2, UINT32 color);
void DrawMD2(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame, INT32 numvertices,
             const gltransform_t *pos, float scale);
void DrawMD2i(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame, INT32 numvertices,
              UINT32 duration, UINT32 tics, const md2_frame_t *nextframe, const gltransform_t *pos, float scale,
              UINT8 flipped, const UINT8 *color);

void PostImgRedraw(const float points[10][10][2]);
void StartScreenWipe();
void EndScreenWipe();
void DoScreenWipe(float alpha);
void DrawIntermissionBG();
void MakeScreenTexture();

// The window side (sdl/ogl_sdl.cpp) calls these once a surface is open.
void SetModelView(INT32 width, INT32 height);
void SetStates();
// A new OpenGL context holds none of the old one's textures: the list of
// uploaded textures and the screen copies are forgotten without OpenGL calls.
void ForgetTextures();
// The game palette after gamma; textures are converted through it.
void SetPaletteData(const RGBA_t *palette, const RGBA_t *gamma);
// Whether a name is a whole word of the extension string.
boolean isExtAvailable(const char *extension, const char *extensions);
// Keeps the finished frame before it is shown: after the buffer swap the
// back buffer holds nothing defined, and a wipe starts from this frame.
void KeepShownFrame();
// Writes a formatted line to the program's log, when one is open.
void DBG_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
