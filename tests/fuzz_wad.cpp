// Fuzzes the lump-file loader with arbitrary file contents. Whatever the
// bytes, a file is either refused with a message or loaded; a loaded file's
// lumps all read back within their sizes and are found by their names.
// Any fatal error, crash or sanitizer report is a finding.
//
// With QVR2_FUZZ_CORPUS set to an empty directory, the harness first fills
// it with a few valid files made by the WAD writer as seeds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

using wadwriter::Packing;
using wadwriter::WadKind;
using wadwriter::WadWriter;

std::string scratchPath;

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_wad: %s\n", what);
    std::abort();
  }
}

void writeSeeds(const std::filesystem::path &dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) return;

  const std::string text = "ring ring ring monitor monitor spring spring spring";
  WadWriter plain(WadKind::PWAD);
  plain.addMarker("S_START");
  plain.add("SPRA0", text);
  plain.addMarker("S_END");
  plain.add("PLAYPAL", std::string(48, '\x10'));

  WadWriter packed(WadKind::ZWAD);
  packed.add("PACKED", text + text + text, Packing::Packed);
  packed.add("STORED", std::string_view("stored"), Packing::Stored);
  packed.addMarker("MAP01");

  WadWriter empty(WadKind::IWAD);

  plain.write((dir / "plain.wad").string());
  packed.write((dir / "packed.wad").string());
  empty.write((dir / "empty.wad").string());
}

bool isSearchable(const char *name) {
  // Lookups upper-case the searched name and compare all 8 bytes, so only
  // upper-case names without bytes after their NUL can be found by name.
  bool ended = false;
  for (int i = 0; i < 8; ++i) {
    if (!name[i]) ended = true;
    else if (ended || (name[i] >= 'a' && name[i] <= 'z')) return false;
  }
  return true;
}

void exerciseLoadedFile(UINT16 wadnum) {
  const wadfile_t *wad = wadfiles[wadnum];
  std::vector<UINT8> buffer;
  for (UINT16 i = 0; i < wad->numlumps; ++i) {
    const size_t length = W_LumpLengthPwad(wadnum, i);
    buffer.assign(length + 1, 0xA5);
    check(W_ReadLumpHeaderPwad(wadnum, i, buffer.data(), 0, 0) <= length, "read more than the lump");
    check(buffer[length] == 0xA5, "wrote past the lump");
    check(W_ReadLumpHeaderPwad(wadnum, i, buffer.data(), 8, length / 2) <= 8, "partial read too long");

    void *cached = W_CacheLumpNumPwad(wadnum, i, ZT_PURGABLE);
    check(W_IsLumpCached(MAKELUMPNUM(wadnum, i), cached), "cached copy not recorded");

    const char *name = wad->lumpinfo[i].name;
    if (isSearchable(name)) {
      const UINT16 found = W_CheckNumForNamePwad(name, wadnum, 0);
      check(found <= i, "lookup missed the lump");
      check(found == LUMP_ABSENT || std::memcmp(wad->lumpinfo[found].name, name, 8) == 0, "lookup found another name");
    }
  }
  Z_FreeTags(ZT_PURGABLE, INT32_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) writeSeeds(corpus);

  // The input is rewritten for every run: keep it in memory-backed storage
  // where there is some, as truncating a file on disk can wait for the disk.
  for (const char *dir : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(dir) + "/qvr2-fuzz-wad-XXXXXX.wad";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) continue;
    close(fd);
    scratchPath = pattern;
    break;
  }
  check(!scratchPath.empty(), "cannot make a scratch file");
  std::atexit([] { std::remove(scratchPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  check(wadwriter::writeFile(scratchPath, {data, size}), "cannot write the scratch file");
  const UINT16 before = numwadfiles;
  W_LoadWadFile(scratchPath.c_str());
  if (numwadfiles > before) exerciseLoadedFile(before);
  W_Shutdown();
  return 0;
}
