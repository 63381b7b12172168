// Songs: small tracker modules written by the builder, stored as the
// digital song lumps ("O_" + song name) of music.dta.
#pragma once

#include "common.h"

namespace qvr2data {

// One song as a four-channel tracker module. `looping` songs run on
// through their order list; the others are short jingles.
Bytes composeModule(const std::string &name, bool looping);

void addMusic(Build &build);

}  // namespace qvr2data
