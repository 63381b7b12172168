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

// ---- Console (until console.cpp lands).
INT32 con_destlines = 0;

#include "d_main.h"

// No revision is stamped into the build yet.
const char *comprevision = "";

// Set by start-up from -debug and -dedicated.
INT32 devparm = 0;
INT32 dedicated = 0;

#include "m_screenshot.h"

// Screenshots are not built yet: the keys pass on to the rest of the chain.
boolean M_ScreenshotResponder(event_t *ev) { return false; }

// The console is not built yet: every event passes on to the game.
boolean CON_Responder(event_t *ev) { return false; }

// ---- Start-up and main loop (until d_main.cpp lands).
#include <unistd.h>

#include "i_cdaudio.h"
#include "i_joy.h"
#include "i_sound.h"
#include "i_video.h"
#include "m_misc.h"
#include "w_wad.h"

void D_QVR2Main() { CONS_Printf("QVR2: the engine is not assembled yet.\n"); }
void D_QVR2Loop() { I_Quit(); }
char *D_Home() { return I_GetEnv("HOME"); }


// ---- Platform parts not built yet: nothing to shut down.
void I_ShutdownSound() {}
void I_ShutdownMusic() {}
void I_ShutdownInput() {}
void I_ShutdownCD() {}
void I_ShutdownGraphics() {}
void SDLforceUngrabMouse() {}
