// Sound effects on SDL_mixer: sound lumps converted to the mixer's format
// once, when first played, and played on mixer voices with volume and
// panning.
#include "i_sound.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <algorithm>

#include "console.h"
#include "m_bytes.h"
#include "s_sound.h"
#include "w_wad.h"
#include "z_zone.h"

UINT8 sound_started = 0;
UINT8 sfx_volume = 0;

namespace {

// Set when this module opened the audio device (and SDL's audio part).
bool audio_opened = false;

}  // namespace

namespace {

// What was opened, for the log: a player reads it to learn why the game
// is silent or sounds wrong.
void ReportDevice() {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  char driver[64] = "unknown";
  SDL_AudioDriverName(driver, sizeof driver);
  CONS_Printf("I_StartupSound: the '%s' audio device, %d Hz, %d-bit %s, %d voices.\n", driver, rate,
              format & 0xFF, channels == 1 ? "mono" : channels == 2 ? "stereo" : "surround", MIXER_VOICES);
}

}  // namespace

void I_StartupSound() {
  sound_started = 1;
  sfx_volume = music_volume = midi_volume = 0;

  if (audio_opened) return;  // the menu's switches start the sound again
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 ||
      Mix_OpenAudio(SAMPLERATE, AUDIO_S16LSB, 2, MIXER_CHUNKSAMPLES) < 0) {
    // The game goes on without sound or music.
    CONS_Alert(CONS_WARNING, "Could not open the audio device: %s\nSound and music are off.\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound_started = 0;
    return;
  }
  audio_opened = true;
  Mix_AllocateChannels(MIXER_VOICES);
  ReportDevice();
}

void I_ShutdownSound() {
  sound_started = 0;
  if (!audio_opened) return;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_opened = false;
}

void I_UpdateSound() {}

// ---- Loading ----

inline constexpr size_t FORMAT3_HEADER = 8;
// The largest frame count whose buffer size still fits a signed 32-bit length.
inline constexpr UINT64 MAX_FRAMES = 1073741822;

namespace {

// Number of 44100 Hz frames made from n samples at the given rate; false
// when the result would be too large to allocate.
bool ConvertedFrameCount(UINT32 rate, UINT32 n, UINT64 *frames) {
  switch (rate) {
    case 22050:
      *frames = UINT64{n} * 2;
      return n <= 536870910;
    case 44100:
      *frames = n;
      return n <= MAX_FRAMES;
    case 11025:
      *frames = UINT64{n} * 4;
      return n <= 268435454;
    default:
      break;
  }
  // The ratio of the rates in 16.16: a whole ratio repeats each sample
  // exactly; otherwise one frame more than the truncated product.
  const UINT64 ratio = (UINT64{SAMPLERATE} << 16) / rate;
  if ((ratio & 0xFFFF) == 0)
    *frames = (ratio >> 16) * n;
  else
    *frames = ((n * ratio) >> 16) + 1;
  return *frames <= MAX_FRAMES;
}

INT16 Widen(UINT8 sample) { return static_cast<INT16>((sample - 128) * 256); }

// Fills `frames` frames from n 8-bit samples at `rate`, each source sample
// held for as many frames as its share of the output (nearest sample).
void ResampleInto(INT16 *out, UINT64 frames, const UINT8 *src, UINT32 n, UINT32 rate) {
  if (n == 0) {
    std::fill(out, out + frames * 2, INT16{0});
    return;
  }
  const UINT32 step = static_cast<UINT32>((UINT64{rate} << 16) / SAMPLERATE);
  UINT64 acc = 0;
  UINT32 pos = 0;
  for (UINT64 f = 0; f < frames; f++) {
    const INT16 v = Widen(src[std::min(pos, n - 1)]);
    out[2 * f] = v;
    out[2 * f + 1] = v;
    acc += step;
    // Move on by the whole source samples the accumulator has passed.
    pos += static_cast<UINT32>(std::min<UINT64>(acc >> 16, n));
    acc &= 0xFFFF;
  }
}

// Converts a lump of the 8-bit format; nullptr when it is not of that
// format or cannot be converted. The frames are a zone block the chunk
// does not own.
Mix_Chunk *ConvertFormat3(const UINT8 *lump, size_t length, const char *lumpname) {
  if (length < FORMAT3_HEADER || M_ReadU16(lump) != 3) return nullptr;
  const UINT32 rate = M_ReadU16(lump + 2);
  UINT32 n = M_ReadU32(lump + 4);
  if (rate == 0) return nullptr;
  // A header that claims more samples than the lump holds plays what is there.
  const size_t available = length - FORMAT3_HEADER;
  if (n > available) {
    CONS_Alert(CONS_WARNING, "Sound lump %s claims %u samples but holds %zu\n", lumpname, n, available);
    n = static_cast<UINT32>(available);
  }

  UINT64 frames = 0;
  if (!ConvertedFrameCount(rate, n, &frames)) return nullptr;
  const size_t bytes = static_cast<size_t>(frames) * 4;
  auto *out = static_cast<INT16 *>(Z_Malloc(std::max<size_t>(bytes, 4), ZT_SOUND, nullptr));
  ResampleInto(out, frames, lump + FORMAT3_HEADER, n, rate);

  Mix_Chunk *chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(out), static_cast<Uint32>(bytes));
  if (!chunk) Z_Free(out);
  return chunk;
}

