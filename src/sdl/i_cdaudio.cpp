// CD audio through SDL's CD-ROM subsystem. No drive, no disc or a failing
// drive never stops the program: every operation checks for a drive, CD
// music being on and a known disc, and failures are only reported.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "i_cdaudio.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_misc.h"

namespace {
// Plays music tracks from a disc through the cddevice table, the one route from the logic here to
// the drive. I_InitCD has to come first: it opens the drive in cdrom and fills cdRemap, which
// turns a game track into a disc track. Starting, pausing, resuming and stopping then move a track
// between cdPlaying and wasPlaying, with cdEnabled and cdValid as gates. I_UpdateCD applies volume
// changes and polls for the end of the track, while the "cd" command reaches the same functions
// from the console.
const CV_PossibleValue_t VOLUME_RANGE[] = {{0, "MIN"}, {31, "MAX"}, {0, nullptr}};
}

consvar_t cd_volume = {"cd_volume", "31", CV_SAVE, VOLUME_RANGE, nullptr, 31};

// ---- SDL as the device.

namespace {

SDL_CD *Drive(void *cd) { return static_cast<SDL_CD *>(cd); }
// SDL reports success as 0, while the table wants true for success.
boolean SdlInit() { return SDL_InitSubSystem(SDL_INIT_CDROM) == 0; }
void SdlQuit() { SDL_QuitSubSystem(SDL_INIT_CDROM); }
const char *SdlName(INT32 drive) { return SDL_CDName(drive); }
void *SdlOpen(INT32 drive) { return SDL_CDOpen(drive); }
void SdlClose(void *cd) { SDL_CDClose(Drive(cd)); }
INT32 SdlStatus(void *cd) { return SDL_CDStatus(Drive(cd)); }
INT32 SdlNumTracks(void *cd) { return Drive(cd)->numtracks; }
boolean SdlIsDataTrack(void *cd, INT32 track) {
  // The track table has room for SDL_MAX_TRACKS + 1 entries.
  return track >= 0 && track <= SDL_MAX_TRACKS && Drive(cd)->track[track].type == SDL_DATA_TRACK;
}
// One track and no extra frames; with both counts at zero SDL would play on to the end of the
// disc.
INT32 SdlPlayTrack(void *cd, INT32 track) { return SDL_CDPlayTracks(Drive(cd), track, 0, 1, 0); }
INT32 SdlPause(void *cd) { return SDL_CDPause(Drive(cd)); }
INT32 SdlResume(void *cd) { return SDL_CDResume(Drive(cd)); }
INT32 SdlStop(void *cd) { return SDL_CDStop(Drive(cd)); }
INT32 SdlEject(void *cd) { return SDL_CDEject(Drive(cd)); }
UINT32 SdlTicks() { return SDL_GetTicks(); }
const char *SdlError() { return SDL_GetError(); }

}  // namespace

// The entries are matched to cddevice_t by position. Pause, Resume, Stop and Eject share one
// signature, so swapping two of them would still compile.
const cddevice_t sdlcddevice = {SdlInit,  SdlQuit,     SdlName,        SdlOpen,      SdlClose,
                                SdlStatus, SdlNumTracks, SdlIsDataTrack, SdlPlayTrack, SdlPause,
                                SdlResume, SdlStop,     SdlEject,       SdlTicks,     SdlError};
// A writable copy: the code below calls the drive through it, so replacing an entry redirects that
// operation.
cddevice_t cddevice = sdlcddevice;

// ---- State.

void *cdrom = nullptr;
UINT8 cdaudio_started = 0;
INT32 cdEnabled = 0;
INT32 cdValid = 0;
INT32 cdPlaying = 0;
INT32 wasPlaying = 0;
INT32 playLooping = 0;
UINT8 playTrack = 0;
UINT8 maxTrack = 0;
INT32 cdStatus = 0;
INT32 cdvolume = -1;
UINT8 cdRemap[256];
UINT32 lastchk = 0;

