// One frame of scripts' HUD drawers: a drawer making 50 drawing calls (text,
// numbers, pictures and fills) over a script heap of 1, 10 or 50 MB of live
// data, drawn on the 320 x 200 software screen. The counter "frame_ms" is
// one run of the drawers with the collection that follows it; the target
// is under 1 ms at 10 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "d_player.h"
#include "g_game.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "screen_golden.h"

namespace {

constexpr char DRAWER[] = R"(
hud.add(function(v, player)
  local digit = v.cachePatch("STTNUM5")
  for i = 0, 9 do
    v.drawString(4, 4 + i * 8, "line " .. i)
    v.drawNum(300, 4 + i * 8, i * 111)
    v.drawPaddedNum(300, 100 + i * 8, i, 3)
    v.draw(160 + i * 8, 150, digit)
    v.drawFill(i * 10, 190, 8, 8, 31 + i)
  end
end)
)";

bool started = false;

void Prepare(benchmark::State &state, INT32 megabytes) {
  if (!started) {
    if (!screengolden::StartScreen(QVR2DATA_DIR)) {
      state.SkipWithError("the base data set is missing");
      return;
    }
    started = true;
  }
  LUA_CloseState();
  LUA_SetBudgets(100000000, 100000000);
  const std::string heap = "rawset(_G, 'heap', {})";
  LUA_LoadBuffer(0, "heap.lua", heap.data(), heap.size());
  // The heap grows one megabyte of live strings per step, within the
  // memory one call may take.
  const std::string step =
      "local h = heap for i = 1, 1024 do h[#h + 1] = string.rep(string.char(65 + i % 26), 1000) .. #h end";
  for (INT32 i = 0; i < megabytes; i++) LUA_LoadBuffer(0, "grow.lua", step.data(), step.size());
  LUA_LoadBuffer(0, "drawer.lua", DRAWER, sizeof DRAWER - 1);
  playeringame[0] = true;
}

void BM_DrawerFrame(benchmark::State &state) {
  Prepare(state, static_cast<INT32>(state.range(0)));
  if (!started) return;
  for (auto _ : state) LUAh_GameHUD(&players[0]);
  state.counters["frame_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  LUA_CloseState();
}
BENCHMARK(BM_DrawerFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
