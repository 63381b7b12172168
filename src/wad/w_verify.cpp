// Checks on lump files: the digest of a main data file, and whether an
// add-on changes only things that may be changed freely.
#include <cstring>
#include <memory>
#include <string_view>

#include "d_netfil.h"
#include "i_system.h"
#include "m_bytes.h"
#include "m_fileio.h"
#include "w_wad_internal.h"

namespace {

// 32 hexadecimal digits, high digit first; false for anything else.
bool parseDigest(const char *text, UINT8 digest[16]) {
  for (int i = 0; i < 16; ++i) {
    const int hi = M_HexDigit(text[2 * i]);
    const int lo = hi < 0 ? -1 : M_HexDigit(text[2 * i + 1]);
    if (lo < 0) return false;
    digest[i] = static_cast<UINT8>(hi << 4 | lo);
  }
  return text[32] == '\0';
}

bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && strcasecmp(text.data() + text.size() - tail.size(), tail.data()) == 0;
}

// Name prefixes of lumps that may be replaced freely: music, sounds,
// palettes, colormaps and the end text, each compared over its length.
struct FreePrefix {
  const char *prefix;
  size_t length;
};
constexpr FreePrefix FREE_PREFIXES[] = {
    {"D_", 2}, {"O_", 2}, {"DS", 2}, {"ENDTEXT", 6}, {"PLAYPAL", 7}, {"COLORMAP", 8}, {"PAL", 3}, {"CLM", 3},
};

bool isFreeLump(const char *name) {
  for (const FreePrefix &p : FREE_PREFIXES)
    if (std::strncmp(name, p.prefix, p.length) == 0) return true;
  return false;
}

}  // namespace

void W_VerifyFileMD5(UINT16 wadfilenum, const char *matchmd5) {
  if (wadfilenum >= MAX_WADFILES || !wadfiles[wadfilenum]) return;
  const wadfile_t *wad = wadfiles[wadfilenum];

  UINT8 wanted[16];
  if (parseDigest(matchmd5, wanted) && std::memcmp(wanted, wad->md5sum, 16) == 0) return;

  char found[33];
  for (int i = 0; i < 16; ++i) std::snprintf(found + 2 * i, 3, "%02x", wad->md5sum[i]);
  I_Error("File is corrupt or has been modified: %s (found md5: %s, wanted: %s)\n", wad->filename, found, matchmd5);
}

INT32 W_VerifyNMUSlumps(const char *filename) {
  std::strncpy(filenamebuf, filename, MAX_WADPATH - 1);
  filenamebuf[MAX_WADPATH - 1] = '\0';
  FileHandle handle(std::fopen(filenamebuf, "rb"));
  if (!handle) {
    nameonly(filenamebuf);
    if (findfile(filenamebuf, nullptr, true) != 1) return -1;
    handle.reset(std::fopen(filenamebuf, "rb"));
    if (!handle) return -1;
  }
  if (endsWithIgnoringCase(filenamebuf, ".kdf") || endsWithIgnoringCase(filenamebuf, ".lua")) return 0;

  // A file too short for a header is as unreadable as a missing one.
  UINT8 header[12];
  if (std::fread(header, 1, sizeof header, handle.get()) != sizeof header) return -1;
  const auto count = static_cast<INT32>(M_ReadU32(header + 4));
  const auto diroffset = static_cast<INT32>(M_ReadU32(header + 8));
  if (count <= 32766 && std::memcmp(header, "IWAD", 4) != 0 && std::memcmp(header, "PWAD", 4) != 0 &&
      std::memcmp(header, "SDLL", 4) != 0 && std::memcmp(header, "ZWAD", 4) != 0)
    return 1;

  if (std::fseek(handle.get(), diroffset, SEEK_SET) != 0) return 0;
  if (count == 0) return 1;

  for (INT32 i = 0; i < count; ++i) {
    UINT8 entry[16];
    if (std::fread(entry, 1, sizeof entry, handle.get()) != sizeof entry) return -1;
    if (M_ReadU32(entry + 4) == 0) continue;
    char name[9] = {};
    std::memcpy(name, entry + 8, 8);
    if (!isFreeLump(name)) return 0;
  }
  return 1;
}
