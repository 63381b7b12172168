// Fuzz target: one player's extra-data commands of a tic, as they arrive
// from the network, run through the game's own handlers. Whatever arrives,
// no handler reads outside the sender's area or writes outside a table.
//
// Input: byte 0 picks the sending player (bits 0-1) and whether this
// machine is a client rather than the server (bit 2); the rest is the area:
// command ids, each followed by its data.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "command.h"
#include "d_clisrv.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "i_video.h"
#include "support/net_fuzz_init.h"

namespace {

void Init() { fuzznet::InitGameNetwork("qvr2fuzznetcmd"); }

}  // namespace

extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool initialised = (Init(), true);
  (void)initialised;
  if (size < 1) return 0;
  const INT32 player = data[0] & 3;
  server = !(data[0] & 4);
  for (INT32 i = 0; i < 4; i++) playeringame[i] = true;

  // The area as the tic carries it, at most 255 bytes, in a block of its
  // own size so that a read past its end is caught.
  const size_t length = size - 1 < 255 ? size - 1 : 255;
  std::vector<UINT8> block(data + 1, data + 1 + length);
  UINT8 *const area = block.data();
  UINT8 *p = area;
  UINT8 *const end = area + length;
  while (p < end) {
    const UINT8 id = *p++;
    if (id >= MAXNETXCMD || !listnetxcmd[id]) break;
    listnetxcmd[id](&p, end, player);
    if (p > end || p < area) break;
  }
  server = true;
  return 0;
}
