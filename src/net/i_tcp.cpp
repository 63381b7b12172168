// The UDP socket driver. Every own socket is non-blocking and polled from
// the main loop; a datagram's sender is looked up in the address table to
// find its node, and an unknown sender takes the lowest free node.
#include "i_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_main.h"
#include "m_misc.h"
#include "i_system.h"
#include "m_argv.h"

// Connects the packet layer to UDP through function pointers. I_InitTcpNetwork reads the command
// line and installs the hooks that must exist before a socket does; SOCK_OpenSocket then resets
// the node tables, installs the transfer hooks and binds the sockets. Packets pass through the
// shared netcom buffer: receiving turns a sender's address into a node number, and sending turns
// the number back into an address and a socket. Node 0 is this machine and the last table entry is
// the broadcast address, so remote nodes lie between them. Bans are kept apart from the nodes and
// survive a reopening.
boolean (*I_Ban)(INT32) = nullptr;
void (*I_ClearBans)() = nullptr;
const char *(*I_GetBanAddress)(size_t) = nullptr;
const char *(*I_GetBanMask)(size_t) = nullptr;
boolean (*I_SetBanAddress)(const char *, const char *) = nullptr;

// The port as text, the form getaddrinfo takes; current_port is the same port as a number.
// "-udpport" sets both, and they must be changed together.
char port_name[8] = "5029";
INT32 current_port = 5029;

namespace {

inline constexpr INT32 MAXNODESLOTS = MAXNETNODES + 1;  // nodes and the broadcast address
inline constexpr INT32 MAXSOCKETS = MAXNETNODES + 1;
// A received datagram goes straight into netcom's data, so this limit keeps recvfrom inside that
// buffer.
inline constexpr size_t MAXDATAGRAM = sizeof netcom_t::data;

// An empty entry has length 0 and a family that is neither IPv4 nor IPv6, so SOCK_cmpaddr never
// matches it.
struct Address {
  sockaddr_storage any{};
  socklen_t length = 0;
  int family() const { return any.ss_family; }
};

Address clientaddress[MAXNODESLOTS];
bool nodeconnected[MAXNODESLOTS];
// The socket a node was last heard on, or -1 before its first datagram. While it is -1, sends go
// out on every socket of the node's family.
int nodesocket[MAXNODESLOTS];
// A node whose last send failed for a reason outside this machine: nothing
// more is sent to it until the packet layer closes it on its time-out.
bool nodesenddead[MAXNODESLOTS];
// Set when SOCK_Get creates a node for an unknown sender. A ban added later does not mark nodes
// that already exist.
bool SOCK_bannednode[MAXNODESLOTS];

// Runs parallel to myfamily; only the first mysocketses entries are in use.
int mysockets[MAXSOCKETS];
int myfamily[MAXSOCKETS];
INT32 mysocketses = 0;

Address broadcastaddress[2];
INT32 broadcastaddresses = 0;

// Runs parallel to bannedmask; only the first numbans entries count.
Address banned[MAXBANS];
UINT8 bannedmask[MAXBANS];
size_t numbans = 0;

bool driverstarted = false;

// ---- Addresses ----

UINT16 PortOf(const Address &a) {
  // Returned in host byte order. 0 stands for "no port", which SOCK_cmpaddr takes as a match for
  // any port.
  if (a.family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in &>(a.any).sin_port);
  if (a.family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 &>(a.any).sin6_port);
  return 0;
}

void SetPort(Address &a, UINT16 port) {
  if (a.family() == AF_INET) reinterpret_cast<sockaddr_in &>(a.any).sin_port = htons(port);
  if (a.family() == AF_INET6) reinterpret_cast<sockaddr_in6 &>(a.any).sin6_port = htons(port);
}

// The text lives in one static buffer that the next call overwrites, so two results cannot be used
// in the same print. A port of 0, as ban entries have, is left out.
const char *SOCK_AddrToStr(const Address &a) {
  static char text[INET6_ADDRSTRLEN + 16];
  const void *raw = nullptr;
  if (a.family() == AF_INET)
    raw = &reinterpret_cast<const sockaddr_in &>(a.any).sin_addr;
  else if (a.family() == AF_INET6)
    raw = &reinterpret_cast<const sockaddr_in6 &>(a.any).sin6_addr;
  else
    return "No address";
  if (!inet_ntop(a.family(), raw, text, INET6_ADDRSTRLEN)) {
    std::snprintf(text, sizeof text, "Unknown family type, error #%u", static_cast<unsigned>(errno));
    return text;
  }
  if (const UINT16 port = PortOf(a)) {
    const size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, ":%d", port);
  }
  return text;
}

