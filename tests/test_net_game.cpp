// The tic exchange, joining and server information, with this process as
// the server (remote clients played by a fake driver) or as a client (the
// server played by the fake driver).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netfil.h"
#include "w_wad.h"
#include "d_netpack.h"
#include "d_netsynch.h"
#include "hu_stuff.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "i_video.h"
#include "m_argv.h"
#include "console_capture.h"
#include <lzf.h>
#include "support/fake_net.h"
#include "level_harness.h"
#include "p_mobj.h"
#include "p_saveg.h"

namespace {

std::filesystem::path TempDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qvr2netgame" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// What the handlers of test commands saw.
std::vector<std::vector<UINT8>> seen;
void Got_Probe(UINT8 **p, const UINT8 *end, INT32 playernum) {
  seen.emplace_back(static_cast<const UINT8 *>(*p), end);
  *p = const_cast<UINT8 *>(end);
}

class NetGame : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    COM_Init();
    // The game's own commands travel with the tests' probes: a joining
    // player sends its name, colour and weapon preference.
    D_RegisterServerCommands();
    rendermode = render_none;  // leaving for the title draws nothing
    std::snprintf(qvr2home, sizeof qvr2home, "%s", TempDir().c_str());
    D_CheckNetGame();
  }
  void SetUp() override {
    fakenet::StartClock();
    D_ResetNetHooks();
    netgame = multiplayer = false;
    fakenet::Reset();
    gametic = 0;
    SV_StopServer();
    SV_ResetServer();
    cv_maxplayers.value = 8;
    seen.clear();
    RegisterNetXCmd(XD_SUICIDE, Got_Probe);
  }
  void TearDown() override {
    RegisterNetXCmd(XD_SUICIDE, nullptr);
    fakenet::Reset();
    D_ResetNetHooks();
    netgame = multiplayer = false;
    software_MAXPACKETLENGTH = MAXPACKETLENGTH;
  }

  // A server with its own player added, and the fake driver installed.
  static void StartServer(bool net) {
    if (net) fakenet::Install();
    SV_SpawnServer();
    RunTics(2);
    ASSERT_TRUE(playeringame[0]);
  }
  static void RunTics(tic_t tics) {
    for (tic_t i = 0; i < tics; i++) {
      fakenet::AdvanceTics(1);
      TryRunTics(1);
    }
  }
  static std::vector<UINT8> JoinBody(UINT8 players = 1, UINT8 version = VERSION) {
    return {version, SUBVERSION, players, 0};
  }
  // A remote node's player, as if its join had gone through.
  static void SeatPlayer(INT32 node, INT32 player) {
    nodeingame[node] = true;
    nodetoplayer[node] = static_cast<INT8>(player);
    playerpernode[node] = 1;
    playernode[player] = static_cast<UINT8>(node);
    playeringame[player] = true;
    nettics[node] = supposedtics[node] = gametic;
  }
  static std::vector<UINT8> ClientCmd(INT8 forward, INT8 side) {
    std::vector<UINT8> b = {static_cast<UINT8>(gametic), static_cast<UINT8>(neededtic), 0, 0,
                            static_cast<UINT8>(forward), static_cast<UINT8>(side), 1, 0, 0, 0, 0, 0};
    return b;
  }
  // The commands queued for the server's next text packet.
  static std::vector<UINT8> Queued() { return std::vector<UINT8>(localtextcmd + 1, localtextcmd + 1 + localtextcmd[0]); }
};

TEST_F(NetGame, ExpandTicsWidensWithin64OfMaketic) {
  struct Case {
    tic_t maketic;
    UINT8 low;
    tic_t full;
  };
  const Case cases[] = {{0x1FE, 0x01, 0x201}, {0x140, 0x01, 0x101}, {0x140, 0x30, 0x130},
                        {0x140, 0x7F, 0x17F}, {0x105, 0xFE, 0xFE}, {0x1F0, 0xF0, 0x1F0}};
  for (const Case &c : cases) {
    maketic = c.maketic;
    EXPECT_EQ(ExpandTics(c.low), c.full) << std::hex << c.maketic << " " << int(c.low);
  }
}

TEST_F(NetGame, TheCommandQueueHolds254PayloadBytes) {
  EXPECT_EQ(GetFreeXCmdSize(), 254u);
  const std::vector<UINT8> payload(255, 7);
  SendNetXCmd(XD_SUICIDE, payload.data(), 254);
  EXPECT_EQ(localtextcmd[0], 255);
  EXPECT_EQ(GetFreeXCmdSize(), 0u);

  localtextcmd[0] = 0;
  const std::string err = consolecapture::CaptureStderr([&] { SendNetXCmd(XD_SUICIDE, payload.data(), 255); });
  EXPECT_NE(err.find("NetXCmd buffer full, cannot add netcmd 20! (size: 0, needed: 255)"), std::string::npos);
  EXPECT_EQ(localtextcmd[0], 0);
}

// The second player's commands come from console input too: a full queue
// drops the command with the same message and the program goes on.
TEST_F(NetGame, TheSecondPlayersFullQueueDropsTheCommand) {
  const std::vector<UINT8> payload(254, 7);
  localtextcmd2[0] = 0;
  SendNetXCmd2(XD_SUICIDE, payload.data(), 254);
  EXPECT_EQ(localtextcmd2[0], 255);
  const std::string err = consolecapture::CaptureStderr([&] { SendNetXCmd2(XD_TEAMCHANGE, payload.data(), 2); });
  EXPECT_NE(err.find("NetXCmd buffer full, cannot add netcmd 11! (size: 255, needed: 2)"), std::string::npos);
  EXPECT_EQ(localtextcmd2[0], 255);
  EXPECT_EQ(localtextcmd2[1], XD_SUICIDE);
  localtextcmd2[0] = 0;
}

