// The configuration file and the whole-file helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "m_config.h"
#include "m_fileio.h"
#include "z_zone.h"

namespace fs = std::filesystem;

namespace {

// Becomes true only when a saved text is executed as a command. SetUp clears it before each test.
bool injected = false;
void Injected_f() { injected = true; }

const CV_PossibleValue_t small_range[] = {{0, "MIN"}, {10, "MAX"}, {0, nullptr}};

// These variables live as long as the program and SetUp does not reset their values, so a test
// must set the ones it checks. All but cfg_unsaved have CV_SAVE, which is what puts a variable
// into the file.
consvar_t cfg_plain = {"cfg_plain", "default", CV_SAVE};
consvar_t cfg_range = {"cfg_range", "3", CV_SAVE, small_range};
consvar_t cfg_onoff = {"cfg_onoff", "Off", CV_SAVE, CV_OnOff};
consvar_t cfg_float = {"cfg_float", "1.5", CV_SAVE | CV_FLOAT};
consvar_t cfg_hostile1 = {"cfg_hostile1", "", CV_SAVE};
consvar_t cfg_hostile2 = {"cfg_hostile2", "", CV_SAVE};
consvar_t cfg_hostile3 = {"cfg_hostile3", "", CV_SAVE};
consvar_t cfg_unsaved = {"cfg_unsaved", "keep", 0};

// Binary mode gives back the exact bytes. A missing file reads as an empty string, so check
// existence separately where the difference matters.
std::string ReadAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes with the standard library, not FIL_WriteFile, so the starting files do not depend on the
// code being tested.
void WriteAll(const fs::path &p, const std::string &text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<std::string> DirEntries(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The order of a directory iterator is unspecified, so the names are sorted before tests compare
  // the whole list. That comparison is how a leftover temporary file is noticed.
  std::sort(names.begin(), names.end());
  return names;
}

class Config : public testing::Test {
 protected:
  // The guard keeps a repeated run of the suite from registering the command names again, which is
  // fatal.
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    COM_Init();
    COM_AddCommand("saveconfig", Command_SaveConfig_f);
    COM_AddCommand("loadconfig", Command_LoadConfig_f);
    COM_AddCommand("changeconfig", Command_ChangeConfig_f);
    COM_AddCommand("cfg_injected", Injected_f);
    for (consvar_t *v : {&cfg_plain, &cfg_range, &cfg_onoff, &cfg_float, &cfg_hostile1, &cfg_hostile2,
                         &cfg_hostile3, &cfg_unsaved})
      CV_RegisterVar(v);
  }

  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array. Each test
    // gets a directory of its own, which TearDown deletes with all its files.
    char templ[] = "/tmp/qvr2_config_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    // While this is 0, M_SaveConfig(nullptr) writes nothing and prints nothing, so saving has to
    // be switched on for the other tests.
    gameconfig_loaded = 1;
    SetConfigFile((dir / "config.cfg").string());
    injected = false;
    VS_Clear(&com_text);
    com_wait = 0;
  }
  void TearDown() override { fs::remove_all(dir); }

  static void SetConfigFile(const std::string &path) {
    std::snprintf(configfile, sizeof configfile, "%s", path.c_str());
  }

  // Runs a command line through the buffer and returns what was printed.
  static std::string Run(const std::string &line) {
    return consolecapture::CaptureStderr([&] {
      COM_BufAddText((line + "\n").c_str());
      COM_BufExecute();
    });
  }

  fs::path dir;
};

