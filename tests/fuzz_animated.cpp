// Fuzz target: arbitrary bytes as an ANIMATED lump. Whatever the bytes, the
// reader either refuses them with a reason or returns records whose names
// are NUL-terminated and whose speeds are at least 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "p_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<animdef_t> defs;
  std::string error;
  if (!P_ReadANIMATEDLump(std::span<const UINT8>(data, size), defs, &error)) {
    if (error.empty() || !defs.empty()) std::abort();
    return 0;
  }
  if (defs.size() > size / ANIMATED_RECORD_SIZE) std::abort();
  for (const animdef_t &d : defs) {
    if (std::memchr(d.startname, 0, sizeof d.startname) == nullptr) std::abort();
    if (std::memchr(d.endname, 0, sizeof d.endname) == nullptr) std::abort();
    if (d.speed < 1 || d.istexture == ANIMDEF_END) std::abort();
  }
  return 0;
}
