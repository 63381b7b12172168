// Fuzzes the script host with arbitrary text run as an add-on's script lump
// on the base data set's first level, followed by 35 tics in which any
// hooks and actions it set up run. Whatever the text, the game goes on:
// errors, endless loops and runaway memory end as warnings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "g_game.h"
#include "i_video.h"
#include "info.h"
#include "lua_internal.h"
#include "m_random.h"
#include "p_map.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_luahost: %s\n", what);
    std::abort();
  }
}

}  // namespace

// Free-slot names stay for the life of the program by design.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Z_Init();
  for (const char *name : {"qvr2.wad", "zones.dta"})
    check(W_LoadWadFile((std::string(QVR2_FUZZ_DATADIR) + name).c_str()) != LUMP_ABSENT, "base data set missing");
  rendermode = render_soft;
  V_SetPaletteLump("PLAYPAL");
  R_LoadTextures();
  R_InitColormaps();
  R_InitTranslationTables();
  P_PatchInfoTables();
  P_BackupTables();
  // Every object of the level runs an object hook each tic: smaller budgets
  // keep one input within the fuzzer's time limit.
  LUA_SetBudgets(1000000, 20000);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // Each input starts from the built-in tables, a fresh level and no state.
  LUA_CloseState();
  P_ResetData(0x7);
  P_MapEnd();
  gamemap = 1;
  P_AllocMapHeader(0);
  P_SetRandSeed(0);
  check(P_SetupLevel(false), "the first level does not load");
  LUA_LoadBuffer(0, "fuzz|LUA_FUZZ", reinterpret_cast<const char *>(data), size);
  for (int i = 0; i < 35; i++) {
    P_MapEnd();
    P_Ticker(true);
  }
  P_MapEnd();
  return 0;
}
