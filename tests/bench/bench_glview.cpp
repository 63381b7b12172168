// The OpenGL world view, HWR_RenderPlayerView, from the fixed viewpoints of
// MAP01, the proving ground (MAP98) and the generated field (MAP97).
//
// GLView/...: at 1920 x 1200 under Xvfb with one llvmpipe thread, each
// frame cleared, drawn and swapped; against a baseline measured in the
// same run (clear, two full-screen textured quads, swap). Counters: frames
// a second, milliseconds a frame, the frame as a multiple of the baseline
// (x_baseline; at most 1.5 is the aim), and per frame the polygons, the
// texture changes and the state changes (a polygon drawn with another
// texture, or other blend flags or fog, than the one before it).
//
// GLViewNull/...: the same views on a driver that only counts, at
// 320 x 200, one core: HWR_RenderPlayerView's own processor time beside
// the software renderer's R_RenderPlayerView on the same viewpoint and
// size (x_software; at most 2 is the aim). These run after the OpenGL ones:
// the counting driver marks textures as loaded that no OpenGL holds.
//
// GLView/crowd and GLViewNull/crowd: 2000 rings standing in view on the
// field under rain at its thickest (as the software renderer's
// Render/Crowd), against their own baseline (clear, two full-screen
// textured quads, 2000 small quads of one texture, swap); on the counting
// driver beside the software renderer's crowd. GLView/models: 200 rings
// drawn as eight-frame models.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <filesystem>

#include "../render_level.h"
#include "hardware/hw_md2.h"
#include "level_harness.h"
#include "md2_files.h"
#include "p_precip.h"
#include "r_things.h"
#include "r_main.h"
#include "gl_screen.h"
#include "hardware/hw_main.h"
#include "hardware/hw_view.h"
#include "i_driver.h"
#include "sdl/ogl_sdl.h"

