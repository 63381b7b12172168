// Fuzzes the save slot reader with arbitrary slot bodies: a slot is read
// whole and checked, or refused as corrupt or as another game's; never read
// past its end, and an accepted slot's values are in their ranges.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "g_saveslot.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) {
    const UINT16 word = 0x0405 + SAVEGAME_EMERALDOFFSET;
    const std::vector<UINT8> seed = {1, 0, static_cast<UINT8>(word), static_cast<UINT8>(word >> 8), 'm', 'a', 'i', 'n', 0,
                                     7, 0, 0x39, 0x30, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 9, SAVEGAME_END};
    std::ofstream out(std::filesystem::path(corpus) / "seed-slot", std::ios::binary);
    out.write(reinterpret_cast<const char *>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<UINT8> copy(data, data + size);
  saveslot_t slot;
  if (G_ParseSaveSlot(copy.data(), copy.size(), &slot) == SaveSlotStatus::ok) {
    if (slot.lives < 1 || slot.lives > 127 || slot.skincolor > 25 || slot.botcolor > 25) std::abort();
  }
  return 0;
}
