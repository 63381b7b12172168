// The engine's entry after the platform glue: the log, the system layer,
// start-up and the main loop.
#include <cstdio>
#include <string>

#include "console.h"
#include "d_main.h"
#include "i_system.h"
#include "m_argv.h"

static const char *const LOG_NAME = "qvr2log.txt";

static void OpenLog() {
  std::string path = std::string("./") + LOG_NAME;
  if (const char *home = D_Home(); home != nullptr) {
    const std::string userdir = std::string(home) + "/qvr2";
    // The user's directory may not exist yet on the first run; start-up
    // creates it with the same rights later.
    I_mkdir(userdir.c_str(), 0700);
    path = userdir + "/" + LOG_NAME;
  }
  // A log that cannot be opened is no error.
  logstream = std::fopen(path.c_str(), "a");
}

int SDL_main(int argc, char **argv) {
  myargc = argc;
  myargv = argv;
  OpenLog();
  I_StartupSystem();
  CONS_Printf("%s", "Setting up QVR2...\n");
  D_QVR2Main();
  CONS_Printf("%s", "Entering main game loop...\n");
  D_QVR2Loop();
}
