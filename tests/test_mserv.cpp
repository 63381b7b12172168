// The master-server client against the test master server in this
// process: the registration's record, its refresh after 120 seconds on a
// moved clock and its removal; no registration outside a hosted net game
// in a room; and every hostile answer ending the exchange with "Offline"
// or a message box, within the deadline, without a crash. Also the checks
// on what a listing and a relayed request may name.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "i_tcp.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "master_standin.h"
#include "mserv.h"
#include "mserv_internal.h"
#include "z_zone.h"

using namespace std::chrono_literals;
using consolecapture::Capture;

namespace {

// Every test in this process shares this clock and none sets it back. Tests only add to it, so
// checks must depend on the time passed since a registration, not on the value itself.
time_t fakenow = 1000000;
time_t FakeClock() { return fakenow; }

// Each test starts outside a net game, in no room, with menus closed and the client's clock
// replaced by fakenow. Tests then drive the client by hand: nothing moves between calls to
// MasterClient_Ticker, and a refresh falls due only when a test adds to fakenow.
class MasterClient : public ::testing::Test {
 protected:
  // Google Test calls this again for each round of a repeated run. The static flag keeps the
  // memory zone and the command tables from being set up a second time in one process.
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    Z_Init();
    COM_Init();
    AddMServCommands();
  }
  void SetUp() override {
    systemclock_ = ms_clock;
    ms_clock = FakeClock;
    server = netgame = serverrunning = false;
    ms_RoomId = -1;
    menuactive = false;
    currentMenu = &MainDef;
    std::snprintf(port_name, sizeof port_name, "5029");
  }
  void TearDown() override {
    // Unregistering comes first, while the flags, the room, the fake clock and the test's address
    // still stand. The address goes back to its default last, after the flags are cleared, so that
    // the change finds no hosted game to register.
    UnregisterServer();
    server = netgame = serverrunning = false;
    ms_clock = systemclock_;
    M_ClearMenus(false);
    menuactive = false;
    CV_Set(&cv_masterserver, cv_masterserver.defaultvalue);
  }
  time_t (*systemclock_)() = nullptr;
  // Sets only the state that registration looks at; no game is started. The room has to be above
  // zero, since a game in room 0 or -1 does not register.
  static void Host(INT32 room) {
    server = netgame = serverrunning = true;
    ms_RoomId = room;
  }
  // Runs the ticker until the condition holds (or 10 s pass).
  template <typename Condition>
  static bool TickUntil(Condition done) {
    // The limit is measured on the real clock, because fakenow stands still during the loop and
    // would never end it.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      MasterClient_Ticker();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  static size_t Count(master::Standin &ms, INT32 type) {
    size_t n = 0;
    for (const master::Message &m : ms.Log())
      if (m.type == type) n++;
    return n;
  }
};

// ---- Registration ----

