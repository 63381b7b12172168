// The packet layer: acknowledgement numbers, reliable delivery and resends,
// the loopback ring, the shared resend slots, hostile datagrams, the start-up
// options and the packet dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_netdump.h"
#include "d_netpack.h"
#include "m_argv.h"
#include "support/fake_net.h"

namespace {

void InitOnce() {
  // A function-local static is initialised once per process, so both fixtures can call this from
  // their suite set-up and COM_Init still runs a single time.
  static const bool done = (COM_Init(), true);
  (void)done;
}

class PacketLayer : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitOnce(); }
  void SetUp() override {
    fakenet::StartClock();
    D_ResetNetHooks();
    D_ResetPacketLayer();
    fakenet::Install();
    // Both limits are globals that the start-up option tests also change. The largest-packet test
    // needs them at the full size.
    hardware_MAXPACKETLENGTH = software_MAXPACKETLENGTH = MAXPACKETLENGTH;
  }
  void TearDown() override {
    D_ResetPacketLayer();
    D_ResetNetHooks();
    netgame = multiplayer = false;
  }

  // Sends a packet of the type with a small body.
  static bool Send(INT32 node, UINT8 type, bool reliable, size_t bodysize = 4) {
    // The packet is built in the shared netbuffer, which is why HSendPacket gets only a length.
    // The body counts 0, 1, 2 and so on, and a body size of 0 sends a bare header.
    ByteWriter w = BeginPacket(type);
    for (size_t i = 0; i < bodysize; i++) w.u8(static_cast<UINT8>(i));
    return HSendPacket(node, reliable, 0, w.size());
  }
  // Delivers what the remote node sends and reads it.
  static bool Receive(const fakenet::Datagram &d) {
    // The result is true only when a packet reaches the game. False covers both a dropped datagram
    // and one the layer used up itself, such as a bare acknowledgement, so tests tell these apart
    // through Net_AllAckReceived.
    fakenet::Queue(d);
    return HGetPacket();
  }
  // The packet's own number is 0, meaning it asks for no acknowledgement. Only the ackreturn
  // matters: it tells the layer which numbers the node already has.
  static fakenet::Datagram AckOnly(INT32 node, UINT8 ackreturn) {
    return fakenet::Make(node, PT_NOTHING, std::vector<UINT8>(ACKRING_SIZE), 0, ackreturn);
  }
};

TEST_F(PacketLayer, AcknowledgementNumbersCompareAcrossTheWrap) {
  struct Case {
    UINT8 a, b;
    INT32 sign;
  };
  // The difference is taken around the circle of 256, so 1 is two steps after 255 and counts as
  // newer. The last cases probe the halfway point: 128 is 126 steps past 2 and still newer, while
  // 130 is 128 steps past it and already counts as older.
  const Case cases[] = {{1, 255, 1}, {255, 1, -1}, {5, 3, 1}, {3, 5, -1}, {7, 7, 0}, {128, 2, 1}, {2, 128, -1}, {130, 2, -1}};
  for (const Case &c : cases) {
    const INT32 d = cmpack(c.a, c.b);
    // Only the sign of cmpack is tested, so its result is first reduced to -1, 0 or 1.
    EXPECT_EQ((d > 0) - (d < 0), c.sign) << int(c.a) << " vs " << int(c.b);
  }
}

TEST_F(PacketLayer, TheEighthLoopbackPacketBeforeAReadIsRefused) {
  for (int i = 0; i < 7; i++) EXPECT_TRUE(Send(0, PT_ASKINFO, false)) << i;
  EXPECT_FALSE(Send(0, PT_ASKINFO, false));
  // Reading one packet frees one place in the ring, which is why the send at the end succeeds
  // again after the refusal.
  ASSERT_TRUE(HGetPacket());
  EXPECT_EQ(netcom->peernode, 0);
  EXPECT_EQ(netbuffer[PKT_TYPE], PT_ASKINFO);
  EXPECT_TRUE(Send(0, PT_ASKINFO, false));
}

