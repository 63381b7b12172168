/*
 * Collects named lumps in memory and lays them out as one WAD image. Adding a lump only copies it
 * into the list; encoding waits until the image is built, when each lump's stored bytes are
 * appended and a directory entry notes their offset and size. The directory goes last, and the
 * header is filled in once the lump count and directory position are known. Writing to disk
 * rebuilds the image from the list each time.
 */
#include "wadwriter.h"

#include <cstdio>
#include <limits>
#include <memory>

#include <lzf.h>

namespace wadwriter {

namespace {

constexpr std::uint64_t MAX_FILE_SIZE = std::numeric_limits<std::int32_t>::max();

const char *identification(WadKind kind) {
  switch (kind) {
    case WadKind::IWAD: return "IWAD";
    case WadKind::PWAD: return "PWAD";
    case WadKind::SDLL: return "SDLL";
    case WadKind::ZWAD: return "ZWAD";
  }
  return "PWAD";
}

// Lowest byte first whatever the host's byte order: 0x0102 gives 02 01 00 00.
void appendLE32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The bytes a lump occupies in the file: as given, or in a ZWAD behind the
// size word (0 for stored data, else the unpacked length).
std::vector<std::uint8_t> encodeLump(WadKind kind, const Lump &lump) {
  if (kind != WadKind::ZWAD) return lump.data;

  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> packed;
  // An empty lump skips packing, since its size minus 1 would wrap round; in a ZWAD it becomes
  // just a zero size word. For 100 bytes the limit is 170 when Packed and 99 when Auto.
  if (lump.packing != Packing::Stored && !lump.data.empty()) {
    // Packed lumps may grow a little; Auto only keeps a real gain.
    const std::size_t limit = lump.packing == Packing::Packed ? lump.data.size() + lump.data.size() / 16 + 64
                                                              : lump.data.size() - 1;
    packed = lzfPack(lump.data, limit);
  }
  // Empty also means that the packed form did not fit the limit, so the data is stored instead.
  if (packed.empty()) {
    appendLE32(out, 0);
    out.insert(out.end(), lump.data.begin(), lump.data.end());
  } else {
    appendLE32(out, static_cast<std::uint32_t>(lump.data.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace

// Duplicate names are kept as separate lumps, in the order added.
bool WadWriter::add(std::string_view name, std::span<const std::uint8_t> data, Packing packing) {
  if (name.size() > 8 || data.size() > MAX_FILE_SIZE) return false;
  lumps_.push_back(Lump{std::string(name), std::vector<std::uint8_t>(data.begin(), data.end()), packing});
  return true;
}

bool WadWriter::add(std::string_view name, std::string_view text, Packing packing) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
  return add(name, std::span<const std::uint8_t>(bytes, text.size()), packing);
}

std::vector<std::uint8_t> WadWriter::build() const {
  std::vector<std::uint8_t> image(HEADER_SIZE, 0);
  std::vector<std::uint8_t> directory;
  directory.reserve(lumps_.size() * DIR_ENTRY_SIZE);

  for (const Lump &lump : lumps_) {
    const std::vector<std::uint8_t> stored = encodeLump(kind_, lump);
    // Taken before the lump is appended, so it is the lump's start: PWAD lumps of 5 and 3 bytes
    // get offsets 12 and 17, and the directory starts at 20.
    appendLE32(directory, static_cast<std::uint32_t>(image.size()));
    appendLE32(directory, static_cast<std::uint32_t>(stored.size()));
    // Short names are padded with zeros; one of 8 characters has no terminator.
    char name[8] = {};
    lump.name.copy(name, sizeof name);
    directory.insert(directory.end(), name, name + sizeof name);
    image.insert(image.end(), stored.begin(), stored.end());
  }

  const char *id = identification(kind_);
  image[0] = static_cast<std::uint8_t>(id[0]);
  image[1] = static_cast<std::uint8_t>(id[1]);
  image[2] = static_cast<std::uint8_t>(id[2]);
  image[3] = static_cast<std::uint8_t>(id[3]);
  writeLE32(image, NUM_LUMPS_OFFSET, static_cast<std::uint32_t>(lumps_.size()));
  // Must come before the directory is appended, while the image's size is still the directory's
  // offset.
  writeLE32(image, DIR_OFFSET_OFFSET, static_cast<std::uint32_t>(image.size()));
  image.insert(image.end(), directory.begin(), directory.end());
  return image;
}

bool WadWriter::write(const std::string &path) const { return writeFile(path, build()); }

// The caller must keep offset + 4 within the image.
std::uint32_t readLE32(std::span<const std::uint8_t> image, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(image[offset + i]) << (8 * i);
  return value;
}

void writeLE32(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> lzfPack(std::span<const std::uint8_t> data, std::size_t limit) {
  if (data.empty() || limit == 0) return {};
  std::vector<std::uint8_t> out(limit);
  const unsigned int n = lzf_compress(data.data(), static_cast<unsigned int>(data.size()), out.data(),
                                      static_cast<unsigned int>(limit));
  // lzf_compress returns 0 when the output does not fit, which leaves the vector empty.
  out.resize(n);
  return out;
}

bool writeFile(const std::string &path, std::span<const std::uint8_t> bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  // Closed by hand because buffered bytes may fail to reach the disk only now; release() keeps the
  // pointer from closing the file twice.
  return std::fclose(file.release()) == 0;
}

}  // namespace wadwriter