namespace {

constexpr INT32 WIDTH = 1920, HEIGHT = 1200;

struct Level {
  INT16 map;
  const renderharness::Viewpoint *first, *last;
};

const Level LEVELS[] = {
    {1, std::begin(renderlevel::MAP01_VIEWS), std::end(renderlevel::MAP01_VIEWS)},
    {renderlevel::MAP, std::begin(renderlevel::PROVING_VIEWS), std::end(renderlevel::PROVING_VIEWS)},
    {renderlevel::FIELD_MAP, std::begin(renderlevel::FIELD_VIEWS), std::end(renderlevel::FIELD_VIEWS)},
};

// ---- What the driver is asked ----

struct Counts {
  INT64 polygons = 0, textures = 0, states = 0;
};
Counts counts;
hwdriver_t real{};
glmipmap_t *bound = nullptr, *drawnTexture = nullptr;
INT32 fog[5] = {};       // the special states as last set
INT32 drawnFog[5] = {};  // and as the last polygon was drawn with them
UINT32 drawnFlags = ~0u;

// Changes are counted where they cost: a polygon drawn with another
// texture, or other blend flags or fog, than the polygon before it.
void CountingDrawPolygon(const glsurface_t *s, const glvertex_t *v, UINT32 n, UINT32 flags) {
  counts.polygons++;
  if (bound != drawnTexture) counts.textures++;
  drawnTexture = bound;
  if (flags != drawnFlags || !std::equal(std::begin(fog), std::end(fog), std::begin(drawnFog))) counts.states++;
  drawnFlags = flags;
  std::copy(std::begin(fog), std::end(fog), std::begin(drawnFog));
  if (real.DrawPolygon) real.DrawPolygon(s, v, n, flags);
}
void CountingSetTexture(glmipmap_t *m) {
  bound = m;
  if (real.SetTexture) {
    real.SetTexture(m);
  } else if (m) {
    m->downloaded = 2;  // nothing to load it into
  }
}
void CountingSpecialState(INT32 state, INT32 value) {
  if (state >= 0 && state < 5) fog[state] = value;
  if (real.SetSpecialState) real.SetSpecialState(state, value);
}

// Wraps the bound driver's drawing calls in the counters.
void CountCalls() {
  real = hwdriver;
  hwdriver.DrawPolygon = CountingDrawPolygon;
  hwdriver.SetTexture = CountingSetTexture;
  hwdriver.SetSpecialState = CountingSpecialState;
}

void NullClearBuffer(boolean, boolean, const float *) {}
void NullClipRect(INT32, INT32, INT32, INT32, float) {}
void NullClearMipMapCache() {}
void NullSetPalette(const RGBA_t *, const RGBA_t *) {}
void NullSetBlend(UINT32) {}
void NullTransform(const gltransform_t *) {}
INT32 NullTextureUsed() { return 0; }

// A driver that draws nothing and only counts.
void BindNullDriver() {
  hwdriver = hwdriver_t{};
  hwdriver.ClearBuffer = NullClearBuffer;
  hwdriver.GClipRect = NullClipRect;
  hwdriver.ClearMipMapCache = NullClearMipMapCache;
  hwdriver.SetPalette = NullSetPalette;
  hwdriver.SetBlend = NullSetBlend;
  hwdriver.SetTransform = NullTransform;
  hwdriver.GetTextureUsed = NullTextureUsed;
  CountCalls();
}

void Report(benchmark::State &state, const Counts &before, double frames) {
  const double n = std::max(frames, 1.0);
  state.counters["polygons"] = static_cast<double>(counts.polygons - before.polygons) / n;
  state.counters["texture_changes"] = static_cast<double>(counts.textures - before.textures) / n;
  state.counters["state_changes"] = static_cast<double>(counts.states - before.states) / n;
}

// ---- Set-up ----

enum class Driver { None, OpenGL, Null };
Driver driver = Driver::None;
INT16 loadedmap = 0;
INT32 levelloads = 0;  // levels loaded so far: what was spawned went with them

bool StartOpenGL(std::string *why) {
  setenv("LP_NUM_THREADS", "1", 1);
  if (!renderharness::Start(QVR2_DATA_DIR, why)) return false;
  if (!glscreen::Open(WIDTH, HEIGHT, why)) return false;
  V_SetPalette(0);
  R_ExecuteSetViewSize();
  CountCalls();
  return true;
}

bool StartNull(std::string *why) {
  if (!renderharness::Start(QVR2_DATA_DIR, why)) return false;
  rendermode = render_soft;  // the software screen and its tables
  renderharness::SetScreen(320, 200);
  rendermode = render_opengl;
  BindNullDriver();
  HWR_Startup();
  HWR_InitTextureMapping();
  HWR_SetViewSize();
  loadedmap = 0;  // the texture cache is made anew for this driver
  return true;
}

bool Prepare(benchmark::State &state, Driver want, INT16 map) {
  static std::string why;
  static bool failed = false;
  if (driver != want && !failed) {
    if (driver == Driver::Null && want == Driver::OpenGL) {
      why = "the OpenGL views must run before the counting driver's";
      failed = true;
    } else {
      failed = !(want == Driver::OpenGL ? StartOpenGL(&why) : StartNull(&why));
      driver = want;
    }
  }
  if (failed) {
    state.SkipWithError(why.c_str());
    return false;
  }
  if (loadedmap != map) {
    std::string error;
    if (!renderharness::LoadMapForOpenGL(map, QVR2_DATA_DIR, &error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    loadedmap = map;
    levelloads++;
  }
  return true;
}

double ThreadMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- OpenGL ----

double baselineMs = 0;  // the baseline's mean frame, once measured

// Clear, two full-screen textured quads, swap; its median frame is kept
// for the views' x_baseline.
void BM_GLViewBaseline(benchmark::State &state) {
  if (!Prepare(state, Driver::OpenGL, 1)) return;
  const lumpnum_t flats[2] = {W_GetNumForName("MDWFLR01"), W_GetNumForName("CHECK256")};
  auto frame = [&flats] {
    hwdriver.ClearBuffer(true, true, nullptr);
    for (lumpnum_t flat : flats) V_DrawFlatFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, flat);
    OglSdlFinishUpdate(false);
  };
  for (int i = 0; i < 3; i++) frame();  // textures loaded
  const Counts before = counts;
  std::vector<double> ms;
  for (auto _ : state) {
    const double t0 = Seconds();
    frame();
    ms.push_back((Seconds() - t0) * 1e3);
  }
  const double frames = static_cast<double>(state.iterations());
  Report(state, before, frames);
  baselineMs = Median(ms);
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["median_ms"] = baselineMs;
}

void BM_GLView(benchmark::State &state, INT16 map, renderharness::Viewpoint vp) {
  if (!Prepare(state, Driver::OpenGL, map)) return;
  renderharness::PreparePlayers();
  renderharness::PlaceCamera(camera, vp);
  auto frame = [] {
    hwdriver.ClearBuffer(true, true, nullptr);
    HWR_RenderPlayerView(0, &players[0]);
    OglSdlFinishUpdate(false);
  };
  for (int i = 0; i < 3; i++) frame();  // textures loaded
  const Counts before = counts;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Seconds();
    frame();
    ms.push_back((Seconds() - t0) * 1e3);
  }
  const double frames = static_cast<double>(state.iterations());
  Report(state, before, frames);
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["median_ms"] = Median(ms);
  if (baselineMs > 0) state.counters["x_baseline"] = Median(ms) / baselineMs;
}

// ---- Counting driver ----

void BM_GLViewNull(benchmark::State &state, INT16 map, renderharness::Viewpoint vp) {
  if (!Prepare(state, Driver::Null, map)) return;
  renderharness::PreparePlayers();
  renderharness::PlaceCamera(camera, vp);
  for (int i = 0; i < 3; i++) HWR_RenderPlayerView(0, &players[0]);
  rendermode = render_soft;
  for (int i = 0; i < 3; i++) renderharness::Render(vp);
  rendermode = render_opengl;

  const Counts before = counts;
  std::vector<double> gl, soft;
  for (auto _ : state) {
    double t0 = ThreadMilliseconds();
    HWR_RenderPlayerView(0, &players[0]);
    gl.push_back(ThreadMilliseconds() - t0);
    state.PauseTiming();
    rendermode = render_soft;
    t0 = ThreadMilliseconds();
    renderharness::Render(vp);
    soft.push_back(ThreadMilliseconds() - t0);
    rendermode = render_opengl;
    state.ResumeTiming();
  }
  Report(state, before, static_cast<double>(state.iterations()));
  state.counters["median_ms"] = Median(gl);
  state.counters["software_ms"] = Median(soft);
  if (Median(soft) > 0) state.counters["x_software"] = Median(gl) / Median(soft);
}

// ---- The crowd and the models ----

constexpr renderharness::Viewpoint CROWD_EYE{"crowd", 100, 100, 450, 45, -20};

// 2000 rings on the field and the thickest rain, once per load of it.
void SpawnCrowd() {
  static INT32 spawnedin = -1;
  if (spawnedin == levelloads) return;
  for (INT32 i = 0; i < 40; i++)
    for (INT32 j = 0; j < 50; j++) levelharness::Spawn(MT_RING, 1200 + 40 * i + 20 * (j % 2), 1200 + 40 * j - 20 * i);
  cv_precipdensity.value = 8;  // V.Thick
  curWeather = PRECIP_RAIN;
  P_SpawnPrecipitation();
  spawnedin = levelloads;
}

double crowdBaselineMs = 0;

// Clear, two full-screen textured quads, 2000 small quads of one texture,
// swap.
void BM_GLViewCrowdBaseline(benchmark::State &state) {
  if (!Prepare(state, Driver::OpenGL, 1)) return;
  const lumpnum_t flats[2] = {W_GetNumForName("MDWFLR01"), W_GetNumForName("CHECK256")};
  auto *ring = static_cast<glpatch_t *>(W_CachePatchNum(sprites[SPR_RING].spriteframes[0].lumppat[0], ZT_STATIC));
  std::vector<double> ms;
  for (auto _ : state) {
    const double t0 = Seconds();
    hwdriver.ClearBuffer(true, true, nullptr);
    for (lumpnum_t flat : flats) V_DrawFlatFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, flat);
    for (INT32 i = 0; i < 2000; i++)
      V_DrawScaledPatch((i * 37) % 300, (i * 53) % 180, 0, reinterpret_cast<patch_t *>(ring));
    OglSdlFinishUpdate(false);
    ms.push_back((Seconds() - t0) * 1e3);
  }
  crowdBaselineMs = Median(ms);
  state.counters["median_ms"] = crowdBaselineMs;
}

