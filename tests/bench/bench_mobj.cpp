// 2000 active objects for 350 tics (ten seconds of play), run through the
// whole per-tic driver: half of them fly about bouncing off walls and each
// other, half are dropped rings that fall, bounce and slide. Two places:
// packed into the base data set's first level's 768 by 768 field (a crowd
// where every object has dozens of others within reach), and spread over
// the generated field MAP97 (6144 units square, 2304 sectors of different
// heights with pillars), as a large level holds them. The counter
// "tic_budget" is the share of the 28.6 ms tic (1/35 s) that one tic costs.
#include <benchmark/benchmark.h>

#include <string>

#include "level_harness.h"
#include "p_mobj.h"

namespace {

constexpr INT32 OBJECTS = 2000;
constexpr INT32 TICS = 350;
constexpr double TIC_SECONDS = 1.0 / 35.0;
constexpr mobjtype_t MT_FLYER = MT_FIRSTFREESLOT;

UINT32 NextRandom(UINT32 &seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// A value in [lo, hi) map units, in fixed point.
fixed_t Units(UINT32 &seed, INT32 lo, INT32 hi) {
  return static_cast<fixed_t>(lo * FRACUNIT + static_cast<INT64>(NextRandom(seed) % ((hi - lo) * 16)) * FRACUNIT / 16);
}

// Where the objects go: the square from lo to hi (map units, both axes)
// and their starting heights.
struct Place {
  INT32 map;
  INT32 lo, hi;
  INT32 zlo, zhi;
};

// The first level's field runs from (0, 0) to (768, 768), floor 0, ceiling
// 384; the generated field from (0, 0) to (6144, 6144), floors 0 to 384,
// ceiling 1024.
constexpr Place PACKED{1, 16, 752, 0, 300};
constexpr Place SPREAD{97, 64, 6080, 400, 900};

void SpawnObjects(const Place &place) {
  mobjinfo[MT_FLYER] = mobjinfo_t{};
  mobjinfo[MT_FLYER].spawnstate = S_INVISIBLE;
  mobjinfo[MT_FLYER].spawnhealth = 1;
  mobjinfo[MT_FLYER].radius = 8 * FRACUNIT;
  mobjinfo[MT_FLYER].height = 16 * FRACUNIT;
  mobjinfo[MT_FLYER].flags = MF_SOLID | MF_BOUNCE | MF_NOGRAVITY;
  UINT32 seed = 12345;
  for (INT32 i = 0; i < OBJECTS; i++) {
    const bool flyer = i % 2 == 0;
    mobj_t *mo = levelharness::SpawnFixed(flyer ? MT_FLYER : MT_FLINGRING, Units(seed, place.lo, place.hi),
                                          Units(seed, place.lo, place.hi), Units(seed, place.zlo, place.zhi));
    if (!mo) continue;
    mo->momx = Units(seed, -8, 8);
    mo->momy = Units(seed, -8, 8);
    if (!flyer) mo->fuse = 0;  // dropped rings stay for the whole run
  }
}

void RunObjects(benchmark::State &state, const Place &place) {
  const std::string dir = std::string(QVR2_BENCH_BINARY_DIR) + "/data/";
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    if (!levelharness::LoadLevel(dir, place.map, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    SpawnObjects(place);
    state.ResumeTiming();
    levelharness::RunTics(TICS);
  }
  const double tics = static_cast<double>(state.iterations()) * TICS;
  const auto PER_ITEM = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["tic_ms"] = benchmark::Counter(tics / 1000.0, PER_ITEM);
  state.counters["tic_budget"] = benchmark::Counter(tics * TIC_SECONDS, PER_ITEM);
}

void BM_MobjCrowdTics(benchmark::State &state) { RunObjects(state, PACKED); }
void BM_MobjSpreadTics(benchmark::State &state) { RunObjects(state, SPREAD); }

BENCHMARK(BM_MobjCrowdTics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MobjSpreadTics)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