TEST_F(NetGame, ASinglePlayerGameJoinsItselfThroughTheLoopback) {
  std::filesystem::current_path(TempDir());
  debugfile = std::fopen("road.txt", "w");
  ASSERT_NE(debugfile, nullptr);
  SV_SpawnServer();
  RunTics(2);
  std::fclose(debugfile);
  debugfile = nullptr;

  std::ifstream in(TempDir() / "road.txt");
  // Each packet line: the direction word, the node and numbers, the type.
  std::string line, road;
  while (std::getline(in, line)) {
    const size_t paren = line.find(" (node 0,"), colon = line.find(") : ");
    if (paren == std::string::npos || colon == std::string::npos) continue;
    road += line.substr(0, line.find(' ')) + " " + line.substr(colon + 4) + "\n";
  }
  EXPECT_EQ(road,
            "SENDLOCAL ASKINFO\nGETLOCAL ASKINFO\nSENDLOCAL SERVERINFO\nSENDLOCAL PLAYERINFO\n"
            "GETLOCAL SERVERINFO\nGETLOCAL PLAYERINFO\nSENDLOCAL CLIENTJOIN\nGETLOCAL CLIENTJOIN\n"
            "SENDLOCAL SERVERCFG\nGETLOCAL SERVERCFG\n"
            "SENDLOCAL NODEKEEPALIVE\nSENDLOCAL TEXTCMD\nGETLOCAL NODEKEEPALIVE\nGETLOCAL TEXTCMD\n"
            // the added player's name, colour and weapon preference
            "SENDLOCAL NODEKEEPALIVE\nSENDLOCAL TEXTCMD\nGETLOCAL NODEKEEPALIVE\nGETLOCAL TEXTCMD\n");

  EXPECT_EQ(cl_mode, CL_CONNECTED);
  EXPECT_TRUE(playeringame[0]);
  EXPECT_TRUE(addedtogame);
  EXPECT_EQ(consoleplayer, 0);
  EXPECT_EQ(netcom->playerslots, 1);
  EXPECT_EQ(gametic, neededtic);
}

TEST_F(NetGame, ExtraDataCommandsRunAfterTheirTicInPlayerOrder) {
  StartServer(false);
  const UINT8 payload[] = {4, 5, 6};
  SendNetXCmd(XD_SUICIDE, payload, sizeof payload);
  SendNetXCmd(XD_SUICIDE, payload, 1);
  RunTics(3);
  ASSERT_EQ(seen.size(), 1u);  // the probe takes the rest of the area
  EXPECT_EQ(seen[0], (std::vector<UINT8>{4, 5, 6, XD_SUICIDE, 4}));
}

TEST_F(NetGame, AnUnknownOrCutCommandDropsTheTicsCommandsAndKicksTheSender) {
  StartServer(false);
  struct Case {
    const char *what;
    std::vector<UINT8> area;
  };
  const Case cases[] = {
      {"unknown id", {99, 1, 2}},
      {"id past the table", {23}},
      {"add-player cut short", {XD_ADDPLAYER, 0}},
      {"kick cut short", {XD_KICK}},
      {"custom kick without its end", {XD_KICK, 1, 7, 'a', 'b'}},
  };
  playeringame[1] = true;  // its command must not run after a bad one
  for (const Case &c : cases) {
    localtextcmd[0] = 0;
    seen.clear();
    UINT8 *area = D_GetTextcmd(gametic, 0);
    area[0] = static_cast<UINT8>(c.area.size());
    std::memcpy(area + 1, c.area.data(), c.area.size());
    UINT8 *next = D_GetTextcmd(gametic, 1);
    next[0] = 2;
    next[1] = XD_SUICIDE;
    next[2] = 5;
    neededtic = maketic = gametic + 1;
    consolecapture::CaptureStderr([&] {
      TryRunTics(0);
    });
    EXPECT_TRUE(seen.empty()) << c.what;
    EXPECT_EQ(Queued(), (std::vector<UINT8>{XD_KICK, 0, KICK_SYNCHFAILURE})) << c.what;
    EXPECT_EQ(D_GetExistingTextcmd(gametic - 1, 1), nullptr) << c.what;
  }
}

// A client that lost a tic asks for it again; the server, which ran the tic
// already, still sends its commands with it, so the client does not miss a
// map change or a join that another client ran.
TEST_F(NetGame, TicsResentToAClientThatLostThemStillCarryTheirCommands) {
  StartServer(true);
  SeatPlayer(1, 1);
  const tic_t lost = gametic;
  const UINT8 payload[] = {7, 9};
  SendNetXCmd(XD_SUICIDE, payload, sizeof payload);
  RunTics(3);
  ASSERT_EQ(seen.size(), 1u) << "the server ran the command";
  const std::vector<UINT8> command = {XD_SUICIDE, 7, 9};
  auto carries = [&](const std::vector<UINT8> &body) {
    return std::search(body.begin(), body.end(), command.begin(), command.end()) != body.end();
  };
  const auto before = fakenet::SentOf(1, PT_SERVERTICS);
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [&](const auto &d) { return carries(d.body()); }));

  // The client has nothing since `lost` and says so.
  fakenet::sent.clear();
  fakenet::Queue(fakenet::Make(1, PT_NODEKEEPALIVEMIS, {static_cast<UINT8>(lost), static_cast<UINT8>(lost)}));
  RunTics(1);
  const auto resent = fakenet::SentOf(1, PT_SERVERTICS);
  ASSERT_FALSE(resent.empty());
  const std::vector<UINT8> body = resent.front().body();
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(body[0], static_cast<UINT8>(lost));
  EXPECT_TRUE(carries(body)) << "the resent tics lost their commands";
}

