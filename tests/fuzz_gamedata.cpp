// Fuzzes the game data reader with arbitrary file contents: a file is read
// whole or refused as foreign or corrupt, never read past its end, and an
// accepted file writes back to an image the reader accepts again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "g_gamedata.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) {
    G_AllocMainRecordData(0);
    *mainrecords[0] = recorddata_t{100, 200, 3};
    std::vector<UINT8> seed(GAMEDATA_MAXSIZE);
    seed.resize(G_WriteGameDataImage(seed.data(), seed.size()));
    std::ofstream out(std::filesystem::path(corpus) / "seed-gamedata", std::ios::binary);
    out.write(reinterpret_cast<const char *>(seed.data()), static_cast<std::streamsize>(seed.size()));
    G_ClearRecords();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<UINT8> copy(data, data + size);
  GameDataError error = GameDataError::none;
  if (G_ReadGameDataImage(copy.data(), copy.size(), &error)) {
    std::vector<UINT8> image(GAMEDATA_MAXSIZE);
    image.resize(G_WriteGameDataImage(image.data(), image.size()));
    if (image.empty() || !G_ReadGameDataImage(image.data(), image.size(), &error)) std::abort();
  } else if (error == GameDataError::none) {
    std::abort();
  }
  G_ClearRecords();
  return 0;
}
