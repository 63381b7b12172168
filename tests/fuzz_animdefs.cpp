// Fuzz target: arbitrary bytes as an ANIMDEFS text lump, through the
// tokenizer and the definition reader. Whatever the text, it is refused
// with a message or gives definitions with names of at most 8 characters
// and speeds of at least 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "p_anim.h"
#include "z_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool initialised = (Z_Init(), true);
  (void)initialised;
  std::vector<animdef_t> defs;
  std::string error;
  const std::span<const char> text(reinterpret_cast<const char *>(data), size);
  if (!P_ReadANIMDEFSText(text, defs, &error)) {
    if (error.rfind("Error parsing ANIMDEFS lump: ", 0) != 0 || !defs.empty()) std::abort();
    return 0;
  }
  for (const animdef_t &d : defs) {
    if (std::strlen(d.startname) > 8 || std::strlen(d.endname) > 8) std::abort();
    if (d.speed < 1 || d.istexture > 1) std::abort();
  }
  return 0;
}
