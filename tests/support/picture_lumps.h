// Small picture lumps for the drawing tests: patches of solid columns and
// raw pics.
#pragma once

#include <cstring>
#include <vector>

#include "qtypes.h"

namespace picturelumps {

using Bytes = std::vector<UINT8>;

inline void Put16(Bytes &b, INT32 v) {
  b.push_back(static_cast<UINT8>(v));
  b.push_back(static_cast<UINT8>(v >> 8));
}

// A patch whose every column is one post of `height` pixels of `colour`
// (at most 254, as many as one post holds).
inline Bytes SolidPatch(INT32 width, INT32 height, UINT8 colour, INT32 leftoffset = 0, INT32 topoffset = 0) {
  Bytes b;
  Put16(b, width);
  Put16(b, height);
  Put16(b, leftoffset);
  Put16(b, topoffset);
  const INT32 rows = height > 254 ? 254 : height;
  const size_t table = b.size();
  b.resize(b.size() + 4 * static_cast<size_t>(width > 0 ? width : 0));
  for (INT32 c = 0; c < width; c++) {
    const UINT32 at = static_cast<UINT32>(b.size());
    std::memcpy(&b[table + 4 * static_cast<size_t>(c)], &at, 4);
    b.insert(b.end(), {0, static_cast<UINT8>(rows), 0});
    b.insert(b.end(), static_cast<size_t>(rows), colour);
    b.insert(b.end(), {0, 0xFF});
  }
  return b;
}

// A raw pic: width, a zero byte, the mode, height, two spare bytes, then
// `databytes` pixel bytes.
inline Bytes Pic(INT32 width, INT32 height, UINT8 mode, size_t databytes) {
  Bytes b;
  Put16(b, width);
  b.push_back(0);
  b.push_back(mode);
  Put16(b, height);
  Put16(b, 0);
  b.insert(b.end(), databytes, 100);
  return b;
}

}  // namespace picturelumps
