// Network games between separate processes of the real program on
// 127.0.0.1: a dedicated server and clients, each with its own port and
// home, and a relay inside the test that can drop, rewrite and inject
// datagrams between one client and the server. Every port is picked by
// the system, so these tests run in parallel with anything else.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "d_net.h"
#include "d_netpack.h"
#include "net_process.h"
#include "scratch_dir.h"

using namespace netproc;
using namespace std::chrono_literals;

namespace {

// A server and one client that reaches it through a relay, in a level
// together: how the tests that alter one client's datagrams begin.
struct RelayedClient {
  std::unique_ptr<Process> server;
  std::unique_ptr<Relay> relay;
  std::unique_ptr<Process> client;  // stopped first, then the relay
};

void StartRelayed(RelayedClient *game, const std::vector<std::string> &serverextra = {},
                  const std::string &level = "map MAP01") {
  const UINT16 port = FreePort();
  game->server = std::make_unique<Process>("server", ServerArgs(port, serverextra));
  ASSERT_TRUE(game->server->WaitFor("Map is now"));
  game->relay = std::make_unique<Relay>(port, 0.0);
  game->client = std::make_unique<Process>("client", ClientArgs(game->relay->Port()));
  ASSERT_TRUE(game->server->WaitFor(kJoined));
  StartLevelTogether(*game->server, {game->client.get()}, level);
}

// ---- Joining and agreeing ----

// Two clients are two nodes: one straight, one through a relay that loses
// 5% of the datagrams each way and joins late, receiving the world archive
// in fragments. Over 700 tics no consistency value differs. The map
// change that starts the level together may be lost on its way to the late
// client: the tic sent again must still carry it.
TEST(NetProcess, TwoClientsAgreeForSevenHundredTicsWithLossAndALateJoin) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process first("first", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor("Player 2 has joined the game (node 1)"));

  std::this_thread::sleep_for(2s);
  Relay relay(port, 0.05);
  Process late("late", ClientArgs(relay.Port()));
  ASSERT_TRUE(server.WaitFor("Player 3 has joined the game (node 2)", 30s));
  EXPECT_TRUE(late.WaitFor("Downloading"));
  EXPECT_TRUE(late.WaitFor("(done)"));
  StartLevelTogether(server, {&first, &late});

  std::this_thread::sleep_for(20s);  // 700 tics
  EXPECT_TRUE(server.Alive() && first.Alive() && late.Alive());
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  EXPECT_GT(relay.Dropped(), 0u);
  EXPECT_NE(Count(first.Output(), "Player 3 has joined the game"), 0u);
}

// Two clients with scripted moves on the arena level, first in match, then
// in capture the flag: both game types fold the random seed into the
// consistency value. In capture the flag one client's commands are
// altered, so its restore carries the flags' state; afterwards all agree.
TEST(NetProcess, ArenaMatchAndCaptureTheFlagAgreeWithMoves) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  std::atomic<int> moving{0};
  Relay relay(port, 0.0, [&](std::vector<UINT8> &p, bool toserver) {
    if (toserver && ForwardMove(p)) moving++;
    return true;
  });
  const fs::path keys[2] = {fs::path(scratch::Dir()) / "first.keys", fs::path(scratch::Dir()) / "second.keys"};
  Process first("first", ClientArgs(relay.Port()), nullptr, SCRIPTED_PROGRAM, {{"QVR2_INPUT_SCRIPT", keys[0]}});
  Process second("second", ClientArgs(port), nullptr, SCRIPTED_PROGRAM, {{"QVR2_INPUT_SCRIPT", keys[1]}});
  ASSERT_TRUE(server.WaitFor(kJoined, 20s, 2));

  StartLevelTogether(server, {&first, &second}, "map MAP92 -gametype match");
  StartScript(keys[0], KeyScript(1, 60000));
  StartScript(keys[1], KeyScript(2, 60000));
  std::this_thread::sleep_for(20s);  // 700 tics
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();
  EXPECT_GT(moving.load(), 0) << "the scripted keys never moved the player";

  StartLevelTogether(server, {&first, &second}, "map MAP92 -gametype ctf");
  std::atomic<int> altered{0};
  relay.SetRewrite(AlterFirstCommands(altered, 3));
  // The relayed client may be either player.
  ASSERT_TRUE(server.WaitFor("Synch failure for player")) << server.Output();
  std::this_thread::sleep_for(4s);
  relay.SetRewrite(nullptr);
  const size_t failures = Count(server.Output(), "Synch failure");
  std::this_thread::sleep_for(8s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), failures) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), 0u) << server.Output();
  EXPECT_TRUE(server.Alive() && first.Alive() && second.Alive());
}

// ---- Consistency ----

// The relay alters the consistency value of some of one client's commands:
// the server notices, restores the client, and afterwards they agree.
TEST(NetProcess, AlteredCommandIsResynchronisedAndAgreesAfterwards) {
  RelayedClient game;
  ASSERT_NO_FATAL_FAILURE(StartRelayed(&game));
  Process &server = *game.server, &client = *game.client;
  Relay &relay = *game.relay;

  std::atomic<int> altered{0};
  relay.SetRewrite(AlterFirstCommands(altered, 3));
  ASSERT_TRUE(server.WaitFor("Synch failure for player 2")) << server.Output() << altered;
  std::this_thread::sleep_for(4s);
  relay.SetRewrite(nullptr);
  const size_t failures = Count(server.Output(), "Synch failure");
  std::this_thread::sleep_for(6s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), failures) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), 0u) << server.Output();
  EXPECT_TRUE(client.Alive());
}

