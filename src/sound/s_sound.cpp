// The sound system: channels, listeners, attenuation and separation, the
// music commands and the run-time sound slots.
#include "p_camera.h"
#include "p_maputl.h"
#include "s_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "i_cdaudio.h"
#include "i_sound.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_menu.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_things.h"
#include "z_zone.h"

// ---- Variables ----

namespace {

// The volume variables run from 0 to 31, the range that the setters below enforce with a mask of
// 31.
const CV_PossibleValue_t soundvolume_cons_t[] = {{0, "MIN"}, {31, "MAX"}, {0, nullptr}};

}  // namespace

consvar_t cv_soundvolume = {"soundvolume", "31", CV_SAVE, soundvolume_cons_t};
consvar_t cv_digmusicvolume = {"digmusicvolume", "18", CV_SAVE, soundvolume_cons_t};
consvar_t cv_midimusicvolume = {"midimusicvolume", "18", CV_SAVE, soundvolume_cons_t};
// Setting it calls SetChannelsNum, which silences all sounds and allocates the channel array anew.
consvar_t cv_numChannels = {"snd_channels", "32", CV_SAVE | CV_CALL, CV_Unsigned, SetChannelsNum};
consvar_t cv_resetmusic = {"resetmusic", "No", CV_SAVE, CV_YesNo};
consvar_t cv_stereoreverse = {"stereoreverse", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_precachesound = {"precachesound", "Off", CV_SAVE, CV_OnOff};
// Registered for the configuration file; nothing reads them.
consvar_t cv_surround = {"surround", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_samplerate = {"samplerate", "22050", 0, CV_Unsigned};

// ---- State ----

channel_t *channels = nullptr;
// Length of the channels array. While it is 0 the loops over channels do not run, so the null
// array pointer is not touched.
INT32 numofchannels = 0;

// The row of S_music now playing, null when there is none. S_ChangeMusic compares against it to
// tell a new song from the one already running.
musicinfo_t *mus_playing = nullptr;
boolean mus_paused = false;

// The volumes last applied. UpdateVolumes compares them with the console variables each frame to
// notice a change.
INT32 actualsfxvolume;
INT32 actualdigmusicvolume;
INT32 actualmidimusicvolume;

// Ids of the sounds that S_StartSoundName added at run time; sfx_None marks an empty entry.
sfxenum_t newsounds[NUMNEWSOUNDS];

// Loudest volume of a single sound, on a scale of its own: the volume settings stop at 31.
inline constexpr INT32 MAX_VOLUME = 255;
inline constexpr UINT16 MAX_MUSIC_ROW = NUMMUSIC - 1;

// Where a listener hears from.
struct listener_t {
  fixed_t x, y, z;
  angle_t angle;
};

// ---- Listeners ----

namespace {

// The object whose view a display player has: its body, or the away-view
// object while the away-view timer runs.
mobj_t *ViewObject(INT32 playernum) {
  // The result can be null when the player has no body, so callers test it before asking for a
  // position.
  const player_t &p = players[playernum];
  return p.awayviewtics ? p.awayviewmobj : p.mo;
}

// A listener object's position: the chase camera's while that camera is
// active and the object is the body it follows, else the object's own.
listener_t ListenerPosition(const mobj_t *listenmobj) {
  // The test is on the body, so an away-view object is heard from its own place even while the
  // chase camera is active.
  if (listenmobj == players[displayplayer].mo && camera.chase)
    return {camera.x, camera.y, camera.z, camera.angle};
  if (splitscreen && listenmobj == players[secondarydisplayplayer].mo && camera2.chase)
    return {camera2.x, camera2.y, camera2.z, camera2.angle};
  return {listenmobj->x, listenmobj->y, listenmobj->z, listenmobj->angle};
}

}  // namespace

// Approximates the length without a square root: the larger leg plus half the smaller, first for x
// and y, then for that result and z. With legs of 300, 400 and 100 units, 700 - 150 gives 550, and
// 650 - 50 gives 600.
fixed_t S_CalculateSoundDistance(fixed_t px1, fixed_t py1, fixed_t pz1, fixed_t px2, fixed_t py2, fixed_t pz2) {
  // Dropping the fraction before subtracting keeps the difference of two far-apart coordinates
  // within 32 bits.
  const INT32 dx = std::abs((px1 >> FRACBITS) - (px2 >> FRACBITS));
  const INT32 dy = std::abs((py1 >> FRACBITS) - (py2 >> FRACBITS));
  const INT32 dz = std::abs((pz1 >> FRACBITS) - (pz2 >> FRACBITS));
  INT32 d = dx + dy - std::min(dx, dy) / 2;
  d = d + dz - std::min(d, dz) / 2;
  // 32768 units times FRACUNIT would no longer fit a signed 32-bit fixed_t, so the distance stops
  // at 32767.
  if (d >= 32768) d = 32767;
  return d * FRACUNIT;
}

namespace {

boolean SkyCeilingAt(fixed_t x, fixed_t y) {
  const subsector_t *ss = R_PointInSubsector(x, y);
  return ss && ss->sector && ss->sector->ceilingpic == skyflatnum;
}

// Distance from the listener to the nearest open sky within 1024 units,
// looked for on a 64-unit grid; 1024 units when there is none nearer.
fixed_t OutsideSoundDistance(const listener_t &l) {
  // Under open sky the distance is 0, which also spares the grid search: 33 by 33 points, each
  // with a subsector lookup.
  if (SkyCeilingAt(l.x, l.y)) return 0;
  fixed_t best = 1024 * FRACUNIT;
  for (INT32 oy = -1024; oy <= 1024; oy += 64) {
    for (INT32 ox = -1024; ox <= 1024; ox += 64) {
      // The addition is done unsigned so that a listener near the edge of the coordinate range
      // wraps around instead of causing signed overflow.
      const fixed_t px = static_cast<fixed_t>(static_cast<UINT32>(l.x) + static_cast<UINT32>(ox * FRACUNIT));
      const fixed_t py = static_cast<fixed_t>(static_cast<UINT32>(l.y) + static_cast<UINT32>(oy * FRACUNIT));
      if (!SkyCeilingAt(px, py)) continue;
      // Both heights are passed as 0, so only the horizontal distance counts. A corner of the grid
      // measures 1536 units and so cannot lower the starting value of 1024.
      best = std::min(best, S_CalculateSoundDistance(l.x, l.y, 0, px, py, 0));
    }
  }
  return best;
}

}  // namespace

// Works out how loud and how far to one side a source is for a listener, and returns false when it
// cannot be heard. Both vol and sep are outputs: their incoming values are not read. They may
// already have been written when the result is false, so callers use them only on true.
boolean S_AdjustSoundParams(const mobj_t *listener, const mobj_t *source, INT32 *vol, INT32 *sep,
                            const sfxinfo_t *sfxinfo) {
  if (!listener) return false;
  const listener_t l = ListenerPosition(listener);

  fixed_t dist = (sfxinfo->flags & SF_OUTSIDESOUND)
                     ? OutsideSoundDistance(l)
                     : S_CalculateSoundDistance(l.x, l.y, l.z, source->x, source->y, source->z);
  // These flags make a sound carry further by shrinking its distance, and they combine: a row with
  // both the X4 and X2 flags has its distance divided by 8.
  if (sfxinfo->flags & SF_X8AWAYSOUND) dist /= 8;
  if (sfxinfo->flags & SF_X4AWAYSOUND) dist /= 4;
  if (sfxinfo->flags & SF_X2AWAYSOUND) dist /= 2;

  if (dist > S_CLIPPING_DIST) return false;

  // Left of the listener lowers the separation, right raises it.
  const angle_t angle = R_PointToAngle2(l.x, l.y, source->x, source->y) - l.angle;
  *sep = NORM_SEP - (FixedMul(96 * FRACUNIT, finesine[angle >> ANGLETOFINESHIFT]) >> FRACBITS);

  // Beyond the close distance the volume falls in a straight line with the units left before the
  // clipping distance. With 430 units left it is 15 * 430 / 86 = 75; with 5 left, 75 / 86 rounds
  // down to 0.
  if (dist < S_CLOSE_DIST)
    *vol = MAX_VOLUME;
  else
    *vol = 15 * ((S_CLIPPING_DIST - dist) >> FRACBITS) / 86;
  // Volume can round down to 0 just inside the clipping distance; such a sound counts as inaudible
  // and takes no channel.
  return *vol > 0;
}

// ---- Channels ----

namespace {

// Frees a channel, silencing its voice first if that is still playing. A null sfxinfo is what
// marks a channel as free; the handle keeps its old value and means nothing until the next start.
void S_StopChannel(INT32 cnum) {
  channel_t *c = &channels[cnum];
  if (!c->sfxinfo) return;
  if (I_SoundIsPlaying(c->handle)) I_StopSound(c->handle);
  c->sfxinfo = nullptr;
  c->origin = nullptr;
}

}  // namespace

// The verdict on one busy channel: None lets the search go on, Refuse drops the new sound, Take
// stops the old sound and reuses its channel.
enum class ChannelRule { None, Refuse, Take };

namespace {

// What a busy channel means for a new start of the row from the origin.
ChannelRule BusyChannelRule(const channel_t &c, const void *origin, const sfxinfo_t *sfxinfo) {
  // These two rules apply whatever the origin: the same sound playing elsewhere is enough to
  // refuse the new start or to give up its channel.
  if (c.sfxinfo == sfxinfo) {
    if (sfxinfo->flags & SF_NOMULTIPLESOUND) return ChannelRule::Refuse;
    if (sfxinfo->singular) return ChannelRule::Take;
  }
  // One origin repeating a sound restarts it on the same channel, unless the row forbids
  // interruption. Sounds without an origin skip this rule and may overlap.
  if (origin && c.origin == origin) {
    if (c.sfxinfo == sfxinfo) return (sfxinfo->flags & SF_NOINTERRUPT) ? ChannelRule::Refuse : ChannelRule::Take;
    // The flags must equal SF_TOTALLYSINGLE exactly; a row that has further flags set does not
    // match. Two differently named sounds of this kind from one origin replace each other.
    if (c.sfxinfo->flags == SF_TOTALLYSINGLE && sfxinfo->flags == SF_TOTALLYSINGLE &&
        std::strcmp(c.sfxinfo->name ? c.sfxinfo->name : "", sfxinfo->name ? sfxinfo->name : "") != 0)
      return ChannelRule::Take;
  }
  return ChannelRule::None;
}

// Chooses the channel for a new sound, or -1 when the sound is refused.
// Every busy channel is checked against the rules of the row before a free
// channel is taken, so that a single or non-repeating sound never plays
// twice because a free channel came first.
INT32 S_getChannel(const void *origin, sfxinfo_t *sfxinfo) {
  INT32 cnum = -1;
  INT32 firstfree = -1;
  for (INT32 i = 0; i < numofchannels && cnum < 0; i++) {
    if (!channels[i].sfxinfo) {
      // Only remembered here, because a busy channel further on may still refuse the sound or be
      // the one to take.
      if (firstfree < 0) firstfree = i;
      continue;
    }
    switch (BusyChannelRule(channels[i], origin, sfxinfo)) {
      case ChannelRule::Refuse:
        return -1;
      case ChannelRule::Take:
        S_StopChannel(i);
        cnum = i;
        break;
      case ChannelRule::None:
        break;
    }
  }
  if (cnum < 0) cnum = firstfree;
  if (cnum < 0) {
    // All busy: the first channel whose sound matters no more than this one.
    for (INT32 i = 0; i < numofchannels; i++) {
      // With channel priorities 80, 60, 50 and a new sound of 60, channel 1 is taken: the first
      // that qualifies, not the least important. No channel is free at this point, so sfxinfo is
      // not null.
      if (channels[i].sfxinfo->priority <= sfxinfo->priority) {
        cnum = i;
        break;
      }
    }
    if (cnum < 0) return -1;
    S_StopChannel(cnum);
  }
  // The channel is claimed here but its handle is still the old one, so the caller has to go
  // straight on to StartOnChannel.
  channels[cnum].sfxinfo = sfxinfo;
  channels[cnum].origin = origin;
  return cnum;
}

// Second half of a start, for a channel S_getChannel has just claimed. Sound data is loaded on
// first use, so a row that was not pre-cached costs its loading time here.
void StartOnChannel(INT32 cnum, sfxenum_t sfx_id, INT32 volume, INT32 sep) {
  sfxinfo_t *sfx = &S_sfx[sfx_id];
  if (!sfx->data) sfx->data = I_GetSfx(sfx);
  // Mirrors the panning: a separation of 32 becomes 223.
  if (cv_stereoreverse.value) sep = 255 - sep;
  channels[cnum].handle = I_StartSound(sfx_id, volume, sep, NORM_PITCH, NORM_PRIORITY);
}

}  // namespace

// Starts a sound at the given volume; for an origin other than the listener, distance decides the
// volume instead. The order matters: the skin's replacement is settled first, because the
// attenuation flags and channel rules must come from the row that is really played.
void S_StartSoundAtVolume(const void *origin_p, sfxenum_t sfx_id, INT32 volume) {
  if (sound_disabled || !sound_started || nosound || !S_ValidSound(sfx_id)) return;
  const auto *origin = static_cast<const mobj_t *>(origin_p);

  mobj_t *listenmobj = ViewObject(displayplayer);
  mobj_t *listenmobj2 = splitscreen ? ViewObject(secondarydisplayplayer) : nullptr;
  // Without a first view there is nothing to measure a placed sound against, so it is dropped; a
  // sound without origin still plays.
  if (!listenmobj && origin) return;

  if (origin && origin->skin && S_sfx[sfx_id].skinsound >= 0 && S_sfx[sfx_id].skinsound < NUMSKINSOUNDS) {
    const INT32 skinned = origin->skin->soundsid[S_sfx[sfx_id].skinsound];
    if (!S_ValidSound(skinned)) return;
    sfx_id = static_cast<sfxenum_t>(skinned);
  }
  sfxinfo_t *sfx = &S_sfx[sfx_id];
  INT32 sep = NORM_SEP;

  // The second view hears its own copy, panned for that view.
  // Its volume carries over to the first view's start when it played.
  if (listenmobj2 && origin) {
    INT32 volume2 = volume;
    bool audible = true;
    if (origin != listenmobj2) {
      audible = S_AdjustSoundParams(listenmobj2, origin, &volume2, &sep, sfx);
      const listener_t l2 = ListenerPosition(listenmobj2);
      // With source and listener at the same spot there is no meaningful direction, so the sound
      // is centred.
      if (origin->x == l2.x && origin->y == l2.y) sep = NORM_SEP;
    }
    if (audible) {
      const INT32 cnum = S_getChannel(origin, sfx);
      if (cnum < 0) return;
      StartOnChannel(cnum, sfx_id, volume2, sep);
      volume = volume2;
    }
  }

  sep = NORM_SEP;
  if (origin && origin != listenmobj) {
    // Overwrites any volume carried over from the second view, and ends the start when this view
    // cannot hear the source.
    if (!S_AdjustSoundParams(listenmobj, origin, &volume, &sep, sfx)) return;
    const listener_t l1 = ListenerPosition(listenmobj);
    if (origin->x == l1.x && origin->y == l1.y) sep = NORM_SEP;
  }
  const INT32 cnum = S_getChannel(origin, sfx);
  if (cnum < 0) return;
  StartOnChannel(cnum, sfx_id, volume, sep);
}

void S_StartSound(const void *origin, sfxenum_t sfx_id) {
  if (sound_disabled) return;
  // Some maps swap sounds by their type. The swap happens before the start, so the replacement's
  // own flags and priority apply; code that later stops or queries the sound by id must use the
  // replacement's id.
  if (maptol & TOL_RETRO) {
    switch (sfx_id) {
      case sfx_jump: sfx_id = sfx_retro6; break;
      case sfx_jolt: sfx_id = sfx_retro7; break;
      case sfx_itemup: sfx_id = sfx_retro4; break;
      case sfx_pop: sfx_id = sfx_retro5; break;
      case sfx_shield: sfx_id = sfx_retro3; break;
      default: break;
    }
  }
  if (maptol & TOL_XMAS) {
    switch (sfx_id) {
      case sfx_spirit:
      case sfx_nbmper:
      case sfx_ncitem:
      case sfx_ngdone:
        // Relies on the sound list placing each replacement directly after the sound it stands
        // for; reordering the list would break this.
        sfx_id = static_cast<sfxenum_t>(sfx_id + 1);
        break;
      default:
        break;
    }
  }
  S_StartSoundAtVolume(origin, sfx_id, MAX_VOLUME);
}

// Frees at most one channel, the first that belongs to the origin; a null origin is ignored, so
// sounds without one are left alone.
void S_StopSound(const void *origin) {
  if (!origin) return;
  for (INT32 i = 0; i < numofchannels; i++) {
    if (channels[i].sfxinfo && channels[i].origin == origin) {
      S_StopChannel(i);
      break;
    }
  }
}

// Matches by table row, whatever the origin, and stops the first channel found.
void S_StopSoundByNum(sfxenum_t sfxnum) {
  if (!S_ValidSound(sfxnum)) return;
  for (INT32 i = 0; i < numofchannels; i++) {
    if (channels[i].sfxinfo == &S_sfx[sfxnum]) {
      S_StopChannel(i);
      break;
    }
  }
}

// Unlike S_StopSound, a null origin is a valid key here: it matches a sound that was started
// without one.
void S_StopSoundByID(const void *origin, sfxenum_t sfx_id) {
  if (!S_ValidSound(sfx_id)) return;
  for (INT32 i = 0; i < numofchannels; i++) {
    if (channels[i].sfxinfo == &S_sfx[sfx_id] && channels[i].origin == origin) {
      S_StopChannel(i);
      break;
    }
  }
}

void S_StopSounds() {
  for (INT32 i = 0; i < numofchannels; i++)
    if (channels[i].sfxinfo) S_StopChannel(i);
}

boolean S_OriginPlaying(const void *origin) {
  if (!origin) return false;
  for (INT32 i = 0; i < numofchannels; i++)
    if (channels[i].sfxinfo && channels[i].origin == origin) return true;
  return false;
}

boolean S_IdPlaying(sfxenum_t id) {
  if (!S_ValidSound(id)) return false;
  for (INT32 i = 0; i < numofchannels; i++)
    if (channels[i].sfxinfo == &S_sfx[id]) return true;
  return false;
}

// A null origin matches sounds started without one, whereas S_OriginPlaying answers false for
// null.
boolean S_SoundPlaying(const void *origin, sfxenum_t id) {
  if (!S_ValidSound(id)) return false;
  for (INT32 i = 0; i < numofchannels; i++)
    if (channels[i].sfxinfo == &S_sfx[id] && channels[i].origin == origin) return true;
  return false;
}

// ---- Per frame ----

namespace {

// Applies volume settings changed since the last frame. Each setter stores the value it applied,
// so an unchanged setting costs one comparison.
void UpdateVolumes() {
  if (cv_soundvolume.value != actualsfxvolume) S_SetSfxVolume(cv_soundvolume.value);
  if (cv_digmusicvolume.value != actualdigmusicvolume) S_SetDigMusicVolume(cv_digmusicvolume.value);
  if (cv_midimusicvolume.value != actualmidimusicvolume) S_SetMIDIMusicVolume(cv_midimusicvolume.value);
}

// Whether the channel's origin is the local body whose sounds stay as
// started (they follow the listener).
bool FollowsListener(const void *origin) {
  const mobj_t *body = players[consoleplayer].mo;
  if (!body || origin != body) return false;
  // In split screen the second view must show the same body too; otherwise the sound still has to
  // be adjusted for the nearer view.
  return !splitscreen || body == players[secondarydisplayplayer].mo;
}

// Keeps one busy channel in step with the moving world. It frees the channel once the voice has
// ended, which is how finished sounds make room for new ones.
void UpdateChannel(INT32 cnum, mobj_t *listenmobj, mobj_t *listenmobj2) {
  channel_t *c = &channels[cnum];
  if (!I_SoundIsPlaying(c->handle)) {
    S_StopChannel(cnum);
    return;
  }
  if (!c->origin || FollowsListener(c->origin)) return;
  const auto *origin = static_cast<const mobj_t *>(c->origin);

  mobj_t *listener = nullptr;
  if (splitscreen) {
    // If either view has no object, no listener is chosen and the sound keeps its present volume
    // and panning.
    if (listenmobj && listenmobj2) {
      const listener_t l1 = ListenerPosition(listenmobj);
      const listener_t l2 = ListenerPosition(listenmobj2);
      const fixed_t d1 = P_AproxDistance(l1.x - origin->x, l1.y - origin->y);
      const fixed_t d2 = P_AproxDistance(l2.x - origin->x, l2.y - origin->y);
      // The nearer view decides, by horizontal distance; a tie goes to the first view.
      listener = d2 < d1 ? listenmobj2 : listenmobj;
    }
  } else {
    listener = listenmobj;
  }
  if (!listener) return;

  INT32 volume = MAX_VOLUME, sep = NORM_SEP;
  // A source that has moved out of hearing is stopped rather than muted, so it does not resume
  // when the listener comes back.
  if (S_AdjustSoundParams(listener, origin, &volume, &sep, c->sfxinfo))
    I_UpdateSoundParams(c->handle, volume, sep, NORM_PITCH);
  else
    S_StopChannel(cnum);
}

}  // namespace

// Runs once per frame. Volumes and music are served first because they are needed outside levels
// too; positions are followed only in a level, where the players' objects can be used.
void S_UpdateSounds() {
  UpdateVolumes();
  // A song that ended goes back to its loop point here, on the main thread.
  I_UpdateMusic();

  if (gamestate != GS_LEVEL) {
    I_UpdatePositionalAudio(nullptr, 0, 0, 0, 0);
    I_UpdateSound();
    return;
  }
  if (dedicated || nosound) return;

  mobj_t *listenmobj = ViewObject(displayplayer);
  mobj_t *listenmobj2 = splitscreen ? ViewObject(secondarydisplayplayer) : nullptr;
  // Stays at the zero position when the first view has no object.
  listener_t l1 = {};
  if (listenmobj) l1 = ListenerPosition(listenmobj);
  I_UpdatePositionalAudio(players[consoleplayer].mo, l1.x, l1.y, l1.z, l1.angle);

  for (INT32 i = 0; i < numofchannels; i++)
    if (channels[i].sfxinfo) UpdateChannel(i, listenmobj, listenmobj2);

  I_UpdateSound();
}

// ---- Volumes and channels ----

void S_SetSfxVolume(INT32 volume) {
  if (volume < 0 || volume > 31) CONS_Alert(CONS_WARNING, "sfxvolume should be between 0-31\n");
  // Out-of-range values wrap instead of stopping at the limit: 32 becomes 0 and 40 becomes 8.
  volume &= 31;
  CV_SetValue(&cv_soundvolume, volume);
  // Recording the applied value keeps UpdateVolumes from setting it again on the next frame.
  actualsfxvolume = volume;
  I_SetSfxVolume(volume);
}

void S_SetDigMusicVolume(INT32 volume) {
  if (volume < 0 || volume > 31) CONS_Alert(CONS_WARNING, "musicvolume should be between 0-31\n");
  volume &= 31;
  CV_SetValue(&cv_digmusicvolume, volume);
  actualdigmusicvolume = volume;
  // The value is recorded above even with digital music off, so UpdateVolumes does not see a
  // difference every frame.
  if (!nodigimusic) I_SetDigMusicVolume(volume);
}

void S_SetMIDIMusicVolume(INT32 volume) {
  if (volume < 0 || volume > 31) CONS_Alert(CONS_WARNING, "musicvolume should be between 0-31\n");
  volume &= 31;
  CV_SetValue(&cv_midimusicvolume, volume);
  actualmidimusicvolume = volume;
  I_SetMIDIMusicVolume(volume);
}

void SetChannelsNum() {
  if (channels) {
    // Voices must be stopped while the array still holds their handles; once it is freed they
    // could no longer be reached.
    S_StopSounds();
    Z_Free(channels);
    channels = nullptr;
  }
  numofchannels = 0;
  if (cv_numChannels.value == 999999999) CV_StealthSet(&cv_numChannels, cv_numChannels.defaultvalue);
  // Zero or less leaves no channels, and S_getChannel then refuses every sound.
  if (cv_numChannels.value <= 0) return;
  // More channels than mixer voices could never all sound; the cap keeps a
  // large value from asking for gigabytes.
  numofchannels = std::min(cv_numChannels.value, MIXER_VOICES);
  // Zeroed memory makes each channel start out free, since its sfxinfo is null.
  channels = static_cast<channel_t *>(Z_Calloc(numofchannels * sizeof(channel_t), ZT_STATIC, nullptr));
}

// ---- Start-up and levels ----

void S_RegisterSoundStuff() {
  if (dedicated) {
    // This flag is what makes S_StartSoundAtVolume return early on a dedicated server.
    nosound = 1;
    return;
  }
  CV_RegisterVar(&cv_stereoreverse);
  CV_RegisterVar(&cv_precachesound);
  CV_RegisterVar(&cv_surround);
  CV_RegisterVar(&cv_samplerate);
}

void S_Init(INT32 sfxVolume, INT32 digMusicVolume, INT32 midiMusicVolume) {
  if (dedicated) return;
  S_SetSfxVolume(sfxVolume);
  S_SetDigMusicVolume(digMusicVolume);
  S_SetMIDIMusicVolume(midiMusicVolume);
  SetChannelsNum();
  mus_paused = false;

  for (INT32 i = 1; i < NUMSFX; i++) {
    S_sfx[i].usecount = -1;
    // Marks the lump as not looked up yet.
    S_sfx[i].lumpnum = LUMPERROR;
  }
  // Without pre-caching, StartOnChannel loads each sound when it is first played.
  if (nosound || !(M_CheckParm("-precachesound") || cv_precachesound.value)) return;

  CONS_Printf("Loading sounds... ");
  for (INT32 i = 1; i < NUMSFX; i++)
    if (S_sfx[i].name && !S_sfx[i].data) S_sfx[i].data = I_GetSfx(&S_sfx[i]);
  CONS_Printf(" pre-cached all sound data\n");
}

void S_ClearSfx() {
  for (INT32 i = 1; i < NUMSFX; i++) I_FreeSfx(&S_sfx[i]);
}

void S_Start() {
  // A negative mapmusic asks for the map header's song. Slot and track are packed into one number,
  // the track in the upper 16 bits: slot 5 with track 2 gives 2 * 65536 + 5 = 131077.
  // S_ChangeMusic takes them apart again.
  if (mapmusic < 0) {
    const mapheader_t *header = P_MapHeaderOf(gamemap);
    if (header)
      mapmusic = static_cast<INT32>(static_cast<UINT16>(header->musicslot) |
                                    (static_cast<UINT32>(static_cast<UINT16>(header->musicslottrack)) << 16));
    else
      mapmusic = 0;
  }
  mus_paused = false;
  // S_ChangeMusic lets a song that is already playing run on, so stopping it first is what makes
  // it start over on a new level.
  if (cv_resetmusic.value) S_StopMusic();
  S_ChangeMusic(static_cast<UINT32>(mapmusic), true);
}

// ---- Music ----

namespace {

// Plays a song row through the song-data path: the "D_" lump handed over
// whole. False when the lump is missing or the backend refuses it.
bool PlayRegisteredSong(musicinfo_t *music, boolean looping) {
  // Here 0 means not looked up yet. A failed lookup puts the 0 back, so the next attempt searches
  // again and can find a lump added since.
  if (!music->lumpnum) {
    // Room for the prefix of two characters, six of the name and the terminator; the precision in
    // the format cuts longer names.
    char lumpname[9];
    std::snprintf(lumpname, sizeof lumpname, "d_%.6s", music->name);
    music->lumpnum = W_CheckNumForName(lumpname);
  }
  if (music->lumpnum == LUMPERROR) {
    music->lumpnum = 0;
    return false;
  }
  music->data = W_CacheLumpNum(music->lumpnum, ZT_MUSIC);
  music->handle = I_RegisterSong(music->data, W_LumpLength(music->lumpnum));
  if (music->handle < 0 || !I_PlaySong(music->handle, looping)) {
    // A song can register and still fail to play; its handle is then given back, as mus_playing
    // will not point to it for S_StopMusic to release.
    if (music->handle >= 0) I_UnRegisterSong(music->handle);
    music->data = nullptr;
    return false;
  }
  return true;
}

}  // namespace

void S_ChangeMusic(UINT32 mapmusic, boolean looping) {
  if ((nomidimusic && nodigimusic) || (music_disabled && digital_disabled)) return;

  const UINT16 row = static_cast<UINT16>(mapmusic & 0xFFFF);
  // The mask leaves out the top bit, so the track lies between 0 and 32767.
  const INT32 track = static_cast<INT32>((mapmusic >> 16) & 0x7FFF);
  if (row == mus_None) {
    S_StopMusic();
    return;
  }
  if (row > MAX_MUSIC_ROW) {
    CONS_Alert(CONS_ERROR, "Bad music number %d\n", row);
    return;
  }

  musicinfo_t *music = &S_music[row];
  // For the song already playing only the track is set below; it is not restarted, and the looping
  // argument has no effect.
  if (mus_playing != music) {
    S_StopMusic();
    // Digital music is tried first, and the song lump serves as the fallback when that is disabled
    // or does not start.
    if (!nodigimusic && !digital_disabled && I_StartDigSong(music->name, looping)) {
      mus_playing = music;
    } else if (!nomidimusic && !music_disabled) {
      if (!PlayRegisteredSong(music, looping)) {
        CONS_Alert(CONS_ERROR, "Music lump %.6s not found!\n", music->name);
        // S_StopMusic has already cleared mus_playing, so after this failure there is silence and
        // a later request tries again.
        return;
      }
      mus_playing = music;
    }
  }
  I_SetSongTrack(track);
}

// Resets pause and speed along with the song so that the next one starts unpaused at normal speed.
// The pointer is cleared last because the steps before it need the row's handle.
void S_StopMusic() {
  if (!mus_playing) return;
  if (mus_paused) {
    I_ResumeSong(mus_playing->handle);
    mus_paused = false;
  }
  if (!nodigimusic) I_StopDigSong();
  S_SpeedMusic(1.0f);
  I_StopSong(mus_playing->handle);
  I_UnRegisterSong(mus_playing->handle);
  mus_playing->data = nullptr;
  mus_playing = nullptr;
}

void S_SpeedMusic(float speed) { I_SetSongSpeed(speed); }

void S_PauseSound() {
  if (!nodigimusic) I_PauseSong(0);
  if (mus_playing && !mus_paused) {
    I_PauseSong(mus_playing->handle);
    mus_paused = true;
  }
  I_PauseCD();
}

void S_ResumeSound() {
  if (!nodigimusic) {
    I_ResumeSong(0);
  } else if (mus_playing && mus_paused) {
    I_ResumeSong(mus_playing->handle);
    mus_paused = false;
  }
  I_ResumeCD();
}

// ---- Run-time slots ----

void S_InitRuntimeSounds() {
  for (INT32 k = 1; k <= NUMFREESFXSLOTS; k++) {
    char *name = freeslotnames[k - 1];
    // Placeholder names count from 1: slot 7 is fre007, and from 1000 on the shorter prefix keeps
    // the name at six characters.
    std::snprintf(name, sizeof freeslotnames[0], k < 1000 ? "fre%03d" : "fr%d", k);
    sfxinfo_t &s = S_sfx[sfx_freeslot0 + k - 1];
    // Sound data has to be released before the row is overwritten, or the pointer to it would be
    // lost.
    I_FreeSfx(&s);
    s = {name, 0, 0, 0, -1, nullptr, 0, -1, -1, LUMPERROR};
  }
}

// Claims the first free run-time row and returns its id, or sfx_None when all are taken. A
// priority of 0 marks a free row, so the 60 stored here also reserves it.
sfxenum_t S_AddSoundFx(const char *name, boolean singular, INT32 flags, boolean skinsound) {
  const INT32 first = skinsound ? sfx_skinsoundslot0 : sfx_freeslot0;
  for (INT32 i = first; i <= sfx_lastfreeslot; i++) {
    if (S_sfx[i].priority) continue;
    char *slotname = freeslotnames[i - sfx_freeslot0];
    // The row keeps a pointer to its name, so the name is copied into the slot's own buffer, cut
    // to six characters, and the caller's string need not outlive the call.
    std::snprintf(slotname, sizeof freeslotnames[0], "%.6s", name);
    S_sfx[i] = {slotname, singular ? 1 : 0, 60, flags, -1, nullptr, 0, -1, -1, LUMPERROR};
    return static_cast<sfxenum_t>(i);
  }
  CONS_Alert(CONS_WARNING, "No more free sound slots\n");
  return sfx_None;
}

// Ignores built-in sounds and rows already free. It does not stop channels playing the sound, so
// the caller must make sure that none is, as S_StartSoundName does.
void S_RemoveSoundFx(sfxenum_t id) {
  if (id < sfx_freeslot0 || id > sfx_lastfreeslot || !S_sfx[id].priority) return;
  S_sfx[id].lumpnum = LUMPERROR;
  I_FreeSfx(&S_sfx[id]);
  S_sfx[id].priority = 0;
}

// Plays a sound by name, ignoring case. A name missing from the table is added as a run-time
// sound, in an empty entry of newsounds or else in place of one that is no longer playing; if all
// are still playing, the request is dropped.
void S_StartSoundName(const void *origin, const char *soundname) {
  for (INT32 i = 1; i < NUMSFX; i++) {
    if (S_sfx[i].name && !strcasecmp(S_sfx[i].name, soundname)) {
      S_StartSound(origin, static_cast<sfxenum_t>(i));
      return;
    }
  }

  INT32 slot = -1;
  for (INT32 j = 0; j < NUMNEWSOUNDS && slot < 0; j++)
    if (newsounds[j] == sfx_None) slot = j;
  for (INT32 j = 0; j < NUMNEWSOUNDS && slot < 0; j++) {
    if (!S_IdPlaying(newsounds[j])) {
      S_RemoveSoundFx(newsounds[j]);
      slot = j;
    }
  }
  if (slot < 0) {
    CONS_Debug(DBG_ACTIONS, "Cannot load another extra sound!\n");
    return;
  }
  newsounds[slot] = S_AddSoundFx(soundname, false, 0, false);
  // When no row was free the entry holds sfx_None, which leaves it empty for the next request.
  if (newsounds[slot] != sfx_None) S_StartSound(origin, newsounds[slot]);
}

// Finds the lump in three steps: the name with its prefix, the bare name, then a stock sound. For
// pop it tries dspop, then pop, then dsjolt.
lumpnum_t S_GetSfxLumpNum(sfxinfo_t *sfx) {
  char lumpname[9];
  std::snprintf(lumpname, sizeof lumpname, "ds%.6s", sfx->name ? sfx->name : "");
  lumpnum_t lump = W_CheckNumForName(lumpname);
  if (lump != LUMPERROR) return lump;
  std::snprintf(lumpname, sizeof lumpname, "%.8s", sfx->name ? sfx->name : "");
  lump = W_CheckNumForName(lumpname);
  if (lump != LUMPERROR) return lump;
  return W_GetNumForName("dsjolt");
}
