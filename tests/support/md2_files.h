// Small model files written by the model tests: an MD2 box of any number
// of frames, a one-colour PCX picture, and the field offsets of the MD2
// header that the hostile cases rewrite.
#pragma once

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "qtypes.h"

namespace md2files {

using Bytes = std::vector<UINT8>;

// Offsets of the header fields.
enum : size_t {
  FRAMESIZE = 16,
  NUMSKINS = 20,
  NUMVERTICES = 24,
  NUMST = 28,
  NUMTRIS = 32,
  NUMGLCMDS = 36,
  NUMFRAMES = 40,
  OFSSKINS = 44,
  OFSST = 48,
  OFSTRIS = 52,
  OFSFRAMES = 56,
  OFSGLCMDS = 60,
  OFSEND = 64,
};

inline void Put32(Bytes &b, size_t at, UINT32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<UINT8>(v >> (8 * i));
}
inline UINT32 Get32(const Bytes &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<UINT32>(b[at + 3]) << 24;
}
inline void PutFloat(Bytes &b, size_t at, float f) {
  UINT32 v;
  std::memcpy(&v, &f, 4);
  Put32(b, at, v);
}

// A cube 64 units wide and high standing on z = 0, its frames named f0,
// f1, ...; each face a fan of the GL command list.
inline Bytes Box(INT32 frames) {
  constexpr INT32 vertices = 8, framesize = 40 + 4 * vertices;
  const INT32 faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<INT32> cmds;
  for (const auto &face : faces) {
    cmds.push_back(-4);
    for (INT32 v : face) {
      float s = 0.5f;
      INT32 bits;
      std::memcpy(&bits, &s, 4);
      cmds.insert(cmds.end(), {bits, bits, v});
    }
  }
  cmds.push_back(0);
  const size_t ofsskins = 68, ofsst = ofsskins + 64, ofstris = ofsst + 4, ofsframes = ofstris + 12;
  const size_t ofsglcmds = ofsframes + static_cast<size_t>(frames) * framesize;
  const size_t end = ofsglcmds + cmds.size() * 4;
  Bytes b(end, 0);
  std::memcpy(b.data(), "IDP2", 4);
  Put32(b, 4, 8);
  Put32(b, 8, 8);
  Put32(b, 12, 8);
  const UINT32 fields[] = {framesize, 1,  vertices, 1, 1, static_cast<UINT32>(cmds.size()), static_cast<UINT32>(frames),
                           static_cast<UINT32>(ofsskins), static_cast<UINT32>(ofsst), static_cast<UINT32>(ofstris),
                           static_cast<UINT32>(ofsframes), static_cast<UINT32>(ofsglcmds), static_cast<UINT32>(end)};
  for (size_t i = 0; i < std::size(fields); i++) Put32(b, FRAMESIZE + 4 * i, fields[i]);
  std::memcpy(&b[ofsskins], "m.pcx", 5);
  // One triangle of the first face.
  b[ofstris + 2] = 2;
  b[ofstris + 4] = 3;
  for (INT32 f = 0; f < frames; f++) {
    const size_t at = ofsframes + static_cast<size_t>(f) * framesize;
    for (int k = 0; k < 3; k++) PutFloat(b, at + 4 * k, 64.0f / 255.0f);
    PutFloat(b, at + 12, -32.0f);
    PutFloat(b, at + 16, -32.0f);
    PutFloat(b, at + 20, 0.0f);
    std::snprintf(reinterpret_cast<char *>(&b[at + 24]), 16, "f%d", f);
    for (INT32 v = 0; v < vertices; v++) {
      b[at + 40 + 4 * v] = (v & 1) ? 255 : 0;
      b[at + 41 + 4 * v] = (v & 2) ? 255 : 0;
      b[at + 42 + 4 * v] = (v & 4) ? 255 : 0;
      b[at + 43 + 4 * v] = static_cast<UINT8>(v);
    }
  }
  for (size_t i = 0; i < cmds.size(); i++) Put32(b, ofsglcmds + 4 * i, static_cast<UINT32>(cmds[i]));
  return b;
}

// An 8-bit PCX picture of width x height in one palette index, run-length
// coded a row at a time, with the palette giving that index `colour`.
inline Bytes Pcx(INT32 width, INT32 height, UINT8 index, std::array<UINT8, 3> colour) {
  Bytes b(128, 0);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  b[8] = static_cast<UINT8>(width - 1);
  b[9] = static_cast<UINT8>((width - 1) >> 8);
  b[10] = static_cast<UINT8>(height - 1);
  b[11] = static_cast<UINT8>((height - 1) >> 8);
  b[65] = 1;
  b[66] = static_cast<UINT8>(width);
  b[67] = static_cast<UINT8>(width >> 8);
  for (INT32 y = 0; y < height; y++)
    for (INT32 left = width; left > 0;) {
      const INT32 run = left < 63 ? left : 63;
      b.push_back(static_cast<UINT8>(192 + run));
      b.push_back(index);
      left -= run;
    }
  b.push_back(12);
  const size_t palette = b.size();
  b.resize(palette + 768, 0);
  std::memcpy(&b[palette + index * 3], colour.data(), 3);
  return b;
}

inline void Write(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}
inline void Write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

}  // namespace md2files