// A client joins late while the others run about: the tics that reach it
// while its world archive downloads must run as the server sent them, so
// it agrees from its first tic. Then its commands are altered: it is
// restored, leaves the restore and sends commands again, and the game goes
// on, so a client that quits afterwards is announced as gone.
TEST(NetProcess, LateJoinerAmongMoversAgreesAndTheGameGoesOnAfterItsRestore) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  auto keys = [](const std::string &name) { return fs::path(scratch::Dir()) / (name + ".keys"); };
  auto scripted = [&](const std::string &name, UINT16 to) {
    return std::make_unique<Process>(name, ClientArgs(to), nullptr, SCRIPTED_PROGRAM,
                                     std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", keys(name)}});
  };
  auto first = scripted("first", port);
  auto second = scripted("second", port);
  ASSERT_TRUE(server.WaitFor(kJoined, 30s, 2)) << server.Output();
  StartLevelTogether(server, {first.get(), second.get()});
  StartScript(keys("first"), KeyScript(11, 40000));
  StartScript(keys("second"), KeyScript(12, 14000));

  std::this_thread::sleep_for(4s);
  std::atomic<int> commands{0};
  Relay relay(port, 0.0, [&](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p)) commands++;
    return true;
  });
  auto late = scripted("late", relay.Port());
  ASSERT_TRUE(server.WaitFor("Player 4 has joined the game", 30s)) << server.Output();
  ASSERT_TRUE(late->WaitFor("(done)", 30s)) << late->Output();
  StartScript(keys("late"), KeyScript(13, 30000));
  std::this_thread::sleep_for(5s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();

  std::atomic<int> altered{0};
  relay.SetRewrite(AlterFirstCommands(altered, 3));
  ASSERT_TRUE(server.WaitFor("Synch failure for player 4")) << server.Output();
  std::this_thread::sleep_for(2s);
  relay.SetRewrite([&](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p)) commands++;
    return true;
  });
  commands = 0;
  const size_t failures = Count(server.Output(), "Synch failure");
  std::this_thread::sleep_for(3s);
  EXPECT_GT(commands.load(), 0) << "the restored client never sent commands again\n" << late->Output();

  // The second client's moves are over by now: it types "quit".
  StartScript(keys("second"), TypedCommand("quit"));
  EXPECT_TRUE(server.WaitFor("left the game", 15s)) << server.Output() << "\n---- late client:\n" << late->Output();
  for (int i = 0; i < 100 && second->Alive(); i++) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(second->ExitedWith(0)) << second->Output();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), failures) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), 1u) << server.Output();
  EXPECT_TRUE(server.Alive() && first->Alive() && late->Alive());
}

// In capture the flag a restore's end packet carries the flags. The relay
// cuts the first one short of them: the client says so, does not apply it,
// still leaves the restore and sends its commands again; the server
// restores it once more and from then on they agree.
TEST(NetProcess, BrokenResynchEndStillEndsTheClientsRestore) {
  RelayedClient game;
  ASSERT_NO_FATAL_FAILURE(StartRelayed(&game, {}, "map MAP92 -gametype ctf"));
  Process &server = *game.server, &client = *game.client;
  Relay &relay = *game.relay;

  std::atomic<int> altered{0}, cut{0}, commands{0};
  relay.SetRewrite([&](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p)) {
      commands++;
      if (altered < 3) {
        p[PACKET_HEADER + 2] ^= 0x5A;
        Reseal(p);
        altered++;
      }
    }
    if (!toserver && p[PKT_TYPE] == PT_RESYNCHEND && cut == 0) {
      p.resize(PACKET_HEADER + RESYNCHEND_BODY);
      Reseal(p);
      cut++;
    }
    return true;
  });
  ASSERT_TRUE(server.WaitFor("Synch failure for player 2")) << server.Output();
  EXPECT_TRUE(client.WaitFor("Corrupt resynch end packet (length)")) << client.Output();
  std::this_thread::sleep_for(4s);
  commands = 0;
  const size_t failures = Count(server.Output(), "Synch failure");
  // A loaded machine may take a while to schedule the client: wait for its
  // commands rather than for a fixed time.
  for (int waited = 0; waited < 120 && commands.load() == 0; waited++) std::this_thread::sleep_for(250ms);
  std::this_thread::sleep_for(2s);
  EXPECT_GT(commands.load(), 0) << "the client never left its restore\n" << client.Output();
  EXPECT_EQ(Count(server.Output(), "Synch failure"), failures) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), 0u) << server.Output();
  EXPECT_TRUE(server.Alive() && client.Alive());
}

// With no resynchronisation allowed the first mismatch drops the client;
// with -consisdump the server then shows what it holds for every player.
TEST(NetProcess, WithoutResynchAttemptsAMismatchDropsTheClient) {
  RelayedClient game;
  ASSERT_NO_FATAL_FAILURE(StartRelayed(&game, {"-consisdump", "+resynchattempts", "0"}));
  Process &server = *game.server, &client = *game.client;
  Relay &relay = *game.relay;
  relay.SetRewrite([](std::vector<UINT8> &p, bool toserver) {
    if (toserver && IsClientCmd(p)) {
      p[PACKET_HEADER + 2] ^= 0x5A;
      Reseal(p);
    }
    return true;
  });
  EXPECT_TRUE(server.WaitFor("left the game (Synch failure)"));
  EXPECT_TRUE(client.WaitFor("synch failure"));

  // The dump names the kicked player and, between rules, each player in
  // the game at that moment: the client, with its body, and the dedicated
  // server's own player when it counts as in the game (it has no body).
  ASSERT_TRUE(server.WaitFor("Player kicked is #1, dumping consistency...\n"));
  const std::string log = server.Output();
  const std::string dump = log.substr(log.find("Player kicked is #1"));
  const size_t players = Count(dump, "Skin: ");
  EXPECT_NE(dump.find("Player 1: "), std::string::npos) << dump;
  EXPECT_EQ(Count(dump, "-------------------------------------\n"), 2 * players) << dump;
  for (const char *field : {"Color: ", "Speed: "}) EXPECT_EQ(Count(dump, field), players) << field << dump;
  EXPECT_EQ(Count(dump, "Position: "), 1u) << dump;
  EXPECT_EQ(Count(dump, "Mobj skin: "), 1u) << dump;
  EXPECT_EQ(Count(dump, "Mobj: NULL\n"), players - 1) << dump;
}