void BM_GLViewCrowd(benchmark::State &state) {
  if (!Prepare(state, Driver::OpenGL, renderlevel::FIELD_MAP)) return;
  SpawnCrowd();
  renderharness::PreparePlayers();
  renderharness::PlaceCamera(camera, CROWD_EYE);
  auto frame = [] {
    hwdriver.ClearBuffer(true, true, nullptr);
    HWR_RenderPlayerView(0, &players[0]);
    OglSdlFinishUpdate(false);
  };
  for (int i = 0; i < 3; i++) frame();
  const Counts before = counts;
  std::vector<double> ms;
  for (auto _ : state) {
    const double t0 = Seconds();
    frame();
    ms.push_back((Seconds() - t0) * 1e3);
  }
  Report(state, before, static_cast<double>(state.iterations()));
  state.counters["median_ms"] = Median(ms);
  if (crowdBaselineMs > 0) state.counters["x_baseline"] = Median(ms) / crowdBaselineMs;
}

// 200 rings in front of MAP01's start, each an eight-frame model.
void BM_GLViewModels(benchmark::State &state) {
  if (!Prepare(state, Driver::OpenGL, 1)) return;
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("qvr2bench_models" + std::to_string(getpid()));
  fs::create_directories(dir / "md2");
  md2files::Write((dir / "md2.dat").string(), std::string("RING m.md2 1.0 0\n"));
  md2files::Write((dir / "md2" / "m.md2").string(), md2files::Box(8));
  md2files::Write((dir / "md2" / "m.pcx").string(), md2files::Pcx(64, 64, 1, {0, 200, 0}));
  fs::current_path(dir);
  HWR_InitMD2();
  static INT32 spawnedin = -1;
  if (spawnedin != levelloads) {
    for (INT32 i = 0; i < 200; i++) levelharness::Spawn(MT_RING, 300 + 30 * (i % 20), 250 + 27 * (i / 20));
    spawnedin = levelloads;
  }
  cv_grmd2.value = 1;
  renderharness::PreparePlayers();
  renderharness::PlaceCamera(camera, renderlevel::MAP01_VIEWS[0]);
  auto frame = [] {
    hwdriver.ClearBuffer(true, true, nullptr);
    HWR_RenderPlayerView(0, &players[0]);
    OglSdlFinishUpdate(false);
  };
  for (int i = 0; i < 3; i++) frame();
  const Counts before = counts;
  std::vector<double> ms;
  for (auto _ : state) {
    const double t0 = Seconds();
    frame();
    ms.push_back((Seconds() - t0) * 1e3);
  }
  Report(state, before, static_cast<double>(state.iterations()));
  state.counters["median_ms"] = Median(ms);
  cv_grmd2.value = 0;
  fs::current_path(home);
  HWR_InitMD2();
  fs::remove_all(dir);
}

