// The packet layer: turns the driver's unreliable datagrams into per-node
// packets with checksums, optional reliability (acknowledgement numbers,
// resends, in-order acceptance) and time-outs. Node 0 is this machine: its
// packets go round a loopback ring and never reach the driver.
#include "d_net.h"

#include <cstring>
#include <string>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_netdump.h"
#include "d_netfil.h"
#include "d_netsynch.h"
#include "d_netpack.h"
#include "i_system.h"
#include "i_tcp.h"
#include "m_argv.h"
#include "d_main.h"

namespace {
netcom_t netcom_store = {NETCOM_ID, -1, 0, 1, 0, 1, {}};
}  // namespace
netcom_t *netcom = &netcom_store;
UINT8 *netbuffer = netcom_store.data;

size_t hardware_MAXPACKETLENGTH = MAXPACKETLENGTH;
size_t software_MAXPACKETLENGTH = MAXPACKETLENGTH;
INT32 net_bandwidth = 30000;
INT32 packetheaderlength = 0;
tic_t connectiontimeout = 15 * TICRATE;

boolean netgame = false;
boolean multiplayer = false;
boolean splitscreen = false;
boolean server = true;
INT32 serverplayer = 0;
INT32 adminplayer = -1;
boolean serverloading = false;
FILE *debugfile = nullptr;

UINT64 sendbytes = 0, getbytes = 0;
UINT32 sendackpacket = 0, retransmit = 0, getackpacket = 0, duppacket = 0, ticruned = 0, ticmiss = 0;
INT32 getbps = 0, sendbps = 0;
float gamelostpercent = 0.0f, lostpercent = 0.0f, duppercent = 0.0f;

