// Runs of the real program as a player meets it: the real start-up with
// the base data set in a window on an X server of the test's own (Xvfb,
// through SDL's x11 driver; SDL's dummy driver when Xvfb is missing), keys
// fed through SDL's event queue, and the main loop's steps driven by the
// test with a clock that moves one tic per step.
//
// Each run happens in a child process of its own: start-up runs once per
// process and quitting ends it. The child notes what it saw (numbers,
// screenshots) in its output directory for the test to check.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qtypes.h"

namespace roadharness {

// The X server's display name; empty without Xvfb.
const std::string &DisplayName();

// ---- In the child ----

// The millisecond clock the engine reads: it stands at the start of the
// tic being stepped to. Something that waits for time to pass inside one
// step (a screen wipe) would wait forever on a clock that never moves, so a
// clock read many times within one step starts to creep.
UINT32 SteppedClock();
// Moves the clock to the next tic.
void StepClock();

// A key press or release through SDL's event queue.
void PushKey(SDLKey key, bool down);

// Starts the program as `qvr2 -home HOME -win -width 320 -height 200 ARGS`
// on the data set under `datadir`, on the stepped clock, up to where the
// main loop would begin.
void StartEngine(const std::vector<std::string> &args, const std::string &home, const std::string &datadir);

// One pass of the main loop: the tics due by the clock, and a frame when
// one ran. Returns whether a tic ran.
bool Step();
// Several passes of the main loop.
void Steps(int n);
// A key pressed for one step and released, then a few steps for the
// screen to follow.
void Press(SDLKey key);
// Steps until `done` holds, at most `steps` times; whether it then holds.
bool WaitFor(const std::function<bool()> &done, int steps);

// What the child saw: noted values, written to result.txt (also at exit).
void Note(const std::string &key, const std::string &value);
void Note(const std::string &key, long long value);
bool Noted(const std::string &key);
// Saves the screen as <outdir>/<name>.png and notes the tic.
void Shot(const std::string &name);
void WriteResult();
// The directory the child's pictures and notes go to.
const std::string &OutputDir();

// ---- In the test ----

struct Outcome {
  int status = -1;
  std::map<std::string, std::string> values;
  std::string log;
  std::string dir;
  long long Get(const std::string &k) const;
  bool Has(const std::string &k) const { return values.count(k) != 0; }
};

// Runs `child` in a child process whose output directory is
// <scratchdir>/<name>; `child` must end the process (quit or _exit).
Outcome RunInChild(const std::string &scratchdir, const std::string &name, const std::function<void()> &child);

// The same in two halves, for several runs at once (machines of one
// network game): start each from the test's main thread, one after the
// other (a fork beside other busy threads can copy a lock they hold),
// then wait for each.
struct Running {
  int pid = -1;
  std::string dir;
};
Running StartInChild(const std::string &scratchdir, const std::string &name, const std::function<void()> &child);
Outcome WaitForChild(const Running &run);

// Compares a shot with the golden picture `golden` (rewritten when
// QVR2_UPDATE_GOLDENS is set).
void ExpectMatchesGolden(const Outcome &o, const std::string &shot, const std::string &golden);

}  // namespace roadharness
