// The test's own OpenGL window.
#include "gl_screen.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "hardware/hw_main.h"
#include "hardware/r_opengl_internal.h"
#include "i_driver.h"
#include "i_system.h"
#include "i_video.h"
#include "screen.h"
#include "sdl/ogl_sdl.h"
#include "v_video.h"
#include "virtual_display.h"

namespace glscreen {

namespace {

// Built on first use and kept until the program ends, so the window opened on it does not lose its
// display.
const VirtualDisplay &Display() {
  static const VirtualDisplay display("1920x1200x24");
  return display;
}

bool opened = false;

}  // namespace

// The window is opened once and keeps its size: after Open(640, 400) the same call returns true
// again, while Open(320, 200) returns false and leaves why untouched.
bool Open(INT32 width, INT32 height, std::string *why) {
  std::string ignored;
  std::string &reason = why ? *why : ignored;
  if (opened) return vid.width == width && vid.height == height;
  if (!Display().UseForOpenGL()) {
    reason = "no Xvfb";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
    reason = SDL_GetError();
    return false;
  }
  rendermode = render_opengl;
  I_BindRendererDriver();
  if (!hwdriver.Init || !hwdriver.Init(I_Error)) {
    reason = "the OpenGL driver did not start";
    rendermode = render_soft;
    return false;
  }
  // SDL reads these attributes when the window and context are created, so they have to be set
  // before OglSdlSurface.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The frame keeps alpha, so that the pictures can tell blended pixels.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  if (!OglSdlSurface(width, height, false)) {
    reason = SDL_GetError();
    rendermode = render_soft;
    return false;
  }
  vid.width = width;
  vid.height = height;
  vid.bpp = 1;
  vid.rowbytes = width;
  graphics_started = true;
  HWR_AddCommands();  // "gr_filtermode" starts as "Nearest"
  // Set last, so a call that failed earlier can be tried again.
  opened = true;
  return true;
}

// Three bytes a pixel, or empty when there is no screenshot. The buffer is this function's to
// free.
std::vector<UINT8> Read() {
  std::vector<UINT8> frame;
  UINT8 *rgb = HWR_GetScreenshot();
  if (!rgb) return frame;
  frame.assign(rgb, rgb + static_cast<size_t>(vid.width) * vid.height * 3);
  std::free(rgb);
  return frame;
}

std::vector<UINT8> ReadAlpha() {
  std::vector<UINT8> alpha(static_cast<size_t>(vid.width) * vid.height);
  // With the default alignment of 4, a width of 322 would be written as rows of 324 bytes and
  // overrun the buffer.
  pglPixelStorei(GL_PACK_ALIGNMENT, 1);
  pglReadPixels(0, 0, vid.width, vid.height, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
  // OpenGL reads bottom row first.
  std::vector<UINT8> top(alpha.size());
  for (INT32 y = 0; y < vid.height; y++)
    std::memcpy(&top[static_cast<size_t>(y) * vid.width], &alpha[static_cast<size_t>(vid.height - 1 - y) * vid.width],
                static_cast<size_t>(vid.width));
  return top;
}

// Expects x and y inside the screen. At width 640, pixel (2, 1) starts at byte (640 + 2) * 3 =
// 1926.
Rgb At(const std::vector<UINT8> &frame, INT32 x, INT32 y) {
  const size_t at = (static_cast<size_t>(y) * vid.width + x) * 3;
  return {frame[at], frame[at + 1], frame[at + 2]};
}

void Clear(UINT8 index) {
  // Without a palette the clear colour falls back to black.
  const RGBA_t c = pLocalPalette ? pLocalPalette[index] : RGBA_t{0, 0, 0, 255};
  const float rgba[4] = {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f};
  hwdriver.ClearBuffer(true, true, rgba);
}

void Show() { OglSdlFinishUpdate(false); }

}  // namespace glscreen