TEST_F(NetGame, ARemoteJoinGetsTheConfigurationAndTics) {
  StartServer(true);
  fakenet::Queue(fakenet::Make(1, PT_CLIENTJOIN, JoinBody(), 1));
  RunTics(1);
  const auto cfg = fakenet::SentOf(1, PT_SERVERCFG);
  ASSERT_EQ(cfg.size(), 1u);
  const std::vector<UINT8> body = cfg[0].body();
  ASSERT_GE(body.size(), SERVERCFG_HEAD + 2);
  EXPECT_EQ(body[0], VERSION);
  EXPECT_EQ(body[1], SUBVERSION);
  EXPECT_EQ(body[2], 0);  // the server's player
  EXPECT_EQ(body[8], 1);  // the joiner's node
  EXPECT_EQ(body[10], 1); // player 0 in the game

  RunTics(2);
  EXPECT_TRUE(playeringame[1]);
  EXPECT_EQ(playernode[1], 1);
  EXPECT_EQ(netcom->playerslots, 2);
  const auto tics = fakenet::SentOf(1, PT_SERVERTICS);
  ASSERT_FALSE(tics.empty());
  const std::vector<UINT8> t = tics.back().body();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[2], 2);  // two player slots
  EXPECT_EQ(t.size(), 3 + t[1] * 2 * TICCMD_WIRE + t[1]);
}

TEST_F(NetGame, JoinRefusals) {
  StartServer(true);
  struct Case {
    const char *what;
    std::vector<UINT8> body;
    const char *reason;
  };
  const Case cases[] = {
      {"old version", JoinBody(1, 200), "Different QVR2 versions cannot\nplay a netgame!\n(server version 2.1.8)"},
      {"two players from a remote node", JoinBody(2), "Too many players from\nthis node."},
      {"no players", JoinBody(0), "No players from\nthis node."},
  };
  INT32 node = 1;
  for (const Case &c : cases) {
    fakenet::sent.clear();
    fakenet::Queue(fakenet::Make(node, PT_CLIENTJOIN, c.body, 1));
    GetPackets();
    const auto refuse = fakenet::SentOf(node, PT_SERVERREFUSE);
    ASSERT_EQ(refuse.size(), 1u) << c.what;
    const std::vector<UINT8> b = refuse[0].body();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.data())), c.reason) << c.what;
    EXPECT_EQ(b.back(), 0) << c.what;
    EXPECT_FALSE(nodeingame[node]) << c.what;
    node++;
  }
}

TEST_F(NetGame, JoinersNotYetAddedCountAgainstMaxplayers) {
  StartServer(true);
  cv_maxplayers.value = 2;
  fakenet::Queue(fakenet::Make(1, PT_CLIENTJOIN, JoinBody(), 1));
  fakenet::Queue(fakenet::Make(2, PT_CLIENTJOIN, JoinBody(), 1));
  GetPackets();
  EXPECT_EQ(fakenet::SentOf(1, PT_SERVERCFG).size(), 1u);
  const auto refuse = fakenet::SentOf(2, PT_SERVERREFUSE);
  ASSERT_EQ(refuse.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(refuse[0].body().data())), "Maximum players reached: 2");
}

TEST_F(NetGame, IllegalMovementIsNeverStoredAndKicksThePlayer) {
  StartServer(true);
  SeatPlayer(1, 1);
  struct Case {
    const char *what;
    UINT8 type;
    INT8 forward, side, forward2, side2;
    bool legal;
  };
  const Case cases[] = {
      {"legal", PT_CLIENTCMD, 50, -50, 0, 0, true},
      {"forward", PT_CLIENTCMD, 51, 0, 0, 0, false},
      {"side", PT_CLIENTCMD, 0, -51, 0, 0, false},
      {"second player's side", PT_CLIENT2CMD, 10, 0, 0, 90, false},
  };
  nodetoplayer2[1] = 2;
  for (const Case &c : cases) {
    localtextcmd[0] = 0;
    netcmds[maketic % BACKUPTICS][1] = ticcmd_t{};
    std::vector<UINT8> body = ClientCmd(c.forward, c.side);
    if (c.type == PT_CLIENT2CMD) {
      const std::vector<UINT8> second = {static_cast<UINT8>(c.forward2), static_cast<UINT8>(c.side2), 1, 0, 0, 0, 0, 0};
      body.insert(body.end(), second.begin(), second.end());
    }
    fakenet::Queue(fakenet::Make(1, c.type, body));
    consolecapture::CaptureStderr([&] {
      GetPackets();
    });
    const ticcmd_t &stored = netcmds[maketic % BACKUPTICS][1];
    if (c.legal) {
      EXPECT_EQ(stored.forwardmove, c.forward) << c.what;
      EXPECT_TRUE(Queued().empty()) << c.what;
    } else {
      EXPECT_EQ(stored.forwardmove, 0) << c.what;
      EXPECT_EQ(stored.angleturn, 0) << c.what;
      EXPECT_EQ(Queued(), (std::vector<UINT8>{XD_KICK, 1, KICK_SYNCHFAILURE})) << c.what;
    }
  }
}

