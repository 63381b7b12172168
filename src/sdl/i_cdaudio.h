// CD audio: music from an audio CD in the first CD-ROM drive.
#pragma once

#include "qtypes.h"

struct consvar_t;

// CD music on or off: 0 is off, anything else on. A slider step away from
// either end flips it (see I_SetVolumeCD).
extern consvar_t cd_volume;

// The drive calls the CD layer makes, SDL's by default. Tests put a
// simulated drive here (a build machine has none).
struct cddevice_t {
  boolean (*Init)();                  // false on failure (text from ErrorText)
  void (*Quit)();
  const char *(*Name)(INT32 drive);   // null when unknown
  void *(*Open)(INT32 drive);         // null on failure
  void (*Close)(void *cd);
  INT32 (*Status)(void *cd);          // 0 tray empty, 1 stopped, 2 playing, 3 paused, -1 error
  INT32 (*NumTracks)(void *cd);       // as of the last status query
  boolean (*IsDataTrack)(void *cd, INT32 track);
  INT32 (*PlayTrack)(void *cd, INT32 track);  // one track from its start; non-zero on failure
  INT32 (*Pause)(void *cd);
  INT32 (*Resume)(void *cd);
  INT32 (*Stop)(void *cd);
  INT32 (*Eject)(void *cd);
  UINT32 (*Ticks)();                  // milliseconds
  const char *(*ErrorText)();
};
extern cddevice_t cddevice;
extern const cddevice_t sdlcddevice;

// The CD layer's state, for the tests and the console.
extern void *cdrom;              // the open drive, or null
extern UINT8 cdaudio_started;    // I_InitCD ran to the end
extern INT32 cdEnabled, cdValid, cdPlaying, wasPlaying, playLooping;
extern UINT8 playTrack, maxTrack;
extern INT32 cdStatus;
extern INT32 cdvolume;           // the last volume acted on; -1 at first
extern UINT8 cdRemap[256];       // game track -> disc track
extern UINT32 lastchk;           // millisecond time of the next end-of-track check

void I_InitCD();
void I_ShutdownCD();

// Plays the game's track (remapped) once or looping; nothing without a
// drive, a disc or CD music on.
void I_PlayCD(UINT8 track, boolean looping);
void I_StopCD();
// Pause and resume the CD music with the game's sound.
void I_PauseCD();
void I_ResumeCD();
void I_SetVolumeCD(INT32 volume);

// Per-pass update of the CD audio: the volume switch and the restart of a
// looping track that ended.
void I_UpdateCD();

// Reads the disc's state; -1 when the drive reports no disc or an error.
INT32 CDAudio_GetAudioDiskInfo();
