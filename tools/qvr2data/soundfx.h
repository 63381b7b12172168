// Sound effects: a short synthesised lump ("DS" + name) for every built-in
// row of the sound table.
#pragma once

#include "common.h"

namespace qvr2data {

// Sample rate of the synthesised sounds; the mixer repeats each sample four
// times on its way to 44100 Hz.
inline constexpr int SOUND_RATE = 11025;

// The loudest any sample strays from silence (128), out of 127: about
// 10 dB of headroom, so that the several voices a busy moment plays at
// once (a spin dash charging while rings are taken) add up without
// reaching full scale.
inline constexpr int SOUND_PEAK = 40;

void addSounds(Build &build);

}  // namespace qvr2data
