// The search for an added file's name in a large home tree, as every
// machine of a net game runs it in its main loop when the server adds a
// file: 50,000 entries in nested folders, five files of the searched name,
// none of them the wanted version, so that the whole tree is walked and
// each copy's digest is taken. Target: under 200 ms a search.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "d_main.h"
#include "d_netfil.h"

namespace {

namespace fs = std::filesystem;

constexpr int FOLDERS = 500;
constexpr int FILES_PER_FOLDER = 99;  // with the folders: 50,000 entries
constexpr int COPIES = 5;

struct HomeTree {
  fs::path dir;

  HomeTree() {
    char pattern[] = "/tmp/qvr2-benchfind-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    for (int f = 0; f < FOLDERS; f++) {
      const fs::path folder = dir / "home" / ("folder" + std::to_string(f / 50)) / ("sub" + std::to_string(f));
      fs::create_directories(folder);
      for (int i = 0; i < FILES_PER_FOLDER; i++) std::ofstream(folder / ("file" + std::to_string(i) + ".txt"));
      if (f % (FOLDERS / COPIES) == 0) std::ofstream(folder / "wanted.wad") << "copy " << f;
    }
    std::snprintf(qvr2home, sizeof qvr2home, "%s", (dir / "home").c_str());
    qvr2path[0] = '\0';
    // The working directory is searched last: an empty one here.
    fs::create_directories(dir / "work");
    fs::current_path(dir / "work");
  }
  ~HomeTree() { fs::remove_all(dir); }
};

void BM_FindfileInALargeHome(benchmark::State &state) {
  static HomeTree tree;
  static const UINT8 digest[16] = {1, 2, 3};
  for (auto _ : state) {
    char name[FILENEEDED_PATH] = "wanted.wad";
    benchmark::DoNotOptimize(findfile(name, digest, true));
  }
}
BENCHMARK(BM_FindfileInALargeHome)->Unit(benchmark::kMillisecond);

}  // namespace
