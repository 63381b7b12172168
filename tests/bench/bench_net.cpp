// The loopback road's cost per tic: a single-player game runs every tic
// through its local server (ticcmd out, tic made, tic run) with a ticker
// that does nothing, so what is measured is the network layer alone. The
// allocations counter shows that tics without commands allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "command.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "g_game.h"
#include "i_video.h"
#include "../support/fake_net.h"

namespace {

std::atomic<size_t> allocations{0};

}  // namespace

void *operator new(size_t size) {
  allocations++;
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace {

void StartSinglePlayer() {
  static bool started = false;
  if (started) return;
  started = true;
  COM_Init();
  rendermode = render_none;
  const auto dir = std::filesystem::temp_directory_path() / "qvr2benchnet";
  std::filesystem::create_directories(dir);
  std::snprintf(qvr2home, sizeof qvr2home, "%s", dir.c_str());
  fakenet::StartClock();
  D_CheckNetGame();
  SV_SpawnServer();
  for (int i = 0; i < 3; i++) {
    fakenet::AdvanceTics(1);
    TryRunTics(1);
  }
}

void BM_LoopbackTic(benchmark::State &state) {
  StartSinglePlayer();
  const size_t before = allocations;
  const tic_t firsttic = gametic;
  for (auto _ : state) {
    fakenet::AdvanceTics(1);
    TryRunTics(1);
  }
  state.counters["allocations"] = static_cast<double>(allocations - before);
  // Every pass must run its tic, or the time measured is not a tic's.
  state.counters["ran"] = static_cast<double>(gametic - firsttic) / static_cast<double>(state.iterations());
  state.counters["tics"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackTic);

}  // namespace
