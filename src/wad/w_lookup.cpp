// Finding lumps by name: the per-file name index and the cache of recent
// lookups across files.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "i_system.h"
#include "w_wad_internal.h"
#include "z_zone.h"

lumpnum_cache_t lumpnumcache[64];
UINT16 lumpnumcacheindex;

namespace {

constexpr UINT16 CACHE_MASK = 63;

// A lump name as a number: its bytes up to the first NUL, zero after it.
// Lumps whose names compare equal as texts have the same key.
UINT64 nameKey(const char *name) {
  UINT64 key = 0;
  for (int i = 0; i < 8 && name[i]; ++i) key |= static_cast<UINT64>(static_cast<UINT8>(name[i])) << (8 * i);
  return key;
}

// All 8 directory bytes, including any after a NUL.
UINT64 rawNameKey(const char *name) {
  UINT64 key = 0;
  for (int i = 0; i < 8; ++i) key |= static_cast<UINT64>(static_cast<UINT8>(name[i])) << (8 * i);
  return key;
}

// The key a name is searched by: at most 8 characters, upper-cased.
UINT64 searchKey(const char *name) {
  char upper[8] = {};
  for (int i = 0; i < 8 && name[i]; ++i) {
    const char c = name[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return nameKey(upper);
}

// Names differ mostly in their last bytes, the high bits of the key: mix
// every bit into all of the hash.
UINT64 nameHash(UINT64 key) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ull;
  key ^= key >> 33;
  return key;
}

// The low bits pick the bucket; the top 16 are kept in it as a tag.
UINT32 bucketOf(UINT64 hash, UINT32 mask) { return static_cast<UINT32>(hash) & mask; }
UINT32 tagOf(UINT64 hash) { return static_cast<UINT32>(hash >> 48) << 16; }

UINT64 keyAt(const wadfile_t *wad, UINT32 pos) { return nameKey(wad->lumpinfo[wad->nameorder[pos]].name); }

// Position in `nameorder` of the first lump whose name has this key, or -1.
INT32 findNameRun(const wadfile_t *wad, UINT64 key) {
  if (!wad->numlumps) return -1;
  const UINT64 hash = nameHash(key);
  const UINT32 tag = tagOf(hash);
  for (UINT32 b = bucketOf(hash, wad->namehashmask);; b = (b + 1) & wad->namehashmask) {
    const UINT32 entry = wad->namehash[b];
    if (!entry) return -1;
    const UINT32 pos = (entry & 0xFFFF) - 1;
    if ((entry & 0xFFFF0000u) == tag && keyAt(wad, pos) == key) return static_cast<INT32>(pos);
  }
}

// The first lump at or after `startlump` whose 8 name bytes are exactly
// the key's, or -1. Unlike the per-file interface this can return 32767.
INT32 findLump(const wadfile_t *wad, UINT64 key, UINT16 startlump) {
  INT32 run = findNameRun(wad, key);
  if (run < 0) return -1;

  // `nameorder` is sorted by key, then index: skip to the start lump.
  const UINT16 *first = wad->nameorder + run;
  const UINT16 *last = wad->nameorder + wad->numlumps;
  if (startlump > *first) {
    first = std::lower_bound(first, last, startlump, [wad, key](UINT16 lump, UINT16 start) {
      const UINT64 k = nameKey(wad->lumpinfo[lump].name);
      return k < key || (k == key && lump < start);
    });
  }
  for (; first != last && nameKey(wad->lumpinfo[*first].name) == key; ++first)
    if (rawNameKey(wad->lumpinfo[*first].name) == key) return *first;
  return -1;
}

}  // namespace

void W_BuildNameIndex(wadfile_t *wad) {
  const UINT32 count = wad->numlumps;
  std::vector<UINT64> keys(count);
  for (UINT32 i = 0; i < count; ++i) keys[i] = nameKey(wad->lumpinfo[i].name);

  std::vector<UINT16> order(count);
  std::iota(order.begin(), order.end(), UINT16{0});
  std::sort(order.begin(), order.end(), [&keys](UINT16 a, UINT16 b) {
    return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
  });

  UINT32 buckets = 16;
  while (buckets < count * 2) buckets <<= 1;
  wad->namehashmask = buckets - 1;
  wad->nameorder = static_cast<UINT16 *>(Z_Malloc(count * sizeof(UINT16), ZT_STATIC, nullptr));
  if (count) std::memcpy(wad->nameorder, order.data(), count * sizeof(UINT16));
  wad->namehash = static_cast<UINT32 *>(Z_Calloc(buckets * sizeof(UINT32), ZT_STATIC, nullptr));

  for (UINT32 pos = 0; pos < count; ++pos) {
    if (pos && keys[order[pos]] == keys[order[pos - 1]]) continue;
    const UINT64 hash = nameHash(keys[order[pos]]);
    UINT32 b = bucketOf(hash, wad->namehashmask);
    while (wad->namehash[b]) b = (b + 1) & wad->namehashmask;
    wad->namehash[b] = tagOf(hash) | (pos + 1);
  }
}

void W_FreeNameIndex(wadfile_t *wad) {
  Z_Free(wad->nameorder);
  Z_Free(wad->namehash);
  wad->nameorder = nullptr;
  wad->namehash = nullptr;
}

void W_ClearNameCache() {
  std::memset(lumpnumcache, 0, sizeof lumpnumcache);
  lumpnumcacheindex = 0;
}

boolean TestValidLump(UINT16 wad, UINT16 lump) {
  return wad < MAX_WADFILES && wadfiles[wad] && lump < wadfiles[wad]->numlumps;
}

UINT16 W_CheckNumForNamePwad(const char *name, UINT16 wad, UINT16 startlump) {
  if (!TestValidLump(wad, 0) || startlump >= wadfiles[wad]->numlumps) return LUMP_ABSENT;
  const INT32 lump = findLump(wadfiles[wad], searchKey(name), startlump);
  return lump < 0 ? LUMP_ABSENT : static_cast<UINT16>(lump);
}

lumpnum_t W_CheckNumForName(const char *name) {
  // Recent lookups first, newest backwards. A cleared entry would match
  // the empty name, so that one is never answered from the cache.
  if (name[0]) {
    for (UINT16 i = 0; i <= CACHE_MASK; ++i) {
      const UINT16 entry = (lumpnumcacheindex - i) & CACHE_MASK;
      if (std::strncmp(lumpnumcache[entry].lumpname, name, 8) == 0) {
        lumpnumcacheindex = entry;
        return lumpnumcache[entry].lumpnum;
      }
    }
  }

  const UINT64 key = searchKey(name);
  for (INT32 wad = numwadfiles - 1; wad >= 0; --wad) {
    const INT32 lump = findLump(wadfiles[wad], key, 0);
    if (lump < 0) continue;
    lumpnumcacheindex = (lumpnumcacheindex + 1) & CACHE_MASK;
    lumpnum_cache_t &entry = lumpnumcache[lumpnumcacheindex];
    std::strncpy(entry.lumpname, name, 8);
    entry.lumpnum = MAKELUMPNUM(static_cast<UINT16>(wad), static_cast<UINT16>(lump));
    return entry.lumpnum;
  }
  return LUMPERROR;
}

lumpnum_t W_GetNumForName(const char *name) {
  const lumpnum_t lump = W_CheckNumForName(name);
  if (lump == LUMPERROR) I_Error("W_GetNumForName: %s not found!\n", name);
  return lump;
}

boolean W_LumpExists(const char *name) {
  if (strnlen(name, 9) > 8) return false;
  const UINT64 key = nameKey(name);
  for (UINT16 wad = 0; wad < numwadfiles; ++wad)
    if (findNameRun(wadfiles[wad], key) >= 0) return true;
  return false;
}

const char *W_CheckNameForNumPwad(UINT16 wad, UINT16 lump) {
  return TestValidLump(wad, lump) ? wadfiles[wad]->lumpinfo[lump].name : nullptr;
}

const char *W_CheckNameForNum(lumpnum_t lumpnum) {
  if (lumpnum == LUMPERROR) return nullptr;
  return W_CheckNameForNumPwad(WADFILENUM(lumpnum), LUMPNUM(lumpnum));
}
