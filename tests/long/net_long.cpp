// Long network games between separate processes of the real program on
// 127.0.0.1, with players moved by scripted keys. The three-minute game
// runs in every test run; the ten-minute soak only when QVR2_SOAK is set.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "d_netpack.h"
#include "net_process.h"
#include "scratch_dir.h"

using namespace netproc;
using namespace std::chrono_literals;

namespace {

fs::path KeysFor(const std::string &name) { return fs::path(scratch::Dir()) / (name + ".keys"); }

// A client that takes its moves from a key script of its own.
std::unique_ptr<Process> ScriptedClient(const std::string &name, UINT16 serverport) {
  return std::make_unique<Process>(name, ClientArgs(serverport), nullptr, SCRIPTED_PROGRAM,
                                   std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", KeysFor(name)}});
}

// Counts a client's commands that move its player forward or back.
Relay::Rewrite CountMoves(std::atomic<int> &moves) {
  return [&moves](std::vector<UINT8> &p, bool toserver) {
    if (toserver && ForwardMove(p)) moves++;
    return true;
  };
}

// A dedicated server and two clients play MAP01 for three minutes of tics
// with scripted moves. A third client joins a minute in, receives the
// running level and plays on; one of the first two types "quit" into its
// console two minutes in, its departure is announced and the others go
// on. The server compares the consistency value of every client's commands
// with its own: the first two never differ. The joiner runs the tics that
// reached it during its download as the server sent them and agrees from
// its first tic; should it ever differ, the server restores it, the game
// goes on, and from then on it agrees. The random keys now and then bring
// a player to the goal within the first minute; the level waits for every
// player ("playersforexit All"), so the joiner still finds it running.
TEST(NetLong, ThreeMinutesOnMap01WithALateJoinerAndAQuit) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+playersforexit", "All"}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  std::atomic<int> moves[3] = {};
  Relay relay0(port, 0.0, CountMoves(moves[0]));
  Relay relay1(port, 0.0, CountMoves(moves[1]));
  Relay relay2(port, 0.0, CountMoves(moves[2]));
  auto first = ScriptedClient("first", relay0.Port());
  auto second = ScriptedClient("second", relay1.Port());
  ASSERT_TRUE(server.WaitFor(kJoined, 30s, 2)) << server.Output();
  StartLevelTogether(server, {first.get(), second.get()});

  constexpr long GAME = 180000;  // 6300 tics
  const auto start = std::chrono::steady_clock::now();
  StartScript(KeysFor("first"), KeyScript(11, GAME));
  StartScript(KeysFor("second"), KeyScript(12, 110000));

  std::this_thread::sleep_until(start + 60s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();
  auto late = ScriptedClient("late", relay2.Port());
  ASSERT_TRUE(server.WaitFor("Player 4 has joined the game", 30s)) << server.Output();
  ASSERT_TRUE(late->WaitFor("(done)", 30s)) << late->Output() << "\n---- server ----\n" << server.Output();
  StartScript(KeysFor("late"), KeyScript(13, GAME - 65000));
  std::this_thread::sleep_for(10s);
  const size_t restores = Count(server.Output(), "Synch failure");
  EXPECT_EQ(restores, Count(server.Output(), "Synch failure for player 4")) << server.Output();

  std::this_thread::sleep_until(start + 120s);
  EXPECT_EQ(Count(server.Output(), "left the game"), 0u) << server.Output();
  StartScript(KeysFor("second"), TypedCommand("quit"));
  EXPECT_TRUE(server.WaitFor("left the game", 20s)) << server.Output() << "\n---- late client:\n" << late->Output();
  for (int i = 0; i < 100 && second->Alive(); i++) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(second->ExitedWith(0)) << second->Output();

  std::this_thread::sleep_until(start + std::chrono::milliseconds(GAME));
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), restores) << log;
  EXPECT_EQ(Count(log, "left the game"), 1u) << log;
  EXPECT_TRUE(server.Alive());
  EXPECT_TRUE(first->Alive()) << first->Output();
  EXPECT_TRUE(late->Alive()) << late->Output();
  for (int i = 0; i < 3; i++) EXPECT_GT(moves[i].load(), 0) << "client " << i << " never moved";
  std::printf("commands that moved a player: %d, %d, %d; restores of the joiner: %zu\n", moves[0].load(),
              moves[1].load(), moves[2].load(), restores);
}

