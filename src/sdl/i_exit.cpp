// The two ways out of the program, the exit-function table, and the signal
// handling that turns an interrupt into an orderly quit.
//
// Both ways out walk one shut-down sequence. Each step of it is started at
// most once: a fatal error raised inside a step (a nested I_Error or an
// I_Quit) goes on with the steps that have not started yet, so a failing
// step is neither retried nor able to loop, and the rest of the shut-down
// still happens.
#include <SDL.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "d_clisrv.h"
#include "d_netban.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_metal.h"
#include "i_cdaudio.h"
#include "i_joy.h"
#include "i_sound.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "m_config.h"
#include "m_misc.h"
#include "w_wad.h"

namespace {

// Set by the first I_Error; never cleared.
INT32 shutdowning = 0;
// I_Error calls made while a fatal shut-down was already under way.
INT32 errorcount = 0;

}  // namespace

inline constexpr INT32 MAX_NESTED_ERRORS = 20;
inline constexpr size_t ERROR_TEXT_SIZE = 8192;

// ---- Exit functions ----

namespace {

void (*quit_funcs[MAX_QUIT_FUNCS])() = {};

}  // namespace

void I_AddExitFunc(void (*func)()) {
  for (auto &slot : quit_funcs) {
    if (slot == nullptr) {
      slot = func;
      return;
    }
  }
}

void I_RemoveExitFunc(void (*func)()) {
  for (int i = 0; i < MAX_QUIT_FUNCS; i++) {
    if (quit_funcs[i] != func) continue;
    for (int j = i; j < MAX_QUIT_FUNCS - 1; j++) quit_funcs[j] = quit_funcs[j + 1];
    quit_funcs[MAX_QUIT_FUNCS - 1] = nullptr;
    return;
  }
}

namespace {

// Runs the exit functions from slot `next` down to slot 0, moving `next`
// past each one before calling it.
void RunExitFunctions(int &next) {
  while (next >= 0) {
    void (*func)() = quit_funcs[next--];
    if (func != nullptr) func();
  }
}

void CloseLog() {
  if (logstream != nullptr) {
    std::fclose(logstream);
    logstream = nullptr;
  }
}

}  // namespace

void I_ShutdownSystem() {
  int next = MAX_QUIT_FUNCS - 1;
  RunExitFunctions(next);
  CloseLog();
}

// ---- The shut-down sequence ----

namespace {

void SaveConfiguration() { M_SaveConfig(nullptr); }
void StopReplayRecording() {
  if (demorecording) G_CheckDemoStatus();
}
void StopMetalRecording() {
  if (metalrecording) G_StopMetalRecording();
}
void QuitSDL() { SDL_Quit(); }

// The system layer's part of the sequence keeps its own place among the
// exit functions, so that an error raised by one of them goes on with the
// next instead of running them all again.
int next_exit_slot = MAX_QUIT_FUNCS - 1;
void ShutdownSystemOnce() {
  RunExitFunctions(next_exit_slot);
  CloseLog();
}

}  // namespace

struct ShutdownStep {
  void (*run)();
  bool resumable;  // may be entered again and carries on where it stopped
};

namespace {

// Save what the player would lose first, then leave the game, then close
// the platform parts, the system layer last but SDL itself.
constexpr ShutdownStep shutdown_steps[] = {
    {SDLforceUngrabMouse, false}, {SaveConfiguration, false}, {D_SaveBan, false},
    {G_SaveGameData, false},      {StopReplayRecording, false}, {StopMetalRecording, false},
    {D_QuitNetGame, false},       {I_ShutdownMusic, false},   {I_ShutdownSound, false},
    {I_ShutdownCD, false},        {I_ShutdownGraphics, false}, {I_ShutdownInput, false},
    {ShutdownSystemOnce, true},   {QuitSDL, false},
};
size_t next_shutdown_step = 0;
bool lumps_closed = false;

void RunShutdownSteps() {
  while (next_shutdown_step < std::size(shutdown_steps)) {
    const ShutdownStep &step = shutdown_steps[next_shutdown_step];
    if (step.resumable) {
      step.run();
      next_shutdown_step++;
    } else {
      next_shutdown_step++;
      step.run();
    }
  }
}

void CloseLumpFiles() {
  if (lumps_closed) return;
  lumps_closed = true;
  W_Shutdown();
}

}  // namespace

// ---- Ways out ----

void I_Error(const char *fmt, ...) {
  char message[ERROR_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(message, sizeof message, fmt, ap);
  va_end(ap);

  if (shutdowning && ++errorcount > MAX_NESTED_ERRORS) {
    I_ShowAlert("Recursive Error", message);
    CloseLumpFiles();
    std::exit(-1);
  }
  shutdowning = 1;

  // Shown before the shut-down, while the log is still open, so that the
  // message is kept even if a later step crashes.
  I_ShowAlert("Critical Error", message);
  RunShutdownSteps();
  CloseLumpFiles();
  std::exit(-1);
}

void I_Quit() {
  RunShutdownSteps();
  if (!M_CheckParm("-noendtxt") && W_CheckNumForName("ENDTEXT") != LUMPERROR) {
    std::putchar('\r');
    ShowEndTxt();
  }
  CloseLumpFiles();
  // A quit asked for during a fatal shut-down still ends as a failure.
  std::exit(shutdowning ? -1 : 0);
}

// ---- Signals ----

namespace {

// Only this flag is touched inside the handler; the main loop does the quit.
volatile std::sig_atomic_t quit_signal = 0;

}  // namespace

extern "C" void quit_handler(int) { quit_signal = 1; }

void I_StartupKeyboard() {
  struct sigaction action = {};
  action.sa_handler = quit_handler;
  sigemptyset(&action.sa_mask);
  // A second signal gets the default action, so a program stuck outside the
  // main loop can still be stopped.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool I_QuitSignalPending() { return quit_signal != 0; }

void I_CheckQuitSignal() {
  if (quit_signal) I_Quit();
}
