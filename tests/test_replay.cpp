// Replays and ghosts on the data set's proving ground: a run recorded from
// scripted input plays back in step with its ghost track; the header's
// bytes; replays that are broken, foreign or cut short at any offset are
// refused or end their playback; the recording buffer is never overrun;
// record-attack comparisons; ghosts of saved replays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_demo_internal.h"
#include "g_game.h"
#include "g_state.h"
#include "g_spawn.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "level_harness.h"
#include "g_metal.h"
#include "m_argv.h"
#include "m_cursor.h"
#include "m_menu.h"
#include "m_random.h"
#include "md5.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_map.h"
#include "p_mobjthink.h"
#include "player_level.h"
#include "r_things.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace fs = std::filesystem;

namespace {

const std::string DATA_DIR = std::string(QVR2_TEST_BINARY_DIR) + "/data/";

std::vector<UINT8> ReadBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UINT8>(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const fs::path &path, const std::vector<UINT8> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The start of a replay header as this game writes it: magic, versions,
// format, an unfilled digest and the type.
void WriteReplayStart(ByteWriter &w, const char *type) {
  const UINT8 magic[12] = {0xF0, 'Q', 'V', 'R', '2', 'R', 'e', 'p', 'l', 'a', 'y', 0x0F};
  w.bytes(magic, sizeof magic);
  w.u8(201);
  w.u8(8);
  w.u16(9);
  w.reserve(16);
  w.bytes(type, 4);
}

// Where a good replay's tics start: after the header and the network
// variables. 0 (and a failure) when the header does not read.
size_t TicsOffset(const std::vector<UINT8> &b) {
  ByteReader r(b.data(), b.size());
  replayheader_t h;
  if (G_ReadReplayHeader(r, &h) != ReplayHeaderStatus::ok || !G_SkipNetVars(r)) {
    ADD_FAILURE() << "the replay's header does not read";
    return 0;
  }
  return r.offset();
}

// One position per tic of a run.
struct Pos {
  fixed_t x, y, z;
  bool operator==(const Pos &o) const { return x == o.x && y == o.y && z == o.z; }
};

// The scripted input of the recorded run: run, turn, jump, stand, spin.
ticcmd_t ScriptedCmd(INT32 tic) {
  ticcmd_t cmd{};
  if (tic < 40) cmd.forwardmove = 50;
  if (tic >= 20 && tic < 30) cmd.angleturn = 300;
  if (tic == 45 || tic == 46) cmd.buttons = BT_JUMP;
  if (tic >= 60 && tic < 70) cmd.sidemove = -40;
  if (tic >= 75 && tic < 80) cmd.buttons = BT_USE;
  return cmd;
}

class Replay : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    dir_ = TestDir();
    fs::create_directories(dir_);
    std::snprintf(qvr2home, sizeof qvr2home, "%s", dir_.c_str());
    gamestate = GS_NONE;
    gameaction = GA_NONE;
    consoleplayer = displayplayer = 0;
    modeattacking = 0;
    singledemo = false;
    // The built-in character, as the "skin" setting names it.
    R_InitSprites();
    ASSERT_GT(numskins, 0);
    savedskin_ = cv_skin.string;
    cv_skin.string = skins[0].name;
  }
  void TearDown() override {
    if (demoplayback || demorecording) G_CheckDemoStatus();
    demorecording = demoplayback = false;
    modeattacking = 0;
    cv_skin.string = savedskin_;
    fs::remove_all(dir_);
  }

  // One folder per test program: a death test's child runs the program
  // again and must write where the parent looks, so the parent's folder is
  // handed down through the environment.
  static fs::path TestDir() {
    constexpr const char *VARIABLE = "QVR2_REPLAY_TEST_DIR";
    if (const char *inherited = std::getenv(VARIABLE)) return inherited;
    const fs::path dir = fs::temp_directory_path() / ("qvr2replay-" + std::to_string(getpid()));
    setenv(VARIABLE, dir.c_str(), 1);
    return dir;
  }

