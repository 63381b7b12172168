// The engine's entry after the platform glue: the log, the system layer,
// start-up and the main loop.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "console.h"
#include "d_main.h"
#include "i_system.h"
#include "m_argv.h"

namespace {

const char *const LOG_NAME = "qvr2log.txt";

// A relative -home names a directory seen from where the program was
// started; start-up changes into the data directory before it saves
// anything there, so the argument is made absolute first.
void MakeHomeAbsolute() {
  static std::string absolute;
  const INT32 at = M_CheckParm("-home");
  if (at == 0 || !M_IsNextParm()) return;
  const char *home = myargv[at + 1];
  if (home[0] == '/' || home[0] == '\0') return;
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return;
  absolute = (cwd / home).string();
  myargv[at + 1] = absolute.data();
}

void OpenLog() {
  std::string path = std::string("./") + LOG_NAME;
  if (const char *home = D_Home(); home != nullptr) {
    const std::string userdir = std::string(home) + "/qvr2";
    // The user's directory, and the one -home names, may not exist yet on
    // the first run; start-up creates them with the same rights later.
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    I_mkdir(userdir.c_str(), 0700);
    path = userdir + "/" + LOG_NAME;
  }
  // A log that cannot be opened is no error.
  logstream = std::fopen(path.c_str(), "a");
}

}  // namespace

int SDL_main(int argc, char **argv) {
  myargc = argc;
  myargv = argv;
  MakeHomeAbsolute();
  OpenLog();
  I_StartupSystem();
  CONS_Printf("%s", "Setting up QVR2...\n");
  D_QVR2Main();
  CONS_Printf("%s", "Entering main game loop...\n");
  D_QVR2Loop();
}