TEST_F(PacketLayer, LoopbackCarriesTheLargestPacket) {
  ByteWriter w = BeginPacket(PT_PLAYERINFO);
  // Multiplying by 7 gives neighbouring bytes different values, so a shifted or cut copy shows up
  // in the last byte.
  for (size_t i = 0; i < MAXBODYLENGTH; i++) w.u8(static_cast<UINT8>(i * 7));
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(HSendPacket(0, false, 0, w.size()));
  // The packet was built in netbuffer, so the buffer is wiped first. Otherwise the final check
  // could pass on leftover bytes without the loopback having carried anything.
  std::memset(netbuffer, 0, MAXPACKETLENGTH);
  ASSERT_TRUE(HGetPacket());
  EXPECT_EQ(netcom->packetlength, static_cast<INT16>(MAXPACKETLENGTH));
  EXPECT_EQ(netbuffer[MAXPACKETLENGTH - 1], static_cast<UINT8>((MAXBODYLENGTH - 1) * 7));
}

TEST_F(PacketLayer, ReliablePacketsAreNumberedResentAndFreedByAcknowledgement) {
  ASSERT_TRUE(Send(1, PT_SERVERCFG, true));
  ASSERT_TRUE(Send(1, PT_SERVERCFG, true));
  ASSERT_EQ(fakenet::sent.size(), 2u);
  EXPECT_EQ(fakenet::sent[0].ack(), 1);
  EXPECT_EQ(fakenet::sent[1].ack(), 2);

  // Fifteen tics are enough for both packets to fall due. Two first sends and two resends make the
  // four counted below, and index 2 is the first resend.
  fakenet::AdvanceTics(15);
  Net_AckTicker();
  ASSERT_EQ(fakenet::SentOf(1, PT_SERVERCFG).size(), 4u);  // both resent with their numbers
  EXPECT_EQ(fakenet::SentOf(1, PT_SERVERCFG)[2].ack(), 1);

  // The node has the first: only the second is resent.
  EXPECT_FALSE(Receive(AckOnly(1, 1)));
  // Clearing the record leaves only what the next ticker sends, so a resend of packet 1 would show
  // as a second entry.
  fakenet::sent.clear();
  fakenet::AdvanceTics(15);
  Net_AckTicker();
  const auto resent = fakenet::SentOf(1, PT_SERVERCFG);
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0].ack(), 2);

  EXPECT_FALSE(Receive(AckOnly(1, 2)));
  EXPECT_TRUE(Net_AllAckReceived());
}

TEST_F(PacketLayer, AnAckReturnBeyondTheLastNumberSentIsIgnored) {
  ASSERT_TRUE(Send(1, PT_SERVERCFG, true));
  // Only number 1 has been sent, so a return of 5 cannot be true and must free nothing. The
  // correct return that follows still has to work.
  EXPECT_FALSE(Receive(AckOnly(1, 5)));
  EXPECT_FALSE(Net_AllAckReceived());
  EXPECT_FALSE(Receive(AckOnly(1, 1)));
  EXPECT_TRUE(Net_AllAckReceived());
}

TEST_F(PacketLayer, AcknowledgementNumbersWrapFrom255To1) {
  std::vector<UINT8> acks;
  for (int i = 0; i < 260; i++) {
    ASSERT_TRUE(Send(1, PT_SERVERCFG, true)) << i;
    acks.push_back(fakenet::sent.back().ack());
    // Acknowledging each packet at once keeps the resend slots empty. Without it the loop would
    // run out of slots long before the numbers wrap.
    Receive(AckOnly(1, acks.back()));
  }
  // Index i holds number i + 1 up to 255 at index 254. The next is 1, because 0 is kept for
  // packets without a number.
  EXPECT_EQ(acks[253], 254);
  EXPECT_EQ(acks[254], 255);
  EXPECT_EQ(acks[255], 1);
  EXPECT_TRUE(Net_AllAckReceived());
}

TEST_F(PacketLayer, DuplicatesAreDeliveredOnceAndOvertakingPacketsAtOnce) {
  const std::vector<UINT8> body(2);
  // The arrivals are 1, 1, 3, 2, 3. Packet 3 is delivered although 2 is still missing, so the
  // layer has to remember it out of order to refuse its second copy.
  fakenet::Queue(fakenet::Make(1, PT_RESYNCHACK, body, 1));
  fakenet::Queue(fakenet::Make(1, PT_RESYNCHACK, body, 1));
  fakenet::Queue(fakenet::Make(1, PT_RESYNCHACK, body, 3));
  fakenet::Queue(fakenet::Make(1, PT_RESYNCHACK, body, 2));
  fakenet::Queue(fakenet::Make(1, PT_RESYNCHACK, body, 3));
  std::vector<UINT8> delivered;
  while (HGetPacket()) delivered.push_back(netbuffer[PKT_ACK]);
  EXPECT_EQ(delivered, (std::vector<UINT8>{1, 3, 2}));

  // Everything up to 3 is in: that goes back to the node.
  ASSERT_TRUE(Send(1, PT_CLIENTCMD, false, CLIENTCMD_BODY));
  // Acknowledgements travel back on ordinary packets, even unreliable ones. The value can reach 3
  // only because the late 2 closed the gap.
  EXPECT_EQ(fakenet::sent.back().ackreturn(), 3);
}

