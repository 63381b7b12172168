// qvr2data: builds the game's base data set from the text sources and
// procedural art in this directory.
//
//   qvr2data --content DIR --root DIR --zdbsp PROGRAM --out DIR [--digests FILE]
//
// Writes qvr2.wad, zones.dta, player.dta, rings.dta, patch.dta and
// music.dta into --out, and with --digests a C++ header holding the MD5
// digests of the five main files (which start-up verifies), so that the
// program always expects exactly the data that was built with it.
#include <cstdio>
#include <fstream>
#include <string>

#include "common.h"
#include "endtext.h"
#include "fonts.h"
#include "graphics.h"
#include "hud.h"
#include "intermission.h"
#include "overlay.h"
#include "story.h"
#include "kdf.h"
#include "levels.h"
#include "md5.h"
#include "menus.h"
#include "music.h"
#include "palette.h"
#include "replays.h"
#include "soundfx.h"
#include "sprites.h"
#include "textures.h"
#include "wadwriter.h"

namespace qvr2data {

namespace {

Bytes imageOf(const DataFile &file) {
  wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
  for (const Lump &l : file.lumps)
    if (!w.add(l.name, l.data)) fail(file.filename + ": cannot add lump " + l.name);
  return w.build();
}

std::string md5Hex(const Bytes &bytes) {
  unsigned char digest[16];
  md5_buffer(reinterpret_cast<const char *>(bytes.data()), bytes.size(), digest);
  std::string hex;
  char buf[3];
  for (unsigned char b : digest) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

void writeFile(const fs::path &path, const Bytes &bytes) {
  if (!wadwriter::writeFile(path.string(), bytes)) fail("cannot write " + path.string());
}

// Rewrites the header only when it changes, so that an unchanged data set
// does not recompile the code that includes it.
void writeDigests(const fs::path &path, const std::vector<std::pair<std::string, std::string>> &digests) {
  std::string text =
      "// Made by the data set builder (tools/qvr2data) from the files it wrote:\n"
      "// the MD5 digests of the five main data files, in load order, which\n"
      "// start-up checks. Do not edit.\n"
      "#pragma once\n\n"
      "inline constexpr int NUM_MAINDATAFILES = 5;\n"
      "inline constexpr const char *MAINDATAFILE_NAMES[NUM_MAINDATAFILES] = {";
  for (std::size_t i = 0; i < digests.size(); ++i) text += (i ? ", \"" : "\"") + digests[i].first + "\"";
  text += "};\ninline constexpr const char *MAINDATAFILE_MD5[NUM_MAINDATAFILES] = {\n";
  for (const auto &d : digests) text += "    \"" + d.second + "\",  // " + d.first + "\n";
  text += "};\n";
  if (fs::exists(path) && readText(path) == text) return;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) fail("cannot write " + path.string());
}

int run(int argc, char **argv) {
  Build build;
  fs::path out, digests;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) fail("option " + a + " needs a value");
    const std::string v = argv[++i];
    if (a == "--content") build.content = v;
    else if (a == "--root") build.root = v;
    else if (a == "--zdbsp") build.zdbsp = v;
    else if (a == "--out") out = v;
    else if (a == "--digests") digests = v;
    else fail("unknown option " + a);
  }
  if (build.content.empty() || build.root.empty() || build.zdbsp.empty() || out.empty())
    fail("usage: qvr2data --content DIR --root DIR --zdbsp PROGRAM --out DIR [--digests FILE]");
  fs::create_directories(out);
  build.work = out / "work";

  addPalettes(build);
  addDefinitions(build);
  addEndText(build);
  addFonts(build);
  addScreenGraphics(build);
  addTextures(build);
  addHudGraphics(build);
  addSprites(build);
  addOverlayGraphics(build);
  addIntermissionGraphics(build);
  addMenuGraphics(build);
  addStoryGraphics(build);
  addSounds(build);
  addLevels(build);
  addReplays(build);
  addMusic(build);

  std::vector<std::pair<std::string, std::string>> sums;
  for (const DataFile *f : {&build.mainwad, &build.zones, &build.player, &build.rings, &build.patch}) {
    const Bytes image = imageOf(*f);
    writeFile(out / f->filename, image);
    sums.emplace_back(f->filename, md5Hex(image));
  }
  // Songs are optional: without any, no music file (start-up skips it).
  if (build.music.lumps.empty()) fs::remove(out / build.music.filename);
  else writeFile(out / build.music.filename, imageOf(build.music));
  fs::remove_all(build.work);
  if (!digests.empty()) writeDigests(digests, sums);
  return 0;
}

}  // namespace

}  // namespace qvr2data

int main(int argc, char **argv) { return qvr2data::run(argc, argv); }
