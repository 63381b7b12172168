// 32 players for 3500 tics (100 seconds of play), each driven by a scripted
// ticcmd: running and turning, jumping, charging and releasing spin dashes,
// and standing still. Two levels: the base data set's first level (the
// players spread over its field and stairs, on the stairs' edges too) and
// the arena MAP92, where they start on its grid of player starts and run
// into each other. The counters: milliseconds and nanoseconds per
// player-tic, zone and heap allocations per tic, and the trail objects among
// them per tic (jolt and spin trails are the only objects the player code
// makes here).
//
// The game tic: the same script for 3500 tics, four players on the first
// level and 32 on MAP92, each tic the whole G_Ticker (players, every
// thinker with the level's rings and enemies, the sector specials, the
// level's timers and the status tickers); BM_PlayerTics runs the level's
// ticker alone. The counters give the mean and the worst tic in
// milliseconds of the thread's processor time and the mean tic's share of
// the 28.6 ms budget (1/35 s).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <new>
#include <string>

#include "d_clisrv.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_state.h"
#include "level_harness.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "r_defs.h"
#include "r_things.h"
#include "z_zone.h"

namespace {

std::atomic<size_t> heapallocs{0};
size_t zoneallocs = 0;
void *(*realrawmalloc)(size_t) = nullptr;

void *CountingRawMalloc(size_t size) {
  zoneallocs++;
  return realrawmalloc(size);
}

}  // namespace

