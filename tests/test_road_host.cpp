// A host's evening in the real program, each machine a process of its own
// on the loopback network, keys through SDL's event queue and the main
// loops stepped tic by tic (tests/support/road_harness.h), beside the test
// master server (tests/support/master_standin.h):
//
// - the host, on a fresh user directory, goes from the title through
//   "multiplayer" and "HOST GAME", fetches the master server's rooms,
//   chooses one, names the server, starts it and sets the admin password
//   on its console;
// - the joiner, on a fresh user directory of its own, opens "JOIN GAME
//   (Search)", chooses the same room, finds the host in the master
//   server's list, joins it with Enter, logs in as the admin and kicks a
//   third player, then bans that player when it comes back;
// - the host quits, keeping the ban list; started again on the same user
//   directory it still refuses the banned machine and takes another.
//
// Every machine has an address of its own (127.0.0.1, .2 and .3: the whole
// 127/8 block is the loopback), as machines on a network do, so a ban of
// one address refuses that machine alone. The menus the host and the
// joiner pass are golden pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cvar.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "g_game.h"
#include "i_tcp.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "m_multi.h"
#include "master_standin.h"
#include "mserv.h"
#include "net_process.h"
#include "road_harness.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Xlib keeps a few strings of its connection until the process ends.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions() { return "leak:libX11.so\n"; }

namespace {

using roadharness::Note;
using roadharness::PushKey;
using roadharness::Shot;

constexpr const char *kPassword = "hunter2";
constexpr const char *kRoomName = "Road Room";
constexpr INT32 kRoom = 4;

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data"; }

// ---- In the children ----

// Once a machine is on the network its steps keep to real time (a tic per
// 1/35 s), so that the machines' clocks agree as they would on a network;
// before, the steps run as fast as they can.
bool paced = false;
std::chrono::steady_clock::time_point pacebase;
long pacedsteps = 0;

void StartPacing() {
  paced = true;
  pacebase = std::chrono::steady_clock::now();
  pacedsteps = 0;
}

bool Step() {
  const bool ran = roadharness::Step();
  if (paced) std::this_thread::sleep_until(pacebase + std::chrono::microseconds(++pacedsteps * 1000000 / TICRATE));
  return ran;
}

void Steps(int n) {
  for (int i = 0; i < n; i++) Step();
}

bool WaitFor(const std::function<bool()> &done, int steps) {
  for (int i = 0; i < steps && !done(); i++) Step();
  return done();
}

void Press(SDLKey key) {
  PushKey(key, true);
  Steps(1);
  PushKey(key, false);
  Steps(4);
}

// Types the text, the shift key held for capitals.
void Type(const std::string &text) {
  for (char c : text) {
    const bool capital = c >= 'A' && c <= 'Z';
    if (capital) PushKey(SDLK_LSHIFT, true);
    const SDLKey key = static_cast<SDLKey>(capital ? c - 'A' + 'a' : c);
    PushKey(key, true);
    Steps(1);
    PushKey(key, false);
    if (capital) PushKey(SDLK_LSHIFT, false);
    Steps(1);
  }
}

// Opens the console, types the command, runs it and closes the console.
void Console(const std::string &command) {
  Press(SDLK_BACKQUOTE);
  WaitFor([] { return consoleready != 0; }, 70);
  Type(command);
  Press(SDLK_RETURN);
  Press(SDLK_BACKQUOTE);
  Steps(10);
}

bool On(const menu_t *menu) { return menuactive && currentMenu == menu; }

// The directory the test and the machines share.
std::string shared;

// The marker files through which the test and the machines tell one
// another where they are.
void Mark(const std::string &name) { std::ofstream(shared + "/" + name) << "1\n"; }

// Notes a stage; a stage missed ends the run and says so, so that the
// others are not kept waiting for what will not come.
void Require(const std::string &stage, bool reached) {
  Note(stage, reached);
  if (reached) return;
  roadharness::WriteResult();
  Mark("stopped");
  _exit(4);
}

// Waits for a marker in real time, stepping (on the network) or not
// (before, so that the pictures do not depend on the wait).
bool WaitMarker(const std::string &dir, const std::string &name, std::chrono::seconds limit, bool step) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(dir + "/" + name)) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (step)
      Step();
    else
      std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The title and its first key: the main menu on "1 player".
bool ToTheMainMenu() {
  if (!WaitFor([] { return gamestate == GS_TITLESCREEN; }, 700)) return false;
  Steps(10);
  Press(SDLK_SPACE);
  return On(&MainDef);
}

