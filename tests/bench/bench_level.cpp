// Loading a level's geometry: the base data set's largest level when the
// data set has been built, and a generated level of many lines, with the
// blockmap taken from its lump and built from the lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../level_fixture.h"
#include "p_loadmap.h"
#include "p_setup.h"
#include "r_state.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

void StartZone() {
  static bool started = false;
  if (!started) Z_Init();
  started = true;
}

using levelfixture::FreeLevel;

// A polygon room of `count` walls: one sector, one subsector, one node.
levelfixture::MapLumps ManySidedRoom(int count) {
  levelfixture::Map m;
  for (int i = 0; i < count; i++) {
    const double a = 2 * M_PI * i / count;
    m.vertexes.push_back({static_cast<int>(4000 * std::cos(a)), static_cast<int>(4000 * std::sin(a))});
  }
  for (int i = 0; i < count; i++) {
    levelfixture::Line l;
    l.v1 = (i + 1) % count;
    l.v2 = i;
    l.front = i;
    m.lines.push_back(l);
    m.sides.push_back({});
    m.segs.push_back({(i + 1) % count, i, 0, i, 0, 0});
  }
  m.sectors.push_back({});
  m.subsectors.push_back({count, 0});
  m.nodes.push_back({0, 0, 0, 1, {{4000, -4000, -4000, 4000}, {4000, -4000, -4000, 4000}}, {0x8000, 0x8000}});
  return m.Build();
}

using levelfixture::Spans;

void BM_LoadGeneratedLevel(benchmark::State &state) {
  StartZone();
  const levelfixture::MapLumps lumps = ManySidedRoom(static_cast<int>(state.range(0)));
  const maplumps_t spans = Spans(lumps);
  for (auto _ : state) {
    maploaderror_t error;
    if (!P_LoadMapGeometry(spans, &error)) state.SkipWithError(error.text.c_str());
    FreeLevel();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadGeneratedLevel)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

// The largest map (by LINEDEFS) of the built data set's level file.
void BM_LoadDataSetLargestLevel(benchmark::State &state) {
  StartZone();
  const std::string path = std::string(QVR2_BENCH_BINARY_DIR) + "/data/zones.dta";
  static UINT16 wad = LUMP_ABSENT;
  if (wad == LUMP_ABSENT) {
    if (W_LoadWadFile(path.c_str()) == LUMP_ABSENT) {
      state.SkipWithError("the base data set is not built");
      return;
    }
    wad = static_cast<UINT16>(numwadfiles - 1);
  }
  lumpnum_t best = LUMPERROR;
  size_t bestlines = 0;
  for (UINT16 i = 0; i + 10 < wadfiles[wad]->numlumps; i++) {
    const char *name = wadfiles[wad]->lumpinfo[i].name;
    if (std::string_view(name, 3) != "MAP" || name[5] != '\0') continue;
    const size_t lines = W_LumpLengthPwad(wad, static_cast<UINT16>(i + 2));
    if (lines > bestlines) {
      bestlines = lines;
      best = MAKELUMPNUM(wad, i);
    }
  }
  if (best == LUMPERROR) {
    state.SkipWithError("the data set holds no map");
    return;
  }
  for (auto _ : state) {
    P_LoadLevelGeometry(best);
    FreeLevel();
  }
}
BENCHMARK(BM_LoadDataSetLargestLevel)->Unit(benchmark::kMillisecond);

}  // namespace