  // Starts a level as the map command does on this machine.
  void WarpTo(INT32 mapnum) {
    RegisterNetXCmd(XD_MAP, Got_Mapcmd);
    RegisterNetXCmd(XD_ADDPLAYER, Got_AddPlayer);
    localtextcmd[0] = 0;
    D_MapChange(mapnum, GT_COOP, false, true, 0, false, false);
    if (!playeringame[0]) {
      playeringame[0] = true;
      G_AddPlayer(0);
    }
    UINT8 *p = localtextcmd + 1;
    const UINT8 *end = p + localtextcmd[0];
    while (p < end) {
      const UINT8 id = *p++;
      ASSERT_NE(listnetxcmd[id], nullptr);
      listnetxcmd[id](&p, end, 0);
    }
    localtextcmd[0] = 0;
  }

  // Runs tics with the scripted input; the body's position after each.
  std::vector<Pos> RunScripted(INT32 tics) {
    std::vector<Pos> track;
    for (INT32 i = 0; i < tics && gamestate == GS_LEVEL; i++) {
      netcmds[gametic % BACKUPTICS][0] = ScriptedCmd(i);
      G_Ticker(true);
      gametic++;
      const mobj_t *mo = players[0].mo;
      if (mo) track.push_back({mo->x, mo->y, mo->z});
    }
    return track;
  }

  // Records the scripted run on the proving ground; the file's path.
  fs::path RecordRun(INT32 tics, std::vector<Pos> *track = nullptr) {
    G_RecordDemo("run");
    WarpTo(playerlevel::MAP);
    EXPECT_TRUE(demo_p);
    std::vector<Pos> t = RunScripted(tics);
    if (track) *track = t;
    EXPECT_TRUE(G_CheckDemoStatus());
    EXPECT_FALSE(demorecording);
    return dir_ / "run.lmp";
  }

  std::vector<Pos> PlayBack(const fs::path &file, INT32 maxtics, std::string *out) {
    std::vector<Pos> track;
    // The box of an earlier refusal is dismissed: a menu left open would
    // hold the replay still.
    M_ClearMenus(false);
    *out = consolecapture::Capture([&] {
      G_DoPlayDemo(file.c_str());
      for (INT32 i = 0; i < maxtics && demoplayback && gamestate == GS_LEVEL; i++) {
        G_Ticker(true);
        gametic++;
        if (demoplayback && players[0].mo) track.push_back({players[0].mo->x, players[0].mo->y, players[0].mo->z});
      }
    });
    return track;
  }

  fs::path dir_;
  const char *savedskin_ = nullptr;
};

TEST_F(Replay, ScriptedRunPlaysBackInStepWithItsGhostTrack) {
  std::vector<Pos> recorded;
  const fs::path file = RecordRun(90, &recorded);
  ASSERT_TRUE(fs::exists(file));
  ASSERT_EQ(recorded.size(), 90u);
  // The run moved the body: a replay of a player standing still would prove
  // little.
  EXPECT_NE(recorded.front(), recorded.back());

  std::string out;
  const std::vector<Pos> played = PlayBack(file, 200, &out);
  EXPECT_EQ(out.find("Demo playback has desynced!"), std::string::npos) << out;
  EXPECT_TRUE(demosynced);
  // The end marker ended the playback after the last recorded tic.
  EXPECT_FALSE(demoplayback);
  ASSERT_EQ(played.size() + 1, recorded.size());
  for (size_t i = 0; i < played.size(); i++) ASSERT_EQ(played[i], recorded[i]) << "tic " << i;
}

TEST_F(Replay, HeaderBytesAreLaidOutAsTheFormatSays) {
  const char *savedname = cv_playername.string;
  cv_playername.string = "ABCDEFGHIJKLMNOPQRS";  // 19 characters: 16 are kept, unterminated
  const fs::path file = RecordRun(5);
  const std::vector<UINT8> b = ReadBytes(file);
  ASSERT_GT(b.size(), 123u);
  const UINT8 magic[12] = {0xF0, 'Q', 'V', 'R', '2', 'R', 'e', 'p', 'l', 'a', 'y', 0x0F};
  EXPECT_EQ(std::memcmp(b.data(), magic, 12), 0);
  EXPECT_EQ(b[12], 201);
  EXPECT_EQ(b[13], 8);
  EXPECT_EQ(b[14] | (b[15] << 8), 9);
  UINT8 digest[16];
  md5_buffer(reinterpret_cast<const char *>(b.data() + 32), b.size() - 32, digest);
  EXPECT_EQ(std::memcmp(b.data() + 16, digest, 16), 0);
  EXPECT_EQ(std::memcmp(b.data() + 32, "PLAY", 4), 0);
  EXPECT_EQ(b[36] | (b[37] << 8), playerlevel::MAP);
  EXPECT_EQ(std::memcmp(b.data() + 38, mapmd5, 16), 0);
  EXPECT_EQ(b[54], DF_GHOST);  // not record attack: no result fields
  const UINT32 seed = b[55] | (b[56] << 8) | (b[57] << 16) | (static_cast<UINT32>(b[58]) << 24);
  EXPECT_EQ(seed, P_GetInitSeed());
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.data() + 59), 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(b.back(), DEMOMARKER);

  // Playback shows exactly the 16 recorded characters as the first name.
  std::snprintf(player_names[0], sizeof player_names[0], "Someone");
  std::string out;
  PlayBack(file, 1, &out);
  EXPECT_STREQ(player_names[0], "ABCDEFGHIJKLMNOP");
  cv_playername.string = savedname;
}