// A client that never acknowledges the states it is sent is dropped after
// its attempts, and the other player's game goes on.
TEST(NetProcess, ClientThatNeverAcknowledgesAResynchIsDropped) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process other("other", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined));
  Relay relay(port, 0.0);
  Process deaf("deaf", ClientArgs(relay.Port()));
  ASSERT_TRUE(server.WaitFor(kJoined, 20s, 2));
  StartLevelTogether(server, {&other, &deaf});
  relay.SetRewrite([](std::vector<UINT8> &p, bool toserver) {
    if (!toserver) return p[PKT_TYPE] != PT_RESYNCHING;  // the states never arrive
    if (IsClientCmd(p)) {
      p[PACKET_HEADER + 2] ^= 0x5A;
      Reseal(p);
    }
    return true;
  });
  EXPECT_TRUE(server.WaitFor("left the game (Synch failure)", 20s));
  relay.SetRewrite(nullptr);
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(other.Alive());
  EXPECT_EQ(Count(server.Output(), "left the game"), 1u) << server.Output();
}

// ---- The packet dump ----

// The dump goes to the user's directory under the first number no other
// process took: an existing dump is never overwritten.
TEST(NetProcess, ThePacketDumpTakesAFreeNumberInTheUsersDirectory) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-debugfile"}), [](const fs::path &home) {
    std::ofstream(home / "debug0.txt") << "another process's dump\n";
  });
  ASSERT_TRUE(server.WaitFor("Map is now"));
  EXPECT_TRUE(server.WaitFor("debug output to: ")) << server.Output();
  server.Stop();
  EXPECT_EQ(ReadFile(server.Home() / "debug0.txt"), "another process's dump\n");
  EXPECT_NE(ReadFile(server.Home() / "debug1.txt").find("debugfile =="), std::string::npos);
  EXPECT_FALSE(fs::exists(server.Root() / "debug0.txt"));
  EXPECT_FALSE(fs::exists(server.Root() / "debug1.txt"));
}

// ---- Leaving, kicking and banning ----

TEST(NetProcess, StoppedClientTimesOut) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process client("client", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined));
  client.Pause();
  EXPECT_TRUE(server.WaitFor("left the game (Connection timeout)", 25s));
  EXPECT_TRUE(server.Alive());
}

TEST(NetProcess, KickBanAndTheRefusedRejoin) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  {
    Process kicked("kicked", ClientArgs(port));
    ASSERT_TRUE(server.WaitFor(kJoined));
    server.Command("kick 1 go home");
    EXPECT_TRUE(server.WaitFor("has been kicked (go home)"));
    EXPECT_TRUE(kicked.WaitFor("You have been kicked"));
  }
  Process banned("banned", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined, 20s, 2));
  server.Command("ban 1 cheating");
  EXPECT_TRUE(server.WaitFor("has been banned (cheating)"));
  EXPECT_TRUE(banned.WaitFor("You have been banned"));
  server.Command("showbanlist");
  EXPECT_TRUE(server.WaitFor("1: 127.0.0.1/32 (cheating)"));

  Process again("again", ClientArgs(port));
  EXPECT_TRUE(again.WaitFor("You have been banned\nfrom the server"));
  server.Stop();
  EXPECT_EQ(ReadFile(server.Home() / "ban.txt"), "127.0.0.1 32 cheating\n");
}

// The ban list is read back at start: a ban of the whole loopback range
// from a file refuses a client from any port.
TEST(NetProcess, BanFileIsReadAtStartWithItsMask) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+showbanlist"}), [](const fs::path &home) {
    std::ofstream ban(home / "ban.txt");
    ban << "127.0.0.0 8 whole range\n" << std::string(400, 'x') << "\n";
  });
  ASSERT_TRUE(server.WaitFor("Map is now"));
  EXPECT_TRUE(server.WaitFor("127.0.0.0/8 (whole range)"));
  Process client("client", ClientArgs(port));
  EXPECT_TRUE(client.WaitFor("You have been banned"));
}

// ---- Hostile datagrams ----

// Every packet type cut short, every length up to a few bytes, huge counts
// and file fragments from an address that is not the server: the server
// keeps running and still takes a client.
TEST(NetProcess, HostileDatagramsLeaveTheServerRunning) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Process first("first", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined));

  const int hostile = socket(AF_INET, SOCK_DGRAM, 0);
  std::mt19937 random(7);
  for (UINT8 type = 0; type < 32; type++)
    for (size_t length = 0; length < 12; length++) {
      std::vector<UINT8> body(length);
      for (UINT8 &b : body) b = static_cast<UINT8>(random());
      SendFrom(hostile, port, Packet(type, body));
      SendFrom(hostile, port, Packet(type, std::vector<UINT8>(length, 0xFF), static_cast<UINT8>(1 + length)));
    }
  // A file request whose name runs past its area, and fragments with huge
  // lengths and positions.
  SendFrom(hostile, port, Packet(PT_REQUESTFILE, std::vector<UINT8>(400, 'a')));
  SendFrom(hostile, port, Packet(PT_FILEFRAGMENT, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}));
  SendFrom(hostile, port, Packet(PT_RESYNCHACK, {200}, 1));
  SendFrom(hostile, port, Packet(PT_SERVERTICS, {0, 255, 255, 1, 2, 3}));
  std::vector<UINT8> big(1400, 0xEE);
  SendFrom(hostile, port, Packet(PT_TEXTCMD, big, 2));
  close(hostile);

  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(server.Alive()) << server.Output();
  Process second("second", ClientArgs(port));
  EXPECT_TRUE(server.WaitFor(kJoined, 20s, 2)) << server.Output();
  EXPECT_TRUE(first.Alive());
  server.Stop();
  EXPECT_FALSE(server.Crashed()) << server.Output();
}

