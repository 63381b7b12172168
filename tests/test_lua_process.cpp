// Script add-ons in the real program: a dedicated server loading a .lua
// file and a WAD's script lumps, skins read from a hook, and a hostile
// script that must not stop the game.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "net_process.h"
#include "scratch_dir.h"
#include "wadwriter.h"

using namespace netproc;
using namespace std::chrono_literals;

namespace {

std::string WriteScript(const std::string &name, const std::string &text) {
  const std::string path = scratch::Dir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(LuaProcess, ADedicatedServerRunsALuaFile) {
  const std::string path = WriteScript("t.lua", "x = 1\n");
  Process server("luafile", {"-dedicated", "-file", path, "+quit"});
  ASSERT_TRUE(server.WaitFor("Implicit global", 60s)) << server.Output();
  for (int i = 0; i < 200 && server.Alive(); i++) std::this_thread::sleep_for(50ms);
  const std::string out = server.Output();
  EXPECT_NE(out.find("Loading Lua script from " + path + "\n"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "Pardon me while I initialize the Lua scripting interface...\n"), 1u) << out;
  EXPECT_NE(out.find("WARNING: " + path + ":1: Implicit global 'x' prevented. Create a local variable instead."),
            std::string::npos)
      << out;
  EXPECT_TRUE(server.ExitedWith(0)) << out;
}

TEST(LuaProcess, AWadsScriptLumpIsNamedAfterTheFileAndLump) {
  wadwriter::WadWriter wad;
  wad.add("LUA_INIT", std::string_view("local a = 1\n"));
  const std::string path = scratch::Dir() + "/mod.wad";
  ASSERT_TRUE(wad.write(path));
  Process server("luawad", {"-dedicated", "-file", path, "+quit"});
  ASSERT_TRUE(server.WaitFor("Loading Lua script from", 60s)) << server.Output();
  EXPECT_TRUE(server.WaitFor("Loading Lua script from " + path + "|LUA_INIT\n", 5s)) << server.Output();
}

// Skins are loaded after the scripts, so a level hook reads them.
TEST(LuaProcess, SkinsAreReadableFromAHook) {
  const std::string path = WriteScript("skins.lua", R"(
addHook("MapLoad", function()
  print("skins:", #skins, skins[0].name, skins.pelko ~= nil, #skins[2], skins[#skins] == nil)
  print("beyond:", pcall(function() return skins[32] end))
  print("write:", pcall(function() skins[0].name = "x" end))
  local n = 0
  for s in skins.iterate do n = n + 1 end
  print("walked:", n)
end)
)");
  const UINT16 port = FreePort();
  Process server("luaskins", ServerArgs(port, {"-file", path}));
  ASSERT_TRUE(server.WaitFor("walked:", 60s)) << server.Output();
  const std::string out = server.Output();
  // print writes each value on a line of its own.
  EXPECT_NE(out.find("skins:\n3\npelko\ntrue\n2\ntrue\n"), std::string::npos) << out;
  EXPECT_NE(out.find("beyond:\nfalse\n"), std::string::npos) << out;
  EXPECT_NE(out.find("skins[] index cannot exceed MAXSKINS"), std::string::npos) << out;
  EXPECT_NE(out.find("'skin_t' struct cannot be edited by Lua."), std::string::npos) << out;
  EXPECT_NE(out.find("walked:\n3\n"), std::string::npos) << out;
}

// An endless hook on a running server ends in a warning; the hook goes
// and the level runs on.
TEST(LuaProcess, AnEndlessHookDoesNotStopTheServer) {
  const std::string path = WriteScript("endless.lua", R"(
addHook("MobjThinker", function(mo) while true do end end)
addHook("ThinkFrame", function() if leveltime == 70 then print("tic 70 ran") end end)
)");
  const UINT16 port = FreePort();
  Process server("luaendless", ServerArgs(port, {"-file", path}));
  ASSERT_TRUE(server.WaitFor("tic 70 ran", 90s)) << server.Output();
  const std::string out = server.Output();
  EXPECT_NE(out.find("script ran for too long"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "Hook removed."), 1u) << out;
  EXPECT_TRUE(server.Alive());
}

// A client draws with a HUD drawer that allocates every frame while the
// dedicated server draws nothing: the script's garbage and the collections
// it causes happen on one machine only, and the game must stay in step.
TEST(LuaProcess, AnAllocatingHudDrawerKeepsAClientInStep) {
  const std::string path = WriteScript("hud.lua", R"(
local frames = 0
hud.add(function(v, player)
  local junk = {}
  for i = 1, 300 do junk[i] = {i, tostring(i) .. "x"} end
  frames = frames + 1
  if frames == 10 then print("drawer ran on " .. player.name) end
  v.drawString(8, 8, "frame " .. frames .. " " .. #junk)
end)
addHook("ThinkFrame", function() if leveltime == 2100 then print("a minute of tics") end end)
)");
  const UINT16 port = FreePort();
  Process server("luahudserver", ServerArgs(port, {"-file", path}));
  ASSERT_TRUE(server.WaitFor("Map is now")) << server.Output();
  Process client("luahudclient", [&] {
    std::vector<std::string> args = ClientArgs(port);
    args.insert(args.end(), {"-file", path});
    return args;
  }());
  ASSERT_TRUE(server.WaitFor(kJoined, 60s)) << server.Output();
  StartLevelTogether(server, {&client});
  ASSERT_TRUE(client.WaitFor("drawer ran on", 60s)) << client.Output();
  // A loaded machine may run the game slower than real time.
  ASSERT_TRUE(server.WaitFor("a minute of tics", 400s)) << server.Output();
  EXPECT_TRUE(server.Alive() && client.Alive());
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  EXPECT_EQ(Count(client.Output(), "WARNING"), 0u) << client.Output();
}

}  // namespace
