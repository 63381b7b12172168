// Fuzzes the reader of the script section of the world archive, on the
// base data set's first level with two players, in a script state that
// holds fields on players and objects and two NetVars hooks. Whatever the
// bytes, the section is refused or read; a section read is written out
// again, which walks every value and table the reader made.
//
// With QVR2_FUZZ_CORPUS set to an empty directory, the harness first fills
// it with the section of its own state as a seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "d_player.h"
#include "g_game.h"
#include "g_spawn.h"
#include "i_video.h"
#include "info.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "m_cursor.h"
#include "m_random.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_savethink.h"
#include "p_setup.h"
#include "r_data.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr size_t CAPACITY = 786428;

constexpr char SCRIPT[] =
    "local kept = {n = 1, list = {1, 'two', true}}\n"
    "kept.self = kept\n"
    "addHook('NetVars', function(sync) kept.n, kept.list = sync(kept.n, kept.list) end)\n"
    "addHook('NetVars', function(sync) kept.a, kept.b, kept.c = sync(kept.a, kept.b, kept.c) end)\n"
    "players[0].score2 = 5\n"
    "players[1].t = kept\n"
    "players[1].me = players[1]\n"
    "players[1].info = mobjinfo[MT_RING]\n"
    "players[1].sec = sectors[0]\n"
    "for mo in thinkers.iterate('mobj') do mo.seen = kept; mo.st = mo.state end\n";

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_luaarchive: %s\n", what);
    std::abort();
  }
}

void SetUpWorld() {
  Z_Init();
  for (const char *name : {"qvr2.wad", "zones.dta"})
    check(W_LoadWadFile((std::string(QVR2_FUZZ_DATADIR) + name).c_str()) != LUMP_ABSENT, "base data set missing");
  rendermode = render_soft;
  V_SetPaletteLump("PLAYPAL");
  R_LoadTextures();
  R_InitColormaps();
  R_InitTranslationTables();
  gamemap = 1;
  P_AllocMapHeader(0);
  P_SetRandSeed(0);
  check(P_SetupLevel(false), "MAP01 does not load");
  gamestate = GS_LEVEL;
  for (INT32 i = 0; i < 2; i++) {
    playeringame[i] = true;
    G_SpawnPlayer(i, false);
  }
  P_MapEnd();
  LUA_LoadBuffer(0, "fuzz", SCRIPT, sizeof SCRIPT - 1);
  check(gL != nullptr, "no script state");
}

std::vector<std::uint8_t> Section() {
  P_NumberMobjs();
  std::vector<std::uint8_t> out(CAPACITY);
  ByteWriter w(out.data(), out.size());
  LUA_Archive(w);
  out.resize(w.ok() ? w.size() : 0);
  return out;
}

void WriteSeed(const std::filesystem::path &dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) return;
  const std::vector<std::uint8_t> bytes = Section();
  std::ofstream(dir / "section", std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SetUpWorld();
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) WriteSeed(corpus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  ByteReader r(data, size);
  if (LUA_UnArchive(r)) check(!Section().empty(), "a section read cannot be written again");
  return 0;
}