TEST_F(Replay, AnUnchangedTicTakesOneByte) {
  demobuffer.assign(64, 0xEE);
  demo_p = demobuffer.data();
  demoend = demobuffer.data() + demobuffer.size();
  demoflags = 0;
  oldcmd = ticcmd_t{};
  ticcmd_t cmd{};
  G_WriteDemoTiccmd(&cmd, 0);
  EXPECT_EQ(demo_p - demobuffer.data(), 1);
  EXPECT_EQ(demobuffer[0], 0x00);
  cmd.forwardmove = 5;
  cmd.buttons = 0x0800;
  G_WriteDemoTiccmd(&cmd, 0);
  const std::vector<UINT8> expect = {0x00, 0x09, 5, 0x00, 0x08};
  EXPECT_EQ(std::vector<UINT8>(demobuffer.begin(), demobuffer.begin() + 5), expect);

  // Reading them back: camera bits keep their old value.
  ticcmd_t back{};
  back.buttons = BT_CAMLEFT;
  const UINT8 withcam[] = {0x08, 0x00, 0x03};  // recorded buttons: both camera bits
  ByteReader r(withcam, sizeof withcam);
  EXPECT_TRUE(G_ReadTiccmdTic(r, &back));
  EXPECT_EQ(back.buttons, BT_CAMLEFT);
  demobuffer.clear();
  demo_p = demoend = nullptr;
}

// Broken and foreign replays: each is refused with its message and leaves
// no playback running.
TEST_F(Replay, BrokenOrForeignReplaysAreRefused) {
  const fs::path good = RecordRun(10);
  const std::vector<UINT8> base = ReadBytes(good);
  struct Case {
    const char *name;
    std::function<void(std::vector<UINT8> &)> change;
    const char *message;
  };
  const Case cases[] = {
      {"magic", [](auto &b) { b[1] = 'X'; }, "is not a QVR2 replay file"},
      {"format 7", [](auto &b) { b[14] = 7; }, "incompatible replay format"},
      {"format 10", [](auto &b) { b[14] = 10; }, "incompatible replay format"},
      {"metal", [](auto &b) { std::memcpy(&b[32], "METL", 4); }, "wrong type of recording"},
      {"map 0", [](auto &b) { b[36] = b[37] = 0; }, "level that is not loaded"},
      {"map absent", [](auto &b) { b[36] = 0x0B; b[37] = 0x04; }, "level that is not loaded"},
      {"map too big", [](auto &b) { b[36] = 0xFF; b[37] = 0xFF; }, "level that is not loaded"},
      {"header cut", [](auto &b) { b.resize(70); }, "cut short"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UINT8> bytes = base;
    c.change(bytes);
    const fs::path bad = dir_ / "bad.lmp";
    WriteBytes(bad, bytes);
    std::string out;
    PlayBack(bad, 300, &out);
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
      EXPECT_FALSE(demoplayback);
    }
    EXPECT_FALSE(demoplayback);
  }
}

TEST_F(Replay, EmptyReplayIsRefused) {
  const fs::path good = RecordRun(3);
  std::vector<UINT8> b = ReadBytes(good);
  // Cut the tics away: the net variables are followed by the end marker.
  const size_t ticsat = TicsOffset(b);
  ASSERT_GT(ticsat, 0u);
  b.resize(ticsat);
  b.push_back(DEMOMARKER);
  WriteBytes(dir_ / "empty.lmp", b);
  std::string out;
  PlayBack(dir_ / "empty.lmp", 5, &out);
  EXPECT_NE(out.find("contains no data to be played"), std::string::npos) << out;
  EXPECT_FALSE(demoplayback);
}