// The program quits as a player makes it quit, from the console.
[[noreturn]] void Quit() {
  roadharness::WriteResult();
  Console("quit");
  Steps(500);
  Note("still_running", 1);
  roadharness::WriteResult();
  _exit(3);
}

[[noreturn]] void Host(const std::string &home, const std::string &dir, UINT16 port, const std::string &master) {
  shared = dir;
  roadharness::StartEngine({"-skipintro", "-udpport", std::to_string(port), "+masterserver", master}, home, DataDir());
  Require("main", ToTheMainMenu());
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Require("multi", On(&MP_MainDef) && itemOn == 0);
  Shot("host_multi");

  // "HOST GAME", then "Room...": the master server's rooms for hosting.
  Press(SDLK_RETURN);
  Require("servermenu", On(&MP_ServerDef));
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Require("rooms", On(&MP_RoomDef));
  Press(SDLK_DOWN);
  Shot("host_rooms");
  Press(SDLK_RETURN);
  Note("room", On(&MP_ServerDef) ? ms_RoomId : -1);

  // The server's name typed over the default one, then "Start".
  Press(SDLK_DOWN);
  for (size_t i = std::strlen(cv_servername.string); i > 0; i--) Press(SDLK_BACKSPACE);
  Type("Road Host");
  Press(SDLK_DOWN);
  Press(SDLK_DOWN);
  Shot("host_server");
  Press(SDLK_RETURN);

  StartPacing();
  Require("hosting", WaitFor([] { return gamestate == GS_LEVEL && server && netgame && !menuactive; }, 35 * 20));
  Note("servername", std::string(cv_servername.string) == "Road Host");
  Console(std::string("password ") + kPassword);
  Mark("hosting");

  // The game goes on while the joiner administers it; the host waits for
  // the ban and for the banned player to be gone.
  const auto banned = [] { return I_GetBanAddress && I_GetBanAddress(0) && !playeringame[2]; };
  Note("banned", WaitFor([&] { return banned() || fs::exists(dir + "/joiner_done"); }, 35 * 150) && banned());
  Note("admin_seen", adminplayer);
  WaitMarker(dir, "joiner_done", 30s, true);
  Quit();
}

[[noreturn]] void Joiner(const std::string &home, const std::string &dir, UINT16 clientport,
                         const std::string &master) {
  shared = dir;
  roadharness::StartEngine({"-skipintro", "-clientport", std::to_string(clientport), "-bindaddr", "127.0.0.2",
                            "+masterserver", master},
                           home, DataDir());
  Require("main", ToTheMainMenu());
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Require("multi", On(&MP_MainDef));
  Require("host_ready", WaitMarker(dir, "hosting", 90s, false));

  // "JOIN GAME (Search)" looks on the local network; "Room..." and the
  // host's room ask the master server for the room's list.
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Require("browser", On(&MP_ConnectDef));
  Press(SDLK_RETURN);
  Require("rooms", On(&MP_RoomDef));
  Press(SDLK_DOWN);
  Press(SDLK_RETURN);
  Note("room", ms_RoomId);
  // The clock stands still while the answers come (the host's own and the
  // one relayed through the master server), so the ping shown reads 0 on
  // every run.
  for (int i = 0; i < 300 && serverlistcount < 1; i++) {
    GetPackets();
    std::this_thread::sleep_for(10ms);
  }
  for (int i = 0; i < 100; i++) {
    GetPackets();
    std::this_thread::sleep_for(10ms);
  }
  Note("servers", serverlistcount);
  Steps(2);
  for (int i = 0; i < 4; i++) Press(SDLK_DOWN);
  Note("on_first_server", On(&MP_ConnectDef) && itemOn == 4);
  Shot("join_browser");

  StartPacing();
  Press(SDLK_RETURN);
  Require("joined", WaitFor([] { return gamestate == GS_LEVEL && !server && playeringame[consoleplayer] &&
                                     consoleplayer != serverplayer && !menuactive; },
                         35 * 30));
  Note("player", consoleplayer);
  Mark("joined");

  // The admin: logged in with the host's password, it kicks the third
  // player, and bans it when it comes back.
  Require("third_in", WaitFor([] { return playeringame[2]; }, 35 * 60));
  Steps(35);
  Console(std::string("login ") + kPassword);
  Note("admin", WaitFor([] { return adminplayer == consoleplayer; }, 35 * 10));
  Console("kick 2");
  Note("kicked", WaitFor([] { return !playeringame[2]; }, 35 * 10));
  Require("third_back", WaitFor([] { return playeringame[2]; }, 35 * 60));
  Steps(35);
  Console("ban 2 griefing");
  Note("ban_gone", WaitFor([] { return !playeringame[2]; }, 35 * 10));
  Steps(35);
  Mark("joiner_done");
  Quit();
}

