// Fuzz target: datagrams from remote nodes through a fake network driver,
// into this machine playing a server with a joined client, or a client
// joined to a remote server. Whatever arrives, the game carries on: no read
// or write outside a packet or a table, and the tics keep running. The
// client is receiving the world archive and an add-on; the server serves
// file requests and resynchronisation acknowledgements.
//
// Input: byte 0 picks the role (bit 0: client) and whether checksums are
// left as given (bit 1; otherwise each datagram gets a correct one, so the
// bodies are reached). Then datagrams, each a node byte (1..3), a 16-bit
// little-endian length (taken modulo one more than the largest datagram, so
// every length up to it occurs) and that many bytes from the packet header
// on.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "command.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netfil.h"
#include "g_game.h"
#include "i_video.h"
#include "support/net_fuzz_init.h"
#include "support/fake_net.h"

namespace {

void Init() { fuzznet::InitGameNetwork("qvr2fuzzpacket"); }

void StartServerWithClient() {
  fakenet::Install();
  SV_SpawnServer();
  fakenet::Queue(fakenet::Make(1, PT_CLIENTJOIN, {VERSION, SUBVERSION, 1, 0}, 1));
  for (int i = 0; i < 3; i++) {
    fakenet::AdvanceTics(1);
    TryRunTics(1);
  }
}

void StartClient() {
  fakenet::Install();
  server = false;
  servernode = 1;
  nodeingame[1] = true;
  cl_mode = CL_CONNECTED;
  gametic = maketic = neededtic = 300;
  playeringame[0] = playeringame[1] = true;
  CL_PrepareDownloadSaveGame(tmpsave[0] ? tmpsave : "/dev/null");
  // An add-on asked for as well, so fragments for file 1 reach the writing
  // and the digest check of a finished download.
  fileneedednum = 2;
  fileneeded[1] = fileneeded_t{};
  fileneeded[1].important = 1;
  fileneeded[1].status = FS_REQUESTED;
  fileneeded[1].totalsize = 4096;
  std::snprintf(fileneeded[1].filename, sizeof fileneeded[1].filename, "%s/addon.wad", qvr2home);
}

}  // namespace

extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool initialised = (Init(), true);
  (void)initialised;
  if (size < 1) return 0;

  fakenet::StartClock();
  fakenet::drift_ms = 50;
  fakenet::Reset();
  fakenet::drift_ms = 0;
  gametic = 0;
  SV_StopServer();
  SV_ResetServer();
  std::snprintf(tmpsave, MAX_DIRPATH, "%s/$$$.sav", qvr2home);

  const bool client = data[0] & 1;
  const bool rawchecksums = data[0] & 2;
  if (client)
    StartClient();
  else
    StartServerWithClient();
  // From here time moves with every reading, as a real clock does, so that
  // a wait for acknowledgements (a client leaving) ends.
  fakenet::drift_ms = 1;

  size_t pos = 1;
  while (pos + 3 <= size) {
    const INT32 node = 1 + data[pos] % 3;
    const size_t length = (data[pos + 1] | static_cast<size_t>(data[pos + 2]) << 8) % (MAXPACKETLENGTH + 1);
    pos += 3;
    const size_t take = length < size - pos ? length : size - pos;
    fakenet::Datagram d{node, std::vector<UINT8>(data + pos, data + pos + take)};
    pos += take;
    if (!rawchecksums && d.bytes.size() >= PACKET_HEADER) {
      const UINT32 sum = NetbufferChecksum(d.bytes.data(), d.bytes.size());
      for (int i = 0; i < 4; i++) d.bytes[PKT_CHECKSUM + i] = static_cast<UINT8>(sum >> (8 * i));
    }
    fakenet::Queue(d);
    fakenet::AdvanceTics(1);
    TryRunTics(1);
  }
  for (int i = 0; i < 3; i++) {
    fakenet::AdvanceTics(1);
    TryRunTics(1);
  }
  server = true;
  return 0;
}
