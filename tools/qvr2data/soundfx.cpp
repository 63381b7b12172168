// Synthesised sound effects in the engine's own sound lump form: format
// word 3, the sample rate, the sample count, then 8-bit unsigned samples
// (128 silent).
//
// Each sound is one of a few voices (a pitch sweep, a noise burst, a blip,
// a rising arpeggio) picked and tuned from its name, so that every row
// sounds different and the same name always gives the same bytes. All of
// it is integer arithmetic: a 32-bit phase accumulator for the pitch and a
// linear fade for the volume.
#include "soundfx.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "sounds.h"  // the engine's sound table
#include "wadwriter.h"

namespace qvr2data {

namespace {

enum class Voice { Sweep, Noise, Blip, Arpeggio };

struct Recipe {
  Voice voice;
  int startHz, endHz;  // pitch at the start and at the end
  int samples;
  int volume;  // loudness, 1..127, scaled into the headroom below
};

// A 32-bit phase step for a pitch at the sound rate.
std::uint32_t phaseStep(int hz) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(hz) << 32) / SOUND_RATE);
}

// A square wave softened into a trapezoid, so the tone is less harsh.
int wave(std::uint32_t phase) {
  const int p = static_cast<int>(phase >> 24);  // 0..255
  const int tri = p < 128 ? p * 2 - 128 : 383 - p * 2;  // -128..127
  return std::clamp(tri * 2, -128, 127);
}

Recipe recipeFor(const std::string &name) {
  Rng rng = Rng::forName(name);
  auto starts = [&](const char *prefix) { return name.rfind(prefix, 0) == 0; };
  if (starts("jing")) return {Voice::Arpeggio, rng.range(330, 660), 0, SOUND_RATE, 90};
  if (starts("altdi") || starts("altow")) {
    const int hz = rng.range(300, 600);
    return {Voice::Sweep, hz, hz / 3, SOUND_RATE / 3, 100};
  }
  if (starts("victr")) return {Voice::Arpeggio, rng.range(400, 700), 0, SOUND_RATE / 2, 90};
  switch (rng.below(4)) {
    case 0: {
      const int a = rng.range(200, 1400), b = rng.range(200, 1400);
      return {Voice::Sweep, a, b, rng.range(SOUND_RATE / 12, SOUND_RATE / 4), 96};
    }
    case 1:
      return {Voice::Noise, rng.range(1000, 8000), 0, rng.range(SOUND_RATE / 16, SOUND_RATE / 4), 80};
    case 2: {
      const int hz = rng.range(600, 2000);
      return {Voice::Blip, hz, hz, rng.range(SOUND_RATE / 30, SOUND_RATE / 10), 90};
    }
    default:
      return {Voice::Arpeggio, rng.range(300, 900), 0, rng.range(SOUND_RATE / 6, SOUND_RATE / 3), 84};
  }
}

Bytes synthesise(const std::string &name) {
  const Recipe r = recipeFor(name);
  Rng noise = Rng::forName("noise:" + name);
  Bytes lump;
  put16(lump, 3);
  put16(lump, SOUND_RATE);
  put32(lump, r.samples);
  std::uint32_t phase = 0;
  int held = 0, noiseValue = 0;
  // Four notes of a major chord climbing, for the arpeggio voice.
  constexpr int CHORD[4][2] = {{1, 1}, {5, 4}, {3, 2}, {2, 1}};  // ratios
  for (int i = 0; i < r.samples; ++i) {
    // Linear fade out over the last three quarters; a short attack.
    const int attack = std::min(i, 32) * 4;  // 0..128
    const int remaining = r.samples - i;
    const int fade = std::min(128, remaining * 128 * 4 / (3 * r.samples) + 1);
    const int amp = r.volume * std::min(attack, fade) / 128;
    int s = 0;
    switch (r.voice) {
      case Voice::Sweep: {
        const int hz = r.startHz + static_cast<int>(static_cast<long long>(r.endHz - r.startHz) * i / r.samples);
        phase += phaseStep(std::max(hz, 20));
        s = wave(phase);
        break;
      }
      case Voice::Noise: {
        // Sample-and-hold noise: a new random level every few samples
        // gives the burst its colour.
        if (held-- <= 0) {
          noiseValue = noise.range(-128, 127);
          held = SOUND_RATE / r.startHz;
        }
        s = noiseValue;
        break;
      }
      case Voice::Blip:
        phase += phaseStep(r.startHz);
        s = (phase >> 31) ? 127 : -128;
        break;
      case Voice::Arpeggio: {
        const int note = std::min(3, i * 4 / r.samples);
        phase += phaseStep(r.startHz * CHORD[note][0] / CHORD[note][1]);
        s = wave(phase);
        break;
      }
    }
    put8(lump, static_cast<unsigned>(128 + s * amp * SOUND_PEAK / (128 * 127)));
  }
  return lump;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void addSounds(Build &build) {
  // Row 0 is the "no sound" row and is never played.
  for (int i = 1; i < sfx_freeslot0; ++i) {
    const char *name = S_sfx[i].name;
    if (!name || !*name) continue;
    build.mainwad.add("DS" + upper(name), synthesise(name));
  }
  // The built-in rows after the run-time slots.
  for (int i = sfx_lastfreeslot + 1; i < NUMSFX; ++i) build.mainwad.add("DS" + upper(S_sfx[i].name), synthesise(S_sfx[i].name));
}

}  // namespace qvr2data
