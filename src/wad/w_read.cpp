// Reading lumps, unpacking LZF-packed ones, and caching whole lumps and
// patches in zone memory.
#include <sys/types.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/hw_glob.h"
#include "i_system.h"
#include "i_video.h"
#include "w_lzf.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Gives null for a file or lump out of range, so callers need just one test before touching the
// entry. The pointer leads into the file's own lump table and must not be freed.
const lumpinfo_t *lumpInfo(UINT16 wad, UINT16 lump) {
  return TestValidLump(wad, lump) ? &wadfiles[wad]->lumpinfo[lump] : nullptr;
}

// A packed lump is unpacked whole, even when only part of it is wanted.
size_t readPackedLump(UINT16 wad, UINT16 lump, const lumpinfo_t &info, void *dest, size_t size, size_t offset) {
  // `disksize` counts the bytes stored in the file, `size` the bytes after unpacking; the two
  // buffers must not be mixed up.
  std::vector<UINT8> packed(info.disksize);
  if (W_RawReadLumpHeader(wad, lump, packed.data(), packed.size(), 0) < packed.size())
    I_Error("wad %d, lump %d: cannot read compressed data", wad, lump);

  std::vector<UINT8> unpacked(info.size);
  size_t got;
  // The failing cases have no break: they depend on I_Error not returning. A wrong length is
  // refused even if the wanted part was unpacked.
  switch (W_UnpackLump(packed.data(), packed.size(), unpacked.data(), unpacked.size(), &got)) {
    case lzfresult_t::ok: break;
    case lzfresult_t::toobig:
      I_Error("wad %d, lump %d: compressed data too big (bigger than %s)", wad, lump,
              std::to_string(info.size).c_str());
    case lzfresult_t::invalid: I_Error("wad %d, lump %d: invalid compressed data", wad, lump);
    case lzfresult_t::wrongsize:
      I_Error("wad %d, lump %d: decompressed to wrong number of bytes (expected %s, got %s)", wad, lump,
              std::to_string(info.size).c_str(), std::to_string(got).c_str());
  }
  // The caller has already cut `size` to the lump's end, so offset + size stays within `unpacked`.
  std::memcpy(dest, unpacked.data() + offset, size);
  return size;
}

// Reads the whole lump into a block of its length; a lump the file no
// longer fully holds leaves zeros rather than stale memory.
void readWholeLump(UINT16 wad, UINT16 lump, void *dest, size_t length) {
  const size_t got = W_ReadLumpHeaderPwad(wad, lump, dest, 0, 0);
  // With a length of 100 and 60 bytes read, the last 40 are cleared. This concerns plain lumps; a
  // short read of a packed one ends in I_Error.
  if (got < length) std::memset(static_cast<UINT8 *>(dest) + got, 0, length - got);
}

}  // namespace

// The unpacked length; 0 stands for an empty lump as well as an invalid one.
size_t W_LumpLengthPwad(UINT16 wad, UINT16 lump) {
  const lumpinfo_t *info = lumpInfo(wad, lump);
  return info ? info->size : 0;
}

size_t W_LumpLength(lumpnum_t lumpnum) { return W_LumpLengthPwad(WADFILENUM(lumpnum), LUMPNUM(lumpnum)); }

