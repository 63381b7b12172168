// Unpacking of the LZF-packed lumps of ZWAD files.
#pragma once

#include <cstddef>

#include "qtypes.h"

enum class lzfresult_t {
  ok,
  toobig,     // the data unpacks to more than the room given
  invalid,    // the data is not valid LZF
  wrongsize,  // the data unpacks to fewer bytes than expected
};

// Unpacks `packedsize` bytes into `out`, which must hold exactly the
// expected `size` bytes; `*got` receives the unpacked length (0 on error).
lzfresult_t W_UnpackLump(const UINT8 *packed, size_t packedsize, UINT8 *out, size_t size, size_t *got);

// False when no LZF data of `packedsize` bytes can unpack to `size` bytes:
// the best case, a long back reference, gives 264 bytes for 3 input bytes.
// Lets a size word that lies be refused before anything is allocated.
constexpr bool W_PackedSizePlausible(UINT64 packedsize, UINT64 size) { return size <= packedsize * 88; }
