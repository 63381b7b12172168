// Reading a large add-on's KDF: every free slot named, 5000 states, 500
// object types and 100 level headers, about a megabyte of text; and the
// cost of one number expression of each common kind.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "info.h"
#include "kdf_internal.h"
#include "kdf_main.h"
#include "kdf_names.h"
#include "s_sound.h"
#include "sounds.h"
#include "z_zone.h"

namespace {

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count, and both benchmarks here start with this call, so the zone set-up must be repeatable
// without running twice.
void Init() {
  // The comma expression runs Z_Init and yields true; as the initialiser of a function-local
  // static it runs on the first call only.
  static const bool ready = (Z_Init(), true);
  (void)ready;
}

// Formats one piece of text. Output past 255 characters would be cut off without notice, so the
// formats passed in must stay short.
std::string Line(const char *fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

std::string GenerateAddOn() {
  std::string text = "# A generated add-on.\nFREESLOT\n";
  for (int i = 0; i < NUMFREESTATES; i++) text += Line("S_GEN%04d\n", i);
  for (int i = 0; i < NUMFREEMOBJS; i++) text += Line("MT_GEN%03d\n", i);
  // Sprite numbers are in hex to keep the names short: slot 255 becomes SPR_G0FF.
  for (int i = 0; i < NUMSPRITES - SPR_FIRSTFREESLOT; i++) text += Line("SPR_G%03X\n", i);
  for (int i = 0; i < sfx_skinsoundslot0 - sfx_freeslot0; i++) text += Line("SFX_GS%04d\n", i);
  text += "\n";
  for (int i = 0; i < 5000; i++) {
    // Numbers past the state table wrap to its start. States below S_FIRSTFREESLOT are redefined
    // by number, the others by their S_GEN name, counted from 0.
    const int state = i % NUMSTATES;
    if (state >= S_FIRSTFREESLOT)
      text += Line("STATE S_GEN%04d\n", state - S_FIRSTFREESLOT);
    else
      text += Line("STATE %d\n", state);
    // Uses SPR_G000 to SPR_G0FF, so at least 256 free sprite slots must have been named above.
    text += Line("SPRITENAME = SPR_G%03X\n", i % 256);
    text += "SPRITEFRAME = A|FF_FULLBRIGHT\n";
    text += Line("DURATION = %d\n", i % 35 + 1);
    // The modulo keeps the link within the named states: the last free state leads back to
    // S_GEN0000.
    text += Line("NEXT = S_GEN%04d\n", (i + 1) % NUMFREESTATES);
    text += "ACTION = A_CHASE\n";
    text += Line("VAR1 = %d\nVAR2 = FRACUNIT*%d\n\n", i, i % 7);
  }
  for (int i = 0; i < 500; i++) {
    text += Line("OBJECT MT_GEN%03d\n", i % NUMFREEMOBJS);
    text += Line("MAPTHINGNUM = %d\n", 3000 + i);
    // There is no wrap here: the last object (i = 499) refers to S_GEN0500, so at least 501 free
    // states are needed.
    text += Line("SPAWNSTATE = S_GEN%04d\nSEESTATE = S_GEN%04d\n", i, i + 1);
    text += "SPAWNHEALTH = 1\nSEESOUND = SFX_GS0001\nREACTIONTIME = 8\n";
    text += "SPEED = 3*FRACUNIT\nRADIUS = 24*FRACUNIT\nHEIGHT = 32*FRACUNIT\nMASS = 100\n";
    text += "FLAGS = MF_SOLID|MF_SHOOTABLE|MF_ENEMY\n";
    text += "DEATHSTATE = S_GEN0002\nDEATHSOUND = SFX_GS0002\n";
    text += "# An object of the generated pack.\n";
    text += "ACTIVESOUND = 0\nPAINCHANCE = 200\nDAMAGE = 1\n\n";
  }
  for (int i = 1; i <= 100; i++) {
    text += Line("LEVEL %d\n", i);
    text += Line("LEVELNAME = Generated Zone %d\nSUBTITLE = Part of the generated pack\n", i);
    text += Line("ACT = %d\nTYPEOFLEVEL = SOLO,COOP,COMPETITION,RACE\nNEXTLEVEL = %d\n", i % 4, i + 1);
    text += "MUSICSLOT = 1\nSKYNUM = 2\nWEATHER = PRECIP_RAIN\nNUMLAPS = 3\nRECORDATTACK = true\n\n";
  }
  // Padding comments bring the text to about a megabyte, as a commented
  // add-on is.
  while (text.size() < (1u << 20)) text += "# ----------------------------------------------------------------------\n";
  // The padding stops at the first length of 1048576 bytes or more, so it overshoots by less than
  // one padding line.
  return text;
}

// Gives the free slots back, so that each run names them afresh.
void ResetFreeSlots() {
  kdf_loaded = false;
  for (int s = sfx_freeslot0; s < NUMSFX; s++) S_RemoveSoundFx(static_cast<sfxenum_t>(s));
}

void BM_LoadGeneratedAddOn(benchmark::State &state) {
  Init();
  const std::string text = GenerateAddOn();
  for (auto _ : state) {
    // Resetting the slots and copying the text stay outside the measured time.
    state.PauseTiming();
    ResetFreeSlots();
    // The loader is handed writable pointers, so each run gets its own copy and `text` stays as
    // generated.
    std::string copy = text;
    state.ResumeTiming();
    kdffile_t f{copy.data(), copy.data(), copy.size(), 1};
    KDF_LoadFile(&f, 1);
    // A load that warned is reported as an error instead of a timing.
    if (kdf_num_warning) state.SkipWithError("the generated add-on gave warnings");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadGeneratedAddOn)->Unit(benchmark::kMillisecond);

// One expression per iteration: the time per iteration is the time per
// expression.
void BM_Expression(benchmark::State &state, const char *expression) {
  // Needed here too, since a benchmark filter can run this one without the add-on load.
  Init();
  // DoNotOptimize keeps the compiler from dropping a call whose result is unused.
  for (auto _ : state) benchmark::DoNotOptimize(get_number(expression));
}
BENCHMARK_CAPTURE(BM_Expression, plain_number, "350")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Expression, constant_name, "FRACUNIT")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Expression, state_name, "S_NULL")->Unit(benchmark::kMicrosecond);
// Three names joined by two ORs, still counted as one expression.
BENCHMARK_CAPTURE(BM_Expression, flags, "MF_SOLID|MF_SHOOTABLE|MF_ENEMY")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Expression, arithmetic, "24*FRACUNIT")->Unit(benchmark::kMicrosecond);

}  // namespace
