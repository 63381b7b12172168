// The sound system: sound effects placed in the world, heard by one or two
// listeners with distance attenuation and stereo separation, on a fixed set
// of channels; and music by song number.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "sounds.h"
#include "w_wad.h"

struct consvar_t;
struct mobj_t;

// One sound channel. A channel is free while sfxinfo is null.
struct channel_t {
  sfxinfo_t *sfxinfo;
  const void *origin;  // the map object the sound comes from, or null
  INT32 handle;        // the backend's voice
};

extern channel_t *channels;
extern INT32 numofchannels;

// The song row playing (null when none) and whether it is paused.
extern musicinfo_t *mus_playing;
extern boolean mus_paused;

// The volumes last handed to the backend.
extern INT32 actualsfxvolume;
extern INT32 actualdigmusicvolume;
extern INT32 actualmidimusicvolume;

// Sounds of unknown names played by S_StartSoundName, one run-time slot each.
inline constexpr int NUMNEWSOUNDS = 10;
extern sfxenum_t newsounds[NUMNEWSOUNDS];

// Sound console variables. The first five are registered with the client
// commands; S_RegisterSoundStuff registers the others.
extern consvar_t cv_soundvolume;
extern consvar_t cv_digmusicvolume;
extern consvar_t cv_midimusicvolume;
extern consvar_t cv_numChannels;
extern consvar_t cv_resetmusic;
extern consvar_t cv_stereoreverse;
extern consvar_t cv_precachesound;
extern consvar_t cv_surround;
extern consvar_t cv_samplerate;

// Distances in 16.16 map units.
inline constexpr fixed_t S_CLIPPING_DIST = 1536 * FRACUNIT;  // inaudible beyond
inline constexpr fixed_t S_CLOSE_DIST = 160 * FRACUNIT;      // full volume below
inline constexpr INT32 NORM_SEP = 128;
inline constexpr INT32 NORM_PITCH = 128;
inline constexpr INT32 NORM_PRIORITY = 64;

void S_RegisterSoundStuff();
void S_Init(INT32 sfxVolume, INT32 digMusicVolume, INT32 midiMusicVolume);
// Level start: the level's music.
void S_Start();

// Plays a sound from an origin object (NULL: not placed in the world).
void S_StartSound(const void *origin, sfxenum_t sfx_id);
void S_StartSoundAtVolume(const void *origin, sfxenum_t sfx_id, INT32 volume);
// Plays a sound by name, giving an unknown name a run-time slot.
void S_StartSoundName(const void *origin, const char *soundname);

void S_StopSound(const void *origin);
void S_StopSoundByNum(sfxenum_t sfxnum);
void S_StopSoundByID(const void *origin, sfxenum_t sfx_id);
void S_StopSounds();

// Once per frame: volumes, finished channels, moving origins and music.
void S_UpdateSounds();

boolean S_OriginPlaying(const void *origin);
boolean S_IdPlaying(sfxenum_t id);
boolean S_SoundPlaying(const void *origin, sfxenum_t id);

// Music: the number holds the song row in its low 16 bits and a track
// number above them.
void S_ChangeMusic(UINT32 mapmusic, boolean looping);
void S_StopMusic();
void S_PauseSound();
void S_ResumeSound();
void S_SpeedMusic(float speed);

void S_SetSfxVolume(INT32 volume);
void S_SetDigMusicVolume(INT32 volume);
void S_SetMIDIMusicVolume(INT32 volume);

// Frees every loaded sound (level start).
void S_ClearSfx();

// Run-time slots.
void S_InitRuntimeSounds();
sfxenum_t S_AddSoundFx(const char *name, boolean singular, INT32 flags, boolean skinsound);
void S_RemoveSoundFx(sfxenum_t id);

lumpnum_t S_GetSfxLumpNum(sfxinfo_t *sfx);

// Change callback of "snd_channels".
void SetChannelsNum();

// The approximate distance between two points, as sounds use it.
fixed_t S_CalculateSoundDistance(fixed_t px1, fixed_t py1, fixed_t pz1, fixed_t px2, fixed_t py2, fixed_t pz2);
// The volume (0..255) and separation (0..255) at which the listener hears a
// sound from the source; false when it is inaudible.
boolean S_AdjustSoundParams(const mobj_t *listener, const mobj_t *source, INT32 *vol, INT32 *sep,
                            const sfxinfo_t *sfxinfo);
