// Runs KDF text the way a lump is run, and captures what it prints.
#pragma once

#include <cstdio>
#include <string>

#include "console_capture.h"
#include "d_main.h"
#include "kdf_internal.h"
#include "scratch_dir.h"
#include "z_zone.h"

namespace kdftest {

// The zone, and a home folder of this test process unless the test named
// one: a custom game data file named by the text is saved and read there.
inline void EnsureZone() {
  static const bool ready = [] {
    Z_Init();
    if (!qvr2home[0]) std::snprintf(qvr2home, sizeof qvr2home, "%s", scratch::Dir().c_str());
    return true;
  }();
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
