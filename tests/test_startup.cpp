// The program as a user runs it: the real executable, started as a process
// with the base data set, a temporary user directory and SDL's dummy
// drivers. The start-up order and its messages, refused data files, the
// command-line options and the main loop's pacing are checked in the log,
// the output and the files left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "g_demo.h"
#include "g_demo_internal.h"
#include "level_wad.h"
#include "m_cursor.h"
#include "qvr2_datadigests.h"
#include "scratch_dir.h"
#include "virtual_display.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

fs::path BuildDir() { return fs::path(std::getenv("QVR2_BINARY_DIR")); }
fs::path DataSet() { return BuildDir() / "data"; }

struct RunResult {
  bool exited = false;  // false: killed after the time limit
  int status = -1;      // the exit status when it exited
  std::string out, err, log;
  double cpu_seconds = 0;  // user and system time the program used
};

// One run of the program in its own temporary home and working directory.
class Program {
 public:
  Program() {
    root_ = fs::temp_directory_path() / ("qvr2startup-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "cwd");
    root_ = fs::canonical(root_);
    env_["QVR2WADDIR"] = DataSet().string();
    env_["HOME"] = home().string();
    env_["SDL_VIDEODRIVER"] = "dummy";
    env_["SDL_AUDIODRIVER"] = "dummy";
  }
  ~Program() { fs::remove_all(root_); }

  fs::path root() const { return root_; }
  fs::path home() const { return root_ / "home"; }
  fs::path userdir() const { return home() / "qvr2"; }
  fs::path cwd() const { return root_ / "cwd"; }
  void SetEnv(const std::string &name, const std::string &value) { env_[name] = value; }
  // The -home argument in place of home(); the log is then read from
  // logdir.
  void SetHomeArgument(const std::string &home, const fs::path &logdir) {
    home_arg_ = home;
    logdir_ = logdir;
  }
  // Sends an interrupt signal once the log shows the main loop started.
  void InterruptOnceLoopRuns() { interrupt_ = true; }
  // Sends an interrupt signal once the log shows the text.
  void InterruptOnceLogShows(const std::string &text) {
    interrupt_ = true;
    interrupt_text_ = text;
  }

  // A copy of the base data set that a test may change.
  fs::path CopyDataSet() {
    const fs::path copy = root_ / "data";
    fs::create_directories(copy);
    for (const auto &entry : fs::directory_iterator(DataSet())) fs::copy_file(entry.path(), copy / entry.path().filename());
    env_["QVR2WADDIR"] = copy.string();
    return copy;
  }

  // Runs with -home and the arguments; stdin_text is the terminal's input.
  RunResult Run(std::vector<std::string> args, const std::string &stdin_text = "",
                std::chrono::seconds limit = std::chrono::seconds(120)) {
    args.insert(args.begin(), {(BuildDir() / "qvr2").string(), "-home", home_arg_.empty() ? home().string() : home_arg_});
    // The log of an earlier run must not answer for this one.
    fs::remove((logdir_.empty() ? userdir() : logdir_) / "qvr2log.txt");
    const fs::path in = root_ / "stdin.txt", out = root_ / "stdout.txt", err = root_ / "stderr.txt";
    WriteFile(in, stdin_text);

    const pid_t pid = fork();
    if (pid == 0) {
      RunChild(args, in, out, err);
      _exit(127);
    }
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool interrupted = false;
    rusage usage = {};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (interrupt_ && !interrupted &&
          ReadFile(userdir() / "qvr2log.txt").find(interrupt_text_) != std::string::npos) {
        kill(pid, SIGINT);
        interrupted = true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    result.log = ReadFile((logdir_.empty() ? userdir() : logdir_) / "qvr2log.txt");
    return result;
  }

 private:
  void RunChild(const std::vector<std::string> &args, const fs::path &in, const fs::path &out,
                const fs::path &err) {
    const int infd = open(in.c_str(), O_RDONLY);
    const int outfd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errfd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (infd < 0 || outfd < 0 || errfd < 0) return;
    dup2(infd, 0);
    dup2(outfd, 1);
    dup2(errfd, 2);
    if (chdir(cwd().c_str()) != 0) return;
    for (const auto &[name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char *> argv;
    for (const auto &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
  }

  static inline int counter_ = 0;
  bool interrupt_ = false;
  std::string interrupt_text_ = "...wait. =P";
  fs::path root_;
  std::string home_arg_;
  fs::path logdir_;
  std::map<std::string, std::string> env_;
};

// Each line, in this order, somewhere in the text.
::testing::AssertionResult InOrder(const std::string &text, const std::vector<std::string> &lines) {
  size_t at = 0;
  for (const auto &line : lines) {
    const size_t found = text.find(line, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing (or out of order): \"" << line << "\" in:\n" << text;
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

size_t Count(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) count++;
  return count;
}

// A lump file of the given kind with one lump per name (4 bytes each).
std::string LumpFile(const char *kind, const std::vector<std::string> &names) {
  auto le32 = [](std::string &s, std::uint32_t v) {
    for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string data;
  for (size_t i = 0; i < names.size(); i++) data += "abcd";
  std::string file = kind;
  le32(file, static_cast<std::uint32_t>(names.size()));
  le32(file, static_cast<std::uint32_t>(12 + data.size()));
  file += data;
  for (size_t i = 0; i < names.size(); i++) {
    le32(file, static_cast<std::uint32_t>(12 + 4 * i));
    le32(file, 4);
    std::string name = names[i];
    name.resize(8, '\0');
    file += name;
  }
  return file;
}

// The tic count the program reports on leaving in development mode.
long TicsRun(const std::string &log) {
  const std::string prefix = "Game ran for ";
  const size_t at = log.find(prefix);
  if (at == std::string::npos) return -1;
  return std::strtol(log.c_str() + at + prefix.size(), nullptr, 10);
}

TEST(Startup, RunsEveryStepInOrderAndQuitsCleanly) {
  Program program;
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.log, {
                                   "Setting up QVR2...\n",
                                   "Z_Init(): Init zone memory allocation daemon. \n",
                                   "I_StartupTimer()...\n",
                                   "W_InitMultipleFiles(): Adding IWAD and main PWADs.\n",
                                   "I_StartupGraphics()...\n",
                                   "HU_Init(): Setting up heads up display.\n",
                                   "M_Init(): Init miscellaneous info.\n",
                                   "R_Init(): Init QVR2 refresh daemon.\n",
                                   "S_Init(): Setting up sound.\n",
                                   "ST_Init(): Init status bar.\n",
                                   "D_CheckNetGame(): Checking network game status.\n",
                                   "Entering main game loop...\n",
                                   "I_StartupKeyboard()...\n",
                                   std::string(75, '=') + "\n" + std::string(19, ' ') +
                                       "We hope you enjoy this game as\n" + std::string(21, ' ') +
                                       "much as we did making it!\n" + std::string(28, ' ') + "...wait. =P\n" +
                                       std::string(75, '=') + "\n",
                                   "Quorvath 2 v2.1.8",
                               }));
  // The user's directory was made for the log, owner only.
  EXPECT_EQ(fs::status(program.userdir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Startup, MissingMainDataFileStopsWithItsMessage) {
  Program program;
  const fs::path data = program.CopyDataSet();
  fs::remove(data / "qvr2.wad");
  // Nothing else in the search finds a main file: the working directory is
  // taken as the data directory.
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_NE(run.status, 0);
  const std::string dir = program.cwd().string();
  EXPECT_NE(run.err.find("QVR2.QVR/QVR2.WAD not found! Expected in " + dir + ", ss files: " + dir +
                         "/qvr2.qvr and " + dir + "/qvr2.wad\n"),
            std::string::npos)
      << run.err;
}

// Start-up changes into the data directory before it opens the main files:
// a relative QVR2WADDIR must still name the directory seen from where the
// program was started.
TEST(Startup, RelativeDataDirectoryIsFound) {
  Program program;
  const fs::path relative = fs::relative(DataSet(), program.cwd());
  ASSERT_TRUE(relative.is_relative()) << relative;
  program.SetEnv("QVR2WADDIR", relative.string());
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("Entering main game loop...\n"), std::string::npos) << run.err;
}

// -home may name a directory that does not exist yet, absolute or seen from
// the starting directory: it is made with its parents and holds the log
// and the configuration.
TEST(Startup, HomeDirectoryIsCreatedWithItsParents) {
  struct Case {
    const char *what;
    bool relative;
  };
  for (const Case &c : {Case{"absolute", false}, Case{"relative", true}}) {
    SCOPED_TRACE(c.what);
    Program program;
    const fs::path made = program.cwd() / "new" / "nested" / "home";
    const fs::path userdir = made / "qvr2";
    program.SetHomeArgument(c.relative ? "new/nested/home" : made.string(), userdir);
    const RunResult run = program.Run({"+quit"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Couldn't save game config file"), std::string::npos) << run.err;
    EXPECT_NE(run.log.find("Entering main game loop...\n"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(userdir / "config.cfg"));
    EXPECT_EQ(fs::status(userdir).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

TEST(Startup, TheOtherMainFileNameIsTakenWhenTheFirstIsAbsent) {
  Program program;
  const fs::path data = program.CopyDataSet();
  fs::rename(data / "qvr2.wad", data / "qvr2.qvr");
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
}

// A single changed byte in any of the five main files is refused.
TEST(Startup, ChangedMainDataFileIsRefused) {
  for (int i = 0; i < NUM_MAINDATAFILES; i++) {
    SCOPED_TRACE(MAINDATAFILE_NAMES[i]);
    Program program;
    const fs::path file = program.CopyDataSet() / MAINDATAFILE_NAMES[i];
    std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 12u);
    // A byte of lump data: the first after the header unless the directory
    // starts there, else the last one.
    const std::uint32_t diroffset = static_cast<std::uint8_t>(bytes[8]) | static_cast<std::uint8_t>(bytes[9]) << 8 |
                             static_cast<std::uint8_t>(bytes[10]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[11])) << 24;
    const size_t at = diroffset > 12 ? 12 : bytes.size() - 1;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    WriteFile(file, bytes);

    const RunResult run = program.Run({"+quit"});
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("File is corrupt or has been modified: " + file.string() + " (found md5: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::string("wanted: ") + MAINDATAFILE_MD5[i] + ")"), std::string::npos) << run.err;
  }
}

TEST(Startup, MusicFileWithOtherLumpsIsRefused) {
  Program program;
  const fs::path data = program.CopyDataSet();
  WriteFile(data / "music.dta", LumpFile("PWAD", {"O_RUNNIN", "THINGS"}));
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("File music.dta has been modified with non-music lumps"), std::string::npos) << run.err;
}

TEST(Startup, MusicFileWithMusicOnlyIsLoaded) {
  Program program;
  const fs::path data = program.CopyDataSet();
  WriteFile(data / "music.dta", LumpFile("PWAD", {"O_RUNNIN", "D_RUNNIN"}));
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("music.dta"), std::string::npos) << run.log;
}

TEST(Startup, FatalOptionsStopWithTheirMessages) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-warp", "1036"}, "Cannot warp to map 1036 (out of range)\n"},
      // Lower-case codes read as decimal numbers, and so as 0.
      {{"-warp", "map10"}, "Cannot warp to map 0 (out of range)\n"},
      {{"-warp", "A5"}, "Cannot warp to map 0 (out of range)\n"},
      {{"-warp", "MAP02"}, "Could not warp to MAP02 (map not found)\n"},
      {{"-room"}, "usage: -room <room_id>\nCheck the Master Server's webpage for room ID numbers.\n"},
      {{"-net"}, "-net not supported, use -server and -connect\nsee docs for more\n"},
      {{"-file", "/nonexistent/addon.wad"}, "A WAD file was not found or not valid.\nCheck the log to see which ones.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Program program;
    std::vector<std::string> args = c.args;
    args.push_back("+quit");
    const RunResult run = program.Run(args);
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(Startup, WarpCodeAndNumberReachTheSameMap) {
  for (const char *warp : {"MAP01", "1"}) {
    SCOPED_TRACE(warp);
    Program program;
    const RunResult run = program.Run({"-warp", warp, "+quit"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// The level itself is checked in-process (the game-flow tests): here the
// program starts it through the map change and runs its tics to the end.
TEST(Startup, WarpRunsTheLevelsTicsThenQuits) {
  Program program;
  const RunResult run = program.Run({"-debug", "-warp", "1", "+wait", "70", "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.log.find("Map changes are not yet available"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("not found"), std::string::npos) << run.log;
  EXPECT_GE(TicsRun(run.log), 70) << run.log;
}

// -warp goes through the map command like any map change: the command
// travels to the server and back, and is carried out once, by nobody kicked.
TEST(Startup, WarpStartsTheLevelThroughTheMapCommand) {
  for (const bool dedicated : {false, true}) {
    SCOPED_TRACE(dedicated ? "dedicated" : "single player");
    Program program;
    std::vector<std::string> args = {"-warp", "1", "+wait", "35", "+quit"};
    if (dedicated) args.insert(args.begin(), "-dedicated");
    const RunResult run = program.Run(args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string all = run.out + run.err;
    const size_t first = all.find("Speeding off to level...\n");
    ASSERT_NE(first, std::string::npos) << all;
    EXPECT_EQ(all.find("Speeding off to level...", first + 1), std::string::npos) << all;
    for (const char *bad : {"Illegal", "kicked", "unknown net command"})
      EXPECT_EQ(all.find(bad), std::string::npos) << bad << "\n" << all;
  }
}

TEST(Startup, WaitCommandRunsTheGameForItsTicsThenQuits) {
  Program program;
  const RunResult run = program.Run({"-debug", "+wait", "175", "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("Development mode ON.\n"), std::string::npos);
  // One command-buffer pass per loop pass that saw time go by: never fewer
  // tics than the wait, and more only when passes fell behind.
  const long tics = TicsRun(run.log);
  EXPECT_GE(tics, 175) << run.log;
  EXPECT_LE(tics, 350) << run.log;
  // The loop rests between tics instead of spinning: five seconds of
  // waiting cost far less than five seconds of processor time.
  EXPECT_LT(run.cpu_seconds, 2.5);
}

// A video system that cannot start (no X server to open a window on)
// leaves the program running without a screen: start-up must not ask the
// missing video system for its modes.
TEST(Startup, AVideoSystemThatCannotStartLeavesTheProgramRunning) {
  Program program;
  program.SetEnv("SDL_VIDEODRIVER", "x11");
  program.SetEnv("DISPLAY", "");
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited) << run.log << run.err;
  EXPECT_NE(run.log.find("Couldn't initialize SDL's Video System: "), std::string::npos) << run.log;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 0) << run.log << run.err;
}

// ---- The OpenGL renderer ----

const VirtualDisplay &OpenGLDisplay() {
  static const VirtualDisplay display("1920x1200x24");
  return display;
}

// The program's window opens on the test's X server with Mesa's software
// OpenGL. X and Mesa keep some allocations for the life of the process,
// and Mesa's driver is unloaded when the video system shuts down, so that
// what it kept can no longer be told by its library's name: the leak check
// is left to the OpenGL tests that run in their own process.
void UseOpenGLDisplay(Program &program) {
  program.SetEnv("DISPLAY", OpenGLDisplay().name());
  program.SetEnv("SDL_VIDEODRIVER", "x11");
  program.SetEnv("LIBGL_ALWAYS_SOFTWARE", "1");
  program.SetEnv("ASAN_OPTIONS", "detect_leaks=0");
}

TEST(StartupOpenGL, OpensAnOpenGLWindowAndStartsTheRenderer) {
  ASSERT_FALSE(OpenGLDisplay().name().empty()) << "Xvfb is needed";
  Program program;
  UseOpenGLDisplay(program);
  const RunResult run = program.Run({"-opengl", "-win", "-GLUlib", "libGLU.so.1", "+quit"});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.log, {"HWRAPI Init(): QVR2 OpenGL renderer v2.1.8\n", "Renderer   : llvmpipe",
                                "oglflags   : 0x0\n", "SetModelView(): 320x200\n", "SetStates()\n",
                                "HWR_Startup()\n", "Stored in an OpenGL context\n", "HWR_Shutdown()\n"}));
  EXPECT_EQ(run.log.find("Could not load"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("failed to get OpenGL function"), std::string::npos) << run.log;
}

TEST(StartupOpenGL, WithoutOpenGLTheSoftwareRendererRuns) {
  struct Case {
    const char *what;
    bool x11;
    std::vector<std::string> args;
    bool hint;
  };
  const Case cases[] = {
      {"the dummy video driver", false, {"-opengl", "+quit"}, true},
      {"a missing OpenGL library", true, {"-opengl", "-win", "-OGLlib", "no-such.so", "+quit"}, false},
  };
  for (const Case &c : cases) {
    Program program;
    if (c.x11) UseOpenGLDisplay(program);
    const RunResult run = program.Run(c.args);
    EXPECT_TRUE(run.exited) << c.what;
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    EXPECT_TRUE(InOrder(run.log, {"Could not load OpenGL Library: ", "\nFalling back to Software mode.\n"}))
        << c.what;
    EXPECT_EQ(run.log.find("If you know what is the OpenGL library's name, use -OGLlib\n") != std::string::npos,
              c.hint)
        << c.what;
    EXPECT_EQ(run.log.find("HWR_Startup()"), std::string::npos) << c.what;
    EXPECT_EQ(run.log.find("Stored in an OpenGL context"), std::string::npos) << c.what;
  }
}

TEST(Startup, QuitWritesTheConfiguration) {
  Program program;
  const RunResult run = program.Run({"+cpusleep", "3", "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string config = ReadFile(program.userdir() / "config.cfg");
  EXPECT_NE(config.find("cpusleep \"3\""), std::string::npos) << config;

  // The next start reads it back.
  const RunResult again = program.Run({"+quit"});
  ASSERT_TRUE(again.exited);
  EXPECT_NE(ReadFile(program.userdir() / "config.cfg").find("cpusleep \"3\""), std::string::npos);
}

TEST(Startup, ConfigOptionNamesTheConfigurationFile) {
  Program program;
  const fs::path other = program.root() / "other.cfg";
  const RunResult run = program.Run({"-config", other.string(), "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(program.userdir() / "config.cfg"));
}

TEST(Startup, AutoexecRunsBeforeThePlusCommands) {
  Program program;
  fs::create_directories(program.userdir());
  WriteFile(program.userdir() / "autoexec.cfg", "echo AUTOEXEC-RAN\n");
  const RunResult run = program.Run({"+echo", "PLUS-RAN", "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_TRUE(InOrder(run.log, {"AUTOEXEC-RAN", "PLUS-RAN"}));
}

// On the paths where start-up both queues them and then takes the game
// branch, each "+" command still runs once.
TEST(Startup, PlusCommandsRunOnce) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"+echo", "ONCE-MARKER", "+quit"},
        std::vector<std::string>{"+connect", "nowhere.invalid", "+echo", "ONCE-MARKER", "+quit"},
        std::vector<std::string>{"-ultimatemode", "+echo", "ONCE-MARKER", "+quit"}}) {
    SCOPED_TRACE(args[0]);
    Program program;
    const RunResult run = program.Run(args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(Count(run.log, "ONCE-MARKER"), 1u) << run.log;
  }
}

TEST(Startup, ResponseFileReplacesTheCommandLine) {
  Program program;
  const fs::path response = program.root() / "args.txt";
  WriteFile(response, "+echo FROM-RESPONSE-FILE\n+quit\n");
  const RunResult run = program.Run({"@" + response.string()});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("FROM-RESPONSE-FILE"), std::string::npos) << run.log;
}

TEST(Startup, EndTextIsShownUnlessTurnedOff) {
  Program program;
  const RunResult shown = program.Run({"+quit"});
  ASSERT_TRUE(shown.exited);
  EXPECT_NE(shown.out.find("\x1b["), std::string::npos);

  const RunResult quiet = program.Run({"-noendtxt", "+quit"});
  ASSERT_TRUE(quiet.exited);
  EXPECT_EQ(quiet.out.find("\x1b["), std::string::npos) << quiet.out;
}

TEST(Startup, AddOnFilesAreLoadedAfterTheMainFiles) {
  Program program;
  const fs::path addon = program.root() / "addon.wad";
  WriteFile(addon, LumpFile("PWAD", {"MYLUMP"}));
  const RunResult run = program.Run({"-file", addon.string(), "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("addon.wad"), std::string::npos) << run.log;
}

TEST(Startup, AddOnsAreSkippedWhenJoiningAServer) {
  Program program;
  // Would be fatal if it were loaded.
  // An address that resolves nowhere ends the connection at once.
  const RunResult run = program.Run({"-file", "/nonexistent/addon.wad", "-connect", "nowhere.invalid", "+quit"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Startup, DedicatedServerTakesCommandsFromItsTerminal) {
  Program program;
  const RunResult run = program.Run({"-dedicated"}, "echo FROM-TERMINAL\nquit\n");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("FROM-TERMINAL"), std::string::npos) << run.log;
  // A dedicated server keeps its own configuration.
  EXPECT_TRUE(fs::exists(program.userdir() / "dconfig.cfg"));
  EXPECT_FALSE(fs::exists(program.userdir() / "config.cfg"));
}

TEST(Startup, InterruptQuitsInOrder) {
  Program program;
  program.InterruptOnceLoopRuns();
  const RunResult run = program.Run({"-nosound"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(program.userdir() / "config.cfg"));
}

}  // namespace

// ---- The game's commands and variables as the program registers them ----

// Saved variables of the game and the first line the configuration holds
// for each after a start with nothing set.
const char *const SAVED_GAME_VARIABLES[] = {
    "maxplayers \"8\"",           "maxsend \"1024\"",          "nettimeout \"525\"",
    "skipmapcheck \"Off\"",       "cpusleep \"-1\"",           "maxping \"0\"",
    "screenshot_option \"Default\"", "screenshot_folder \"\"",  "moviemode_mode \"GIF\"",
    "png_compress_level \"(Optimal) 6\"", "png_memory_level \"7\"", "png_strategy \"Normal\"",
    "png_window_size \"32k\"",    "apng_compress_level \"4\"", "apng_memory_level \"(Max Memory) 9\"",
    "apng_strategy \"RLE\"",      "apng_window_size \"32k\"",  "apng_speed \"1/2x\"",
    "gif_optimize \"On\"",        "gif_downscale \"On\"",      "splats \"On\"",
    "name2 \"Rulta\"",            "seenames \"Ally/Foe\"",     "rollingdemos \"On\"",
    "ghost_bestscore \"Show\"",   "ghost_besttime \"Show\"",   "ghost_bestrings \"Show\"",
    "ghost_last \"Show\"",        "ghost_guest \"Show\"",      "resetmusic \"No\"",
    "gamma \"0\"",                "crosshair \"Cross\"",       "crosshair2 \"Cross\"",
    "alwaysmlook \"On\"",         "alwaysmlook2 \"Off\"",      "joyaxis_side \"Z-Axis\"",
    "joyaxis2_side \"Z-Axis\"",   "joyaxis_turn \"X-Axis\"",   "joyaxis2_turn \"X-Axis\"",
    "joyaxis_move \"Y-Axis\"",    "joyaxis2_move \"Y-Axis\"",  "joyaxis_look \"None\"",
    "joyaxis2_look \"None\"",     "joyaxis_fire \"None\"",     "joyaxis2_fire \"None\"",
    "joyaxis_firenormal \"None\"", "joyaxis2_firenormal \"None\"", "mouse2port \"/dev/gpmdata\"",
    "mouse2opt \"0\"",            "controlperkey \"One\"",     "use_mouse \"On\"",
    "use_mouse2 \"Off\"",         "invertmouse \"Off\"",       "invertmouse2 \"Off\"",
    "mousesens \"35\"",           "mousesens2 \"35\"",         "mousemove \"On\"",
    "mousemove2 \"On\"",          "use_joystick \"0\"",        "use_joystick2 \"0\"",
    "joyscale \"1\"",             "joyscale2 \"1\"",           "useranalog \"Off\"",
    "useranalog2 \"Off\"",        "soundvolume \"31\"",        "digmusicvolume \"18\"",
    "midimusicvolume \"18\"",     "snd_channels \"32\"",       "cd_volume \"31\"",
    "cd_update \"1\"",            "fullscreen \"Yes\"",        "scr_depth \"16 bits\"",
    "scr_width \"1280\"",         "scr_height \"800\"",        "translucency \"On\"",
};

// Variables that exist but are not written: net settings, colours, skins.
const char *const UNSAVED_GAME_VARIABLES[] = {"color ", "skin ", "color2 ", "skin2 ", "pointlimit ", "renderview ",
                                             "forceskin ", "mute ", "netstat ", "op_speed "};

TEST(GameVariables, ConfigurationHoldsTheSavedVariablesAtTheirDefaults) {
  Program program;
  program.SetEnv("USER", "");
  program.SetEnv("USERNAME", "");
  const RunResult run = program.Run({"+quit"});
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string config = ReadFile(program.userdir() / "config.cfg");
  for (const char *line : SAVED_GAME_VARIABLES) EXPECT_EQ(Count(config, std::string("\n") + line + "\n"), 1u) << line;
  for (const char *name : UNSAVED_GAME_VARIABLES)
    EXPECT_EQ(config.find(std::string("\n") + name), std::string::npos) << name;
  // Without a login name the player is called by the built-in name.
  EXPECT_NE(config.find("\nname \"Pelko\"\n"), std::string::npos) << config;
}

TEST(GameVariables, SavedValuesAreReadBack) {
  Program program;
  ASSERT_EQ(program.Run({"+mousesens", "70", "+joyaxis_look", "Y-Axis-", "+name2", "Tails", "+quit"}).status, 0);
  const RunResult again = program.Run({"+quit"});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string config = ReadFile(program.userdir() / "config.cfg");
  EXPECT_NE(config.find("\nmousesens \"70\"\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\njoyaxis_look \"Y-Axis-\"\n"), std::string::npos) << config;
}

TEST(GameVariables, LoginNameIsTheNameDefault) {
  Program program;
  program.SetEnv("USER", "Marble");
  ASSERT_EQ(program.Run({"+quit"}).status, 0);
  EXPECT_NE(ReadFile(program.userdir() / "config.cfg").find("\nname \"Marble\"\n"), std::string::npos);
}

TEST(GameVariables, StartUpRegistersEveryNameOnce) {
  Program program;
  const RunResult run = program.Run({"+quit"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char *complaint : {"already defined", "is a command name", "same netid"})
    EXPECT_EQ(run.log.find(complaint), std::string::npos) << complaint << "\n" << run.log;
}

TEST(GameVariables, DedicatedServerSavesOnlyServerVariables) {
  Program program;
  const RunResult run = program.Run({"-dedicated"}, "maxplayers 12\nquit\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string config = ReadFile(program.userdir() / "dconfig.cfg");
  for (const char *line : {"maxplayers \"12\"", "maxsend \"1024\"", "nettimeout \"525\"", "skipmapcheck \"Off\"",
                           "cpusleep \"-1\"", "maxping \"0\""})
    EXPECT_NE(config.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << config;
  // No client variable exists on a dedicated server.
  for (const char *name : {"name ", "mousesens ", "joyaxis_side ", "gamma ", "splats "})
    EXPECT_EQ(config.find(std::string("\n") + name), std::string::npos) << name;
}

namespace {

// Times a replay with -timedemo and the option; checks the timing run's
// exact result line, that frames were drawn exactly when the option draws,
// and that the run ended in step at the replay's end marker.
// A replay file is named on the command line (which adds ".lmp"); a lump of
// the data set through the console command, which takes the name as it is.
void ExpectTimingRun(Program &program, const std::string &replay, const char *option, bool draws, bool lump = false) {
  SCOPED_TRACE(replay + " " + option);
  program.InterruptOnceLogShows("avg fps");
  const RunResult timed =
      lump ? program.Run({option, "+timedemo", replay}) : program.Run({"-timedemo", replay, option});
  ASSERT_TRUE(timed.exited) << timed.log;
  EXPECT_NE(timed.log.find("Loaded level in "), std::string::npos) << timed.log;
  const size_t at = timed.log.find("timed ");
  ASSERT_NE(at, std::string::npos) << timed.log;
  unsigned gametics = 0;
  int realtics = 0;
  double seconds = 0, fps = 0;
  ASSERT_EQ(std::sscanf(timed.log.c_str() + at, "timed %u gametics in %d realtics\n%lf seconds, %lf avg fps", &gametics,
                        &realtics, &seconds, &fps),
            4)
      << timed.log.substr(at);
  EXPECT_GE(gametics, 60u);
  EXPECT_GT(realtics, 0);
  if (draws) {
    EXPECT_GT(fps, 0) << timed.log.substr(at);
  } else {
    EXPECT_EQ(fps, 0) << timed.log.substr(at);
  }
  // The exact line: seconds are the real tics at 35 a second.
  char line[160];
  std::snprintf(line, sizeof line, "timed %u gametics in %d realtics\n%f seconds, %f avg fps\n", gametics, realtics,
                realtics / 35.0, fps);
  EXPECT_NE(timed.log.find(line), std::string::npos) << line << timed.log.substr(at);
  EXPECT_EQ(timed.log.find("desynced"), std::string::npos) << timed.log;
  // The run ends at the replay's end marker, however fast it went.
  EXPECT_EQ(timed.log.find("corrupt"), std::string::npos) << timed.log;
}

// Whether the base data set's main file has a lump of that name.
bool MainFileHasLump(const std::string &name) {
  const std::string wad = ReadFile(DataSet() / "qvr2.wad");
  if (wad.size() < 12) return false;
  auto le32 = [&wad](size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<std::uint8_t>(wad[at + i]);
    return v;
  };
  const std::uint32_t count = le32(4), dir = le32(8);
  for (std::uint32_t i = 0; i < count && dir + 16 * (i + 1) <= wad.size(); i++) {
    const std::string entry = wad.substr(dir + 16 * i + 8, 8);
    if (entry.substr(0, entry.find('\0')) == name) return true;
  }
  return false;
}

}  // namespace

// Replays from the command line: a run recorded with -record on MAP01
// plays back to its end with -playdemo (which then quits) without losing
// step, and -timedemo reports its timing line.
TEST(Replays, RecordPlayAndTimeFromTheCommandLine) {
  Program program;
  const RunResult rec = program.Run({"-record", "run", "-warp", "1", "+wait", "70", "+quit"});
  ASSERT_TRUE(rec.exited);
  EXPECT_EQ(rec.status, 0) << rec.err;
  const fs::path file = program.userdir() / "run.lmp";
  ASSERT_TRUE(fs::exists(file)) << rec.log;
  EXPECT_NE(rec.log.find("Demo " + file.string() + " recorded"), std::string::npos) << rec.log;

  const RunResult play = program.Run({"-playdemo", "run"});
  ASSERT_TRUE(play.exited) << play.log;
  EXPECT_EQ(play.status, 0) << play.err;
  EXPECT_NE(play.log.find("Playing demo run.lmp."), std::string::npos) << play.log;
  EXPECT_EQ(play.log.find("desynced"), std::string::npos) << play.log;
  EXPECT_EQ(play.log.find("cannot be played"), std::string::npos) << play.log;

  // Timing runs without drawing and with drawing but without blitting: the
  // second draws a frame per tic, the first none.
  ExpectTimingRun(program, "run", "-nodraw", false);
  ExpectTimingRun(program, "run", "-noblit", true);
}

// The data set's first attract replay, timed as the benchmark times it.
TEST(Replays, TheFirstAttractReplayIsTimedToItsEnd) {
  if (!MainFileHasLump("DEMO_001")) GTEST_SKIP() << "the data set has no attract replay";
  Program program;
  ExpectTimingRun(program, "DEMO_001", "-noblit", true, true);
}

TEST(Replays, ForeignReplayOnTheCommandLineIsRefusedWithoutStopping) {
  Program program;
  fs::create_directories(program.userdir());
  std::string bytes(200, '\0');
  bytes.replace(0, 12, std::string("\xF0QVR2Replay\x0F", 12));
  bytes[12] = static_cast<char>(201);
  bytes[13] = 8;
  bytes[14] = 9;
  bytes.replace(32, 4, "PLAY");
  bytes[36] = static_cast<char>(0xFF);  // map 1023: no such level here
  bytes[37] = 0x03;
  WriteFile(program.userdir() / "foreign.lmp", bytes);
  program.InterruptOnceLogShows("cannot be played");
  const RunResult run = program.Run({"-playdemo", "foreign"});
  ASSERT_TRUE(run.exited) << run.log;
  EXPECT_NE(run.log.find("foreign.lmp is of a level that is not loaded and cannot be played."), std::string::npos)
      << run.log;
  EXPECT_EQ(run.log.find("not found"), std::string::npos) << run.log;
}

// ---- Bad input, end to end ----

namespace {

// No sanitizer report and no signal: the program ended by its own exit.
::testing::AssertionResult EndedCleanly(const RunResult &run) {
  if (!run.exited) return ::testing::AssertionFailure() << "killed or timed out\n" << run.err;
  for (const char *report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
    if (run.err.find(report) != std::string::npos) return ::testing::AssertionFailure() << run.err;
  return ::testing::AssertionSuccess();
}

// An add-on with one level, MAP50, built from the fixture room with a
// change.
fs::path LevelAddOn(const std::string &name, const std::function<void(levelfixture::Map &)> &change) {
  levelfixture::Map map = levelfixture::SquareRoom();
  change(map);
  wadwriter::WadWriter wad;
  levelfixture::AddMap(wad, "MAP50", map);
  const fs::path file = fs::path(scratch::Dir()) / (name + ".wad");
  EXPECT_TRUE(wad.write(file.string()));
  return file;
}

}  // namespace

// Malformed levels from an add-on, warped into from the command line. A
// level the loader cannot use stops the program with its message and the
// reason in the log; side and sector numbers out of range are repaired and
// the level plays; a level without sectors stops with its own message.
TEST(BadInput, MalformedLevelsFromAnAddOnStopCleanlyOrAreRepaired) {
  using levelfixture::Map;
  struct Case {
    const char *name;
    std::function<void(Map &)> change;
    const char *fatal;  // null: the level loads and the program quits as asked
    const char *logged;
  };
  const Case cases[] = {
      {"sound room", [](Map &) {}, nullptr, nullptr},
      {"node names a subsector past the end", [](Map &m) { m.nodes[0].children[0] = 0x8005; },
       "Invalid or corrupt map.", "Map 50 is corrupt: P_LoadNodes: node 0 refers to subsector 5 of 1"},
      {"node names a node past the end", [](Map &m) { m.nodes[0].children[1] = 3; }, "Invalid or corrupt map.",
       "Map 50 is corrupt: P_LoadNodes: node 0 refers to node 3 of 1"},
      {"nodes lead back to themselves",
       [](Map &m) {
         m.nodes.push_back(m.nodes[0]);
         m.nodes[0].children[0] = 1;
         m.nodes[1].children[0] = 0;
       },
       "Invalid or corrupt map.", "Map 50 is corrupt: P_LoadNodes: node 1 leads back to itself"},
      {"seg on the missing side of its line", [](Map &m) { m.segs[2].side = 1; }, "Invalid or corrupt map.",
       "Map 50 is corrupt: P_LoadSegs: seg 2 uses side 1 of linedef 2, which has none"},
      {"subsector's segs past the end", [](Map &m) { m.subsectors[0].firstseg = 9; }, "Invalid or corrupt map.",
       "Map 50 is corrupt: P_GroupLines: ss->firstline invalid (subsector 0, firstline refers to 9 of 4)"},
      {"line names a side past the end", [](Map &m) { m.lines[2].front = 40; }, nullptr, nullptr},
      {"side names a sector past the end", [](Map &m) { m.sides[1].sector = 7; }, nullptr, nullptr},
      {"no sectors at all", [](Map &m) { m.sectors.clear(); }, "Level has no sectors", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path addon = LevelAddOn("level", c.change);
    Program program;
    const RunResult run = program.Run({"-file", addon.string(), "-warp", "50", "+wait", "35", "+quit"});
    ASSERT_TRUE(EndedCleanly(run));
    if (c.fatal) {
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.err.find(c.fatal), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.log.find("corrupt"), std::string::npos) << run.log;
      EXPECT_NE(run.log.find("Speeding off to level..."), std::string::npos) << run.log;
    }
    if (c.logged) EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
  }
}

// A replay cut short given to -playdemo: cut inside its header it is
// refused and the program stays up; cut inside or between its tics the
// playback ends there with its message and the program quits as after a
// whole replay.
TEST(BadInput, TruncatedReplayEndsItsPlaybackWithItsMessage) {
  Program program;
  const RunResult rec = program.Run({"-record", "run", "-warp", "1", "+wait", "70", "+quit"});
  ASSERT_EQ(rec.status, 0) << rec.err;
  const std::string whole = ReadFile(program.userdir() / "run.lmp");
  const std::vector<UINT8> bytes(whole.begin(), whole.end());

  // Where the tics start and where the tenth tic ends.
  ByteReader r(bytes.data(), bytes.size());
  replayheader_t header;
  ASSERT_EQ(G_ReadReplayHeader(r, &header), ReplayHeaderStatus::ok);
  ASSERT_TRUE(G_SkipNetVars(r));
  const size_t ticsat = r.offset();
  ASSERT_TRUE(header.flags & DF_GHOST);
  ticcmd_t cmd{};
  ghosttrack_t track;
  for (int i = 0; i < 10; i++) ASSERT_TRUE(G_ReadTiccmdTic(r, &cmd) && G_ReadGhostTic(r, &track, nullptr));
  const size_t tenth = r.offset();

  struct Case {
    const char *name;
    size_t length;
    const char *message;
    bool quits;
  };
  const Case cases[] = {
      {"inside the header", 60, "cut.lmp is cut short and cannot be played.", false},
      {"after the header", ticsat, "cut.lmp contains no data to be played.", false},
      {"inside a tic", ticsat + 1, "is corrupt; playback ends here.", true},
      {"between tics", tenth, "Replay cut.lmp is cut short; playback ends here.", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(program.userdir() / "cut.lmp", whole.substr(0, c.length));
    if (!c.quits) program.InterruptOnceLogShows(c.message);
    const RunResult run = program.Run({"-playdemo", "cut"});
    ASSERT_TRUE(EndedCleanly(run));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.log.find(c.message), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("desynced"), std::string::npos) << run.log;
  }
}
