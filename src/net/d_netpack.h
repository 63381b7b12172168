// The wire format of game packets: the packet header, and the table of packet types
// with the least body each type must carry.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "m_cursor.h"
#include "qtypes.h"

// ---- Packet header ----

// checksum (u32), ack, ackreturn, packettype, one reserved byte; the body follows.
inline constexpr size_t PACKET_HEADER = 8;
inline constexpr size_t PKT_CHECKSUM = 0;
inline constexpr size_t PKT_ACK = 4;
inline constexpr size_t PKT_ACKRETURN = 5;
inline constexpr size_t PKT_TYPE = 6;
inline constexpr size_t PKT_RESERVED = 7;

// The largest datagram the drivers carry, and the largest body.
inline constexpr size_t MAXPACKETLENGTH = 1450;
inline constexpr size_t MAXBODYLENGTH = MAXPACKETLENGTH - PACKET_HEADER;

// Version bytes every join and server-information body carries.
inline constexpr UINT8 VERSION = 201;
inline constexpr UINT8 SUBVERSION = 8;

// ---- Packet types ----

enum packettype_t : UINT8 {
  PT_NOTHING = 0,
  PT_SERVERCFG,
  PT_CLIENTCMD,
  PT_CLIENTMIS,
  PT_CLIENT2CMD,
  PT_CLIENT2MIS,
  PT_NODEKEEPALIVE,
  PT_NODEKEEPALIVEMIS,
  PT_SERVERTICS,
  PT_SERVERREFUSE,
  PT_SERVERSHUTDOWN,
  PT_CLIENTQUIT,
  PT_ASKINFO,
  PT_SERVERINFO,
  PT_PLAYERINFO,
  PT_REQUESTFILE,
  PT_ASKINFOVIAMS,
  PT_RESYNCHEND,
  PT_RESYNCHACK,
  PT_FILEFRAGMENT,  // the first type that may be refused when slots are short
  PT_TEXTCMD,
  PT_TEXTCMD2,
  PT_CLIENTJOIN,
  PT_NODETIMEOUT,  // made by the packet layer itself, never accepted from the wire
  PT_RESYNCHING,
  PT_PING,
  NUMPACKETTYPE
};

// Type name without its "PT_" prefix, as the packet dump writes it; "?" for
// a number past the table.
const char *PacketTypeName(UINT8 type);
// The least body a datagram of the type must carry to be read at all.
size_t PacketMinBody(UINT8 type);

// Fixed body sizes and field widths of the wire format.
inline constexpr size_t ACKRING_SIZE = 96;           // PT_NOTHING body
inline constexpr size_t SERVERCFG_HEAD = 33;         // before the net variables
inline constexpr size_t TICCMD_WIRE = 8;             // one ticcmd on the wire
inline constexpr size_t CLIENTCMD_BODY = 4 + TICCMD_WIRE;
inline constexpr size_t CLIENT2CMD_BODY = CLIENTCMD_BODY + TICCMD_WIRE;
inline constexpr size_t SERVERINFO_HEAD = 109;       // before the file-needed list
inline constexpr size_t SERVERINFO_MAXBODY = 1024;
inline constexpr size_t SERVERNAME_FIELD = 32;
inline constexpr size_t MAPNAME_FIELD = 8;
inline constexpr size_t MAPTITLE_FIELD = 33;
inline constexpr size_t PLAYERINFO_ENTRY = 36;
inline constexpr size_t PLAYERINFO_BODY = 32 * PLAYERINFO_ENTRY;
inline constexpr size_t PLAYERINFO_NAME = 22;
inline constexpr size_t ASKINFOVIAMS_ADDRESS = 22;
inline constexpr size_t FILEFRAGMENT_HEAD = 7;
inline constexpr size_t CLIENTJOIN_BODY = 4;
// The resynch end outside capture the flag (which adds both flags' state):
// seed, in-game and team masks, five per-player arrays.
inline constexpr size_t RESYNCHEND_BODY = 4 + 4 + 4 + 32 * (4 + 2 + 2 + 4 + 1);
