// The table of packet types: names for the packet dump and the least body
// of each type, below which a datagram is not read at all.
#include "d_netpack.h"

namespace {

struct PacketTypeInfo {
  const char *name;
  size_t minbody;
};

constexpr PacketTypeInfo packettypes[NUMPACKETTYPE] = {
    {"NOTHING", ACKRING_SIZE},
    {"SERVERCFG", SERVERCFG_HEAD},
    {"CLIENTCMD", CLIENTCMD_BODY},
    {"CLIENTMIS", CLIENTCMD_BODY},
    {"CLIENT2CMD", CLIENT2CMD_BODY},
    {"CLIENT2MIS", CLIENT2CMD_BODY},
    {"NODEKEEPALIVE", 2},
    {"NODEKEEPALIVEMIS", 2},
    {"SERVERTICS", 3},
    {"SERVERREFUSE", 1},
    {"SERVERSHUTDOWN", 0},
    {"CLIENTQUIT", 0},
    {"ASKINFO", 5},
    {"SERVERINFO", SERVERINFO_HEAD},
    {"PLAYERINFO", PLAYERINFO_BODY},
    {"REQUESTFILE", 1},
    {"ASKINFOVIAMS", ASKINFOVIAMS_ADDRESS + 4},
    // Outside capture the flag the flags are not written: the least body is
    // the end packet without them.
    {"RESYNCHEND", RESYNCHEND_BODY},
    {"RESYNCHACK", 1},
    {"FILEFRAGMENT", FILEFRAGMENT_HEAD},
    {"TEXTCMD", 1},
    {"TEXTCMD2", 1},
    {"CLIENTJOIN", CLIENTJOIN_BODY},
    {"NODETIMEOUT", 1},
    {"RESYNCHING", 256},
    {"PING", 32 * 4},
};

}  // namespace

const char *PacketTypeName(UINT8 type) { return type < NUMPACKETTYPE ? packettypes[type].name : "?"; }

size_t PacketMinBody(UINT8 type) { return type < NUMPACKETTYPE ? packettypes[type].minbody : 0; }
