// An add-on author's road through the real program: one WAD with a level,
// its header and a new object in KDF, and a script lump with a hook, a HUD
// drawer, console commands and the level's executor function. Loaded with
// -file in a game of one, and added with "addfile" to a running server with
// two clients, where every machine runs it in step and a client that joins
// late receives the script's state. Hostile add-ons end in warnings while
// the game plays on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "level_wad.h"
#include "net_process.h"
#include "scratch_dir.h"
#include "wadwriter.h"

using namespace netproc;
using namespace std::chrono_literals;

namespace {

// The level's header and its new object. A thing of type 2600 stands in
// the room; the executor spawns more of them.
constexpr char kMainCfg[] = R"(LEVEL 50
LEVELNAME = Road Room
TYPEOFLEVEL = SOLO,COOP
NEXTLEVEL = 50
MUSICSLOT = 1
)";

constexpr char kObjectCfg[] = R"(FREESLOT
MT_ROADBALL
S_ROADBALL

OBJECT MT_ROADBALL
MAPTHINGNUM = 2600
SPAWNSTATE = S_ROADBALL
SPAWNHEALTH = 7
RADIUS = 524288
HEIGHT = 1048576
FLAGS = MF_NOGRAVITY

STATE S_ROADBALL
SPRITENAME = SPR_RING
DURATION = 2
NEXT = S_ROADBALL
)";

// The script: a table every machine keeps alike (handed to late joiners by
// the NetVars hook), the level's executor, a thinker for the new object, a
// HUD drawer and two commands.
constexpr char kScript[] = R"(
rawset(_G, "roadstate", {tics = 0, calls = 0, word = "none"})
addHook("NetVars", function(sync) roadstate = sync(roadstate) end)

addHook("ThinkFrame", function()
  roadstate.tics = roadstate.tics + 1
  if leveltime == 35 then print("road hook ran on map " .. gamemap) end
  if gamemap == 50 and leveltime > 0 and leveltime % 105 == 0 then P_LinedefExecute(1) end
end)

-- The level's executor line names this function.
addHook("LinedefExecute", function(line, mo)
  roadstate.calls = roadstate.calls + 1
  if roadstate.calls > 12 then return end
  local ball = P_SpawnMobj(128*FRACUNIT + roadstate.calls*16*FRACUNIT, 384*FRACUNIT, 32*FRACUNIT, MT_ROADBALL)
  print("road executor ran: call " .. roadstate.calls .. ", ball health " .. ball.health)
end, "ROADEXEC")

addHook("MobjThinker", function(mo)
  if mo.type ~= MT_ROADBALL then return end
  mo.angle = mo.angle + ANG1 * 7
  P_InstaThrust(mo, mo.angle, 2*FRACUNIT)
end)

local frames = 0
hud.add(function(v, player)
  frames = frames + 1
  if frames == 10 then print("road hud drew for " .. player.name) end
  v.drawString(16, 150, "road calls " .. roadstate.calls)
end)

COM_AddCommand("roadping", function(player)
  print("roadping from " .. player.name .. " at " .. roadstate.tics)
end)
COM_AddCommand("roadset", function(player, word)
  roadstate.word = word or "none"
  print("roadset " .. roadstate.word)
end, 1)
COM_AddCommand("roadreport", function(player)
  print("roadreport tics " .. roadstate.tics .. " calls " .. roadstate.calls .. " word " .. roadstate.word ..
        " map " .. gamemap)
end)
)";

// The add-on WAD, written once per test process.
std::string RoadAddon() {
  static const std::string path = [] {
    using namespace levelfixture;
    Side exec;
    exec.top = "ROADEXEC";
    exec.mid = "-";
    Map room = ExecutorRoom(443, exec);
    for (int v : {256, 128, 0, 2600, 0}) Put16(room.things, v);
    wadwriter::WadWriter wad;
    wad.add("MAINCFG", std::string_view(kMainCfg));
    wad.add("OBJCTCFG", std::string_view(kObjectCfg));
    wad.add("LUA_ROAD", std::string_view(kScript));
    AddMap(wad, "MAP50", room);
    const std::string p = scratch::Dir() + "/road.wad";
    EXPECT_TRUE(wad.write(p));
    return p;
  }();
  return path;
}

fs::path KeysFor(const std::string &name) { return fs::path(scratch::Dir()) / (name + ".keys"); }

// A program with a scripted keyboard and the WAD in its home, as an author
// hands the file to friends.
std::unique_ptr<Process> Player(const std::string &name, std::vector<std::string> args, bool hasfile = true) {
  const std::string wad = RoadAddon();
  return std::make_unique<Process>(
      name, std::move(args),
      [&](const fs::path &home) {
        if (hasfile) fs::copy_file(wad, home / "road.wad");
      },
      SCRIPTED_PROGRAM, std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", KeysFor(name)}});
}

// The lines of the output that begin with the prefix.
std::vector<std::string> Lines(const std::string &out, const std::string &prefix) {
  std::vector<std::string> lines;
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1))
    lines.push_back(out.substr(at, out.find('\n', at) - at));
  return lines;
}