TEST_F(PacketLayer, LaterTypesLeaveNineSlotsForUrgentPackets) {
  // 87 of the 96 slots, spread so that no node passes its own share.
  for (int i = 0; i < 87; i++) ASSERT_TRUE(Send(1 + i % 3, PT_FILEFRAGMENT, true)) << i;
  // Node 4 holds no slot yet, so its own share cannot be the cause: 96 - 87 leaves exactly the
  // nine reserved slots. The server configuration packet may still take one of them.
  EXPECT_FALSE(Send(4, PT_FILEFRAGMENT, true));
  EXPECT_FALSE(Send(4, PT_TEXTCMD, true));
  EXPECT_TRUE(Send(4, PT_SERVERCFG, true));
}

TEST_F(PacketLayer, APeerThatNeverAcknowledgesLosesOnlyItsOwnNode) {
  // The bound of 97 is one more than the number of slots, so the loop ends with a failure if the
  // sends are never refused.
  int sent = 0;
  while (Send(1, PT_SERVERCFG, true)) ASSERT_LT(++sent, 97);
  EXPECT_GT(sent, 0);
  // Its packets are gone, its number is released and the game hears of a
  // time-out.
  EXPECT_TRUE(Net_AllAckReceived());
  EXPECT_EQ(fakenet::freednodes, std::vector<INT32>{1});
  // The time-out arrives through the same call as packets from the network, with the lost node as
  // its sender.
  ASSERT_TRUE(HGetPacket());
  EXPECT_EQ(netbuffer[PKT_TYPE], PT_NODETIMEOUT);
  EXPECT_EQ(netcom->peernode, 1);

  EXPECT_TRUE(Send(2, PT_SERVERCFG, true));
}

TEST_F(PacketLayer, AFullSlotTableDropsTheNodeHoldingTheMost) {
  // Nodes 1 and 2 hold everything between them; node 1 holds more.
  for (int i = 0; i < 47; i++) ASSERT_TRUE(Send(1, PT_SERVERCFG, true));
  for (int i = 0; i < 47; i++) ASSERT_TRUE(Send(2, PT_SERVERCFG, true));
  ASSERT_TRUE(Send(1, PT_SERVERCFG, true));
  ASSERT_TRUE(Send(3, PT_SERVERCFG, true));  // the last free slot
  // The table is full at 47 + 47 + 1 + 1 = 96. Node 1 holds 48 against 47 for node 2, so node 1 is
  // closed, and its freed slots let this send succeed.
  EXPECT_TRUE(Send(3, PT_SERVERCFG, true));
  EXPECT_EQ(fakenet::freednodes, std::vector<INT32>{1});
}

