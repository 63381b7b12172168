// Writing and reading the script section of the world archive on the base
// data set's first level: 1000 objects with five script fields each, one
// of which is a table of its own (1000 tables), each table referring to
// the one before it. Writing meets every table once through the table
// map; reading rebuilds every field and table. Target: under 10 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "g_game.h"
#include "level_harness.h"
#include "lua_harness.h"
#include "lua_script.h"
#include "m_cursor.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_savethink.h"

namespace {

constexpr size_t CAPACITY = 8u << 20;
constexpr INT32 OBJECTS = 1000;

bool SetUp(benchmark::State &state) {
  std::string error;
  if (!levelharness::LoadLevel(std::string(QVR2_BENCH_BINARY_DIR) + "/data/", 1, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  gamestate = GS_LEVEL;
  playeringame[0] = true;
  UINT32 seed = 4321;
  for (INT32 i = 0; i < OBJECTS; i++) {
    seed = seed * 1664525u + 1013904223u;
    const INT32 x = 16 + static_cast<INT32>((seed >> 8) % 736), y = 16 + static_cast<INT32>((seed >> 16) % 736);
    levelharness::Spawn(MT_RING, x, y, 32);
  }
  P_MapEnd();
  const std::string error2 = lua::Exec(
      "local previous = {}\n"
      "for mo in thinkers.iterate('mobj') do\n"
      "  if mo.type == MT_RING then\n"
      "    local t = {up = previous, n = 1}\n"
      "    mo.a, mo.b, mo.c, mo.d, mo.t = 1, -2, 'three', true, t\n"
      "    previous = t\n"
      "  end\n"
      "end\n");
  if (!error2.empty()) {
    state.SkipWithError(error2.c_str());
    return false;
  }
  return true;
}

// The section's size in the buffer; 0 when it was not written.
size_t Write(std::vector<UINT8> &buffer) {
  ByteWriter w(buffer.data(), buffer.size());
  LUA_Archive(w);
  return w.ok() ? w.size() : 0;
}

void BM_WriteLuaSection(benchmark::State &state) {
  if (!SetUp(state)) return;
  P_NumberMobjs();
  std::vector<UINT8> buffer(CAPACITY);
  size_t size = 0;
  for (auto _ : state) size = Write(buffer);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteLuaSection)->Unit(benchmark::kMillisecond);

// The objects' numbers are not those of an archive just read, so the
// object records are parsed and their fields built but given to no object:
// the work is the same.
void BM_ReadLuaSection(benchmark::State &state) {
  if (!SetUp(state)) return;
  P_NumberMobjs();
  std::vector<UINT8> section(CAPACITY);
  section.resize(Write(section));
  if (section.empty()) {
    state.SkipWithError("the section was not written");
    return;
  }
  for (auto _ : state) {
    ByteReader r(section.data(), section.size());
    if (!LUA_UnArchive(r)) state.SkipWithError("the section was refused");
  }
  state.counters["bytes"] = static_cast<double>(section.size());
}
BENCHMARK(BM_ReadLuaSection)->Unit(benchmark::kMillisecond);

}  // namespace
