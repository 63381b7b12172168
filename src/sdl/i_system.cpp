// The system layer over SDL and POSIX: the tic clock, sleeping, log and
// standard-error output, environment, user name, disk space, CPU features,
// start-up and the few input operations that belong to the platform.
#include <SDL.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvar.h"
#include "d_event.h"
#include "d_ticcmd.h"
#include "i_system.h"
#include "m_argv.h"

FILE *logstream = nullptr;
INT32 framebuffer = 0;
INT32 consolevent = 0;

// ---- Clock and sleep ----

namespace {

UINT32 SDLMilliseconds() { return SDL_GetTicks(); }

UINT32 (*millisecond_clock)() = SDLMilliseconds;
UINT32 basetime = 0;
bool clock_started = false;

}  // namespace

void I_SetMillisecondClock(UINT32 (*clock)()) {
  millisecond_clock = clock != nullptr ? clock : SDLMilliseconds;
  basetime = 0;
  clock_started = false;
}

tic_t I_GetTime() {
  const UINT32 now = millisecond_clock();
  // A separate flag, so that a clock reading 0 at the first call still
  // fixes the base.
  if (!clock_started) {
    basetime = now;
    clock_started = true;
  }
  // Unsigned arithmetic: both the difference and the product wrap modulo
  // 2^32, which keeps the tic count going across the clock's own wrap.
  return (now - basetime) * static_cast<UINT32>(TICRATE) / 1000u;
}

void I_StartupTimer() {}

namespace {

const CV_PossibleValue_t sleep_cons_t[] = {{-1, "MIN"}, {28, "MAX"}, {0, nullptr}};

}  // namespace
consvar_t cv_sleep = {"cpusleep", "-1", CV_SAVE, sleep_cons_t, nullptr, -1};

void I_Sleep() {
  if (cv_sleep.value != -1) SDL_Delay(static_cast<Uint32>(cv_sleep.value));
}

void I_WaitVBL(INT32) { SDL_Delay(1); }

// ---- Output ----

inline constexpr size_t OUTPUT_TEXT_SIZE = 8192;

void I_OutputMsg(const char *fmt, ...) {
  char text[OUTPUT_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  const int written = std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (written < 0) return;
  // Longer text is cut to the buffer.
  const size_t length = std::min(static_cast<size_t>(written), sizeof text - 1);

  if (logstream != nullptr) {
    std::fwrite(text, 1, length, logstream);
    std::fflush(logstream);
  }
  if (!framebuffer) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
  }
}

// ---- Environment and files ----

char *I_GetEnv(const char *name) { return std::getenv(name); }

INT32 I_PutEnv(char *text) { return putenv(text); }

inline constexpr size_t USERNAME_SIZE = 24;
inline constexpr size_t USERNAME_MAX_LENGTH = 21;
namespace {

char username[USERNAME_SIZE];

}  // namespace

const char *I_GetUserName() {
  static const char *const names[] = {"USER", "user", "USERNAME", "username"};
  std::memset(username, 0, sizeof username);
  for (const char *name : names) {
    const char *value = I_GetEnv(name);
    if (value == nullptr) continue;
    std::strncpy(username, value, USERNAME_MAX_LENGTH);
    break;
  }
  return username[0] != '\0' ? username : nullptr;
}

INT32 I_mkdir(const char *dirname, INT32 unixright) {
  return mkdir(dirname, static_cast<mode_t>(unixright));
}

void I_GetDiskFreeSpace(INT64 *freespace) {
  struct statvfs info;
  if (statvfs(".", &info) != 0) {
    *freespace = 2147483647;
    return;
  }
  *freespace = static_cast<INT64>(static_cast<UINT64>(info.f_bavail) * info.f_frsize);
}

inline constexpr UINT32 REPORTED_FREE_MEMORY = 48u << 20;

UINT32 I_GetFreeMem(UINT32 *total) {
  if (total != nullptr) *total = REPORTED_FREE_MEMORY;
  return REPORTED_FREE_MEMORY;
}

// ---- CPU features ----

namespace {

UINT32 SDL_CPUInfo = 0;

}  // namespace

const UINT32 *I_CPUInfo() {
  struct Feature {
    SDL_bool (*has)();
    UINT32 bit;
  };
  static const Feature features[] = {
      {SDL_HasRDTSC, CPU_RDTSC},     {SDL_HasMMX, CPU_MMX},         {SDL_HasMMXExt, CPU_MMXEXT},
      {SDL_Has3DNow, CPU_3DNOW},     {SDL_Has3DNowExt, CPU_3DNOWEXT}, {SDL_HasSSE, CPU_SSE},
      {SDL_HasSSE2, CPU_SSE2},       {SDL_HasAltiVec, CPU_ALTIVEC},
  };
  SDL_CPUInfo = 0;
  for (const Feature &feature : features) {
    if (feature.has()) SDL_CPUInfo |= feature.bit;
  }
  return &SDL_CPUInfo;
}

// ---- Start-up ----

void I_StartupSystem() {
  framebuffer = M_CheckParm("-framebuffer") ? 1 : 0;
  consolevent = !framebuffer && M_CheckParm("-console") ? 1 : 0;

  SDL_version compiled;
  SDL_VERSION(&compiled);
  const SDL_version *linked = SDL_Linked_Version();
  I_OutputMsg("Compiled for SDL version: %d.%d.%d\n", compiled.major, compiled.minor,
              compiled.patch);
  I_OutputMsg("Linked with SDL version: %d.%d.%d\n", linked->major, linked->minor,
              linked->patch);

  if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) I_Error("QVR2: SDL System Error: %s", SDL_GetError());
}

void I_RegisterSysCommands() {}

// ---- Input operations of this layer ----

INT32 I_GetKey() {
  INT32 key = 0;
  for (; eventtail != eventhead; eventtail = (eventtail + 1) & (MAXEVENTS - 1)) {
    const event_t &ev = events[eventtail];
    if (ev.type == ev_keydown || ev.type == ev_console) key = ev.data1;
  }
  return key;
}

namespace {

ticcmd_t emptycmd = {};
ticcmd_t emptycmd2 = {};

}  // namespace

ticcmd_t *I_BaseTiccmd() { return &emptycmd; }
ticcmd_t *I_BaseTiccmd2() { return &emptycmd2; }

// ---- Operations other platforms fill in ----

void I_GetConsoleEvents() {}
void I_GetMouseEvents() {}
void I_StartupMouse2() {}
void I_UpdatePositionalAudio(const mobj_t *, INT32, INT32, INT32, UINT32) {}
void I_Tactile(INT32, const ffeffect_t *) {}
void I_Tactile2(INT32, const ffeffect_t *) {}
void I_BeginRead() {}
void I_EndRead() {}
