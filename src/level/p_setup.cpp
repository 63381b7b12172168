// The loaded level: its geometry arrays and the level-wide records that
// the loader fills.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "g_game.h"
#include "i_system.h"
#include "p_blockmap.h"
#include "p_loadmap.h"
#include "p_setup.h"
#include "r_state.h"
#include "z_zone.h"

INT32 numvertexes = 0;
vertex_t *vertexes = nullptr;
INT32 numsegs = 0;
seg_t *segs = nullptr;
INT32 numsectors = 0;
sector_t *sectors = nullptr;
INT32 numsubsectors = 0;
subsector_t *subsectors = nullptr;
INT32 numnodes = 0;
node_t *nodes = nullptr;
INT32 numlines = 0;
line_t *lines = nullptr;
INT32 numsides = 0;
side_t *sides = nullptr;

mapthing_t *mapthings = nullptr;
size_t nummapthings = 0;
levelflat_t *levelflats = nullptr;
size_t numlevelflats = 0;

UINT8 *rejectmatrix = nullptr;

lumpnum_t lastloadedmaplumpnum = LUMPERROR;
UINT8 mapmd5[16];

INT32 skytexture = 0;
INT32 levelskynum = 0;
INT32 globallevelskynum = 0;

mapthing_t *huntemeralds[MAXHUNTEMERALDS];
INT32 numhuntemeralds = 0;

void CorruptMapError(const char *msg) {
  const std::string line = "Map " + std::to_string(gamemap) + " is corrupt: " + msg + "\n";
  CON_LogMessage(line.c_str());
  I_Error("Invalid or corrupt map.\nLook in log file or text console for technical details.");
}

namespace {

// A map lump read whole for the loader, freed when done.
struct CachedLump {
  UINT8 *data = nullptr;
  size_t size = 0;
  explicit CachedLump(lumpnum_t lump) {
    size = W_LumpLength(lump);
    if (size) data = static_cast<UINT8 *>(W_CacheLumpNum(lump, ZT_STATIC));
  }
  ~CachedLump() {
    if (data) Z_Free(data);
  }
  CachedLump(const CachedLump &) = delete;
  CachedLump &operator=(const CachedLump &) = delete;
  std::span<const UINT8> span() const { return {data, data ? size : 0}; }
};

// The largest BLOCKMAP lump taken as it stands; a longer one cannot hold
// 16-bit offsets to all its lists, so the blockmap is built instead.
constexpr size_t MAXBLOCKMAPLUMP = 0x1FFFF;

}  // namespace

void P_LoadLevelGeometry(lumpnum_t marker) {
  const UINT16 wad = WADFILENUM(marker);
  const UINT16 first = LUMPNUM(marker);
  // The lumps after the marker are taken by position; a file that ends
  // early lacks them, which the loader reports as empty lumps.
  auto lumpAt = [&](int offset) -> lumpnum_t {
    const UINT32 index = static_cast<UINT32>(first) + static_cast<UINT32>(offset);
    if (wad >= numwadfiles || index >= wadfiles[wad]->numlumps) return LUMPERROR;
    return MAKELUMPNUM(wad, static_cast<UINT16>(index));
  };

  std::vector<std::unique_ptr<CachedLump>> held;
  auto take = [&](int offset) -> std::span<const UINT8> {
    const lumpnum_t lump = lumpAt(offset);
    if (lump == LUMPERROR) return {};
    held.push_back(std::make_unique<CachedLump>(lump));
    return held.back()->span();
  };

  maplumps_t lumps;
  lumps.things = take(1);
  lumps.linedefs = take(2);
  lumps.sidedefs = take(3);
  lumps.vertexes = take(4);
  lumps.segs = take(5);
  lumps.ssectors = take(6);
  lumps.nodes = take(7);
  lumps.sectors = take(8);
  lumps.reject = take(9);
  lumps.sidedefslump = lumpAt(3);
  const lumpnum_t blockmaplumpnum = lumpAt(10);
  if (blockmaplumpnum != LUMPERROR) {
    const char *name = W_CheckNameForNum(blockmaplumpnum);
    const size_t length = W_LumpLength(blockmaplumpnum);
    if (name && std::strncmp(name, "BLOCKMAP", 8) == 0 && length >= 1 && length <= MAXBLOCKMAPLUMP)
      lumps.blockmap = take(10);
  }

  maploaderror_t error;
  if (P_LoadMapGeometry(lumps, &error)) return;
  held.clear();
  if (error.corrupt) CorruptMapError(error.text.c_str());
  I_Error("%s", error.text.c_str());
}
