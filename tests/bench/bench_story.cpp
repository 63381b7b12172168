// One frame of the story screens drawn in software with the base data
// set's pictures: the title screen, an intro scene being typed and the
// credits mid-scroll, at 320 x 200 and 1920 x 1200. Target: 2 ms a frame
// at 1920 x 1200. Once the pictures are cached a frame allocates nothing
// (allocs_per_frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "d_main.h"
#include "f_finale.h"
#include "g_game.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "r_data.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Times one story screen at a time, drawn repeatedly into a memory framebuffer, and counts the raw
// zone allocations the drawing makes. BM_StoryFrame loads the data once, sizes the screen, runs
// the chosen screen's tickers to a fixed moment and draws a few frames to fill the cache. Only
// then does it put the counting allocator in place of Z_RawMalloc, so loading and caching stay out
// of the count.
size_t rawallocs = 0;
void *(*realmalloc)(size_t) = nullptr;
void *CountingMalloc(size_t size) {
  ++rawallocs;
  return realmalloc(size);
}

std::vector<UINT8> framebuffer;

bool LoadDataSet() {
  // -1 means not tried, 0 failed, 1 loaded. It is set to 0 before the work starts, so a missing
  // file is remembered and later runs do not initialise the zone again.
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  loaded = 0;
  Z_Init();
  COM_Init();
  const std::string dir = std::string(QVR2_BENCH_BINARY_DIR) + "/data/";
  for (const char *name : {"qvr2.wad", "zones.dta", "player.dta", "rings.dta", "patch.dta", "music.dta"})
    if (W_LoadWadFile((dir + name).c_str()) == LUMP_ABSENT) return false;
  rendermode = render_soft;
  LoadPalette("PLAYPAL");
  R_InitColormaps();
  R_InitTranslationTables();
  loaded = 1;
  return true;
}

void SetScreen(INT32 width, INT32 height) {
  // assign may move the storage, so vid.buffer has to be taken after it.
  framebuffer.assign(static_cast<size_t>(width) * height * NUMSCREENS, 0);
  vid = viddef_t{};
  vid.width = width;
  vid.height = height;
  vid.rowbytes = width;
  vid.bpp = 1;
  vid.buffer = framebuffer.data();
  SCR_Recalc();
  graphics_started = true;
  static const bool started = [] {
    HU_LoadGraphics();
    CON_Init();
    return true;
  }();
  (void)started;
  con_startup = false;
}

enum class Screen { title, intro, credits };

// Brings the screen to the moment drawn, without frames.
void OpenScreen(Screen which) {
  const INT32 saved = rendermode;
  rendermode = render_none;
  if (which == Screen::title) {
    gamestate = GS_NONE;
    F_StartTitleScreen();
    for (INT32 t = 0; t < 60; t++) F_TitleScreenTicker(true);
  } else if (which == Screen::intro) {
    F_StartIntro();
    for (INT32 t = 0; t < 262 + 80; t++, gametic++) F_IntroTicker();
  } else {
    F_StartCredits();
    for (INT32 t = 0; t < 70 + 900; t++) F_CreditTicker();
  }
  rendermode = saved;
}

void Draw(Screen which) {
  if (which == Screen::title) F_TitleScreenDrawer();
  else if (which == Screen::intro) F_IntroDrawer();
  else F_CreditDrawer();
}

void BM_StoryFrame(benchmark::State &state) {
  if (!LoadDataSet()) {
    state.SkipWithError("the base data set is not built");
    return;
  }
  SetScreen(static_cast<INT32>(state.range(1)), static_cast<INT32>(state.range(2)));
  // The first argument is cast straight to the enum, so the 0, 1 and 2 registered below depend on
  // the order of Screen's values.
  const auto which = static_cast<Screen>(state.range(0));
  OpenScreen(which);
  for (INT32 i = 0; i < 4; i++) Draw(which);  // the pictures into the cache
  realmalloc = Z_RawMalloc;
  Z_RawMalloc = CountingMalloc;
  rawallocs = 0;
  for (auto _ : state) {
    Draw(which);
    benchmark::ClobberMemory();
  }
  // Without this the next run would save CountingMalloc as realmalloc, and it would call itself
  // without end.
  Z_RawMalloc = realmalloc;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(rawallocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StoryFrame)
    ->ArgNames({"screen", "w", "h"})
    ->Args({0, 320, 200})
    ->Args({1, 320, 200})
    ->Args({2, 320, 200})
    ->Args({0, 1920, 1200})
    ->Args({1, 1920, 1200})
    ->Args({2, 1920, 1200})
    ->Unit(benchmark::kMillisecond);

}  // namespace
