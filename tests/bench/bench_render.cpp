// The software renderer: R_RenderPlayerView on the data set's levels (MAP01,
// the proving ground MAP98 and the generated field MAP97) from a fixed list
// of viewpoints at four screen sizes. Each benchmark is one viewpoint at one
// size; it reports the median, 95th percentile and worst milliseconds per
// frame and, per frame, the visplanes, wall records, openings high-water
// mark, columns, spans, pixels written (overdraw: pixels per screen pixel)
// and allocations after warm-up. Frame times are the thread's processor time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../golden_png.h"
#include "../render_level.h"
#include "cvar.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "r_segs.h"
#include "r_things.h"

namespace {

struct Level {
  INT16 map;
  const renderharness::Viewpoint *first, *last;
};

const Level LEVELS[] = {
    {1, std::begin(renderlevel::MAP01_VIEWS), std::end(renderlevel::MAP01_VIEWS)},
    {renderlevel::MAP, std::begin(renderlevel::PROVING_VIEWS), std::end(renderlevel::PROVING_VIEWS)},
    {renderlevel::FIELD_MAP, std::begin(renderlevel::FIELD_VIEWS), std::end(renderlevel::FIELD_VIEWS)},
};

struct Size {
  INT32 width, height;
};
const Size SIZES[] = {{320, 200}, {640, 400}, {1280, 800}, {1920, 1200}};

INT16 loadedmap = 0;

bool Prepare(benchmark::State &state, INT16 map, Size size) {
  std::string error;
  if (!renderharness::Start(QVR2_DATA_DIR, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  if (loadedmap != map) {
    if (!renderharness::LoadMap(map, QVR2_DATA_DIR, &error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    loadedmap = map;
  }
  if (vid.width != size.width || vid.height != size.height) renderharness::SetScreen(size.width, size.height);
  return true;
}

// The frame's own processor time: the shared build machine's load would
// otherwise add other programs' time to the wall clock.
double ThreadMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_RenderView(benchmark::State &state, INT16 map, renderharness::Viewpoint vp, Size size) {
  if (!Prepare(state, map, size)) return;
  // Warm-up: textures and flats cached, pools grown, the skybox flag set.
  for (int i = 0; i < 3; i++) renderharness::Render(vp);

  std::vector<double> ms;
  renderstats_t total{};
  size_t frames = 0;
  for (auto _ : state) {
    const double t0 = ThreadMilliseconds();
    R_RenderPlayerView(&players[0]);
    ms.push_back(ThreadMilliseconds() - t0);
    total.visplanes += renderstats.visplanes;
    total.drawsegs += renderstats.drawsegs;
    total.openings_hw = std::max(total.openings_hw, renderstats.openings_hw);
    total.columns += renderstats.columns;
    total.spans += renderstats.spans;
    total.pixels += renderstats.pixels;
    total.allocations += renderstats.allocations;
    frames++;
  }
  const double n = static_cast<double>(frames);
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p95_ms"] = Percentile(ms, 0.95);
  state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
  state.counters["visplanes"] = static_cast<double>(total.visplanes) / n;
  state.counters["drawsegs"] = static_cast<double>(total.drawsegs) / n;
  state.counters["openings_hw"] = static_cast<double>(total.openings_hw);
  state.counters["columns"] = static_cast<double>(total.columns) / n;
  state.counters["spans"] = static_cast<double>(total.spans) / n;
  state.counters["overdraw"] = static_cast<double>(total.pixels) / n / (static_cast<double>(size.width) * size.height);
  state.counters["allocs"] = static_cast<double>(total.allocations) / n;
}

// Before timing anything: this build draws the proving ground's views with
// the same bytes as the sanitized debug build that keeps the golden
// pictures, so an optimiser that changes a pixel fails the run.
void BM_SameBytesAsTheGoldenPictures(benchmark::State &state) {
  if (!Prepare(state, renderlevel::MAP, {320, 200})) return;
  size_t differing = 0;
  std::string first;
  for (auto _ : state) {
    for (const renderharness::Viewpoint &vp : renderlevel::PROVING_VIEWS) {
      renderharness::Render(vp);
      const renderharness::Frame frame = renderharness::Render(vp);
      INT32 w = 0, h = 0;
      std::vector<UINT8> golden;
      const std::string path = goldenpng::RenderGoldenPath(QVR2_TEST_SOURCE_DIR, vp.name);
      if (!goldenpng::ReadIndexedPng(path, &w, &h, &golden) || w != vid.width || h != vid.height) {
        state.SkipWithError(("missing or unreadable golden picture " + path).c_str());
        return;
      }
      for (size_t i = 0; i < frame.size(); i++) {
        if (frame[i] == golden[i]) continue;
        if (!differing++) first = std::string(vp.name) + " at pixel " + std::to_string(i);
      }
    }
  }
  if (differing)
    state.SkipWithError((std::to_string(differing) + " pixels differ from the golden pictures, first " + first).c_str());
}
BENCHMARK(BM_SameBytesAsTheGoldenPictures)->Name("Render/golden")->Iterations(1);

// A crowd: 2000 rings standing in view on the field, under rain at its
// thickest, seen from a corner; reports the vissprites per frame too. The
// rain is drawn only near the player's body, and the harness's view has
// none: a third case lifts the rain's draw distance, so that its drops
// fill the rest of the vissprites. The same view without the crowd (hidden
// when it was spawned already) is the measure the crowd's cost is compared
// with.
const renderharness::Viewpoint CROWD_VIEW{"crowd", 100, 100, 450, 45, -20};
std::vector<mobj_t *> crowd;

void ShowCrowd(bool show) {
  if (show && crowd.empty()) {
    for (INT32 i = 0; i < 40; i++)
      for (INT32 j = 0; j < 50; j++)
        crowd.push_back(levelharness::Spawn(MT_RING, 1200 + 40 * i + 20 * (j % 2), 1200 + 40 * j - 20 * i));
    cv_precipdensity.value = 8;  // V.Thick
    curWeather = PRECIP_RAIN;
    P_SpawnPrecipitation();
  }
  for (mobj_t *mo : crowd) {
    if (show) mo->flags2 &= ~MF2_DONTDRAW;
    else mo->flags2 |= MF2_DONTDRAW;
  }
  for (INT32 s = 0; s < numsectors; s++)
    for (precipmobj_t *p = sectors[s].preciplist; p; p = p->snext) {
      if (show) p->precipflags &= ~PCF_INVISIBLE;
      else p->precipflags |= PCF_INVISIBLE;
    }
}

enum class Crowd { none, rings, ringsandrain };

void BM_RenderCrowd(benchmark::State &state, Size size, Crowd crowd) {
  if (!Prepare(state, renderlevel::FIELD_MAP, size)) return;
  ShowCrowd(crowd != Crowd::none);
  const INT32 precipdist = cv_drawdist_precip.value;
  if (crowd == Crowd::ringsandrain) cv_drawdist_precip.value = 0;
  for (int i = 0; i < 3; i++) renderharness::Render(CROWD_VIEW);
  std::vector<double> ms;
  double sprites = 0, allocations = 0;
  for (auto _ : state) {
    const double t0 = ThreadMilliseconds();
    R_RenderPlayerView(&players[0]);
    ms.push_back(ThreadMilliseconds() - t0);
    sprites += visspritecount;
    allocations += renderstats.allocations;
  }
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p95_ms"] = Percentile(ms, 0.95);
  state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
  state.counters["vissprites"] = sprites / static_cast<double>(ms.size());
  state.counters["allocs"] = allocations / static_cast<double>(ms.size());
  cv_drawdist_precip.value = precipdist;
  // QVR2_BENCH_FRAMES=dir keeps the last frame's bytes, for comparing two
  // builds' pictures of the crowd.
  if (const char *dir = std::getenv("QVR2_BENCH_FRAMES")) {
    const char *kind = crowd == Crowd::none ? "empty_" : crowd == Crowd::rings ? "crowd_" : "rain_";
    const std::string path = std::string(dir) + "/" + kind +
                             std::to_string(size.width) + "x" + std::to_string(size.height) + ".raw";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(screens[0], 1, static_cast<size_t>(vid.width) * vid.height, f);
      std::fclose(f);
    }
  }
}

const bool registered = [] {
  for (const Size &size : {Size{320, 200}, Size{1920, 1200}})
    for (const Crowd crowd : {Crowd::none, Crowd::rings, Crowd::ringsandrain}) {
      const char *kind = crowd == Crowd::none    ? "Render/CrowdViewEmpty/"
                         : crowd == Crowd::rings ? "Render/Crowd/"
                                                 : "Render/CrowdAndRain/";
      const std::string name = kind + std::to_string(size.width) + "x" + std::to_string(size.height);
      benchmark::RegisterBenchmark(name.c_str(), BM_RenderCrowd, size, crowd)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2);
    }
  for (const Level &level : LEVELS)
    for (const Size &size : SIZES)
      for (const renderharness::Viewpoint *vp = level.first; vp != level.last; ++vp) {
        const std::string name = "Render/MAP" + std::to_string(level.map) + "/" + vp->name + "/" +
                                 std::to_string(size.width) + "x" + std::to_string(size.height);
        benchmark::RegisterBenchmark(name.c_str(), BM_RenderView, level.map, *vp, size)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
      }
  return true;
}();

}  // namespace