// A client whose consistency value differs is restored: meanwhile the
// server makes no tics and its own view says "Resynching..."; once the
// client has every player's state the game goes on.
TEST_F(NetGame, TicsAreHeldAndTheHostSaysSoDuringAResynchronisation) {
  StartServer(true);
  SeatPlayer(1, 1);
  const gamestate_t wasstate = gamestate;
  gamestate = GS_LEVEL;  // consistency is checked in a level only
  consistancy[gametic % BACKUPTICS] = 1234;
  fakenet::Queue(fakenet::Make(1, PT_CLIENTCMD, ClientCmd(0, 0)));
  consolecapture::Capture([] { GetPackets(); });
  ASSERT_TRUE(SV_ResynchInProgress());

  const tic_t held = maketic;
  for (int pass = 0; pass < 3; pass++) {
    fakenet::AdvanceTics(1);
    NetUpdate();
  }
  EXPECT_EQ(maketic, held) << "tics were made during the restore";
  EXPECT_TRUE(hu_resynching);
  const auto states = fakenet::SentOf(1, PT_RESYNCHING);
  ASSERT_FALSE(states.empty());

  // The client acknowledges both players' states; the restore ends.
  for (UINT8 player : {0, 1}) fakenet::Queue(fakenet::Make(1, PT_RESYNCHACK, {player}));
  GetPackets();
  fakenet::AdvanceTics(1);
  NetUpdate();
  EXPECT_FALSE(SV_ResynchInProgress());
  EXPECT_FALSE(fakenet::SentOf(1, PT_RESYNCHEND).empty());
  fakenet::AdvanceTics(1);
  NetUpdate();
  EXPECT_FALSE(hu_resynching);
  EXPECT_GT(maketic, held);
  gamestate = wasstate;
}

TEST_F(NetGame, TextCommandsLongerThanTheirDatagramAreRefused) {
  StartServer(true);
  SeatPlayer(1, 1);
  fakenet::Queue(fakenet::Make(1, PT_TEXTCMD, {10, XD_SUICIDE, 2}, 1));
  GetPackets();
  for (tic_t t = maketic; t < maketic + BACKUPTICS; t++) EXPECT_EQ(D_GetExistingTextcmd(t, 1), nullptr);

  fakenet::Queue(fakenet::Make(1, PT_TEXTCMD, {2, XD_SUICIDE, 2}, 2));
  GetPackets();
  const UINT8 *area = D_GetExistingTextcmd(maketic, 1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area[0], 2);
}

TEST_F(NetGame, TextCommandsWaitForAPlayerToExist) {
  StartServer(true);
  nodeingame[1] = true;
  fakenet::Queue(fakenet::Make(1, PT_TEXTCMD, {2, XD_SUICIDE, 2}, 1));
  GetPackets();
  // Taken back: the same packet is accepted again once resent.
  SeatPlayer(1, 1);
  fakenet::Queue(fakenet::Make(1, PT_TEXTCMD, {2, XD_SUICIDE, 2}, 1));
  GetPackets();
  EXPECT_NE(D_GetExistingTextcmd(maketic, 1), nullptr);
}

// With the smallest packet size and eight player slots no command fits
// beside the ticcmds: commands still reach a tic, which goes out alone.
TEST_F(NetGame, CommandsFitATicUnderTheSmallestPacketSize) {
  StartServer(true);
  for (INT32 node = 1; node < 8; node++) SeatPlayer(node, node);
  netcom->playerslots = 8;
  software_MAXPACKETLENGTH = 75;
  fakenet::Queue(fakenet::Make(1, PT_TEXTCMD, {2, XD_SUICIDE, 2}, 1));
  const UINT8 payload[] = {9};
  SendNetXCmd(XD_SUICIDE, payload, sizeof payload);  // the server's own, round the loopback
  RunTics(4);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::vector<UINT8>>{{2}, {9}}));
  const auto tics = fakenet::SentOf(2, PT_SERVERTICS);
  ASSERT_FALSE(tics.empty());
  for (const fakenet::Datagram &d : tics) EXPECT_LE(d.bytes.size(), MAXPACKETLENGTH);
}

TEST_F(NetGame, PacketsOnlyTheServerSendsAreRefusedFromOthers) {
  StartServer(true);
  SeatPlayer(2, 1);
  fakenet::Queue(fakenet::Make(2, PT_PING, std::vector<UINT8>(128)));
  fakenet::Queue(fakenet::Make(2, PT_SERVERTICS, {0, 0, 0}));
  const std::string err = consolecapture::CaptureStderr(GetPackets);
  EXPECT_NE(err.find("PT_PING recieved from non-host 2"), std::string::npos);
  EXPECT_NE(err.find("PT_SERVERTICS recieved from non-host 2"), std::string::npos);
  EXPECT_EQ(Queued(), (std::vector<UINT8>{XD_KICK, 1, KICK_SYNCHFAILURE, XD_KICK, 1, KICK_SYNCHFAILURE}));
}

TEST_F(NetGame, AQuittingClientsPlayerLeaves) {
  StartServer(true);
  fakenet::Queue(fakenet::Make(1, PT_CLIENTJOIN, JoinBody(), 1));
  RunTics(3);
  ASSERT_TRUE(playeringame[1]);
  fakenet::Queue(fakenet::Make(1, PT_CLIENTQUIT, {}, 2));
  RunTics(3);
  EXPECT_FALSE(playeringame[1]);
  EXPECT_FALSE(nodeingame[1]);
  EXPECT_EQ(netcom->playerslots, 1);
}

// ---- This process as a client ----