namespace {

// ---- Tables ----

inline constexpr INT32 MAXACKPACKETS = 96;
inline constexpr INT32 MAXACKTOSEND = 96;
inline constexpr tic_t ACKTOSENDTIMEOUT = 3;  // tics before an ack-only packet goes out
inline constexpr tic_t RESENDTIMEOUT = 14;    // tics before a packet is sent again
inline constexpr UINT16 MAXRESENDS = 10;
// One node may hold at most this many of the shared slots: a peer that
// never acknowledges must not starve the others.
inline constexpr INT32 MAXACKSPERNODE = 48;
// Types from the first that may fail leave this many slots for urgent packets.
inline constexpr INT32 URGENTSLOTS = 9;
inline constexpr UINT8 NF_CLOSE = 1;

struct netnode_t {
  UINT8 inorderack;
  UINT8 pendinghead, pendingtail;
  UINT8 pending[MAXACKTOSEND];
  tic_t lastackreturn;
  tic_t lastreceived;
  UINT8 remoteinorder;
  UINT8 nextack;
  UINT8 flags;
};

struct ackslot_t {
  UINT8 ack;  // 0: free
  UINT8 nextackwhensent;
  UINT8 node;
  tic_t senttime;
  UINT16 length;
  UINT16 resends;
  UINT8 packet[MAXPACKETLENGTH];
};

netnode_t nodes[MAXNETNODES];
ackslot_t ackpak[MAXACKPACKETS];

// The loopback ring: at most REBOUNDSLOTS - 1 packets wait. A slot holds the
// largest packet node 0 can be sent.
inline constexpr INT32 REBOUNDSLOTS = 8;
UINT8 reboundstore[REBOUNDSLOTS][MAXPACKETLENGTH];
INT16 reboundsize[REBOUNDSLOTS];
INT32 rebound_head = 0, rebound_tail = 0;

tic_t statstarttic = 0;
UINT64 statsendbytes = 0;

// ---- No-network hooks ----

void Internal_Get() { netcom->peernode = -1; }
[[noreturn]] void Internal_Send() { I_Error("Send without netgame\n"); }
void Internal_FreeNodenum(INT32) {}

// ---- Acknowledgement numbers ----

UINT8 NextAck(UINT8 a) { return a == 255 ? 1 : static_cast<UINT8>(a + 1); }
UINT8 PrevAck(UINT8 a) { return a == 1 ? 255 : static_cast<UINT8>(a - 1); }

void InitNode(netnode_t &n) {
  n.inorderack = 0;
  n.pendinghead = n.pendingtail = 0;
  std::memset(n.pending, 0, sizeof n.pending);
  n.remoteinorder = 0;
  n.nextack = 1;
  n.flags = 0;
}

void FreeSlot(ackslot_t &slot) { slot.ack = 0; }

INT32 SlotsHeldBy(INT32 node) {
  INT32 held = 0;
  for (const ackslot_t &slot : ackpak)
    if (slot.ack && slot.node == node) held++;
  return held;
}

// A node that holds too many unacknowledged packets is treated as timed out:
// its packets are dropped and the game hears of it as of any time-out.
void QueueNodeTimeout(INT32 node);
void DropStalledNode(INT32 node) {
  CONS_Debug(DBG_NETPLAY, "node %d does not acknowledge, dropping it\n", node);
  Net_CloseConnection(node | FORCECLOSE);
  QueueNodeTimeout(node);
}

// The node holding the most slots, or -1 when no slot is used.
INT32 GreediestNode() {
  INT32 best = -1, bestcount = 0;
  for (INT32 n = 0; n < MAXNETNODES; n++) {
    const INT32 held = SlotsHeldBy(n);
    if (held > bestcount) best = n, bestcount = held;
  }
  return best;
}

ackslot_t *FindFreeSlot(UINT8 type) {
  INT32 freeseen = 0;
  for (ackslot_t &slot : ackpak) {
    if (slot.ack) continue;
    freeseen++;
    if (type < PT_FILEFRAGMENT || freeseen > URGENTSLOTS) return &slot;
  }
  return nullptr;
}

// Gives the packet in netbuffer (for netcom->peernode) an acknowledgement
// number and a slot for resending.
bool GetFreeAcknum(bool lowtimer) {
  const INT32 node = netcom->peernode;
  netnode_t &n = nodes[node];
  const UINT8 type = netbuffer[PKT_TYPE];

  if (cmpack(static_cast<UINT8>(n.remoteinorder + MAXACKTOSEND), n.nextack) < 0) {
    CONS_Debug(DBG_NETPLAY, "too fast %d %d\n", n.remoteinorder, n.nextack);
    return false;
  }

  if (SlotsHeldBy(node) >= MAXACKSPERNODE) {
    if (type < PT_FILEFRAGMENT) DropStalledNode(node);
    return false;
  }

  ackslot_t *slot = FindFreeSlot(type);
  if (!slot && type < PT_FILEFRAGMENT) {
    // The shared table is full: the node that holds the most is the one not
    // acknowledging; it goes, and this packet takes a freed slot.
    const INT32 greediest = GreediestNode();
    if (greediest < 0 || greediest == node) {
      DropStalledNode(node);
      return false;
    }
    DropStalledNode(greediest);
    slot = FindFreeSlot(type);
  }
  if (!slot) return false;

  slot->ack = slot->nextackwhensent = n.nextack;
  n.nextack = NextAck(n.nextack);
  slot->node = static_cast<UINT8>(node);
  slot->length = static_cast<UINT16>(netcom->packetlength);
  if (lowtimer) {
    slot->senttime = 0;
    slot->resends = 1;
  } else {
    slot->senttime = I_GetTime();
    slot->resends = 0;
  }
  netbuffer[PKT_ACK] = slot->ack;
  std::memcpy(slot->packet, netbuffer, slot->length);
  sendackpacket++;
  return true;
}

void Removeack(ackslot_t &slot) {
  const INT32 node = slot.node;
  CONS_Debug(DBG_NETPLAY, "Remove ack %d\n", slot.ack);
  FreeSlot(slot);
  if (nodes[node].flags & NF_CLOSE) Net_CloseConnection(node);
}

// An ackreturn from the node: it has everything up to r.
void GotAckReturn(netnode_t &n, INT32 node, UINT8 r) {
  if (!r || cmpack(n.remoteinorder, r) >= 0) return;
  // A number this machine never sent acknowledges nothing.
  if (cmpack(r, n.nextack) >= 0) return;
  n.remoteinorder = r;
  for (ackslot_t &slot : ackpak)
    if (slot.ack && slot.node == node && cmpack(slot.ack, r) <= 0) Removeack(slot);
}

bool PendingHolds(const netnode_t &n, UINT8 a) {
  for (UINT8 i = n.pendingtail; i != n.pendinghead; i = static_cast<UINT8>((i + 1) % MAXACKTOSEND))
    if (n.pending[i] == a) return true;
  return false;
}

// Moves inorderack over every pending number that now follows it.
void AbsorbPending(netnode_t &n) {
  bool changed = true;
  while (changed) {
    changed = false;
    UINT8 expected = NextAck(n.inorderack);
    for (UINT8 i = n.pendingtail; i != n.pendinghead; i = static_cast<UINT8>((i + 1) % MAXACKTOSEND)) {
      const UINT8 a = n.pending[i];
      if (!a || cmpack(a, expected) > 0) continue;
      if (a == expected) {
        n.inorderack = a;
        expected = NextAck(a);
        changed = true;
      }
      n.pending[i] = 0;
      if (i == n.pendingtail) {
        n.pendingtail = static_cast<UINT8>((n.pendingtail + 1) % MAXACKTOSEND);
      } else if (static_cast<UINT8>((i + 1) % MAXACKTOSEND) == n.pendinghead) {
        n.pendinghead = i;
      }
    }
  }
}

// False when the packet is a duplicate or cannot be remembered.
bool AcceptAck(netnode_t &n, UINT8 a) {
  getackpacket++;
  if (cmpack(a, n.inorderack) <= 0) {
    CONS_Debug(DBG_NETPLAY, "Discard(1) ack %d (duplicated)\n", a);
    duppacket++;
    return false;
  }
  if (PendingHolds(n, a)) {
    CONS_Debug(DBG_NETPLAY, "Discard(2) ack %d (duplicated)\n", a);
    duppacket++;
    return false;
  }
  if (a == NextAck(n.inorderack)) {
    n.inorderack = a;
    AbsorbPending(n);
    return true;
  }
  CONS_Debug(DBG_NETPLAY, "out of order packet (%d expected)\n", NextAck(n.inorderack));
  const UINT8 newhead = static_cast<UINT8>((n.pendinghead + 1) % MAXACKTOSEND);
  if (newhead == n.pendingtail) {
    CONS_Debug(DBG_NETPLAY, "no more freeackret\n");
    return false;
  }
  n.pending[n.pendinghead] = a;
  n.pendinghead = newhead;
  return true;
}

// An acknowledgement-only packet: every listed number is in.
void GotAckPacket(INT32 node) {
  for (size_t i = 0; i < ACKRING_SIZE; i++) {
    const UINT8 a = netbuffer[PACKET_HEADER + i];
    if (!a) continue;
    for (ackslot_t &slot : ackpak) {
      if (!slot.ack || slot.node != node) continue;
      if (slot.ack == a) {
        Removeack(slot);
      } else if (cmpack(slot.nextackwhensent, a) <= 0 && slot.senttime > 0) {
        slot.senttime--;  // a later packet arrived: send this one again sooner
      }
    }
  }
}

// Keeps the packet buffer and its length and node across a nested send.
struct SavedPacket {
  SavedPacket() : length(netcom->packetlength), node(netcom->peernode) { std::memcpy(copy, netbuffer, sizeof copy); }
  ~SavedPacket() {
    std::memcpy(netbuffer, copy, sizeof copy);
    netcom->packetlength = length;
    netcom->peernode = node;
  }
  INT16 length;
  INT16 node;
  UINT8 copy[MAXPACKETLENGTH];
};

// ---- Loopback ring ----

bool ReboundFull() { return (rebound_head + 1) % REBOUNDSLOTS == rebound_tail; }

bool PutRebound(const UINT8 *packet, size_t length) {
  if (ReboundFull() || length > MAXPACKETLENGTH) return false;
  std::memcpy(reboundstore[rebound_head], packet, length);
  reboundsize[rebound_head] = static_cast<INT16>(length);
  rebound_head = (rebound_head + 1) % REBOUNDSLOTS;
  return true;
}

// A full ring leaves the time-out to the next ticker pass rather than
// dropping a queued packet.
bool PutNodeTimeout(INT32 node) {
  UINT8 packet[PACKET_HEADER + 1] = {};
  packet[PKT_TYPE] = PT_NODETIMEOUT;
  packet[PACKET_HEADER] = static_cast<UINT8>(node);
  return PutRebound(packet, sizeof packet);
}

void QueueNodeTimeout(INT32 node) { PutNodeTimeout(node); }

// ---- Receiving ----

// The first checks of a datagram from the wire: long enough for its
// header, a correct checksum, a type from the table that the wire may
// carry, and at least the type's least body.
bool DatagramAcceptable(INT32 node) {
  const size_t length = static_cast<size_t>(netcom->packetlength);
  if (netcom->packetlength < static_cast<INT16>(PACKET_HEADER) || length > MAXPACKETLENGTH) {
    CONS_Debug(DBG_NETPLAY, "Short packet from node %d\n", node);
    return false;
  }
  UINT32 sent = 0;
  for (int i = 0; i < 4; i++) sent |= static_cast<UINT32>(netbuffer[PKT_CHECKSUM + i]) << (8 * i);
  if (sent != NetbufferChecksum(netbuffer, length)) {
    CONS_Debug(DBG_NETPLAY, "Bad packet checksum\n");
    return false;
  }
  const UINT8 type = netbuffer[PKT_TYPE];
  if (type >= NUMPACKETTYPE || type == PT_NODETIMEOUT) {
    CONS_Debug(DBG_NETPLAY, "Packet of unknown type %d from node %d\n", type, node);
    return false;
  }
  if (length - PACKET_HEADER < PacketMinBody(type)) {
    CONS_Debug(DBG_NETPLAY, "Packet of type %d cut short from node %d\n", type, node);
    return false;
  }
  return true;
}

bool GetLoopbackPacket() {
  if (rebound_head == rebound_tail) return false;
  const INT16 length = reboundsize[rebound_tail];
  std::memcpy(netbuffer, reboundstore[rebound_tail], static_cast<size_t>(length));
  netcom->packetlength = length;
  netcom->peernode = 0;
  if (netbuffer[PKT_TYPE] == PT_NODETIMEOUT && netbuffer[PACKET_HEADER] < MAXNETNODES)
    netcom->peernode = netbuffer[PACKET_HEADER];
  rebound_tail = (rebound_tail + 1) % REBOUNDSLOTS;
  D_DumpPacket("GETLOCAL");
  return true;
}

}  // namespace

