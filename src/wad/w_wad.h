// Lump files: WAD files (a directory of named blobs, "lumps") and the two
// single-lump text formats, ".kdf" definitions and ".lua" scripts.
//
// Up to 48 files are loaded; each stays open for reading for the life of
// the program. Lookups by name search the newest file first. A lump is
// addressed either by a lumpnum_t (file number in the high 16 bits, index
// in the low 16) or by a file number and an index ("Pwad" forms).
#pragma once

#include <cstddef>
#include <cstdio>

#include "qtypes.h"

struct aatree_t;

using lumpnum_t = INT32;
// A lookup across files that found nothing.
inline constexpr lumpnum_t LUMPERROR = -1;

inline constexpr UINT16 MAX_WADFILES = 48;
// Result of the per-file lookups (and of a refused W_LoadWadFile) when
// there is no such lump; lookups across files give -1 instead.
inline constexpr UINT16 LUMP_ABSENT = 0x7FFF;
inline constexpr size_t MAX_WADPATH = 4096;

inline constexpr UINT16 WADFILENUM(lumpnum_t lump) { return static_cast<UINT16>(static_cast<UINT32>(lump) >> 16); }
inline constexpr UINT16 LUMPNUM(lumpnum_t lump) { return static_cast<UINT16>(static_cast<UINT32>(lump) & 0xFFFF); }
inline constexpr lumpnum_t MAKELUMPNUM(UINT16 wad, UINT16 lump) {
  return static_cast<lumpnum_t>((static_cast<UINT32>(wad) << 16) | lump);
}

struct lumpinfo_t {
  UINT32 position;  // file offset of the data (in a ZWAD: after the size word)
  UINT32 disksize;  // bytes of data in the file (in a ZWAD: without the size word)
  char name[9];     // the 8-byte name and a NUL
  UINT32 size;      // unpacked size
  int compressed;   // 1 when the data is LZF-packed
};

struct wadfile_t {
  char *filename;        // path as opened
  lumpinfo_t *lumpinfo;  // the directory, numlumps entries
  void **lumpcache;      // owner slot of each lump's cached copy
  aatree_t *patchcache;  // OpenGL patch records by lump index
  UINT16 numlumps;
  FILE *handle;          // open from load to shutdown
  UINT32 filesize;
  UINT8 md5sum[16];
  // Its definition lumps between TX_START and TX_END have run: the texture
  // table is rebuilt for every file added, its definitions run only once.
  boolean texturedefsrun;

  // The name index of the lookups (see w_wad_internal.h).
  UINT16 *nameorder;
  UINT32 *namehash;
  UINT32 namehashmask;
};

extern wadfile_t *wadfiles[MAX_WADFILES];
extern UINT16 numwadfiles;

// Files.
boolean W_InitMultipleFiles(const char *const *filenames);
UINT16 W_LoadWadFile(const char *filename);
void W_VerifyFileMD5(UINT16 wadfilenum, const char *matchmd5);
INT32 W_VerifyNMUSlumps(const char *filename);
// The file's name still fits the file list a server sends its joiners.
bool fitsInFileList(const char *filename);
void W_Shutdown();

// Lookup.
UINT16 W_CheckNumForNamePwad(const char *name, UINT16 wad, UINT16 startlump);
lumpnum_t W_CheckNumForName(const char *name);
lumpnum_t W_GetNumForName(const char *name);
boolean W_LumpExists(const char *name);
const char *W_CheckNameForNumPwad(UINT16 wad, UINT16 lump);
const char *W_CheckNameForNum(lumpnum_t lumpnum);
boolean TestValidLump(UINT16 wad, UINT16 lump);

// Reading.
size_t W_LumpLengthPwad(UINT16 wad, UINT16 lump);
size_t W_LumpLength(lumpnum_t lumpnum);
size_t W_ReadLumpHeaderPwad(UINT16 wad, UINT16 lump, void *dest, size_t size, size_t offset);
size_t W_ReadLumpHeader(lumpnum_t lumpnum, void *dest, size_t size, size_t offset);
void W_ReadLumpPwad(UINT16 wad, UINT16 lump, void *dest);
void W_ReadLump(lumpnum_t lumpnum, void *dest);
size_t W_RawReadLumpHeader(UINT16 wad, UINT16 lump, void *dest, size_t size, size_t offset);

// Caching in zone memory under the caller's tag.
void *W_CacheLumpNumPwad(UINT16 wad, UINT16 lump, INT32 tag);
void *W_CacheLumpNum(lumpnum_t lumpnum, INT32 tag);
void *W_CacheLumpName(const char *name, INT32 tag);
void *W_CacheLumpNumForce(lumpnum_t lumpnum, INT32 tag);
boolean W_IsLumpCached(lumpnum_t lumpnum, void *ptr);
void *W_CachePatchNum(lumpnum_t lumpnum, INT32 tag);
void *W_CachePatchName(const char *name, INT32 tag);
void W_UnlockCachedPatch(void *patch);

// The loaders run for the script and definition lumps of a file as it is
// added: LUA_LoadLump and KDF_LoadLumpPwad (replaceable for tests).
struct wadloaders_t {
  void (*lua)(UINT16 wad, UINT16 lump);
  void (*kdf)(UINT16 wad, UINT16 lump);
};
extern wadloaders_t wadloaders;