TEST_F(MasterClient, RegistersRefreshesAfter120SecondsAndRemoves) {
  master::Standin ms;
  // The name has 39 characters here and 40 with the "!" added below, well past the 31 that the
  // record can carry.
  const std::string longname = "A server whose name runs to forty chars";
  ASSERT_EQ(longname.size() + 1, 40u);
  // Both settings change before Host marks the game as hosted. Neither change then registers by
  // itself, and the single 101 counted at the end comes from the explicit RegisterServer call.
  CV_Set(&cv_masterserver, ms.Address().c_str());
  CV_Set(&cv_servername, (longname + "!").c_str());
  Host(3);
  const std::string out = Capture([&] {
    RegisterServer();
    EXPECT_TRUE(TickUntil([] { return con_state == MSCS_REGISTERED; }));
  });
  EXPECT_NE(out.find("Master Server update successful."), std::string::npos) << out;
  ASSERT_TRUE(ms.WaitFor(101, 1, 2s));
  const master::Message first = ms.Log().front();
  // The offsets checked below fall inside these 84 bytes: the port text at 32, the name at 40, and
  // the version at 76, whose 8 bytes end the record.
  ASSERT_EQ(first.body.size(), 84u);
  EXPECT_EQ(master::RecordRoom(first.body), 3);
  EXPECT_EQ(master::RecordText(first.body, 16, 16), "");
  EXPECT_EQ(master::RecordText(first.body, 32, 8), "5029");
  // The name field is 32 bytes with its terminator, so the 40 characters are cut to the first 31.
  EXPECT_EQ(master::RecordText(first.body, 40, 32), (longname + "!").substr(0, 31));
  EXPECT_EQ(master::RecordText(first.body, 76, 8), "2.1.8");
  // The check value covers the whole 40-character name and not the 31 characters sent. It must not
  // be zero, because a zero check is what the removal record below carries.
  EXPECT_EQ(master::RecordCheck(first.body), MS_NameCheck((longname + "!").c_str()));
  EXPECT_NE(master::RecordCheck(first.body), 0u);

  // Not yet due, then due.
  fakenow += 119;
  // At 119 seconds twenty ticks must send nothing. The one second added next makes 120, the first
  // moment a refresh is due.
  for (int i = 0; i < 20; i++) MasterClient_Ticker();
  EXPECT_EQ(Count(ms, 216), 0u);
  fakenow += 1;
  EXPECT_TRUE(TickUntil([&] { return Count(ms, 216) == 1; }));
  const std::string again = Capture([&] { TickUntil([] { return con_state == MSCS_REGISTERED; }); });
  EXPECT_EQ(again.find("update successful"), std::string::npos);
  EXPECT_EQ(Count(ms, 101), 1u);

  // Removal sends a 103 that names the same port but has a zero check, and leaves the client in
  // MSCS_NONE. The refresh before it must not have added a second 101.
  UnregisterServer();
  ASSERT_TRUE(ms.WaitFor(103, 1, 2s));
  const master::Message removal = ms.Log().back();
  EXPECT_EQ(master::RecordCheck(removal.body), 0u);
  EXPECT_EQ(master::RecordText(removal.body, 32, 8), "5029");
  EXPECT_EQ(con_state, MSCS_NONE);
}

