// The UDP socket driver in this process, with real sockets on 127.0.0.1:
// senders become nodes by address and port, a sender on the loopback
// address is never the local node, node numbers are reclaimed only from
// nodes that stopped joining and come back clean, send errors silence a
// node instead of stopping the program, and bans match with their masks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netpack.h"
#include "i_tcp.h"
#include "m_argv.h"
#include "support/console_capture.h"
#include "support/net_process.h"

namespace {

using netproc::FreePort;

// A remote machine: a socket of its own on the loopback address.
struct Peer {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  Peer() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  }
  ~Peer() { close(fd); }
  void Send(UINT16 port, UINT8 type, UINT8 ack) const {
    std::vector<UINT8> p(PACKET_HEADER + 4, 0);
    p[PKT_TYPE] = type;
    p[PKT_ACK] = ack;
    const UINT32 sum = NetbufferChecksum(p.data(), p.size());
    for (int i = 0; i < 4; i++) p[PKT_CHECKSUM + i] = static_cast<UINT8>(sum >> (8 * i));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
};

// Reads the next packet, waiting a little for the datagram to arrive; the
// node it came from, or -1.
INT32 Receive() {
  for (int i = 0; i < 100; i++) {
    if (HGetPacket()) return netcom->peernode;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

class UdpDriver : public testing::Test {
 protected:
  static void SetUpTestSuite() { static const bool done = (COM_Init(), true); (void)done; }

  void SetUp() override {
    port_ = FreePort();
    portarg_ = std::to_string(port_);
    args_ = {const_cast<char *>("qvr2"), const_cast<char *>("-udpport"), portarg_.data()};
    myargc = static_cast<INT32>(args_.size());
    myargv = args_.data();
    D_SetNetcom();
    D_ResetPacketLayer();
    D_ResetNetHooks();
    I_InitTcpNetwork();
    ASSERT_TRUE(I_NetOpenSocket());
    netgame = multiplayer = true;
    server = true;
    savedtimeout_ = connectiontimeout;
  }
  void TearDown() override {
    connectiontimeout = savedtimeout_;
    serverrunning = false;
    for (INT32 n = 1; n < MAXNETNODES; n++) Net_CloseConnection(n | FORCECLOSE);
    if (I_NetCloseSocket) I_NetCloseSocket();
    if (I_ClearBans) I_ClearBans();
    D_ResetPacketLayer();
    D_ResetNetHooks();
    netgame = multiplayer = false;
    myargc = 0;
    myargv = nullptr;
  }

  UINT16 port_ = 0;
  std::string portarg_;
  std::vector<char *> args_;
  tic_t savedtimeout_ = 0;
};

TEST_F(UdpDriver, LoopbackSendersAreRemoteNodesOnePerPort) {
  Peer a, b;
  a.Send(port_, PT_NODEKEEPALIVE, 0);
  EXPECT_EQ(Receive(), 1);  // never node 0, the server's own player
  b.Send(port_, PT_NODEKEEPALIVE, 0);
  EXPECT_EQ(Receive(), 2);
  a.Send(port_, PT_NODEKEEPALIVE, 0);
  EXPECT_EQ(Receive(), 1);
  ASSERT_NE(I_GetNodeAddress(1), nullptr);
  EXPECT_EQ(std::string(I_GetNodeAddress(1)).rfind("127.0.0.1:", 0), 0u);
  EXPECT_STREQ(I_GetNodeAddress(0), "self");
}

// While a game runs, nodes that are still joining keep their numbers: with
// every number taken by one, a further sender finds no slot.
TEST_F(UdpDriver, JoiningNodesAreNeverReclaimed) {
  serverrunning = true;
  std::vector<Peer> peers(MAXNETNODES - 1);
  for (size_t i = 0; i < peers.size(); i++) {
    peers[i].Send(port_, PT_NODEKEEPALIVE, 0);
    ASSERT_EQ(Receive(), static_cast<INT32>(i + 1));
  }
  Peer late;
  late.Send(port_, PT_NODEKEEPALIVE, 0);
  EXPECT_EQ(Receive(), -1);
  peers[4].Send(port_, PT_NODEKEEPALIVE, 0);
  EXPECT_EQ(Receive(), 5);
}

// A node that stopped joining gives its number to a new sender, and the new
// sender starts with fresh acknowledgement state: its first reliable
// packet is taken, not dropped as an old duplicate of the last owner's.
TEST_F(UdpDriver, AReclaimedNodeNumberStartsClean) {
  serverrunning = true;
  Peer old;
  for (UINT8 ack = 1; ack <= 5; ack++) {
    old.Send(port_, PT_NODEKEEPALIVE, ack);
    ASSERT_EQ(Receive(), 1);
  }
  connectiontimeout = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Peer fresh;
  fresh.Send(port_, PT_NODEKEEPALIVE, 1);
  EXPECT_EQ(Receive(), 1);
}

// A send the system refuses for a reason outside this machine (here a port
// no datagram may go to) is reported and silences the node; the program
// goes on.
TEST_F(UdpDriver, SendErrorSilencesTheNodeInsteadOfStopping) {
  const INT32 node = I_NetMakeNodewPort("127.0.0.1", "0");
  ASSERT_GT(node, 0);
  const std::string text = consolecapture::Capture([&] {
    ByteWriter w(netbuffer + PACKET_HEADER, 4);
    netbuffer[PKT_TYPE] = PT_ASKINFO;
    w.u32(0);
    HSendPacket(node, false, 0, 4);
    HSendPacket(node, false, 0, 4);
  });
  EXPECT_NE(text.find("SOCK_Send, error sending to node"), std::string::npos) << text;
  EXPECT_EQ(text.find("SOCK_Send, error"), text.rfind("SOCK_Send, error"));  // once: then silent
}

TEST_F(UdpDriver, BansMatchWithTheirMasks) {
  struct Case {
    const char *address, *mask;
    bool banned;
  } cases[] = {
      {"127.0.0.0", "8", true},
      {"127.0.0.2", "32", false},
      {"127.0.0.0", "31", true},
      {"10.0.0.0", "8", false},
      {"127.0.0.1", nullptr, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.address) + "/" + (c.mask ? c.mask : "-"));
    I_ClearBans();
    ASSERT_TRUE(I_SetBanAddress(c.address, c.mask));
    Peer p;
    p.Send(port_, PT_NODEKEEPALIVE, 0);
    const INT32 node = Receive();
    ASSERT_GT(node, 0);
    EXPECT_EQ(I_NodeIsBanned(node), c.banned);
    Net_CloseConnection(node | FORCECLOSE);
  }
  I_ClearBans();
  EXPECT_FALSE(I_SetBanAddress("not an address", "8"));
  EXPECT_TRUE(I_SetBanAddress("192.168.1.0", "999"));
  EXPECT_STREQ(I_GetBanMask(0), "32");
  EXPECT_EQ(I_GetBanAddress(1), nullptr);
}

}  // namespace