// The host started again on its user directory, from the command line.
[[noreturn]] void Restarted(const std::string &home, const std::string &dir, UINT16 port) {
  shared = dir;
  roadharness::StartEngine({"-skipintro", "-server", "-udpport", std::to_string(port), "+map", "MAP01"}, home,
                           DataDir());
  StartPacing();
  Require("hosting", WaitFor([] { return gamestate == GS_LEVEL && server && netgame; }, 35 * 20));
  Note("ban", I_GetBanAddress && I_GetBanAddress(0) ? I_GetBanAddress(0) : "none");
  Mark("restarted");
  Note("other_joined", WaitFor([] { return playeringame[1]; }, 35 * 60));
  WaitMarker(dir, "restart_done", 60s, true);
  Quit();
}

// ---- In the test ----

std::vector<std::string> ThirdArgs(UINT16 port, const char *address) {
  return {"-connect", "127.0.0.1:" + std::to_string(port), "-clientport", std::to_string(netproc::FreePort()),
          "-bindaddr", address};
}

// Waits for a machine's marker; false as soon as a machine stopped short.
bool MachineReached(const std::string &dir, const std::string &name, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(dir + "/" + name))
    if (fs::exists(dir + "/stopped") || std::chrono::steady_clock::now() > end) return false;
    else std::this_thread::sleep_for(50ms);
  return true;
}

void ExpectStages(const roadharness::Outcome &o, std::initializer_list<const char *> stages) {
  for (const char *stage : stages) EXPECT_EQ(o.Get(stage), 1) << stage << "\n" << o.log;
  EXPECT_FALSE(o.Has("still_running")) << o.log;
}

