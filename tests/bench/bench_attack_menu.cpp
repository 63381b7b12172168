// The record-attack and statistics menus at their largest: one step of the
// level choice over all 1035 level headers, and one frame of the second
// statistics page with 512 emblems over the listed levels. Targets: 1 ms a
// key and 2 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "g_gamedata.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_attack.h"
#include "m_cond.h"
#include "m_extras.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_things.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

std::vector<UINT8> framebuffer;

bool Setup() {
  static int ready = -1;
  if (ready >= 0) return ready == 1;
  ready = 0;
  Z_Init();
  COM_Init();
  const std::string dir = std::string(QVR2_BENCH_BINARY_DIR) + "/data/";
  for (const char *name : {"qvr2.wad", "zones.dta", "player.dta", "rings.dta", "patch.dta"})
    if (W_LoadWadFile((dir + name).c_str()) == LUMP_ABSENT) return false;
  rendermode = render_soft;
  LoadPalette("PLAYPAL");
  R_InitColormaps();
  R_InitTranslationTables();
  M_Init();
  std::snprintf(skins[0].name, sizeof skins[0].name, "pelko");
  numskins = 1;
  // Every map a record-attack level; every other one visited, so that the
  // level choice steps over the ones in between.
  for (INT32 i = 0; i < NUMMAPS; i++) {
    P_AllocMapHeader(static_cast<INT16>(i));
    std::snprintf(mapheaderinfo[i]->levelname, sizeof mapheaderinfo[i]->levelname, "Level %d", i + 1);
    mapheaderinfo[i]->typeoflevel = TOL_SP;
    mapheaderinfo[i]->menuflags = LF2_RECORDATTACK;
    mapvisited[i] = i % 2 ? 0 : MV_VISITED;
  }
  numemblems = MAXEMBLEMS;
  for (INT32 i = 0; i < MAXEMBLEMS; i++) {
    emblemlocations[i] = emblem_t{};
    emblemlocations[i].type = static_cast<UINT8>(i % 5);
    emblemlocations[i].level = static_cast<INT16>(1 + 2 * (i % 20));
    emblemlocations[i].sprite = 'A';
    emblemlocations[i].collected = i % 3 == 0;
  }
  framebuffer.assign(static_cast<size_t>(320) * 200 * NUMSCREENS, 0);
  vid = viddef_t{};
  vid.width = 320;
  vid.height = 200;
  vid.rowbytes = 320;
  vid.bpp = 1;
  vid.buffer = framebuffer.data();
  SCR_Recalc();
  graphics_started = true;
  HU_LoadGraphics();
  ready = 1;
  return true;
}

void BM_NextmapStep(benchmark::State &state) {
  if (!Setup()) {
    state.SkipWithError("the base data set is not built");
    return;
  }
  menuactive = false;
  M_StartControlPanel();
  M_TimeAttack(0);
  INT32 step = 1;
  for (auto _ : state) {
    // Forward to the end of the list, then back again.
    const INT32 before = cv_nextmap.value;
    CV_AddValue(&cv_nextmap, step);
    if (cv_nextmap.value == before || (step > 0 ? cv_nextmap.value < before : cv_nextmap.value > before))
      step = -step;
  }
  menuactive = false;
}
BENCHMARK(BM_NextmapStep)->Unit(benchmark::kMicrosecond);

void BM_LevelStatsFrame(benchmark::State &state) {
  if (!Setup()) {
    state.SkipWithError("the base data set is not built");
    return;
  }
  menuactive = false;
  M_StartControlPanel();
  M_Statistics(0);
  M_HandleGameStats(KEY_ENTER);
  for (auto _ : state) {
    M_Drawer();
    benchmark::ClobberMemory();
  }
  menuactive = false;
}
BENCHMARK(BM_LevelStatsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