TEST_F(Replay, CorruptTicEndsThePlayback) {
  const fs::path good = RecordRun(30);
  std::vector<UINT8> b = ReadBytes(good);
  const size_t ticsat = TicsOffset(b);
  ASSERT_GT(ticsat, 0u);
  b[ticsat] = 0x40;  // an undefined change bit in the first tic
  WriteBytes(dir_ / "corrupt.lmp", b);
  std::string out;
  const auto played = PlayBack(dir_ / "corrupt.lmp", 100, &out);
  EXPECT_FALSE(demoplayback);
  EXPECT_LE(played.size(), 1u);
  EXPECT_NE(out.find("corrupt"), std::string::npos) << out;
}

// A replay cut short anywhere is refused or ends where its data ends,
// never read past (the sanitizers watch the reads).
TEST_F(Replay, ReplayCutAtEveryOffsetIsRefusedOrEnds) {
  const fs::path good = RecordRun(20);
  const std::vector<UINT8> base = ReadBytes(good);
  const size_t ticsat = TicsOffset(base);
  ASSERT_GT(ticsat, 0u);

  // The tic readers alone, at every length.
  for (size_t len = ticsat; len < base.size(); len++) {
    std::vector<UINT8> cut(base.begin(), base.begin() + static_cast<long>(len));
    ByteReader r(cut.data(), cut.size());
    r.seek(ticsat);
    ticcmd_t cmd{};
    ghosttrack_t track;
    while (!r.atend() && r.peek() != DEMOMARKER)
      if (!G_ReadTiccmdTic(r, &cmd) || !G_ReadGhostTic(r, &track, nullptr)) break;
  }
  // Whole playbacks: every header length (refused before the level loads)
  // and a spread of lengths inside the tics.
  for (size_t len = 0; len < base.size(); len += len < ticsat + 2 ? 1 : 7) {
    SCOPED_TRACE(len);
    std::vector<UINT8> cut(base.begin(), base.begin() + static_cast<long>(len));
    WriteBytes(dir_ / "cut.lmp", cut);
    std::string out;
    PlayBack(dir_ / "cut.lmp", 100, &out);
    EXPECT_FALSE(demoplayback);
  }
}

TEST_F(Replay, RecordingNeverWritesPastItsBuffer) {
  G_RecordDemo("small");
  WarpTo(playerlevel::MAP);
  ASSERT_TRUE(demo_p);
  // Leave room for only a few tics: the buffer is cut to a size just above
  // what was written (an exact allocation, so the sanitizers see any
  // overrun).
  const size_t used = static_cast<size_t>(demo_p - demobuffer.data());
  std::vector<UINT8> small(demobuffer.begin(), demobuffer.begin() + static_cast<long>(used));
  small.resize(used + 200);
  demobuffer = small;
  demo_p = demobuffer.data() + used;
  demoend = demobuffer.data() + demobuffer.size();

  // Every tic hits many objects: the hits that do not fit are dropped.
  std::vector<mobj_t *> rings;
  for (INT32 i = 0; i < 20; i++) rings.push_back(levelharness::Spawn(MT_RING, 100 + 10 * i, 100));
  std::string out = consolecapture::Capture([&] {
    for (INT32 i = 0; i < 100 && demorecording; i++) {
      for (mobj_t *mo : rings) G_GhostAddHit(mo);
      netcmds[gametic % BACKUPTICS][0] = ScriptedCmd(i);
      G_Ticker(true);
      gametic++;
    }
  });
  EXPECT_FALSE(demorecording);
  EXPECT_NE(out.find("recorded"), std::string::npos) << out;
  const std::vector<UINT8> b = ReadBytes(dir_ / "small.lmp");
  ASSERT_FALSE(b.empty());
  EXPECT_LE(b.size(), used + 200);
  EXPECT_EQ(b.back(), DEMOMARKER);
}