namespace {

constexpr INT32 STATUS_PLAYING = 2, STATUS_PAUSED = 3;
constexpr UINT32 CHECK_INTERVAL = 2000;  // ms between end-of-track checks

// Entry 0 maps to 0, which I_PlayCD rejects, and Remap starts at entry 1, so game track 0 plays
// nothing.
void IdentityRemap() {
  for (int i = 0; i < 256; i++) cdRemap[i] = static_cast<UINT8>(i);
}

// The result goes to %s, which must not get a null pointer.
const char *ErrorText() {
  const char *text = cddevice.ErrorText();
  return text ? text : "";
}

// The name SDL gives the drive, or the fallback when it has none.
const char *DriveName(INT32 drive, const char *fallback) {
  const char *name = cddevice.Name(drive);
  return name ? name : fallback;
}

}  // namespace

// Forgets the old disc before asking, so a failed query leaves no stale track count. Without a
// drive it returns 0 with cdValid still 0; a caller that needs a disc must therefore look at
// cdValid and not just at the result.
INT32 CDAudio_GetAudioDiskInfo() {
  cdValid = 0;
  maxTrack = 0;
  if (!cdrom) return 0;
  cdStatus = cddevice.Status(cdrom);
  if (cdStatus <= 0) {
    CONS_Printf("No CD in drive\n");
    return -1;
  }
  cdValid = 1;
  // Read after the status query, because SDL refreshes its track table during that query. An audio
  // CD has at most 99 tracks, so the count fits a byte.
  maxTrack = static_cast<UINT8>(cddevice.NumTracks(cdrom));
  return 0;
}

// Ends a paused track as well as a playing one. Both flags are cleared even if the drive reports a
// failure. It does nothing while cdEnabled is 0, so callers that switch the music off must stop it
// first.
void I_StopCD() {
  if (!cdrom || !cdEnabled) return;
  if (!cdPlaying && !wasPlaying) return;
  if (cddevice.Stop(cdrom)) I_OutputMsg("cdromstop failed\n");
  wasPlaying = 0;
  cdPlaying = 0;
}

// Moves the track from cdPlaying to wasPlaying. With cdPlaying at 0, I_UpdateCD leaves the drive
// alone until the track is resumed.
void I_PauseCD() {
  if (!cdrom || !cdEnabled || !cdPlaying) return;
  if (cddevice.Pause(cdrom)) I_OutputMsg("cdrompause failed\n");
  wasPlaying = 1;
  cdPlaying = 0;
}

void I_ResumeCD() {
  if (!cdrom || !cdEnabled || !cdValid || !wasPlaying) return;
  // Returning before wasPlaying is cleared keeps the paused track ready for a resume once the
  // volume is on again.
  if (!cd_volume.value) return;
  if (cddevice.Resume(cdrom)) I_OutputMsg("cdromresume failed\n");
  cdPlaying = 1;
  wasPlaying = 0;
}

void I_PlayCD(UINT8 track, boolean looping) {
  if (!cdrom || !cdEnabled) return;
  // Asks the drive again when no disc is known, so a disc put in after start-up is found here.
  if (!cdValid) {
    CDAudio_GetAudioDiskInfo();
    if (!cdValid) return;
  }

  const UINT8 t = cdRemap[track];
  // Remapped values are not checked when they are entered, so this is where they are. With game
  // track 3 mapped to 7 on a disc of 5 tracks, 7 > 5 and the request is refused, leaving the
  // current music as it was.
  if (t == 0 || t > maxTrack) {
    CONS_Printf("Bad track number %u.\n", static_cast<unsigned>(t));
    return;
  }
  if (cddevice.IsDataTrack(cdrom, t)) {
    CONS_Printf("Track %u is not audio\n", static_cast<unsigned>(t));
    return;
  }

  if (cdPlaying) {
    // Compared after the remap: two game tracks that share a disc track go on without a restart,
    // and the looping mode stays as it was.
    if (playTrack == t) return;
    I_StopCD();
  }

  if (cddevice.PlayTrack(cdrom, t)) {
    CONS_Printf("Error playing track %d: %s\n", static_cast<int>(t), ErrorText());
    return;
  }

  playTrack = t;
  playLooping = looping ? 1 : 0;
  cdPlaying = 1;
  // With the volume off the track is started and paused at once, so that I_ResumeCD can pick it up
  // later. cdPlaying must already be 1, or I_PauseCD would return without doing anything.
  if (!cd_volume.value) I_PauseCD();
}

