// The automap's frame on the data set's generated field (MAP97) at the
// largest screen, the whole level in view and zoomed in; the budget is 2 ms
// a frame (frame_budget below 1 meets it).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "am_map.h"
#include "console.h"
#include "d_event.h"
#include "g_game.h"
#include "i_video.h"
#include "level_harness.h"
#include "screen.h"
#include "v_video.h"

namespace {

constexpr double FRAME_BUDGET_SECONDS = 0.002;

std::vector<UINT8> screenstore;

void SetScreen(INT32 w, INT32 h) {
  vid = viddef_t{};
  vid.width = w;
  vid.height = h;
  vid.rowbytes = w;
  vid.bpp = 1;
  screenstore.assign(static_cast<size_t>(w) * h * NUMSCREENS, 0);
  vid.buffer = screenstore.data();
  SCR_Recalc();
}

void Key(INT32 key, bool down = true) {
  event_t ev{down ? ev_keydown : ev_keyup, key, 0, 0};
  AM_Responder(&ev);
}

// Opens the map on MAP97; `zoomed` zooms in for a while from the opening
// scale, else the whole-map view is taken.
bool Open(bool zoomed, std::string *error) {
  const std::string dir = std::string(QVR2_BENCH_BINARY_DIR) + "/data/";
  if (!levelharness::LoadLevel(dir, 97, error)) return false;
  rendermode = render_soft;
  SetScreen(1920, 1200);
  gamestate = GS_LEVEL;
  cv_debug = 1;
  am_recalc = true;
  AM_Stop();
  Key(9);
  if (!automapactive) {
    *error = "the automap did not open";
    return false;
  }
  if (zoomed) {
    Key('=');
    for (int i = 0; i < 60; i++) AM_Ticker();
    Key('=', false);
  } else {
    Key('0');
  }
  Key('g');
  return true;
}

void BM_AutomapFrame(benchmark::State &state) {
  std::string error;
  if (!Open(state.range(0) != 0, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) AM_Drawer();
  const auto PER_ITEM = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  const double frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = benchmark::Counter(frames / 1000.0, PER_ITEM);
  state.counters["frame_budget"] = benchmark::Counter(frames * FRAME_BUDGET_SECONDS, PER_ITEM);
  Key('g');
  AM_Stop();
}
BENCHMARK(BM_AutomapFrame)->Arg(0)->Arg(1)->ArgName("zoomed")->Unit(benchmark::kMillisecond);

}  // namespace