// The addresses agree in their first `mask` bits (IPv4; any mask outside
// 1..31 compares all of them) or all 16 bytes (IPv6); then the ports agree
// when the table entry has one.
bool SOCK_cmpaddr(const Address &a, const Address &entry, UINT8 mask) {
  if (a.family() != entry.family()) return false;
  if (a.family() == AF_INET) {
    const UINT32 x = ntohl(reinterpret_cast<const sockaddr_in &>(a.any).sin_addr.s_addr);
    const UINT32 y = ntohl(reinterpret_cast<const sockaddr_in &>(entry.any).sin_addr.s_addr);
    const UINT32 bits = (mask >= 1 && mask <= 31) ? ~((UINT32{1} << (32 - mask)) - 1) : 0xFFFFFFFFu;
    if ((x & bits) != (y & bits)) return false;
  } else if (a.family() == AF_INET6) {
    if (std::memcmp(&reinterpret_cast<const sockaddr_in6 &>(a.any).sin6_addr,
                    &reinterpret_cast<const sockaddr_in6 &>(entry.any).sin6_addr, 16) != 0)
      return false;
  } else {
    return false;
  }
  // The order of the arguments matters: only the entry's port may be missing. Ban entries have
  // none and so cover every port, while node entries normally have one, which keeps two clients
  // behind one address apart.
  const UINT16 entryport = PortOf(entry);
  return entryport == 0 || entryport == PortOf(a);
}

// ---- Nodes ----

// While a game runs, remote nodes that never entered it give up their
// numbers; nodes still joining (heard lately, or with packets or files
// under way) keep theirs.
void cleanupnodes() {
  if (!Playing()) return;
  for (INT32 j = 1; j < MAXNETNODES; j++)
    if (nodeconnected[j] && !nodeingame[j] && !Net_NodeIsJoining(j)) {
      // The packet layer drops its state for the node before the number becomes free. Address and
      // socket stay behind until the number is handed out again.
      Net_ForgetNode(j);
      nodeconnected[j] = false;
    }
}

// The lowest remote node without a connection, marked connected and with
// nothing left of a node that had the number before; -1 when all are taken.
INT32 getfreenode() {
  for (INT32 j = 1; j < MAXNETNODES; j++)
    if (!nodeconnected[j]) {
      Net_ForgetNode(j);
      nodeconnected[j] = true;
      // The caller still has to fill in clientaddress. SOCK_Get also sets the socket, while
      // SOCK_NetMakeNodewPort leaves it at -1 because nothing has been heard from that address
      // yet.
      nodesocket[j] = -1;
      nodesenddead[j] = false;
      SOCK_bannednode[j] = false;
      return j;
    }
  return -1;
}

bool AddressIsBanned(const Address &a) {
  for (size_t i = 0; i < numbans; i++)
    if (SOCK_cmpaddr(a, banned[i], bannedmask[i])) return true;
  return false;
}

// ---- The packet layer's hooks ----