// Loaded with -file in a game of one: the definitions and the script are
// read, the level of the add-on starts, its new object spawns, its
// executor calls the script, the hook runs every tic, the HUD drawer draws
// and a typed command runs.
TEST(RoadAddon, LoadedWithFileEveryPartOfTheAddOnWorks) {
  auto game = Player("solo", {"-file", RoadAddon(), "-warp", "50"}, false);
  ASSERT_TRUE(game->WaitFor("road hud drew for", 90s)) << game->Output();
  StartScript(KeysFor("solo"), TypedCommand("roadping"));
  ASSERT_TRUE(game->WaitFor("roadping from ", 30s)) << game->Output();
  std::this_thread::sleep_for(2s);
  StartScript(KeysFor("solo"), TypedCommand("roadreport"));
  ASSERT_TRUE(game->WaitFor("roadreport ", 30s)) << game->Output();
  const std::string out = game->Output();
  for (const char *want : {"Loading Lua script from ", "|LUA_ROAD\n", "Loading main config from ",
                           "Loading object config from ", "road hook ran on map 50",
                           "road executor ran: call 1, ball health 7", "roadping from "})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  EXPECT_EQ(Count(out, "WARNING"), 0u) << out;
  EXPECT_EQ(Count(out, "ERROR"), 0u) << out;
  EXPECT_TRUE(game->Alive());
}

// Added with "addfile" to a running server with two clients, each of whom
// has the file: every machine runs the script, the add-on's level starts
// everywhere, a command typed on a client runs on all three, and two
// minutes of play with random keys (the script moving its objects every
// tic) keep every consistency value the same. A third client, who lacks the
// file, joins a minute in: it downloads the add-on and continues from the
// script's state, a word the server set before it came included.
TEST(RoadAddon, AddedWhileRunningItPlaysInStepForTwoMinutesWithALateJoiner) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port), [](const fs::path &home) { fs::copy_file(RoadAddon(), home / "road.wad"); });
  ASSERT_TRUE(server.WaitFor("Map is now", 60s)) << server.Output();
  auto first = Player("first", ClientArgs(port));
  auto second = Player("second", ClientArgs(port));
  ASSERT_TRUE(server.WaitFor(kJoined, 60s, 2)) << server.Output();

  server.Command("addfile road.wad");
  std::vector<Process *> all = {&server, first.get(), second.get()};
  for (Process *p : all) ASSERT_TRUE(p->WaitFor("|LUA_ROAD", 30s)) << p->Output();
  StartLevelTogether(server, {first.get(), second.get()}, "map MAP50");
  for (Process *p : all) EXPECT_TRUE(p->WaitFor("road executor ran: call 1, ball health 7", 30s)) << p->Output();
  EXPECT_TRUE(server.WaitFor("Map is now \"MAP50: ROAD ROOM")) << server.Output();
  for (Process *p : all) EXPECT_TRUE(p->WaitFor("road hook ran on map 50", 30s)) << p->Output();
  for (Process *p : {first.get(), second.get()}) EXPECT_TRUE(p->WaitFor("road hud drew for", 30s)) << p->Output();

  StartScript(KeysFor("first"), TypedCommand("roadping"));
  for (Process *p : all) ASSERT_TRUE(p->WaitFor("roadping from ", 30s)) << p->Output();
  EXPECT_EQ(Lines(first->Output(), "roadping from "), Lines(server.Output(), "roadping from "));
  EXPECT_EQ(Lines(second->Output(), "roadping from "), Lines(server.Output(), "roadping from "));
  server.Command("roadset before");

  constexpr long GAME = 120000;  // 4200 tics
  const auto start = std::chrono::steady_clock::now();
  StartScript(KeysFor("first"), KeyScript(31, GAME));
  StartScript(KeysFor("second"), KeyScript(32, GAME));

  std::this_thread::sleep_until(start + 60s);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();
  auto late = Player("late", ClientArgs(port), false);
  ASSERT_TRUE(server.WaitFor(kJoined, 60s, 3)) << server.Output();
  ASSERT_TRUE(late->WaitFor("(done)", 60s)) << late->Output();
  all.push_back(late.get());
  std::this_thread::sleep_for(3s);
  server.Command("roadreport");
  for (Process *p : all) ASSERT_TRUE(p->WaitFor("roadreport ", 30s)) << p->Output();
  const std::vector<std::string> report = Lines(server.Output(), "roadreport ");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].find(" word before map 50"), std::string::npos) << report[0];
  for (Process *p : all) EXPECT_EQ(Lines(p->Output(), "roadreport "), report) << p->Output();

  std::this_thread::sleep_until(start + std::chrono::milliseconds(GAME));
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  for (Process *p : all) {
    EXPECT_TRUE(p->Alive()) << p->Output();
    EXPECT_EQ(Count(p->Output(), "WARNING"), 0u) << p->Output();
  }
  // The executor spawned the same objects on the first three machines.
  const std::vector<std::string> calls = Lines(log, "road executor ran");
  EXPECT_EQ(calls.size(), 12u) << log;
  EXPECT_EQ(Lines(first->Output(), "road executor ran"), calls);
  EXPECT_EQ(Lines(second->Output(), "road executor ran"), calls);
}

