#include "w_lzf.h"

#include <cerrno>
#include <limits>

#include <lzf.h>

lzfresult_t W_UnpackLump(const UINT8 *packed, size_t packedsize, UINT8 *out, size_t size, size_t *got) {
  *got = 0;
  constexpr size_t limit = std::numeric_limits<unsigned int>::max();
  if (packedsize > limit || size > limit) return lzfresult_t::toobig;

  errno = 0;
  const unsigned int n = lzf_decompress(packed, static_cast<unsigned int>(packedsize), out, static_cast<unsigned int>(size));
  if (n == 0) {
    // An empty result is always an error here: a packed lump is never empty.
    return errno == E2BIG ? lzfresult_t::toobig : lzfresult_t::invalid;
  }
  *got = n;
  return n == size ? lzfresult_t::ok : lzfresult_t::wrongsize;
}
