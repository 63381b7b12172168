// Rules of the game in network games between separate processes of the
// real program on 127.0.0.1: a tag round among three players that ends when
// the last survivor is tagged, and a level's script that changes settings
// while every machine stays in step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

std::string WriteText(const std::string &name, const std::string &text) {
  const std::string path = scratch::Dir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &extra) {
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// ---- Tag ----

// A script every machine runs alike: after the hiding time, the first IT
// player hits the first player still free, once at 18 s and once at 21 s.
// The hits are the game's own (P_DamageMobj from IT's body), so tagging,
// the survivors' count and the end of the round run as in play.
constexpr const char *kTagger = R"(
addHook("ThinkFrame", function()
  if gametype ~= GT_TAG or (leveltime ~= 18*TICRATE and leveltime ~= 21*TICRATE) then return end
  local it, free
  for p in players.iterate do
    if (p.pflags & PF_TAGIT) ~= 0 then it = it or p
    elseif not free then free = p end
  end
  if not it or not free then return end
  print("hit at " .. leveltime/TICRATE)
  P_DamageMobj(free.mo, it.mo, it.mo)
end)
)";

// A server with a player of its own and two clients: three players in a
// tag round. After the first tag one player is still free and the round
// goes on; the second tag leaves nobody free and the round ends on every
// machine, which then starts the next round together.
TEST(NetRules, AThreePlayerTagRoundEndsWhenTheLastFreePlayerIsTagged) {
  const std::string script = WriteText("tagger.lua", kTagger);
  const UINT16 port = FreePort();
  const fs::path keys = fs::path(scratch::Dir()) / "host.keys";
  // The host types words to start the round: its console reads no
  // terminal, so the words are aliases made at start-up.
  Process host(
      "host", {"-server", "-udpport", std::to_string(port), "-file", script, "+map", "MAP01"},
      [](const fs::path &home) {
        std::ofstream(home / "autoexec.cfg")
            << "alias go \"hidetime 15; inttime 3; map MAP92 -gametype tag\"\n"
            << "alias play \"serverchangeteam 0 playing; serverchangeteam 1 playing; serverchangeteam 2 playing\"\n";
      },
      SCRIPTED_PROGRAM, {{"QVR2_INPUT_SCRIPT", keys.string()}});
  ASSERT_TRUE(host.WaitFor("Map is now", 60s)) << host.Output();
  Process first("first", With(ClientArgs(port), {"-file", script}));
  Process second("second", With(ClientArgs(port), {"-file", script}));
  ASSERT_TRUE(host.WaitFor(kJoined, 60s, 2)) << host.Output();
  std::vector<Process *> all = {&host, &first, &second};
  std::vector<size_t> maps;
  for (Process *p : all) maps.push_back(Count(p->Output(), "Map is now"));

  // The map change closes the console itself: the script leaves it open.
  std::string go = TypedCommand("go");
  go.erase(go.rfind(" down grave\n"));
  go.erase(go.rfind('\n') + 1);
  StartScript(keys, go);
  for (size_t i = 0; i < all.size(); i++)
    ASSERT_TRUE(all[i]->WaitFor("Map is now", 30s, maps[i] + 1)) << all[i]->Output();
  // Everyone starts a tag round as a spectator: the server puts all three
  // in, the first of them as IT.
  StartScript(keys, TypedCommand("play"));
  for (Process *p : all) ASSERT_TRUE(p->WaitFor("is now IT!", 30s)) << p->Output();
  // The level names its IT once more at its first second.
  std::this_thread::sleep_for(3s);
  std::vector<size_t> its;
  for (Process *p : all) its.push_back(Count(p->Output(), "is now IT!"));

  // The first hit: one free player is left, so nothing ends.
  for (Process *p : all) ASSERT_TRUE(p->WaitFor("hit at 18", 60s)) << p->Output();
  std::this_thread::sleep_for(1s);
  for (size_t i = 0; i < all.size(); i++) {
    EXPECT_EQ(Count(all[i]->Output(), "is now IT!"), its[i] + 1) << all[i]->Output();
    EXPECT_EQ(Count(all[i]->Output(), "All players have been tagged!"), 0u) << all[i]->Output();
  }
  // The second hit tags the last free player: the round ends everywhere,
  // and after the intermission the next round starts on every machine.
  for (Process *p : all) ASSERT_TRUE(p->WaitFor("hit at 21", 30s)) << p->Output();
  for (size_t i = 0; i < all.size(); i++) {
    EXPECT_TRUE(all[i]->WaitFor("All players have been tagged!", 10s)) << all[i]->Output();
    EXPECT_TRUE(all[i]->WaitFor("Map is now", 30s, maps[i] + 2)) << all[i]->Output();
    EXPECT_EQ(Count(all[i]->Output(), "All players have been tagged!"), 1u) << all[i]->Output();
  }
  const std::string log = host.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  for (Process *p : all) EXPECT_TRUE(p->Alive()) << p->Output();
}