void (*I_NetGet)() = Internal_Get;
void (*I_NetSend)() = Internal_Send;
boolean (*I_NetCanSend)() = nullptr;
boolean (*I_NetCanGet)() = nullptr;
void (*I_NetCloseSocket)() = nullptr;
void (*I_NetFreeNodenum)(INT32) = Internal_FreeNodenum;
INT32 (*I_NetMakeNodewPort)(const char *, const char *) = nullptr;
boolean (*I_NetOpenSocket)() = nullptr;
boolean (*I_NodeIsBanned)(INT32) = nullptr;
const char *(*I_GetNodeAddress)(INT32) = nullptr;

INT32 cmpack(UINT8 a, UINT8 b) {
  const INT32 d = static_cast<INT32>(a) - static_cast<INT32>(b);
  return (d >= -128 && d <= 126) ? d : -d;
}

UINT32 NetbufferChecksum(const UINT8 *packet, size_t packetlength) {
  UINT32 c = 0x01234567;
  for (size_t i = 1; i + 4 <= packetlength; i++) c += static_cast<UINT32>(packet[3 + i]) * static_cast<UINT32>(i);
  return c;
}

void D_ResetNetHooks() {
  I_NetGet = Internal_Get;
  I_NetSend = Internal_Send;
  I_NetCanSend = nullptr;
  I_NetCanGet = nullptr;
  I_NetCloseSocket = nullptr;
  I_NetFreeNodenum = Internal_FreeNodenum;
  I_NetMakeNodewPort = nullptr;
  I_NodeIsBanned = nullptr;
  I_GetNodeAddress = nullptr;
}