Mix_Chunk *LoadWithFileLoader(void *lump, size_t length) {
  SDL_RWops *rw = SDL_RWFromMem(lump, static_cast<int>(std::min<size_t>(length, 0x7FFFFFFF)));
  if (!rw) return nullptr;
  return Mix_LoadWAV_RW(rw, 1);
}

}  // namespace

void *I_GetSfx(sfxinfo_t *sfx) {
  if (sfx->lumpnum == LUMPERROR) sfx->lumpnum = S_GetSfxLumpNum(sfx);
  const size_t length = W_LumpLength(sfx->lumpnum);
  sfx->length = static_cast<int>(std::min<size_t>(length, 0x7FFFFFFF));
  auto *lump = static_cast<UINT8 *>(W_CacheLumpNum(sfx->lumpnum, ZT_SOUND));
  if (!lump) return nullptr;

  if (Mix_Chunk *chunk = ConvertFormat3(lump, length, W_CheckNameForNum(sfx->lumpnum))) {
    Z_Free(lump);
    return chunk;
  }
  return LoadWithFileLoader(lump, length);
}

void I_FreeSfx(sfxinfo_t *sfx) {
  auto *chunk = static_cast<Mix_Chunk *>(sfx->data);
  sfx->data = nullptr;
  if (!chunk) return;
  // A chunk made over converted frames does not own them: the mixer frees
  // only buffers it allocated itself. Free the frames after the chunk, so
  // that no voice still plays from them.
  Uint8 *frames = chunk->allocated ? nullptr : chunk->abuf;
  Mix_FreeChunk(chunk);
  if (frames) Z_Free(frames);
}

// ---- Playing ----

INT32 I_VoiceVolume(INT32 sfxvolume, INT32 vol) { return sfxvolume * (vol + 1) / 62; }

void I_VoicePanning(INT32 sep, UINT8 *left, UINT8 *right) {
  *left = static_cast<UINT8>(std::min(2 * sep, 255));
  *right = static_cast<UINT8>(std::min(2 * (255 - sep), 255));
}

namespace {

void ApplyVoiceParams(INT32 handle, INT32 vol, INT32 sep) {
  vol = std::clamp(vol, 0, 255);
  sep = std::clamp(sep, 0, 255);
  Mix_Volume(handle, I_VoiceVolume(sfx_volume, vol));
  UINT8 left = 0, right = 0;
  I_VoicePanning(sep, &left, &right);
  Mix_SetPanning(handle, left, right);
}

}  // namespace

INT32 I_StartSound(sfxenum_t id, INT32 vol, INT32 sep, INT32 pitch, INT32 priority) {
  if (!S_ValidSound(id)) return -1;
  auto *chunk = static_cast<Mix_Chunk *>(S_sfx[id].data);
  if (!chunk) return -1;
  const int handle = Mix_PlayChannelTimed(-1, chunk, 0, -1);
  // No free voice: change nothing (voice -1 would mean every voice).
  if (handle < 0) return -1;
  ApplyVoiceParams(handle, vol, sep);
  return handle;
}

void I_StopSound(INT32 handle) {
  if (handle >= 0) Mix_HaltChannel(handle);
}

boolean I_SoundIsPlaying(INT32 handle) { return handle >= 0 && sound_started && Mix_Playing(handle) != 0; }

void I_UpdateSoundParams(INT32 handle, INT32 vol, INT32 sep, INT32 pitch) {
  if (handle >= 0) ApplyVoiceParams(handle, vol, sep);
}

void I_SetSfxVolume(INT32 volume) { sfx_volume = static_cast<UINT8>(volume); }