void SOCK_Get() {
  // Delivers at most one datagram per call, trying the sockets in order; a peernode of -1 tells
  // the caller that there was none.
  for (INT32 n = 0; n < mysocketses; n++) {
    Address from;
    from.length = sizeof from.any;
    const ssize_t got = recvfrom(mysockets[n], netcom->data, MAXDATAGRAM, 0,
                                 reinterpret_cast<sockaddr *>(&from.any), &from.length);
    // Covers an empty non-blocking socket as well as a real receive error; either way the next
    // socket gets its turn.
    if (got < 0) continue;

    // Entry 0 stands for this machine's own loopback ring, never for a
    // socket's sender: a process on the same host is a remote node.
    for (INT32 j = 1; j < MAXNETNODES; j++) {
      // Mask 0 compares the whole address.
      if (!nodeconnected[j] || !SOCK_cmpaddr(from, clientaddress[j], 0)) continue;
      netcom->peernode = static_cast<INT16>(j);
      netcom->packetlength = static_cast<INT16>(got);
      // Answers leave through the socket the node was last heard on.
      nodesocket[j] = mysockets[n];
      return;
    }

    cleanupnodes();
    const INT32 j = getfreenode();
    if (j < 0) {
      CONS_Debug(DBG_NETPLAY, "New node detected: No more free slots\n");
      // The datagram is dropped, but the remaining sockets are still tried.
      continue;
    }
    clientaddress[j] = from;
    nodesocket[j] = mysockets[n];
    CONS_Debug(DBG_NETPLAY, "New node detected: node:%d address:%s\n", j, SOCK_AddrToStr(from));
    netcom->peernode = static_cast<INT16>(j);
    netcom->packetlength = static_cast<INT16>(got);
    // Must follow getfreenode, which clears the flag. The packet of a banned sender is still
    // delivered; acting on the ban is left to whoever asks I_NodeIsBanned.
    SOCK_bannednode[j] = AddressIsBanned(from);
    if (SOCK_bannednode[j]) CONS_Debug(DBG_NETPLAY, "This dude has been banned\n");
    return;
  }
  netcom->peernode = -1;
}

// A send error caused from outside (a refused or unreachable address, a
// vanished client) only silences that node: the packet layer's time-out
// closes it and its players leave as on any lost connection.
void SendFailed(INT32 node) {
  // These errors lose just this datagram: the node is not silenced, nothing is logged, and the
  // next send is tried normally. EWOULDBLOCK and EAGAIN mean that the non-blocking socket could
  // not take the data now.
  if (errno == ECONNREFUSED || errno == EWOULDBLOCK || errno == EAGAIN) return;
  CONS_Alert(CONS_WARNING, "SOCK_Send, error sending to node %d (%s) #%u: %s\n", node,
             SOCK_AddrToStr(clientaddress[node]), static_cast<unsigned>(errno), std::strerror(errno));
  nodesenddead[node] = true;
}

void SOCK_Send() {
  const INT32 node = netcom->peernode;
  // The range is tested before the tables are indexed. BROADCASTADDR is a valid index here, since
  // the tables have one entry more than there are nodes.
  if (node < 0 || node > BROADCASTADDR || !nodeconnected[node] || nodesenddead[node]) return;
  const size_t length = static_cast<size_t>(netcom->packetlength);

  if (node == BROADCASTADDR) {
    // Each socket sends to the broadcast addresses of its own family. Failures are ignored, as
    // there is no single node to silence.
    for (INT32 s = 0; s < mysocketses; s++)
      for (INT32 b = 0; b < broadcastaddresses; b++)
        if (myfamily[s] == broadcastaddress[b].family())
          sendto(mysockets[s], netcom->data, length, 0, reinterpret_cast<const sockaddr *>(&broadcastaddress[b].any),
                 broadcastaddress[b].length);
    return;
  }

  const Address &to = clientaddress[node];
  if (nodesocket[node] >= 0) {
    if (sendto(nodesocket[node], netcom->data, length, 0, reinterpret_cast<const sockaddr *>(&to.any), to.length) < 0)
      SendFailed(node);
    return;
  }
  // No datagram has come from this node yet, so it is unknown which socket reaches it. Once it
  // answers, SOCK_Get records the socket and this loop is no longer used for it.
  for (INT32 s = 0; s < mysocketses; s++)
    if (myfamily[s] == to.family() &&
        sendto(mysockets[s], netcom->data, length, 0, reinterpret_cast<const sockaddr *>(&to.any), to.length) < 0)
      SendFailed(node);
}