// The record lives for the whole run; this only points the buffer at it.
void D_SetNetcom() { netbuffer = netcom->data; }

// Clears slots, nodes and the loopback ring.
void D_ResetPacketLayer() {
  for (ackslot_t &slot : ackpak) FreeSlot(slot);
  for (netnode_t &n : nodes) {
    InitNode(n);
    n.lastackreturn = n.lastreceived = 0;
  }
  rebound_head = rebound_tail = 0;
}

boolean HSendPacket(INT32 node, boolean reliable, UINT8 acknum, size_t packetlength) {
  netcom->packetlength = static_cast<INT16>(packetlength + PACKET_HEADER);
  if (node == 0) {
    if (!PutRebound(netbuffer, static_cast<size_t>(netcom->packetlength))) return false;
    netcom->peernode = 0;
    D_DumpPacket("SENDLOCAL");
    return true;
  }

  if (!netgame) I_Error("Tried to transmit to another node");
  if (node < 0 || node > BROADCASTADDR) return false;
  netcom->peernode = static_cast<INT16>(node);

  if (node < MAXNETNODES) {
    netbuffer[PKT_ACKRETURN] = nodes[node].inorderack;
    nodes[node].lastackreturn = I_GetTime();
  } else {
    netbuffer[PKT_ACKRETURN] = 0;
  }

  if (reliable) {
    // The broadcast address has no node record to keep a window in.
    if (node >= MAXNETNODES) return false;
    if (I_NetCanSend && !I_NetCanSend()) {
      if (netbuffer[PKT_TYPE] < PT_FILEFRAGMENT) GetFreeAcknum(true);
      CONS_Debug(DBG_NETPLAY, "HSendPacket: Out of bandwidth\n");
      return false;
    }
    if (!GetFreeAcknum(false)) return false;
  } else {
    netbuffer[PKT_ACK] = acknum;
  }

  const UINT32 sum = NetbufferChecksum(netbuffer, static_cast<size_t>(netcom->packetlength));
  for (int i = 0; i < 4; i++) netbuffer[PKT_CHECKSUM + i] = static_cast<UINT8>(sum >> (8 * i));
  sendbytes += static_cast<UINT64>(netcom->packetlength + packetheaderlength);
  D_DumpPacket("SEND");
  I_NetSend();
  return true;
}