// A join request sent without acknowledgement, as one datagram from any
// address: the server takes no player from it, keeps making tics, and a
// real client joins and chats.
TEST(NetProcess, AnUnacknowledgedJoinRequestAddsNobodyAndTheGameGoesOn) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  const int hostile = socket(AF_INET, SOCK_DGRAM, 0);
  const std::vector<UINT8> raw = {0xcd, 0x49, 0x23, 0x01, 0x00, 0x00, 0x16, 0x00, 0xc9, 0x08, 0x01, 0x00};
  SendFrom(hostile, port, raw);
  SendFrom(hostile, port, Packet(PT_CLIENTJOIN, {VERSION, SUBVERSION, 1, 0}));
  std::this_thread::sleep_for(2s);
  close(hostile);
  EXPECT_EQ(Count(server.Output(), kJoined), 0u) << server.Output();

  std::vector<std::string> args = ClientArgs(port);
  args.insert(args.end(), {"+wait", "140", "+say", "chatafterjoin"});
  Process client("client", args);
  ASSERT_TRUE(server.WaitFor("Player 2 has joined the game")) << server.Output();
  EXPECT_TRUE(server.WaitFor("chatafterjoin")) << server.Output();
  EXPECT_TRUE(client.WaitFor("chatafterjoin")) << client.Output();
}

// A joiner whose commands never arrive (here the relay drops them) holds
// every tic back: the server drops its node after "cmdtimeout" seconds,
// well before the connection itself would time out, and the game goes on
// for a client that joins afterwards.
TEST(NetProcess, ANodeThatSendsNoCommandsIsDroppedAndTheGameGoesOn) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+cmdtimeout", "3"}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Relay mute(port, 0.0, [](std::vector<UINT8> &p, bool toserver) {
    const UINT8 type = p[PKT_TYPE];
    const bool command = type == PT_CLIENTCMD || type == PT_CLIENTMIS || type == PT_CLIENT2CMD ||
                         type == PT_CLIENT2MIS || type == PT_NODEKEEPALIVE || type == PT_NODEKEEPALIVEMIS;
    return !(toserver && command);
  });
  Process silent("silent", ClientArgs(mute.Port()));
  ASSERT_TRUE(server.WaitFor(kJoined)) << server.Output();
  EXPECT_TRUE(server.WaitFor("sent no commands for 3 seconds: dropped", 9s)) << server.Output();
  EXPECT_TRUE(server.WaitFor("left the game (Connection timeout)")) << server.Output();

  std::vector<std::string> args = ClientArgs(port);
  args.insert(args.end(), {"+wait", "140", "+say", "chatafterdrop"});
  Process client("client", args);
  ASSERT_TRUE(server.WaitFor(kJoined, 20s, 2)) << server.Output();
  EXPECT_TRUE(server.WaitFor("chatafterdrop")) << server.Output();
}

// The server shuts down while a client waits for the world archive (the
// relay holds it back): the client leaves the join for the title, rests
// instead of spinning, and quits at the first interrupt.
TEST(NetProcess, AClientWhoseServerShutsDownDuringTheJoinLeavesAndQuitsWhenAsked) {
  const UINT16 port = FreePort();
  auto server = std::make_unique<Process>("server", ServerArgs(port));
  ASSERT_TRUE(server->WaitFor("Map is now"));
  Relay holding(port, 0.0, [](std::vector<UINT8> &p, bool toserver) {
    return toserver || p[PKT_TYPE] != PT_FILEFRAGMENT;
  });
  Process client("client", ClientArgs(holding.Port()));
  ASSERT_TRUE(client.WaitFor("waiting for complete game state")) << client.Output();
  server->Stop();
  ASSERT_TRUE(client.WaitFor("Server has shutdown")) << client.Output();

  std::this_thread::sleep_for(1s);
  const double before = client.CpuSeconds();
  std::this_thread::sleep_for(3s);
  EXPECT_LT(client.CpuSeconds() - before, 1.5) << "the client spins at the title";
  EXPECT_TRUE(client.InterruptAndWait(5s)) << client.Output();
  EXPECT_FALSE(client.Crashed()) << client.Output();
}

// The server keeps talking but the world archive never comes (the relay
// holds it back, and the server is set never to drop a silent node): the
// client gives the join up once it made no progress for half a minute.
TEST(NetProcess, AJoinThatMakesNoProgressEnds) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+cmdtimeout", "0"}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Relay holding(port, 0.0, [](std::vector<UINT8> &p, bool toserver) {
    return toserver || p[PKT_TYPE] != PT_FILEFRAGMENT;
  });
  Process client("client", ClientArgs(holding.Port()));
  ASSERT_TRUE(client.WaitFor("waiting for complete game state")) << client.Output();
  EXPECT_TRUE(client.WaitFor("The join made no progress for 30 seconds.", 45s)) << client.Output();
  EXPECT_TRUE(server.WaitFor("left the game")) << server.Output();
  EXPECT_TRUE(client.Alive());
}