// The volume is an on/off switch: a step down from 31 turns the music off,
// a step up from 0 turns it on.
void I_SetVolumeCD(INT32 volume) {
  // A value of 30 lies in 16..30, so the setting becomes 0 and the disc pauses; a value of 1 lies
  // in 1..15, so it becomes 31 and the disc resumes. The setting is written before the resume
  // because I_ResumeCD refuses to run at volume 0.
  if (volume == cdvolume) return;
  if (volume > 0 && volume <= 15) {
    CV_SetValue(&cd_volume, 31);
    cdvolume = 31;
    I_ResumeCD();
  } else if (volume > 15 && volume < 31) {
    CV_SetValue(&cd_volume, 0);
    cdvolume = 0;
    I_PauseCD();
  }
}

void I_UpdateCD() {
  if (!cdEnabled || !cdrom) return;
  // Comes before the cdPlaying test, since turning the volume up has to reach a paused track.
  I_SetVolumeCD(cd_volume.value);
  if (!cdPlaying) return;

  const UINT32 now = cddevice.Ticks();
  // Limits how often the drive is queried: after a check at 5000 ms lastchk is 7000, and the next
  // check waits for a later time than that.
  if (now <= lastchk) return;
  lastchk = now + CHECK_INTERVAL;
  cdStatus = cddevice.Status(cdrom);
  if (cdStatus < 0) {
    cdPlaying = 0;
    return;
  }
  if (cdStatus != STATUS_PLAYING && cdStatus != STATUS_PAUSED) {
    // The track ended.
    cdPlaying = 0;
    // cdPlaying is already 0 here; left at 1, I_PlayCD could return at its same-track test without
    // starting anything.
    if (playLooping) I_PlayCD(playTrack, true);
  }
}

// ---- The "cd" command.

