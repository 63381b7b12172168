// The system layer: clock, exit paths, log output, environment and files.
//
// A thin wrapper over the operating system and SDL. Every module calls it;
// it calls back into the other subsystems only on the two ways out of the
// program, I_Error and I_Quit.
#pragma once

#include <cstdio>

#include "qtypes.h"

struct ticcmd_t;
struct ffeffect_t;  // a force-feedback effect of the player code
struct mobj_t;
struct consvar_t;

// ---- Clock and sleep ----

// Game time in tics (35 per second) counted from the first call.
tic_t I_GetTime();
void I_StartupTimer();
// Waits cv_sleep milliseconds unless the variable is -1.
void I_Sleep();
// "cpusleep": milliseconds I_Sleep waits, -1 for none (registered with the
// server commands).
extern consvar_t cv_sleep;
// Ignores its argument and waits one millisecond.
void I_WaitVBL(INT32 count);

// Replaces the millisecond clock I_GetTime reads (nullptr restores SDL's)
// and restarts the tic count, so that tests can drive time by hand.
void I_SetMillisecondClock(UINT32 (*clock)());

// ---- Exit functions ----

inline constexpr int MAX_QUIT_FUNCS = 16;

// Stores the function in the first free of the 16 slots; a full table drops it.
void I_AddExitFunc(void (*func)());
// Removes the first slot holding the function, moving later slots forward.
void I_RemoveExitFunc(void (*func)());
// Runs every exit function, last slot first, then closes the log.
void I_ShutdownSystem();

// ---- Ways out ----

[[noreturn]] void I_Error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void I_Quit();

// Installs the handlers that turn an interrupt or termination signal into an
// orderly quit at the next I_CheckQuitSignal.
void I_StartupKeyboard();
// Called by the main loop every pass: quits in order when a signal asked for it.
void I_CheckQuitSignal();
// True once an interrupt or termination signal has arrived.
bool I_QuitSignalPending();

// ---- Output ----

// Writes to the log file and standard error; the end point of console output.
void I_OutputMsg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The log file, opened by the program entry; closed by I_ShutdownSystem.
extern FILE *logstream;
// Set on a framebuffer console: nothing is written to standard error.
extern INT32 framebuffer;
// Set by -console (without -framebuffer): the poll asks for console events.
extern INT32 consolevent;

// The platform's fatal-error alert: the title and message go to standard
// error and, while it is open, the log.
void I_ShowAlert(const char *title, const char *message);

// ---- Environment and files ----

char *I_GetEnv(const char *name);
// The text (name=value) becomes part of the environment and must live as
// long as the program.
INT32 I_PutEnv(char *text);
// The user's name from USER, user, USERNAME or username (at most 21
// characters), or nullptr.
const char *I_GetUserName();
INT32 I_mkdir(const char *dirname, INT32 unixright);
// Free space available to the user on the volume of the working directory,
// or 2147483647 when it cannot be queried.
void I_GetDiskFreeSpace(INT64 *freespace);
// The platform reports a fixed 48 MiB.
UINT32 I_GetFreeMem(UINT32 *total);

// ---- CPU features ----

enum : UINT32 {
  CPU_RDTSC = 1u << 2,
  CPU_MMX = 1u << 3,
  CPU_MMXEXT = 1u << 4,
  CPU_3DNOW = 1u << 6,
  CPU_3DNOWEXT = 1u << 7,
  CPU_SSE = 1u << 8,
  CPU_SSE2 = 1u << 9,
  CPU_ALTIVEC = 1u << 13,
};
const UINT32 *I_CPUInfo();

// ---- Data directory ----

// Finds the directory of the main data file, makes it the working directory
// and returns it; nullptr when it is the working directory already or when
// nothing was found.
char *I_LocateWad();

// ---- Start-up ----

void I_StartupSystem();
void I_RegisterSysCommands();

// ---- Input operations of this layer ----

// Drains the event queue; the data1 of its last key-down or console event, or 0.
INT32 I_GetKey();
ticcmd_t *I_BaseTiccmd();
ticcmd_t *I_BaseTiccmd2();

// ---- Operations other platforms fill in; empty here ----

void I_GetConsoleEvents();
void I_GetMouseEvents();
void I_StartupMouse2();
void I_UpdatePositionalAudio(const mobj_t *listener, INT32 x, INT32 y, INT32 z, UINT32 angle);
void I_Tactile(INT32 pFFType, const ffeffect_t *FFEffect);
void I_Tactile2(INT32 pFFType, const ffeffect_t *FFEffect);
void I_BeginRead();
void I_EndRead();

// Polls the platform's input and posts the events.
void I_OsPolling();
