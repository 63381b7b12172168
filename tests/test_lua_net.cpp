// Scripts in a network game of separate processes on 127.0.0.1: a
// dedicated server with an add-on of script commands, fields
// and a NetVars hook, and clients that download it. A command typed on a
// client runs on every machine; an admin-only one is refused where it is
// typed, and forged on its way it is illegal everywhere and its sender is
// kicked. A client that joins late continues from the server's script
// state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <string>

#include "net_process.h"
#include "scratch_dir.h"
#include "wadwriter.h"

using namespace netproc;
using namespace std::chrono_literals;

namespace {

constexpr char kScript[] = R"(
COM_AddCommand("hello", function(p, a, b)
  print("hello from " .. p.name .. " " .. tostring(a) .. " " .. tostring(b and #b))
end)
COM_AddCommand("secret", function(p) print("secret ran") end, 1)
COM_AddCommand("public", function(p) print("public ran") end)
local kept = {tics = 0, seen = {}}
addHook("NetVars", function(sync) kept.tics, kept.seen = sync(kept.tics, kept.seen) end)
addHook("ThinkFrame", function()
  kept.tics = kept.tics + 1
  if leveltime % 35 ~= 0 then return end
  for p in players.iterate do
    p.beats = (p.beats or 0) + 1
    p.log = p.log or {}
    p.log[#p.log + 1] = leveltime
    if p.mo then p.mo.hops = (p.mo.hops or 0) + p.beats end
    kept.seen[#p.name] = p
  end
end)
COM_AddCommand("report", function(caller)
  local text = "report " .. leveltime .. " " .. kept.tics
  for p in players.iterate do
    text = text .. " | " .. p.name .. " " .. tostring(p.beats) .. " " .. tostring(p.log and #p.log) .. " " ..
           tostring(p.mo and p.mo.hops)
  end
  local n = 0
  for k, v in pairs(kept.seen) do n = n + k end
  print(text .. " | seen " .. n)
end)
)";

std::string WriteMod() {
  wadwriter::WadWriter wad;
  wad.add("LUA_INIT", std::string_view(kScript));
  const std::string path = scratch::Dir() + "/mod.wad";
  EXPECT_TRUE(wad.write(path));
  return path;
}

// The lines of the output that begin with the prefix.
std::vector<std::string> Lines(const std::string &out, const std::string &prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = out.find(prefix, at)) != std::string::npos) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  return lines;
}

TEST(LuaNet, ScriptCommandsRunEverywhereAndALateJoinerContinuesTheScriptsState) {
  const std::string mod = WriteMod();
  const UINT16 port = FreePort();
  Process server("luaserver", ServerArgs(port, {"-file", mod}));
  ASSERT_TRUE(server.WaitFor("Map is now", 60s)) << server.Output();
  ASSERT_TRUE(server.WaitFor("Added command \"report\"")) << server.Output();

  auto keys = [](const std::string &name) { return fs::path(scratch::Dir()) / (name + ".keys"); };
  auto client = [&](const std::string &name, UINT16 to) {
    return std::make_unique<Process>(name, ClientArgs(to), nullptr, SCRIPTED_PROGRAM,
                                     std::vector<std::pair<std::string, std::string>>{{"QVR2_INPUT_SCRIPT", keys(name)}});
  };
  // The second client talks through a relay that can forge its commands.
  std::atomic<int> forged{0};
  Relay relay(port, 0.0);
  auto first = client("first", port);
  auto second = client("second", relay.Port());
  ASSERT_TRUE(server.WaitFor(kJoined, 60s, 2)) << server.Output();
  ASSERT_TRUE(first->WaitFor("mod.wad", 30s)) << first->Output();
  StartLevelTogether(server, {first.get(), second.get()});

  // A command typed on a client runs on all three machines.
  const std::string arg(60, 'x');
  StartScript(keys("first"), TypedCommand("hello a " + arg));
  const std::string want = "hello from ";
  for (Process *p : {&server, first.get(), second.get()})
    ASSERT_TRUE(p->WaitFor(" a 60", 40s)) << p->Output();
  EXPECT_EQ(Lines(server.Output(), want), Lines(first->Output(), want));
  EXPECT_EQ(Lines(server.Output(), want), Lines(second->Output(), want));

  // An admin-only command typed on a plain client is refused there.
  StartScript(keys("first"), TypedCommand("secret"));
  ASSERT_TRUE(first->WaitFor("Only the server or a remote admin can use this.", 30s)) << first->Output();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(Count(server.Output(), "secret ran"), 0u);
  EXPECT_EQ(Count(server.Output(), "Illegal lua command"), 0u) << server.Output();

  // A third client joins a minute later and reports the same script state.
  std::this_thread::sleep_for(60s);
  auto late = client("late", port);
  ASSERT_TRUE(server.WaitFor(kJoined, 60s, 3)) << server.Output();
  ASSERT_TRUE(late->WaitFor("(done)", 60s)) << late->Output();
  std::this_thread::sleep_for(3s);
  server.Command("report");
  for (Process *p : {&server, first.get(), second.get(), late.get()})
    ASSERT_TRUE(p->WaitFor("report ", 30s)) << p->Output();
  const std::vector<std::string> reported = Lines(server.Output(), "report ");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(Lines(late->Output(), "report "), reported) << late->Output();
  EXPECT_EQ(Lines(first->Output(), "report "), reported);
  EXPECT_EQ(Count(server.Output(), "Synch failure"), 0u) << server.Output();

  // Forged on its way, a plain command becomes the admin-only one: every
  // machine finds it illegal and the server kicks its sender.
  relay.SetRewrite([&](std::vector<UINT8> &p, bool toserver) {
    const std::string from = std::string("public") + '\0', to = std::string("secret") + '\0';
    if (!toserver) return true;
    auto at = std::search(p.begin(), p.end(), from.begin(), from.end());
    if (at == p.end()) return true;
    std::copy(to.begin(), to.end(), at);
    Reseal(p);
    forged++;
    return true;
  });
  StartScript(keys("second"), TypedCommand("public"));
  ASSERT_TRUE(server.WaitFor("Illegal lua command received from", 40s)) << server.Output();
  EXPECT_TRUE(first->WaitFor("Illegal lua command received from", 20s)) << first->Output();
  EXPECT_TRUE(server.WaitFor("left the game (Synch failure)", 20s)) << server.Output();
  EXPECT_GT(forged.load(), 0);
  EXPECT_EQ(Count(server.Output(), "secret ran"), 0u);
  EXPECT_TRUE(server.Alive() && first->Alive() && late->Alive());
}

}  // namespace
