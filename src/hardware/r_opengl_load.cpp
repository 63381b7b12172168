// Loading OpenGL and GLU at run time and fetching the driver's functions by
// name; the driver's log lines.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hardware/r_opengl.h"
#include "hardware/r_opengl_internal.h"
#include "i_system.h"
#include "m_argv.h"

// The definitions behind the extern declarations in the internal header, all null so that a failed
// fetch can be told from a good one.
#define QVR2_GL_DEFINE(ret, name, params) name##_t p##name = nullptr;
QVR2_GL_FUNCTIONS(QVR2_GL_DEFINE)
#undef QVR2_GL_DEFINE
gluBuild2DMipmaps_t pgluBuild2DMipmaps = nullptr;

I_Error_t I_Error_GL = nullptr;

namespace {

constexpr const char *DRIVER_NAME = "HWRAPI Init(): QVR2 OpenGL renderer";
constexpr const char *DRIVER_VERSION = "v2.1.8";
// Where GLU lives when -GLUlib does not say.
constexpr const char *DEFAULT_GLU = "libGLU.so.1";

// Names starting with "glu" are looked up in the separately loaded GLU library, and give null when
// it is not loaded; the rest go through SDL. The comparison is case-sensitive.
void *GetGLFunc(const char *name) {
  if (std::strncmp(name, "glu", 3) == 0) {
    if (!GLUhandle) return nullptr;
    return SDL_LoadFunction(GLUhandle, name);
  }
  return SDL_GL_GetProcAddress(name);
}

// Every OpenGL function must be there: a driver that called a missing one
// would crash, so one gap turns the renderer down.
bool SetupGLfunc() {
  // The loop carries on after a miss, so the log names every absent function in one run.
  bool complete = true;
#define QVR2_GL_FETCH(ret, name, params)                            \
  p##name = reinterpret_cast<name##_t>(GetGLFunc(#name));          \
  if (!p##name) {                                                   \
    DBG_Printf("failed to get OpenGL function: %s", #name);         \
    complete = false;                                               \
  }
  QVR2_GL_FUNCTIONS(QVR2_GL_FETCH)
#undef QVR2_GL_FETCH
  pgluBuild2DMipmaps = reinterpret_cast<gluBuild2DMipmaps_t>(GetGLFunc("gluBuild2DMipmaps"));
  // The GLU pointer has no say in the result: without it the renderer still starts, only without
  // mipmaps.
  return complete;
}

void LoadGLU() {
  const char *path = DEFAULT_GLU;
  const bool asked = M_CheckParm("-GLUlib") != 0;
  if (asked) {
    // A -GLUlib with no name after it loads nothing, not even the default library.
    if (!M_IsNextParm()) {
      I_OutputMsg("Could not load GLU Library\n");
      I_OutputMsg("If you know what is the GLU library's name, use -GLUlib\n");
      return;
    }
    path = M_GetNextParm();
  }
  GLUhandle = hwOpen(path);
  if (!GLUhandle) {
    I_OutputMsg("Could not load GLU Library: %s\n", path);
    if (!asked) I_OutputMsg("If you know what is the GLU library's name, use -GLUlib\n");
  }
}

bool LoadGL() {
  const char *path = nullptr;
  // Unlike -GLUlib, an -OGLlib without a name counts as not given; the null path then makes SDL
  // pick its default library.
  const bool asked = M_CheckParm("-OGLlib") != 0 && M_IsNextParm();
  if (asked) path = M_GetNextParm();
  if (SDL_GL_LoadLibrary(path) != 0) {
    I_OutputMsg("Could not load OpenGL Library: %s\nFalling back to Software mode.\n", SDL_GetError());
    if (!asked) I_OutputMsg("If you know what is the OpenGL library's name, use -OGLlib\n");
    return false;
  }
  // This has to come before SetupGLfunc, which needs GLUhandle to find the GLU function. A failure
  // here is only reported.
  LoadGLU();
  if (!SetupGLfunc()) {
    I_OutputMsg("The OpenGL library lacks functions the renderer needs\nFalling back to Software mode.\n");
    return false;
  }
  return true;
}

}  // namespace

void DBG_Printf(const char *fmt, ...) {
  if (!logstream) return;
  char text[4096];
  va_list ap;
  va_start(ap, fmt);
  const int length = std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // A cut line (Mesa's extension list alone runs to thousands of bytes)
  // still ends its line.
  const size_t fmtlength = std::strlen(fmt);
  // vsnprintf returns the length the full text would have had, so 4096 or more means it was cut.
  // The newline then goes to index 4094, just before the terminator at 4095. Checking fmtlength
  // first keeps an empty format from being indexed at -1.
  if (length >= static_cast<int>(sizeof text) && fmtlength && fmt[fmtlength - 1] == '\n')
    text[sizeof text - 2] = '\n';
  std::fputs(text, logstream);
  // Flushed at once, so the line is already written if the program dies in the next OpenGL call.
  std::fflush(logstream);
}

boolean Init(I_Error_t errorfunc) {
  I_Error_GL = errorfunc;
  DBG_Printf("%s %s\n", DRIVER_NAME, DRIVER_VERSION);
  return LoadGL();
}

INT32 GetRenderVersion() { return HWR_RENDER_VERSION; }

boolean isExtAvailable(const char *extension, const char *extensions) {
  // A name with a space could match across two neighbouring words, so it is refused.
  if (!extension || !extensions || !*extension || std::strchr(extension, ' ')) return false;
  const size_t length = std::strlen(extension);
  // Hits inside longer words are passed over: looking for GL_EXT_texture in "GL_EXT_texture3D
  // GL_EXT_texture", the first hit is followed by 3 and rejected, the second ends the string and
  // counts. Skipping a full length loses no match, because a word starts after a space and the
  // name contains none.
  for (const char *at = extensions; (at = std::strstr(at, extension)) != nullptr; at += length) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}