namespace {

// Compares just the keyword's length, so "playing" counts as "play" but "pl" does not.
bool Is(const char *arg, const char *keyword) { return std::strncmp(arg, keyword, std::strlen(keyword)) == 0; }

// A number argument; out-of-range text saturates instead of overflowing.
long long ArgNumber(size_t i) { return std::strtoll(COM_Argv(i), nullptr, 10); }
// Keeps the low eight bits: 258 becomes 2 and 256 becomes 0.
UINT8 ArgByte(size_t i) { return static_cast<UINT8>(ArgNumber(i)); }

void SelectDrive() {
  if (COM_Argc() < 3) return;
  const char *arg = COM_Argv(2);
  // Clamped before narrowing, because 4294967296 would otherwise wrap to 0 and open the first
  // drive.
  const INT32 drive = static_cast<INT32>(std::clamp<long long>(ArgNumber(2), -1, INT32_MAX));
  // Stopped while cdEnabled still holds, then closed before the new drive is opened. If opening
  // fails, cdrom is null and the music stays disabled.
  I_StopCD();
  cdEnabled = 0;
  if (cdrom) cddevice.Close(cdrom);
  cdrom = cddevice.Open(drive);
  if (cdrom) {
    cdEnabled = 1;
    CONS_Printf("Opened CD-ROM drive %s\n", DriveName(drive, arg));
  } else {
    CONS_Printf("Couldn't open CD-ROM drive %s: %s\n", DriveName(drive, arg), ErrorText());
  }
}

// Without values it lists the entries that differ from the identity. "cd remap 5 6 7" sets entries
// 1, 2 and 3 to 5, 6 and 7 and leaves the others alone.
void Remap() {
  const size_t argc = COM_Argc();
  if (argc <= 2) {
    for (size_t n = 1; n < 256; n++)
      if (cdRemap[n] != n) CONS_Printf("  %s -> %u\n", sizeu1(n), static_cast<unsigned>(cdRemap[n]));
    return;
  }
  // Game tracks 1..255 have entries; values past those have none to go to.
  for (size_t k = 1; k + 1 < argc && k < 256; k++) cdRemap[k] = ArgByte(k + 1);
}

void Info() {
  CONS_Printf("%u tracks\n", static_cast<unsigned>(maxTrack));
  const char *how = playLooping ? "looping" : "playing";
  if (cdPlaying)
    CONS_Printf("Currently %s track %u\n", how, static_cast<unsigned>(playTrack));
  else if (wasPlaying)
    CONS_Printf("Paused %s track %u\n", how, static_cast<unsigned>(playTrack));
  CONS_Printf("Volume is %d\n", static_cast<int>(cdvolume));
}

void Command_Cd_f() {
  if (!cdaudio_started) return;
  if (COM_Argc() < 2) {
    CONS_Printf("cd [on] [off] [remap] [reset] [select]\n   [open] [info] [play <track>] [resume]\n"
                "   [stop] [pause] [loop <track>]\n");
    return;
  }
  const char *command = COM_Argv(1);

  if (Is(command, "on")) {
    cdEnabled = 1;
    return;
  }
  if (Is(command, "off")) {
    I_StopCD();
    cdEnabled = 0;
    return;
  }
  if (Is(command, "select")) {
    SelectDrive();
    return;
  }
  if (Is(command, "remap")) {
    Remap();
    return;
  }
  if (Is(command, "reset")) {
    if (!cdrom) return;
    // Enabled first, since I_StopCD ignores the request while the music is off.
    cdEnabled = 1;
    I_StopCD();
    IdentityRemap();
    CDAudio_GetAudioDiskInfo();
    return;
  }

  // The commands above work without a known disc; those below come after this check. With no drive
  // open the query returns 0, so the command goes on and the playback functions return by
  // themselves.
  if (!cdValid && CDAudio_GetAudioDiskInfo() != 0 && !cdValid) {
    CONS_Printf("No CD in drive\n");
    return;
  }

  if (Is(command, "open")) {
    if (cdrom && cdEnabled) {
      I_StopCD();
      if (cddevice.Eject(cdrom)) CONS_Printf("CD eject failed\n");
    }
    // Forgets the disc, so the next playback request reads the drive again.
    cdValid = 0;
  } else if (Is(command, "info")) {
    Info();
  } else if (Is(command, "play")) {
    I_PlayCD(ArgByte(2), false);
  } else if (Is(command, "loop")) {
    I_PlayCD(ArgByte(2), true);
  } else if (Is(command, "stop")) {
    I_StopCD();
  } else if (Is(command, "pause")) {
    I_PauseCD();
  } else if (Is(command, "resume")) {
    I_ResumeCD();
  } else {
    CONS_Printf("Invalid CD command \"CD %s\"\n", command);
  }
}

}  // namespace

// ---- Start and stop.

void I_InitCD() {
  // Leaving here keeps cdaudio_started at 0, which makes I_ShutdownCD do nothing.
  if (M_CheckParm("-nocd")) return;

  CONS_Printf("I_InitCD: Init CD audio\n");
  if (!cddevice.Init()) {
    CONS_Printf("Couldn't initialize SDL CDROM: %s\n", ErrorText());
    return;
  }

  // A drive that fails to open does not end the start-up, so "cd select" can still open another
  // one.
  cdrom = cddevice.Open(0);
  if (!cdrom) CONS_Printf("Couldn't open CD-ROM drive %s: %s\n", DriveName(0, "\b"), ErrorText());

  IdentityRemap();
  cdaudio_started = 1;
  if (cdrom) cdEnabled = 1;

  if (CDAudio_GetAudioDiskInfo()) {
    CONS_Printf("No CD in drive\n");
    cdValid = 0;
  }

  // Started again after a shutdown, the command is already there.
  if (!COM_Exists("cd")) COM_AddCommand("cd", Command_Cd_f);
  CONS_Printf("CD audio Initialized\n");
}

void I_ShutdownCD() {
  if (!cdaudio_started) return;
  // The track is stopped while the handle is open and cdEnabled is set, and the handle is closed
  // before the SDL subsystem it belongs to is shut down.
  I_StopCD();
  CONS_Printf("I_ShutdownCD: ");
  if (cdrom) cddevice.Close(cdrom);
  cdrom = nullptr;
  cdaudio_started = 0;
  CONS_Printf("shut down\n");
  cddevice.Quit();
  cdEnabled = 0;
}
