// Fuzzes the level loader with generated map lumps. The input is the ten
// lumps after a map marker, each as a 16-bit little-endian length followed
// by that many bytes (a short input leaves the later lumps empty). Whatever
// the bytes, the map is either refused with a message or loaded; a loaded
// map's records only point into its own arrays, and the OpenGL renderer's
// level preparation (the plane polygons and the trick corrections) runs on
// it to the end.
//
// With QVR2_FUZZ_CORPUS set to an empty directory, the harness first fills
// it with a few valid maps as seeds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hardware/hw_bsp.h"
#include "hardware/hw_trick.h"
#include "level_fixture.h"
#include "p_blockmap.h"
#include "p_loadmap.h"
#include "p_setup.h"
#include "r_state.h"
#include "rect_level.h"
#include "z_zone.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_level: %s\n", what);
    std::abort();
  }
}

levelfixture::Bytes Encode(const levelfixture::MapLumps &m) {
  levelfixture::Bytes out;
  for (const levelfixture::Bytes *l : {&m.things, &m.linedefs, &m.sidedefs, &m.vertexes, &m.segs, &m.ssectors,
                                       &m.nodes, &m.sectors, &m.reject, &m.blockmap}) {
    levelfixture::Put16(out, static_cast<int>(l->size()));
    out.insert(out.end(), l->begin(), l->end());
  }
  return out;
}

void writeSeeds(const std::filesystem::path &dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) return;
  levelfixture::Map room = levelfixture::SquareRoom(300, -40, 20);
  levelfixture::Map twosided = levelfixture::SquareRoom(512);
  twosided.sides.push_back({});
  twosided.lines[1].flags = ML_TWOSIDED;
  twosided.lines[1].back = 4;
  twosided.vertexes.push_back({100, 100});
  twosided.vertexes.push_back({130, 170});
  twosided.lines.push_back({4, 5});
  twosided.reject = {0};
  levelfixture::Map withblockmap = levelfixture::SquareRoom(100);
  for (int v : {0, 0, 1, 1, 5, 0, 3, 2, 1, 0, 0xFFFF}) levelfixture::Put16(withblockmap.blockmap, v);
  // Rooms for the OpenGL builders: a room up a step with a pseudo sector
  // inside it.
  rectlevel::Plan plan;
  plan.sectors.resize(3);
  plan.sectors[1].floor = 16;
  rectlevel::AddBox(&plan, 0, 0, 512, 512, 0);
  rectlevel::AddBox(&plan, 128, 128, 384, 384, 1, 0);
  rectlevel::AddPseudoBox(&plan, 192, 192, 320, 320, 2);
  levelfixture::Map nested;
  rectlevel::Build(plan, &nested);
  int n = 0;
  for (const levelfixture::Map *m : {&room, &twosided, &withblockmap, &nested}) {
    const levelfixture::Bytes bytes = Encode(m->Build());
    std::ofstream(dir / ("seed" + std::to_string(n++)), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

using levelfixture::FreeLevel;

template <typename T>
bool In(const T *p, const T *array, INT32 count) {
  return p >= array && p < array + count;
}

// Every pointer and index of a loaded map stays inside its arrays.
void checkLoaded() {
  for (INT32 i = 0; i < numlines; i++) {
    const line_t &l = lines[i];
    check(In(l.v1, vertexes, numvertexes) && In(l.v2, vertexes, numvertexes), "line vertex");
    check(l.sidenum[0] < numsides, "line front side");
    check(l.sidenum[1] == NO_SIDEDEF || l.sidenum[1] < numsides, "line back side");
    check(In(l.frontsector, sectors, numsectors), "line front sector");
  }
  for (INT32 i = 0; i < numsides; i++) check(In(sides[i].sector, sectors, numsectors), "side sector");
  for (INT32 i = 0; i < numsegs; i++) {
    check(In(segs[i].v1, vertexes, numvertexes) && In(segs[i].v2, vertexes, numvertexes), "seg vertex");
    check(In(segs[i].linedef, lines, numlines) && In(segs[i].sidedef, sides, numsides), "seg line");
  }
  for (INT32 i = 0; i < numsubsectors; i++) {
    const subsector_t &ss = subsectors[i];
    check(ss.numlines > 0 && ss.firstline + ss.numlines <= numsegs, "subsector segs");
    check(In(ss.sector, sectors, numsectors), "subsector sector");
  }
  // A walk down the tree from the root ends in a subsector.
  for (INT32 i = 0; i < numnodes; i++) {
    for (UINT16 child : nodes[i].children) {
      if (child & NF_SUBSECTOR) check((child & ~NF_SUBSECTOR) < numsubsectors, "node subsector");
      else check(child < numnodes, "node child");
    }
  }
  INT32 steps = 0;
  for (UINT16 n = static_cast<UINT16>(numnodes - 1); !(n & NF_SUBSECTOR); n = nodes[n].children[steps & 1])
    check(++steps <= numnodes, "node walk loops");
  for (INT32 cell = 0; cell < bmapwidth * bmapheight; cell++) {
    for (const INT32 *p = blockmaplump + blockmap[cell] + 1; *p != -1; p++) check(*p >= 0 && *p < numlines, "cell line");
  }
  for (INT32 i = 0; i < numsectors; i++)
    for (size_t j = 0; j < sectors[i].linecount; j++) check(In(sectors[i].linelist[j], lines, numlines), "sector line");
}

// Both OpenGL level builders finish, every seg gets float ends and every
// polygon has at least three finite corners.
void checkOpenGLPreparation() {
  HWR_CorrectSWTricks();
  HWR_CreatePlanePolygons(numnodes - 1);
  for (INT32 i = 0; i < numsegs; i++) {
    check(segs[i].pv1 && segs[i].pv2, "seg without float ends");
    check(std::isfinite(segs[i].flength), "seg float length");
  }
  for (INT32 i = 0; i < numsubsectors; i++) {
    const poly_t *p = HWR_SubsectorPolygon(static_cast<size_t>(i));
    if (!p) continue;
    check(p->numpts >= 3, "polygon of fewer than three corners");
    for (INT32 k = 0; k < p->numpts; k++)
      check(std::isfinite(p->pts[k].x) && std::isfinite(p->pts[k].y), "polygon corner");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (const char *corpus = std::getenv("QVR2_FUZZ_CORPUS")) writeSeeds(corpus);
  Z_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::span<const UINT8> lumps[10];
  size_t at = 0;
  for (auto &lump : lumps) {
    if (at + 2 > size) break;
    const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    lump = {data + at + 2, length};
    at += 2 + length;
  }
  maplumps_t map;
  map.things = lumps[0];
  map.linedefs = lumps[1];
  map.sidedefs = lumps[2];
  map.vertexes = lumps[3];
  map.segs = lumps[4];
  map.ssectors = lumps[5];
  map.nodes = lumps[6];
  map.sectors = lumps[7];
  map.reject = lumps[8];
  map.blockmap = lumps[9];

  maploaderror_t error;
  if (P_LoadMapGeometry(map, &error)) {
    checkLoaded();
    checkOpenGLPreparation();
  }
  else check(!error.text.empty(), "refused without a message");
  FreeLevel();
  return 0;
}