TEST(RoadHost, HostFromTheMenuJoinThroughTheMasterListAdministerAndKeepTheBan) {
  master::Standin ms;
  ms.SetRooms({{kRoom, kRoomName, "Games of the host's road."}});
  const std::string dir = scratch::Dir() + "/hostroad";
  const std::string hosthome = dir + "/hosthome", joinerhome = dir + "/joinerhome";
  fs::remove_all(dir);
  fs::create_directories(hosthome);
  fs::create_directories(joinerhome);
  const UINT16 port = netproc::FreePort(), clientport = netproc::FreePort();
  // The virtual display is started once, before the machines' processes.
  roadharness::DisplayName();

  // Both machines start at once; the test brings in the third player
  // when the joiner is in.
  const roadharness::Running hostrun =
      roadharness::StartInChild(dir, "host", [&] { Host(hosthome, dir, port, ms.Address()); });
  const roadharness::Running joinerrun =
      roadharness::StartInChild(dir, "joiner", [&] { Joiner(joinerhome, dir, clientport, ms.Address()); });

  bool kicked = false, banned = false;
  if (MachineReached(dir, "joined", 120s)) {
    netproc::Process third("third", ThirdArgs(port, "127.0.0.3"));
    kicked = third.WaitFor("You have been kicked", 60s);
    EXPECT_TRUE(kicked) << third.Output();
    third.Stop();
    netproc::Process back("back", ThirdArgs(port, "127.0.0.3"));
    banned = back.WaitFor("You have been banned\n(griefing)", 60s);
    EXPECT_TRUE(banned) << back.Output();
  }
  const roadharness::Outcome joiner = roadharness::WaitForChild(joinerrun);
  // A joiner that stopped early leaves the host nothing to wait for.
  std::ofstream(dir + "/joiner_done") << "1\n";
  const roadharness::Outcome host = roadharness::WaitForChild(hostrun);

  EXPECT_EQ(host.status, 0) << host.log;
  ExpectStages(host, {"main", "multi", "servermenu", "rooms", "hosting", "servername", "banned"});
  EXPECT_EQ(host.Get("room"), kRoom);
  EXPECT_EQ(joiner.status, 0) << joiner.log;
  ExpectStages(joiner, {"main", "multi", "host_ready", "browser", "rooms", "on_first_server", "joined", "third_in",
                        "admin", "kicked", "third_back", "ban_gone"});
  EXPECT_EQ(joiner.Get("room"), kRoom);
  EXPECT_EQ(joiner.Get("servers"), 1);
  EXPECT_EQ(joiner.Get("player"), 1);
  EXPECT_EQ(host.Get("admin_seen"), 1);

  // The host registered in the room, and the joiner asked for the room's
  // list.
  bool registered = false, listed = false;
  for (const master::Message &m : ms.Log()) {
    if (m.type == 101 && m.body.size() == 84) {
      registered = true;
      EXPECT_EQ(master::RecordRoom(m.body), kRoom);
      EXPECT_EQ(master::RecordText(m.body, 32, 8), std::to_string(port));
    }
    if (m.type == 205 && m.room == kRoom) listed = true;
  }
  EXPECT_TRUE(registered);
  EXPECT_TRUE(listed);
  // Quitting took the host's entry off the list.
  EXPECT_TRUE(ms.WaitFor(103, 1, 5s));

  // The ban is the host's to keep: in its user directory, not the admin's.
  EXPECT_EQ(netproc::ReadFile(fs::path(hosthome) / "qvr2" / "ban.txt"), "127.0.0.3 32 griefing\n");
  EXPECT_FALSE(fs::exists(fs::path(joinerhome) / "qvr2" / "ban.txt"));

  // Started again, the host still refuses the banned machine and takes
  // another one.
  if (kicked && banned) {
    const roadharness::Running againrun =
        roadharness::StartInChild(dir, "restart", [&] { Restarted(hosthome, dir, port); });
    if (MachineReached(dir, "restarted", 60s)) {
      netproc::Process refused("refused", ThirdArgs(port, "127.0.0.3"));
      EXPECT_TRUE(refused.WaitFor("You have been banned\nfrom the server", 60s)) << refused.Output();
      netproc::Process other("other", ThirdArgs(port, "127.0.0.1"));
      EXPECT_TRUE(other.WaitFor(netproc::kJoined, 60s)) << other.Output();
    }
    std::ofstream(dir + "/restart_done") << "1\n";
    const roadharness::Outcome again = roadharness::WaitForChild(againrun);
    EXPECT_EQ(again.status, 0) << again.log;
    ExpectStages(again, {"hosting", "other_joined"});
    EXPECT_EQ(again.Has("ban") ? again.values.at("ban") : "", "127.0.0.3");
  }

  // The password typed on both consoles is in no output and no file.
  for (const roadharness::Outcome *o : {&host, &joiner}) EXPECT_EQ(netproc::Count(o->log, kPassword), 0u) << o->log;
  for (const std::string &home : {hosthome, joinerhome})
    for (const auto &entry : fs::recursive_directory_iterator(home))
      if (entry.is_regular_file()) {
        EXPECT_EQ(netproc::Count(netproc::ReadFile(entry.path()), kPassword), 0u) << entry.path();
      }

  const std::string golden = std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/";
  for (const char *shot : {"host_multi", "host_rooms", "host_server"}) {
    SCOPED_TRACE(shot);
    if (host.Has(std::string("shot_") + shot)) roadharness::ExpectMatchesGolden(host, shot, golden + "road_" + shot + ".png");
  }
  if (joiner.Has("shot_join_browser"))
    roadharness::ExpectMatchesGolden(joiner, "join_browser", golden + "road_join_browser.png");
  // A failed run's logs and pictures stay for a look.
  if (!HasFailure()) fs::remove_all(dir);
}

// "clearbans" empties the list for good: the file is emptied as the
// server quits, and started again the server takes the machine it once
// refused.
TEST(RoadHost, ClearedBansStayClearedAfterARestart) {
  const UINT16 port = netproc::FreePort();
  std::string saved;
  {
    netproc::Process server("server", netproc::ServerArgs(port), [](const fs::path &home) {
      std::ofstream(home / "ban.txt") << "127.0.0.3 32 old grudge\n";
    });
    ASSERT_TRUE(server.WaitFor("Map is now")) << server.Output();
    {
      netproc::Process refused("refused", ThirdArgs(port, "127.0.0.3"));
      EXPECT_TRUE(refused.WaitFor("You have been banned\nfrom the server", 30s)) << refused.Output();
    }
    server.Command("clearbans");
    server.Command("showbanlist");
    EXPECT_TRUE(server.WaitFor("(empty)")) << server.Output();
    server.Stop();
    saved = netproc::ReadFile(server.Home() / "ban.txt");
  }
  EXPECT_EQ(saved, "");

  netproc::Process again("again", netproc::ServerArgs(port), [&](const fs::path &home) {
    std::ofstream(home / "ban.txt") << saved;
  });
  ASSERT_TRUE(again.WaitFor("Map is now")) << again.Output();
  netproc::Process welcome("welcome", ThirdArgs(port, "127.0.0.3"));
  EXPECT_TRUE(again.WaitFor(netproc::kJoined, 30s)) << again.Output() << welcome.Output();
}

}  // namespace
