// Small sound and song lumps made in memory, and a lump file holding them,
// for the sound tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "w_wad.h"
#include "wadwriter.h"

namespace soundtest {

// The tests play through SDL's dummy audio driver unless told otherwise.
inline const bool HEADLESS_AUDIO = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes &b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void put32(Bytes &b, std::uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xFF);
}
inline void putText(Bytes &b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// An 8-bit sound lump: format 3, rate, a sample count (normally the number
// of samples given) and the samples.
inline Bytes format3(unsigned rate, const Bytes &samples, std::uint32_t claimed) {
  Bytes b;
  put16(b, 3);
  put16(b, rate);
  put32(b, claimed);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}
inline Bytes format3(unsigned rate, const Bytes &samples) {
  return format3(rate, samples, static_cast<std::uint32_t>(samples.size()));
}
inline Bytes format3(unsigned rate, std::size_t count, std::uint8_t value) {
  return format3(rate, Bytes(count, value));
}

// A RIFF WAVE file of 16-bit mono samples at 44100 Hz, all of one value,
// optionally followed by a chunk of free text (where song tags live).
inline Bytes wave(std::size_t frames, std::int16_t value = 1000, std::string_view text = {}) {
  Bytes fmt, b;
  put16(fmt, 1);      // PCM
  put16(fmt, 1);      // mono
  put32(fmt, 44100);  // rate
  put32(fmt, 88200);  // bytes per second
  put16(fmt, 2);      // block
  put16(fmt, 16);     // bits
  const std::size_t textchunk = text.empty() ? 0 : 8 + text.size() + (text.size() & 1);
  putText(b, "RIFF");
  put32(b, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + frames * 2 + textchunk));
  putText(b, "WAVEfmt ");
  put32(b, static_cast<std::uint32_t>(fmt.size()));
  b.insert(b.end(), fmt.begin(), fmt.end());
  putText(b, "data");
  put32(b, static_cast<std::uint32_t>(frames * 2));
  for (std::size_t i = 0; i < frames; i++) put16(b, static_cast<std::uint16_t>(value));
  if (!text.empty()) {
    putText(b, "note");
    put32(b, static_cast<std::uint32_t>(text.size()));
    putText(b, text);
    if (text.size() & 1) b.push_back(0);
  }
  return b;
}

// Writes the lumps to a lump file in a fresh directory and loads it as the
// only file; unloads and removes it on destruction.
class LumpFile {
 public:
  explicit LumpFile(const wadwriter::WadWriter &wad) {
    char pattern[] = "/tmp/qvr2-soundtest-XXXXXX";
    if (!mkdtemp(pattern)) ADD_FAILURE() << "no temporary directory";
    dir_ = pattern;
    const std::string path = (dir_ / "sounds.wad").string();
    EXPECT_TRUE(wad.write(path));
    const char *files[] = {path.c_str(), nullptr};
    EXPECT_TRUE(W_InitMultipleFiles(files));
  }
  ~LumpFile() {
    W_Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LumpFile(const LumpFile &) = delete;
  LumpFile &operator=(const LumpFile &) = delete;

 private:
  std::filesystem::path dir_;
};

}  // namespace soundtest