TEST_F(Config, SavedValuesComeBackAndHostileTextsRunNoCommands) {
  struct Value {
    consvar_t *var;
    const char *set;
    const char *expected;  // after saving and loading again
  };
  // The file is a script, so a value must not be able to end its quoted string or its line. Quotes
  // disappear, and \r and \n each become a space, which leaves two spaces for \r\n. The value 25
  // lies above the range's maximum and is kept as 10, and "yes" is stored as "On".
  const Value values[] = {
      {&cfg_plain, "  spaced // not a comment; 'single' \t\xc3\xa9", "  spaced // not a comment; 'single' \t\xc3\xa9"},
      {&cfg_range, "25", "10"},
      {&cfg_onoff, "yes", "On"},
      {&cfg_float, "-2.25", "-2.25"},
      {&cfg_hostile1, "a\";cfg_injected;\"b", "a;cfg_injected;b"},
      {&cfg_hostile2, "line\ncfg_injected\r\ncfg_injected", "line cfg_injected  cfg_injected"},
      {&cfg_hostile3, "\"cfg_injected", "cfg_injected"},
  };
  for (const Value &v : values) CV_Set(v.var, v.set);
  const INT32 floatvalue = cfg_float.value;

  EXPECT_EQ(consolecapture::CaptureStderr([&] { M_SaveConfig(nullptr); }), "");

  const std::string text = ReadAll(configfile);
  // A search backwards from position 0 can match only at the start of the text, so the header must
  // come first.
  EXPECT_EQ(text.rfind("// QVR2 configuration file.\n", 0), 0u) << text;
  EXPECT_NE(text.find("cfg_range \"10\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("cfg_unsaved"), std::string::npos);

  // Overwrites the values before loading, so that the comparison below proves they came from the
  // file and were not simply still there.
  for (const Value &v : values) CV_Set(v.var, "0");
  const std::string out = Run(std::string("exec \"") + configfile + "\"");
  EXPECT_EQ(out, std::string("executing ") + configfile + "\n");
  for (const Value &v : values) EXPECT_STREQ(v.var->string, v.expected) << v.var->name;
  EXPECT_EQ(cfg_range.value, 10);
  // The number must survive the trip as well as the text, as a float variable is written as text
  // and converted again.
  EXPECT_EQ(cfg_float.value, floatvalue);
  EXPECT_FALSE(injected);
  // No temporary file is left beside it.
  EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"config.cfg"});
}

TEST_F(Config, SaveconfigNamesTheFileAndMakesItCurrent) {
  EXPECT_EQ(Run("saveconfig"), "saveconfig <filename[.cfg]> [-silent] : save config to a file\n");

  const std::string mine = (dir / "mine").string();
  EXPECT_EQ(Run("saveconfig " + mine), "config saved as " + mine + ".cfg\n");
  EXPECT_STREQ(configfile, (mine + ".cfg").c_str());
  EXPECT_TRUE(fs::exists(mine + ".cfg"));

  // The command replaces a foreign extension with .cfg, so other.txt itself is not created.
  // M_SaveConfig called directly refuses such a name instead of changing it.
  const std::string other = (dir / "other.txt").string();
  EXPECT_EQ(Run("saveconfig " + other + " -SILENT"), "");
  EXPECT_STREQ(configfile, (dir / "other.cfg").c_str());
  EXPECT_TRUE(fs::exists(dir / "other.cfg"));
  EXPECT_FALSE(fs::exists(other));

  // ".cfg" anywhere in the name is enough for a direct save.
  const std::string bak = (dir / "my.cfg.bak").string();
  M_SaveConfig(bak.c_str());
  EXPECT_TRUE(fs::exists(bak));
  EXPECT_STREQ(configfile, bak.c_str());

  EXPECT_EQ(consolecapture::CaptureStderr([&] { M_SaveConfig((dir / "notes.txt").c_str()); }),
            "NOTICE: Config filename must be .cfg\n");
  EXPECT_FALSE(fs::exists(dir / "notes.txt"));
}

TEST_F(Config, FailedSavesAreReportedAndKeepEverything) {
  fs::create_directory(dir / "isdir.cfg");
  const std::string before = configfile;
  // The first target is an existing directory and the second lies in a directory that does not
  // exist. After a failed save, configfile must still name the old file, or later saves would go
  // to the wrong place.
  for (const fs::path &target : {dir / "isdir.cfg", dir / "missing" / "x.cfg"}) {
    const std::string out = Run("saveconfig " + target.string());
    EXPECT_EQ(out, "ERROR: Couldn't save game config file " + target.string() + "\n");
    EXPECT_STREQ(configfile, before.c_str());
  }
  EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"isdir.cfg"});

  // The name alone has 200 characters. It has to be refused and not shortened, since a shortened
  // path would name a different file.
  const std::string toolong = (dir / std::string(200, 'n')).string();
  EXPECT_NE(Run("saveconfig " + toolong).find("too long"), std::string::npos);
  EXPECT_STREQ(configfile, before.c_str());
}