TEST_F(Replay, RecordingNamesAreKeptWholeAndTheBufferSizeIsBounded) {
  const std::string longname = std::string(100, 'n') + "-runner";
  std::vector<std::string> args;
  std::vector<char *> argv;
  auto setargs = [&](std::vector<std::string> a) {
    args = std::move(a);
    argv.clear();
    for (auto &s : args) argv.push_back(s.data());
    myargc = static_cast<INT32>(argv.size());
    myargv = argv.data();
  };
  struct Case {
    std::vector<std::string> args;
    size_t size;
  };
  const Case cases[] = {{{"qvr2"}, 1024 * 1024},
                        {{"qvr2", "-maxdemo", "0"}, 16 * 1024},
                        {{"qvr2", "-maxdemo", "200"}, 200 * 1024},
                        {{"qvr2", "-maxdemo", "99999999999"}, 64 * 1024 * 1024}};
  for (const Case &c : cases) {
    setargs(c.args);
    G_RecordDemo(longname.c_str());
    EXPECT_EQ(demobuffer.size(), c.size) << c.args.back();
    EXPECT_EQ(demoname, (dir_ / (longname + ".lmp")).string());
  }
  setargs({"qvr2"});
  demorecording = false;
  demobuffer.clear();
}

TEST_F(Replay, PlayerWithoutABodyKeepsTheTicsInStep) {
  G_RecordDemo("nobody");
  WarpTo(playerlevel::MAP);
  ASSERT_TRUE(demo_p);
  RunScripted(5);
  const UINT8 *before = demo_p;
  G_WriteGhostTic(nullptr);
  EXPECT_EQ(demo_p, before + 1);
  EXPECT_EQ(*before, 0x00);
  G_CheckDemoStatus();
}

TEST_F(Replay, QueuedPlaybackNamesCannotCarryCommands) {
  std::string out = consolecapture::Capture([] { G_DeferedPlayDemo("evil\"\nquit\n\".lmp"); });
  EXPECT_NE(out.find("Cannot play a replay whose name holds quotes"), std::string::npos) << out;
}

TEST(ReplayPaths, PathPartsThatNameAnotherPlaceAreRefused) {
  struct Case {
    const char *part;
    bool safe;
  };
  const Case cases[] = {{"runner", true}, {"Big-Cat_2", true},  {"", false},      {".", false},
                        {"...", false},  {"a/b", false},       {"a\\b", false},  {"..x", false},
                        {"a\"b", false}, {"tab\there", false}, {"x\ny", false},  {"a'b", false}};
  for (const Case &c : cases) EXPECT_EQ(G_IsSafePathPart(c.part), c.safe) << c.part;
}

// Record-attack comparisons of a saved run with a new one.
class CmpDemoTime : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qvr2cmp-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A record-attack replay header with the results.
  std::vector<UINT8> Attack(UINT32 time, UINT32 score, UINT16 rings, UINT8 flags = DF_GHOST | DF_RECORDATTACK) {
    std::vector<UINT8> b(200, 0);
    ByteWriter w(b.data(), b.size());
    WriteReplayStart(w, "PLAY");
    w.u16(1);
    w.reserve(16);
    w.u8(flags);
    if (flags & DF_RECORDATTACK) {
      w.u32(time);
      w.u32(score);
      w.u16(rings);
    }
    w.reserve(4 + 48 + 14);
    w.u16(0);
    w.u8(DEMOMARKER);
    b.resize(w.size());
    return b;
  }
  UINT8 Cmp(const std::vector<UINT8> &oldb, const std::vector<UINT8> &newb) {
    WriteBytes(dir_ / "old.lmp", oldb);
    WriteBytes(dir_ / "new.lmp", newb);
    return G_CmpDemoTime((dir_ / "old").c_str(), (dir_ / "new").c_str());
  }
  fs::path dir_;
};

TEST_F(CmpDemoTime, BitsOfWhatImproved) {
  struct Case {
    UINT32 ot, os;
    UINT16 orr;
    UINT32 nt, ns;
    UINT16 nr;
    UINT8 bits;
  };
  const Case cases[] = {
      {100, 500, 10, 90, 400, 5, 1},      // faster only
      {100, 500, 10, 100, 500, 11, 1 | 4},  // equal time, more rings: better time and rings
      {100, 500, 10, 100, 500, 10, 0},    // all equal: nothing
      {100, 500, 10, 110, 600, 10, 2},    // more score
      {100, 500, 10, 90, 500, 10, 1 | 2 | 4},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Cmp(Attack(c.ot, c.os, c.orr), Attack(c.nt, c.ns, c.nr)), c.bits) << c.ot << " " << c.nt;
}