TEST_F(PacketLayer, HostileDatagramsAreDropped) {
  std::vector<fakenet::Datagram> hostile;
  // Every type cut below its least body (up to 8 bytes).
  for (UINT8 type = 0; type < NUMPACKETTYPE; type++)
    for (size_t len = 0; len <= 8 && len < PacketMinBody(type); len++)
      hostile.push_back(fakenet::Make(2, type, std::vector<UINT8>(len, 0xEE), static_cast<UINT8>(len % 2)));
  // Shorter than a header: stale bytes of an earlier packet must not count.
  for (size_t len = 0; len < PACKET_HEADER; len++) {
    fakenet::Datagram d = fakenet::Make(2, PT_CLIENTQUIT, {});
    d.bytes.resize(len);
    hostile.push_back(d);
  }
  // Types past the table, and the time-out that only this machine makes.
  hostile.push_back(fakenet::Make(2, PT_NODETIMEOUT, {1}));
  // The first value past the table and the largest possible byte are both tried, with 16 body
  // bytes so that the type and not the length is the reason to refuse them.
  hostile.push_back(fakenet::Make(2, NUMPACKETTYPE, std::vector<UINT8>(16)));
  hostile.push_back(fakenet::Make(2, 0xFF, std::vector<UINT8>(16)));
  // A broken checksum, and a node number past the table.
  fakenet::Datagram bad = fakenet::Make(2, PT_CLIENTQUIT, {});
  // One flipped bit in the checksum leaves the rest of the packet valid, so nothing but the
  // checksum test can reject it.
  bad.bytes[0] ^= 1;
  hostile.push_back(bad);
  hostile.push_back(fakenet::Make(40, PT_CLIENTQUIT, {}));

  // A reliable packet for node 2 is outstanding: dropping its bad datagrams
  // must not close it.
  ASSERT_TRUE(Send(2, PT_SERVERCFG, true));
  // Fill the loopback with a packet left from before: a short datagram must
  // not be read with those bytes.
  for (const fakenet::Datagram &d : hostile) {
    fakenet::Queue(d);
    EXPECT_FALSE(HGetPacket()) << "type " << int(d.type()) << " length " << d.bytes.size();
  }
  // The reliable packet must still be waiting: no bad datagram may acknowledge it or close the
  // node.
  EXPECT_FALSE(Net_AllAckReceived());
  EXPECT_TRUE(fakenet::freednodes.empty());

  // A body of exactly the least length is read.
  EXPECT_TRUE(Receive(fakenet::Make(2, PT_CLIENTCMD, std::vector<UINT8>(CLIENTCMD_BODY))));
  EXPECT_TRUE(Receive(fakenet::Make(2, PT_CLIENTQUIT, {})));
}

TEST_F(PacketLayer, BodylessPacketsAreSent) {
  EXPECT_TRUE(Send(1, PT_SERVERSHUTDOWN, true, 0));
  ASSERT_EQ(fakenet::sent.size(), 1u);
  EXPECT_EQ(fakenet::sent[0].bytes.size(), PACKET_HEADER);
}

TEST_F(PacketLayer, NodesPastTheTableAreNeverUsed) {
  Net_CloseConnection(40);
  // The flag shares the argument with the node number, so the range check has to hold with the
  // flag set as well.
  Net_CloseConnection(40 | FORCECLOSE);
  Net_UnAcknowledgPacket(45);
  EXPECT_FALSE(Net_SendAcks(32));
  // A broadcast has no single peer that could acknowledge it, so the reliable form is refused. The
  // unreliable one goes out with an ackreturn of 0.
  EXPECT_FALSE(Send(BROADCASTADDR, PT_ASKINFO, true));
  EXPECT_TRUE(Send(BROADCASTADDR, PT_ASKINFO, false));
  EXPECT_EQ(fakenet::sent.back().ackreturn(), 0);
  EXPECT_FALSE(Send(33, PT_ASKINFO, false));
}

TEST_F(PacketLayer, ASilentNodeTimesOutOnce) {
  // Hearing from node 3 once opens its connection; the clock then moves past the limit with
  // nothing more from it.
  ASSERT_TRUE(Receive(fakenet::Make(3, PT_RESYNCHACK, {0}, 1)));
  fakenet::AdvanceTics(connectiontimeout + 2);
  Net_AckTicker();
  ASSERT_TRUE(HGetPacket());
  EXPECT_EQ(netbuffer[PKT_TYPE], PT_NODETIMEOUT);
  EXPECT_EQ(netcom->peernode, 3);
  // The first time-out closed the connection, so a second tick must not report the node again.
  Net_AckTicker();
  EXPECT_FALSE(HGetPacket());
}

TEST_F(PacketLayer, TakingBackAnAcceptanceMakesTheNodeResendIt) {
  ASSERT_TRUE(Receive(fakenet::Make(1, PT_TEXTCMD, {1, 9}, 1)));
  // This withdraws the acceptance of the packet just read, so its number 1 counts as new once
  // more. The third copy is refused because nothing took back the second acceptance.
  Net_UnAcknowledgPacket(1);
  // The same packet is accepted again.
  EXPECT_TRUE(Receive(fakenet::Make(1, PT_TEXTCMD, {1, 9}, 1)));
  EXPECT_FALSE(Receive(fakenet::Make(1, PT_TEXTCMD, {1, 9}, 1)));
}

// ---- Start-up options and the dump ----