class NetClient : public NetGame {
 protected:
  void SetUp() override {
    NetGame::SetUp();
    fakenet::Install();
    server = false;
    servernode = 1;
    gametic = maketic = neededtic = 100;
  }
  void TearDown() override {
    server = true;
    NetGame::TearDown();
  }
  void Connected() {
    nodeingame[1] = true;
    cl_mode = CL_CONNECTED;
    playeringame[0] = playeringame[1] = true;
  }
  static std::vector<UINT8> Config(UINT8 serverplayer, UINT8 slots, UINT8 node, UINT8 state, UINT8 gt, INT8 admin) {
    std::vector<UINT8> b = {VERSION, SUBVERSION, serverplayer, slots, 50, 0, 0, 0, node, state, 3, 0, 0, 0,
                            gt, 0, static_cast<UINT8>(admin), 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                            1, 2, 3, 4, 5, 6, 7, 8, 0, 0};  // the login challenge, then no variables
    return b;
  }
};

TEST_F(NetClient, HostileServerTicsLeaveTheGameAlone) {
  Connected();
  std::vector<std::vector<UINT8>> hostile;
  hostile.push_back({100, 1, 33});                                   // more slots than players
  hostile.push_back({100, 255, 32});                                 // the ticcmds are not there
  hostile.push_back({100, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});            // no count byte
  hostile.push_back({100, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 40, 0});  // a player past the table
  hostile.push_back({100, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9, XD_SUICIDE});  // an area cut short
  hostile.push_back({100, 2, 0, 0});                                 // a count missing
  for (const auto &body : hostile) {
    fakenet::Queue(fakenet::Make(1, PT_SERVERTICS, body));
    GetPackets();
    EXPECT_EQ(neededtic, 100u);
    EXPECT_EQ(D_GetExistingTextcmd(100, 0), nullptr);
  }

  // A packet with 0 player slots still carries one count per tic.
  fakenet::Queue(fakenet::Make(1, PT_SERVERTICS, {100, 2, 0, 0, 1, 1, 2, XD_SUICIDE, 3}));
  GetPackets();
  EXPECT_EQ(neededtic, 102u);
  const UINT8 *area = D_GetExistingTextcmd(101, 1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area[0], 2);
  EXPECT_EQ(area[1], XD_SUICIDE);
}

TEST_F(NetClient, ServerTicsAreStoredAndRun) {
  Connected();
  fakenet::Queue(fakenet::Make(1, PT_SERVERTICS, {100, 1, 2, 7, 0, 1, 0, 0, 0, 0, 0, 9, 0, 1, 0, 0, 0, 0, 0, 0}));
  GetPackets();
  EXPECT_EQ(neededtic, 101u);
  EXPECT_EQ(netcmds[100 % BACKUPTICS][0].forwardmove, 7);
  EXPECT_EQ(netcmds[100 % BACKUPTICS][1].forwardmove, 9);
  fakenet::AdvanceTics(1);
  TryRunTics(1);
  EXPECT_EQ(gametic, 101u);
}

TEST_F(NetClient, TheConfigurationIsTakenOnlyFromTheServerBeingJoined) {
  cl_mode = CL_WAITJOINRESPONSE;
  struct Case {
    const char *what;
    INT32 node;
    std::vector<UINT8> body;
  };
  std::vector<UINT8> badversion = Config(0, 2, 3, GS_WAITING, 0, -1);
  badversion[1] = 9;
  const Case hostile[] = {
      {"a third node", 2, Config(0, 2, 3, GS_WAITING, 0, -1)},
      {"server player", 1, Config(40, 2, 3, GS_WAITING, 0, -1)},
      {"slots", 1, Config(0, 33, 3, GS_WAITING, 0, -1)},
      {"node", 1, Config(0, 2, 32, GS_WAITING, 0, -1)},
      {"game type", 1, Config(0, 2, 3, GS_WAITING, 8, -1)},
      {"game state", 1, Config(0, 2, 3, 200, 0, -1)},
      {"admin", 1, Config(0, 2, 3, GS_WAITING, 0, 32)},
      {"version", 1, badversion},
  };
  UINT8 ack = 1;
  for (const Case &c : hostile) {
    fakenet::Queue(fakenet::Make(c.node, PT_SERVERCFG, c.body, c.node == 1 ? ack++ : 1));
    GetPackets();
    EXPECT_EQ(cl_mode, CL_WAITJOINRESPONSE) << c.what;
    EXPECT_FALSE(nodeingame[1]) << c.what;
  }

  fakenet::Queue(fakenet::Make(1, PT_SERVERCFG, Config(0, 2, 3, GS_WAITING, 4, 1), ack));
  GetPackets();
  EXPECT_EQ(cl_mode, CL_CONNECTED);
  EXPECT_EQ(mynode, 3);
  EXPECT_EQ(gametic, 50u);
  EXPECT_EQ(gametype, 4);
  EXPECT_EQ(adminplayer, 1);
  EXPECT_TRUE(playeringame[0] && playeringame[1]);
  EXPECT_EQ(std::string(server_context, 8), "abcdefgh");
}

TEST_F(NetClient, ARefusalReasonIsCutWithinItsPacket) {
  cl_mode = CL_WAITJOINRESPONSE;
  fakenet::drift_ms = 1;  // leaving waits for acknowledgements
  std::vector<UINT8> reason(600, 'x');
  reason[10] = '%';
  reason[11] = 's';
  consolecapture::CaptureStderr([&] {
    fakenet::Queue(fakenet::Make(1, PT_SERVERREFUSE, reason, 1));
    GetPackets();
  });
  EXPECT_EQ(cl_mode, CL_ABORTED);
  fakenet::drift_ms = 0;
}