void SOCK_FreeNodenum(INT32 node) {
  // Node 0 never gives up its number, because the loopback entry has to stay connected.
  if (node <= 0 || node > MAXNETNODES) return;
  CONS_Debug(DBG_NETPLAY, "Free node %d (%s)\n", node, SOCK_AddrToStr(clientaddress[node]));
  nodeconnected[node] = false;
  nodesocket[node] = -1;
  nodesenddead[node] = false;
  SOCK_bannednode[node] = false;
  clientaddress[node] = Address{};
}

// On success the caller owns the list and must release it with freeaddrinfo. The hints limit the
// answers to UDP, so an address is not repeated for other socket types.
bool LookUp(const char *host, const char *port, int family, addrinfo **result) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  return getaddrinfo(host, port, &hints, result) == 0;
}

// Returns the new node, or -1 when the lookup fails or no number is free. A null or empty port
// means port_name. Only the first address found is used.
INT32 SOCK_NetMakeNodewPort(const char *address, const char *port) {
  if (!port || !*port) port = port_name;
  CONS_Debug(DBG_NETPLAY, "Creating new node: %s@%s\n", address, port);
  addrinfo *result = nullptr;
  if (!address || !LookUp(address, port, AF_UNSPEC, &result)) return -1;
  cleanupnodes();
  const INT32 node = getfreenode();
  if (node >= 0 && result->ai_addrlen <= sizeof(sockaddr_storage)) {
    std::memcpy(&clientaddress[node].any, result->ai_addr, result->ai_addrlen);
    clientaddress[node].length = static_cast<socklen_t>(result->ai_addrlen);
  }
  freeaddrinfo(result);
  return node;
}

// True when at least one socket is ready, not necessarily all of them. The zero time-out makes
// select return at once, so the main loop never waits here.
bool Ready(bool forwriting) {
  if (!mysocketses) return false;
  fd_set set;
  FD_ZERO(&set);
  int highest = -1;
  for (INT32 s = 0; s < mysocketses; s++) {
    FD_SET(mysockets[s], &set);
    if (mysockets[s] > highest) highest = mysockets[s];
  }
  timeval zero{};
  return select(highest + 1, forwriting ? nullptr : &set, forwriting ? &set : nullptr, nullptr, &zero) > 0;
}

boolean SOCK_CanSend() { return Ready(true); }
boolean SOCK_CanGet() { return Ready(false); }

void SOCK_CloseSocket() {
  // Limited to the open sockets, because unused entries start out as 0, which is a valid
  // descriptor. Resetting the count makes a second call harmless.
  for (INT32 s = 0; s < mysocketses; s++)
    if (mysockets[s] >= 0) close(mysockets[s]);
  for (INT32 s = 0; s < MAXSOCKETS; s++) mysockets[s] = -1;
  mysocketses = 0;
}

// Declared early because SOCK_OpenSocket installs both as hooks before their definitions.
boolean SOCK_NodeIsBanned(INT32 node);
const char *SOCK_GetNodeAddress(INT32 node);

// ---- Opening ----

