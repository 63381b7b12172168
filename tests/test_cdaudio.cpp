// CD audio through a simulated drive: silence without a drive, track choice
// and remapping, not restarting a playing track, looping, pause and resume,
// the volume switch and the "cd" console command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"
#include "console_capture.h"
#include "cvar.h"
#include "i_cdaudio.h"
#include "m_argv.h"
#include "z_zone.h"

namespace {

// ---- The simulated drive.

struct FakeDrive {
  bool present = true;      // a drive 0 exists
  bool initfails = false;
  // Play and resume set 2, pause 3, stop 1 and eject 0; a test writes -1 for a failing drive.
  // These are the values of SDL's CD status.
  INT32 status = 1;         // stopped, with a disc
  INT32 tracks = 10;
  std::vector<INT32> datatracks;
  bool playfails = false;
  bool running = false;
  // Counts handles given out and not yet closed. It must be back at 0 after a shutdown or a failed
  // change of drive.
  int opened = 0;
  // The clock handed to the CD layer, in milliseconds. It stands still until Update moves it, so
  // timing checks don't depend on the machine's speed.
  UINT32 now = 0;
  std::vector<std::string> calls;  // "play 3", "pause", ...
};
// A global, because the lambdas in the table below become plain function pointers and so cannot
// capture any state.
FakeDrive fake;

// Logs the call and passes the result through, which lets a table entry log and return in one
// expression.
INT32 Call(const std::string &what, INT32 result = 0) {
  fake.calls.push_back(what);
  return result;
}

// The entries are matched to the fields of cddevice_t by position, so their order must follow that
// struct. In the first one the && leaves running false when initfails is set.
const cddevice_t FAKE_DRIVE = {
    [] { return static_cast<boolean>(!fake.initfails && (fake.running = true)); },
    [] { fake.running = false; },
    [](INT32 drive) -> const char * { return drive == 0 && fake.present ? "/dev/fakecd" : nullptr; },
    [](INT32 drive) -> void * {
      if (drive != 0 || !fake.present) return nullptr;
      fake.opened++;
      // The CD layer needs a handle that is not null; the other entries ignore it and work on the
      // global.
      return &fake;
    },
    [](void *) { fake.opened--; },
    [](void *) { return Call("status", fake.status); },
    [](void *) { return fake.tracks; },
    [](void *, INT32 t) {
      // Answers whether track t is a data track, which the CD layer must refuse to play.
      for (INT32 d : fake.datatracks)
        if (d == t) return static_cast<boolean>(true);
      return static_cast<boolean>(false);
    },
    [](void *, INT32 t) {
      // A failed play leaves the status as it was, but the attempt is still logged and returns -1.
      if (!fake.playfails) fake.status = 2;
      return Call("play " + std::to_string(t), fake.playfails ? -1 : 0);
    },
    [](void *) {
      fake.status = 3;
      return Call("pause");
    },
    [](void *) {
      fake.status = 2;
      return Call("resume");
    },
    [](void *) {
      fake.status = 1;
      return Call("stop");
    },
    [](void *) {
      fake.status = 0;
      return Call("eject");
    },
    [] { return fake.now; },
    [] { return "simulated failure"; },
};

class CdEnvironment : public ::testing::Environment {
 public:
  // The zone comes before the variable, and the fake table is in place before any fixture calls
  // I_InitCD.
  void SetUp() override {
    Z_Init();
    COM_Init();
    CV_RegisterVar(&cd_volume);
    cddevice = FAKE_DRIVE;
  }
};
// The initializer runs before main, so the environment is registered in time; googletest then owns
// and deletes it.
const auto *const env = ::testing::AddGlobalTestEnvironment(new CdEnvironment);

class CdAudio : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void TearDown() override {
    I_ShutdownCD();
    // One test points myargv at arrays on its own stack, so the saved values must come back before
    // the next test reads them.
    myargc = savedargc_;
    myargv = savedargv_;
  }

  // Starts the CD layer afresh on the drive as `fake` describes it.
  void Restart() {
    I_ShutdownCD();
    Start();
  }
  void Start() {
    // Clears by hand the layer's globals that could carry over from the previous test; I_InitCD is
    // then run on known values.
    cdValid = cdPlaying = wasPlaying = playLooping = 0;
    playTrack = maxTrack = 0;
    // Stands for "no volume applied yet". "cd info" prints this -1 for as long as no update has
    // worked the volume switch.
    cdvolume = -1;
    lastchk = 0;
    CV_SetValue(&cd_volume, 31);
    I_InitCD();
    // Drops what the start itself asked of the drive, so a test's first Calls() shows just its own
    // actions.
    fake.calls.clear();
  }

