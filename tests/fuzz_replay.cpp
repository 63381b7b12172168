// Fuzzes the replay reader: the header, the network-variable block and the
// tics (ticcmd and ghost parts) of arbitrary bytes. Every read stays within
// the data; a header is refused or read whole, and the tic loop ends at the
// end marker, at a malformed tic or where the data ends.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "g_demo.h"
#include "g_demo_internal.h"
#include "m_cursor.h"

namespace {

// A small valid replay with a few tics, as a seed.
std::vector<UINT8> SeedReplay() {
  std::vector<UINT8> b(256, 0);
  ByteWriter w(b.data(), b.size());
  w.bytes(demoheader, DEMO_MAGIC_SIZE);
  w.u8(DEMOVERSION);
  w.u8(DEMOSUBVERSION);
  w.u16(DEMOFORMAT);
  w.reserve(16);
  w.bytes("PLAY", 4);
  w.u16(1);
  w.reserve(16);
  w.u8(DF_GHOST | DF_RECORDATTACK);
  w.u32(350);
  w.u32(1000);
  w.u16(20);
  w.reserve(4 + 48 + 14);
  w.u16(1);  // one network variable
  w.u16(7);
  w.cstring("5");
  w.u8(0);
  const UINT8 tics[] = {0x01, 50, 0x01, 1, 0, 2, 0, 3, 0, 0x00, 0x0A, 0x00, 0x10, 0x20, 0x08, 0x08, 0x80};
  w.bytes(tics, sizeof tics);
  b.resize(w.size());
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) {
    const std::vector<UINT8> seed = SeedReplay();
    std::ofstream out(std::filesystem::path(corpus) / "seed-replay", std::ios::binary);
    out.write(reinterpret_cast<const char *>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // An exact copy, so a read one past the end is caught.
  std::vector<UINT8> copy(data, data + size);
  ByteReader r(copy.data(), copy.size());
  replayheader_t h;
  if (G_ReadReplayHeader(r, &h) != ReplayHeaderStatus::ok) return 0;
  G_ReplayMapExists(h.map);
  if (!G_SkipNetVars(r)) return 0;
  ticcmd_t cmd{};
  ghosttrack_t track;
  std::vector<ghosthit_t> hits;
  while (!r.atend() && r.peek() != DEMOMARKER) {
    if (!G_ReadTiccmdTic(r, &cmd)) break;
    if ((h.flags & DF_GHOST) && !G_ReadGhostTic(r, &track, &hits)) break;
    if (r.offset() > copy.size()) std::abort();
  }
  return 0;
}
