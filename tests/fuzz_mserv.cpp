// Fuzzes the readers of the master server's answers with arbitrary
// streams: the first byte picks the exchange (rooms, servers, version,
// text list), the rest is what the master server sent. Whatever the
// bytes, the reader ends (the stream runs out), every kept text ends
// within its field, and the lists stay within their 16 rooms and 64
// servers with the end marker after them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mserv.h"
#include "mserv_internal.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_mserv: %s\n", what);
    std::abort();
  }
}

bool Terminated(const char *text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const UINT8 kind = data[0] % 4;
  const UINT8 *stream = data + 1;
  const size_t length = size - 1;
  size_t at = 0;
  const msreceive_t receive = [&](UINT8 *into, size_t n) {
    if (n > length - at) return false;
    std::memcpy(into, stream + at, n);
    at += n;
    return true;
  };
  switch (kind) {
    case 0: {
      static msg_rooms_t rooms[NUM_LIST_ROOMS + 1];
      msg_ban_t ban;
      const INT32 got = MS_ReadRooms(receive, rooms, &ban);
      check(got == 1 || got == -1 || got == -2, "room result");
      check(!rooms[NUM_LIST_ROOMS].valid, "room list end");
      for (const msg_rooms_t &r : rooms)
        check(Terminated(r.name, sizeof r.name) && Terminated(r.motd, sizeof r.motd), "room text");
      if (got == -2)
        check(Terminated(ban.ipstart, 16) && Terminated(ban.ipend, 16) && Terminated(ban.endstamp, 32) &&
                  Terminated(ban.reason, sizeof ban.reason),
              "ban text");
      break;
    }
    case 1: {
      static msg_server_t servers[NUM_LIST_SERVER + 1];
      const INT32 got = MS_ReadServers(receive, servers);
      check(got >= -1 && got <= NUM_LIST_SERVER, "server count");
      check(!servers[NUM_LIST_SERVER].valid, "server list end");
      for (const msg_server_t &s : servers)
        check(Terminated(s.ip, sizeof s.ip) && Terminated(s.port, sizeof s.port) &&
                  Terminated(s.name, sizeof s.name) && Terminated(s.version, sizeof s.version),
              "server text");
      break;
    }
    case 2: {
      std::string version;
      if (MS_ReadVersion(receive, &version) == 1) check(version.size() <= MS_VERSION_TEXT, "version length");
      break;
    }
    default: {
      INT32 lines = 0;
      const INT32 got = MS_ReadTextList(receive, [&](const std::string &line) {
        lines++;
        check(line.size() <= MS_LIST_LINE, "line length");
        for (char c : line) check(c == '\n' || (c >= 32 && c < 127), "line byte");
      });
      check(lines <= NUM_LIST_SERVER && got <= NUM_LIST_SERVER, "line count");
      break;
    }
  }
  return 0;
}