TEST_F(NetClient, FileFragmentsComeOnlyFromTheServer) {
  cl_mode = CL_DOWNLOADSAVEGAME;
  nodeingame[1] = true;
  const std::string path = (TempDir() / "frag.sav").string();
  CL_PrepareDownloadSaveGame(path.c_str());
  std::vector<UINT8> fragment = {0, 0, 0, 0, 0x80, 3, 0, 'a', 'b', 'c'};
  fakenet::Queue(fakenet::Make(2, PT_FILEFRAGMENT, fragment, 1));
  GetPackets();
  EXPECT_EQ(fileneeded[0].status, FS_REQUESTED);
  // Cut short: the data is not all there.
  fakenet::Queue(fakenet::Make(1, PT_FILEFRAGMENT, {0, 0, 0, 0, 0x80, 9, 0, 'a'}, 1));
  GetPackets();
  EXPECT_EQ(fileneeded[0].status, FS_REQUESTED);
  fakenet::Queue(fakenet::Make(1, PT_FILEFRAGMENT, fragment, 2));
  GetPackets();
  EXPECT_EQ(fileneeded[0].status, FS_FOUND);
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
  // Past the end of a complete file: dropped, not written.
  fakenet::Queue(fakenet::Make(1, PT_FILEFRAGMENT, {0, 0, 0, 0, 0x10, 3, 0, 'a', 'b', 'c'}, 3));
  GetPackets();
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

// ---- A client's whole road to a remote server ----

// The server at node 1 answers as it would: information for an asker, and
// for a join its configuration (in a level) and the world archive as file 0.
std::vector<UINT8> servedarchive;
UINT8 serveracks = 0;
UINT8 servedfiles = 1;
std::vector<UINT8> servedlist;  // the file-needed entries after the head

// One entry of a server's file-needed list: flags, size, name, digest.
std::vector<UINT8> FileEntry(UINT8 flags, const char *name) {
  const size_t len = std::strlen(name);
  std::vector<UINT8> e(1 + 4 + len + 1 + 16, 0);
  e[0] = flags;
  std::memcpy(&e[5], name, len);
  return e;
}

void ServerAnswers() {
  fakenet::Send();
  const fakenet::Datagram &d = fakenet::sent.back();
  if (d.node != 1) return;
  if (d.type() == PT_ASKINFO) {
    std::vector<UINT8> info(SERVERINFO_HEAD, 0);
    info[0] = VERSION;
    info[1] = SUBVERSION;
    info[2] = 1;  // players
    info[3] = 8;  // maximum
    info[8] = servedfiles;
    info.insert(info.end(), servedlist.begin(), servedlist.end());
    fakenet::Queue(fakenet::Make(1, PT_SERVERINFO, info));
  } else if (d.type() == PT_CLIENTJOIN) {
    const std::vector<UINT8> config = {VERSION, SUBVERSION, 0, 1, 50, 0, 0, 0, 3, GS_LEVEL, 1, 0, 0, 0, 0, 0, 0xFF,
                                       '-', '-', '-', '-', '-', '-', '-', '-', 1, 2, 3, 4, 5, 6, 7, 8};
    fakenet::Queue(fakenet::Make(1, PT_SERVERCFG, config, ++serveracks));
    std::vector<UINT8> fragment = {0, 0, 0, 0, 0x80, static_cast<UINT8>(servedarchive.size()),
                                   static_cast<UINT8>(servedarchive.size() >> 8)};
    fragment.insert(fragment.end(), servedarchive.begin(), servedarchive.end());
    fakenet::Queue(fakenet::Make(1, PT_FILEFRAGMENT, fragment, ++serveracks));
  }
}

// An archive file as a server sends it: the unpacked size, then the data
// packed with LZF.
std::vector<UINT8> PackedArchive(const std::vector<UINT8> &archive) {
  std::vector<UINT8> out(4 + archive.size() + 64);
  const unsigned packed = lzf_compress(archive.data(), static_cast<unsigned>(archive.size()), out.data() + 4,
                                       static_cast<unsigned>(out.size() - 4));
  out.resize(4 + packed);
  for (int i = 0; i < 4; i++) out[i] = static_cast<UINT8>(archive.size() >> (8 * i));
  return out;
}

TEST_F(NetGame, AClientJoinsARemoteServerAndRefusesBrokenArchives) {
  // A whole archive of the first level's intermission: the reader loads the
  // level from the base data set.
  std::string error;
  if (!levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1, &error)) GTEST_SKIP() << error;
  gamestate = GS_INTERMISSION;
  std::vector<UINT8> archive(4096);
  archive.resize(P_SaveNetGame(archive.data(), archive.size()));
  ASSERT_FALSE(archive.empty());
  gamestate = GS_NONE;
  std::vector<UINT8> stored = {0, 0, 0, 0};
  stored.insert(stored.end(), archive.begin(), archive.end());
  std::vector<UINT8> badpacking = {100, 0, 0, 0, 0xE0, 0xFF, 0xFF, 1, 2, 3};
  struct Case {
    const char *what;
    std::vector<UINT8> file;
    bool loads;
  };
  const Case cases[] = {
      {"stored as is", stored, true},
      {"packed", PackedArchive(archive), true},
      {"shorter than its size word", {1, 2, 3}, false},
      {"a size word past the largest archive", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, false},
      {"a size word the packed data cannot reach", {0x60, 0xAE, 0x0A, 0, 1, 2, 3, 4}, false},
      {"broken packing", badpacking, false},
  };
  for (const Case &c : cases) {
    fakenet::Reset();
    fakenet::Install();
    // Time moves with every reading: a client leaving waits for its last
    // packets to be acknowledged.
    fakenet::drift_ms = 20;
    I_NetSend = ServerAnswers;
    servedarchive = c.file;
    serveracks = 0;
    server = false;
    servernode = 1;
    SL_ClearServerList(1);
    const std::string out = consolecapture::CaptureStderr([] { CL_ConnectToServer(false); });
    // A refused archive ends the join: no level, no game to be in.
    EXPECT_EQ(cl_mode == CL_CONNECTED, c.loads) << c.what;
    EXPECT_EQ(nodeingame[1], c.loads) << c.what;
    EXPECT_EQ(server, !c.loads) << c.what << ": a client that left is back on its own";
    if (c.loads) EXPECT_EQ(mynode, 3) << c.what;
    EXPECT_EQ(out.find("Map is now") != std::string::npos, c.loads) << c.what << "\n" << out;
    EXPECT_EQ(out.find("Can't load the level!") != std::string::npos, !c.loads) << c.what << "\n" << out;
    EXPECT_FALSE(std::filesystem::exists(tmpsave)) << c.what;
  }
  fakenet::drift_ms = 1;
  server = true;
}

