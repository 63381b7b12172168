// Command-line lookup, response files, "+" commands and the file search.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "filesrch.h"
#include "m_argv.h"
#include "md5.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// A scratch directory removed at the end of the test.
class TempDir {
 public:
  // Suite name, test name and process id together keep the directory separate for each test, even
  // when several test programs run at once.
  TempDir() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            (std::string("qvr2_argv_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(::getpid()));
    // Clears what a run that ended early under the same process id may have left, so the test
    // starts from an empty directory.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Removal deletes symbolic links themselves and does not follow them, so the looping links made
  // by one of the tests do no harm here.
  ~TempDir() { fs::remove_all(path_); }
  const fs::path &path() const { return path_; }

  fs::path Write(const std::string &relative, const std::string &content) const {
    const fs::path file = path_ / relative;
    // Lets a caller write "level1/level2/data.wad" in one call, with the directories made on the
    // way.
    fs::create_directories(file.parent_path());
    // Binary mode keeps line ends and high bytes exactly as given. The stream is a temporary, so
    // the file is flushed and closed before the path is returned.
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  fs::path path_;
};

// Installs a command line for one test and restores the old one after it.
class CommandLine : public ::testing::Test {
 protected:
  void TearDown() override {
    // Puts back the pointers themselves, because M_FindResponseFile may have pointed myargv at an
    // array other than the one from Set.
    myargc = savedargc_;
    myargv = savedargv_;
  }

  void Set(const Words &words) {
    // The strings must be in place before any pointer to them is taken, since changing the vector
    // could move them. The pointers then hold until the next Set or the end of the test.
    storage_ = words;
    pointers_.clear();
    for (auto &w : storage_) pointers_.push_back(w.data());
    // Ends the array with a null pointer, as main's argv does. It is not counted in myargc, which
    // is taken from the strings.
    pointers_.push_back(nullptr);
    myargc = static_cast<INT32>(storage_.size());
    myargv = pointers_.data();
  }

  static Words Current() {
    // Copies the words, so the result outlives a later change of the command line.
    Words out;
    for (INT32 i = 0; i < myargc; i++) out.emplace_back(myargv[i]);
    return out;
  }

 private:
  // Both are read when the fixture is constructed, which happens anew for each test and before its
  // first Set.
  INT32 savedargc_ = myargc;
  char **savedargv_ = myargv;
  Words storage_;
  std::vector<char *> pointers_;
};

// Words taken with M_GetNextParm after finding the option.
Words WordsOf(const char *option) {
  Words out;
  // M_CheckParm also sets the position from which M_GetNextParm goes on, so the lookup has to come
  // first. The loop ends at the null pointer returned at the next option or at the end of the
  // line.
  if (!M_CheckParm(option)) return out;
  while (const char *w = M_GetNextParm()) out.emplace_back(w);
  return out;
}

using CheckParm = CommandLine;

TEST_F(CheckParm, FindsOptionsIgnoringCase) {
  Set({"qvr2", "-FILE", "a.wad", "-warp", "5"});
  // Position 0 means "not found". The program name stands at index 0 and is therefore never
  // reported, while a plain word such as "5" is found like an option.
  const struct {
    const char *option;
    INT32 position;
  } cases[] = {{"-file", 1}, {"-File", 1}, {"-WARP", 3}, {"-nosound", 0}, {"qvr2", 0}, {"5", 4}};
  for (const auto &c : cases) EXPECT_EQ(M_CheckParm(c.option), c.position) << c.option;
}

TEST_F(CheckParm, NeedsTwoArguments) {
  Set({"-file"});
  EXPECT_EQ(M_CheckParm("-file"), 0);
  EXPECT_FALSE(M_IsNextParm());
}

TEST_F(CheckParm, NextWordsStopAtTheNextOption) {
  // A word starting with "-" or "+" ends the list, and so does the end of the line. An option
  // followed directly by another one has no words.
  const struct {
    Words line;
    const char *option;
    Words words;
  } cases[] = {
      {{"qvr2", "-file", "a.wad", "-warp", "5"}, "-file", {"a.wad"}},
      {{"qvr2", "-file", "a.wad", "b.kdf", "c.lua"}, "-file", {"a.wad", "b.kdf", "c.lua"}},
      {{"qvr2", "-file", "a.wad", "+map", "MAP01"}, "-file", {"a.wad"}},
      {{"qvr2", "-warp", "-file", "a.wad"}, "-warp", {}},
      {{"qvr2", "-file"}, "-file", {}},
      {{"qvr2", "-file", "a.wad"}, "-missing", {}},
  };
  for (const auto &c : cases) {
    Set(c.line);
    EXPECT_EQ(WordsOf(c.option), c.words) << c.option << " of " << ::testing::PrintToString(c.line);
  }
}

TEST_F(CheckParm, FailedLookupForgetsThePosition) {
  Set({"qvr2", "-file", "a.wad"});
  // Sets a position first, so that the failed lookup below has something to forget. Without that,
  // M_GetNextParm would go on handing out the words of "-file".
  ASSERT_EQ(M_CheckParm("-file"), 1);
  EXPECT_TRUE(M_IsNextParm());
  EXPECT_EQ(M_CheckParm("-nothing"), 0);
  EXPECT_FALSE(M_IsNextParm());
  EXPECT_EQ(M_GetNextParm(), nullptr);
}

class ResponseFile : public CommandLine {
 protected:
  // Runs the response file with the given text between the given arguments
  // and returns the resulting command line.
  Words Expand(const std::string &text, const Words &before = {}, const Words &after = {}) {
    const fs::path file = dir_.Write("args.rsp", text);
    Words line = {"qvr2"};
    line.insert(line.end(), before.begin(), before.end());
    line.push_back("@" + file.string());
    line.insert(line.end(), after.begin(), after.end());
    // The line is now the program name, the words before, the "@" word and the words after.
    // M_FindResponseFile works on the globals, so the result is read back from them.
    Set(line);
    M_FindResponseFile();
    return Current();
  }

  TempDir dir_;
};

TEST_F(ResponseFile, SplitsWords) {
  // A quote opens a quoted word only at the word's start; inside a word it is an ordinary
  // character. The closing quote ends the word even without a blank, so "a"b gives two words, and
  // empty quotes give an empty one. The high bytes are negative where char is signed and must
  // still not pass for blanks.
  const struct {
    const char *what;
    std::string text;
    Words words;
  } cases[] = {
      {"empty file", "", {}},
      {"only blanks", " \r\n\t ", {}},
      {"blanks of every kind", "a b\tc\r\nd\n", {"a", "b", "c", "d"}},
      {"quoted blank", "-file \"my file.wad\" -warp 3", {"-file", "my file.wad", "-warp", "3"}},
      {"quote left open", "\"to the end of", {"to the end of"}},
      {"empty quotes", "\"\" x", {"", "x"}},
      {"quote inside a word", "abc\"def ghi", {"abc\"def", "ghi"}},
      {"word right after quotes", "\"a\"b", {"a", "b"}},
      {"bytes above 127", "caf\xc3\xa9 \xff", {"caf\xc3\xa9", "\xff"}},
      {"leading blanks", "   -warp 3", {"-warp", "3"}},
      {"no final newline", "last", {"last"}},
  };
  for (const auto &c : cases) {
    // The program name stays in front of whatever the file supplies.
    Words want = {"qvr2"};
    want.insert(want.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Expand(c.text), want) << c.what;
  }
}

TEST_F(ResponseFile, ReplacesArgumentsBeforeAndKeepsThoseAfter) {
  EXPECT_EQ(Expand("-file \"a b.wad\" -warp 3", {"-before", "x"}, {"-after", "y"}),
            (Words{"qvr2", "-file", "a b.wad", "-warp", "3", "-after", "y"}));
  // The new command line is what the option lookup sees.
  EXPECT_EQ(M_CheckParm("-before"), 0);
  EXPECT_EQ(WordsOf("-file"), Words{"a b.wad"});
}

TEST_F(ResponseFile, OnlyTheFirstAtArgumentIsRead) {
  // No file called "second" is written, so an attempt to read it would end the program, as a
  // missing response file is fatal.
  EXPECT_EQ(Expand("-one", {}, {"@second", "-two"}), (Words{"qvr2", "-one", "@second", "-two"}));
}

TEST_F(ResponseFile, LineWithoutOneIsLeftAlone) {
  for (const Words &line : {Words{"qvr2"}, Words{"qvr2", "-file", "a.wad"}}) {
    Set(line);
    char **before = myargv;
    M_FindResponseFile();
    // Compares the pointer as well as the words: the array must not even be replaced by an equal
    // copy.
    EXPECT_EQ(myargv, before);
    EXPECT_EQ(Current(), line);
  }
}

TEST_F(ResponseFile, LogHidesThePassword) {
  Words got;
  // The option is in capitals to show that it is recognised in any case. The password must reach
  // the command line unchanged and be absent only from the log.
  const std::string log = consolecapture::CaptureStderr([&] { got = Expand("-server -PASSWORD hunter2 -room 3"); });

  EXPECT_EQ(got, (Words{"qvr2", "-server", "-PASSWORD", "hunter2", "-room", "3"}));
  EXPECT_NE(log.find("Found response file "), std::string::npos) << log;
  // The count of 6 includes the program name, although the list itself starts with "-server".
  EXPECT_NE(log.find("6 command-line args:\n-server\n-PASSWORD\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n-room\n3\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
}

// Accepts any non-zero exit code and also death by a signal, so the test does not depend on how
// the fatal error ends the process.
bool ExitedWithFailure(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

TEST_F(ResponseFile, MissingFileIsFatal) {
  // In this style the child runs the test program afresh, up to the statement under test. It
  // therefore makes a scratch directory with its own process id, which is why the pattern below
  // leaves the directory open.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Set({"qvr2", "@" + (dir_.path() / "absent.rsp").string()});
  EXPECT_EXIT(M_FindResponseFile(), ExitedWithFailure, "Response file .*absent\\.rsp not found");
}

class SpecialParameters : public CommandLine {
 protected:
  void SetUp() override {
    // COM_Init runs once per process, however many tests use this fixture.
    static bool ready = false;
    if (!ready) {
      COM_Init();
      ready = true;
    }
    ASSERT_NE(com_text.data, nullptr);
    // The command buffer is shared by the whole process, so text from earlier use has to go before
    // a test looks at it.
    VS_Clear(&com_text);
  }
  void TearDown() override {
    VS_Clear(&com_text);
    CommandLine::TearDown();
  }

  static std::string Queued() { return std::string(com_text.data, com_text.cursize); }
};

TEST_F(SpecialParameters, BecomeQuotedConsoleLines) {
  // Each "+" word starts a console line, and the words up to the next option are joined with
  // blanks inside one pair of quotes. Without such words there are no quotes, a lone "+" gives an
  // empty line, and "-" options with their words are left out.
  const struct {
    Words line;
    std::string queued;
  } cases[] = {
      {{"qvr2", "+map", "MAP01", "+skin", "x"}, "map \"MAP01\"\nskin \"x\"\n"},
      {{"qvr2", "+say", "hello", "there", "world"}, "say \"hello there world\"\n"},
      {{"qvr2", "+map"}, "map\n"},
      {{"qvr2", "+map", "-warp", "3", "+quit"}, "map\nquit\n"},
      {{"qvr2", "-file", "a.wad", "+exec", "b.cfg", "-nosound"}, "exec \"b.cfg\"\n"},
      {{"qvr2", "loose", "+"}, "\n"},
      {{"qvr2", "-file", "a.wad"}, ""},
      {{"+map"}, ""},  // fewer than two arguments
  };
  for (const auto &c : cases) {
    // Without this the lines of the previous case would still stand in front of the new ones.
    VS_Clear(&com_text);
    Set(c.line);
    M_PushSpecialParameters();
    EXPECT_EQ(Queued(), c.queued) << ::testing::PrintToString(c.line);
  }
}

// The file search over a small tree:
//   root/other.txt
//   root/Data.WAD                       ("old data")
//   root/level1/level2/data.wad         ("new data")
//   root/deep/l1/l2/l3/target.bin
class FileSearch : public ::testing::Test {
 protected:
  // The two copies differ in the case of their names, their content and their depth, so that
  // digest and depth can each decide which one is found.
  void SetUp() override {
    dir_.Write("other.txt", "other");
    dir_.Write("Data.WAD", "old data");
    dir_.Write("level1/level2/data.wad", "new data");
    dir_.Write("deep/l1/l2/l3/target.bin", "target");
  }

  static std::vector<UINT8> Digest(const std::string &content) {
    std::vector<UINT8> digest(MD5_DIGEST_SIZE);
    md5_buffer(content.data(), content.size(), digest.data());
    return digest;
  }

  std::string root() const { return dir_.path().string(); }

  TempDir dir_;
};

TEST_F(FileSearch, DigestDecidesBetweenCopies) {
  const auto newdigest = Digest("new data");
  const auto olddigest = Digest("old data");
  const auto nodigest = Digest("matches nothing");
  // The start directory counts as level 1, so level2 is level 3: depth 3 reaches the new copy and
  // depth 2 does not. FS_MD5SUMBAD means that a file of the right name was seen but none with the
  // right content, as opposed to no such file at all.
  const struct {
    const std::vector<UINT8> *digest;
    int depth;
    filestatus_t status;
    std::string path;  // relative to the root when found
  } cases[] = {
      {&newdigest, 10, FS_FOUND, "level1/level2/data.wad"},
      {&newdigest, 3, FS_FOUND, "level1/level2/data.wad"},
      {&newdigest, 2, FS_MD5SUMBAD, ""},  // level2 is beyond reach; only the old copy is seen
      {&olddigest, 10, FS_FOUND, "Data.WAD"},
      {&nodigest, 10, FS_MD5SUMBAD, ""},
  };
  for (const auto &c : cases) {
    // The buffer carries the wanted name in and the path out, so it is set again for each case. If
    // nothing fits, it must come back unchanged.
    char name[1024] = "DATA.wad";
    EXPECT_EQ(filesearch(name, root().c_str(), c.digest->data(), true, c.depth), c.status) << c.depth;
    if (c.status == FS_FOUND)
      EXPECT_EQ(fs::path(name), dir_.path() / c.path);
    else
      EXPECT_STREQ(name, "DATA.wad");
  }
}

TEST_F(FileSearch, DepthCountsTheStartDirectory) {
  // Counting from the root as 1, the directories deep, l1, l2 and l3 are levels 2 to 5, so depth 5
  // is the first that reaches target.bin. Depth 0 searches nothing.
  const struct {
    int depth;
    filestatus_t status;
  } cases[] = {{0, FS_NOTFOUND}, {1, FS_NOTFOUND}, {4, FS_NOTFOUND}, {5, FS_FOUND}, {20, FS_FOUND}};
  for (const auto &c : cases) {
    char name[1024] = "target.bin";
    EXPECT_EQ(filesearch(name, root().c_str(), nullptr, false, c.depth), c.status) << c.depth;
  }
}

TEST_F(FileSearch, NameWithoutPathIsTheEntrysOwnSpelling) {
  char name[64] = "OTHER.TXT";
  EXPECT_EQ(filesearch(name, root().c_str(), nullptr, false, 10), FS_FOUND);
  EXPECT_STREQ(name, "other.txt");

  char full[1024] = "other.TXT";
  // A slash at the end of the start directory must not be doubled in the resulting path.
  const std::string withslash = root() + "/";
  EXPECT_EQ(filesearch(full, withslash.c_str(), nullptr, true, 1), FS_FOUND);
  EXPECT_EQ(std::string(full), root() + "/other.txt");
}

TEST_F(FileSearch, NothingToFind) {
  char name[64] = "absent.wad";
  EXPECT_EQ(filesearch(name, root().c_str(), nullptr, true, 10), FS_NOTFOUND);
  EXPECT_STREQ(name, "absent.wad");
  // A start directory that does not exist counts as nothing found and is no error of its own.
  const std::string missing = root() + "/no/such/dir";
  EXPECT_EQ(filesearch(name, missing.c_str(), nullptr, true, 10), FS_NOTFOUND);
}

// A link to a directory is not entered (it could lead anywhere, or round
// in a circle); a link to a file is the file; a pipe of the name is never
// opened, since reading it could wait for ever.
TEST_F(FileSearch, LinksToDirectoriesAndPipesAreNotFollowed) {
  // This directory lies beside the one searched and not below it, so linked.wad can be reached
  // only through the link.
  dir_.Write("outside/linked.wad", "linked");
  const fs::path inside = dir_.path() / "inside";
  fs::create_directories(inside);
  fs::create_directory_symlink(dir_.path() / "outside", inside / "dirlink");
  fs::create_directory_symlink(inside, inside / "loop");
  fs::create_symlink(dir_.path() / "outside" / "linked.wad", inside / "filelink.wad");
  ASSERT_EQ(mkfifo((inside / "pipe.wad").c_str(), 0600), 0);

  char name[1024] = "linked.wad";
  EXPECT_EQ(filesearch(name, inside.c_str(), nullptr, true, 10), FS_NOTFOUND);
  char file[1024] = "filelink.wad";
  EXPECT_EQ(filesearch(file, inside.c_str(), nullptr, true, 10), FS_FOUND);
  EXPECT_EQ(fs::path(file), inside / "filelink.wad");
  char pipe[1024] = "pipe.wad";
  // The digest makes reading the content necessary for a match, and nothing ever writes to this
  // pipe. FS_NOTFOUND instead of FS_MD5SUMBAD shows that it was not even counted as a file of that
  // name.
  const auto digest = Digest("anything");
  EXPECT_EQ(filesearch(pipe, inside.c_str(), digest.data(), true, 10), FS_NOTFOUND);
}

TEST_F(FileSearch, PathLongerThanTheCallersBufferIsPassedOver) {
  // "target.bin" and its closing zero take 11 of the 16 bytes, while the scratch directory's name
  // alone is already longer than the buffer.
  char small[16] = "target.bin";
  consolecapture::CaptureStderr([&] { EXPECT_EQ(filesearch(small, root().c_str(), nullptr, true, 10), FS_NOTFOUND); });
  EXPECT_STREQ(small, "target.bin");

  // Without the path, the entry's name fits.
  EXPECT_EQ(filesearch(small, root().c_str(), nullptr, false, 10), FS_FOUND);
  EXPECT_STREQ(small, "target.bin");
}

}  // namespace
