// Fuzzes the reader of the world archive a joining player receives. The
// input is an archive as the join transfer hands it over (already
// unpacked). Whatever the bytes, it is either refused with a message or
// loaded; a loaded world can be written out again, which walks every
// object, reference and thinker the reader made.
//
// With QVR2_FUZZ_CORPUS set to an empty directory, the harness first fills
// it with archives of the base data set's first level, running and during
// the intermission, as seeds.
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
#include "m_random.h"
#include "p_map.h"
#include "p_saveg.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr size_t CAPACITY = 786428;

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_netarchive: %s\n", what);
    std::abort();
  }
}

void LoadDataSet() {
  Z_Init();
  for (const char *name : {"qvr2.wad", "zones.dta"})
    check(W_LoadWadFile((std::string(QVR2_FUZZ_DATADIR) + name).c_str()) != LUMP_ABSENT, "base data set missing");
  rendermode = render_soft;
  V_SetPaletteLump("PLAYPAL");
  R_LoadTextures();
  R_InitColormaps();
  R_InitTranslationTables();
}

std::vector<std::uint8_t> Archive() {
  std::vector<std::uint8_t> out(CAPACITY);
  out.resize(P_SaveNetGame(out.data(), out.size()));
  return out;
}

void writeSeed(const std::filesystem::path &dir, const char *name) {
  const std::vector<std::uint8_t> bytes = Archive();
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeSeeds(const std::filesystem::path &dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) return;
  gamemap = 1;
  P_AllocMapHeader(0);
  P_SetRandSeed(0);
  if (!P_SetupLevel(false)) return;
  gamestate = GS_LEVEL;
  playeringame[0] = true;
  G_SpawnPlayer(0, false);
  for (int i = 0; i < 35; i++) {
    P_MapEnd();
    P_Ticker(true);
  }
  P_MapEnd();
  writeSeed(dir, "running");
  gamestate = GS_INTERMISSION;
  writeSeed(dir, "intermission");
  gamestate = GS_LEVEL;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  LoadDataSet();
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) writeSeeds(corpus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  P_MapEnd();
  if (P_LoadNetGame(data, size)) check(!Archive().empty(), "a loaded world cannot be written again");
  return 0;
}