// A server and two clients play MAP01 for two minutes with a script add-on
// whose hooks move and change objects every tic (thinkers walked, fields
// written, a Lua action replaced) and whose every machine's budget stops
// the same endless hook at the same point. No consistency value ever
// differs.
TEST(NetLong, TwoMinutesWithAScriptAddOnStayInStep) {
  const fs::path addon = fs::path(scratch::Dir()) / "lockstep.lua";
  {
    std::FILE *f = std::fopen(addon.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"(
addHook("MobjThinker", function(mo)
  if mo.player then
    if leveltime % 90 == 0 then mo.momz = mo.momz + 6*FRACUNIT end
    mo.cusval = mo.cusval + 1
  elseif mo.type % 3 == 0 then
    mo.angle = mo.angle + ANG1 * (mo.type % 7)
  end
end)
addHook("ThinkFrame", function()
  local n = 0
  for mo in thinkers.iterate("mobj") do
    n = n + 1
    if n % 5 == 0 and not mo.player then mo.momz = mo.momz + FixedMul(sin(leveltime * ANG10), FRACUNIT / 4) end
  end
end)
addHook("MobjThinker", function(mo) if leveltime == 350 then while true do end end end)
)", f);
    std::fclose(f);
  }
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-file", addon.string()}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  std::atomic<int> moves[2] = {};
  Relay relay0(port, 0.0, CountMoves(moves[0]));
  Relay relay1(port, 0.0, CountMoves(moves[1]));
  auto client = [&](const std::string &name, UINT16 relayport) {
    std::vector<std::string> args = ClientArgs(relayport);
    args.insert(args.end(), {"-file", addon.string()});
    return std::make_unique<Process>(name, args, nullptr, SCRIPTED_PROGRAM,
                                     std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", KeysFor(name)}});
  };
  auto first = client("luafirst", relay0.Port());
  auto second = client("luasecond", relay1.Port());
  ASSERT_TRUE(server.WaitFor(kJoined, 30s, 2)) << server.Output();
  StartLevelTogether(server, {first.get(), second.get()});

  constexpr long GAME = 120000;  // 4200 tics
  const auto start = std::chrono::steady_clock::now();
  StartScript(KeysFor("luafirst"), KeyScript(21, GAME));
  StartScript(KeysFor("luasecond"), KeyScript(22, GAME));
  std::this_thread::sleep_until(start + std::chrono::milliseconds(GAME));
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_NE(log.find("script ran for too long"), std::string::npos) << log;
  EXPECT_TRUE(server.Alive());
  EXPECT_TRUE(first->Alive()) << first->Output();
  EXPECT_TRUE(second->Alive()) << second->Output();
  for (int i = 0; i < 2; i++) EXPECT_GT(moves[i].load(), 0) << "client " << i << " never moved";
}

// Ten minutes of tics with four scripted clients, each behind a relay that
// loses 5% of the datagrams each way: nobody is dropped, every process
// keeps running, and any consistency value that differs is restored (the
// count of restores is printed with the result). Run with QVR2_SOAK=1;
// its last result is in the README.
TEST(NetLong, SoakTenMinutesFourClientsWithLoss) {
  if (!std::getenv("QVR2_SOAK")) GTEST_SKIP() << "set QVR2_SOAK=1 to run the ten-minute soak";
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  constexpr int CLIENTS = 4;
  std::atomic<int> moves[CLIENTS] = {};
  std::vector<std::unique_ptr<Relay>> relays;
  std::vector<std::unique_ptr<Process>> clients;
  for (int i = 0; i < CLIENTS; i++) {
    relays.push_back(std::make_unique<Relay>(port, 0.05, CountMoves(moves[i])));
    clients.push_back(ScriptedClient("soak" + std::to_string(i), relays.back()->Port()));
    ASSERT_TRUE(server.WaitFor(kJoined, 60s, static_cast<size_t>(i + 1))) << server.Output();
  }
  std::vector<Process *> all;
  for (auto &c : clients) all.push_back(c.get());
  StartLevelTogether(server, all);

  constexpr long SOAK = 600000;  // 21000 tics
  for (int i = 0; i < CLIENTS; i++)
    StartScript(KeysFor("soak" + std::to_string(i)), KeyScript(100 + static_cast<unsigned>(i), SOAK));
  std::this_thread::sleep_for(std::chrono::milliseconds(SOAK));

  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  EXPECT_TRUE(server.Alive());
  size_t dropped = 0;
  for (int i = 0; i < CLIENTS; i++) {
    EXPECT_TRUE(clients[i]->Alive()) << clients[i]->Output();
    EXPECT_GT(moves[i].load(), 0);
    dropped += relays[i]->Dropped();
  }
  std::printf("soak: %d clients, %ld s, %zu datagrams dropped, %zu synch failures restored, %zu left\n", CLIENTS,
              SOAK / 1000, dropped, Count(log, "Synch failure"), Count(log, "left the game"));
}

}  // namespace