TEST_F(MasterClient, NothingRegistersOutsideAHostedNetGameInARoom) {
  master::Standin ms;
  // Each row breaks just one of the conditions for registering: being the server, being in a net
  // game, or having a room above zero. A row that registered would show which condition had
  // stopped being checked.
  const struct {
    const char *what;
    bool server, netgame;
    INT32 room;
  } cases[] = {
      {"a client", false, true, 3},
      {"a single-player server", true, false, 3},
      {"a net game without a room", true, true, -1},
      {"a net game in room 0", true, true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    server = c.server;
    netgame = c.netgame;
    serverrunning = c.server;
    ms_RoomId = c.room;
    // Changing either setting re-registers only a hosted game.
    CV_Set(&cv_masterserver, ms.Address().c_str());
    // The case's own text serves as the name, so the setting really changes on each pass.
    CV_Set(&cv_servername, c.what);
    RegisterServer();
    // Thirty ticks 5 ms apart give a wrongly started connection about 150 ms to show itself in
    // con_state or in the log.
    for (int i = 0; i < 30; i++) {
      MasterClient_Ticker();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(con_state, MSCS_NONE);
    CV_Set(&cv_masterserver, cv_masterserver.defaultvalue);
  }
  EXPECT_TRUE(ms.Log().empty());
}

// A failed first registration stays a first registration: the next try,
// 120 s later, is a 101 again.
TEST_F(MasterClient, AFailedFirstRegistrationIsNotRetriedAsARefresh) {
  // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
  // back. Closing the socket leaves nothing listening there, so the first registration's
  // connection fails.
  const UINT16 port = [] {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }();
  CV_Set(&cv_masterserver, ("127.0.0.1:" + std::to_string(port)).c_str());
  Host(2);
  const std::string out = Capture([] {
    RegisterServer();
    EXPECT_TRUE(TickUntil([] { return con_state == MSCS_FAILED; }));
  });
  EXPECT_NE(out.find("Connection to Master Server failed"), std::string::npos) << out;
  // The master now appears on the very port that failed. The address setting stays untouched,
  // since changing it in a hosted game would register again and hide the retry under test.
  master::Standin ms(port);
  ASSERT_EQ(ms.Port(), port);
  // RegisterServer is not called again; the ticker has to make the retry by itself once 120
  // seconds have passed.
  fakenow += 120;
  EXPECT_TRUE(TickUntil([] { return con_state == MSCS_REGISTERED; }));
  // The stand-in logs what it reads on a thread of its own.
  EXPECT_TRUE(ms.WaitFor(101, 1, 2s));
  EXPECT_EQ(Count(ms, 101), 1u);
  EXPECT_EQ(Count(ms, 216), 0u);
}

// ---- Hostile answers ----

TEST_F(MasterClient, HostileAnswersEndInOfflineOrAMessageWithinTheDeadline) {
  // The first four modes give no usable answer, so every request fails. The last two still yield a
  // room list and a server list, which must then be bounded and terminated; of these, only the
  // endless stream also makes the text list fail.
  const struct {
    master::Mode mode;
    const char *what;
    INT32 rooms;          // GetRoomsList's result
    bool serverlist;      // GetShortServersList gives a list
    bool listfails;       // listserv says "Cannot get server list"
  } cases[] = {
      {master::Mode::huge_length, "length 0x7FFFFFFF", -1, false, true},
      {master::Mode::short_then_close, "a short body, then closed", -1, false, true},
      {master::Mode::immediate_close, "closed at once", -1, false, true},
      {master::Mode::silence, "silence", -1, false, true},
      {master::Mode::endless, "an endless stream", 1, true, true},
      {master::Mode::unterminated, "unterminated fields", 1, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    master::Standin ms;
    ms.SetMode(c.mode);
    ms.SetRooms({{4, "Four", "Room four"}});
    ms.SetServers({{"127.0.0.5", "5029", "Five", 4}});
    ms.SetTextList({"one server\n"});
    CV_Set(&cv_masterserver, ms.Address().c_str());

    const auto start = std::chrono::steady_clock::now();
    // The menu is closed again for each case, so that an open message box can only come from this
    // case's GetRoomsList call.
    menuactive = false;
    currentMenu = &MainDef;
    EXPECT_EQ(GetRoomsList(false), c.rooms);
    if (c.rooms < 0) {
      // After a failure the list is not empty: slot 0 holds the "Offline" entry and slot 1 ends
      // the list.
      EXPECT_STREQ(room_list[0].name, "Offline");
      EXPECT_EQ(room_list[1].valid, 0);
      EXPECT_TRUE(menuactive && currentMenu == &MessageDef);
    } else {
      for (INT32 i = 0; i < NUM_LIST_ROOMS && room_list[i].valid; i++) {
        // A length below the field's size shows that the terminator lies inside the field, even
        // where the master sent none.
        EXPECT_LT(std::strlen(room_list[i].name), sizeof room_list[i].name);
        EXPECT_LT(std::strlen(room_list[i].motd), sizeof room_list[i].motd);
      }
      // The slot after the last possible room stays invalid, because loops over the list rely on
      // it as the end mark.
      EXPECT_EQ(room_list[NUM_LIST_ROOMS].valid, 0);
    }
    M_ClearMenus(false);
    const msg_server_t *list = GetShortServersList(4);
    EXPECT_EQ(list != nullptr, c.serverlist);
    if (list) {
      INT32 n = 0;
      // The loop may look at the slot after the last server, but no further. If that slot were
      // valid too, n would reach NUM_LIST_SERVER + 1 and the check below would fail.
      while (n <= NUM_LIST_SERVER && list[n].valid) {
        EXPECT_LT(std::strlen(list[n].name), sizeof list[n].name);
        n++;
      }
      EXPECT_LE(n, NUM_LIST_SERVER);
    }
    const std::string out = Capture([] { COM_ImmedExecute("listserv\n"); });
    EXPECT_EQ(out.find("Cannot get server list") != std::string::npos, c.listfails) << out;
    EXPECT_EQ(GetMODVersion(), nullptr);
    // Four exchanges, each bounded by its deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4 * 7s);
  }
}

TEST_F(MasterClient, SixteenRoomsFillTheListAndASeventeenthIsNotRead) {
  master::Standin ms;
  ms.SetMode(master::Mode::rooms17);
  CV_Set(&cv_masterserver, ms.Address().c_str());
  EXPECT_EQ(GetRoomsList(true), 1);
  // The ids 1 to 16 in order show that the rooms kept are the first ones sent. The slot checked
  // next is where a seventeenth would have landed, over the end mark.
  for (INT32 i = 0; i < NUM_LIST_ROOMS; i++) EXPECT_EQ(room_list[i].id, i + 1);
  EXPECT_EQ(room_list[NUM_LIST_ROOMS].valid, 0);
  // Called with true, GetRoomsList asks with type 212; the join menu's room list in
  // test_multi_menu.cpp arrives as a 210.
  EXPECT_EQ(ms.Log().front().type, 212);
}

TEST_F(MasterClient, SixtyFiveServersListSixtyFour) {
  master::Standin ms;
  ms.SetMode(master::Mode::servers65);
  CV_Set(&cv_masterserver, ms.Address().c_str());
  const msg_server_t *list = GetShortServersList(7);
  ASSERT_NE(list, nullptr);
  // The count ends at the first invalid entry. With 65 servers sent, 64 are kept and the entry
  // after them must still be the end mark.
  INT32 n = 0;
  while (list[n].valid) n++;
  EXPECT_EQ(n, NUM_LIST_SERVER);
  EXPECT_EQ(ms.Log().front().room, 7);
}

TEST_F(MasterClient, ABanStopsHostingAndShowsItsFilteredText) {
  master::Standin ms;
  ms.SetMode(master::Mode::ban);
  CV_Set(&cv_masterserver, ms.Address().c_str());
  ms_RoomId = 5;
  // A ban has its own result, -2, apart from the -1 of a failed exchange. It also takes the room
  // from 5 back to -1, and without a room the game cannot register.
  EXPECT_EQ(GetRoomsList(true), -2);
  EXPECT_EQ(ms_RoomId, -1);
  ASSERT_TRUE(menuactive && currentMenu == &MessageDef);
  // A std::string must not be built from a null pointer, so a missing text becomes an empty one
  // and fails the checks below instead.
  const std::string text = MessageDef.menuitems[0].text ? MessageDef.menuitems[0].text : "";
  EXPECT_NE(text.find("hosting netgames."), std::string::npos) << text;
  EXPECT_NE(text.find("127.0.0.0 - 127.0.0.255"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST_F(MasterClient, OnlyAWellFormedNewerVersionIsReported) {
  // The program's own version is 2.1.8, so only the first two answers count as newer. "2.1.9x" has
  // a character too many, "2.1" a number too few, and the last one hides a high version behind
  // escape bytes.
  const struct {
    const char *answer;
    const char *reported;
  } cases[] = {{"2.1.9", "2.1.9"}, {"3.0.0", "3.0.0"}, {"NULL", nullptr},   {"2.1.8", nullptr},
               {"2.1.7", nullptr}, {"2.1.9x", nullptr}, {"2.1", nullptr}, {"\x1b[31m9.9.9", nullptr}};
  master::Standin ms;
  CV_Set(&cv_masterserver, ms.Address().c_str());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    ms.SetVersion(c.answer);
    const char *got = GetMODVersion();
    if (c.reported)
      EXPECT_STREQ(got, c.reported);
    else
      EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(ms.Log().front().type, 213);
  EXPECT_EQ(ms.Log().front().room, 12);
  EXPECT_EQ(master::RecordText(ms.Log().front().body, 0, 4), "13");
}

TEST_F(MasterClient, AnUnreachableMasterShowsAMessageBox) {
  CV_Set(&cv_masterserver, "127.0.0.1:1");
  EXPECT_EQ(GetRoomsList(false), -1);
  EXPECT_TRUE(menuactive && currentMenu == &MessageDef);
  EXPECT_EQ(GetShortServersList(1), nullptr);
}

// ---- Replies read from a buffer ----

TEST_F(MasterClient, AnAnswerLongerThanItsRecordFailsBeforeItIsRead) {
  // Builds a reader over a 16-byte header and a body of 'x'. The bytes and the read position are
  // held by shared pointers, so they outlive this lambda and copies of the reader go on from the
  // same place.
  auto Stream = [](UINT32 length, size_t bodybytes) {
    auto bytes = std::make_shared<std::string>(16, '\0');
    // The length goes into header bytes 12 to 15, highest byte first: 308 is 0x134 and becomes 00
    // 00 01 34.
    for (int i = 0; i < 4; i++) (*bytes)[12 + i] = static_cast<char>(length >> (24 - 8 * i));
    bytes->append(bodybytes, 'x');
    auto at = std::make_shared<size_t>(0);
    return msreceive_t([bytes, at](UINT8 *into, size_t n) {
      // A read gets all its bytes or fails without copying any, like a connection that closes too
      // early.
      if (*at + n > bytes->size()) return false;
      std::memcpy(into, bytes->data() + *at, n);
      *at += n;
      return true;
    });
  };
  msg_server_t servers[NUM_LIST_SERVER + 1];
  EXPECT_EQ(MS_ReadServers(Stream(85, 85), servers), -1);
  // Exactly 84 bytes fit, so the record is stored in slot 0 with its name cut to 31 characters.
  // The call still returns -1, because the stream ends where the next header should be.
  EXPECT_EQ(MS_ReadServers(Stream(84, 84), servers), -1);  // no end follows
  EXPECT_EQ(servers[0].valid, 1);
  EXPECT_STREQ(servers[0].name, std::string(31, 'x').c_str());
  std::string version;
  // The limit lies between these two calls: 32 characters are refused, while 31 are accepted and
  // kept whole.
  EXPECT_EQ(MS_ReadVersion(Stream(32, 32), &version), -1);
  EXPECT_EQ(MS_ReadVersion(Stream(31, 31), &version), 1);
  EXPECT_EQ(version.size(), 31u);
  msg_rooms_t rooms[NUM_LIST_ROOMS + 1];
  msg_ban_t ban;
  EXPECT_EQ(MS_ReadRooms(Stream(308, 308), rooms, &ban), -1);
  EXPECT_EQ(MS_ReadRooms(Stream(0x7FFFFFFF, 0), rooms, &ban), -1);
}

// ---- What a listing and a relayed request may name ----

TEST_F(MasterClient, ListedServersAreNumericUnicastIPv4WithDecimalPorts) {
  // Ports run from 1 to 65535 in plain digits, so 0, 65536, "50x" and the empty text fail. Host
  // names, IPv6, three-part addresses, all zeros and addresses ending in 255 fail whatever the
  // port.
  const struct {
    const char *ip, *port;
    bool ok;
  } cases[] = {
      {"192.168.1.20", "5029", true}, {"10.0.0.1", "65535", true},  {"example.com", "5029", false},
      {"0.0.0.0", "5029", false},     {"255.255.255.255", "5029", false}, {"192.168.1.255", "5029", false},
      {"192.168.1.20", "0", false},   {"192.168.1.20", "65536", false},   {"192.168.1.20", "50x", false},
      {"192.168.1.20", "", false},    {"::1", "5029", false},             {"1.2.3", "5029", false},
  };
  for (const auto &c : cases) EXPECT_EQ(MS_IsListableServer(c.ip, c.port), c.ok) << c.ip << " " << c.port;
}

TEST_F(MasterClient, ARelayedRequestIsAnsweredOnceASecondPerNumericTarget) {
  // The second argument is a time in tics. Ten tics after the first request the same target is
  // refused, but another port counts as another target. A full TICRATE after the accepted request
  // the first target is allowed again.
  EXPECT_TRUE(MS_AllowRelayedAsk("127.0.0.1:6000", 1000));
  EXPECT_FALSE(MS_AllowRelayedAsk("127.0.0.1:6000", 1010));
  EXPECT_TRUE(MS_AllowRelayedAsk("127.0.0.1:6001", 1010));
  EXPECT_TRUE(MS_AllowRelayedAsk("127.0.0.1:6000", 1000 + TICRATE));
  // Time 5000 is far past any one-second wait, so these three are refused for their form: a host
  // name, the broadcast address and a missing port.
  EXPECT_FALSE(MS_AllowRelayedAsk("localhost:6000", 5000));
  EXPECT_FALSE(MS_AllowRelayedAsk("255.255.255.255:6000", 5000));
  EXPECT_FALSE(MS_AllowRelayedAsk("127.0.0.1", 5000));
}

// The relay's request carries the asked server's address in 16 bytes:
// only an IPv4 address goes; the datagram is 24 bytes to the master's node.
TEST_F(MasterClient, AskingThroughTheRelayTakesOnlyIPv4Addresses) {
  // The stubs below capture nothing, so whatever they share with the test has to be static.
  static const char *address = nullptr;
  static std::vector<std::vector<UINT8>> sent;
  static INT32 sentto = -1;
  netcom_t com{};
  netcom_t *keptcom = netcom;
  netcom = &com;
  const auto keptmake = I_NetMakeNodewPort;
  const auto keptsend = I_NetSend;
  const auto keptaddress = I_GetNodeAddress;
  const auto keptfree = I_NetFreeNodenum;
  I_NetMakeNodewPort = [](const char *, const char *) -> INT32 { return 7; };
  // Copies the node and the packet out of netcom at the moment of sending, so the checks do not
  // depend on what the buffer holds later.
  I_NetSend = [] {
    sentto = netcom->peernode;
    sent.emplace_back(netcom->data, netcom->data + netcom->packetlength);
  };
  I_GetNodeAddress = [](INT32) { return address; };
  I_NetFreeNodenum = [](INT32) {};
  CV_Set(&cv_masterserver, "127.0.0.1:28900");

  // An address without a port is accepted too. The last row has 16 characters before the colon,
  // one more than fits into 16 bytes with a terminator.
  const struct {
    const char *address;
    bool sends;
  } cases[] = {{"192.168.5.6:5030", true}, {"10.0.0.1", true},      {"fe80::1", false},
               {"[::1]:5029", false},      {"example.com:5029", false}, {"1234567890123456:1", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.address);
    address = c.address;
    sent.clear();
    SendAskInfoViaMS(3, 0x01020304);
    ASSERT_EQ(sent.size(), c.sends ? 1u : 0u);
    if (!c.sends) continue;
    EXPECT_EQ(sentto, 7);
    ASSERT_EQ(sent[0].size(), 24u);
    const std::string ip(reinterpret_cast<const char *>(sent[0].data()));
    EXPECT_EQ(ip, std::string(c.address).substr(0, std::string(c.address).find(':')));
    // The time is sent lowest byte first from offset 20, so 0x01020304 puts 4 at byte 20 and 1 at
    // byte 23.
    EXPECT_EQ(sent[0][20], 4);
    EXPECT_EQ(sent[0][23], 1);
  }
  EXPECT_EQ(sent.size(), 0u);
  // The socket is closed while the stubs are still in place, because node 7 was made up by one of
  // them and the real network code knows nothing of it.
  MSCloseUDPSocket();
  I_NetMakeNodewPort = keptmake;
  I_NetSend = keptsend;
  I_GetNodeAddress = keptaddress;
  I_NetFreeNodenum = keptfree;
  netcom = keptcom;
}

TEST_F(MasterClient, AddressRoomAndPortTexts) {
  CV_Set(&cv_masterserver, "master.example");
  EXPECT_STREQ(GetMasterServerIP(), "master.example");
  // Without a port in the setting, 28900 is used.
  EXPECT_STREQ(GetMasterServerPort(), "28900");
  CV_Set(&cv_masterserver, "10.1.2.3:29000");
  EXPECT_STREQ(GetMasterServerIP(), "10.1.2.3");
  EXPECT_STREQ(GetMasterServerPort(), "29000");
  // Only the address is compared: port 5029 matches although the setting says 29000.
  EXPECT_TRUE(MS_IsMasterAddress("10.1.2.3:5029"));
  EXPECT_FALSE(MS_IsMasterAddress("10.1.2.4:5029"));
  CV_Set(&cv_masterserver, "ms.qvr2.org:28900");
  EXPECT_STREQ(cv_masterserver.string, cv_masterserver.defaultvalue);

  // Valid rooms run from 1 to 2147483647. The row 65539 is 65536 + 3, so a room cut to 16 bits
  // would come out as 3 and fail.
  const struct {
    const char *text;
    bool ok;
    INT32 room;
  } rooms[] = {{"3", true, 3},           {"2147483647", true, 0x7FFFFFFF}, {"2147483648", false, 0},
               {"0", false, 0},          {"-1", false, 0},                 {"3x", false, 0},
               {"", false, 0},           {"65539", true, 65539}};
  for (const auto &r : rooms) {
    INT32 room = 0;
    EXPECT_EQ(MS_ParseRoom(r.text, &room), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(room, r.room);
    }
  }
}

}  // namespace