boolean HGetPacket() {
  if (GetLoopbackPacket()) return true;
  if (!netgame) return false;

  for (;;) {
    I_NetGet();
    const INT32 node = netcom->peernode;
    if (node == -1) return false;
    getbytes += static_cast<UINT64>(netcom->packetlength > 0 ? netcom->packetlength : 0) + packetheaderlength;
    if (node < 0 || node >= MAXNETNODES) {
      CONS_Debug(DBG_NETPLAY, "receive packet from node %d !\n", node);
      continue;
    }
    netnode_t &n = nodes[node];
    n.lastreceived = I_GetTime();
    if (!DatagramAcceptable(node)) continue;
    D_DumpPacket("GET");

    GotAckReturn(n, node, netbuffer[PKT_ACKRETURN]);
    const UINT8 a = netbuffer[PKT_ACK];
    if (a && !AcceptAck(n, a)) continue;

    if (netbuffer[PKT_TYPE] == PT_NOTHING) {
      GotAckPacket(node);
      continue;
    }
    return true;
  }
}

void Net_AckTicker() {
  const tic_t now = I_GetTime();
  for (ackslot_t &slot : ackpak) {
    if (!slot.ack || slot.senttime + RESENDTIMEOUT >= now) continue;
    const INT32 node = slot.node;
    if (slot.resends > MAXRESENDS && (nodes[node].flags & NF_CLOSE)) {
      CONS_Debug(DBG_NETPLAY, "ack %d sent 10 times so connection is supposed lost: node %d\n", slot.ack, node);
      FreeSlot(slot);
      Net_CloseConnection(node | FORCECLOSE);
      continue;
    }
    CONS_Debug(DBG_NETPLAY, "Resend ack %d, %u<%d at %u\n", slot.ack, slot.senttime, RESENDTIMEOUT, now);
    std::memcpy(netbuffer, slot.packet, slot.length);
    slot.senttime = now;
    slot.resends++;
    slot.nextackwhensent = nodes[node].nextack;
    retransmit++;
    HSendPacket(node, false, slot.ack, slot.length - PACKET_HEADER);
  }

  for (INT32 node = 1; node < MAXNETNODES; node++) {
    netnode_t &n = nodes[node];
    if (!n.inorderack) continue;
    if (n.lastackreturn + ACKTOSENDTIMEOUT < now) Net_SendAcks(node);
    if (!(n.flags & NF_CLOSE) && n.lastreceived + connectiontimeout < now) {
      if (PutNodeTimeout(node)) n.lastreceived = now;
    }
  }
}

boolean Net_SendAcks(INT32 node) {
  if (node <= 0 || node >= MAXNETNODES) return false;
  // Callers may be in the middle of building or reading the packet in the
  // buffer: it survives the ack-only packet.
  SavedPacket keep;
  netbuffer[PKT_TYPE] = PT_NOTHING;
  netbuffer[PKT_RESERVED] = 0;
  std::memcpy(netbuffer + PACKET_HEADER, nodes[node].pending, ACKRING_SIZE);
  return HSendPacket(node, false, 0, ACKRING_SIZE);
}