// A world archive the client cannot load (the relay gives it a size past
// any archive) ends the join with the message: the client does not stay in
// a game without a level, and the server sees it leave.
TEST(NetProcess, ARefusedWorldArchiveEndsTheJoin) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  Relay spoiling(port, 0.0, [](std::vector<UINT8> &p, bool toserver) {
    // The archive's first fragment: file 0 at position 0; its first four
    // bytes give the unpacked size.
    constexpr size_t data = PACKET_HEADER + 7;
    if (!toserver && p[PKT_TYPE] == PT_FILEFRAGMENT && p.size() > data + 4 && p[PACKET_HEADER] == 0 &&
        (p[PACKET_HEADER + 1] | p[PACKET_HEADER + 2] | p[PACKET_HEADER + 3] | (p[PACKET_HEADER + 4] & 0x7F)) == 0) {
      std::memset(&p[data], 0x7F, 4);
      Reseal(p);
    }
    return true;
  });
  Process client("client", ClientArgs(spoiling.Port()));
  ASSERT_TRUE(client.WaitFor("Can't load the level!")) << client.Output();
  EXPECT_TRUE(server.WaitFor("left the game")) << server.Output() << client.Output();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Count(client.Output(), "Map is now"), 0u) << client.Output();
  EXPECT_TRUE(client.Alive()) << client.Output();
}

// An information request that names a third address, from a sender that is
// not the master server: the server sends nothing to that address.
TEST(NetProcess, InformationForAThirdAddressIsSentOnlyAtTheMasterServersRequest) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  const int victim = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in any = Loopback(0);
  ASSERT_EQ(bind(victim, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  getsockname(victim, reinterpret_cast<sockaddr *>(&bound), &len);

  std::vector<UINT8> body(ASKINFOVIAMS_ADDRESS + 4, 0);
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(bound.sin_port));
  std::memcpy(body.data(), address.data(), address.size());
  const int hostile = socket(AF_INET, SOCK_DGRAM, 0);
  for (int i = 0; i < 5; i++) SendFrom(hostile, port, Packet(PT_ASKINFOVIAMS, body));
  close(hostile);

  pollfd fd = {victim, POLLIN, 0};
  EXPECT_EQ(poll(&fd, 1, 2000), 0) << "the server answered a third address";
  close(victim);
  EXPECT_TRUE(server.Alive());
}

// Fragments from a third address and malformed fragments reach a joining
// client: it ignores them and completes its join.
TEST(NetProcess, ClientIgnoresForeignAndMalformedFragments) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  const UINT16 clientport = FreePort();
  Process client("client", {"-connect", "127.0.0.1:" + std::to_string(port), "-clientport", std::to_string(clientport)});
  const int third = socket(AF_INET, SOCK_DGRAM, 0);
  for (int i = 0; i < 40; i++) {
    SendFrom(third, clientport, Packet(PT_FILEFRAGMENT, {0, 0, 0, 0, 0x80, 4, 0, 'e', 'v', 'i', 'l'}, static_cast<UINT8>(1 + i)));
    SendFrom(third, clientport, Packet(PT_FILEFRAGMENT, {0, 0, 0, 0, 0, 0xFF, 0xFF}, static_cast<UINT8>(1 + i)));
    std::this_thread::sleep_for(20ms);
  }
  close(third);
  EXPECT_TRUE(server.WaitFor(kJoined));
  EXPECT_TRUE(client.WaitFor("(done)"));
  EXPECT_TRUE(client.Alive());
}


// ---- Add-on downloads ----

// A small add-on: a PWAD of one lump of pseudo-random bytes, larger than
// many file fragments.
void WriteAddOn(const fs::path &path, size_t size) {
  std::vector<UINT8> lump(size);
  std::mt19937 random(99);
  for (UINT8 &b : lump) b = static_cast<UINT8>(random());
  auto u32 = [](std::ofstream &out, UINT32 v) {
    for (int i = 0; i < 4; i++) out.put(static_cast<char>(v >> (8 * i)));
  };
  std::ofstream out(path, std::ios::binary);
  out.write("PWAD", 4);
  u32(out, 1);
  u32(out, static_cast<UINT32>(12 + size));
  out.write(reinterpret_cast<const char *>(lump.data()), static_cast<std::streamsize>(size));
  u32(out, 12);
  u32(out, static_cast<UINT32>(size));
  out.write("ADDONDAT", 8);
}

// The file of that name anywhere under the directory, or an empty path.
fs::path FindFile(const fs::path &dir, const std::string &name) {
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename() == name) return entry.path();
  return {};
}

