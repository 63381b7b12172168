// Attract replays: recorded runs the title screen plays when left alone.
// They are our own recordings, kept as the files the game wrote
// (content/replays/demo_NNN.lmp, re-recorded by the road tests of MAP01,
// tests/test_road_play.cpp and tests/test_road_story.cpp), and go into the
// main file unchanged as the lumps DEMO_NNN, numbered from 1 without gaps.
#include "replays.h"

#include <cstdio>

namespace qvr2data {

void addReplays(Build &build) {
  for (int n = 1; n <= 999; ++n) {
    char file[32], lump[16];
    std::snprintf(file, sizeof file, "demo_%03d.lmp", n);
    std::snprintf(lump, sizeof lump, "DEMO_%03d", n);
    const fs::path path = build.content / "replays" / file;
    if (!fs::exists(path)) return;
    const std::string bytes = readText(path);
    build.mainwad.add(lump, Bytes(bytes.begin(), bytes.end()));
  }
}

}  // namespace qvr2data
