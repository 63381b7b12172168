// The network game as the rest of the engine sees it: whether one runs,
// who may change shared settings, and the extra-data net commands.
#pragma once

#include <cstdio>

#include "qtypes.h"

// A network game / a game with more than one player is running.
extern boolean netgame;
extern boolean multiplayer;
// This machine is the server (true outside any network game).
extern boolean server;
// The server's own player number and the remote administrator's (-1 none).
extern INT32 serverplayer;
extern INT32 adminplayer;
// Set while a joining client applies the server's game state.
extern boolean serverloading;
// The network debug file opened with -debugfile, or NULL.
extern FILE *debugfile;

// Extra-data net commands that travel with a player's ticcmd.
enum netxcmd_t : INT32 {
  XD_NAMEANDCOLOR = 1,
  XD_WEAPONPREF,
  XD_KICK,
  XD_NETVAR,
  XD_SAY,
  XD_MAP,
  XD_EXITLEVEL,
  XD_ADDFILE,
  XD_PAUSE,
  XD_ADDPLAYER,
  XD_TEAMCHANGE,
  XD_CLEARSCORES,
  XD_LOGIN,
  XD_VERIFICATION,
  XD_RANDOMSEED,
  XD_RUNKDF,
  XD_REQUESTADDFILE,
  XD_MOTD = 19,
  XD_SUICIDE,
  XD_LUACMD,
};

// Reasons carried by XD_KICK after the player number.
enum kickreason_t : UINT8 {
  KICK_SYNCHFAILURE = 2,
};

// A handler reads its payload at *p (advancing it) for the sending player;
// `end` is the end of the sender's command area for the tic, and a handler
// never reads at or past it.
using netxcmd_handler_t = void (*)(UINT8 **p, const UINT8 *end, INT32 playernum);
void RegisterNetXCmd(netxcmd_t id, netxcmd_handler_t handler);
// Queues a command for the first local player's next ticcmd.
void SendNetXCmd(netxcmd_t id, const void *param, size_t nparam);
// Called by a handler whose payload is cut short or malformed: the rest of
// the tic's commands are dropped and the server kicks the sender.
void NetXCmd_Malformed();

// Two local players share the screen.
extern boolean splitscreen;

// Bytes still free for extra-data commands in this tic.
size_t GetFreeXCmdSize();

// Network statistics, refreshed by Net_GetNetStat.
extern INT32 getbps, sendbps;
extern float gamelostpercent, lostpercent;
// Refreshes them; false until 70 tics have passed since the last refresh.
boolean Net_GetNetStat();

// ---- The packet layer: per-node delivery with checksums, acknowledged
// (reliable) packets, resends, the loopback ring of node 0 and time-outs.

inline constexpr INT32 MAXNETNODES = 32;
inline constexpr INT32 BROADCASTADDR = MAXNETNODES;
// Net_CloseConnection: close now and drop what is unacknowledged.
inline constexpr INT32 FORCECLOSE = 0x8000;

// The exchange record between the layer and the driver.
struct netcom_t {
  INT32 id;             // 0x12345678
  INT16 peernode;       // destination of a send, source of a receive, -1 none
  INT16 packetlength;   // bytes of the packet in data, header included
  INT16 numnodes;       // nodes a local server waits for
  INT16 extratics;      // tics resent in every server tics packet
  INT16 playerslots;    // player slots carried in server tics packets
  UINT8 data[1450];
};
inline constexpr INT32 NETCOM_ID = 0x12345678;

extern netcom_t *netcom;
// The current packet: header at 0, body at 8.
extern UINT8 *netbuffer;

extern size_t hardware_MAXPACKETLENGTH;
extern size_t software_MAXPACKETLENGTH;
extern INT32 net_bandwidth;
extern INT32 packetheaderlength;
// Tics without a packet from a node before it times out ("nettimeout").
extern tic_t connectiontimeout;

// Driver hooks. The no-network ones are installed by D_CheckNetGame; the
// socket driver (or a test's fake driver) replaces them.
extern void (*I_NetGet)();
extern void (*I_NetSend)();
extern boolean (*I_NetCanSend)();
extern boolean (*I_NetCanGet)();
extern void (*I_NetCloseSocket)();
extern void (*I_NetFreeNodenum)(INT32 node);
extern INT32 (*I_NetMakeNodewPort)(const char *address, const char *port);
extern boolean (*I_NetOpenSocket)();
// Banned address check of the driver: null when it keeps no bans.
extern boolean (*I_NodeIsBanned)(INT32 node);

// The driver's text of a node's address, or null when it has none.
extern const char *(*I_GetNodeAddress)(INT32 node);

// Starts the layer: options, hooks, the dump file; true for a net game.
boolean D_CheckNetGame();
// Clears the acknowledgement slots, the nodes and the loopback ring.
void D_ResetPacketLayer();
// Restores the no-network hooks.
void D_ResetNetHooks();
void D_SetNetcom();

boolean HSendPacket(INT32 node, boolean reliable, UINT8 acknum, size_t packetlength);
boolean HGetPacket();
void Net_AckTicker();
boolean Net_SendAcks(INT32 node);
void Net_CloseConnection(INT32 node);
// A remote node that is not in the game but still joining: heard within the
// time-out, or with packets awaiting acknowledgement or files queued.
boolean Net_NodeIsJoining(INT32 node);
// Drops everything kept about a node number before the driver hands it to
// a new address: acknowledgement state, queued files, resynchronisation.
void Net_ForgetNode(INT32 node);
void Net_AbortPacketType(INT32 type);
void Net_UnAcknowledgPacket(INT32 node);
boolean Net_AllAckReceived();
void Net_WaitAllAckReceived(UINT32 timeout);
void D_CloseConnection();
INT32 I_NetMakeNode(const char *address);

// Acknowledgement numbers compared across the wrap from 255 to 1: positive
// when a comes after b.
INT32 cmpack(UINT8 a, UINT8 b);
// Weighted sum of the packet's bytes after the checksum field.
UINT32 NetbufferChecksum(const UINT8 *packet, size_t packetlength);

// The packet statistics.
extern UINT64 sendbytes, getbytes;
extern UINT32 sendackpacket, retransmit, getackpacket, duppacket, ticruned, ticmiss;
extern float duppercent;
