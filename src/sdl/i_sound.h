// The sound and music backend: sound lumps turned into mixer samples and
// played on mixer voices, and one song at a time played from a lump.
#pragma once

#include <cstddef>

#include "qtypes.h"
#include "sounds.h"

// The mixer's output format.
inline constexpr int SAMPLERATE = 44100;
inline constexpr int MIXER_CHUNKSAMPLES = 2048;
inline constexpr int MIXER_VOICES = 256;

// Set while the audio device is open.
extern UINT8 sound_started;

// The effects, digital-music and MIDI-music volumes last set (0..31).
extern UINT8 sfx_volume;
extern UINT8 music_volume;
extern UINT8 midi_volume;

// Where a looping song goes back to when it ends, in seconds (0: no loop
// point). Read from the song's LOOPPOINT= or LOOPMS= tag.
extern float loop_point;

// The handle I_RegisterSong gives for the one song it holds.
inline constexpr INT32 REGISTERED_SONG_HANDLE = 1337;

// ---- Effects ----

void I_StartupSound();
void I_ShutdownSound();
void I_UpdateSound();

// Loads (and converts) a sound row's lump; returns the mixer chunk, or
// nullptr when the mixer cannot use the lump.
void *I_GetSfx(sfxinfo_t *sfx);
// Frees a row's loaded sound, together with the sample buffer made for it.
void I_FreeSfx(sfxinfo_t *sfx);

// Plays a loaded sound once at volume 0..255 and separation 0..255 (0 left,
// 255 right); pitch and priority are not used. Returns the voice, or -1.
INT32 I_StartSound(sfxenum_t id, INT32 vol, INT32 sep, INT32 pitch, INT32 priority);
void I_StopSound(INT32 handle);
boolean I_SoundIsPlaying(INT32 handle);
void I_UpdateSoundParams(INT32 handle, INT32 vol, INT32 sep, INT32 pitch);
void I_SetSfxVolume(INT32 volume);

// The voice volume (0..128) and panning (left, right; 0..255) used for a
// sound of volume 0..255 and separation 0..255 at effects volume 0..31.
INT32 I_VoiceVolume(INT32 sfxvolume, INT32 vol);
void I_VoicePanning(INT32 sep, UINT8 *left, UINT8 *right);

// ---- Music ----

void I_InitMusic();
void I_ShutdownMusic();
void I_InitDigMusic();
void I_ShutdownDigMusic();
void I_InitMIDIMusic();
void I_ShutdownMIDIMusic();

// Plays the song lump "O_" + name, else "D_" + name. False when neither
// lump exists; true otherwise, even when the mixer refused the song.
boolean I_StartDigSong(const char *musicname, boolean looping);
void I_StopDigSong();
void I_SetDigMusicVolume(INT32 volume);

INT32 I_RegisterSong(void *data, size_t len);
boolean I_PlaySong(INT32 handle, boolean looping);
void I_StopSong(INT32 handle);
void I_UnRegisterSong(INT32 handle);
void I_SetMIDIMusicVolume(INT32 volume);

void I_PauseSong(INT32 handle);
void I_ResumeSong(INT32 handle);
boolean I_SetSongSpeed(float ratio);
boolean I_SetSongTrack(INT32 track);

// Called every frame from the main thread (through S_UpdateSounds): when a
// song with a loop point has ended, plays it again from that point. The
// mixer's end-of-song hook only records that the song ended, since the
// mixer must not be called from its own callbacks.
void I_UpdateMusic();

// The loop point a song lump's tags ask for, in seconds; 0 when it has none.
// The last tag in the lump wins.
float I_FindLoopPoint(const UINT8 *data, size_t length);