// Projection, sort and quads of the crowd on the counting driver, beside
// the software renderer's crowd at the same size.
void BM_GLViewNullCrowd(benchmark::State &state) {
  if (!Prepare(state, Driver::Null, renderlevel::FIELD_MAP)) return;
  SpawnCrowd();
  renderharness::PreparePlayers();
  renderharness::PlaceCamera(camera, CROWD_EYE);
  for (int i = 0; i < 3; i++) HWR_RenderPlayerView(0, &players[0]);
  rendermode = render_soft;
  for (int i = 0; i < 3; i++) renderharness::Render(CROWD_EYE);
  rendermode = render_opengl;
  std::vector<double> gl, soft;
  for (auto _ : state) {
    double t0 = ThreadMilliseconds();
    HWR_RenderPlayerView(0, &players[0]);
    gl.push_back(ThreadMilliseconds() - t0);
    state.PauseTiming();
    rendermode = render_soft;
    t0 = ThreadMilliseconds();
    R_RenderPlayerView(&players[0]);
    soft.push_back(ThreadMilliseconds() - t0);
    rendermode = render_opengl;
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Median(gl);
  state.counters["software_ms"] = Median(soft);
  if (Median(soft) > 0) state.counters["x_software"] = Median(gl) / Median(soft);
}

void RegisterCrowd(Driver d) {
  if (d == Driver::OpenGL) {
    benchmark::RegisterBenchmark("GLView/crowd_baseline", BM_GLViewCrowdBaseline)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("GLView/crowd", BM_GLViewCrowd)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("GLView/models", BM_GLViewModels)->Unit(benchmark::kMillisecond)->UseRealTime();
  } else {
    benchmark::RegisterBenchmark("GLViewNull/crowd", BM_GLViewNullCrowd)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("GLView/baseline", BM_GLViewBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const Level &level : LEVELS)
    for (const renderharness::Viewpoint *vp = level.first; vp != level.last; ++vp)
      benchmark::RegisterBenchmark(("GLView/MAP" + std::to_string(level.map) + "/" + vp->name).c_str(), BM_GLView,
                                   level.map, *vp)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  RegisterCrowd(Driver::OpenGL);
  for (const Level &level : LEVELS)
    for (const renderharness::Viewpoint *vp = level.first; vp != level.last; ++vp)
      benchmark::RegisterBenchmark(("GLViewNull/MAP" + std::to_string(level.map) + "/" + vp->name).c_str(),
                                   BM_GLViewNull, level.map, *vp)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2);
  RegisterCrowd(Driver::Null);
  return true;
}();

}  // namespace
