// Music on SDL_mixer: one song at a time, played from a lump in memory, with
// an optional loop point read from tags in the song data.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "i_sound.h"
#include "i_system.h"
#include "w_wad.h"
#include "z_zone.h"

UINT8 music_volume = 0;
UINT8 midi_volume = 0;
float loop_point = 0.0f;

namespace {

// The song, the stream the mixer reads it through (the mixer does not close
// it), and the lump this module cached for it (nullptr when the song's data
// belongs to the caller, as with I_RegisterSong).
Mix_Music *music = nullptr;
SDL_RWops *music_rw = nullptr;
void *music_lump = nullptr;
// The loaded song counts as MIDI: it came from a "D_" lump or through
// I_RegisterSong, and follows the MIDI volume.
int midimode = 0;

// Set on the mixer's thread when a song with a loop point has ended; the
// main thread restarts the song in I_UpdateMusic.
std::atomic<bool> music_ended{false};

void music_loop() { music_ended.store(true); }

int MixerVolume(UINT8 volume) { return volume * 128 / 31; }

void ApplySongVolume() { Mix_VolumeMusic(MixerVolume(midimode ? midi_volume : music_volume)); }

// Frees the song after removing the end hook, so that the hook never sees a
// freed song and a stale end does not restart the next one.
void FreeSong() {
  Mix_HookMusicFinished(nullptr);
  music_ended.store(false);
  if (music) Mix_FreeMusic(music);
  music = nullptr;
  if (music_rw) SDL_RWclose(music_rw);
  music_rw = nullptr;
  if (music_lump) Z_Free(music_lump);
  music_lump = nullptr;
  loop_point = 0.0f;
}

// Loads a song from memory; the memory must stay valid while it plays.
bool LoadSong(void *data, size_t length) {
  music_rw = SDL_RWFromMem(data, static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
  if (music_rw) music = Mix_LoadMUS_RW(music_rw);
  if (music) return true;
  CONS_Alert(CONS_ERROR, "Mix_LoadMUS_RW: %s\n", SDL_GetError());
  return false;
}

}  // namespace

void I_InitMusic() {}
void I_InitDigMusic() {}
void I_InitMIDIMusic() {}

void I_ShutdownMusic() {
  I_ShutdownDigMusic();
  I_ShutdownMIDIMusic();
}

void I_ShutdownDigMusic() { I_StopDigSong(); }

void I_ShutdownMIDIMusic() {
  if (midimode && music) FreeSong();
}

// ---- Loop tags ----

namespace {

// Reads the decimal number at data[pos..length); 0 when there is none.
long long ReadDecimal(const UINT8 *data, size_t length, size_t pos) {
  long long value = 0;
  bool negative = false;
  if (pos < length && (data[pos] == '-' || data[pos] == '+')) negative = data[pos++] == '-';
  for (; pos < length && data[pos] >= '0' && data[pos] <= '9'; pos++)
    if (value < 1000000000000LL) value = value * 10 + (data[pos] - '0');
  return negative ? -value : value;
}

bool HasText(const UINT8 *data, size_t length, size_t pos, const char *text) {
  const size_t n = std::strlen(text);
  return pos <= length && length - pos >= n && std::memcmp(data + pos, text, n) == 0;
}

}  // namespace

float I_FindLoopPoint(const UINT8 *data, size_t length) {
  float point = 0.0f;
  size_t pos = 0;
  while (pos < length) {
    if (!HasText(data, length, pos, "LOOP")) {
      pos++;
      continue;
    }
    pos += 4;
    if (HasText(data, length, pos, "POINT=")) {
      pos += 6;
      point = static_cast<float>((ReadDecimal(data, length, pos) + 44.1) / SAMPLERATE);
    } else if (HasText(data, length, pos, "MS=")) {
      pos += 3;
      point = static_cast<float>(ReadDecimal(data, length, pos) / 1000.0);
    }
  }
  // A loop point before the start is no loop point.
  return point > 0.0f ? point : 0.0f;
}

// ---- Digital songs ----

boolean I_StartDigSong(const char *musicname, boolean looping) {
  char lumpname[9];
  std::snprintf(lumpname, sizeof lumpname, "O_%.6s", musicname);
  lumpnum_t lump = W_CheckNumForName(lumpname);
  int asmidi = 0;
  if (lump == LUMPERROR) {
    std::snprintf(lumpname, sizeof lumpname, "D_%.6s", musicname);
    lump = W_CheckNumForName(lumpname);
    if (lump == LUMPERROR) return false;
    asmidi = 1;
  }
  // Without an audio device there is nothing to play on; the song counts as
  // handled so that no other kind of song is tried.
  if (!sound_started) return true;

  FreeSong();
  midimode = asmidi;
  const size_t length = W_LumpLength(lump);
  music_lump = W_CacheLumpNum(lump, ZT_MUSIC);
  if (!music_lump || !LoadSong(music_lump, length)) {
    FreeSong();
    return true;
  }

  loop_point = looping ? I_FindLoopPoint(static_cast<const UINT8 *>(music_lump), length) : 0.0f;
  const int loops = looping && loop_point == 0.0f ? -1 : 0;
  if (Mix_PlayMusic(music, loops) == -1) {
    CONS_Alert(CONS_ERROR, "Mix_PlayMusic: %s\n", SDL_GetError());
    return true;
  }
  ApplySongVolume();
  if (loop_point > 0.0f) Mix_HookMusicFinished(music_loop);
  // Into the log only: the console would show it on every level start.
  if (loop_point > 0.0f)
    I_OutputMsg("Playing the song %s, looping from %.2f s.\n", lumpname, static_cast<double>(loop_point));
  else
    I_OutputMsg("Playing the song %s%s.\n", lumpname, looping ? ", looping" : "");
  return true;
}

void I_StopDigSong() {
  if (!midimode && music) FreeSong();
}

void I_SetDigMusicVolume(INT32 volume) {
  music_volume = static_cast<UINT8>(volume);
  if (!midimode && music) ApplySongVolume();
}

void I_UpdateMusic() {
  if (!music_ended.exchange(false)) return;
  if (!music || loop_point <= 0.0f) return;
  if (Mix_PlayMusic(music, 0) == -1) return;
  Mix_SetMusicPosition(loop_point);
}

// ---- Songs handed over by the sound system ----

INT32 I_RegisterSong(void *data, size_t len) {
  if (!sound_started) return -1;
  FreeSong();
  if (!LoadSong(data, len)) {
    FreeSong();
    return -1;
  }
  return REGISTERED_SONG_HANDLE;
}

boolean I_PlaySong(INT32 handle, boolean looping) {
  midimode = 1;
  if (!music) return false;
  if (Mix_PlayMusic(music, looping ? -1 : 0) == -1) {
    CONS_Alert(CONS_ERROR, "Mix_PlayMusic: %s\n", SDL_GetError());
    return false;
  }
  ApplySongVolume();
  return true;
}

void I_StopSong(INT32 handle) {
  if (midimode && music) Mix_HaltMusic();
}

void I_UnRegisterSong(INT32 handle) {
  if (midimode && music) FreeSong();
}

void I_SetMIDIMusicVolume(INT32 volume) {
  midi_volume = static_cast<UINT8>(volume);
  if (midimode && music) ApplySongVolume();
}

void I_PauseSong(INT32 handle) {
  if (sound_started) Mix_PauseMusic();
}

void I_ResumeSong(INT32 handle) {
  if (sound_started) Mix_ResumeMusic();
}

boolean I_SetSongSpeed(float ratio) { return false; }
boolean I_SetSongTrack(INT32 track) { return false; }