  // Runs a console line and returns what it printed.
  static std::string Run(const std::string &line) {
    // The newline ends the command in the buffer, and COM_BufExecute runs it before the capture
    // closes.
    return consolecapture::CaptureStderr([&] {
      COM_BufInsertText((line + "\n").c_str());
      COM_BufExecute();
    });
  }

  // Joins the logged calls with commas, leaving out the status polls, and empties the log. Each
  // check therefore covers what happened since the previous one, and a bare Calls() is used to
  // throw away calls of no interest.
  static std::string Calls() {
    std::string out;
    for (const std::string &c : fake.calls)
      if (c != "status") out += (out.empty() ? "" : ",") + c;
    fake.calls.clear();
    return out;
  }

  // Moves the clock on and runs one main-loop update.
  static void Update(UINT32 ms) {
    fake.now += ms;
    I_UpdateCD();
  }

  INT32 savedargc_ = myargc;
  char **savedargv_ = myargv;
};

// A fresh drive description for each test.
class FreshDrive : public CdAudio {
 protected:
  void SetUp() override {
    // The previous TearDown has to have closed the drive by now: a close coming after this reset
    // would take the new opened count from 0 to -1.
    fake = FakeDrive{};
    CdAudio::SetUp();
  }
};

TEST_F(FreshDrive, WithoutADriveEverythingIsSilentAndInactive) {
  fake.present = false;
  // Shut down outside the capture and then Start, not Restart, so that the shutdown message stays
  // out of the text being checked.
  I_ShutdownCD();
  const std::string out = consolecapture::CaptureStderr([&] { Start(); });
  // The drive has no name: a backspace stands for it (the log drops it).
  EXPECT_NE(out.find("Couldn't open CD-ROM drive "), std::string::npos) << out;
  EXPECT_NE(out.find(": simulated failure\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CD audio Initialized\n"), std::string::npos);
  EXPECT_EQ(cdrom, nullptr);
  EXPECT_EQ(cdEnabled, 0);

  I_PlayCD(1, true);
  I_PauseCD();
  I_ResumeCD();
  I_StopCD();
  CV_SetValue(&cd_volume, 20);
  Update(5000);
  Run("cd play 1");
  Run("cd open");
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(cdPlaying, 0);
  EXPECT_EQ(cd_volume.value, 20);  // no drive: the switch is not worked
}

TEST_F(FreshDrive, StartFailuresAndTheNoCdOption) {
  fake.initfails = true;
  I_ShutdownCD();
  EXPECT_EQ(consolecapture::CaptureStderr([&] { Start(); }),
            "I_InitCD: Init CD audio\nCouldn't initialize SDL CDROM: simulated failure\n");
  EXPECT_EQ(cdaudio_started, 0);
  EXPECT_EQ(Run("cd info"), "");  // the command does nothing before a start

  // Initialization would work again from here on, so the option alone accounts for the CD layer
  // not starting.
  fake.initfails = false;
  char prog[] = "qvr2", nocd[] = "-nocd";
  char *args[] = {prog, nocd};
  myargc = 2;
  myargv = args;
  I_ShutdownCD();
  EXPECT_EQ(consolecapture::CaptureStderr([&] { Start(); }), "");
  EXPECT_EQ(cdaudio_started, 0);
  EXPECT_FALSE(fake.running);
}

TEST_F(FreshDrive, EmptyTrayIsReportedTwiceAtStart) {
  fake.status = 0;
  I_ShutdownCD();
  const std::string out = consolecapture::CaptureStderr([&] { Start(); });
  EXPECT_EQ(out, "I_InitCD: Init CD audio\nNo CD in drive\nNo CD in drive\nCD audio Initialized\n");
  // Enabled means that a drive is open, valid that it holds a usable disc; with an empty tray the
  // first is true and the second is not.
  EXPECT_EQ(cdEnabled, 1);
  EXPECT_EQ(cdValid, 0);
  EXPECT_EQ(Run("cd play 1"), "No CD in drive\nNo CD in drive\n");
  EXPECT_EQ(Calls(), "");
}

struct TrackCase {
  const char *command;
  const char *printed;
  const char *calls;
};

