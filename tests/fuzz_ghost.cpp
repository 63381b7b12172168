// Fuzzes the ghost track reader: arbitrary ghost tics, one after another,
// into a tracked state. Every read stays within the data, a hit count never
// makes the reader trust more records than the data holds, and positions
// wrap instead of overflowing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "g_demo_internal.h"
#include "m_cursor.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) {
    // Absolute position, steps, angle and frame, then events with colour,
    // scale, two hits and a sprite.
    std::vector<UINT8> seed = {GZT_XYZ, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, GZT_MOMXY | GZT_MOMZ | GZT_ANGLE | GZT_FRAME,
                               0x10, 0, 0xF0, 0xFF, 4, 0, 0x40, 3, GZT_EXTRA,
                               EZT_COLOR | EZT_SCALE | EZT_HIT | EZT_SPRITE | EZT_REV, 2, 0, 0, 1, 0, 2, 0};
    for (int hit = 0; hit < 2; hit++)
      for (int i = 0; i < 26; i++) seed.push_back(static_cast<UINT8>(i < 4 ? 0xFF : i));
    seed.push_back(7);
    std::ofstream out(std::filesystem::path(corpus) / "seed-ghost", std::ios::binary);
    out.write(reinterpret_cast<const char *>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<UINT8> copy(data, data + size);
  ByteReader r(copy.data(), copy.size());
  ghosttrack_t track;
  track.x = 0x7FFFFF00;  // near the edge, so steps wrap
  std::vector<ghosthit_t> hits;
  while (!r.atend()) {
    const size_t before = hits.size();
    const size_t left = r.left();
    if (!G_ReadGhostTic(r, &track, &hits)) break;
    // Each hit read took its 26 bytes from the data.
    if ((hits.size() - before) * GHOSTHITSIZE > left) std::abort();
  }
  return 0;
}
