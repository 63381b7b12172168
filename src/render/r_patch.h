// The column-based picture format of patch lumps and sprite frames.
//
// A patch lump is used where it lies in memory. Its header is four
// little-endian int16 fields, followed by one little-endian uint32 per column:
// the byte offset, from the start of the lump, of the column's first post.
// A column is a run of posts ended by the byte 0xFF: top delta, pixel count,
// an unused byte, the pixels, an unused byte.
#pragma once

#include <bit>

#include "m_bytes.h"
#include "qtypes.h"

struct patch_t {
  INT16 width;       // columns
  INT16 height;      // rows
  INT16 leftoffset;  // columns from the left edge to the hot spot
  INT16 topoffset;   // rows from the top edge to the hot spot
};

// The header fields are read in place, which needs a little-endian host.
static_assert(std::endian::native == std::endian::little, "patch headers are read in place");
static_assert(sizeof(patch_t) == 8);

inline constexpr size_t PATCH_HEADER_SIZE = 8;
// Ends a column where the next post's top delta would be.
inline constexpr UINT8 POST_END = 0xFF;

inline const UINT8 *PatchBytes(const patch_t *patch) { return reinterpret_cast<const UINT8 *>(patch); }

// The byte offset of column col's first post (col in 0..width - 1).
inline UINT32 PatchColumnOfs(const patch_t *patch, INT32 col) {
  return M_ReadU32(PatchBytes(patch) + PATCH_HEADER_SIZE + 4 * static_cast<size_t>(col));
}

// A patch lump in memory, with its columns' posts checked to lie inside it.
struct PatchView {
  const UINT8 *data = nullptr;
  size_t size = 0;
  INT32 width = 0, height = 0;

  INT32 ReadS16(size_t at) const { return M_ReadS16(data + at); }
  UINT32 ColumnOfs(INT32 col) const { return M_ReadU32(data + PATCH_HEADER_SIZE + 4 * static_cast<size_t>(col)); }
  // The header and the column offset table fit.
  bool HeaderSound() const {
    return size >= PATCH_HEADER_SIZE && width > 0 && height > 0 &&
           PATCH_HEADER_SIZE + 4 * static_cast<size_t>(width) <= size;
  }
  // Every post of the column, and its end marker, lie inside the lump.
  bool ColumnSound(INT32 col) const {
    size_t at = ColumnOfs(col);
    for (;;) {
      if (at >= size) return false;
      if (data[at] == POST_END) return true;
      if (at + 4 > size) return false;
      at += static_cast<size_t>(data[at + 1]) + 4;
    }
  }
  bool AllColumnsSound() const {
    if (!HeaderSound()) return false;
    for (INT32 c = 0; c < width; c++)
      if (!ColumnSound(c)) return false;
    return true;
  }
};

inline PatchView ViewPatch(const void *lump, size_t size) {
  PatchView v;
  v.data = static_cast<const UINT8 *>(lump);
  v.size = size;
  if (size >= PATCH_HEADER_SIZE) {
    v.width = v.ReadS16(0);
    v.height = v.ReadS16(2);
  }
  return v;
}

// Calls visit(top row, pixels, count) for each post of a sound column;
// a top delta not above the previous post's top row continues from it, so
// that columns taller than 254 rows can be written.
template <typename Visit>
void ForEachPost(const PatchView &patch, INT32 col, Visit &&visit) {
  size_t at = patch.ColumnOfs(col);
  INT32 prevtop = -1;
  while (patch.data[at] != POST_END) {
    const INT32 delta = patch.data[at];
    const INT32 top = delta <= prevtop ? prevtop + delta : delta;
    const INT32 length = patch.data[at + 1];
    visit(top, patch.data + at + 3, length);
    prevtop = top;
    at += static_cast<size_t>(length) + 4;
  }
}

