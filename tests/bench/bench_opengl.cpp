// The OpenGL renderer's 2D frame at 1920 x 1200 under Xvfb with one
// llvmpipe thread: the title card with the console and the status overlay,
// against a baseline measured in the same run (clear, one full-screen
// textured quad, swap). Counters: frames a second and texture changes a
// frame. The frame should cost at most twice the baseline.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "hu_stuff.h"
#include "i_driver.h"
#include "i_system.h"
#include "i_video.h"
#include "p_setup.h"
#include "p_tick.h"
#include "st_internal.h"
#include "screen.h"
#include "sdl/ogl_sdl.h"
#include "st_stuff.h"
#include "v_video.h"
#include "virtual_display.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr INT32 WIDTH = 1920, HEIGHT = 1200;

// Texture changes of the frame: the driver's SetTexture wrapped to count
// the calls that bind another texture.
void (*realSetTexture)(glmipmap_t *) = nullptr;
glmipmap_t *lastBound = nullptr;
INT64 textureChanges = 0;
void CountingSetTexture(glmipmap_t *m) {
  if (m != lastBound) textureChanges++;
  lastBound = m;
  realSetTexture(m);
}

bool StartOpenGL(std::string *why) {
  static const VirtualDisplay display("1920x1200x24");
  setenv("LP_NUM_THREADS", "1", 1);
  if (!display.UseForOpenGL()) return *why = "no Xvfb", false;
  Z_Init();
  COM_Init();
  const std::string dir = QVR2DATA_DIR;
  std::vector<std::string> paths;
  for (const char *name : {"qvr2.wad", "player.dta", "rings.dta", "patch.dta"}) paths.push_back(dir + "/" + name);
  const char *files[] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str(), nullptr};
  if (!W_InitMultipleFiles(files)) return *why = "no data set", false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return *why = SDL_GetError(), false;
  rendermode = render_opengl;
  I_BindRendererDriver();
  if (!hwdriver.Init(I_Error)) return *why = "no OpenGL", false;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!OglSdlSurface(WIDTH, HEIGHT, false)) return *why = SDL_GetError(), false;
  vid = viddef_t{};
  vid.width = WIDTH;
  vid.height = HEIGHT;
  vid.bpp = 1;
  graphics_started = true;
  SCR_Recalc();
  HWR_AddCommands();
  LoadPalette("PLAYPAL");
  V_SetPalette(0);
  HU_LoadGraphics();
  ST_LoadGraphics();
  ST_LoadFaceGraphics("LIVPELKO", "LIVSUPER", 0);
  CON_Init();
  con_startup = false;
  realSetTexture = hwdriver.SetTexture;
  hwdriver.SetTexture = CountingSetTexture;
  return true;
}

bool Ready(benchmark::State &state) {
  static std::string why;
  static const bool ok = StartOpenGL(&why);
  if (!ok) state.SkipWithError(why.c_str());
  return ok;
}

void Report(benchmark::State &state, INT64 changes) {
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  state.counters["texture_changes_per_frame"] =
      state.iterations() ? static_cast<double>(changes) / static_cast<double>(state.iterations()) : 0.0;
}

// Clear, one full-screen textured quad, swap.
void BM_OpenGLBaselineQuad(benchmark::State &state) {
  if (!Ready(state)) return;
  const lumpnum_t flat = W_GetNumForName("MDWFLR01");
  const INT64 before = textureChanges;
  for (auto _ : state) {
    hwdriver.ClearBuffer(true, true, nullptr);
    V_DrawFlatFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, flat);
    OglSdlFinishUpdate(false);
  }
  Report(state, textureChanges - before);
}

// The title card of a level, with the status overlay and the open console.
void BM_OpenGLTitleCardConsoleOverlay(benchmark::State &state) {
  if (!Ready(state)) return;
  static mapheader_t header{};
  std::strcpy(header.levelname, "Proving Ground");
  std::strcpy(header.subtitle, "Where every rule is tried");
  header.actnum = 1;
  header.palette = 0xFFFF;
  constexpr INT16 TITLE_MAP = 500;
  mapheaderinfo[TITLE_MAP - 1] = &header;
  gamemap = TITLE_MAP;
  gametype = GT_COOP;
  displayplayer = 0;
  players[0].score = 12340;
  players[0].health = 28;
  players[0].lives = 3;
  leveltime = (2 * 60 + 5) * TICRATE;
  timeinmap = 50;
  for (int i = 0; i < 30; i++) CONS_Printf("Console line %d: the quick brown fox jumps over the lazy dog\n", i);
  con_curlines = con_destlines = HEIGHT / 2;
  const INT64 before = textureChanges;
  for (auto _ : state) {
    hwdriver.ClearBuffer(true, true, nullptr);
    ST_Drawer(false);
    ST_drawLevelTitle();
    CON_Drawer();
    OglSdlFinishUpdate(false);
  }
  Report(state, textureChanges - before);
}

BENCHMARK(BM_OpenGLBaselineQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenGLTitleCardConsoleOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