void Net_CloseConnection(INT32 node) {
  const bool force = node & FORCECLOSE;
  node &= ~FORCECLOSE;
  if (node <= 0 || node >= MAXNETNODES) return;

  netnode_t &n = nodes[node];
  n.flags |= NF_CLOSE;
  if (n.inorderack && netgame) {
    Net_SendAcks(node);
    Net_SendAcks(node);
  }
  for (ackslot_t &slot : ackpak) {
    if (!slot.ack || slot.node != node) continue;
    if (!force) return;  // completes when its last packet is acknowledged
    FreeSlot(slot);
  }
  InitNode(n);
  AbortSendFiles(node);
  if (I_NetFreeNodenum) I_NetFreeNodenum(node);
}

boolean Net_NodeIsJoining(INT32 node) {
  if (node <= 0 || node >= MAXNETNODES) return false;
  const netnode_t &n = nodes[node];
  return n.lastreceived + connectiontimeout >= I_GetTime() || SlotsHeldBy(node) > 0 ||
         FilesQueuedFor(node);
}

void Net_ForgetNode(INT32 node) {
  if (node <= 0 || node >= MAXNETNODES) return;
  for (ackslot_t &slot : ackpak)
    if (slot.ack && slot.node == node) FreeSlot(slot);
  netnode_t &n = nodes[node];
  InitNode(n);
  n.lastackreturn = n.lastreceived = 0;
  AbortSendFiles(node);
  SV_ResetResynch(node);
}

void Net_AbortPacketType(INT32 type) {
  for (ackslot_t &slot : ackpak)
    if (slot.ack && (type == -1 || slot.packet[PKT_TYPE] == type)) FreeSlot(slot);
}

void Net_UnAcknowledgPacket(INT32 node) {
  if (node <= 0 || node >= MAXNETNODES) return;
  CONS_Debug(DBG_NETPLAY, "UnAcknowledge node %d\n", node);
  netnode_t &n = nodes[node];
  const UINT8 a = netbuffer[PKT_ACK];
  if (!a) return;
  const UINT8 belowhead = static_cast<UINT8>((n.pendinghead + MAXACKTOSEND - 1) % MAXACKTOSEND);
  if (n.pendinghead != n.pendingtail && n.pending[belowhead] == a) {
    n.pending[belowhead] = 0;
    n.pendinghead = belowhead;
    return;
  }
  if (a == n.inorderack) {
    n.inorderack = PrevAck(n.inorderack);
    return;
  }
  // A number below inorderack: the numbers between go back to pending, so
  // that only a is asked for again.
  if (cmpack(a, n.inorderack) > 0) return;
  while (n.inorderack != a) {
    const UINT8 newtail = static_cast<UINT8>((n.pendingtail + MAXACKTOSEND - 1) % MAXACKTOSEND);
    if (newtail == n.pendinghead) break;  // the ring is full
    n.pendingtail = newtail;
    n.pending[newtail] = n.inorderack;
    n.inorderack = PrevAck(n.inorderack);
  }
  n.inorderack = PrevAck(a);
}

boolean Net_AllAckReceived() {
  for (const ackslot_t &slot : ackpak)
    if (slot.ack) return false;
  return true;
}

void Net_WaitAllAckReceived(UINT32 timeout) {
  tic_t tictac = I_GetTime();
  const tic_t deadline = tictac + timeout * TICRATE;
  HGetPacket();
  while (tictac < deadline && !Net_AllAckReceived()) {
    while (tictac == I_GetTime()) I_Sleep();
    tictac = I_GetTime();
    HGetPacket();
    Net_AckTicker();
  }
}

void D_CloseConnection() {
  if (!netgame) return;
  Net_WaitAllAckReceived(5);
  for (INT32 node = 0; node < MAXNETNODES; node++) Net_CloseConnection(node | FORCECLOSE);
  D_ResetPacketLayer();
  if (I_NetCloseSocket) I_NetCloseSocket();
  D_ResetNetHooks();
  netgame = false;
  addedtogame = false;
}

