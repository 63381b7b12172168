// The master server between processes on 127.0.0.1: a dedicated server
// hosting in room 3 registers with the test master server and refreshes
// its entry, a client driven by keys finds it through the room menu and
// the master's relay and joins it with Enter, a request relayed from any
// other address goes unanswered, and the start-up version check stops the
// program only for a newer version.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d_netpack.h"
#include "master_standin.h"
#include "net_process.h"

using namespace netproc;
using namespace std::chrono_literals;

namespace {

// Writes the configuration that names the test master server.
std::function<void(const fs::path &)> Config(const std::string &file, const std::string &text) {
  return [file, text](const fs::path &home) { std::ofstream(home / file) << text; };
}

std::string Keys(const std::vector<std::string> &keys, long start = 300, long step = 400) {
  std::ostringstream script;
  long at = start;
  for (const std::string &k : keys) {
    script << at << " down " << k << "\n" << at + 60 << " up " << k << "\n";
    at += step;
  }
  return script.str();
}

// A datagram arriving at the socket within the time.
bool Receives(int socket, std::chrono::milliseconds limit) {
  pollfd p{socket, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

int BoundUdp(const char *address, UINT16 port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address, &a.sin_addr);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  return s;
}

std::vector<UINT8> AskViaMaster(const std::string &target, UINT32 time) {
  std::vector<UINT8> body(22, 0);
  std::memcpy(body.data(), target.data(), target.size());
  for (int i = 0; i < 4; i++) body.push_back(static_cast<UINT8>(time >> (8 * i)));
  return Packet(PT_ASKINFOVIAMS, body);
}

TEST(MasterServerProcess, HostInRoomThreeIsFoundThroughTheRelayAndJoinedWithEnter) {
  master::Standin ms;
  ms.SetRooms({{3, "Room Three", "The third room"}});
  const std::string longname(40, 'N');
  const UINT16 port = FreePort();
  auto server = std::make_unique<Process>(
      "server", ServerArgs(port, {"-room", "3"}),
      Config("dconfig.cfg", "masterserver \"" + ms.Address() + "\"\nservername \"" + longname + "\"\n"),
      SCRIPTED_PROGRAM, std::vector<std::pair<std::string, std::string>>{{"QVR2_FAST_MS_CLOCK", "1"}});
  ASSERT_TRUE(server->WaitFor("Map is now")) << server->Output();
  ASSERT_TRUE(ms.WaitFor(101, 1, 20s)) << server->Output();

  master::Message first{};
  for (const master::Message &m : ms.Log())
    if (m.type == 101) first = m;
  ASSERT_EQ(first.body.size(), 84u);
  EXPECT_EQ(master::RecordRoom(first.body), 3);
  EXPECT_EQ(master::RecordText(first.body, 32, 8), std::to_string(port));
  EXPECT_EQ(master::RecordText(first.body, 40, 32), longname.substr(0, 31));
  EXPECT_EQ(master::RecordText(first.body, 76, 8), "2.1.8");
  EXPECT_NE(master::RecordCheck(first.body), 0u);
  // The clock runs sixty times as fast: the refresh comes within seconds.
  EXPECT_TRUE(ms.WaitFor(216, 1, 20s)) << server->Output();
  EXPECT_EQ(Count(server->Output(), "Master Server update successful."), 1u);

  // A relayed request from any address but the master's gets no answer.
  const int listener = BoundUdp("127.0.0.1", 0);
  sockaddr_in la{};
  socklen_t len = sizeof la;
  getsockname(listener, reinterpret_cast<sockaddr *>(&la), &len);
  const std::string target = "127.0.0.1:" + std::to_string(ntohs(la.sin_port));
  const int spoofer = BoundUdp("127.0.0.2", 0);
  SendFrom(spoofer, port, AskViaMaster(target, 1234));
  EXPECT_FALSE(Receives(listener, 2s));
  close(spoofer);
  close(listener);

  const fs::path script = fs::temp_directory_path() / ("qvr2-ms-keys-" + std::to_string(getpid()));
  Process client("client", {"-skipintro", "-clientport", std::to_string(FreePort())},
                 Config("config.cfg", "masterserver \"" + ms.Address() + "\"\n"), SCRIPTED_PROGRAM,
                 {{"QVR2_INPUT_SCRIPT", script.string()}});
  // The title screen takes keys once the program has started.
  std::this_thread::sleep_for(8s);
  // The main menu, "multiplayer", "JOIN GAME (Search)", "Room...", room 3.
  StartScript(script, Keys({"escape", "down", "return", "down", "return", "return", "down", "return"}, 300, 700));
  ASSERT_TRUE(ms.WaitFor(205, 1, 30s)) << client.Output();
  const auto start = std::chrono::steady_clock::now();
  while (ms.Relayed() == 0 && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(100ms);
  EXPECT_GE(ms.Relayed(), 1u);
  std::this_thread::sleep_for(3s);
  // Down to the first server's slot, and Enter.
  StartScript(script, Keys({"down", "down", "down", "down", "return"}));
  EXPECT_TRUE(server->WaitFor(kJoined, 30s)) << server->Output() << "\n----\n" << client.Output();
  client.Stop();

  server->Stop();
  ASSERT_TRUE(ms.WaitFor(103, 1, 10s)) << server->Output();
  for (const master::Message &m : ms.Log())
    if (m.type == 103) {
      EXPECT_EQ(master::RecordCheck(m.body), 0u);
    }
  std::remove(script.c_str());
}

// A game hosted from the menus in a room registers in that room; with the
// master server then silent, the refreshes (every two seconds on the fast
// clock) never hold up the server: its client plays on without a time-out.
TEST(MasterServerProcess, AMenuHostInARoomRegistersAndPlaysOnBesideASilentMaster) {
  master::Standin ms;
  ms.SetRooms({{2, "Room Two", "Second"}, {3, "Room Three", "Third"}});
  const UINT16 port = FreePort();
  const fs::path script = fs::temp_directory_path() / ("qvr2-ms-host-" + std::to_string(getpid()));
  Process host("host", {"-skipintro", "-udpport", std::to_string(port)},
               Config("config.cfg", "masterserver \"" + ms.Address() + "\"\n"), SCRIPTED_PROGRAM,
               {{"QVR2_INPUT_SCRIPT", script.string()}, {"QVR2_FAST_MS_CLOCK", "1"}});
  std::this_thread::sleep_for(8s);
  // "multiplayer", "HOST GAME", "Room...", room 3, then down to "Start".
  StartScript(script, Keys({"escape", "down", "return", "return", "down", "return", "down", "down", "return", "down",
                            "down", "down", "return"},
                           300, 600));
  ASSERT_TRUE(ms.WaitFor(101, 1, 30s)) << host.Output();
  EXPECT_EQ(ms.Log().front().type, 212);
  for (const master::Message &m : ms.Log())
    if (m.type == 101) {
      EXPECT_EQ(master::RecordRoom(m.body), 3);
    }

  ms.SetMode(master::Mode::silence);
  Process client("client", ClientArgs(port));
  ASSERT_TRUE(host.WaitFor(kJoined, 30s, 2)) << host.Output();
  std::this_thread::sleep_for(12s);
  EXPECT_TRUE(host.Alive() && client.Alive());
  EXPECT_GE(ms.Log().size(), 3u);
  const std::string log = host.Output();
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  EXPECT_EQ(Count(client.Output(), "timed out"), 0u);
  std::remove(script.c_str());
}

// "TWO PLAYER GAME" and "Start" begin MAP01 with both local players.
TEST(MasterServerProcess, TheTwoPlayerHostStartsTheLevelWithTwoPlayers) {
  const fs::path script = fs::temp_directory_path() / ("qvr2-ms-split-" + std::to_string(getpid()));
  Process game("split", {"-skipintro", "-udpport", std::to_string(FreePort())}, nullptr, SCRIPTED_PROGRAM,
               {{"QVR2_INPUT_SCRIPT", script.string()}});
  std::this_thread::sleep_for(8s);
  StartScript(script, Keys({"escape", "down", "return", "down", "down", "down", "return", "down", "down", "return"}));
  std::this_thread::sleep_for(8s);
  StartScript(script, TypedCommand("nodes"));
  // A program with a screen writes its console out as it ends.
  std::this_thread::sleep_for(4s);
  game.Stop();
  const std::string out = game.Output();
  EXPECT_NE(out.find("01: "), std::string::npos) << out;
  EXPECT_NE(out.find("00: "), std::string::npos) << out;
  EXPECT_NE(out.find("O_map01m"), std::string::npos) << out;
  std::remove(script.c_str());
}

// The start-up check stops the program only for a well-formed newer
// version, with the update's text; anything else lets it start.
TEST(MasterServerProcess, VersionCheckStopsOnlyForANewerVersion) {
  const struct {
    const char *answer;
    bool stops;
  } cases[] = {{"2.1.9", true}, {"NULL", false}, {"\x1b]0;2.9.9\x07garbage", false}, {"2.1.8", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    master::Standin ms;
    ms.SetVersion(c.answer);
    Process server("version", ServerArgs(FreePort(), {"-room", "1"}),
                   Config("dconfig.cfg", "masterserver \"" + ms.Address() + "\"\n"));
    if (c.stops) {
      EXPECT_TRUE(server.WaitFor("A new update is available for QVR2.", 20s)) << server.Output();
      EXPECT_TRUE(server.WaitFor("The newest version is: 2.1.9", 5s));
      for (int i = 0; i < 100 && server.Alive(); i++) std::this_thread::sleep_for(100ms);
      EXPECT_FALSE(server.Alive());
    } else {
      EXPECT_TRUE(server.WaitFor("Map is now", 20s)) << server.Output();
      EXPECT_EQ(server.Output().find('\x1b'), std::string::npos);
    }
  }
}

}  // namespace