// A server runs with an add-on a joining client does not have. Through a
// relay that flips a byte of the add-on's fragments, the client's copy
// fails its MD5 check and is deleted, never loaded. A second client,
// through a relay that loses datagrams, downloads it in fragments, loads
// it, joins and agrees with the server.
TEST(NetProcess, ClientDownloadsTheServersAddOnAndAgrees) {
  const fs::path addon = fs::path(scratch::Dir()) / "arenaextra.wad";
  WriteAddOn(addon, 48000);
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-file", addon.string()}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  ASSERT_NE(Count(server.Output(), "Added file " + addon.string()), 0u) << server.Output();

  {
    std::atomic<int> flipped{0};
    Relay corrupt(port, 0.0, [&](std::vector<UINT8> &p, bool toserver) {
      // A fragment is: file number (0 is the world archive), position,
      // length, data.
      if (!toserver && p[PKT_TYPE] == PT_FILEFRAGMENT && p.size() > PACKET_HEADER + 8 && p[PACKET_HEADER] != 0) {
        p[PACKET_HEADER + 8] ^= 0x01;
        Reseal(p);
        flipped++;
      }
      return true;
    });
    Process spoiled("spoiled", ClientArgs(corrupt.Port()));
    EXPECT_TRUE(spoiled.WaitFor("Downloaded file")) << spoiled.Output();
    EXPECT_NE(Count(spoiled.Output(), "arenaextra.wad has the wrong md5sum: deleted"), 0u) << spoiled.Output();
    EXPECT_EQ(Count(spoiled.Output(), "arenaextra.wad ("), 0u) << "a spoiled download was loaded";
    EXPECT_TRUE(FindFile(spoiled.Home(), "arenaextra.wad").empty());
    EXPECT_GT(flipped.load(), 0);
    // The join ends with the reason; the program goes on at the title.
    EXPECT_TRUE(spoiled.WaitFor("is the wrong version")) << spoiled.Output();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(spoiled.Alive()) << spoiled.Output();
    spoiled.Stop();
    EXPECT_FALSE(spoiled.Crashed()) << spoiled.Output();
  }

  // The second relay also cuts the first add-on fragments short: each is
  // asked for again rather than lost after its acknowledgement.
  const size_t left = Count(server.Output(), "left the game");
  std::atomic<int> cut{0};
  Relay lossy(port, 0.05, [&](std::vector<UINT8> &p, bool toserver) {
    if (!toserver && p[PKT_TYPE] == PT_FILEFRAGMENT && p.size() > PACKET_HEADER + 40 && p[PACKET_HEADER] != 0 &&
        cut < 3) {
      p.resize(p.size() - 16);
      Reseal(p);
      cut++;
    }
    return true;
  });
  // Its home is a long path: the download's path is longer than 128 bytes
  // (the configuration file's path still fits its 127 characters).
  Process client("client-with-a-long-home-" + std::string(57, 'h'), ClientArgs(lossy.Port()));
  ASSERT_GT((client.Home() / "DOWNLOAD" / "arenaextra.wad").string().size(), 128u);
  ASSERT_LT((client.Home() / "config.cfg").string().size(), 128u);
  ASSERT_TRUE(client.WaitFor("arenaextra.wad...(done)", 40s)) << client.Output();
  ASSERT_TRUE(server.WaitFor(kJoined, 30s)) << server.Output();
  EXPECT_TRUE(client.WaitFor("arenaextra.wad (1 lumps)")) << client.Output();
  const fs::path copy = FindFile(client.Home(), "arenaextra.wad");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(ReadFile(copy), ReadFile(addon));
  EXPECT_EQ(cut.load(), 3);

  StartLevelTogether(server, {&client});
  std::this_thread::sleep_for(8s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), left) << server.Output();
  EXPECT_TRUE(client.Alive() && server.Alive());
}

// File requests: one without acknowledgement comes from no joining client
// and gets nothing; one that names a large add-on many times is served
// from the file, not from a copy of it per entry.
TEST(NetProcess, FileRequestsAreServedOnlyToJoinersAndFromTheFile) {
  const fs::path addon = fs::path(scratch::Dir()) / "bigaddon.wad";
  WriteAddOn(addon, (1 << 20) - 64);  // within the default "maxsend"
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-file", addon.string()}));
  ASSERT_TRUE(server.WaitFor("Map is now"));

  std::vector<UINT8> request;
  for (UINT8 id = 1; id <= 23; id++) {
    request.push_back(id);
    for (char c : std::string("bigaddon.wad")) request.push_back(static_cast<UINT8>(c));
    request.push_back(0);
  }
  request.push_back(0xFF);

  const int asker = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in any = Loopback(0);
  ASSERT_EQ(bind(asker, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
  auto fragments = [&](int ms) {
    int count = 0;
    pollfd fd = {asker, POLLIN, 0};
    std::vector<UINT8> buffer(2048);
    while (poll(&fd, 1, ms) > 0) {
      const ssize_t got = recv(asker, buffer.data(), buffer.size(), 0);
      if (got > static_cast<ssize_t>(PKT_TYPE) && buffer[PKT_TYPE] == PT_FILEFRAGMENT) count++;
    }
    return count;
  };

  SendFrom(asker, port, Packet(PT_REQUESTFILE, request));
  EXPECT_EQ(fragments(1500), 0) << "an unacknowledged request was served";

  const long before = server.ResidentKiB();
  SendFrom(asker, port, Packet(PT_REQUESTFILE, request, 1));
  EXPECT_GT(fragments(1500), 0) << "a joiner's request was not served";
  EXPECT_LT(server.ResidentKiB() - before, 8 * 1024) << "the add-on was copied per entry";
  close(asker);

  // A file the server does not have is refused, with its name.
  const int other = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0);
  std::vector<UINT8> missing = {1};
  for (char c : std::string("nosuch.wad")) missing.push_back(static_cast<UINT8>(c));
  missing.insert(missing.end(), {0, 0xFF});
  SendFrom(other, port, Packet(PT_REQUESTFILE, missing, 1));
  std::string refusal;
  pollfd fd = {other, POLLIN, 0};
  std::vector<UINT8> buffer(2048);
  while (refusal.empty() && poll(&fd, 1, 2000) > 0) {
    const ssize_t got = recv(other, buffer.data(), buffer.size(), 0);
    if (got > static_cast<ssize_t>(PACKET_HEADER) && buffer[PKT_TYPE] == PT_SERVERREFUSE)
      refusal.assign(reinterpret_cast<const char *>(&buffer[PACKET_HEADER]));
  }
  close(other);
  EXPECT_NE(refusal.find("nosuch.wad"), std::string::npos) << refusal;
  EXPECT_TRUE(server.Alive());
}

}  // namespace

// ---- Remote administration ----

