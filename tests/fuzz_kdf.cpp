// Fuzz target: arbitrary bytes as a KDF lump, through the line reader, the
// dispatcher, every block reader and the number expressions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kdf_internal.h"
#include "z_zone.h"

// Free-slot names and headers stay for the life of the program by design.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool initialised = (Z_Init(), true);
  (void)initialised;
  // A custom game data name may end the program by design; the run-time
  // rules (a warning that skips the block) are the ones fuzzed.
  static const bool runtime = (KDF_RunStartupCommands(), true);
  (void)runtime;

  std::vector<char> text(data, data + size);
  text.push_back('\0');
  kdffile_t f{text.data(), text.data(), size, 1};
  KDF_LoadFile(&f, 1);
  return 0;
}
