// Shared pieces of the data set builder: byte buffers, lumps, the data
// files being assembled, little-endian writers, a seeded random generator
// and the error path.
//
// Everything the builder makes must come out byte for byte the same on
// every run and every machine: no clocks, no addresses, no unordered
// containers in output order, no floating point whose rounding could
// differ (colour maths is done in integers).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qvr2data {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Lump {
  std::string name;  // stored upper case, at most 8 characters
  Bytes data;
};

// One output lump file.
struct DataFile {
  std::string filename;  // "qvr2.wad", "zones.dta", ...
  std::vector<Lump> lumps;

  void add(std::string_view name, Bytes data);
  void add(std::string_view name, std::string_view text);
  // Keeps the name's case: sprite frames past 'Z' use the characters after
  // it, lower-case letters included, and the frame is read from the name.
  void addExact(std::string_view name, Bytes data);
  void marker(std::string_view name) { add(name, Bytes{}); }
  const Lump *find(std::string_view name) const;
};

// Everything the families of lumps read and fill.
struct Build {
  fs::path content;  // the text sources (tools/qvr2data/content)
  fs::path root;     // the source tree, for the game's own tables
  fs::path work;     // scratch directory for the node builder
  std::string zdbsp; // node builder program

  DataFile mainwad{"qvr2.wad", {}};  // palettes, maps, fonts, textures, flats, sounds
  DataFile zones{"zones.dta", {}};   // levels and their headers
  DataFile player{"player.dta", {}}; // the player's sprites
  DataFile rings{"rings.dta", {}};   // ring, monitor and other item sprites
  DataFile patch{"patch.dta", {}};   // menu, HUD and screen pictures
  DataFile music{"music.dta", {}};   // songs only
};

// Stops the builder with a message on standard error (exit code 1).
[[noreturn]] void fail(const std::string &message);

// Reads a whole text source; fails when it cannot.
std::string readText(const fs::path &path);

// Splits on blanks (spaces and tabs); text after '#' is a comment.
std::vector<std::string> words(std::string_view line);

// Parses a whole decimal integer (optionally signed); fails with the
// context text when the word is not one.
long parseInt(std::string_view word, const std::string &context);

inline void put8(Bytes &b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void put16(Bytes &b, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  b.push_back(static_cast<std::uint8_t>(u & 0xFF));
  b.push_back(static_cast<std::uint8_t>(u >> 8));
}
inline void put32(Bytes &b, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
// A name field of n bytes, padded with NULs (not terminated when full).
void putName(Bytes &b, std::string_view name, std::size_t n = 8);

inline void set16(Bytes &b, std::size_t at, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}
inline void set32(Bytes &b, std::size_t at, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
inline int get16s(const Bytes &b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}
inline unsigned get16(const Bytes &b, std::size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); }
inline std::uint32_t get32(const Bytes &b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A small seeded generator (SplitMix64): the same seed gives the same art
// everywhere. Each picture seeds its own so that adding one does not change
// the others.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  static Rng forName(std::string_view name);
  std::uint64_t next();
  // 0 .. n-1 (n > 0).
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // lo .. hi inclusive.
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }

 private:
  std::uint64_t state_;
};

}  // namespace qvr2data