boolean Net_GetNetStat() {
  const tic_t t = I_GetTime();
  if (statstarttic + 2 * TICRATE > t) return false;  // too soon to mean anything
  const tic_t elapsed = t - statstarttic;
  sendbps = static_cast<INT32>((sendbytes - statsendbytes) * TICRATE / elapsed);
  getbps = static_cast<INT32>(getbytes * TICRATE / elapsed);
  lostpercent = sendackpacket ? 100.0f * retransmit / sendackpacket : 0.0f;
  duppercent = getackpacket ? 100.0f * duppacket / getackpacket : 0.0f;
  gamelostpercent = ticruned ? 100.0f * ticmiss / ticruned : 0.0f;
  statsendbytes = sendbytes;
  getbytes = 0;
  sendackpacket = retransmit = getackpacket = duppacket = ticruned = ticmiss = 0;
  statstarttic = t;
  return true;
}

INT32 I_NetMakeNode(const char *address) {
  if (!I_NetMakeNodewPort || !address) return -1;
  const std::string text(address);
  const size_t colon = text.find(':');
  const std::string host = text.substr(0, colon);
  if (colon == std::string::npos) return static_cast<INT8>(I_NetMakeNodewPort(host.c_str(), nullptr));
  std::string port = text.substr(colon + 1);
  port = port.substr(0, port.find(':'));
  return static_cast<INT8>(I_NetMakeNodewPort(host.c_str(), port.c_str()));
}

// ---- Start-up ----

namespace {

INT32 NumberAfter(INT32 parm, bool *given) {
  *given = false;
  if (!parm || !M_IsNextParm()) return 0;
  *given = true;
  return std::atoi(M_GetNextParm());
}

void ReadPacketOptions() {
  bool given;
  if (const INT32 p = M_CheckParm("-extratic")) {
    const INT32 n = NumberAfter(p, &given);
    netcom->extratics = static_cast<INT16>(given ? n : 1);
    CONS_Printf("Set extratics to %d\n", netcom->extratics);
  }
  if (const INT32 p = M_CheckParm("-bandwidth")) {
    INT32 n = NumberAfter(p, &given);
    if (!given) I_Error("usage: -bandwidth <byte_per_sec>");
    if (n < 1000) n = 1000;
    if (n > 100000) hardware_MAXPACKETLENGTH = MAXPACKETLENGTH;
    net_bandwidth = n;
    CONS_Printf("Network bandwidth set to %d\n", net_bandwidth);
  }
  software_MAXPACKETLENGTH = hardware_MAXPACKETLENGTH;
  if (const INT32 p = M_CheckParm("-packetsize")) {
    INT32 n = NumberAfter(p, &given);
    if (!given) I_Error("usage: -packetsize <bytes_per_packet>");
    if (n < 75) n = 75;
    if (static_cast<size_t>(n) > hardware_MAXPACKETLENGTH) n = static_cast<INT32>(hardware_MAXPACKETLENGTH);
    software_MAXPACKETLENGTH = static_cast<size_t>(n);
  }
}

void OpenDebugFile() {
  const INT32 p = M_CheckParm("-debugfile");
  if (!p) return;
  bool given;
  INT32 k = NumberAfter(p, &given);
  if (k < 0) k = 0;
  char filename[24] = "";
  for (; k < MAXNETNODES + 1 && !debugfile; k++) {
    std::snprintf(filename, sizeof filename, "debug%d.txt", k);
    debugfile = std::fopen(filename, "w");
  }
  if (debugfile)
    CONS_Printf("debug output to: %s\n", filename);
  else
    CONS_Alert(CONS_WARNING, "cannot debug output to file %s!\n", filename);
}

}  // namespace

boolean D_CheckNetGame() {
  D_SetNetcom();
  D_ResetPacketLayer();
  statstarttic = I_GetTime();
  D_ResetNetHooks();
  hardware_MAXPACKETLENGTH = MAXPACKETLENGTH;
  net_bandwidth = 30000;
  multiplayer = false;

  boolean ret = I_InitNetwork();
  if (!ret && !I_NetOpenSocket) ret = I_InitTcpNetwork();
  netgame = ret;
  if (!server) netgame = false;  // joining sets it
  server = true;

  ReadPacketOptions();
  if (netgame) multiplayer = true;
  if (netcom->id != NETCOM_ID) I_Error("Netcom buffer invalid!");
  if (netcom->numnodes > MAXNETNODES) I_Error("Too many nodes (%d), max:%d", netcom->numnodes, MAXNETNODES);
  netbuffer = netcom->data;

  OpenDebugFile();
  D_ClientServerInit();
  return ret;
}
