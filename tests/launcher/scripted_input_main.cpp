// The real program with a scripted keyboard, for tests that play a game
// between processes. Keys go in where a player's keys go in: as SDL key
// events on SDL's own event queue, so the game reads them through its
// normal input path and tic builder.
//
// QVR2_INPUT_SCRIPT names a script file. A script starts when the file
// appears (the test writes it once the game it wants to drive has begun);
// it is taken away as it starts, and once played the next script may come
// under the same name. Its lines are
//   <milliseconds from the start> <down|up> <key>
// where the key is one letter or digit, or up/down/left/right/space, grave
// (the console key), period, return or escape. Blank lines and lines starting with '#'
// are skipped.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "d_main.h"
#include "mserv.h"
#include "sdl/i_datadir.h"

namespace {

struct KeyStep {
  long at;  // milliseconds from the script's start
  bool down;
  SDLKey key;
};

bool KeyByName(const std::string &name, SDLKey &key) {
  if (name == "up") key = SDLK_UP;
  else if (name == "down") key = SDLK_DOWN;
  else if (name == "left") key = SDLK_LEFT;
  else if (name == "right") key = SDLK_RIGHT;
  else if (name == "space") key = SDLK_SPACE;
  else if (name == "grave") key = SDLK_BACKQUOTE;
  else if (name == "return") key = SDLK_RETURN;
  else if (name == "escape") key = SDLK_ESCAPE;
  else if (name == "period") key = SDLK_PERIOD;
  else if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    key = static_cast<SDLKey>(name[0]);
  else
    return false;
  return true;
}

std::vector<KeyStep> ReadScript(const std::string &path) {
  std::vector<KeyStep> steps;
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    KeyStep step{};
    std::string action, name;
    if (!(words >> step.at >> action >> name) || (action != "down" && action != "up") || !KeyByName(name, step.key)) {
      std::fprintf(stderr, "input script %s:%d: cannot read \"%s\"\n", path.c_str(), number, line.c_str());
      std::exit(2);
    }
    step.down = action == "down";
    steps.push_back(step);
  }
  return steps;
}

void PlaySteps(const std::vector<KeyStep> &steps) {
  const auto start = std::chrono::steady_clock::now();
  for (const KeyStep &step : steps) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(step.at));
    SDL_Event ev{};
    ev.type = step.down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.type = ev.type;
    ev.key.state = step.down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = step.key;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PushEvent(&ev);
  }
}

// Waits for each script in turn, then pushes its key events at their
// times. SDL's event queue takes events from any thread.
void PlayScripts(std::string path) {
  for (;;) {
    while (!std::ifstream(path).good()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<KeyStep> steps = ReadScript(path);
    std::remove(path.c_str());
    PlaySteps(steps);
  }
}

}  // namespace

// The master-server client's seconds clock, sixty times as fast when
// QVR2_FAST_MS_CLOCK is set: a refresh due after 120 s comes after two.
time_t FastSeconds() {
  static const auto start = std::chrono::steady_clock::now();
  const auto real = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  return std::time(nullptr) + static_cast<time_t>(real.count()) * 59;
}

int main(int argc, char **argv) {
  if (std::getenv("QVR2_FAST_MS_CLOCK")) ms_clock = FastSeconds;
  if (const char *script = std::getenv("QVR2_INPUT_SCRIPT")) std::thread(PlayScripts, std::string(script)).detach();
  I_SetDefaultWadDir();
  return SDL_main(argc, argv);
}