TEST_F(CmpDemoTime, UnusableOldRunsAreOverwrittenAndUnreadableNewRunsKeepTheOld) {
  const std::vector<UINT8> good = Attack(100, 500, 10);
  std::vector<UINT8> magic = good;
  magic[0] = 0;
  std::vector<UINT8> cut = good;
  cut.resize(58);  // ends inside the result fields
  EXPECT_EQ(Cmp(magic, good), 255);
  EXPECT_EQ(Cmp(cut, good), 255);
  EXPECT_EQ(Cmp(Attack(0, 0, 0, DF_GHOST), good), 255);  // not from record attack
  fs::remove(dir_ / "old.lmp");
  EXPECT_EQ(G_CmpDemoTime((dir_ / "old").c_str(), (dir_ / "new").c_str()), 255);
  // A new run that cannot be read whole changes nothing.
  EXPECT_EQ(Cmp(good, cut), 0);
}

// Ghosts of saved replays.
class Ghosts : public Replay {};

TEST_F(Ghosts, ReplayRunsAsAGhostOnceAndLeavesAtItsEnd) {
  const fs::path file = RecordRun(40);
  WarpTo(playerlevel::MAP);
  std::string out = consolecapture::Capture([&] {
    G_AddGhost(const_cast<char *>(file.c_str()));
    G_AddGhost(const_cast<char *>(file.c_str()));  // the same replay again
  });
  EXPECT_EQ(G_GhostCount(), 1u);
  EXPECT_NE(out.find("Added ghost"), std::string::npos) << out;
  for (INT32 i = 0; i < 39; i++) G_GhostTicker();
  EXPECT_EQ(G_GhostCount(), 1u);
  G_GhostTicker();
  EXPECT_EQ(G_GhostCount(), 0u);
}

TEST_F(Ghosts, LevelStartForgetsTheGhostsAndARemovedObjectEndsItsGhost) {
  const fs::path file = RecordRun(40);
  WarpTo(playerlevel::MAP);
  consolecapture::Capture([&] { G_AddGhost(const_cast<char *>(file.c_str())); });
  ASSERT_EQ(G_GhostCount(), 1u);
  WarpTo(playerlevel::MAP);
  EXPECT_EQ(G_GhostCount(), 0u);

  consolecapture::Capture([&] { G_AddGhost(const_cast<char *>(file.c_str())); });
  ASSERT_EQ(G_GhostCount(), 1u);
  // The ghost's object is taken away by something else in the level.
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_MobjThinker) continue;
    mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    if (mo->type == MT_GHOST) {
      P_RemoveMobj(mo);
      break;
    }
  }
  G_GhostTicker();
  EXPECT_EQ(G_GhostCount(), 0u);
}

TEST_F(Ghosts, BrokenGhostDataIsRefusedOrEnds) {
  const fs::path file = RecordRun(20);
  const std::vector<UINT8> base = ReadBytes(file);
  WarpTo(playerlevel::MAP);
  // Every prefix: refused, or a ghost whose track ends where the data does.
  for (size_t len = 0; len < base.size(); len++) {
    std::vector<UINT8> cut(base.begin(), base.begin() + static_cast<long>(len));
    // A distinct digest each time, so no cut is a duplicate of another.
    if (cut.size() > 20) cut[20] = static_cast<UINT8>(len);
    WriteBytes(dir_ / "ghost.lmp", cut);
    consolecapture::Capture([&] {
      G_AddGhost(const_cast<char *>((dir_ / "ghost.lmp").c_str()));
      for (INT32 i = 0; i < 30 && G_GhostCount(); i++) G_GhostTicker();
    });
    EXPECT_EQ(G_GhostCount(), 0u) << len;
  }
}

TEST_F(Ghosts, HitCountBeyondTheDataIsCorrupt) {
  // change byte: events follow; event byte: hits; count 1000 with no records.
  const UINT8 tic[] = {GZT_EXTRA, EZT_HIT, 0xE8, 0x03, 0, 0};
  ByteReader r(tic, sizeof tic);
  ghosttrack_t t;
  std::vector<ghosthit_t> hits;
  EXPECT_FALSE(G_ReadGhostTic(r, &t, &hits));
  EXPECT_TRUE(hits.empty());
}

TEST_F(Ghosts, PositionsWrapAroundInsteadOfOverflowing) {
  ghosttrack_t t;
  t.x = 0x7FFFFF00;
  const UINT8 tic[] = {GZT_MOMXY, 0x00, 0x10, 0x00, 0x00};  // an x move of 0x1000 (<< 8 = 0x100000)
  ByteReader r(tic, sizeof tic);
  ASSERT_TRUE(G_ReadGhostTic(r, &t, nullptr));
  EXPECT_EQ(static_cast<UINT32>(t.x), 0x7FFFFF00u + 0x100000u);
}