void *operator new(size_t size) {
  heapallocs++;
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace {

constexpr INT32 PLAYERS = 32;
constexpr INT32 TICS = 3500;
constexpr double TIC_BUDGET_MS = 1000.0 / 35.0;

std::deque<mapthing_t> starts;

// The level's own player starts, or (when it has none for a player) a grid
// over the first level's field (0..768 square) and the stairs east of it.
void SpawnPlayers(INT32 count = PLAYERS, bool levelstarts = false) {
  // The characters' skins give the players their speeds and abilities;
  // without them nobody would move.
  if (numskins == 0) R_InitSprites();
  // A net game: every player turns by its own ticcmd.
  netgame = multiplayer = true;
  starts.clear();
  for (INT32 i = 0; i < count; i++) {
    playeringame[i] = true;
    players[i] = player_t{};
    players[i].health = 1;
    players[i].lives = 3;
    players[i].skincolor = static_cast<UINT8>(1 + i % 20);
    SetPlayerSkinByNum(i, 0);
    P_SpawnPlayer(i);
    if (levelstarts && playerstarts[i]) {
      P_MovePlayerToSpawn(i, playerstarts[i]);
      continue;
    }
    const INT16 x = static_cast<INT16>(64 + (i % 8) * 128), y = static_cast<INT16>(96 + (i / 8) * 160);
    starts.push_back(mapthing_t{x, y, static_cast<INT16>((i * 45) % 360), static_cast<UINT16>(1 + i), 0, 0, 0, nullptr});
    P_MovePlayerToSpawn(i, &starts.back());
  }
}

// The script: run and turn, jump (a hop, then a held jump), stand still,
// charge a spin dash and release it running.
ticcmd_t Script(INT32 player, INT32 tic) {
  const INT32 phase = (tic + 37 * player) % 210;
  ticcmd_t cmd{};
  cmd.angleturn = static_cast<INT16>(player * 2048 + tic * 48);
  if (phase < 70) {
    cmd.forwardmove = 50;
    cmd.sidemove = static_cast<INT8>(phase % 20 < 10 ? 10 : -10);
  } else if (phase < 100) {
    cmd.forwardmove = 40;
    if (phase < 72 || (phase > 84 && phase < 98)) cmd.buttons = BT_JUMP;
  } else if (phase < 140) {
    // Standing still: teetering where the ground drops away.
  } else if (phase < 170) {
    cmd.buttons = BT_USE;
  } else {
    cmd.forwardmove = 50;
  }
  return cmd;
}

// The argument is the level's number.
void BM_PlayerTics(benchmark::State &state) {
  const std::string dir = std::string(QVR2_BENCH_BINARY_DIR) + "/data/";
  const INT32 map = static_cast<INT32>(state.range(0));
  std::string error;
  size_t allocs = 0, trails = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!levelharness::LoadLevel(dir, map, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    SpawnPlayers(PLAYERS, map != 1);
    const size_t heapbefore = heapallocs, zonebefore = zoneallocs;
    state.ResumeTiming();
    for (INT32 t = 0; t < TICS; t++) {
      for (INT32 i = 0; i < PLAYERS; i++) players[i].cmd = Script(i, t);
      levelharness::RunTics(1);
    }
    state.PauseTiming();
    allocs += heapallocs - heapbefore + zoneallocs - zonebefore;
    trails += levelharness::CountObjects(static_cast<mobjtype_t>(players[0].joltitem)) +
              levelharness::CountObjects(static_cast<mobjtype_t>(players[0].spinitem));
    for (INT32 i = 0; i < PLAYERS; i++) playeringame[i] = false;
    netgame = multiplayer = false;
    state.ResumeTiming();
  }
  const double tics = static_cast<double>(state.iterations()) * TICS;
  const auto PER_ITEM = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["tic_ms"] = benchmark::Counter(tics / 1000.0, PER_ITEM);
  state.counters["ns_per_player_tic"] = benchmark::Counter(tics * PLAYERS / 1e9, PER_ITEM);
  state.counters["allocs_per_tic"] = static_cast<double>(allocs) / tics;
  state.counters["trails_alive_at_end"] = static_cast<double>(trails) / state.iterations();
}
BENCHMARK(BM_PlayerTics)->Arg(1)->Arg(92)->Unit(benchmark::kMillisecond)->Iterations(2);

// The thread's processor time: on a shared machine the wall clock would
// count other programs' turns as tic time.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The arguments are the number of players and the level's number.
void BM_GameTic(benchmark::State &state) {
  const INT32 GAMEPLAYERS = static_cast<INT32>(state.range(0));
  const INT32 map = static_cast<INT32>(state.range(1));
  const std::string dir = std::string(QVR2_BENCH_BINARY_DIR) + "/data/";
  std::string error;
  double worst_ms = 0, total_ms = 0;
  INT32 bodies = 0, distance = 0;
  double leveltics = 0;
  size_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!levelharness::LoadLevel(dir, map, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    SpawnPlayers(GAMEPLAYERS, map != 1);
    gamestate = GS_LEVEL;
    gameaction = GA_NONE;
    const fixed_t startx = players[0].mo->x, starty = players[0].mo->y;
    state.ResumeTiming();
    for (INT32 t = 0; t < TICS; t++) {
      for (INT32 i = 0; i < GAMEPLAYERS; i++) netcmds[gametic % BACKUPTICS][i] = Script(i, t);
      const double start = ThreadMs();
      G_Ticker(true);
      const double ms = ThreadMs() - start;
      leveltics += gamestate == GS_LEVEL;
      total_ms += ms;
      if (ms > worst_ms) worst_ms = ms;
      gametic++;
    }
    state.PauseTiming();
    // Every player still has a body and went somewhere: a script that had
    // them fall out or stand would time an idle level.
    bodies = 0;
    for (INT32 i = 0; i < GAMEPLAYERS; i++) bodies += players[i].mo != nullptr;
    if (players[0].mo) distance = P_AproxDistance(players[0].mo->x - startx, players[0].mo->y - starty) >> FRACBITS;
    objects = levelharness::CountObjects();
    for (INT32 i = 0; i < GAMEPLAYERS; i++) playeringame[i] = false;
    netgame = multiplayer = false;
    state.ResumeTiming();
  }
  const double tics = static_cast<double>(state.iterations()) * TICS;
  state.counters["tic_ms"] = total_ms / tics;
  state.counters["worst_tic_ms"] = worst_ms;
  state.counters["tic_budget"] = total_ms / tics / TIC_BUDGET_MS;
  state.counters["players_with_bodies"] = bodies;
  state.counters["player0_moved_units"] = distance;
  state.counters["objects_at_end"] = static_cast<double>(objects);
  // The share of tics still in the level (not past its exit).
  state.counters["level_share"] = leveltics / tics;
}
BENCHMARK(BM_GameTic)
    ->ArgNames({"players", "map"})
    ->Args({4, 1})
    ->Args({PLAYERS, 92})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

struct Hook {
  Hook() {
    realrawmalloc = Z_RawMalloc;
    Z_RawMalloc = CountingRawMalloc;
  }
} hook;

}  // namespace
