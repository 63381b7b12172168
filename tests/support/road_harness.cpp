// Runs of the real program under a virtual display, driven step by step.
#include "road_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../golden_png.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "f_wipe.h"
#include "g_game.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_screenshot.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "virtual_display.h"
#include "w_wad.h"
#include "z_zone.h"

namespace fs = std::filesystem;

namespace roadharness {

namespace {

// ---- The child's state ----

UINT32 clock_ms = 0;
// Counted up by SteppedClock and zeroed by StepClock, so the allowance starts afresh with each
// step.
unsigned reads_this_step = 0;
constexpr unsigned READS_BEFORE_CREEPING = 2000;

std::map<std::string, std::string> result;
std::string outdir;
// The clock's tic at the end of the last pass; Step takes the tics due as the distance from here.
tic_t oldtime = 0;

}  // namespace

const std::string &DisplayName() {
  // Without Xvfb installed the runs fall back to SDL's dummy video driver,
  // which draws the same 8-bit frames.
  static const VirtualDisplay display("640x480x24");
  return display.name();
}

UINT32 SteppedClock() {
  if (++reads_this_step > READS_BEFORE_CREEPING) clock_ms++;
  return clock_ms;
}

// The start of a tic is rounded up to a whole millisecond. With TICRATE at 35, a clock at 0 goes
// to tic 1 at 1034 / 35 = 29 ms, and 29 * 35 / 1000 is 1 again. Rounded down to 28 ms it would
// still read as tic 0, and the next call would aim for tic 1 once more.
void StepClock() {
  const UINT32 tic = clock_ms * TICRATE / 1000 + 1;
  clock_ms = (tic * 1000 + TICRATE - 1) / TICRATE;
  reads_this_step = 0;
}

void PushKey(SDLKey key, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = key;
  SDL_PushEvent(&ev);
}

void Note(const std::string &key, const std::string &value) { result[key] = value; }
void Note(const std::string &key, long long value) { result[key] = std::to_string(value); }
bool Noted(const std::string &key) { return result.count(key) != 0; }

// WaitForChild reads the pairs back split at white space, so a key or value must be one word that
// is not empty, or the pairs after it shift.
void WriteResult() {
  std::ofstream out(outdir + "/result.txt");
  for (const auto &[k, v] : result) out << k << " " << v << "\n";
}

const std::string &OutputDir() { return outdir; }

// The first picture of a name is kept: a later call with the same name returns before it saves or
// notes anything.
void Shot(const std::string &name) {
  if (Noted("shot_" + name)) return;
  const auto *palette = static_cast<const UINT8 *>(W_CacheLumpName("PLAYPAL", ZT_STATIC));
  M_SavePNG((outdir + "/" + name + ".png").c_str(), screens[0], vid.width, vid.height, palette);
  Note("shot_" + name, static_cast<long long>(gametic));
}

void StartEngine(const std::vector<std::string> &args, const std::string &home, const std::string &datadir) {
  // Static, since myargv keeps pointing into these strings after the return. The pointers are
  // taken once the list is complete, as growing it could move the strings.
  static std::vector<std::string> argstore;
  argstore = {"qvr2", "-home", home, "-win", "-width", "320", "-height", "200"};
  argstore.insert(argstore.end(), args.begin(), args.end());
  static std::vector<char *> argv;
  argv.clear();
  for (std::string &a : argstore) argv.push_back(a.data());
  argv.push_back(nullptr);
  myargc = static_cast<INT32>(argstore.size());
  myargv = argv.data();

  setenv("QVR2WADDIR", datadir.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("USER", "", 1);
  setenv("USERNAME", "", 1);

  // Installed ahead of the start-up calls, so the time they read is already the stepped one.
  I_SetMillisecondClock(SteppedClock);
  I_StartupSystem();
  // A run that quits from inside a tic still leaves what it saw.
  I_AddExitFunc(WriteResult);
  D_QVR2Main();

  // What the main loop does before its first pass.
  I_StartupKeyboard();
  con_startup = false;
  SCR_SetMode();
  SCR_Recalc();
  // Counting begins here, so the first Step does not owe the tics that start-up used.
  oldtime = I_GetTime();
}

bool Step() {
  StepClock();
  I_CheckQuitSignal();
  // A wipe moves the clock on by itself; the count restarts from the tic it left, so its time is
  // not played as game tics.
  if (lastwipetic) {
    oldtime = lastwipetic;
    lastwipetic = 0;
  }
  const tic_t now = I_GetTime();
  tic_t realtics = now - oldtime;
  // A gap of 9 tics or more is run as a single tic rather than caught up.
  if (realtics > 8) realtics = 1;
  const tic_t before = gametic;
  TryRunTics(realtics);
  const bool ran = gametic > before;
  if (ran || singletics) {
    rendergametic = gametic;
    D_Display();
    // After a frame the main loop saves a movie's frame and the screenshot
    // asked for.
    if (moviemode) M_SaveFrame();
    if (takescreenshot) M_DoScreenShot();
  }
  S_UpdateSounds();
  oldtime = now;
  return ran;
}

void Steps(int n) {
  for (int i = 0; i < n; i++) Step();
}

void Press(SDLKey key) {
  PushKey(key, true);
  Steps(1);
  PushKey(key, false);
  Steps(4);
}

// The condition is tested before each step and again at the end, so it may be called twice once it
// holds, and `steps` of 0 only tests it.
bool WaitFor(const std::function<bool()> &done, int steps) {
  for (int i = 0; i < steps && !done(); i++) Step();
  return done();
}

// A missing key gives -1, the same as a noted -1; Has tells them apart. Text that is no number
// gives 0.
long long Outcome::Get(const std::string &k) const {
  auto it = values.find(k);
  return it == values.end() ? -1 : std::atoll(it->second.c_str());
}

Running StartInChild(const std::string &scratchdir, const std::string &name, const std::function<void()> &child) {
  Running run;
  run.dir = scratchdir + "/" + name;
  fs::create_directories(run.dir);
  // Emptied before the fork, or output still buffered would be copied into the child and written
  // twice.
  std::fflush(nullptr);
  // Asked for in the parent, so the display is created there once and later children share it.
  const std::string display = DisplayName();
  run.pid = fork();
  if (run.pid == 0) {
    outdir = run.dir;
    if (!display.empty()) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // What the program prints (the console's lines among it) is its log.
    const int fd = open((run.dir + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    child();
    // _exit flushes no stdio buffers and runs no exit handlers, so the log is flushed here.
    std::fflush(nullptr);
    _exit(0);
  }
  return run;
}

Outcome WaitForChild(const Running &run) {
  Outcome o;
  o.dir = run.dir;
  int status = 0;
  waitpid(run.pid, &status, 0);
  // A child ended by a signal gives -1, which no exit code can equal.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(o.dir + "/result.txt");
  std::string k, v;
  while (in >> k >> v) o.values[k] = v;
  std::ifstream logfile(o.dir + "/output.txt");
  std::stringstream text;
  text << logfile.rdbuf();
  o.log = text.str();
  return o;
}

Outcome RunInChild(const std::string &scratchdir, const std::string &name, const std::function<void()> &child) {
  return WaitForChild(StartInChild(scratchdir, name, child));
}

void ExpectMatchesGolden(const Outcome &o, const std::string &shot, const std::string &golden) {
  const std::string path = o.dir + "/" + shot + ".png";
  // In update mode the shot is copied over the golden first, so the comparison below then reads
  // the same picture twice.
  if (std::getenv("QVR2_UPDATE_GOLDENS")) fs::copy_file(path, golden, fs::copy_options::overwrite_existing);
  INT32 w = 0, h = 0, gw = 0, gh = 0;
  std::vector<UINT8> got, want;
  ASSERT_TRUE(goldenpng::ReadIndexedPng(path, &w, &h, &got)) << path;
  ASSERT_TRUE(goldenpng::ReadIndexedPng(golden, &gw, &gh, &want)) << "missing golden picture " << golden;
  ASSERT_EQ(w, gw);
  ASSERT_EQ(h, gh);
  size_t differ = 0;
  for (size_t i = 0; i < got.size() && i < want.size(); i++) differ += got[i] != want[i];
  EXPECT_EQ(differ, 0u) << shot << " differs from " << golden << " in " << differ << " pixels";
}

}  // namespace roadharness