// Delivers the bytes as stored, without unpacking or cutting `size` at the lump's end, so callers
// must bound it. Unlike in W_ReadLumpHeaderPwad, a size of 0 reads nothing.
size_t W_RawReadLumpHeader(UINT16 wad, UINT16 lump, void *dest, size_t size, size_t offset) {
  const lumpinfo_t *info = lumpInfo(wad, lump);
  if (!info || !size) return 0;
  std::FILE *handle = wadfiles[wad]->handle;
  if (fseeko(handle, static_cast<off_t>(info->position) + static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(dest, 1, size, handle);
}

size_t W_ReadLumpHeaderPwad(UINT16 wad, UINT16 lump, void *dest, size_t size, size_t offset) {
  const lumpinfo_t *info = lumpInfo(wad, lump);
  if (!info) return 0;
  const size_t lumpsize = info->size;
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end.
  if (!lumpsize || lumpsize < offset) return 0;
  // A size of 0 means the rest of the lump. For 100 bytes, offset 90 and size 20, 10 are read.
  if (!size || size > lumpsize - offset) size = lumpsize - offset;

  if (!info->compressed) return W_RawReadLumpHeader(wad, lump, dest, size, offset);
  return readPackedLump(wad, lump, *info, dest, size, offset);
}

size_t W_ReadLumpHeader(lumpnum_t lumpnum, void *dest, size_t size, size_t offset) {
  return W_ReadLumpHeaderPwad(WADFILENUM(lumpnum), LUMPNUM(lumpnum), dest, size, offset);
}

// `dest` must have room for W_LumpLengthPwad bytes; a short read goes unreported.
void W_ReadLumpPwad(UINT16 wad, UINT16 lump, void *dest) { W_ReadLumpHeaderPwad(wad, lump, dest, 0, 0); }

void W_ReadLump(lumpnum_t lumpnum, void *dest) { W_ReadLumpHeader(lumpnum, dest, 0, 0); }

void *W_CacheLumpNumPwad(UINT16 wad, UINT16 lump, INT32 tag) {
  if (!TestValidLump(wad, lump)) return nullptr;

  // The slot owns the copy: a purge or free clears it, and the lump is
  // then read again on the next call.
  void **slot = &wadfiles[wad]->lumpcache[lump];
  if (*slot) {
    // The block is shared, so the newest caller's tag replaces the one earlier callers asked for.
    Z_ChangeTag2(*slot, tag);
    return *slot;
  }
  const size_t length = W_LumpLengthPwad(wad, lump);
  void *ptr = Z_Malloc(length, tag, slot);
  readWholeLump(wad, lump, ptr, length);
  return ptr;
}

void *W_CacheLumpNum(lumpnum_t lumpnum, INT32 tag) {
  return W_CacheLumpNumPwad(WADFILENUM(lumpnum), LUMPNUM(lumpnum), tag);
}

void *W_CacheLumpName(const char *name, INT32 tag) { return W_CacheLumpNum(W_GetNumForName(name), tag); }

// Makes a fresh copy on each call, bypassing the slot: W_IsLumpCached does not see it, and the
// caller has to free it.
void *W_CacheLumpNumForce(lumpnum_t lumpnum, INT32 tag) {
  const UINT16 wad = WADFILENUM(lumpnum), lump = LUMPNUM(lumpnum);
  if (!TestValidLump(wad, lump)) return nullptr;
  const size_t length = W_LumpLengthPwad(wad, lump);
  void *ptr = Z_Malloc(length, tag, nullptr);
  readWholeLump(wad, lump, ptr, length);
  return ptr;
}

boolean W_IsLumpCached(lumpnum_t lumpnum, void *ptr) {
  const UINT16 wad = WADFILENUM(lumpnum), lump = LUMPNUM(lumpnum);
  if (!TestValidLump(wad, lump)) return false;
  void *cached = wadfiles[wad]->lumpcache[lump];
  // A null `ptr` asks whether any copy is cached, otherwise whether `ptr` is the current one.
  return ptr ? cached && cached == ptr : cached != nullptr;
}

// The result's type follows `rendermode`: raw lump data in software or without a renderer,
// otherwise a glpatch_t.
void *W_CachePatchNum(lumpnum_t lumpnum, INT32 tag) {
  const UINT16 wad = WADFILENUM(lumpnum), lump = LUMPNUM(lumpnum);
  if (rendermode == render_soft || rendermode == render_none) return W_CacheLumpNumPwad(wad, lump, tag);

  if (!TestValidLump(wad, lump)) return nullptr;
  glpatch_t *grPatch = HWR_GetCachedGLPatchPwad(wad, lump);
  if (!grPatch) return nullptr;

  if (grPatch->mipmap.data) {
    // Only the picture data is retagged, not the record returned.
    Z_ChangeTag2(grPatch->mipmap.data, tag == ZT_LOCKEDCACHE ? ZT_HWTEXCACHE : tag);
    return grPatch;
  }

  // Rebuild the picture. Without a size the record has never been filled,
  // so the lump itself is needed to learn it.
  void *ptr = nullptr;
  if (!grPatch->mipmap.width) ptr = W_CacheLumpNumPwad(grPatch->wadnum, grPatch->lumpnum, ZT_STATIC);
  // `ptr` is null here when the record already knows its width.
  HWR_MakePatch(static_cast<const patch_t *>(ptr), grPatch, &grPatch->mipmap, true);
  Z_Free(ptr);
  return grPatch;
}

void *W_CachePatchName(const char *name, INT32 tag) {
  const lumpnum_t lump = W_CheckNumForName(name);
  // If "MISSING" is absent too, W_GetNumForName ends in I_Error.
  if (lump == LUMPERROR) return W_CachePatchNum(W_GetNumForName("MISSING"), tag);
  return W_CachePatchNum(lump, tag);
}

void W_UnlockCachedPatch(void *patch) {
  // In the other modes the pointer is lump data, for which this cast would be wrong.
  if (rendermode != render_soft && rendermode != render_none) HWR_UnlockCachedPatch(static_cast<glpatch_t *>(patch));
}
