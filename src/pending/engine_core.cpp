// Stand-ins for engine-core modules that are not built yet. Each function
// here is removed by the change that builds its real module.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "i_system.h"

static void vprint(const char *prefix, const char *fmt, va_list ap) {
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fflush(stderr);
}

void CONS_Printf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint("", fmt, ap);
  va_end(ap);
}

void CONS_Alert(alerttype_t level, const char *fmt, ...) {
  static const char *const prefixes[] = {"NOTICE: ", "WARNING: ", "ERROR: "};
  va_list ap;
  va_start(ap, fmt);
  vprint(static_cast<unsigned>(level) < 3 ? prefixes[level] : "", fmt, ap);
  va_end(ap);
}

void CONS_Debug(INT32 debugflags, const char *fmt, ...) {
  if ((debugflags & cv_debug) != debugflags) return;
  va_list ap;
  va_start(ap, fmt);
  vprint("", fmt, ap);
  va_end(ap);
}

void CONS_Error(const char *msg) { CONS_Printf("%s", msg); }

void I_OutputMsg(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint("", fmt, ap);
  va_end(ap);
}

void I_Error(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint("I_Error: ", fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::exit(EXIT_FAILURE);
}

void I_Quit() { std::exit(EXIT_SUCCESS); }

int SDL_main(int argc, char **argv) {
  CONS_Printf("QVR2: the engine is not assembled yet.\n");
  return 0;
}