// A ghost's recorded hits and scales come from the file: values outside
// their ranges are passed over, the rest are shown.
TEST_F(Ghosts, HitTypesAndScalesOutOfRangeArePassedOver) {
  std::vector<UINT8> b = ReadBytes(RecordRun(3));
  const size_t ticsat = TicsOffset(b);
  ASSERT_GT(ticsat, 0u);
  b.resize(ticsat);
  std::vector<UINT8> tics(200, 0);
  ByteWriter w(tics.data(), tics.size());
  auto extra = [&w](UINT8 events) {
    w.u8(0x00);  // the ticcmd: unchanged
    w.u8(GZT_EXTRA);
    w.u8(events);
  };
  // A zero scale and a hit on a type past the table. (Every sprite byte
  // names a sprite: the table is longer than a byte reaches.)
  static_assert(NUMSPRITES > 255);
  extra(EZT_SCALE | EZT_HIT);
  w.s32(0);
  w.u16(1);
  w.reserve(4);
  w.u32(0xFFFFFFFF);
  w.s16(0);
  for (INT32 i = 0; i < 4; i++) w.u32(0);
  // A negative scale.
  extra(EZT_SCALE);
  w.s32(-FRACUNIT);
  // A sound scale and sprite are shown.
  extra(EZT_SCALE | EZT_SPRITE);
  w.s32(FRACUNIT / 2);
  w.u8(1);
  w.u8(0x00);
  w.u8(0x00);
  w.u8(DEMOMARKER);
  ASSERT_TRUE(w.ok());
  b.insert(b.end(), tics.begin(), tics.begin() + static_cast<long>(w.size()));
  WriteBytes(dir_ / "ranges.lmp", b);

  WarpTo(playerlevel::MAP);
  consolecapture::Capture([&] { G_AddGhost(const_cast<char *>((dir_ / "ranges.lmp").c_str())); });
  ASSERT_EQ(G_GhostCount(), 1u);
  mobj_t *ghost = nullptr;
  for (thinker_t *th = thinkercap.next; th != &thinkercap && !ghost; th = th->next)
    if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_GHOST)
      ghost = reinterpret_cast<mobj_t *>(th);
  ASSERT_NE(ghost, nullptr);
  const spritenum_t sprite = ghost->sprite;
  G_GhostTicker();
  G_GhostTicker();
  ASSERT_EQ(G_GhostCount(), 1u);
  EXPECT_EQ(ghost->sprite, sprite);
  EXPECT_EQ(ghost->scale, FRACUNIT);
  EXPECT_EQ(ghost->destscale, FRACUNIT);
  G_GhostTicker();
  EXPECT_EQ(ghost->sprite, static_cast<spritenum_t>(1));
  EXPECT_EQ(ghost->destscale, FRACUNIT / 2);
}

TEST_F(Ghosts, NoGhostWithoutAPlayerStart) {
  const fs::path file = RecordRun(10);
  WarpTo(playerlevel::MAP);
  mapthing_t *saved = playerstarts[0];
  playerstarts[0] = nullptr;
  std::string out = consolecapture::Capture([&] { G_AddGhost(const_cast<char *>(file.c_str())); });
  playerstarts[0] = saved;
  EXPECT_EQ(G_GhostCount(), 0u);
  EXPECT_NE(out.find("no player start"), std::string::npos) << out;
}

// Metal recordings: the body's track recorded with -metal, saved as the
// map's "MS" lump and run by the level's race object.
class Metal : public Replay {};

