// Loading and unloading lump files.
#include "w_wad.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "d_netfil.h"
#include "hardware/hw_glob.h"
#include "i_system.h"
#include "kdf_main.h"
#include "lua_script.h"
#include "m_aatree.h"
#include "m_bytes.h"
#include "m_fileio.h"
#include "md5.h"
#include "w_lzf.h"
#include "w_wad_internal.h"
#include "z_zone.h"

wadfile_t *wadfiles[MAX_WADFILES];
UINT16 numwadfiles;
char filenamebuf[MAX_WADPATH];
wadloaders_t wadloaders = {LUA_LoadLump, KDF_LoadLumpPwad};

namespace {

constexpr size_t HEADER_SIZE = 12;
constexpr size_t DIR_ENTRY_SIZE = 16;
constexpr size_t SIZE_WORD_SIZE = 4;
constexpr INT32 MAX_LUMPS = 0xFFFF;

// Every loaded file takes its name part plus a fixed overhead in the list
// of files a server sends to joining players, which has a fixed room.
constexpr size_t FILE_LIST_ROOM = 915;
constexpr size_t FILE_LIST_ENTRY_OVERHEAD = 22;

enum class FileType { Wad, Kdf, Lua };

FileType fileTypeOf(const char *path) {
  const size_t len = std::strlen(path);
  if (len < 4) return FileType::Wad;
  if (strcasecmp(path + len - 4, ".kdf") == 0) return FileType::Kdf;
  if (strcasecmp(path + len - 4, ".lua") == 0) return FileType::Lua;
  return FileType::Wad;
}

// Reads exactly `size` bytes at `offset`. On failure `why` gets the
// system's error text, or a plain one when the file just ended.
bool readAt(std::FILE *f, UINT64 offset, void *dest, size_t size, std::string &why) {
  errno = 0;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (size && std::fread(dest, 1, size, f) != size) {
    why = std::ferror(f) && errno ? std::strerror(errno) : "unexpected end of file";
    return false;
  }
  return true;
}

// Copies the name into filenamebuf and opens it, searching the usual
// places for its name part when the path does not open as given.
FileHandle openLumpFile(const char *filename) {
  std::strncpy(filenamebuf, filename, MAX_WADPATH - 1);
  filenamebuf[MAX_WADPATH - 1] = '\0';

  FileHandle handle(std::fopen(filenamebuf, "rb"));
  if (!handle) {
    nameonly(filenamebuf);
    if (findfile(filenamebuf, nullptr, true) != 1) {
      CONS_Alert(CONS_ERROR, "File %s not found.\n", filenamebuf);
      return nullptr;
    }
    handle.reset(std::fopen(filenamebuf, "rb"));
    if (!handle) {
      CONS_Alert(CONS_ERROR, "Can't open %s\n", filenamebuf);
      return nullptr;
    }
  }

  // A directory or device opens fine but is no lump file.
  struct stat st;
  if (fstat(fileno(handle.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    CONS_Alert(CONS_ERROR, "Can't open %s\n", filenamebuf);
    return nullptr;
  }
  return handle;
}


lumpinfo_t singleLump(const char *name, UINT64 filesize) {
  lumpinfo_t lump{};
  std::memcpy(lump.name, name, std::strlen(name));
  lump.size = static_cast<UINT32>(filesize);
  return lump;
}

void directoryCorrupted(const std::string &why) {
  CONS_Alert(CONS_ERROR, "Wadfile directory in %s is corrupted (%s)\n", filenamebuf, why.c_str());
}

void compressedFileCorrupted(const std::string &why) {
  CONS_Alert(CONS_ERROR, "corrupt compressed file: %s; maybe %s\n", filenamebuf, why.c_str());
}

std::string lumpLabel(const lumpinfo_t &lump) { return std::string("lump ") + lump.name; }

// Reads the size word in front of every lump of a ZWAD and checks that each
// packed lump really unpacks to the size it claims, so that a damaged file
// is refused now instead of failing when the lump is first read.
bool readPackedLumps(std::FILE *f, std::vector<lumpinfo_t> &lumps) {
  std::vector<UINT8> packed, unpacked;
  std::string why;
  for (lumpinfo_t &lump : lumps) {
    if (lump.disksize < SIZE_WORD_SIZE) {
      compressedFileCorrupted(lumpLabel(lump) + " is shorter than its size word");
      return false;
    }
    UINT8 word[SIZE_WORD_SIZE];
    if (!readAt(f, lump.position, word, sizeof word, why)) {
      compressedFileCorrupted(why);
      return false;
    }
    const UINT32 unpackedsize = M_ReadU32(word);
    lump.position += SIZE_WORD_SIZE;
    lump.disksize -= SIZE_WORD_SIZE;
    lump.compressed = unpackedsize != 0;
    lump.size = lump.compressed ? unpackedsize : lump.disksize;
    if (!lump.compressed) continue;

    if (!W_PackedSizePlausible(lump.disksize, lump.size)) {
      compressedFileCorrupted(lumpLabel(lump) + " claims an impossible unpacked size");
      return false;
    }
    packed.resize(lump.disksize);
    unpacked.resize(lump.size);
    if (!readAt(f, lump.position, packed.data(), packed.size(), why)) {
      compressedFileCorrupted(why);
      return false;
    }
    size_t got;
    if (W_UnpackLump(packed.data(), packed.size(), unpacked.data(), unpacked.size(), &got) != lzfresult_t::ok) {
      compressedFileCorrupted(lumpLabel(lump) + " holds invalid compressed data");
      return false;
    }
  }
  return true;
}

// Reads and checks the header and directory of a WAD file.
bool readWadDirectory(std::FILE *f, UINT64 filesize, std::vector<lumpinfo_t> &lumps) {
  std::string why;
  UINT8 header[HEADER_SIZE];
  if (!readAt(f, 0, header, sizeof header, why)) {
    CONS_Alert(CONS_ERROR, "Can't read wad header from %s because %s\n", filenamebuf, why.c_str());
    return false;
  }

  bool packed;
  if (std::memcmp(header, "ZWAD", 4) == 0) {
    packed = true;
  } else if (std::memcmp(header, "IWAD", 4) == 0 || std::memcmp(header, "PWAD", 4) == 0 ||
             std::memcmp(header, "SDLL", 4) == 0) {
    packed = false;
  } else {
    CONS_Alert(CONS_ERROR, "%s does not have a valid WAD header\n", filenamebuf);
    return false;
  }

  const auto count = static_cast<INT32>(M_ReadU32(header + 4));
  const auto diroffset = static_cast<INT32>(M_ReadU32(header + 8));
  if (count < 0) {
    directoryCorrupted("negative lump count");
    return false;
  }
  if (count > MAX_LUMPS) {
    directoryCorrupted("more than 65535 lumps");
    return false;
  }
  const UINT64 dirsize = static_cast<UINT64>(count) * DIR_ENTRY_SIZE;
  if (diroffset < 0 || static_cast<UINT64>(diroffset) + dirsize > filesize) {
    directoryCorrupted("the directory lies outside the file");
    return false;
  }

  std::vector<UINT8> directory(dirsize);
  if (!readAt(f, static_cast<UINT64>(diroffset), directory.data(), directory.size(), why)) {
    directoryCorrupted(why);
    return false;
  }

  lumps.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < lumps.size(); ++i) {
    const UINT8 *entry = directory.data() + i * DIR_ENTRY_SIZE;
    lumpinfo_t &lump = lumps[i];
    lump = {};
    lump.position = M_ReadU32(entry);
    lump.disksize = M_ReadU32(entry + 4);
    std::memcpy(lump.name, entry + 8, 8);
    lump.size = lump.disksize;
    // Empty lumps (markers) are never read, so only data must lie inside.
    if (lump.disksize && static_cast<UINT64>(lump.position) + lump.disksize > filesize) {
      directoryCorrupted(lumpLabel(lump) + " lies outside the file");
      return false;
    }
  }
  return !packed || readPackedLumps(f, lumps);
}

// The digest of the whole file, read through the file's own stream.
bool computeMD5(std::FILE *f, UINT8 digest[16], std::string &why) {
  CONS_Debug(DBG_SETUP, "Making MD5 for %s\n", filenamebuf);
  const tic_t start = I_GetTime();
  errno = 0;
  if (fseeko(f, 0, SEEK_SET) != 0 || md5_stream(f, digest) != 0) {
    why = errno ? std::strerror(errno) : "of a read error";
    return false;
  }
  CONS_Debug(DBG_SETUP, "MD5 calc for %s took %f seconds\n", filenamebuf,
             static_cast<double>(I_GetTime() - start) / TICRATE);
  return true;
}

bool alreadyLoaded(const UINT8 digest[16]) {
  for (UINT16 i = 0; i < numwadfiles; ++i)
    if (std::memcmp(wadfiles[i]->md5sum, digest, 16) == 0) return true;
  return false;
}

wadfile_t *makeWadfile(FileHandle handle, UINT64 filesize, const std::vector<lumpinfo_t> &lumps,
                       const UINT8 digest[16]) {
  auto *wad = static_cast<wadfile_t *>(Z_Calloc(sizeof(wadfile_t), ZT_STATIC, nullptr));
  wad->filename = Z_StrDup(filenamebuf);
  wad->numlumps = static_cast<UINT16>(lumps.size());
  wad->lumpinfo = static_cast<lumpinfo_t *>(Z_Malloc(lumps.size() * sizeof(lumpinfo_t), ZT_STATIC, nullptr));
  if (!lumps.empty()) std::memcpy(wad->lumpinfo, lumps.data(), lumps.size() * sizeof(lumpinfo_t));
  Z_Calloc(lumps.size() * sizeof(void *), ZT_STATIC, &wad->lumpcache);
  wad->patchcache = M_AATreeAlloc(AATREE_ZUSER);
  wad->handle = handle.release();
  wad->filesize = static_cast<UINT32>(filesize);
  std::memcpy(wad->md5sum, digest, 16);
  W_BuildNameIndex(wad);
  return wad;
}

// Runs the scripts and definitions a file carries: every "LUA_" lump, then
// every MAINCFG and every OBJCTCFG lump, each group in lump order.
void runFileScripts(UINT16 wadnum) {
  const wadfile_t *wad = wadfiles[wadnum];
  for (UINT16 i = 0; i < wad->numlumps; ++i)
    if (std::memcmp(wad->lumpinfo[i].name, "LUA_", 4) == 0) wadloaders.lua(wadnum, i);
  for (UINT16 i = 0; i < wad->numlumps; ++i) {
    if (std::strcmp(wad->lumpinfo[i].name, "MAINCFG") == 0) {
      CONS_Printf("Loading main config from %s\n", wad->filename);
      wadloaders.kdf(wadnum, i);
    }
  }
  for (UINT16 i = 0; i < wad->numlumps; ++i) {
    if (std::strcmp(wad->lumpinfo[i].name, "OBJCTCFG") == 0) {
      CONS_Printf("Loading object config from %s\n", wad->filename);
      wadloaders.kdf(wadnum, i);
    }
  }
}

// Frees an OpenGL patch record kept in a file's patch cache, with its
// picture; both are owned by slots that are about to go away.
void freePatchRecord(INT32, void *value) {
  auto *patch = static_cast<glpatch_t *>(value);
  if (!patch) return;
  HWR_FreePatchColormaps(patch);
  Z_Free(patch->mipmap.data);
  Z_Free(patch);
}

void closeWadfile(wadfile_t *wad) {
  std::fclose(wad->handle);
  // Cached copies are owned by slots of the cache array: free them first
  // so that no owner pointer is left pointing into freed memory.
  for (UINT16 i = 0; i < wad->numlumps; ++i) Z_Free(wad->lumpcache[i]);
  Z_Free(wad->lumpcache);
  if (wad->patchcache) {
    M_AATreeIterate(wad->patchcache, freePatchRecord);
    M_AATreeFree(wad->patchcache);
  }
  W_FreeNameIndex(wad);
  Z_Free(wad->lumpinfo);
  Z_Free(wad->filename);
  Z_Free(wad);
}

}  // namespace

bool fitsInFileList(const char *filename) {
  size_t total = nameonlylength(filename) + FILE_LIST_ENTRY_OVERHEAD;
  for (UINT16 i = 0; i < numwadfiles; ++i)
    total += nameonlylength(wadfiles[i]->filename) + FILE_LIST_ENTRY_OVERHEAD;
  return total <= FILE_LIST_ROOM;
}

UINT16 W_LoadWadFile(const char *filename) {
  if (numwadfiles >= MAX_WADFILES) {
    CONS_Alert(CONS_ERROR, "Maximum wad files reached\n");
    return LUMP_ABSENT;
  }

  FileHandle handle = openLumpFile(filename);
  if (!handle) return LUMP_ABSENT;

  if (!fitsInFileList(filenamebuf)) {
    CONS_Alert(CONS_ERROR, "Maximum wad files reached\n");
    return LUMP_ABSENT;
  }

  struct stat st;
  fstat(fileno(handle.get()), &st);
  const auto filesize = static_cast<UINT64>(st.st_size);
  if (filesize > UINT32_MAX) {
    CONS_Alert(CONS_ERROR, "%s is too large to be a lump file\n", filenamebuf);
    return LUMP_ABSENT;
  }

  std::vector<lumpinfo_t> lumps;
  switch (fileTypeOf(filenamebuf)) {
    case FileType::Kdf: lumps.push_back(singleLump("OBJCTCFG", filesize)); break;
    case FileType::Lua: lumps.push_back(singleLump("LUA_INIT", filesize)); break;
    case FileType::Wad:
      if (!readWadDirectory(handle.get(), filesize, lumps)) return LUMP_ABSENT;
      break;
  }

  UINT8 digest[16];
  std::string why;
  if (!computeMD5(handle.get(), digest, why)) {
    CONS_Alert(CONS_ERROR, "Can't read %s because %s\n", filenamebuf, why.c_str());
    return LUMP_ABSENT;
  }
  if (alreadyLoaded(digest)) {
    CONS_Alert(CONS_ERROR, "%s is already loaded\n", filenamebuf);
    return LUMP_ABSENT;
  }

  wadfile_t *wad = makeWadfile(std::move(handle), filesize, lumps, digest);
  CONS_Printf("Added file %s (%u lumps)\n", filenamebuf, static_cast<unsigned>(wad->numlumps));

  // Not counted yet: lookups across files must not see the new file while
  // its own scripts run; lookups within it already work.
  wadfiles[numwadfiles] = wad;
  runFileScripts(numwadfiles);

  W_ClearNameCache();
  ++numwadfiles;
  return wad->numlumps;
}

boolean W_InitMultipleFiles(const char *const *filenames) {
  numwadfiles = 0;
  boolean allloaded = true;
  for (; *filenames; ++filenames) {
    // The count tells success apart from a file of exactly 32767 lumps.
    const UINT16 before = numwadfiles;
    W_LoadWadFile(*filenames);
    if (numwadfiles == before) allloaded = false;
  }
  if (!numwadfiles) I_Error("W_InitMultipleFiles: no files found");
  return allloaded;
}

void W_Shutdown() {
  while (numwadfiles > 0) {
    --numwadfiles;
    closeWadfile(wadfiles[numwadfiles]);
    wadfiles[numwadfiles] = nullptr;
  }
  W_ClearNameCache();
}
