// Name lookups across many large lump files.
//
// The files are as many as the list of loaded files has room for (it holds
// each file's name part plus 22 characters, 915 in all: 39 files with
// one-character names), each with 65535 lumps. Every lookup below misses
// the 64-entry cache of recent names.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "w_wad.h"
#include "wadwriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int FILES = 39;
constexpr int LUMPS_PER_FILE = 65535;
constexpr char FILE_NAMES[] = "0123456789abcdefghijklmnopqrstuvwxyzABC";
static_assert(sizeof FILE_NAMES - 1 == FILES);

std::string lumpName(int file, int lump) {
  char name[16];
  std::snprintf(name, sizeof name, "F%02d%05X", file, lump);
  return name;
}

// Loads the files once for all benchmarks and removes them at exit.
struct LoadedFiles {
  fs::path dir;

  LoadedFiles() {
    char pattern[] = "/tmp/qvr2-benchwad-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    for (int f = 0; f < FILES; ++f) {
      wadwriter::WadWriter w;
      w.add("PLAYPAL", std::to_string(f));  // in every file: the newest wins
      for (int l = 1; l < LUMPS_PER_FILE; ++l) w.addMarker(lumpName(f, l));
      const std::string path = (dir / std::string(1, FILE_NAMES[f])).string();
      if (!w.write(path) || W_LoadWadFile(path.c_str()) != LUMPS_PER_FILE) std::abort();
    }
  }

  ~LoadedFiles() {
    W_Shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void ensureLoaded() { static LoadedFiles files; }

// Names spread over the file's lumps, more of them than the cache holds.
std::vector<std::string> namesIn(int file, bool lowercase) {
  std::vector<std::string> names;
  for (int l = 1; l < LUMPS_PER_FILE; l += 97) {
    std::string name = lumpName(file, l);
    if (lowercase)
      for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  return names;
}

void lookUp(benchmark::State &state, const std::vector<std::string> &names) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(W_CheckNumForName(names[i].c_str()));
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The worst hit: the name lives only in the oldest file, so every newer
// file is searched first.
void BM_LookupInOldestFile(benchmark::State &state) {
  ensureLoaded();
  lookUp(state, namesIn(0, state.range(0) != 0));
}
BENCHMARK(BM_LookupInOldestFile)->Arg(0)->Arg(1)->ArgName("lowercase");

void BM_LookupInNewestFile(benchmark::State &state) {
  ensureLoaded();
  lookUp(state, namesIn(FILES - 1, false));
}
BENCHMARK(BM_LookupInNewestFile);

void BM_LookupAbsentName(benchmark::State &state) {
  ensureLoaded();
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("NONE" + std::to_string(i));
  lookUp(state, names);
}
BENCHMARK(BM_LookupAbsentName);

void BM_LookupCachedName(benchmark::State &state) {
  ensureLoaded();
  lookUp(state, {"PLAYPAL"});
}
BENCHMARK(BM_LookupCachedName);

// A marker search inside one file from a start index, as the sprite and
// flat range scans do.
void BM_LookupInFileFromIndex(benchmark::State &state) {
  ensureLoaded();
  const std::vector<std::string> names = namesIn(3, false);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(W_CheckNumForNamePwad(names[i].c_str(), 3, static_cast<UINT16>(i * 50)));
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupInFileFromIndex);

}  // namespace