// Where a datagram's bytes hold the needle.
bool Holds(const std::vector<UINT8> &haystack, const std::vector<UINT8> &needle) {
  return !needle.empty() && std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A dedicated server with a password and two clients, each through a relay.
// A wrong password shows only on the server; the right one makes the
// client the verified admin, who may set the message of the day that a
// third joiner gets. The login digest never reaches the other client, and
// replayed as that client's command it fails. After a new password the old
// one fails, and a client that keeps guessing is sent away. No output of
// any program holds the password.
TEST(NetProcess, RemoteAdministrationByPassword) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-password", "hunter2"}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  auto keys = [](const std::string &name) { return fs::path(scratch::Dir()) / (name + "-admin.keys"); };
  auto scripted = [&](const std::string &name, UINT16 to) {
    return std::make_unique<Process>(name, ClientArgs(to), nullptr, SCRIPTED_PROGRAM,
                                     std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", keys(name)}});
  };
  std::mutex seen;
  std::vector<UINT8> digest;
  bool digestreachedother = false;
  Relay adminrelay(port, 0.0, [&](std::vector<UINT8> &p, bool toserver) {
    if (toserver && p[PKT_TYPE] == PT_TEXTCMD && p.size() >= PACKET_HEADER + 18 && p[PACKET_HEADER + 1] == XD_LOGIN) {
      std::lock_guard<std::mutex> lock(seen);
      digest.assign(p.begin() + PACKET_HEADER + 2, p.begin() + PACKET_HEADER + 18);
    }
    return true;
  });
  Relay otherrelay(port, 0.0, [&](std::vector<UINT8> &p, bool toserver) {
    std::lock_guard<std::mutex> lock(seen);
    if (!toserver && Holds(p, digest)) digestreachedother = true;
    return true;
  });
  auto admin = scripted("admin", adminrelay.Port());
  ASSERT_TRUE(server.WaitFor(kJoined, 30s)) << server.Output();
  auto other = scripted("other", otherrelay.Port());
  ASSERT_TRUE(server.WaitFor(kJoined, 30s, 2)) << server.Output();
  std::this_thread::sleep_for(2s);

  StartScript(keys("admin"), TypedCommand("login wrong"));
  ASSERT_TRUE(server.WaitFor("Password from ", 20s)) << server.Output();
  EXPECT_TRUE(server.WaitFor("failed.")) << server.Output();
  EXPECT_EQ(Count(admin->Output(), "failed."), 0u) << admin->Output();
  EXPECT_EQ(Count(other->Output(), "failed."), 0u) << other->Output();

  StartScript(keys("admin"), TypedCommand("login hunter2"));
  ASSERT_TRUE(server.WaitFor("passed authentication.", 20s)) << server.Output();
  EXPECT_TRUE(admin->WaitFor("You are now a server administrator.")) << admin->Output();
  EXPECT_EQ(Count(other->Output(), "You are now a server administrator."), 0u);
  server.Command("nodes");
  EXPECT_TRUE(server.WaitFor(" (verified admin)")) << server.Output();

  // The admin's digest, replayed as the other client's command, fails.
  std::vector<UINT8> replay;
  {
    std::lock_guard<std::mutex> lock(seen);
    ASSERT_EQ(digest.size(), 16u);
    replay = {17, XD_LOGIN};
    replay.insert(replay.end(), digest.begin(), digest.end());
  }
  const size_t failedbefore = Count(server.Output(), "failed.");
  const size_t passedbefore = Count(server.Output(), "passed authentication.");
  otherrelay.Inject(Packet(PT_TEXTCMD, replay));
  EXPECT_TRUE(server.WaitFor("failed.", 10s, failedbefore + 1)) << server.Output();
  EXPECT_EQ(Count(server.Output(), "passed authentication."), passedbefore);

  // The admin sets the message of the day; a third joiner is told it.
  StartScript(keys("admin"), TypedCommand("motd welcome all"));
  ASSERT_TRUE(server.WaitFor("Message of the day set.", 20s)) << server.Output();
  {
    Process third("third", ClientArgs(port));
    EXPECT_TRUE(third.WaitFor("welcome all", 30s)) << third.Output();
  }

  // A new password: the old one fails.
  server.Command("password x");
  ASSERT_TRUE(server.WaitFor("Password set."));
  const size_t failed = Count(server.Output(), "failed.");
  StartScript(keys("admin"), TypedCommand("login hunter2"));
  EXPECT_TRUE(server.WaitFor("failed.", 20s, failed + 1)) << server.Output();

  // Five wrong logins from one client: it is kicked.
  std::string guesses;
  for (int i = 0; i < 5; i++) {
    StartScript(keys("other"), TypedCommand("login guess" + std::to_string(i)));
    std::this_thread::sleep_for(3s);
  }
  EXPECT_TRUE(server.WaitFor("has been kicked", 20s)) << server.Output();
  EXPECT_TRUE(other->WaitFor("You have been kicked", 20s)) << other->Output();
  EXPECT_TRUE(server.Alive() && admin->Alive());

  {
    std::lock_guard<std::mutex> lock(seen);
    EXPECT_FALSE(digestreachedother) << "the login digest was sent to another client";
  }
  for (Process *p : {&server, admin.get(), other.get()}) EXPECT_EQ(Count(p->Output(), "hunter2"), 0u) << p->Output();
  for (Process *p : {&server, admin.get()})
    for (const auto &entry : fs::recursive_directory_iterator(p->Home()))
      if (entry.is_regular_file()) {
        EXPECT_EQ(Count(ReadFile(entry.path()), "hunter2"), 0u) << entry.path();
      }
}

// ---- Add-on files added during a game ----

// A PWAD of the named lumps.
void WriteWad(const fs::path &path, const std::vector<std::pair<std::string, std::string>> &lumps) {
  auto u32 = [](std::string &out, UINT32 v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string data, directory;
  for (const auto &[name, bytes] : lumps) {
    u32(directory, static_cast<UINT32>(12 + data.size()));
    u32(directory, static_cast<UINT32>(bytes.size()));
    std::string eight = name;
    eight.resize(8, '\0');
    directory += eight;
    data += bytes;
  }
  std::string file = "PWAD";
  u32(file, static_cast<UINT32>(lumps.size()));
  u32(file, static_cast<UINT32>(12 + data.size()));
  std::ofstream(path, std::ios::binary) << file << data << directory;
}

// The add-on every test host may hold: a main configuration with a word
// the reader does not know, so that each host that reads it says so.
const std::vector<std::pair<std::string, std::string>> kExtra = {{"MAINCFG", "MAINCFG\nEXTRAWORD = 1\n"}};
constexpr const char *kExtraEffect = "Maincfg: unknown word 'EXTRAWORD'";

// "addfile" on the server adds the file on each client with an identical
// copy; a client without it or with another version leaves with its
// message while the others play on. An admin's request for a file the
// server lacks changes nothing and tells the admin. "runkdf" of a file and
// of a lump runs everywhere; a music-only file loads only where it is
// added.
TEST(NetProcess, AddOnFilesAddedDuringAGame) {
  const auto extra = [](const fs::path &home) { WriteWad(home / "extra.wad", kExtra); };
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-password", "hunter2"}), [&](const fs::path &home) {
    extra(home);
    std::ofstream(home / "extra.kdf") << "MAINCFG\nKDFWORD = 1\n";
    WriteWad(home / "music.wad", {{"O_EXTRA", std::string(64, 'm')}});
  });
  ASSERT_TRUE(server.WaitFor("Map is now"));
  auto keys = [](const std::string &name) { return fs::path(scratch::Dir()) / (name + "-addfile.keys"); };
  auto holder = std::make_unique<Process>(
      "holder", ClientArgs(port),
      [&](const fs::path &home) {
        extra(home);
        std::ofstream(home / "extra.kdf") << "MAINCFG\nKDFWORD = 1\n";
        WriteWad(home / "onlymine.wad", {{"MAINCFG", "MAINCFG\nGAMEDATA = mine.dat\n"}});
      },
      SCRIPTED_PROGRAM, std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", keys("holder")}});
  ASSERT_TRUE(server.WaitFor(kJoined, 30s)) << server.Output();
  Process lacking("lacking", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined, 30s, 2)) << server.Output();
  Process other("other", ClientArgs(port), [](const fs::path &home) {
    WriteWad(home / "extra.wad", {{"MAINCFG", "MAINCFG\nGAMEDATA = otherpack.dat\n"}});
  });
  ASSERT_TRUE(server.WaitFor(kJoined, 30s, 3)) << server.Output();
  std::this_thread::sleep_for(2s);

  server.Command("addfile extra.wad");
  EXPECT_TRUE(server.WaitFor("extra.wad (1 lumps)", 20s)) << server.Output();
  EXPECT_TRUE(holder->WaitFor("extra.wad (1 lumps)", 20s)) << holder->Output();
  EXPECT_TRUE(lacking.WaitFor("The server tried to add extra.wad,\nbut you don't have this file.", 20s))
      << lacking.Output();
  EXPECT_TRUE(other.WaitFor("Checksum mismatch while loading extra.wad.\nMake sure you have the copy of", 20s))
      << other.Output();
  EXPECT_TRUE(server.WaitFor("left the game", 20s, 2)) << server.Output();
  EXPECT_EQ(Count(lacking.Output(), "extra.wad (1 lumps)") + Count(other.Output(), "extra.wad (1 lumps)"), 0u);
  EXPECT_TRUE(lacking.Alive() && other.Alive()) << "a client without the file stopped";

  server.Command("listwad");
  ASSERT_TRUE(server.WaitFor(": extra.wad")) << server.Output();
  {
    // Listed as added during the game, not as loaded at start-up.
    const std::string out = server.Output();
    const size_t at = out.find(": extra.wad");
    const size_t line = out.rfind('\n', at) + 1;
    EXPECT_EQ(out.substr(line, 3), "   ") << out.substr(line, at - line + 11);
  }
  EXPECT_TRUE(server.WaitFor(kExtraEffect)) << server.Output();
  EXPECT_TRUE(holder->WaitFor(kExtraEffect)) << holder->Output();
  server.Command("isgamemodified");
  EXPECT_TRUE(server.WaitFor("modifiedgame is true, secrets will not be unlocked")) << server.Output();
  StartScript(keys("holder"), TypedCommand("isgamemodified"));
  EXPECT_TRUE(holder->WaitFor("modifiedgame is true, secrets will not be unlocked", 20s)) << holder->Output();

  // KDF text: a file and a lump, on every host.
  server.Command("runkdf extra.kdf");
  EXPECT_TRUE(server.WaitFor("Maincfg: unknown word 'KDFWORD'", 20s)) << server.Output();
  EXPECT_TRUE(holder->WaitFor("Maincfg: unknown word 'KDFWORD'", 20s)) << holder->Output();
  server.Command("runkdf MAINCFG");
  EXPECT_TRUE(server.WaitFor("Loading KDF lump: MAINCFG", 20s)) << server.Output();
  EXPECT_TRUE(holder->WaitFor("Loading KDF lump: MAINCFG", 20s)) << holder->Output();
  EXPECT_TRUE(holder->WaitFor(kExtraEffect, 20s, 2)) << holder->Output();

  // A music-only file is added only where it is typed.
  server.Command("addfile music.wad");
  EXPECT_TRUE(server.WaitFor("music.wad (1 lumps)", 20s)) << server.Output();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Count(holder->Output(), "music.wad"), 0u) << holder->Output();

  // The admin asks for a file the server does not have: nothing changes,
  // and the admin is told.
  StartScript(keys("holder"), TypedCommand("login hunter2"));
  ASSERT_TRUE(holder->WaitFor("You are now a server administrator.", 20s)) << holder->Output();
  StartScript(keys("holder"), TypedCommand("addfile onlymine.wad"));
  EXPECT_TRUE(server.WaitFor("The server doesn't have onlymine.wad", 20s)) << server.Output();
  EXPECT_TRUE(holder->WaitFor("The server doesn't have onlymine.wad", 20s)) << holder->Output();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(Count(server.Output(), "onlymine.wad ("), 0u) << server.Output();
  EXPECT_EQ(Count(holder->Output(), "onlymine.wad ("), 0u) << holder->Output();
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();
  EXPECT_TRUE(server.Alive() && holder->Alive());
}
