// The local commands in a network game of separate processes on
// 127.0.0.1: a client that resets the cheat variables changes no host, and
// a client that leaves with "exitgame" goes back to the title while the
// server plays on.
#include <gtest/gtest.h>

#include "net_process.h"
#include "scratch_dir.h"

namespace {

using namespace netproc;

constexpr const char *kEnabled = "Cheats are enabled.";

TEST(CheatsNetGame, ACheatsOffFromAClientChangesNoHostAndExitgameLeavesTheServerPlaying) {
  const UINT16 port = FreePort();
  Process server("server", ServerArgs(port, {"+suddendeath", "on"}));
  ASSERT_TRUE(server.WaitFor("Map is now"));
  // The client's commands are typed into its console, as a player would.
  const fs::path keys = fs::path(scratch::Dir()) / "client.keys";
  Process client("client", ClientArgs(port), nullptr, SCRIPTED_PROGRAM, {{"QVR2_INPUT_SCRIPT", keys.string()}});
  ASSERT_TRUE(server.WaitFor(kJoined)) << server.Output();
  ASSERT_TRUE(client.WaitFor("Map is now")) << client.Output();
  // Each command opens the console, is typed and closes it again; the one
  // that leaves for the title does not close it, the title does.
  auto type = [&](const std::string &line, const std::string &answer, size_t times = 1, bool close = true) {
    std::string script = TypedCommand(line);
    if (!close) {  // drops the last line and the time of the one before
      script.erase(script.rfind(" down grave\n"));
      script.erase(script.rfind('\n') + 1);
    }
    StartScript(keys, script);
    return client.WaitFor(answer, 20s, times);
  };

  ASSERT_TRUE(type("cheats off", "Only the server can use this.")) << client.Output();
  EXPECT_TRUE(type("cheats", kEnabled)) << client.Output();
  server.Command("cheats");
  EXPECT_TRUE(server.WaitFor(kEnabled)) << server.Output();

  ASSERT_TRUE(type("exitgame", "", 0, false));
  EXPECT_TRUE(server.WaitFor("left the game")) << server.Output();
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(type("showmap", "You must be in a level to use this.")) << client.Output();
  server.Command("showmap");
  EXPECT_TRUE(server.WaitFor("MAP01 (1): ")) << server.Output();
  EXPECT_TRUE(server.Alive());
  EXPECT_TRUE(client.Alive());
}

}  // namespace
