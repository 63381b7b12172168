// Shared by the game's net-command modules (d_netcmd, d_netgame,
// d_netplayer): a bounded reader of command payloads and the sender checks.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "d_netpack.h"
#include "qtypes.h"

// A text of at most maxlen characters in a command's area: ended by a NUL
// byte, or unended when it holds exactly maxlen. The reader fails when the
// area ends first.
inline std::string XCmdText(ByteReader &r, size_t maxlen) {
  std::string text;
  while (text.size() < maxlen) {
    const UINT8 c = r.u8();
    if (!r.ok() || c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// Moves the command pointer past what the reader consumed.
inline void XCmdDone(UINT8 **p, const ByteReader &r) { *p = const_cast<UINT8 *>(r.pos()); }

// The name of a player for messages ("?" for a number out of range).
const char *D_PlayerName(INT32 playernum);
// Warns about an illegal command (the text names the sender) and, on the
// server, kicks the sender with a synchronisation failure.
void D_IllegalCommand(const char *fmt, INT32 playernum);
// Warns about a command cut short by its area's end; the tic loop drops the
// rest of the tic's commands and the server kicks the sender.
void D_MalformedCommand(const char *fmt, INT32 playernum);
// The sender is the server's player or the remote administrator.
bool D_FromServerOrAdmin(INT32 playernum);
// This host is the server or the remote administrator's.
bool D_IsServerOrAdmin();
// A whole decimal number in [min, max] from a console word.
bool D_ParseInt(std::string_view text, INT32 min, INT32 max, INT32 *out);
