// The system layer: tic clock, exit functions, the two ways out, signals,
// output, environment, disk space, data-directory search and key draining.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "filesrch.h"
#include "i_system.h"
#include "m_argv.h"
#include "sdl/i_datadir.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Sets or unsets environment variables for one test and restores them after.
class ScopedEnv {
 public:
  // Entries are restored newest first, so a name saved twice ends with its oldest value. In
  // LocateWad, HOME may be set in SetUp and again in a test: the undo writes the emptyhome path
  // first and the real value last.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  void Set(const std::string &name, const std::string &value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string &name) {
    Save(name);
    unsetenv(name.c_str());
  }

 private:
  // The old value is copied into a string because a later setenv may invalidate the pointer from
  // getenv. An unset variable is kept as nullopt, apart from one set to empty text, so that the
  // destructor unsets it again.
  void Save(const std::string &name) {
    const char *old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh directory under the system's temporary directory, removed after.
class TempDir {
 public:
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
  // The pointer it returns leads into that string, and path_ takes its own copy before the string
  // is destroyed.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qvr2sysXXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path &path() const { return path_; }
  // Missing parent directories are created first, so a test can name a nested file directly. The
  // stream is a temporary, so the file is written and closed by the time its full path is
  // returned.
  fs::path Touch(const fs::path &relative) const {
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "IWAD";
    return file;
  }

 private:
  fs::path path_;
};

// A file that can't be opened gives the same empty string as an empty file.
std::string ReadFile(const fs::path &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- Tic clock ----

UINT32 fake_ms = 0;
UINT32 FakeClock() { return fake_ms; }

// The fixture puts FakeClock in place before each test, so a test moves time by writing fake_ms
// and never has to wait.
class TicClock : public ::testing::Test {
 protected:
  void SetUp() override { I_SetMillisecondClock(FakeClock); }
  void TearDown() override { I_SetMillisecondClock(nullptr); }
};

// Tics are the elapsed milliseconds times 35, divided by 1000 and rounded down: 999 ms gives 34965
// / 1000 = 34. In the wrap row, the unsigned difference from 0xFFFFFE0C to 0x1F4 is 500 + 500 =
// 1000 ms, hence 35. In the last row 122713352 * 35 is 4294967320, which leaves 24 in 32 bits and
// so 0 tics.
TEST_F(TicClock, CountsThirtyFivePerSecondFromTheFirstCall) {
  struct Case {
    UINT32 first_ms;
    UINT32 later_ms;
    tic_t tics;
  };
  const Case cases[] = {
      {5000, 5000, 0},
      {5000, 5999, 34},
      {5000, 6000, 35},
      {5000, 15000, 350},
      {0, 1000, 35},                        // a clock reading 0 at the first call
      {0xFFFFFE0Cu, 0x000001F4u, 35},       // across the clock's own wrap
      {0, 122713352u, 0},                   // the product wraps after about 34 hours
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first_ms << " -> " << c.later_ms);
    // Installing the clock again has to forget the previous row's base, because each row expects
    // its own first reading to count as tic 0.
    I_SetMillisecondClock(FakeClock);
    fake_ms = c.first_ms;
    EXPECT_EQ(I_GetTime(), 0u);
    fake_ms = c.later_ms;
    EXPECT_EQ(I_GetTime(), c.tics);
  }
}

// With the base at 1000 ms, 3000 gives 2000 ms or 70 tics, and 4000 gives 3000 ms or 105. Were
// each call to move the base, the repeated call would give 0 and the last one 35.
TEST_F(TicClock, OnlyTheFirstCallFixesTheBase) {
  fake_ms = 1000;
  // The result is ignored; the call is made to fix the base at 1000 ms.
  I_GetTime();
  fake_ms = 3000;
  EXPECT_EQ(I_GetTime(), 70u);
  EXPECT_EQ(I_GetTime(), 70u);
  fake_ms = 4000;
  EXPECT_EQ(I_GetTime(), 105u);
}

// Only a lower bound is checked, since a loaded system may wake the program late. The old setting
// goes back before the expectation, so later tests see it whatever the outcome.
TEST(Sleep, WaitsTheConfiguredMilliseconds) {
  const INT32 old = cv_sleep.value;
  cv_sleep.value = 20;
  const auto start = std::chrono::steady_clock::now();
  I_Sleep();
  const auto waited = std::chrono::steady_clock::now() - start;
  cv_sleep.value = old;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
}

// ---- Exit functions ----

std::vector<int> exit_calls;
// Exit functions take no arguments, so the number is built into the function itself. Each N gives
// a separate function address, which lets I_RemoveExitFunc pick out one of them.
template <int N>
void Record() {
  exit_calls.push_back(N);
}

template <int... N>
constexpr void (*recorders[])() = {Record<N>...};
// Entry i is Record<i>. There are 17 entries, one more than the table of 16 can hold, so the
// overflow test has a function left to offer.
constexpr auto &RECORDERS = recorders<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>;

// Registered functions stay in the table after a shutdown, so TearDown removes each recorder,
// whether or not the test added it. Without that, leftovers would take up slots and show up in the
// next test's calls.
class ExitFunctions : public ::testing::Test {
 protected:
  void SetUp() override { exit_calls.clear(); }
  void TearDown() override {
    for (auto func : RECORDERS) I_RemoveExitFunc(func);
  }
  // Clearing first means the result holds the calls of this one pass, even when a test runs
  // shutdown several times.
  std::vector<int> RunShutdown() {
    exit_calls.clear();
    I_ShutdownSystem();
    return exit_calls;
  }
};

// The second pass gives the same list, so a shutdown neither empties the table nor changes its
// order.
TEST_F(ExitFunctions, RunLastAddedFirstAndStayRegistered) {
  I_AddExitFunc(Record<1>);
  I_AddExitFunc(Record<2>);
  I_AddExitFunc(Record<3>);
  EXPECT_EQ(RunShutdown(), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(RunShutdown(), (std::vector<int>{3, 2, 1}));
}

// Slots 0 to 15 are filled, and running from the last slot gives 15 first and 0 last. Had the
// extra function replaced the last one, the first call would be 16.
TEST_F(ExitFunctions, AFullTableDropsTheSeventeenth) {
  for (int i = 0; i < MAX_QUIT_FUNCS; i++) I_AddExitFunc(RECORDERS[i]);
  I_AddExitFunc(Record<16>);
  const std::vector<int> calls = RunShutdown();
  ASSERT_EQ(calls.size(), 16u);
  EXPECT_EQ(calls.front(), 15);
  EXPECT_EQ(calls.back(), 0);
}

// With 1 removed, the table holds 2, 3 and then 4, which runs as 4, 3, 2. Leaving a hole in the
// first slot and filling it with 4 would run 3, 2, 4 instead.
TEST_F(ExitFunctions, RemovalMovesLaterSlotsForward) {
  I_AddExitFunc(Record<1>);
  I_AddExitFunc(Record<2>);
  I_AddExitFunc(Record<3>);
  I_RemoveExitFunc(Record<9>);  // not in the table: nothing changes
  EXPECT_EQ(RunShutdown(), (std::vector<int>{3, 2, 1}));

  I_RemoveExitFunc(Record<1>);
  // The freed slot is the last one, so a new function runs first.
  I_AddExitFunc(Record<4>);
  EXPECT_EQ(RunShutdown(), (std::vector<int>{4, 3, 2}));
}

TEST_F(ExitFunctions, ShutdownClosesTheLog) {
  logstream = std::tmpfile();
  ASSERT_NE(logstream, nullptr);
  I_ShutdownSystem();
  EXPECT_EQ(logstream, nullptr);
}

// ---- Ways out ----

void SayExitFunctionRan() { std::fputs("exit function ran\n", stderr); }
// "Later" means the order of running: the tests add this function first, so it runs after
// FailDuringShutdown.
void SayLaterExitFunctionRan() { std::fputs("earlier-added exit function ran\n", stderr); }
// Calls I_Error from inside a shutdown that is already under way. Tests add it last so that it
// runs first, with another exit function still waiting.
void FailDuringShutdown() { I_Error("second failure"); }

using SystemDeathTest = ExitFunctions;

// EXPECT_EXIT runs its block in a child process, so the exit function added there never enters
// this process's table. The pattern fixes the order: the message comes first, then the exit
// function's line, with any other output allowed between them.
TEST_F(SystemDeathTest, ErrorReportsThenShutsDownAndFails) {
  EXPECT_EXIT(
      {
        I_AddExitFunc(SayExitFunctionRan);
        I_Error("QVR2.WAD not found in %s (%d)", "/nowhere", 42);
      },
      ::testing::ExitedWithCode(255),
      "Critical Error: QVR2.WAD not found in /nowhere \\(42\\)\n(.|\n)*exit function ran");
}

// The format ends in a newline of its own, and the log must still hold just one after the message.
// The earlier line must survive as well, so the error is added to the open log and doesn't replace
// it.
TEST_F(SystemDeathTest, ErrorMessageReachesTheLog) {
  TempDir dir;
  const fs::path log = dir.path() / "qvr2log.txt";
  EXPECT_EXIT(
      {
        logstream = std::fopen(log.c_str(), "a");
        I_OutputMsg("before the error\n");
        I_Error("Bad lump %s\n", "MAP01");
      },
      ::testing::ExitedWithCode(255), "Critical Error: Bad lump MAP01");
  // The child writes the log and this process reads it from disk after the child has ended, so the
  // text must have been flushed on the way out.
  EXPECT_EQ(ReadFile(log), "before the error\nCritical Error: Bad lump MAP01\n");
}

// Exit functions stay registered, so a nested I_Error that began the shutdown afresh would call
// FailDuringShutdown again without end. The second error has to carry on from where the first
// shutdown stood.
TEST_F(SystemDeathTest, AnErrorDuringShutdownFinishesTheRemainingSteps) {
  // Exit functions run last added first: the failing one runs, then the
  // earlier-added one must still run, and the program still ends.
  EXPECT_EXIT(
      {
        I_AddExitFunc(SayLaterExitFunctionRan);
        I_AddExitFunc(FailDuringShutdown);
        I_Error("first failure");
      },
      ::testing::ExitedWithCode(255),
      "Critical Error: first failure\n(.|\n)*Critical Error: second failure\n(.|\n)*"
      "earlier-added exit function ran");
}

TEST_F(SystemDeathTest, QuitShutsDownAndSucceeds) {
  EXPECT_EXIT(
      {
        I_AddExitFunc(SayExitFunctionRan);
        I_Quit();
      },
      ::testing::ExitedWithCode(0), "exit function ran");
}

// The end text needs both the lump and the absence of -noendtxt. The three rows are no lump, a
// lump with the option, and a lump without it; only the last may write to standard output.
TEST_F(SystemDeathTest, QuitShowsTheEndTextOnlyWhenThereIsOneAndItIsWanted) {
  static char program[] = "qvr2", noendtxt[] = "-noendtxt";
  // Both words are always in the array; argc decides whether the second one counts. With argc 1
  // the option is out of sight.
  static char *args[] = {program, noendtxt, nullptr};
  TempDir dir;
  const fs::path wad = dir.path() / "end.wad";
  wadwriter::WadWriter writer;
  ASSERT_TRUE(writer.add("ENDTEXT", std::string(4000, ' ')));
  ASSERT_TRUE(writer.write(wad.string()));
  const fs::path out = dir.path() / "stdout.txt";

  struct Case {
    bool lump;
    INT32 argc;  // 2 gives -noendtxt
    bool shown;
  };
  for (const Case c : {Case{false, 1, false}, Case{true, 2, false}, Case{true, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << "lump " << c.lump << ", argc " << c.argc);
    // Loading the WAD and redirecting stdout happen in the child, so neither carries over to the
    // next row. A failed setup step aborts, which ends the child by a signal and can't pass for
    // exit code 0.
    EXPECT_EXIT(
        {
          myargc = c.argc;
          myargv = args;
          if (c.lump && W_LoadWadFile(wad.c_str()) == LUMP_ABSENT) std::abort();
          if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::abort();
          I_Quit();
        },
        ::testing::ExitedWithCode(0), "");
    // Each child opens the file with "w", which empties it, so the text read here comes from this
    // row alone.
    const std::string text = ReadFile(out);
    if (c.shown) {
      EXPECT_TRUE(text.starts_with("\r")) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

// A quit starts out as a success, but an error raised by an exit function turns the exit code into
// 255. The functions still waiting run all the same.
TEST_F(SystemDeathTest, AnErrorDuringQuitEndsAsAFailure) {
  EXPECT_EXIT(
      {
        I_AddExitFunc(SayLaterExitFunctionRan);
        I_AddExitFunc(FailDuringShutdown);
        I_Quit();
      },
      ::testing::ExitedWithCode(255),
      "Critical Error: second failure\n(.|\n)*earlier-added exit function ran");
}

// ---- Signals ----

class QuitSignal : public ExitFunctions {
 protected:
  // NoSignalNoQuit calls I_StartupKeyboard in the test process itself. Putting the default actions
  // back lets an interrupt stop the test program in the usual way afterwards.
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ExitFunctions::TearDown();
  }
};

// I_CheckQuitSignal is called here without a child process, so a wrong quit would end the whole
// test program.
TEST_F(QuitSignal, NoSignalNoQuit) {
  I_StartupKeyboard();
  EXPECT_FALSE(I_QuitSignalPending());
  I_CheckQuitSignal();  // returns
}

// raise returns once the handler has run, and the handler only leaves a mark: the program goes on,
// sees the pending signal and quits with code 0 at the check. Should the check return, abort makes
// the child fail.
TEST_F(QuitSignal, ASignalQuitsInOrderAtTheNextCheck) {
  for (int signum : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signum);
    EXPECT_EXIT(
        {
          I_AddExitFunc(SayExitFunctionRan);
          I_StartupKeyboard();
          std::raise(signum);
          if (I_QuitSignalPending()) std::fputs("still running after the signal\n", stderr);
          I_CheckQuitSignal();
          std::fputs("not quit\n", stderr);
          std::abort();
        },
        ::testing::ExitedWithCode(0), "still running after the signal\n(.|\n)*exit function ran");
  }
}

// No check is made between the two signals, so the second must end the program by itself. Death by
// SIGTERM also tells this apart from the abort below, which would be SIGABRT.
TEST_F(QuitSignal, ASecondSignalStopsAtOnce) {
  EXPECT_EXIT(
      {
        I_StartupKeyboard();
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::abort();
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// ---- Output ----

TEST(OutputMsg, WritesToTheLogAndStandardError) {
  struct Case {
    INT32 framebuffer;
    bool to_stderr;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.framebuffer);
    logstream = std::tmpfile();
    ASSERT_NE(logstream, nullptr);
    framebuffer = c.framebuffer;
    const std::string err = consolecapture::CaptureStderr([&] { I_OutputMsg("%s %d\n", "tics", 35); });
    framebuffer = 0;

    EXPECT_EQ(err, c.to_stderr ? "tics 35\n" : "");
    // Writing leaves the stream at its end, and a stream open for both must be repositioned
    // between a write and a read.
    std::rewind(logstream);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, logstream), nullptr);
    EXPECT_STREQ(line, "tics 35\n");
    // The global is cleared along with the close, so that later output doesn't go to a closed
    // stream.
    std::fclose(logstream);
    logstream = nullptr;
  }
}

// 8191 characters remain of the 10000, which is an 8192-byte buffer less the terminating zero.
TEST(OutputMsg, LongTextIsCutToTheBuffer) {
  const std::string text(10000, 'x');
  EXPECT_EQ(consolecapture::CaptureStderr([&] { I_OutputMsg("%s", text.c_str()); }), std::string(8191, 'x'));
}

// ---- Environment ----

TEST(UserName, FirstSetVariableCutTo21Characters) {
  struct Case {
    const char *user, *user_lower, *username, *username_lower;
    const char *expected;  // nullptr: no name
  };
  const Case cases[] = {
      {nullptr, nullptr, "abcdefghijklmnopqrstuvwxyz0123", nullptr, "abcdefghijklmnopqrstu"},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
      {"alice", "bob", "carol", "dave", "alice"},
      {nullptr, "bob", "carol", nullptr, "bob"},
      {nullptr, nullptr, nullptr, "dave", "dave"},
      {"", nullptr, "carol", nullptr, nullptr},  // the first set one counts, even empty
  };
  for (const Case &c : cases) {
    ScopedEnv env;
    const std::pair<const char *, const char *> vars[] = {
        {"USER", c.user}, {"user", c.user_lower}, {"USERNAME", c.username},
        {"username", c.username_lower}};
    // All four variables are set or unset for each row. Otherwise the machine's own USER would win
    // in the rows that expect another one.
    for (auto [name, value] : vars) {
      if (value) env.Set(name, value);
      else env.Unset(name);
    }
    const char *name = I_GetUserName();
    if (c.expected == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.expected);
    }
  }
}

TEST(Environment, PutEnvTextStaysInUse) {
  // The environment keeps a pointer to this array, so it is static; a local one would be gone
  // after the test while still in use.
  static char text[] = "QVR2_TEST_PUTENV=first";
  ASSERT_EQ(I_PutEnv(text), 0);
  EXPECT_STREQ(I_GetEnv("QVR2_TEST_PUTENV"), "first");
  // The name takes 16 characters and the equals sign is at index 16, so index 17 is the first
  // letter of the value.
  text[17] = 'F';  // the environment reads the caller's text itself
  EXPECT_STREQ(I_GetEnv("QVR2_TEST_PUTENV"), "First");
  unsetenv("QVR2_TEST_PUTENV");
  EXPECT_EQ(I_GetEnv("QVR2_TEST_PUTENV"), nullptr);
}

TEST(Files, MkdirCreatesWithTheRightsAndAcceptsAnExistingOne) {
  TempDir dir;
  const fs::path sub = dir.path() / "qvr2";
  // The process's mask would take bits away from the requested rights, so it is zero for the call.
  // It applies to the whole process and is put back before the checks.
  const mode_t old_mask = umask(0);
  EXPECT_EQ(I_mkdir(sub.c_str(), 0700), 0);
  umask(old_mask);
  EXPECT_EQ(fs::status(sub).permissions(), fs::perms::owner_all);
  // A nonzero result doesn't mean the directory is missing: an existing one gives it too, and
  // stays in place.
  EXPECT_NE(I_mkdir(sub.c_str(), 0700), 0);
  EXPECT_TRUE(fs::is_directory(sub));
}

TEST(Files, DiskFreeSpaceIsTheFull64BitValue) {
  INT64 reported = 0;
  I_GetDiskFreeSpace(&reported);
  const auto available = static_cast<INT64>(fs::space(".").available);
  // Other programs write to the disk meanwhile.
  EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(available), 256.0 * (1 << 20));
  // A value cut to 32 bits can't exceed 4 GiB, so the check is made only where the disk has more
  // than that free.
  if (available > (INT64{1} << 32)) {
    EXPECT_GT(reported, INT64{1} << 32);
  }
}

// ---- CPU features ----

TEST(CPUInfo, ReportsOnlyTheKnownBits) {
  const UINT32 known = CPU_RDTSC | CPU_MMX | CPU_MMXEXT | CPU_3DNOW | CPU_3DNOWEXT | CPU_SSE |
                       CPU_SSE2 | CPU_ALTIVEC;
  const UINT32 bits = *I_CPUInfo();
  EXPECT_EQ(bits & ~known, 0u);
#if defined(__x86_64__)
  // Every 64-bit x86 processor has these.
  EXPECT_EQ(bits & (CPU_SSE | CPU_SSE2 | CPU_MMX), CPU_SSE | CPU_SSE2 | CPU_MMX);
  // AltiVec belongs to PowerPC processors, so an x86 one must not report it.
  EXPECT_EQ(bits & CPU_ALTIVEC, 0u);
#endif
}

// ---- Start-up ----

TEST(StartupSystem, ReportsTheSDLVersions) {
  // The last number is left open in both patterns, because the headers compiled against and the
  // library linked at run time may differ in it.
  const std::string err = consolecapture::CaptureStderr([&] { I_StartupSystem(); });
  EXPECT_THAT(err, ::testing::ContainsRegex("Compiled for SDL version: 1\\.2\\.[0-9]+\n"));
  EXPECT_THAT(err, ::testing::ContainsRegex("Linked with SDL version: 1\\.2\\.[0-9]+\n"));
}

// Options match in any letter case, as the -FrameBuffer row shows. With both options given,
// framebuffer wins and consolevent stays 0.
TEST(StartupSystem, FramebufferSilencesConsoleEvents) {
  struct Case {
    std::vector<std::string> options;
    INT32 framebuffer, consolevent;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{"-console"}, 0, 1},
      {{"-FrameBuffer"}, 1, 0},
      {{"-console", "-framebuffer"}, 1, 0},
  };
  for (const Case &c : cases) {
    std::vector<std::string> words = {"qvr2"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    std::vector<char *> args;
    // The pointers lead into the strings in words, so the list must be complete before this loop;
    // a later insertion could move them. The null at the end isn't counted in myargc.
    for (std::string &word : words) args.push_back(word.data());
    args.push_back(nullptr);
    myargc = static_cast<INT32>(words.size());
    myargv = args.data();
    consolecapture::CaptureStderr([&] { I_StartupSystem(); });
    EXPECT_EQ(framebuffer, c.framebuffer);
    EXPECT_EQ(consolevent, c.consolevent);
  }
  // myargv still points into the last row's args, which no longer exists, so it is cleared here.
  myargc = 0;
  myargv = nullptr;
  framebuffer = consolevent = 0;
}

// ---- Key draining ----

TEST(GetKey, DrainsTheQueueAndReturnsTheLastKeyOrCharacter) {
  struct Case {
    std::vector<event_t> posted;
    INT32 key;
  };
  const Case cases[] = {
      {{}, 0},
      {{{ev_keydown, 'a', 0, 0}, {ev_keyup, 'b', 0, 0}}, 'a'},
      {{{ev_keydown, 'a', 0, 0}, {ev_console, 'c', 0, 0}, {ev_mouse, 7, 3, 3}}, 'c'},
      {{{ev_keyup, 13, 0, 0}, {ev_joystick, 1, 0, 0}}, 0},
  };
  for (const Case &c : cases) {
    for (const event_t &ev : c.posted) D_PostEvent(&ev);
    EXPECT_EQ(I_GetKey(), c.key);
    // Equal head and tail mean an empty queue, so the ignored events were taken out too and can't
    // reach the next row.
    EXPECT_EQ(eventtail, eventhead);
  }
}

// ---- Data directory ----

class LocateWad : public ::testing::Test {
 protected:
  // The search depends on QVR2WADDIR, HOME and the working directory, so all three are pointed
  // away from the user's own before each test. The old working directory is noted before the
  // change.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    env_.Unset("QVR2WADDIR");
    env_.Set("HOME", (root_.path() / "emptyhome").string());
    fs::create_directories(root_.path() / "emptyhome");
    fs::create_directories(work_);
    fs::current_path(work_);
  }
  // The test must leave the temporary tree before root_ is destroyed, since its destructor deletes
  // the directory the process would be standing in.
  void TearDown() override { fs::current_path(old_cwd_); }

  // Runs the search; returns its result and the progress line it wrote.
  std::pair<std::optional<std::string>, std::string> Locate() {
    // The result is copied into a string at once, and a null pointer becomes nullopt.
    const char *found = nullptr;
    const std::string progress = consolecapture::CaptureStderr([&] { found = I_LocateWad(); });
    return {found ? std::optional<std::string>(found) : std::nullopt, progress};
  }

  ScopedEnv env_;
  TempDir root_;
  // Built from root_, so it has to be declared after it: members are initialised in the order of
  // declaration.
  fs::path work_ = root_.path() / "work";
  fs::path old_cwd_;
};

// Null here means that no change of directory is needed. NothingFoundLeavesTheWorkingDirectory
// gets null as well, so the progress line is what tells the two apart.
TEST_F(LocateWad, DataInTheWorkingDirectoryNeedsNoChange) {
  root_.Touch("work/qvr2.wad");
  const auto [found, progress] = Locate();
  EXPECT_EQ(found, std::nullopt);
  EXPECT_EQ(progress, "Looking for WADs in: QVR2WADDIR,.\n");
  EXPECT_EQ(fs::current_path(), work_);
}

// Either file name marks a data directory. The progress line stops after the variable, so no
// further place is tried once one matches.
TEST_F(LocateWad, TheVariableNamesTheDirectoryAndBecomesTheWorkingDirectory) {
  for (const char *file : {"qvr2.wad", "qvr2.qvr"}) {
    SCOPED_TRACE(file);
    TempDir data;
    data.Touch(file);
    env_.Set("QVR2WADDIR", data.path().string());
    const auto [found, progress] = Locate();
    EXPECT_EQ(found, data.path().string());
    EXPECT_EQ(progress, "Looking for WADs in: QVR2WADDIR\n");
    EXPECT_EQ(fs::current_path(), data.path());
    // Leaves the data directory before it is deleted at the end of this pass.
    fs::current_path(work_);
  }
}

TEST_F(LocateWad, AVariableWithoutDataFallsBackToTheWorkingDirectory) {
  env_.Set("QVR2WADDIR", (root_.path() / "emptyhome").string());
  root_.Touch("work/qvr2.qvr");
  EXPECT_EQ(Locate().first, std::nullopt);
}

// The progress line gives the full search order. The system directories in it are real ones, so
// the test holds only on a machine without the game's data there.
TEST_F(LocateWad, NothingFoundLeavesTheWorkingDirectory) {
  const auto [found, progress] = Locate();
  EXPECT_EQ(found, std::nullopt);
  EXPECT_EQ(progress,
            "Looking for WADs in: QVR2WADDIR,.,/usr/local/share/games/QVR2,/usr/local/games/QVR2,"
            "/usr/share/games/QVR2,/usr/games/QVR2,HOME, in:/usr/local/games, in:/usr/games,"
            " in:/usr/local\n");
  EXPECT_EQ(fs::current_path(), work_);
}

TEST_F(LocateWad, TheHomeTreeSearchGivesTheFilesDirectory) {
  {
    // The tree search belongs to the file-search module.
    TempDir probe;
    probe.Touch("qvr2.wad");
    char name[1024] = "qvr2.wad";
    if (filesearch(name, probe.path().c_str(), nullptr, true, 2) != FS_FOUND) {
      GTEST_SKIP() << "the directory search is not available yet";
    }
  }
  // The file lies two levels below HOME and has an upper-case name, so the search must go down the
  // tree and ignore letter case. The result is the directory holding the file, not HOME.
  root_.Touch("home/games/x/QVR2.QVR");
  env_.Set("HOME", (root_.path() / "home").string());
  const auto [found, progress] = Locate();
  ASSERT_NE(found, std::nullopt);
  EXPECT_EQ(fs::path(*found), root_.path() / "home/games/x");
  EXPECT_EQ(fs::current_path(), root_.path() / "home/games/x");
}

// ---- Default data directory beside the program ----

TEST(DataDirBesideProgram, PrefersTheBuildTreeThenTheInstallPrefix) {
  struct Case {
    std::vector<const char *> files;  // relative to a root holding bin/
    const char *expected;             // relative to the root; nullptr: none
  };
  const Case cases[] = {
      {{"bin/data/qvr2.wad", "share/qvr2/qvr2.wad", "bin/qvr2.wad"}, "bin/data"},
      {{"share/qvr2/qvr2.qvr", "bin/qvr2.wad"}, "share/qvr2"},
      {{"bin/qvr2.wad"}, "bin"},
      {{"bin/data/zones.dta"}, nullptr},
      {{}, nullptr},
  };
  for (const Case &c : cases) {
    TempDir root;
    // The program's own directory exists in each row, even where no file is placed in it.
    fs::create_directories(root.path() / "bin");
    for (const char *file : c.files) root.Touch(file);
    const std::string found = I_FindDataDirBeside((root.path() / "bin").c_str());
    if (c.expected == nullptr) {
      EXPECT_EQ(found, "");
    } else {
      // Paths compare by their text, so the result must already be canonical: bin/../share/qvr2
      // would not equal share/qvr2.
      EXPECT_EQ(fs::path(found), fs::canonical(root.path() / c.expected));
    }
  }
}

// No data is placed in the named directory, so the value is kept on the strength of being set.
TEST(DataDirBesideProgram, AChosenDirectoryIsKept) {
  ScopedEnv env;
  env.Set("QVR2WADDIR", "/my/data");
  I_SetDefaultWadDir();
  EXPECT_STREQ(I_GetEnv("QVR2WADDIR"), "/my/data");
}

}  // namespace
