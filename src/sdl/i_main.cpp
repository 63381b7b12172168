// Program entry: points the data directory at the data installed beside the
// program when the user has not chosen one, then hands control to the engine.
#include "d_main.h"
#include "sdl/i_datadir.h"

int main(int argc, char **argv) {
  I_SetDefaultWadDir();
  return SDL_main(argc, argv);
}