int UDP_Bind(const addrinfo &where) {
  // Returns a bound, non-blocking socket that the caller owns, or -1 with the descriptor already
  // closed.
  const int s = socket(where.ai_family, SOCK_DGRAM, IPPROTO_UDP);
  if (s < 0) return -1;
  Address shown;
  std::memcpy(&shown.any, where.ai_addr, where.ai_addrlen);
  I_OutputMsg("Binding to %s\n", SOCK_AddrToStr(shown));

  const int on = 1;
  if (where.ai_family == AF_INET) {
    if (reinterpret_cast<const sockaddr_in *>(where.ai_addr)->sin_addr.s_addr == htonl(INADDR_ANY))
      setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Without this option the system refuses sends to the IPv4 broadcast address, and servers on
    // the local network could not be searched for. The socket stays usable otherwise, hence only a
    // warning.
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
      CONS_Alert(CONS_WARNING, "Could not get broadcast rights\n");
  } else {
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Keeps the IPv6 socket from also claiming IPv4 traffic, so that both families can bind the
    // same port.
    if (setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0)
      CONS_Alert(CONS_WARNING, "Could not limit IPv6 bind\n");
  }
  if (bind(s, where.ai_addr, where.ai_addrlen) != 0) {
    close(s);
    I_OutputMsg("Binding failed\n");
    return -1;
  }
  int nonblocking = 1;
  // SOCK_Get reads without asking first whether data is there; a blocking socket would halt the
  // game, so failure here gives the socket up.
  if (ioctl(s, FIONBIO, &nonblocking) != 0) {
    close(s);
    I_OutputMsg("Seting FIOBIO on failed\n");
    return -1;
  }

  int buffer = 0;
  socklen_t length = sizeof buffer;
  getsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, &length);
  CONS_Printf("Network system buffer: %dKb\n", buffer >> 10);
  if (buffer <= 65535) {
    buffer = 65536;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    length = sizeof buffer;
    // The system may grant a different size than was asked for, so the size is read back before it
    // is judged.
    getsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, &length);
    if (buffer < 65536)
      CONS_Alert(CONS_WARNING, "Can't set buffer length to 64k, file transfer will be bad\n");
    else
      CONS_Printf("Network system buffer set to: %dKb\n", buffer >> 10);
  }
  return s;
}

// Binds every address the words after `option` name (or `fallback`) in the
// family; returns nothing, the sockets join mysockets.
void BindFamily(int family, const char *option, const char *fallback, const char *port) {
  auto bindhost = [&](const char *host) {
    addrinfo hints{};
    // Only numeric addresses are accepted, so binding never waits for a name lookup.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo *result = nullptr;
    if (getaddrinfo(host, port, &hints, &result) != 0) return;
    for (addrinfo *r = result; r && mysocketses < MAXSOCKETS; r = r->ai_next) {
      const int s = UDP_Bind(*r);
      // An address that cannot be bound is skipped and the others are still tried; SOCK_OpenSocket
      // fails only when no socket at all was opened.
      if (s < 0) continue;
      myfamily[mysocketses] = r->ai_family;
      mysockets[mysocketses++] = s;
    }
    freeaddrinfo(result);
  };
  // The fallback applies only when the option is absent. An option without any words after it
  // binds nothing for this family.
  if (M_CheckParm(option)) {
    while (M_IsNextParm()) bindhost(M_GetNextParm());
  } else {
    bindhost(fallback);
  }
}

// Appends one entry without a bounds check; the caller resets the count first and adds at most
// two, the size of the table.
void SetBroadcast(const char *host, int family) {
  addrinfo *result = nullptr;
  Address &b = broadcastaddress[broadcastaddresses];
  if (LookUp(host, port_name, family, &result) && result->ai_addrlen <= sizeof b.any) {
    std::memcpy(&b.any, result->ai_addr, result->ai_addrlen);
    b.length = static_cast<socklen_t>(result->ai_addrlen);
  } else {
    auto &in = reinterpret_cast<sockaddr_in &>(b.any);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    in.sin_port = htons(static_cast<UINT16>(std::atoi(port_name)));
    b.length = sizeof in;
  }
  if (result) freeaddrinfo(result);
  broadcastaddresses++;
}