TEST_F(Config, AFullDiskLeavesTheOldFileWhole) {
  const fs::path path = dir / "config.cfg";
  const std::string old = "// QVR2 configuration file.\ncfg_plain \"precious\"\n";
  WriteAll(path, old);
  const std::string big(5000, 'v');
  CV_Set(&cfg_plain, big.c_str());

  // Files may grow to 4096 bytes only; writes beyond fail instead of killing.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write just returns an error, much as on a full disk.
  auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // afterwards.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);

  // Starts as true, so the false expected below can come only from FIL_WriteFile.
  boolean wrote = true;
  const std::string out = consolecapture::CaptureStderr([&] {
    M_SaveConfig(nullptr);
    wrote = FIL_WriteFile((dir / "data.bin").c_str(), big.data(), big.size());
  });
  // Limit and handler apply to the whole process, so they are restored before any check can leave
  // the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldhandler);

  EXPECT_EQ(out, "ERROR: Couldn't save game config file " + path.string() + "\n");
  // The value's 5000 bytes cannot fit into 4096, yet the old file is complete. The new text must
  // therefore not be written over it in place.
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"config.cfg"});
}

TEST_F(Config, NothingIsSavedBeforeTheFirstLoad) {
  gameconfig_loaded = 0;
  EXPECT_EQ(consolecapture::CaptureStderr([&] { M_SaveConfig(nullptr); }), "");
  EXPECT_FALSE(fs::exists(configfile));

  // The first load runs the file at once and allows saving.
  WriteAll(configfile, "cfg_plain \"from file\"\n");
  // Unlike loadconfig, this needs no buffer run from the test: the value is there as soon as the
  // call returns.
  consolecapture::CaptureStderr([&] { M_FirstLoadConfig(); });
  EXPECT_STREQ(cfg_plain.string, "from file");
  EXPECT_EQ(gameconfig_loaded, 1);
}

TEST_F(Config, LoadAndChangeConfig) {
  EXPECT_EQ(Run("loadconfig"), "loadconfig <filename[.cfg]> : load config from a file\n");
  EXPECT_EQ(Run("changeconfig"), "changeconfig <filename[.cfg]> : save current config and load another\n");

  WriteAll(dir / "second.cfg", "cfg_plain second\n");
  // The extension is forced to .cfg, so asking for second.txt loads second.cfg, which also becomes
  // the current file.
  const std::string out = Run("loadconfig " + (dir / "second.txt").string());
  EXPECT_EQ(out, "executing " + (dir / "second.cfg").string() + "\n");
  EXPECT_STREQ(cfg_plain.string, "second");
  EXPECT_STREQ(configfile, (dir / "second.cfg").c_str());

  // changeconfig saves the current settings first, then loads the other.
  CV_Set(&cfg_plain, "changed");
  WriteAll(dir / "third.cfg", "cfg_plain third\n");
  // The order matters: "changed" must be in second.cfg before third.cfg overwrites the variable
  // and becomes the current file.
  Run("changeconfig " + (dir / "third").string());
  EXPECT_NE(ReadAll(dir / "second.cfg").find("cfg_plain \"changed\"\n"), std::string::npos);
  EXPECT_STREQ(cfg_plain.string, "third");
  EXPECT_STREQ(configfile, (dir / "third.cfg").c_str());
}

TEST_F(Config, AConfigThatLoadsItselfTwiceEnds) {
  const fs::path path = dir / "self.cfg";
  // Each load starts two more of the same file, so without a nesting limit it would never finish.
  // The line that sets cfg_plain comes first and takes effect before the limit is reached.
  WriteAll(path, "cfg_plain again\nloadconfig \"" + path.string() + "\"\nloadconfig \"" + path.string() + "\"\n");
  const std::string out = Run("loadconfig " + path.string());
  EXPECT_NE(out.find("nested too deeply"), std::string::npos);
  EXPECT_STREQ(cfg_plain.string, "again");
}

