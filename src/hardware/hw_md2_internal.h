// The model readers: MD2 files, PCX and PNG skin pictures, and the model
// list. Each reads bytes already in memory, bounded by their length, and
// refuses what does not hold together with a message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hardware/hw_defs.h"
#include "qtypes.h"

// A loaded MD2 model: its first skin's name, the file's texture
// coordinates and triangles (kept, not drawn), the frames with each
// vertex turned into the view's axes, and the GL command list.
struct md2_model_t {
  struct texcoord_t {
    INT16 s, t;
  };
  struct triangle_t {
    UINT16 vertex[3], st[3];
  };
  INT32 skinwidth = 0, skinheight = 0;
  INT32 numvertices = 0;
  std::string skinname;
  std::vector<texcoord_t> texcoords;
  std::vector<triangle_t> triangles;
  std::vector<md2_frame_t> frames;
  std::vector<std::vector<md2_vertex_t>> vertexstore;  // the frames' vertices
  std::vector<INT32> glcommands;
};

// The standard MD2 vertex normals.
inline constexpr INT32 NUMVERTEXNORMALS = 162;

// Reads a model; null with the reason in `why` when the bytes are not a
// whole, consistent MD2 model with at least one frame.
md2_model_t *MD2_ReadModel(const UINT8 *data, size_t size, std::string *why);
void md2_freeModel(md2_model_t *model);

// A skin picture as RGBA rows, top first.
struct md2_picture_t {
  INT32 width = 0, height = 0;
  std::vector<UINT8> rgba;
};
// The largest side of a skin picture.
inline constexpr INT32 MD2_MAXPICTURESIDE = 2048;
// Reads an 8-bit single-plane PCX picture; false with the reason in `why`.
bool PCX_Decode(const UINT8 *data, size_t size, md2_picture_t *out, std::string *why);
// Reads a PNG picture; false with the reason in `why`.
bool PNG_Decode(const UINT8 *data, size_t size, md2_picture_t *out, std::string *why);

// One record of the model list: a sprite or skin name, the model file
// (inside the md2 folder), its scale and its offset.
struct md2_record_t {
  std::string name;
  std::string filename;
  float scale, offset;
};
// The records of a model list's text, up to the first that does not scan
// as four fields. A record whose file name leaves the md2 folder is
// refused with a message and skipped.
std::vector<md2_record_t> MD2_ParseList(const std::string &text);

// Reads a whole file; false when it cannot be opened or read. Counts the
// files opened, so a model or picture refused once is seen not to be
// opened again.
bool MD2_ReadFile(const std::string &path, std::vector<UINT8> *bytes);
extern INT32 md2_filesopened;
