// A fake network driver on the packet layer's hooks: datagrams "from" remote
// nodes are queued by the test, and whatever the layer sends to them is
// captured. With it one process plays a server and several clients, or a
// client and its server. The clock is driven by hand.
#pragma once

#include <cstring>
#include <deque>
#include <vector>

#include "d_clisrv.h"
#include "d_net.h"
#include "d_netpack.h"
#include "i_system.h"

namespace fakenet {

struct Datagram {
  INT32 node;
  std::vector<UINT8> bytes;  // header included

  UINT8 type() const { return bytes.size() > PKT_TYPE ? bytes[PKT_TYPE] : 0xFF; }
  UINT8 ack() const { return bytes.size() > PKT_ACK ? bytes[PKT_ACK] : 0; }
  UINT8 ackreturn() const { return bytes.size() > PKT_ACKRETURN ? bytes[PKT_ACKRETURN] : 0; }
  std::vector<UINT8> body() const {
    return bytes.size() > PACKET_HEADER ? std::vector<UINT8>(bytes.begin() + PACKET_HEADER, bytes.end())
                                        : std::vector<UINT8>{};
  }
};

inline std::deque<Datagram> inbox;  // waiting for I_NetGet
inline std::vector<Datagram> sent;  // what I_NetSend sent
inline std::vector<INT32> freednodes;
inline UINT32 clock_ms = 0;
// Milliseconds the clock moves by itself at every reading: 0 holds time
// still; waiting loops (closing a connection) need it to move.
inline UINT32 drift_ms = 0;

inline UINT32 Clock() { return clock_ms += drift_ms; }

inline void Get() {
  if (inbox.empty()) {
    netcom->peernode = -1;
    return;
  }
  const Datagram d = inbox.front();
  inbox.pop_front();
  const size_t n = d.bytes.size() < MAXPACKETLENGTH ? d.bytes.size() : MAXPACKETLENGTH;
  if (n) std::memcpy(netbuffer, d.bytes.data(), n);
  netcom->packetlength = static_cast<INT16>(n);
  netcom->peernode = static_cast<INT16>(d.node);
}

inline void Send() {
  sent.push_back({netcom->peernode, std::vector<UINT8>(netbuffer, netbuffer + netcom->packetlength)});
}

inline void FreeNode(INT32 node) { freednodes.push_back(node); }

// The fake driver is the socket: opening it keeps these hooks instead of
// binding a real port over them.
inline boolean OpenSocket() { return true; }

// Installs the driver and a network game; the clock starts at tic 1000.
inline void Install() {
  inbox.clear();
  sent.clear();
  freednodes.clear();
  I_NetGet = Get;
  I_NetSend = Send;
  I_NetFreeNodenum = FreeNode;
  I_NetOpenSocket = OpenSocket;
  netgame = multiplayer = true;
}

inline void StartClock() {
  clock_ms = 0;
  drift_ms = 0;
  I_SetMillisecondClock(Clock);
  I_GetTime();
}

inline void AdvanceTics(tic_t tics) { clock_ms += tics * 1000 / TICRATE + 1; }

// A datagram from a remote node with a correct checksum.
inline Datagram Make(INT32 node, UINT8 type, const std::vector<UINT8> &body, UINT8 ack = 0, UINT8 ackreturn = 0) {
  Datagram d{node, std::vector<UINT8>(PACKET_HEADER)};
  d.bytes[PKT_ACK] = ack;
  d.bytes[PKT_ACKRETURN] = ackreturn;
  d.bytes[PKT_TYPE] = type;
  d.bytes.insert(d.bytes.end(), body.begin(), body.end());
  const UINT32 sum = NetbufferChecksum(d.bytes.data(), d.bytes.size());
  for (int i = 0; i < 4; i++) d.bytes[PKT_CHECKSUM + i] = static_cast<UINT8>(sum >> (8 * i));
  return d;
}

inline void Queue(const Datagram &d) { inbox.push_back(d); }

// The captured packets of a type to a node, in order.
inline std::vector<Datagram> SentOf(INT32 node, UINT8 type) {
  std::vector<Datagram> out;
  for (const Datagram &d : sent)
    if (d.node == node && d.type() == type) out.push_back(d);
  return out;
}

}  // namespace fakenet

namespace fakenet {

// Ends whatever game runs and returns every table to its start, with time
// moving so that waiting for acknowledgements ends.
inline void Reset() {
  drift_ms = 1;
  CL_Reset();
  drift_ms = 0;
  D_ResetPacketLayer();
  inbox.clear();
  sent.clear();
}

}  // namespace fakenet