TEST(FileNames, Extensions) {
  struct Case {
    const char *path;
    const char *defaulted;
    const char *forced;
  };
  // Only a dot after the last slash starts an extension, and a dot that begins the name does not.
  // Thus "a.b/c" and ".hidden" get .cfg added in both columns, while "archive.tar.gz" loses only
  // ".gz" when the extension is forced.
  const Case cases[] = {
      {"a/b.c", "a/b.c", "a/b.cfg"},
      {"a.b/c", "a.b/c.cfg", "a.b/c.cfg"},
      {"game.txt", "game.txt", "game.cfg"},
      {"dir.d/game", "dir.d/game.cfg", "dir.d/game.cfg"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar.cfg"},
      {".hidden", ".hidden.cfg", ".hidden.cfg"},
      {"", ".cfg", ".cfg"},
  };
  for (const Case &c : cases) {
    // Both functions change the path in place, so the buffer needs room for the added extension
    // and the terminator.
    char buf[64];
    std::strcpy(buf, c.path);
    FIL_DefaultExtension(buf, ".cfg");
    EXPECT_STREQ(buf, c.defaulted) << c.path;
    std::strcpy(buf, c.path);
    FIL_ForceExtension(buf, ".cfg");
    EXPECT_STREQ(buf, c.forced) << c.path;
  }
  EXPECT_TRUE(FIL_CheckExtension("a.b"));
  // FIL_CheckExtension is less strict than the two functions above: a dot in the directory part is
  // enough for it. A dot at the very start does not count.
  EXPECT_TRUE(FIL_CheckExtension("dir.d/game"));
  EXPECT_FALSE(FIL_CheckExtension(".cfg"));
  EXPECT_FALSE(FIL_CheckExtension(""));
}

class WholeFiles : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qvr2_files_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(WholeFiles, ReadingHandsOverAZoneBlockWithATerminator) {
  const fs::path path = dir / "data";
  // The explicit length keeps the zero byte inside the content, so a reader that stops at a zero
  // would be noticed.
  const std::string content("a\0b\xff", 4);
  ASSERT_TRUE(FIL_WriteFile(path.c_str(), content.data(), content.size()));

  // Starts as a non-null value that is never dereferenced. In the failure cases below, this shows
  // that the function itself sets the pointer to null.
  UINT8 *buf = reinterpret_cast<UINT8 *>(1);
  ASSERT_EQ(FIL_ReadFileTag(path.c_str(), &buf, ZT_STATIC), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 4), content);
  // The terminator comes after the content and is not part of the returned size: 4 is returned and
  // a fifth byte is 0. The block belongs to the caller, who frees it with Z_Free.
  EXPECT_EQ(buf[4], 0);
  Z_Free(buf);

  WriteAll(dir / "empty", "");
  EXPECT_EQ(FIL_ReadFileTag((dir / "empty").c_str(), &buf, ZT_STATIC), 0u);
  // An empty file and a failed read both return 0. Only the pointer tells them apart: a block for
  // the empty file, null for the failure.
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(buf[0], 0);
  Z_Free(buf);

  for (const fs::path &bad : {dir / "missing", dir}) {
    buf = reinterpret_cast<UINT8 *>(1);
    EXPECT_EQ(FIL_ReadFileTag(bad.c_str(), &buf, ZT_STATIC), 0u) << bad;
    EXPECT_EQ(buf, nullptr) << bad;
  }
}

TEST_F(WholeFiles, WritingReplacesWholeOrNotAtAll) {
  const fs::path path = dir / "out.dat";
  // The old content is longer than the new, so bytes left over from it would show in the
  // comparison.
  WriteAll(path, "old and longer content");
  ASSERT_TRUE(FIL_WriteFile(path.c_str(), "new", 3));
  EXPECT_EQ(ReadAll(path), "new");
  ASSERT_TRUE(FIL_WriteFile(path.c_str(), "", 0));
  EXPECT_EQ(ReadAll(path), "");

  fs::create_directory(dir / "adir");
  EXPECT_FALSE(FIL_WriteFile((dir / "adir").c_str(), "x", 1));
  EXPECT_FALSE(FIL_WriteFile((dir / "none" / "x").c_str(), "x", 1));
  // Neither failed write leaves a temporary file or creates the missing directory "none".
  EXPECT_EQ(DirEntries(dir), (std::vector<std::string>{"adir", "out.dat"}));

  EXPECT_TRUE(FIL_FileExists(path.c_str()));
  EXPECT_TRUE(FIL_ReadFileOK(path.c_str()));
  EXPECT_TRUE(FIL_WriteFileOK(path.c_str()));
  EXPECT_TRUE(FIL_FileOK(path.c_str()));
  EXPECT_FALSE(FIL_FileExists((dir / "none").c_str()));
  EXPECT_FALSE(FIL_ReadFileOK((dir / "none").c_str()));
}

}  // namespace
