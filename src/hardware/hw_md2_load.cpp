// MD2 model files: the 68-byte header, the first skin name, texture
// coordinates, triangles, frames and the GL command list, each read from
// its offset through a bounded cursor. Every count and offset is checked
// against the file before anything is allocated for it.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "hardware/hw_md2_internal.h"
#include "m_cursor.h"

// Builds a model in memory from the bytes of an MD2 file. The header is read and its ranges
// checked first, and the later steps rely on that when they add its offsets to the data pointer
// and size their vectors. Texture coordinates, triangles, frames and commands follow, with vertex
// and normal indices checked as they come. A refusal at any step sets a reason and drops the
// half-built model, so a caller gets a whole one or null.
INT32 md2_filesopened = 0;

namespace {

// 17 numbers of four bytes: the magic, the version and the 15 fields of Header.
constexpr size_t HEADER_SIZE = 68;
constexpr size_t SKIN_NAME_SIZE = 64;
constexpr size_t FRAME_HEADER_SIZE = 40;  // scale, translate, 16-byte name

struct Header {
  INT32 skinwidth, skinheight, framesize;
  INT32 numskins, numvertices, numst, numtris, numglcmds, numframes;
  INT32 ofsskins, ofsst, ofstris, ofsframes, ofsglcmds, ofsend;
};

// The vertex normals: the points of an icosahedron whose faces are cut
// twice into four, pushed out to the unit sphere (162 of them).
std::array<std::array<float, 3>, NUMVERTEXNORMALS> MakeNormals() {
  std::vector<std::array<double, 3>> points;
  const double g = (1.0 + std::sqrt(5.0)) / 2.0;
  const double base[12][3] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                              {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  auto unit = [](std::array<double, 3> p) {
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return std::array<double, 3>{p[0] / l, p[1] / l, p[2] / l};
  };
  for (const auto &b : base) points.push_back(unit({b[0], b[1], b[2]}));
  // The faces index the points in the order of base, so the two tables have to change together.
  std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                           {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                           {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                           {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // Gives the index of the point halfway along an edge, pushed out to the sphere. Two faces share
  // each edge, so the search finds the point the first of them made; without it the list would
  // grow past 162 with duplicates.
  auto midpoint = [&](int a, int b) {
    const auto m = unit({points[a][0] + points[b][0], points[a][1] + points[b][1], points[a][2] + points[b][2]});
    for (size_t i = 0; i < points.size(); i++)
      if (std::fabs(points[i][0] - m[0]) + std::fabs(points[i][1] - m[1]) + std::fabs(points[i][2] - m[2]) < 1e-9)
        return static_cast<int>(i);
    points.push_back(m);
    return static_cast<int>(points.size() - 1);
  };
  // Each round adds one point per edge and makes four faces of one: 12 points and 30 edges give 42
  // points, then 42 and 120 edges give 162.
  for (int round = 0; round < 2; round++) {
    std::vector<std::array<int, 3>> next;
    for (const auto &f : faces) {
      const int a = midpoint(f[0], f[1]), b = midpoint(f[1], f[2]), c = midpoint(f[2], f[0]);
      next.push_back({f[0], a, c});
      next.push_back({f[1], b, a});
      next.push_back({f[2], c, b});
      next.push_back({a, b, c});
    }
    faces = std::move(next);
  }
  std::array<std::array<float, 3>, NUMVERTEXNORMALS> table{};
  for (size_t i = 0; i < table.size() && i < points.size(); i++)
    for (int k = 0; k < 3; k++) table[i][k] = static_cast<float>(points[i][k]);
  return table;
}

// Filled during static initialisation, so no model may be read from a static initialiser of
// another source file: the table might still be zero there.
const std::array<std::array<float, 3>, NUMVERTEXNORMALS> avertexnormals = MakeNormals();

// Both numbers are passed as long, so a format has to use %ld for them. Text beyond the buffer is
// cut off.
bool Refuse(std::string *why, const char *fmt, long a = 0, long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, a, b);
  *why = text;
  return false;
}

// Whether count records of `each` bytes from `offset` lie inside the file.
bool Within(INT32 offset, INT32 count, size_t each, size_t size) {
  if (offset < 0 || count < 0) return false;
  // Counted in 64 bits, where two 31-bit factors and an offset cannot overflow. Two records of 40
  // bytes from offset 68 end at 148, so a file of 148 bytes just holds them.
  const unsigned long long end = static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(count) * each;
  return end <= size;
}

bool ReadHeader(ByteReader &r, Header *h, size_t size, std::string *why) {
  char magic[4];
  r.bytes(magic, 4);
  if (!r.ok() || std::memcmp(magic, "IDP2", 4) != 0) return Refuse(why, "not an MD2 model");
  r.s32();  // the version is not checked
  // This list is the order of the fields in the file; moving an entry reads a wrong number into
  // it.
  INT32 *fields[] = {&h->skinwidth, &h->skinheight, &h->framesize, &h->numskins, &h->numvertices,
                     &h->numst,     &h->numtris,    &h->numglcmds, &h->numframes, &h->ofsskins,
                     &h->ofsst,     &h->ofstris,    &h->ofsframes, &h->ofsglcmds, &h->ofsend};
  for (INT32 *f : fields) *f = r.s32();
  if (!r.ok()) return Refuse(why, "the header is cut short");
  if (h->numskins < 0 || h->numvertices < 0 || h->numst < 0 || h->numtris < 0 || h->numglcmds < 0 ||
      h->numframes < 0)
    return Refuse(why, "a negative count");
  if (h->numframes == 0) return Refuse(why, "a model of no frames");
  // Each vertex takes four bytes after the 40-byte frame header, so 100 vertices need at least
  // 440. A larger frame is accepted, as ReadFrames steps by framesize and not by what it has read.
  if (h->framesize < 0 || static_cast<long long>(h->framesize) < static_cast<long long>(FRAME_HEADER_SIZE) +
                                                                       4LL * h->numvertices)
    return Refuse(why, "frames of %ld bytes cannot hold %ld vertices", h->framesize, h->numvertices);
  // Only the first name is read, so only that one has to lie inside the file; with no skins the
  // offset is not looked at.
  if (h->numskins > 0 && !Within(h->ofsskins, 1, SKIN_NAME_SIZE, size)) return Refuse(why, "the skin name is past the end");
  if (!Within(h->ofsst, h->numst, 4, size)) return Refuse(why, "the texture coordinates are past the end");
  if (!Within(h->ofstris, h->numtris, 12, size)) return Refuse(why, "the triangles are past the end");
  if (!Within(h->ofsframes, h->numframes, static_cast<size_t>(h->framesize), size))
    return Refuse(why, "the frames are past the end");
  if (!Within(h->ofsglcmds, h->numglcmds, 4, size)) return Refuse(why, "the command list is past the end");
  return true;
}

float ReadFloat(ByteReader &r) {
  const UINT32 bits = r.u32();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool ReadFrames(const UINT8 *data, size_t size, const Header &h, md2_model_t *m, std::string *why) {
  m->frames.resize(static_cast<size_t>(h.numframes));
  m->vertexstore.resize(static_cast<size_t>(h.numframes));
  for (INT32 f = 0; f < h.numframes; f++) {
    // Each frame gets its own reader at a multiple of framesize, which passes over spare bytes
    // after the vertices.
    ByteReader r(data + h.ofsframes + static_cast<size_t>(f) * h.framesize, data + size);
    float scale[3], translate[3];
    for (float &s : scale) s = ReadFloat(r);
    for (float &t : translate) t = ReadFloat(r);
    md2_frame_t &frame = m->frames[static_cast<size_t>(f)];
    r.bytes(frame.name, sizeof frame.name);
    // The name is later usable as a C string only if a zero lies within its bytes.
    if (!std::memchr(frame.name, 0, sizeof frame.name)) return Refuse(why, "frame %ld has an unterminated name", f);
    std::vector<md2_vertex_t> &vertices = m->vertexstore[static_cast<size_t>(f)];
    vertices.resize(static_cast<size_t>(h.numvertices));
    for (md2_vertex_t &v : vertices) {
      const UINT8 x = r.u8(), y = r.u8(), z = r.u8(), normal = r.u8();
      // A byte can reach 255 but the table ends at 161, so this comes before the lookup below.
      if (normal >= NUMVERTEXNORMALS) return Refuse(why, "normal index %ld in frame %ld", normal, f);
      // A position is stored as a byte per axis and stretched by the frame: 10 with scale 0.5 and
      // translate -2 gives 3. The file's z becomes the view's height y, and its y becomes z with
      // the sign turned.
      v.x = x * scale[0] + translate[0];
      v.y = z * scale[2] + translate[2];
      v.z = -(y * scale[1] + translate[1]);
      v.nx = avertexnormals[normal][0];
      v.ny = avertexnormals[normal][1];
      v.nz = avertexnormals[normal][2];
    }
    if (!r.ok()) return Refuse(why, "frame %ld is cut short", f);
    // The frame points into vertexstore, so that vector must not be resized after this, and a
    // copied model would still point at the vertices of the first.
    frame.vertices = vertices.data();
  }
  return true;
}

// The command list: runs of a count (negative for a fan), then s, t and a
// vertex index per vertex, ended by a 0 inside the list.
bool CheckCommands(const std::vector<INT32> &cmds, INT32 numvertices, std::string *why) {
  size_t at = 0;
  while (at < cmds.size()) {
    const INT32 run = cmds[at++];
    // What follows the closing 0 is not looked at.
    if (run == 0) return true;
    // This value has no positive counterpart in 32 bits, so the negation below would overflow.
    if (run == INT32_MIN) return Refuse(why, "a command run of impossible length");
    const size_t n = static_cast<size_t>(run < 0 ? -run : run);
    // Dividing what is left avoids an overflow in n * 3: with 10 numbers left, a run of 3 vertices
    // fits and one of 4 does not.
    if (n > (cmds.size() - at) / 3) return Refuse(why, "a command run goes past the list");
    for (size_t i = 0; i < n; i++, at += 3) {
      const INT32 index = cmds[at + 2];
      if (index < 0 || index >= numvertices) return Refuse(why, "command vertex %ld of %ld vertices", index, numvertices);
    }
  }
  // An empty list ends here too, so a model needs at least the closing 0.
  return Refuse(why, "the command list has no end");
}

bool ReadModel(const UINT8 *data, size_t size, md2_model_t *m, std::string *why) {
  ByteReader r(data, size);
  Header h{};
  if (size < HEADER_SIZE) return Refuse(why, "the header is cut short");
  if (!ReadHeader(r, &h, size, why)) return false;
  m->skinwidth = h.skinwidth;
  m->skinheight = h.skinheight;
  m->numvertices = h.numvertices;
  if (h.numskins > 0) {
    ByteReader s(data + h.ofsskins, data + size);
    m->skinname = s.text(SKIN_NAME_SIZE);
  }
  ByteReader st(data + h.ofsst, data + size);
  m->texcoords.resize(static_cast<size_t>(h.numst));
  // A braced list is evaluated from left to right, so s is read before t.
  for (auto &c : m->texcoords) c = {st.s16(), st.s16()};
  ByteReader tr(data + h.ofstris, data + size);
  m->triangles.resize(static_cast<size_t>(h.numtris));
  for (auto &t : m->triangles) {
    for (UINT16 &v : t.vertex) v = tr.u16();
    for (UINT16 &v : t.st) v = tr.u16();
    for (UINT16 v : t.vertex)
      if (v >= h.numvertices) return Refuse(why, "triangle vertex %ld of %ld vertices", v, h.numvertices);
  }
  if (!ReadFrames(data, size, h, m, why)) return false;
  ByteReader gl(data + h.ofsglcmds, data + size);
  m->glcommands.resize(static_cast<size_t>(h.numglcmds));
  for (INT32 &c : m->glcommands) c = gl.s32();
  // Checked once here, so that whoever walks the list can rely on its runs, its vertex indices and
  // its end.
  return CheckCommands(m->glcommands, h.numvertices, why);
}

}  // namespace

// The caller owns the model and gives it back through md2_freeModel. Vectors that cannot be
// allocated throw, which is caught here and becomes an ordinary refusal.
md2_model_t *MD2_ReadModel(const UINT8 *data, size_t size, std::string *why) {
  auto *model = new (std::nothrow) md2_model_t;
  if (!model) {
    *why = "out of memory";
    return nullptr;
  }
  bool ok = false;
  try {
    ok = ReadModel(data, size, model, why);
  } catch (const std::bad_alloc &) {
    *why = "out of memory";
  }
  if (ok) return model;
  md2_freeModel(model);
  return nullptr;
}

void md2_freeModel(md2_model_t *model) { delete model; }

bool MD2_ReadFile(const std::string &path, std::vector<UINT8> *bytes) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Counted once the file is open, so a missing file does not count, and its caller's bytes stay
  // as they were.
  md2_filesopened++;
  bytes->clear();
  UINT8 chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; only ferror tells a whole file from a part of
  // one.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
