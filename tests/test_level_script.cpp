// Level scripts: command text a level carries runs only through the
// restricted level-script set, and only when the game ticker runs the
// queue between tics.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netcmd.h"

namespace {

std::vector<std::string> ran;

void Record_f() { ran.push_back(COM_Argv(0)); }

consvar_t savedvar = {"lvs_saved", "0", CV_SAVE, CV_Unsigned};
consvar_t netvar = {"lvs_net", "0", CV_NETVAR, CV_Unsigned};
consvar_t plainvar = {"lvs_plain", "0", 0, CV_Unsigned};

class LevelScript : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    COM_Init();
    // Stand-ins that only note they ran, under the names of the commands a
    // level must never reach.
    for (const char *name : {"saveconfig", "changeconfig", "quit", "bind", "connect", "kick", "ban", "password",
                             "addfile", "alias_probe"})
      if (!COM_Exists(name)) COM_AddCommand(name, Record_f);
    for (consvar_t *v : {&savedvar, &netvar, &plainvar}) CV_RegisterVar(v);
  }
  void SetUp() override {
    ran.clear();
    COM_ClearLevelScripts();
    for (consvar_t *v : {&savedvar, &netvar, &plainvar}) CV_Set(v, "0");
  }
  static std::string RunQueued() {
    return consolecapture::Capture([] { COM_RunLevelScripts(); });
  }
  static void Queue(const std::string &text) { COM_QueueLevelScript(text.data(), text.size()); }
};

TEST_F(LevelScript, FilesConfigurationBindingsQuittingAndTheNetworkAreRefused) {
  const std::filesystem::path cfg = std::filesystem::temp_directory_path() / "qvr2_levelscript_probe.cfg";
  std::ofstream(cfg) << "alias_probe\n";
  const std::filesystem::path written = std::filesystem::temp_directory_path() / "x.cfg";
  std::filesystem::remove(written);
  Queue("exec \"" + cfg.string() + "\"\nsaveconfig x.cfg\nchangeconfig x.cfg\nquit\nbind a quit\n"
        "connect 127.0.0.1; kick 1; ban 1; password p; addfile evil.wad\n");
  const std::string out = RunQueued();
  EXPECT_TRUE(ran.empty()) << ran.front();
  EXPECT_FALSE(std::filesystem::exists(written));
  for (const char *name : {"exec", "saveconfig", "changeconfig", "quit", "bind", "connect", "kick", "ban"})
    EXPECT_NE(out.find(std::string("A level script may not run \"") + name + "\""), std::string::npos) << name;
  std::filesystem::remove(cfg);
}

TEST_F(LevelScript, EchoesPlainAndSharedVariablesRunButNotSavedOnes) {
  Queue("echo from the level\nlvs_plain 5\nlvs_saved 5\nlvs_net 5\nalias lvs_alias quit\n");
  const std::string out = RunQueued();
  EXPECT_NE(out.find("from the level"), std::string::npos);
  EXPECT_EQ(plainvar.value, 5);
  EXPECT_EQ(savedvar.value, 0);
  EXPECT_EQ(netvar.value, 5) << "a game of one machine sets a shared setting at once";
  EXPECT_NE(out.find("may not run \"alias\""), std::string::npos);
}

// In a network game a shared setting changes only through the server's
// command, which every machine runs in the same tic; the clients, running
// the same script, send nothing and change nothing themselves.
TEST_F(LevelScript, InANetGameSharedSettingsChangeThroughTheServersCommand) {
  const boolean savedserver = server, savednetgame = netgame;
  struct Case {
    const char *who;
    boolean isserver;
    bool sends;
  };
  for (const Case &c : {Case{"server", true, true}, Case{"client", false, false}}) {
    SCOPED_TRACE(c.who);
    server = c.isserver;
    netgame = true;
    localtextcmd[0] = 0;
    Queue("lvs_net 9\n");
    const std::string out = RunQueued();
    EXPECT_EQ(netvar.value, 0) << "nothing changes before the tic runs the command";
    EXPECT_EQ(localtextcmd[0] != 0, c.sends);
    if (c.sends) EXPECT_EQ(localtextcmd[1], XD_NETVAR);
    EXPECT_EQ(out.find("Only the server"), std::string::npos) << out;
  }
  localtextcmd[0] = 0;
  server = savedserver;
  netgame = savednetgame;
}

TEST_F(LevelScript, NothingRunsUntilTheQueueIsRunAndThenOnlyOnce) {
  Queue("lvs_plain 7");
  EXPECT_EQ(plainvar.value, 0) << "queued, not run";
  // Text the buffer runs meanwhile does not run the level's script.
  COM_BufAddText("echo unrelated\n");
  consolecapture::Capture([] { COM_BufExecute(); });
  EXPECT_EQ(plainvar.value, 0);
  RunQueued();
  EXPECT_EQ(plainvar.value, 7);
  CV_Set(&plainvar, "0");
  RunQueued();
  EXPECT_EQ(plainvar.value, 0);
}

TEST_F(LevelScript, TextIsTakenByLengthAndEndsAtANul) {
  const char text[] = {'l', 'v', 's', '_', 'p', 'l', 'a', 'i', 'n', ' ', '3', '\n', 'q', 'u', 'i', 't'};
  COM_QueueLevelScript(text, 11);  // "lvs_plain 3", no terminator in reach
  RunQueued();
  EXPECT_EQ(plainvar.value, 3);
  const std::string withnul("lvs_plain 4\0quit\n", 17);
  Queue(withnul);
  RunQueued();
  EXPECT_EQ(plainvar.value, 4);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
