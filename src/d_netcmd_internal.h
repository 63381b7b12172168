// Shared by the game's net-command modules (d_netcmd, d_netgame,
// d_netplayer): a bounded reader of command payloads and the sender checks.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "qtypes.h"

// Reads a net command's payload between its start and its end. A read past
// the end fails and marks the reader broken; nothing is read beyond `end`.
struct XCmdReader {
  const UINT8 *p;
  const UINT8 *end;
  bool ok = true;

  size_t Left() const { return ok ? static_cast<size_t>(end - p) : 0; }

  bool Byte(UINT8 *out) {
    if (Left() < 1) return Fail();
    *out = *p++;
    return true;
  }
  bool U16(UINT16 *out) {
    if (Left() < 2) return Fail();
    *out = static_cast<UINT16>(p[0] | (p[1] << 8));
    p += 2;
    return true;
  }
  bool U32(UINT32 *out) {
    if (Left() < 4) return Fail();
    *out = static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
           (static_cast<UINT32>(p[3]) << 24);
    p += 4;
    return true;
  }
  // A text of at most maxlen characters: ended by a NUL byte, or unended when
  // it holds exactly maxlen. out holds maxlen + 1 bytes.
  bool String(char *out, size_t maxlen) {
    size_t n = 0;
    while (n < maxlen) {
      if (Left() < 1) return Fail();
      const char c = static_cast<char>(*p++);
      if (c == '\0') break;
      out[n++] = c;
    }
    out[n] = '\0';
    return true;
  }
  bool Fail() {
    ok = false;
    return false;
  }
};

// The largest payload one extra-data command can carry.
inline constexpr size_t MAXXCMDPAYLOAD = 255;

// A handler's view of its area. The tic loop hands handlers only the start
// of their payload, so the area ends where the largest payload of the
// command would end.
inline XCmdReader XCmdArea(UINT8 *const *p, size_t largest) { return XCmdReader{*p, *p + largest}; }
inline void XCmdDone(UINT8 **p, const XCmdReader &r) { *p = const_cast<UINT8 *>(r.p); }

// The name of a player for messages ("?" for a number out of range).
const char *D_PlayerName(INT32 playernum);
// Warns about an illegal command (the text names the sender) and, on the
// server, kicks the sender with a synchronisation failure.
void D_IllegalCommand(const char *fmt, INT32 playernum);
// The sender is the server's player or the remote administrator.
bool D_FromServerOrAdmin(INT32 playernum);
// This host is the server or the remote administrator's.
bool D_IsServerOrAdmin();
// A whole decimal number in [min, max] from a console word.
bool D_ParseInt(std::string_view text, INT32 min, INT32 max, INT32 *out);
