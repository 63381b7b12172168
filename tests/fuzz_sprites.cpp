// Fuzz target: an add-on file's sprite lumps and S_SKIN text. The input is
// split at its first NUL byte: the text before it is an S_SKIN lump, the
// bytes after it a sprite picture whose name takes its frame and rotation
// characters from the input's first bytes. Whatever they hold, the file's
// sprites and skin are added or refused with a message; a crash, a
// sanitizer report or a fatal error is a finding.
#include <unistd.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "i_video.h"
#include "r_things.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

// Sprite frames and skin sounds added by an input stay by design.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using Bytes = std::vector<std::uint8_t>;

// A valid 4 x 4 picture.
Bytes Picture() {
  Bytes b = {4, 0, 4, 0, 2, 0, 4, 0};
  for (int x = 0; x < 4; x++) {
    const int ofs = 8 + 16 + x * 9;
    b.push_back(static_cast<std::uint8_t>(ofs));
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
  }
  for (int x = 0; x < 4; x++) b.insert(b.end(), {0, 4, 0, 100, 101, 102, 103, 0, 0xFF});
  return b;
}

std::string Write(const wadwriter::WadWriter &w, const char *name) {
  const std::string path = "/tmp/fuzz_sprites_" + std::to_string(getpid()) + name;
  w.write(path);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string base = [] {
    Z_Init();
    rendermode = render_soft;
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    w.addMarker("S_START");
    w.add("PLAYA0", Picture());
    w.addMarker("S_END");
    return Write(w, "base.wad");
  }();

  const Bytes input(data, data + size);
  size_t split = 0;
  while (split < input.size() && input[split]) split++;
  const std::string text(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split));
  const Bytes picture(input.begin() + static_cast<std::ptrdiff_t>(std::min(split + 1, input.size())), input.end());
  std::string name = "PLAY";
  for (size_t i = 0; i < 4 && i < picture.size(); i++)
    if (picture[i] >= 0x20 && picture[i] < 0x7F) name += static_cast<char>(picture[i]);

  wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
  w.addMarker("S_START");
  w.add(name, picture);
  w.add("PLAYB0", Picture());
  w.addMarker("S_END");
  w.add("S_SKIN", text);
  w.add(name.substr(0, 8), picture);
  w.add("S_SKIN2", text);
  const std::string addon = Write(w, "addon.wad");

  W_Shutdown();
  if (W_LoadWadFile(base.c_str()) == LUMP_ABSENT) return 0;
  R_InitSprites();
  if (W_LoadWadFile(addon.c_str()) == LUMP_ABSENT) return 0;
  R_AddSpriteDefs(1);
  R_AddSkins(1);
  return 0;
}
