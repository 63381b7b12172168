// The OpenGL window through SDL: opening the surface and setting up the
// driver and the renderer on it, presenting frames and the palette routine
// of the driver table.
#include "sdl/ogl_sdl.h"

#include <cstdio>

#include "cvar.h"
#include "hardware/hw_main.h"
#include "hardware/r_opengl.h"
#include "hardware/r_opengl_internal.h"
#include "i_video.h"
#include "screen.h"
#include "v_video.h"

namespace {

SDL_Surface *glSurface = nullptr;
INT32 lastWaitVbl = -1;

const char *GLString(GLenum name) {
  const GLubyte *text = pglGetString(name);
  return text ? reinterpret_cast<const char *>(text) : "";
}

}  // namespace

SDL_Surface *OglSdlSurface(INT32 w, INT32 h, boolean isFullscreen) {
  INT32 depth = cv_scr_depth.value < 16 ? 16 : cv_scr_depth.value;
  Uint32 flags = SDL_OPENGL;
  if (isFullscreen) flags |= SDL_FULLSCREEN;
  if (SDL_VideoModeOK(w, h, depth, flags) < 16) return nullptr;
  // SDL sets the swap interval as it makes the context: "GLX_SGI_swap_control"
  // is a GLX extension, never listed among OpenGL's own.
  lastWaitVbl = cv_vidwait.value ? 1 : 0;
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, lastWaitVbl);
  // Setting a mode makes a new OpenGL context: what the old one held is gone.
  if (glSurface) ForgetTextures();
  SDL_Surface *surface = SDL_SetVideoMode(w, h, depth, flags);
  if (!surface) return nullptr;
  glSurface = surface;
  // Mesa takes up a resized window's size at a buffer swap: one swap now,
  // so that the first frame is drawn at the new size.
  SDL_GL_SwapBuffers();

  const char *extensions = GLString(GL_EXTENSIONS);
  DBG_Printf("Vendor     : %s\n", GLString(GL_VENDOR));
  DBG_Printf("Renderer   : %s\n", GLString(GL_RENDERER));
  DBG_Printf("Version    : %s\n", GLString(GL_VERSION));
  DBG_Printf("Extensions : %s\n", extensions);
  DBG_Printf("oglflags   : 0x%X\n", 0u);

  maximumAnisotropy = 0;
  if (isExtAvailable("GL_EXT_texture_filter_anisotropic", extensions))
    pglGetIntegerv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT */, &maximumAnisotropy);
  HWR_SetAnisotropyLimit(maximumAnisotropy);

  // The depth of the frame buffer OpenGL draws into: SDL reports the depth
  // asked for, which says nothing of the visual it chose.
  GLint bits[3] = {0, 0, 0};
  pglGetIntegerv(GL_RED_BITS, &bits[0]);
  pglGetIntegerv(GL_GREEN_BITS, &bits[1]);
  pglGetIntegerv(GL_BLUE_BITS, &bits[2]);
  screen_depth = bits[0] + bits[1] + bits[2];
  if (screen_depth <= 0) screen_depth = surface->format ? surface->format->BitsPerPixel : depth;
  SetModelView(w, h);
  SetStates();
  ClearBuffer(true, true, nullptr);
  HWR_Startup();
  textureformatGL = screen_depth <= 16 ? GL_RGB5_A1 : GL_RGBA8;
  return surface;
}

void OglSdlFinishUpdate(boolean waitvbl) {
  // A changed vid_wait takes effect with the next surface: SDL only sets
  // the swap interval when it makes the context.
  (void)waitvbl;
  if (!glSurface) return;
  KeepShownFrame();
  SDL_GL_SwapBuffers();
}

void OglSdlSetPalette(const RGBA_t *palette, const RGBA_t *gamma) { SetPaletteData(palette, gamma); }
