// Builds WAD lump files in memory from named lumps and writes them out.
//
// Used by the tests to make small fixtures and by the data set builder to
// package the game's own data. The layout is the plain one: the 12-byte
// header, then the lumps' data in the order they were added, then the
// directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wadwriter {

// The identification word written into the header. ZWAD files store every
// lump behind a 4-byte size word and may LZF-compress it.
enum class WadKind { IWAD, PWAD, SDLL, ZWAD };

// How a lump of a ZWAD is stored; ignored for the other kinds.
enum class Packing {
  Auto,    // LZF when that makes the lump smaller, else stored
  Stored,  // always stored (size word 0)
  Packed,  // always LZF, even when it does not shrink
};

struct Lump {
  std::string name;  // at most 8 characters, stored as given
  std::vector<std::uint8_t> data;
  Packing packing = Packing::Auto;
};

class WadWriter {
 public:
  explicit WadWriter(WadKind kind = WadKind::PWAD) : kind_(kind) {}

  // Appends a lump. Returns false (and adds nothing) for a name longer than
  // 8 characters or a lump too large for the format.
  bool add(std::string_view name, std::span<const std::uint8_t> data, Packing packing = Packing::Auto);
  bool add(std::string_view name, std::string_view text, Packing packing = Packing::Auto);
  // A lump of no data, such as a marker.
  bool addMarker(std::string_view name) { return add(name, std::string_view{}); }

  WadKind kind() const { return kind_; }
  const std::vector<Lump> &lumps() const { return lumps_; }

  // The whole file image.
  std::vector<std::uint8_t> build() const;
  // Writes the file image; false when the file cannot be written.
  bool write(const std::string &path) const;

 private:
  WadKind kind_;
  std::vector<Lump> lumps_;
};

// Offsets of the header fields and the size of one directory entry, for
// code that inspects or patches a built image.
inline constexpr std::size_t HEADER_SIZE = 12;
inline constexpr std::size_t NUM_LUMPS_OFFSET = 4;
inline constexpr std::size_t DIR_OFFSET_OFFSET = 8;
inline constexpr std::size_t DIR_ENTRY_SIZE = 16;

// Little-endian access to a built image.
std::uint32_t readLE32(std::span<const std::uint8_t> image, std::size_t offset);
void writeLE32(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value);

// LZF-compresses a block; empty when it does not fit in `limit` bytes.
std::vector<std::uint8_t> lzfPack(std::span<const std::uint8_t> data, std::size_t limit);

// Writes bytes to a file; false on failure.
bool writeFile(const std::string &path, std::span<const std::uint8_t> bytes);

}  // namespace wadwriter