boolean SOCK_OpenSocket() {
  for (Address &a : clientaddress) a = Address{};
  for (INT32 j = 0; j < MAXNODESLOTS; j++) {
    // These two entries are connected from the start and are never handed out by getfreenode.
    nodeconnected[j] = (j == 0 || j == BROADCASTADDR);
    nodesocket[j] = -1;
    nodesenddead[j] = false;
    SOCK_bannednode[j] = false;
  }
  I_NetSend = SOCK_Send;
  I_NetGet = SOCK_Get;
  I_NetCloseSocket = SOCK_CloseSocket;
  I_NetFreeNodenum = SOCK_FreeNodenum;
  I_NetMakeNodewPort = SOCK_NetMakeNodewPort;
  I_NetCanSend = SOCK_CanSend;
  I_NetCanGet = SOCK_CanGet;
  I_NodeIsBanned = SOCK_NodeIsBanned;
  I_GetNodeAddress = SOCK_GetNodeAddress;
  // Sockets of an earlier opening must be closed before binding, or they would still hold the
  // port.
  SOCK_CloseSocket();

  const char *port = port_name;
  // Changes only the port bound here; broadcasts and new nodes without a port of their own still
  // use port_name.
  if (M_CheckParm("-clientport")) {
    if (!M_IsNextParm()) I_Error("syntax: -clientport <portnum>");
    port = M_GetNextParm();
  }
  BindFamily(AF_INET, "-bindaddr", "0.0.0.0", port);
  if (M_CheckParm("-ipv6")) BindFamily(AF_INET6, "-bindaddr6", "::", port);
  if (!mysocketses) return false;

  packetheaderlength = 28;
  auto &self = reinterpret_cast<sockaddr_in &>(clientaddress[0].any);
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  clientaddress[0].length = sizeof self;

  broadcastaddresses = 0;
  SetBroadcast("255.255.255.255", AF_INET);
  if (M_CheckParm("-ipv6")) SetBroadcast("ff02::1", AF_INET6);
  netcom->extratics = 1;
  return true;
}

// ---- Bans ----

boolean SOCK_Ban(INT32 node) {
  // The address is read from the node table, so the ban has to be made before SOCK_FreeNodenum
  // clears the entry.
  if (node < 0 || node >= MAXNETNODES || numbans >= MAXBANS) return false;
  Address a = clientaddress[node];
  // Without a port the ban holds for whatever port the player comes back from.
  SetPort(a, 0);
  banned[numbans] = a;
  bannedmask[numbans] = a.family() == AF_INET6 ? 128 : 32;
  numbans++;
  return true;
}

// The mask's number, read only as far as three digits go; none or a
// number outside 0..128 gives the family's whole width.
UINT8 ParseMask(const char *mask, int family) {
  const UINT8 widest = family == AF_INET6 ? 128 : 32;
  if (!mask) return widest;
  INT32 value = 0, digits = 0;
  for (; mask[digits] >= '0' && mask[digits] <= '9' && digits < 3; digits++) value = value * 10 + (mask[digits] - '0');
  // For IPv4, "24" gives 24, while "240" is too large and "1234" still has a digit left after
  // three, so both give 32. Stopping at three digits also keeps the sum from overflowing.
  if (!digits || mask[digits] != '\0' || value > widest) return widest;
  return static_cast<UINT8>(value);
}