TEST_F(FreshDrive, TrackNumbersAreCheckedAgainstTheDisc) {
  fake.datatracks = {3};
  // The rows run in order on one drive and build on each other. Track 10 from the first row is
  // still playing at "cd play 266" (266 - 256 = 10), hence no call there, and the refused tracks
  // don't interrupt it, hence the "stop" before track 4.
  const TrackCase cases[] = {
      {"cd play 10", "", "play 10"},
      {"cd play 11", "Bad track number 11.\n", ""},
      {"cd play 0", "Bad track number 0.\n", ""},
      {"cd play 266", "", ""},  // cut to 8 bits: 10, already playing
      {"cd play 99999999999999999999", "Bad track number 255.\n", ""},  // saturates, then cut
      {"cd play 3", "Track 3 is not audio\n", ""},
      {"cd play 4", "", "stop,play 4"},
  };
  for (const TrackCase &c : cases) {
    EXPECT_EQ(Run(c.command), c.printed) << c.command;
    EXPECT_EQ(Calls(), c.calls) << c.command;
  }
  EXPECT_EQ(playTrack, 4);
}

TEST_F(FreshDrive, PlayFailureIsReported) {
  fake.playfails = true;
  EXPECT_EQ(Run("cd play 2"), "Error playing track 2: simulated failure\n");
  EXPECT_EQ(cdPlaying, 0);
}

TEST_F(FreshDrive, RemapReordersTracksAndListsTheChangedEntries) {
  // The numbers fill the table from entry 1 on: track 1 now plays 5 and track 2 plays 4, while the
  // entries after them keep their own numbers and are not listed.
  Run("cd remap 5 4");
  I_PlayCD(1, false);
  EXPECT_EQ(Calls(), "play 5");
  I_PlayCD(2, false);
  EXPECT_EQ(Calls(), "stop,play 4");
  EXPECT_EQ(Run("cd remap"), "  1 -> 5\n  2 -> 4\n");
  Run("cd reset");
  EXPECT_EQ(Run("cd remap"), "");
  EXPECT_EQ(cdPlaying, 0);
}

TEST_F(FreshDrive, LevelTrackAlreadyPlayingIsNotRestarted) {
  I_PlayCD(7, false);
  I_PlayCD(7, false);
  EXPECT_EQ(Calls(), "play 7");
}

TEST_F(FreshDrive, LoopingTrackIsStartedAgainWithinTwoSeconds) {
  I_PlayCD(6, true);
  EXPECT_EQ(Calls(), "play 6");
  // The three updates leave the clock at 10, 1010 and 2510 ms, and the restart comes with the
  // third, the first to pass the two seconds.
  Update(10);
  EXPECT_EQ(Calls(), "");  // still playing
  fake.status = 1;         // the track ended
  Update(1000);            // inside the two seconds since the last check
  EXPECT_EQ(Calls(), "");
  Update(1500);
  EXPECT_EQ(Calls(), "play 6");
  EXPECT_EQ(cdPlaying, 1);

  I_PlayCD(2, false);
  Calls();
  fake.status = 1;
  Update(2500);
  EXPECT_EQ(Calls(), "");  // a track played once stays stopped
  EXPECT_EQ(cdPlaying, 0);

  I_PlayCD(4, true);
  fake.status = -1;  // the drive fails
  Update(2500);
  EXPECT_EQ(cdPlaying, 0);
  // Just the first start is logged: a failing drive ends the playing state without a restart, even
  // for a looping track.
  EXPECT_EQ(Calls(), "play 4");
}

TEST_F(FreshDrive, PauseAndResumeFollowTheGame) {
  I_ResumeCD();  // nothing paused
  I_PauseCD();   // nothing playing
  EXPECT_EQ(Calls(), "");
  I_PlayCD(2, false);
  I_PauseCD();
  EXPECT_EQ(wasPlaying, 1);
  EXPECT_EQ(cdPlaying, 0);
  EXPECT_EQ(Run("cd info"), "10 tracks\nPaused playing track 2\nVolume is -1\n");
  I_ResumeCD();
  EXPECT_EQ(Calls(), "play 2,pause,resume");
  EXPECT_EQ(Run("cd info"), "10 tracks\nCurrently playing track 2\nVolume is -1\n");
  I_StopCD();
  // A second stop finds nothing playing and sends no call to the drive.
  I_StopCD();
  EXPECT_EQ(Calls(), "stop");
}

TEST_F(FreshDrive, VolumeActsAsASwitch) {
  I_PlayCD(3, true);
  Calls();
  // A value between the ends flips the switch: 20 coming from 31 goes to 0 and pauses, and later 3
  // coming from 0 goes to 31 and resumes.
  CV_SetValue(&cd_volume, 20);
  Update(1);
  EXPECT_EQ(cd_volume.value, 0);
  EXPECT_EQ(cdvolume, 0);
  EXPECT_EQ(Calls(), "pause");

  I_ResumeCD();  // refused while the music is off
  EXPECT_EQ(Calls(), "");
  I_PlayCD(5, false);  // starts paused
  EXPECT_EQ(Calls(), "play 5,pause");

  CV_SetValue(&cd_volume, 3);
  Update(1);
  EXPECT_EQ(cd_volume.value, 31);
  EXPECT_EQ(cdvolume, 31);
  EXPECT_EQ(Calls(), "resume");

  for (INT32 v : {31, 0}) {  // the ends change nothing
    CV_SetValue(&cd_volume, v);
    Update(1);
    EXPECT_EQ(cd_volume.value, v);
    EXPECT_EQ(Calls(), "");
  }
}