// ---- Level scripts ----

// The level's script sets the gravity, a shared setting and echoes a line.
// The shared setting reaches every machine through the server's command,
// in the same tic; the gravity, which a network game keeps at its default,
// stays the same everywhere. The players jump about meanwhile, and no
// machine's game differs from the server's.
TEST(NetRules, ALevelScriptSetsSettingsAlikeOnTheServerAndTwoClients) {
  wadwriter::WadWriter wad;
  levelfixture::AddMap(wad, "MAP50", levelfixture::ExecutorRoom(415));
  wad.add("SCR50000", std::string_view("gravity 0.25\ninttime 7\necho the level script ran\n"));
  const std::string addon = scratch::Dir() + "/levelscript.wad";
  ASSERT_TRUE(wad.write(addon));

  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"-file", addon}));
  ASSERT_TRUE(server.WaitFor("Map is now")) << server.Output();
  const fs::path keys[2] = {fs::path(scratch::Dir()) / "a.keys", fs::path(scratch::Dir()) / "b.keys"};
  Process a("a", With(ClientArgs(port), {"-file", addon}), nullptr, SCRIPTED_PROGRAM,
            {{"QVR2_INPUT_SCRIPT", keys[0].string()}});
  Process b("b", With(ClientArgs(port), {"-file", addon}), nullptr, SCRIPTED_PROGRAM,
            {{"QVR2_INPUT_SCRIPT", keys[1].string()}});
  ASSERT_TRUE(server.WaitFor(kJoined, 60s, 2)) << server.Output();
  StartLevelTogether(server, {&a, &b}, "map MAP50 -force");
  Process *all[] = {&server, &a, &b};
  for (Process *p : all) EXPECT_TRUE(p->WaitFor("the level script ran", 20s)) << p->Output();

  StartScript(keys[0], KeyScript(7, 8000));
  StartScript(keys[1], KeyScript(8, 8000));
  std::this_thread::sleep_for(10s);

  // Each machine says what it holds: the server from its terminal, the
  // clients typed into their consoles.
  server.Command("inttime");
  server.Command("gravity");
  for (size_t i = 0; i < 2; i++) {
    StartScript(keys[i], TypedCommand("inttime"));
    ASSERT_TRUE(all[i + 1]->WaitFor("\"inttime\" is", 20s)) << all[i + 1]->Output();
    std::this_thread::sleep_for(1s);
    StartScript(keys[i], TypedCommand("gravity"));
    ASSERT_TRUE(all[i + 1]->WaitFor("\"gravity\" is", 20s)) << all[i + 1]->Output();
  }
  ASSERT_TRUE(server.WaitFor("\"gravity\" is")) << server.Output();
  for (Process *p : all) {
    const std::string out = p->Output();
    EXPECT_NE(Count(out, "\"inttime\" is \"7\""), 0u) << out;
    EXPECT_NE(Count(out, "\"gravity\" is \"0.5\""), 0u) << out;
    EXPECT_EQ(Count(out, "the level script ran"), 1u) << out;
    EXPECT_EQ(Count(out, "may not run"), 0u) << out;
  }
  const std::string log = server.Output();
  EXPECT_EQ(Count(log, "Synch failure"), 0u) << log;
  EXPECT_EQ(Count(log, "left the game"), 0u) << log;
  for (Process *p : all) EXPECT_TRUE(p->Alive()) << p->Output();
}

}  // namespace
