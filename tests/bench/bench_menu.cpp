// One frame of the menus drawn in software over the base data set's
// pictures: the main menu, the save-slot screen and character select, at
// 320 x 200 and 1920 x 1200. Targets: 0.5 ms and 3 ms a frame. Once the
// pictures are cached a frame allocates nothing (allocs_per_frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "d_main.h"
#include "g_game.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_things.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Counts calls made through Z_RawMalloc while BM_MenuFrame has CountingMalloc in its place. The
// wrapper forwards to realmalloc, so that pointer must be filled before the hook goes in.
size_t rawallocs = 0;
void *(*realmalloc)(size_t) = nullptr;
void *CountingMalloc(size_t size) {
  ++rawallocs;
  return realmalloc(size);
}

std::vector<UINT8> framebuffer;

// Runs its setup once per process and remembers the outcome: -1 is untried, 0 failed, 1 ready. The
// flag drops to 0 before the work starts, so after a missing file later calls return false at once
// instead of initialising everything again.
bool LoadDataSet() {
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
  M_Init();
  const char *names[] = {"pelko", "rulta", "drov"}, *pictures[] = {"CHRPELKO", "CHRRULTA", "CHRDROV"};
  for (INT32 i = 0; i < 3; i++) {
    std::snprintf(skins[i].name, sizeof skins[i].name, "%s", names[i]);
    std::memcpy(skins[i].face, "LIVPELKO", 8);
    // Copies the characters without a terminating zero: 8 for CHRPELKO, 7 for CHRDROV.
    std::memcpy(description[i].picname, pictures[i], std::strlen(pictures[i]));
    std::snprintf(description[i].skinname, sizeof description[i].skinname, "%s", names[i]);
    std::snprintf(description[i].notes, sizeof description[i].notes,
                  "%s\nA character of the base game, with a few lines of notes that wrap in the box.", names[i]);
  }
  numskins = 3;
  P_AllocMapHeader(0);
  std::snprintf(mapheaderinfo[0]->levelname, sizeof mapheaderinfo[0]->levelname, "Ring Valley");
  loaded = 1;
  return true;
}

// Can be called again for another size. The buffer holds NUMSCREENS screens of one byte a pixel,
// 64000 bytes each at 320 x 200; assign may move the storage, so vid.buffer is taken afterwards.
void SetScreen(INT32 width, INT32 height) {
  framebuffer.assign(static_cast<size_t>(width) * height * NUMSCREENS, 0);
  vid = viddef_t{};
  vid.width = width;
  vid.height = height;
  vid.rowbytes = width;
  vid.bpp = 1;
  vid.buffer = framebuffer.data();
  SCR_Recalc();
  graphics_started = true;
  // The static initialiser runs on the first call only, once vid describes a usable screen; later
  // sizes go through SCR_Recalc alone.
  static const bool started = [] {
    HU_LoadGraphics();
    CON_Init();
    return true;
  }();
  (void)started;
  con_startup = false;
}

// The order matters: the benchmark's first argument is cast to this type, so 1 means slots.
enum class Screen { main, slots, character };

void OpenScreen(Screen which) {
  menuactive = false;
  currentMenu = &MainDef;
  M_StartControlPanel();
  if (which == Screen::slots) {
    saveSlotSelected = 0;
    // Every slot is reset and slot 0 filled by hand, so what is drawn does not hang on saved
    // games.
    for (saveinfo_t &info : savegameinfo) info = saveinfo_t{};
    savegameinfo[0].status = slotstatus_t::ok;
    std::snprintf(savegameinfo[0].playername, sizeof savegameinfo[0].playername, "pelko");
    std::snprintf(savegameinfo[0].levelname, sizeof savegameinfo[0].levelname, "Ring Valley");
    savegameinfo[0].lives = 3;
    savegameinfo[0].numemeralds = 0x7F;
    M_SetupNextMenu(&SP_LoadDef);
  } else if (which == Screen::character) {
    startmap = 1;
    M_SetupNextMenu(&SP_MainDef);
    M_SetupChoosePlayer();
  }
}

void BM_MenuFrame(benchmark::State &state) {
  if (!LoadDataSet()) {
    state.SkipWithError("the base data set is not built");
    return;
  }
  SetScreen(static_cast<INT32>(state.range(1)), static_cast<INT32>(state.range(2)));
  OpenScreen(static_cast<Screen>(state.range(0)));
  for (INT32 i = 0; i < 8; i++) M_Drawer();  // the pictures into the cache
  // Hooked after the warm-up frames, so their allocations stay out of the count.
  realmalloc = Z_RawMalloc;
  Z_RawMalloc = CountingMalloc;
  rawallocs = 0;
  for (auto _ : state) {
    M_Drawer();
    benchmark::ClobberMemory();
  }
  Z_RawMalloc = realmalloc;
  // An average over the timed frames: 5 allocations in 100 frames give 0.05.
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(rawallocs) / static_cast<double>(state.iterations()));
  menuactive = false;
}
// Each triple is screen, width, height: {2, 320, 200} draws character select at the small size.
BENCHMARK(BM_MenuFrame)
    ->ArgNames({"screen", "w", "h"})
    ->Args({0, 320, 200})
    ->Args({1, 320, 200})
    ->Args({2, 320, 200})
    ->Args({0, 1920, 1200})
    ->Args({1, 1920, 1200})
    ->Args({2, 1920, 1200})
    ->Unit(benchmark::kMillisecond);

}  // namespace