struct KeywordCase {
  const char *command;
  const char *printed;
  const char *calls;
  // The expected cdEnabled after the command; "off" clears it and "on" sets it again.
  INT32 enabled;
};

TEST_F(FreshDrive, CommandKeywordsArePrefixesAndCaseSensitive) {
  // The order matters. "offnow" stops the track started by "loop 2", the "play 2" after it is
  // refused while CD audio is off, and the first "pause" finds nothing playing.
  const KeywordCase cases[] = {
      {"cd", "cd [on] [off] [remap] [reset] [select]\n   [open] [info] [play <track>] [resume]\n"
             "   [stop] [pause] [loop <track>]\n", "", 1},
      {"cd loop 2", "", "play 2", 1},
      {"cd offnow", "", "stop", 0},
      {"cd play 2", "", "", 0},
      {"cd onwards", "", "", 1},
      {"cd Play 2", "Invalid CD command \"CD Play\"\n", "", 1},
      {"cd pause", "", "", 1},
      {"cd play 2", "", "play 2", 1},
      {"cd pause", "", "pause", 1},
      {"cd resume", "", "resume", 1},
      {"cd stop", "", "stop", 1},
      {"cd open", "", "eject", 1},
  };
  for (const KeywordCase &c : cases) {
    EXPECT_EQ(Run(c.command), c.printed) << c.command;
    EXPECT_EQ(Calls(), c.calls) << c.command;
    EXPECT_EQ(cdEnabled, c.enabled) << c.command;
  }
  EXPECT_EQ(cdValid, 0);
  // The tray is empty now: the next command finds no disc.
  EXPECT_EQ(Run("cd info"), "No CD in drive\nNo CD in drive\n");
}

TEST_F(FreshDrive, SelectOpensAnotherDrive) {
  EXPECT_EQ(Run("cd select 1"), "Couldn't open CD-ROM drive 1: simulated failure\n");
  EXPECT_EQ(cdrom, nullptr);
  EXPECT_EQ(cdEnabled, 0);
  // The old drive was closed although the new one could not be opened, so no handle is left over.
  EXPECT_EQ(fake.opened, 0);
  EXPECT_EQ(Run("cd select 0"), "Opened CD-ROM drive /dev/fakecd\n");
  EXPECT_EQ(cdEnabled, 1);
  EXPECT_EQ(fake.opened, 1);
}

TEST_F(FreshDrive, ShutdownStopsClosesAndQuits) {
  I_PlayCD(2, false);
  Calls();
  EXPECT_EQ(consolecapture::CaptureStderr([&] { I_ShutdownCD(); }), "I_ShutdownCD: shut down\n");
  EXPECT_EQ(Calls(), "stop");
  EXPECT_EQ(fake.opened, 0);
  EXPECT_FALSE(fake.running);
  EXPECT_EQ(cdEnabled, 0);
  EXPECT_EQ(cdaudio_started, 0);
  EXPECT_EQ(Run("cd play 2"), "");
}

// SDL's own CD-ROM layer on a machine without a drive: reported, then
// every operation is a quiet no-op.
TEST_F(CdAudio, SdlWithoutADriveStaysInactive) {
  // The fake's handle must be closed through the fake's own table, before the SDL table replaces
  // it.
  I_ShutdownCD();
  cddevice = sdlcddevice;
  const std::string out = consolecapture::CaptureStderr([&] { Start(); });
  if (cdrom) {
    // GTEST_SKIP returns from the test, so the fake drive has to be put back before it; TearDown
    // and later tests use cddevice.
    I_ShutdownCD();
    cddevice = FAKE_DRIVE;
    GTEST_SKIP() << "this machine has a CD-ROM drive";
  }
  EXPECT_TRUE(out.find("Couldn't open CD-ROM drive ") != std::string::npos ||
              out.find("Couldn't initialize SDL CDROM: ") != std::string::npos)
      << out;
  EXPECT_EQ(cdEnabled, 0);
  I_PlayCD(1, true);
  I_UpdateCD();
  I_PauseCD();
  I_ResumeCD();
  EXPECT_EQ(cdPlaying, 0);
  I_ShutdownCD();
  cddevice = FAKE_DRIVE;
}

}  // namespace