boolean SOCK_SetBanAddress(const char *address, const char *mask) {
  if (numbans >= MAXBANS || !address) return false;
  addrinfo *result = nullptr;
  if (!LookUp(address, "0", AF_UNSPEC, &result)) return false;
  // A name can stand for several addresses; each takes its own entry, with the mask read for its
  // family. When the table fills up, the rest are dropped and the call still returns true.
  for (addrinfo *r = result; r && numbans < MAXBANS; r = r->ai_next) {
    if (r->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address &b = banned[numbans];
    // SOCK_ClearBans only resets the count, so a reused entry may hold an older, longer address
    // whose bytes must go first.
    b = Address{};
    std::memcpy(&b.any, r->ai_addr, r->ai_addrlen);
    b.length = static_cast<socklen_t>(r->ai_addrlen);
    bannedmask[numbans] = ParseMask(mask, r->ai_family);
    numbans++;
  }
  freeaddrinfo(result);
  return true;
}

const char *SOCK_GetBanAddress(size_t ban) { return ban < numbans ? SOCK_AddrToStr(banned[ban]) : nullptr; }

const char *SOCK_GetBanMask(size_t ban) {
  // A buffer of its own, so a mask and an address from SOCK_GetBanAddress can be printed together.
  static char text[8];
  if (ban >= numbans) return nullptr;
  std::snprintf(text, sizeof text, "%d", bannedmask[ban]);
  return text;
}

void SOCK_ClearBans() { numbans = 0; }

boolean SOCK_NodeIsBanned(INT32 node) { return node > 0 && node < MAXNETNODES && SOCK_bannednode[node]; }

// Null for a node that is not connected. The text of a remote node is valid only until the next
// address is formatted.
const char *SOCK_GetNodeAddress(INT32 node) {
  if (node == 0) return "self";
  if (node < 0 || node > MAXNETNODES || !nodeconnected[node]) return nullptr;
  return SOCK_AddrToStr(clientaddress[node]);
}

// ---- Start and stop ----

void I_ShutdownTcpDriver() {
  SOCK_CloseSocket();
  CONS_Printf("I_ShutdownTcpDriver: ");
  CONS_Printf("shut down\n");
  // Lets a later I_InitTcpDriver start again; until then the flag keeps the exit routine from
  // being registered twice.
  driverstarted = false;
}

void I_InitTcpDriver() {
  if (driverstarted) return;
  driverstarted = true;
  I_AddExitFunc(I_ShutdownTcpDriver);
}

}  // namespace

// Returns true only when this machine starts as a server. A client gets false even with
// "-connect", because its connection is made later by a console command.
boolean I_InitTcpNetwork() {
  I_InitTcpDriver();
  boolean ret = false;

  if (M_CheckParm("-udpport")) {
    // Without a number the port is "0", for which the system picks a free port when binding.
    const char *port = M_IsNextParm() ? M_GetNextParm() : "0";
    std::snprintf(port_name, sizeof port_name, "%s", port);
    current_port = std::atoi(port_name);
  }

  if (M_CheckParm("-server") || dedicated) {
    server = true;
    INT32 nodes = dedicated ? 0 : 1;
    if (nodes < 0) nodes = 0;
    if (nodes > MAXNETNODES) nodes = MAXNETNODES;
    netcom->numnodes = static_cast<INT16>(nodes);
    servernode = 0;
    net_bandwidth = 16000;
    hardware_MAXPACKETLENGTH = 1024;
    ret = true;
  } else if (M_CheckParm("-connect")) {
    if (M_IsNextParm()) {
      // The command is queued instead of run at once, since the hooks it needs are installed only
      // further down.
      COM_BufAddText(va("connect \"%s\"\n", M_GetNextParm()));
      hardware_MAXPACKETLENGTH = 1024;
    } else {
      COM_BufAddText("connect any\n");
      net_bandwidth = 800000;
      hardware_MAXPACKETLENGTH = 1450;
    }
  }

  // The ban hooks work on their own tables, so they can be used before any socket is open. The
  // send and receive hooks follow in SOCK_OpenSocket.
  I_NetOpenSocket = SOCK_OpenSocket;
  I_Ban = SOCK_Ban;
  I_ClearBans = SOCK_ClearBans;
  I_GetNodeAddress = SOCK_GetNodeAddress;
  I_GetBanAddress = SOCK_GetBanAddress;
  I_GetBanMask = SOCK_GetBanMask;
  I_SetBanAddress = SOCK_SetBanAddress;
  I_NodeIsBanned = SOCK_NodeIsBanned;
  return ret;
}
