// The sector tag chains as the level set-up builds them (bucket = the tag
// as an unsigned 16-bit number mod numsectors, each chain in ascending
// sector order), for tests that give sectors tags of their own: the tag
// search then finds them.
#pragma once

#include "r_defs.h"
#include "r_state.h"

namespace tagchains {

inline void Rebuild() {
  for (INT32 s = 0; s < numsectors; ++s) sectors[s].firsttag = sectors[s].nexttag = -1;
  for (INT32 s = numsectors - 1; s >= 0; --s) {
    const INT32 bucket = static_cast<UINT16>(sectors[s].tag) % numsectors;
    sectors[s].nexttag = sectors[bucket].firsttag;
    sectors[bucket].firsttag = s;
  }
}

inline void Tag(sector_t *sec, INT16 tag) {
  sec->tag = tag;
  Rebuild();
}

}  // namespace tagchains
