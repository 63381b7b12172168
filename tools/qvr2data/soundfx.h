// Sound effects: a short synthesised lump ("DS" + name) for every built-in
// row of the sound table.
#pragma once

#include "common.h"

namespace qvr2data {

// Sample rate of the synthesised sounds; the mixer repeats each sample four
// times on its way to 44100 Hz.
inline constexpr int SOUND_RATE = 11025;

void addSounds(Build &build);

}  // namespace qvr2data