// A machine that failed to join a server and then starts its own game
// loads none of the other server's files: they were never checked.
TEST_F(NetGame, AServerStartedAfterAFailedJoinLoadsNoneOfTheOtherServersFiles) {
  fileneedednum = 2;
  fileneeded[1] = fileneeded_t{};
  fileneeded[1].status = FS_MD5SUMBAD;
  fileneeded[1].important = 1;
  std::snprintf(fileneeded[1].filename, sizeof fileneeded[1].filename, "%s", "other.wad");
  StartServer(true);
  EXPECT_EQ(fileneedednum, 1);  // only the world archive's entry
}

// The server's file list reads back as it was written: names of many
// lengths, with their flags, sizes and digests.
TEST_F(NetGame, TheServersFileListReadsBackAsWritten) {
  const std::string names[] = {"a.kdf", "second-file.kdf", std::string(96, 'x') + ".kdf"};
  constexpr UINT16 COUNT = 3;
  std::vector<std::string> paths;
  std::vector<wadfile_t> wads(COUNT);
  wadfile_t *saved[COUNT];
  const UINT16 savedcount = numwadfiles;
  for (UINT16 i = 0; i < COUNT; i++) {
    paths.push_back((TempDir() / names[i]).string());
    std::fclose(std::fopen(paths[i].c_str(), "wb"));
    wads[i].filename = paths[i].data();
    wads[i].filesize = 100u + i;
    wads[i].md5sum[0] = static_cast<UINT8>(i + 1);
    saved[i] = wadfiles[i];
    wadfiles[i] = &wads[i];
  }
  numwadfiles = COUNT;
  const UINT8 *end = PutFileNeeded();
  const UINT8 *body = netbuffer + PACKET_HEADER;
  D_ParseFileneeded(body[8], body + SERVERINFO_HEAD, end);
  numwadfiles = savedcount;
  for (UINT16 i = 0; i < COUNT; i++) wadfiles[i] = saved[i];

  ASSERT_EQ(fileneedednum, COUNT);
  for (UINT16 i = 0; i < COUNT; i++) {
    EXPECT_EQ(std::string(fileneeded[i].filename), names[i]) << i;
    EXPECT_EQ(fileneeded[i].totalsize, 100u + i) << i;
    EXPECT_EQ(fileneeded[i].md5sum[0], i + 1) << i;
    EXPECT_TRUE(fileneeded[i].important) << i;
  }
}

