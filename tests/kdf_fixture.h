// Runs KDF text the way a lump is run, and captures what it prints.
#pragma once

#include <string>

#include "console_capture.h"
#include "kdf_local.h"
#include "z_zone.h"

namespace kdftest {

inline void EnsureZone() {
  static const bool ready = (Z_Init(), true);
  (void)ready;
}

// Reads the text as one KDF lump of file wad; gives the console output.
inline std::string RunKdf(const std::string &text, UINT16 wad = 0) {
  EnsureZone();
  std::string copy = text;
  return consolecapture::Capture([&] {
    kdffile_t f{copy.data(), copy.data(), copy.size(), wad};
    KDF_LoadFile(&f, wad);
  });
}

inline bool Has(const std::string &out, const std::string &what) { return out.find(what) != std::string::npos; }

}  // namespace kdftest