// ---- Hostile add-ons ----

// What a hostile script lump does, and the warning every machine gives for
// it. The leveltimes are apart, so that each warning comes on its own.
struct Hostile {
  const char *lump;
  const char *script;
  const char *warning;
  // Where the warning shows: every machine, the server where a command is
  // typed, or the client that draws the HUD.
  enum { Everywhere, Server, Client } where = Everywhere;
};

const Hostile HOSTILE[] = {
    {"LUA_LOOP", R"(addHook("MobjThinker", function(mo) if mo.player and leveltime == 105 then while true do end end end))",
     "script ran for too long"},
    {"LUA_TLP", R"(addHook("ThinkFrame", function() if leveltime == 140 then while true do end end end))",
     "script ran for too long"},
    {"LUA_GROW", R"(addHook("ThinkFrame", function()
  if leveltime ~= 175 then return end
  local t = {}
  while true do t[#t + 1] = string.rep("x", 4096) .. #t end
end))",
     "not enough memory"},
    {"LUA_LEAK", R"(rawset(_G, "leak", {})
addHook("ThinkFrame", function()
  if leveltime < 210 then return end
  leak[#leak + 1] = string.rep("y", 1048576) .. leveltime
end))",
     "not enough memory"},
    {"LUA_CMD", R"(COM_AddCommand(string.rep("c", 300), function(p) print("long command ran") end))",
     "is too long to send", Hostile::Server},
    {"LUA_CVAR", R"(CV_RegisterVar({name = string.rep("v", 300), defaultvalue = "1"}))",
     "the name of a console variable must be 1 to 32 letters"},
    {"LUA_HUDL", R"(hud.add(function(v) if leveltime > 245 and leveltime < 250 then while true do end end end))",
     "script ran for too long", Hostile::Client},
    {"LUA_HUDM", R"(rawset(_G, "hudleak", {})
hud.add(function(v)
  if leveltime < 280 then return end
  for i = 1, 20000 do hudleak[#hudleak + 1] = leveltime .. "h" .. i end
end))",
     "not enough memory", Hostile::Client},
    {"MAINCFG", "LEVEL 51\nLEVELNAME = NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n", "levelname exceeds max length of 21"},
};

// A ticking script, so that every machine shows its tics going on; it
// allocates and moves the players, so that a machine whose scripts were
// left without memory would go out of step.
constexpr char kTicker[] = R"(addHook("ThinkFrame", function()
  if leveltime % 350 == 0 then print("still ticking at " .. leveltime) end
  if leveltime % 35 ~= 0 then return end
  for p in players.iterate do
    if p.mo then p.mo.momz = p.mo.momz + #(leveltime .. "up") * FRACUNIT end
  end
end))";

// Each hostile lump, added to a running server with a client, gives its
// warning on both machines; both go on playing in step.
TEST(RoadAddon, HostileScriptsEndInWarningsWhileTheGamePlaysOn) {
  wadwriter::WadWriter wad;
  wad.add("LUA_TICK", std::string_view(kTicker));
  for (const Hostile &h : HOSTILE) wad.add(h.lump, std::string_view(h.script));
  const std::string path = scratch::Dir() + "/hostile.wad";
  ASSERT_TRUE(wad.write(path));
  const auto withfile = [&](const fs::path &home) { fs::copy_file(path, home / "hostile.wad"); };

  const UINT16 port = FreePort();
  Process server("hostileserver", ServerArgs(port), withfile);
  ASSERT_TRUE(server.WaitFor("Map is now", 60s)) << server.Output();
  Process client("hostileclient", ClientArgs(port), withfile, SCRIPTED_PROGRAM,
                 {{"QVR2_INPUT_SCRIPT", KeysFor("hostileclient").string()}});
  ASSERT_TRUE(server.WaitFor(kJoined, 60s)) << server.Output();
  server.Command("addfile hostile.wad");
  ASSERT_TRUE(client.WaitFor("|LUA_TICK", 30s)) << client.Output();
  StartLevelTogether(server, {&client});
  StartScript(KeysFor("hostileclient"), KeyScript(41, 30000));
  // The over-long command typed on the server stays there, rather than
  // reaching the others cut short.
  server.Command(std::string(300, 'c'));
  for (Process *p : {&server, &client}) ASSERT_TRUE(p->WaitFor("still ticking at 1050", 120s)) << p->Output();

  for (Process *p : {&server, &client}) {
    const std::string out = p->Output();
    for (const Hostile &h : HOSTILE)
      if (h.where == Hostile::Everywhere || (h.where == Hostile::Server) == (p == &server)) EXPECT_NE(out.find(h.warning), std::string::npos) << h.lump << "\n" << out;
    EXPECT_TRUE(p->Alive()) << out;
  }
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();
  EXPECT_EQ(Count(server.Output(), "left the game"), 0u) << server.Output();
  for (Process *p : {&server, &client}) {
    EXPECT_EQ(Count(p->Output(), "long command ran"), 0u) << p->Output();
    EXPECT_EQ(Count(p->Output(), "Illegal lua command"), 0u) << p->Output();
  }
}

}  // namespace
