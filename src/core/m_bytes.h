// Byte-level helpers shared by the file readers: little-endian fields of
// lump and map records, and hexadecimal digits of text.
#pragma once

#include "qtypes.h"

// Little-endian fields at p.
inline INT16 M_ReadS16(const UINT8 *p) { return static_cast<INT16>(p[0] | (p[1] << 8)); }
inline UINT16 M_ReadU16(const UINT8 *p) { return static_cast<UINT16>(p[0] | (p[1] << 8)); }
inline UINT32 M_ReadU32(const UINT8 *p) {
  return static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8 | static_cast<UINT32>(p[2]) << 16 |
         static_cast<UINT32>(p[3]) << 24;
}
inline void M_WriteU16(UINT8 *p, UINT16 v) {
  p[0] = static_cast<UINT8>(v & 0xFF);
  p[1] = static_cast<UINT8>(v >> 8);
}
inline void M_WriteU32(UINT8 *p, UINT32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<UINT8>(v >> (8 * i));
}

// The value of a hexadecimal digit (either case); -1 for any other character.
inline int M_HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The same, with 0 for any other character (colour codes read that way).
inline int M_HexDigitOrZero(char c) { return M_HexDigit(c) < 0 ? 0 : M_HexDigit(c); }