// A client that changed its game joins only a server whose important files
// are its own; this server needs an add-on the client does not have loaded.
TEST_F(NetGame, AModifiedGameCannotJoinAServerWithOtherFiles) {
  fakenet::Install();
  I_NetSend = ServerAnswers;
  servedfiles = 2;
  servedlist = FileEntry(1, "qvr2.wad");
  const std::vector<UINT8> addon = FileEntry(1, "addon.wad");
  servedlist.insert(servedlist.end(), addon.begin(), addon.end());
  modifiedgame = true;
  server = false;
  servernode = 1;
  fakenet::drift_ms = 1;  // leaving waits for acknowledgements
  const std::string out = consolecapture::CaptureStderr([] { CL_ConnectToServer(false); });
  servedfiles = 1;
  servedlist.clear();
  modifiedgame = false;
  EXPECT_NE(out.find("Checking files...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("your file list does not match"), std::string::npos) << out;
  EXPECT_TRUE(fakenet::SentOf(1, PT_CLIENTJOIN).empty());
  EXPECT_FALSE(nodeingame[1]);
  EXPECT_TRUE(server);  // back to a local machine
}

// A joiner during a game (a level or the intermission; the intermission
// here, since its tics need no loaded level) gets the world archive.
TEST_F(NetGame, TheWorldArchiveGoesToAJoinerDuringAGame) {
  StartServer(true);
  gamestate = GS_INTERMISSION;
  fakenet::Queue(fakenet::Make(1, PT_CLIENTJOIN, JoinBody(), 1));
  GetPackets();
  // Sent at the next passes, after the configuration.
  RunTics(2);
  const auto fragments = fakenet::SentOf(1, PT_FILEFRAGMENT);
  ASSERT_EQ(fragments.size(), 1u);
  const std::vector<UINT8> b = fragments[0].body();
  EXPECT_EQ(b[0], 0);  // file 0
  EXPECT_EQ(b[4] & 0x80, 0x80);  // the last fragment
  ASSERT_EQ(b.size(), FILEFRAGMENT_HEAD + b[5]);
  // A whole archive arrives: stored as is (size word 0) or packed to the
  // size its word gives, closed by the archive's end byte.
  const UINT32 unpacked = b[7] | (b[8] << 8) | (b[9] << 16) | (static_cast<UINT32>(b[10]) << 24);
  std::vector<UINT8> data(b.begin() + 11, b.end());
  if (unpacked) {
    std::vector<UINT8> out(unpacked);
    ASSERT_EQ(lzf_decompress(data.data(), static_cast<unsigned>(data.size()), out.data(), unpacked), unpacked);
    data = out;
  }
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back(), 0x1D);
}

// A level too large for the join transfer's buffer refuses the joiner with
// a reason instead of overrunning the buffer or sending part of the world.
TEST_F(NetGame, AJoinWhoseWorldArchiveDoesNotFitIsRefused) {
  std::string error;
  if (!levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1, &error)) GTEST_SKIP() << error;
  StartServer(true);
  gamestate = GS_LEVEL;
  // Moving objects write their full records: measure what a thousand cost
  // and spawn enough of them to outgrow the buffer.
  std::vector<UINT8> probe(SAVEGAMESIZE - 4);
  const auto spawn = [](int count) {
    for (int i = 0; i < count; i++) {
      mobj_t *mo = levelharness::Spawn(MT_RING, 64 + (i * 7) % 600, 64 + (i * 13) % 600);
      if (!mo) return false;
      mo->momx = (i % 50 + 1) * FRACUNIT;
      mo->momz = FRACUNIT;
    }
    return true;
  };
  const size_t before = P_SaveNetGame(probe.data(), probe.size());
  ASSERT_TRUE(spawn(1000));
  const size_t after = P_SaveNetGame(probe.data(), probe.size());
  ASSERT_GT(after, before);
  ASSERT_TRUE(spawn(static_cast<int>(1000 * (probe.size() - after) / (after - before)) + 1000));
  size_t written = 1;
  consolecapture::Capture([&] { written = P_SaveNetGame(probe.data(), probe.size()); });
  ASSERT_EQ(written, 0u) << "the level never outgrew the buffer";

  fakenet::sent.clear();
  fakenet::Queue(fakenet::Make(1, PT_CLIENTJOIN, JoinBody(), 1));
  consolecapture::Capture([] { GetPackets(); });
  RunTics(2);
  const auto refuse = fakenet::SentOf(1, PT_SERVERREFUSE);
  ASSERT_EQ(refuse.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(refuse[0].body().data())),
            "The game state is too large\nto send to you");
  EXPECT_TRUE(fakenet::SentOf(1, PT_FILEFRAGMENT).empty());
  EXPECT_FALSE(nodeingame[1]);
  EXPECT_FALSE(playeringame[1]);
  gamestate = GS_NONE;
}

TEST_F(NetGame, PlayerInformationShowsAddressesOnlyWhenTheServerShowsThem) {
  StartServer(true);
  SeatPlayer(1, 1);
  I_GetNodeAddress = [](INT32) -> const char * { return "10.1.2.3"; };
  for (const bool show : {true, false}) {
    CV_SetValue(&cv_showjoinaddress, show);
    fakenet::sent.clear();
    SV_SendPlayerInfo(5);
    const auto info = fakenet::SentOf(5, PT_PLAYERINFO);
    ASSERT_EQ(info.size(), 1u);
    const std::vector<UINT8> b = info[0].body();
    ASSERT_EQ(b.size(), PLAYERINFO_BODY);
    const std::vector<UINT8> address(b.begin() + PLAYERINFO_ENTRY + 23, b.begin() + PLAYERINFO_ENTRY + 27);
    const std::vector<UINT8> expected = show ? std::vector<UINT8>{10, 1, 2, 3} : std::vector<UINT8>(4, 0);
    EXPECT_EQ(address, expected);
    EXPECT_EQ(b[2 * PLAYERINFO_ENTRY], 0xFF);  // player 2 is not in the game
  }
  CV_SetValue(&cv_showjoinaddress, 1);

  // A server's game packets are 1024 bytes: the table still goes out whole.
  const size_t saved = software_MAXPACKETLENGTH;
  software_MAXPACKETLENGTH = 1024;
  fakenet::sent.clear();
  SV_SendPlayerInfo(5);
  software_MAXPACKETLENGTH = saved;
  const auto info = fakenet::SentOf(5, PT_PLAYERINFO);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].body().size(), PLAYERINFO_BODY);
}

TEST_F(NetGame, TheServerListKeepsValidServersOnly) {
  fakenet::Install();
  SL_ClearServerList(0);
  std::vector<UINT8> info(SERVERINFO_HEAD, 'z');
  info[0] = VERSION;
  info[1] = SUBVERSION;
  info[8] = 0;
  fakenet::Queue(fakenet::Make(4, PT_SERVERINFO, info));
  std::vector<UINT8> old = info;
  old[0] = 200;
  fakenet::Queue(fakenet::Make(5, PT_SERVERINFO, old));
  GetPackets();
  ASSERT_EQ(serverlistcount, 1);
  EXPECT_EQ(serverlist[0].node, 4);
  EXPECT_EQ(serverlist[0].info[18 + 31], 0);  // the name ends within its field
  EXPECT_EQ(serverlist[0].info[50 + 7], 0);
}

TEST_F(NetGame, ConnectToANodeIsRangeChecked) {
  fakenet::Install();
  server = true;
  serverrunning = false;
  const INT8 before = servernode;
  for (const char *line : {"connect node 99", "connect node -3", "connect node", "connect somewhere"}) {
    consolecapture::CaptureStderr([&] {
      COM_ImmedExecute(line);
    });
    EXPECT_EQ(servernode, before) << line;
  }
}

}  // namespace