TEST_F(Metal, RecordedTrackDrivesTheRaceObjectToTheSameSpot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path file = dir_ / "MAP96MS.LMP";
  auto record = [this] {
    G_RecordMetal();
    WarpTo(playerlevel::MAP);
    RunScripted(60);
    const mobj_t *mo = players[0].mo;
    std::ofstream(dir_ / "end.txt") << mo->x << " " << mo->y << " " << mo->z;
    G_StopMetalRecording();
  };
  EXPECT_EXIT(record(), ::testing::ExitedWithCode(255), "Saved to MAP96MS.LMP");
  ASSERT_TRUE(fs::exists(file));
  fixed_t endx = 0, endy = 0, endz = 0;
  std::ifstream(dir_ / "end.txt") >> endx >> endy >> endz;
  const std::vector<UINT8> b = ReadBytes(file);
  ASSERT_GT(b.size(), 36u);
  EXPECT_EQ(std::memcmp(b.data() + 32, "METL", 4), 0);
  EXPECT_EQ(b.back(), DEMOMARKER);

  wadwriter::WadWriter wad;
  wad.add("MAP96MS", std::span<const std::uint8_t>(b.data(), b.size()));
  ASSERT_TRUE(wad.write((dir_ / "metal.wad").string()));
  ASSERT_NE(W_LoadWadFile((dir_ / "metal.wad").c_str()), LUMP_ABSENT);

  WarpTo(playerlevel::MAP);
  std::string out = consolecapture::Capture([] { G_DoPlayMetal(); });
  EXPECT_NE(out.find("Failed to find bot entity."), std::string::npos) << out;
  EXPECT_EQ(metalplayback, nullptr);

  mobj_t *racer = levelharness::Spawn(MT_METALPELKO_RACE, playerlevel::START_X, playerlevel::START_Y);
  const mobj_t *body = players[0].mo;
  P_TeleportMove(racer, body->x, body->y, body->z);
  G_DoPlayMetal();
  ASSERT_EQ(metalplayback, racer);
  metal_start = true;
  for (INT32 i = 0; i < 100 && metalplayback; i++) G_ReadMetalTic(racer);
  EXPECT_EQ(metalplayback, nullptr);  // the track ended; the object stays
  EXPECT_FALSE(P_MobjWasRemoved(racer));
  EXPECT_EQ(racer->x >> FRACBITS, endx >> FRACBITS);
  EXPECT_EQ(racer->y >> FRACBITS, endy >> FRACBITS);
}

// Race object lumps: one shorter than its header is refused, one that ends
// early stops the playback, and a race object taken out of the level is
// never read again.
TEST_F(Metal, ShortLumpsAreRefusedAndARemovedRaceObjectIsNeverRead) {
  std::vector<UINT8> lump(36, 0);
  ByteWriter w(lump.data(), lump.size());
  WriteReplayStart(w, "METL");
  const std::vector<UINT8> step = {GZT_MOMXY, 0x00, 0x01, 0x00, 0x00};  // an x move of 0x100 << 8
  for (INT32 i = 0; i < 5; i++) lump.insert(lump.end(), step.begin(), step.end());
  lump.push_back(DEMOMARKER);

  INT32 wadnum = 0;
  auto load = [&](size_t length) {
    wadwriter::WadWriter wad;
    wad.add("MAP96MS", std::span<const std::uint8_t>(lump.data(), length));
    const fs::path file = dir_ / ("metal" + std::to_string(wadnum++) + ".wad");
    ASSERT_TRUE(wad.write(file.string()));
    ASSERT_NE(W_LoadWadFile(file.c_str()), LUMP_ABSENT);
  };
  WarpTo(playerlevel::MAP);
  mobj_t *racer = levelharness::Spawn(MT_METALPELKO_RACE, playerlevel::START_X, playerlevel::START_Y);
  for (size_t length : {0, 4, 12, 16, 31, 35}) {
    SCOPED_TRACE(length);
    load(length);
    const std::string out = consolecapture::Capture([] { G_DoPlayMetal(); });
    EXPECT_NE(out.find("Failed to load bot recording"), std::string::npos) << out;
    EXPECT_EQ(metalplayback, nullptr);
  }

  // Cut inside its second tic: one step is taken, then the track ends.
  load(36 + 5 + 3);
  G_DoPlayMetal();
  ASSERT_EQ(metalplayback, racer);
  metal_start = true;
  const fixed_t x = racer->x;
  G_ReadMetalTic(racer);
  EXPECT_EQ(racer->x, x + 0x10000);
  G_ReadMetalTic(racer);
  EXPECT_EQ(metalplayback, nullptr);
  EXPECT_EQ(racer->x, x + 0x10000);

  load(lump.size());
  G_DoPlayMetal();
  ASSERT_EQ(metalplayback, racer);
  G_ReadMetalTic(racer);
  P_RemoveMobj(racer);
  G_ReadMetalTic(metalplayback);  // the sanitizers see any read of the freed object
  EXPECT_EQ(metalplayback, nullptr);
  metal_start = false;
}

}  // namespace
