// Loading a level's geometry: the base data set's largest level when the
// data set has been built, and a generated level of many lines, with the
// blockmap taken from its lump and built from the lines. Then the OpenGL
// renderer's preparation of the same levels (plane polygons, trick
// corrections), each to be measured against the geometry load of its level
// in the same run; and both for a generated level of 1000 pseudo sectors
// among 5000 sectors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../level_fixture.h"
#include "../rect_level.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_trick.h"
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

// The marker of the largest map (by LINEDEFS) of the built data set's level
// file; LUMPERROR, with the reason in *why, when there is none.
lumpnum_t LargestDataSetLevel(const char **why) {
  StartZone();
  const std::string path = std::string(QVR2_BENCH_BINARY_DIR) + "/data/zones.dta";
  static UINT16 wad = LUMP_ABSENT;
  if (wad == LUMP_ABSENT) {
    if (W_LoadWadFile(path.c_str()) == LUMP_ABSENT) {
      *why = "the base data set is not built";
      return LUMPERROR;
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
  if (best == LUMPERROR) *why = "the data set holds no map";
  return best;
}

void BM_LoadDataSetLargestLevel(benchmark::State &state) {
  const char *why = nullptr;
  const lumpnum_t best = LargestDataSetLevel(&why);
  if (best == LUMPERROR) {
    state.SkipWithError(why);
    return;
  }
  for (auto _ : state) {
    P_LoadLevelGeometry(best);
    FreeLevel();
  }
}
BENCHMARK(BM_LoadDataSetLargestLevel)->Unit(benchmark::kMillisecond);

// A grid of 80 x 50 rooms 128 units square, every fourth with a pseudo
// sector 64 units square in its middle: 5000 sectors, 1000 of them pseudo.
levelfixture::MapLumps PseudoSectorField() {
  constexpr int COLS = 80, ROWS = 50, CELL = 128;
  rectlevel::Plan plan;
  plan.sectors.resize(COLS * ROWS);
  for (int r = 0; r < COLS * ROWS; r++) {
    plan.sectors[static_cast<size_t>(r)].floor = (r * 7 % 5) * 8;
    plan.sectors[static_cast<size_t>(r)].ceiling = 256 - (r * 3 % 4) * 16;
  }
  for (int j = 0; j < ROWS; j++)
    for (int i = 0; i < COLS; i++) {
      const int r = j * COLS + i, x = i * CELL, y = j * CELL;
      plan.walls.push_back(rectlevel::MakeWall(x, y, x, y + CELL, r, i ? r - 1 : -1));
      plan.walls.push_back(rectlevel::MakeWall(x + CELL, y, x, y, r, j ? r - COLS : -1));
      if (i == COLS - 1) plan.walls.push_back(rectlevel::MakeWall(x + CELL, y + CELL, x + CELL, y, r));
      if (j == ROWS - 1) plan.walls.push_back(rectlevel::MakeWall(x, y + CELL, x + CELL, y + CELL, r));
      if (r % 4 == 0) {
        plan.sectors.push_back({});
        rectlevel::AddPseudoBox(&plan, x + 32, y + 32, x + 96, y + 96, static_cast<int>(plan.sectors.size()) - 1);
      }
    }
  plan.startx = plan.starty = 16;
  levelfixture::Map map;
  std::string error;
  if (!rectlevel::Build(plan, &map, &error)) std::abort();
  return map.Build();
}

const levelfixture::MapLumps &PseudoField() {
  static const levelfixture::MapLumps lumps = PseudoSectorField();
  return lumps;
}

void BM_LoadPseudoSectorField(benchmark::State &state) {
  StartZone();
  const maplumps_t spans = Spans(PseudoField());
  for (auto _ : state) {
    maploaderror_t error;
    if (!P_LoadMapGeometry(spans, &error)) state.SkipWithError(error.text.c_str());
    FreeLevel();
  }
}
BENCHMARK(BM_LoadPseudoSectorField)->Unit(benchmark::kMillisecond);

// Zone blocks allocated while a step runs.
size_t zoneallocations = 0;
void *CountingMalloc(size_t size) {
  zoneallocations++;
  return std::malloc(size);
}

// Times one OpenGL preparation step on a loaded level, with the zone
// blocks it allocates per run and the plane polygon memory it leaves.
void MeasurePreparation(benchmark::State &state, void (*step)()) {
  void *(*const plainmalloc)(size_t) = Z_RawMalloc;
  Z_RawMalloc = CountingMalloc;
  zoneallocations = 0;
  for (auto _ : state) step();
  Z_RawMalloc = plainmalloc;
  state.counters["zone_allocs"] = static_cast<double>(zoneallocations) / static_cast<double>(state.iterations());
  state.counters["planepoly_bytes"] = static_cast<double>(Z_TagUsage(ZT_PLANEPOLY));
  FreeLevel();
}

void BuildPolygons() { HWR_CreatePlanePolygons(numnodes - 1); }

bool LoadLargestLevel(benchmark::State &state) {
  const char *why = nullptr;
  const lumpnum_t best = LargestDataSetLevel(&why);
  if (best == LUMPERROR) {
    state.SkipWithError(why);
    return false;
  }
  P_LoadLevelGeometry(best);
  return true;
}

bool LoadPseudoField(benchmark::State &state) {
  StartZone();
  maploaderror_t error;
  if (P_LoadMapGeometry(Spans(PseudoField()), &error)) return true;
  state.SkipWithError(error.text.c_str());
  return false;
}

void BM_PlanePolygonsLargestLevel(benchmark::State &state) {
  if (LoadLargestLevel(state)) MeasurePreparation(state, BuildPolygons);
}
BENCHMARK(BM_PlanePolygonsLargestLevel)->Unit(benchmark::kMillisecond);

void BM_CorrectTricksLargestLevel(benchmark::State &state) {
  if (LoadLargestLevel(state)) MeasurePreparation(state, HWR_CorrectSWTricks);
}
BENCHMARK(BM_CorrectTricksLargestLevel)->Unit(benchmark::kMillisecond);

void BM_PlanePolygonsPseudoSectorField(benchmark::State &state) {
  if (LoadPseudoField(state)) MeasurePreparation(state, BuildPolygons);
}
BENCHMARK(BM_PlanePolygonsPseudoSectorField)->Unit(benchmark::kMillisecond);

void BM_CorrectTricksPseudoSectorField(benchmark::State &state) {
  if (LoadPseudoField(state)) MeasurePreparation(state, HWR_CorrectSWTricks);
}
BENCHMARK(BM_CorrectTricksPseudoSectorField)->Unit(benchmark::kMillisecond);

}  // namespace