class NetStartup : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitOnce(); }
  void SetUp() override {
    fakenet::StartClock();
    saved_argc = myargc;
    saved_argv = myargv;
    // The process id keeps test programs running at the same time out of each other's directories.
    // The working directory moves there because the debug file is created under a relative name.
    dir = std::filesystem::temp_directory_path() / ("qvr2net" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    myargc = saved_argc;
    myargv = saved_argv;
    // The file is closed and the old working directory restored before the directory is removed.
    if (debugfile) std::fclose(debugfile);
    debugfile = nullptr;
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    hardware_MAXPACKETLENGTH = software_MAXPACKETLENGTH = MAXPACKETLENGTH;
    net_bandwidth = 30000;
    netcom->extratics = 0;
  }
  void Start(std::vector<std::string> args) {
    words = std::move(args);
    words.insert(words.begin(), "qvr2");
    // Pointers are collected only after the program name is inserted, since the insertion moves
    // the strings and would leave earlier pointers dangling.
    pointers.clear();
    for (std::string &w : words) pointers.push_back(w.data());
    myargc = static_cast<INT32>(pointers.size());
    myargv = pointers.data();
    D_CheckNetGame();
  }

  INT32 saved_argc = 0;
  char **saved_argv = nullptr;
  // These members own the text and the pointer array behind myargv, so both stay valid after Start
  // returns.
  std::vector<std::string> words;
  std::vector<char *> pointers;
  std::filesystem::path dir, old;
};

TEST_F(NetStartup, PacketOptionsAreBounded) {
  struct Case {
    std::vector<std::string> args;
    size_t packetsize;
    INT32 bandwidth;
    INT16 extratics;
  };
  // Values out of range are clamped: 10 rises to 75, 5000 falls to the maximum and a bandwidth of
  // 500 rises to 1000. A bare -extratic counts as 1.
  const Case cases[] = {
      {{"-packetsize", "10"}, 75, 30000, 0},
      {{"-packetsize", "5000"}, MAXPACKETLENGTH, 30000, 0},
      {{"-packetsize", "512"}, 512, 30000, 0},
      {{"-bandwidth", "500"}, MAXPACKETLENGTH, 1000, 0},
      {{"-extratic"}, MAXPACKETLENGTH, 30000, 1},
      {{"-extratic", "3"}, MAXPACKETLENGTH, 30000, 3},
  };
  for (const Case &c : cases) {
    // Only this value is cleared by hand. The row after 512 expects the full packet size again, so
    // D_CheckNetGame has to set size and bandwidth afresh on each call.
    netcom->extratics = 0;
    Start(c.args);
    EXPECT_EQ(software_MAXPACKETLENGTH, c.packetsize) << c.args[0];
    EXPECT_EQ(net_bandwidth, c.bandwidth) << c.args[0];
    EXPECT_EQ(netcom->extratics, c.extratics) << c.args[0];
  }
}

TEST_F(NetStartup, TheDebugFileDumpsEveryPacket) {
  Start({"-debugfile"});
  ASSERT_NE(debugfile, nullptr);
  ByteWriter w = BeginPacket(PT_SERVERREFUSE);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "a"
  // of "away" would become part of it.
  w.cstring("Go\x01" "away");
  ASSERT_TRUE(HSendPacket(0, false, 0, w.size()));
  ASSERT_TRUE(HGetPacket());
  // The debug file is still open, so its buffered text must be flushed before a second stream can
  // read it.
  std::fflush(debugfile);

  std::ifstream in(dir / "debug0.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string dump = text.str();
  EXPECT_NE(dump.find("- - -== QVR2 v2.01.8 v2.1.8 debugfile ==- - -\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("SENDLOCAL    (node 0,ack 0,ackret 0,size 16) type(9) : SERVERREFUSE\n    reason Go\x01"
                      "away\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("GETLOCAL     (node 0,ack 0,ackret 0,size 16) type(9) : SERVERREFUSE\n"), std::string::npos)
      << dump;
}

TEST(PacketDump, ByteAreasShowRunsOfUnprintableBytesAsNumbers) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  const UINT8 area[] = {'a', 1, 2, 'b', 200, 'c'};
  D_DumpBytes(f, area, sizeof area);
  // The stream's buffer and size are final only once it is closed, and the buffer then belongs to
  // the caller, who frees it.
  std::fclose(f);
  // Neighbouring unprintable bytes share one pair of brackets, so 1 and 2 become [1,2]. The byte
  // 200 lies outside ASCII and is written as a number too.
  EXPECT_STREQ(text, "a[1,2]b[200]c\n");
  std::free(text);
}

}  // namespace
