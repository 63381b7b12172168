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
