// Fuzz target: the model readers. The input's first byte picks what its
// other bytes are: an MD2 model (whose frames and command list are then
// walked as the driver draws them, through a driver that only reads), a
// PCX picture, a PNG picture, or a model list. Whatever the bytes, each is
// read or refused; a crash or a sanitizer report is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hardware/hw_md2_internal.h"
#include "support/md2_files.h"

namespace {

void Seed(const std::filesystem::path &dir, const char *name, UINT8 kind, const std::vector<UINT8> &body) {
  std::ofstream out(dir / name, std::ios::binary);
  out.put(static_cast<char>(kind));
  out.write(reinterpret_cast<const char *>(body.data()), static_cast<std::streamsize>(body.size()));
}

// Reads every vertex the command list names, as the driver's drawing does.
float WalkCommands(const md2_model_t &m, const md2_frame_t &frame, const md2_frame_t &next) {
  float sum = 0;
  const std::vector<INT32> &cmds = m.glcommands;
  size_t at = 0;
  while (at < cmds.size() && cmds[at]) {
    const INT32 run = cmds[at++];
    const size_t n = static_cast<size_t>(run < 0 ? -static_cast<INT64>(run) : run);
    for (size_t i = 0; i < n; i++, at += 3) {
      if (at + 2 >= cmds.size()) std::abort();  // the reader let a run past the list
      const INT32 v = cmds[at + 2];
      if (v < 0 || v >= m.numvertices) std::abort();
      sum += frame.vertices[v].x + next.vertices[v].nz;
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) {
    const std::filesystem::path dir(corpus);
    Seed(dir, "seed-md2", 0, md2files::Box(3));
    Seed(dir, "seed-pcx", 1, md2files::Pcx(5, 3, 200, {9, 8, 7}));
    const std::string list = "RING m.md2 1.0 0\nPLAY ../p.md2 2 1\nrulta r.md2 1\n";
    Seed(dir, "seed-list", 3, std::vector<UINT8>(list.begin(), list.end()));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  const UINT8 *body = data + 1;
  const size_t length = size - 1;
  std::string why;
  switch (data[0] & 3) {
    case 0: {
      md2_model_t *m = MD2_ReadModel(body, length, &why);
      if (!m) break;
      if (m->frames.empty()) std::abort();
      volatile float sink = WalkCommands(*m, m->frames.front(), m->frames.back());
      (void)sink;
      md2_freeModel(m);
      break;
    }
    case 1: {
      md2_picture_t p;
      if (PCX_Decode(body, length, &p, &why) && p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4)
        std::abort();
      break;
    }
    case 2: {
      md2_picture_t p;
      if (PNG_Decode(body, length, &p, &why) && p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4)
        std::abort();
      break;
    }
    default:
      MD2_ParseList(std::string(reinterpret_cast<const char *>(body), length));
      break;
  }
  return 0;
}
