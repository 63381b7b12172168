// The sound system over the real backend on the dummy audio driver: what a
// listener hears at known distances and angles, channel choice, updates of
// moving and finished sounds, music numbers with their fallbacks, and the
// run-time sound slots.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "g_game.h"
#include "i_sound.h"
#include "m_menu.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_sky.h"
#include "r_state.h"
#include "r_things.h"
#include "s_sound.h"
#include "sound_fixture.h"

namespace {

using namespace soundtest;
using ::testing::HasSubstr;

constexpr fixed_t units(INT32 n) { return n * FRACUNIT; }

mobj_t at(INT32 x, INT32 y, INT32 z = 0) {
  mobj_t m{};
  m.x = units(x);
  m.y = units(y);
  m.z = units(z);
  return m;
}

// The sound variables exist once per program, as in the game.
void registerSoundVariables() {
  static bool done = false;
  if (done) return;
  done = true;
  for (consvar_t *v : {&cv_soundvolume, &cv_digmusicvolume, &cv_midimusicvolume, &cv_numChannels, &cv_resetmusic})
    CV_RegisterVar(v);
  S_RegisterSoundStuff();
}

class SoundSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSoundVariables();
    wadwriter::WadWriter wad;
    // Every row without a lump of its own plays this sound, long enough to
    // outlast any test on a busy machine.
    wad.add("DSJOLT", format3(22050, 6 * 22050, 255));
    wad.add("DSPOP", format3(22050, 200, 255));  // a hundredth of a second
    wad.add("O_MAP01M", wave(4410, 1000, "LOOPMS=10"));
    wad.add("D_MAP02M", wave(4410));
    addLumps(wad);
    file_ = std::make_unique<LumpFile>(wad);

    CV_SetValue(&cv_numChannels, 32);
    I_StartupSound();
    ASSERT_TRUE(sound_started);
    S_InitRuntimeSounds();
    S_Init(31, 31, 31);
    gamestate = GS_LEVEL;
    players[0].mo = &listener_;
    displayplayer = consoleplayer = 0;
  }

  void TearDown() override {
    nodigimusic = nomidimusic = 0;
    S_StopSounds();
    S_StopMusic();
    S_ClearSfx();
    I_ShutdownMusic();
    I_ShutdownSound();
    file_.reset();
    players[0] = {};
    players[1] = {};
    camera = camera2 = {};
    splitscreen = false;
    maptol = 0;
    gamestate = GS_NONE;
    // Song lumps are looked up once; the next test has other lumps.
    for (musicinfo_t &m : S_music) m.lumpnum = 0;
    for (sfxenum_t &n : newsounds) n = sfx_None;
    CV_Set(&cv_stereoreverse, "Off");
  }

  // More lumps for one test's file.
  virtual void addLumps(wadwriter::WadWriter &) {}

  // The channel playing the row from the origin, or -1.
  static INT32 channelOf(const void *origin, sfxenum_t id) {
    for (INT32 i = 0; i < numofchannels; i++)
      if (channels[i].sfxinfo == &S_sfx[id] && channels[i].origin == origin) return i;
    return -1;
  }
  static INT32 busyChannels(sfxenum_t id) {
    INT32 n = 0;
    for (INT32 i = 0; i < numofchannels; i++) n += channels[i].sfxinfo == &S_sfx[id];
    return n;
  }

  mobj_t listener_ = at(0, 0);
  std::unique_ptr<LumpFile> file_;
};

// ---- What a listener hears ----

TEST_F(SoundSystem, VolumeAndSeparationAtKnownDistancesAndAngles) {
  struct Case {
    INT32 x, y, z;
    angle_t listenerangle;
    INT32 flags;
    bool audible;
    INT32 vol, sep;
  };
  const Case cases[] = {
      {160, 0, 0, 0, 0, true, 240, 128},
      {159, 0, 0, 0, 0, true, 255, 128},
      {1537, 0, 0, 0, 0, false, 0, 0},
      {1536, 0, 0, 0, 0, false, 0, 0},
      {1000, 0, 0, 0, 0, true, 15 * 536 / 86, 128},
      {3000, 0, 0, 0, SF_X2AWAYSOUND, true, 15 * 36 / 86, 128},
      {6000, 0, 0, 0, SF_X4AWAYSOUND, true, 15 * 36 / 86, 128},
      {12000, 0, 0, 0, SF_X8AWAYSOUND, true, 15 * 36 / 86, 128},
      {0, 100, 0, 0, 0, true, 255, 33},                 // straight to the left
      {0, -100, 0, 0, 0, true, 255, 224},               // straight to the right
      {0, -100, 0, ANGLE_180, 0, true, 255, 33},        // left of a listener facing -x
      {0, 0, 200, 0, 0, true, 15 * 1336 / 86, 128},     // above
      {300, 400, 0, 0, 0, true, 15 * (1536 - 550) / 86, 128 - 76},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " flags " << c.flags);
    listener_.angle = c.listenerangle;
    const mobj_t source = at(c.x, c.y, c.z);
    sfxinfo_t row = S_sfx[sfx_jolt];
    row.flags = c.flags;
    INT32 vol = -1, sep = -1;
    EXPECT_EQ(S_AdjustSoundParams(&listener_, &source, &vol, &sep, &row), c.audible);
    if (c.audible) {
      EXPECT_EQ(vol, c.vol);
      EXPECT_EQ(sep, c.sep);
    }
  }
  INT32 vol = 0, sep = 0;
  const mobj_t source = at(0, 0);
  EXPECT_FALSE(S_AdjustSoundParams(nullptr, &source, &vol, &sep, &S_sfx[sfx_jolt]));
}

TEST(SoundDistance, IntegerPartsAndTheCap) {
  EXPECT_EQ(S_CalculateSoundDistance(0, 0, 0, units(3), units(4), 0), units(6));
  EXPECT_EQ(S_CalculateSoundDistance(units(3), units(4), 0, 0, 0, 0), units(6));
  EXPECT_EQ(S_CalculateSoundDistance(0, 0, 0, units(100), 0, units(100)), units(150));
  // Fractions are dropped before the difference is taken.
  EXPECT_EQ(S_CalculateSoundDistance(FRACUNIT - 1, 0, 0, FRACUNIT, 0, 0), units(1));
  EXPECT_EQ(S_CalculateSoundDistance(units(-20000), 0, 0, units(20000), 0, 0), units(32767));
}

TEST_F(SoundSystem, TheChaseCameraHearsForTheBodyItFollows) {
  listener_ = at(1000, 0);
  camera = {true, 0, 0, 0, 0};
  const mobj_t source = at(100, 0);
  INT32 vol = 0, sep = 0;
  ASSERT_TRUE(S_AdjustSoundParams(&listener_, &source, &vol, &sep, &S_sfx[sfx_jolt]));
  EXPECT_EQ(vol, 255);
  camera.chase = false;
  ASSERT_TRUE(S_AdjustSoundParams(&listener_, &source, &vol, &sep, &S_sfx[sfx_jolt]));
  EXPECT_EQ(vol, 15 * (1536 - 900) / 86);
}

TEST_F(SoundSystem, OutsideSoundsAreHeardFromTheNearestSky) {
  sector_t sector{};
  subsector_t only{};
  only.sector = &sector;
  subsectors = &only;
  numsubsectors = 1;
  skyflatnum = 7;
  sfxinfo_t row = S_sfx[sfx_jolt];
  row.flags = SF_OUTSIDESOUND;
  const mobj_t farsource = at(5000, 0);
  INT32 vol = 0, sep = 0;

  sector.ceilingpic = 7;  // under the sky: full volume, wherever the source is
  EXPECT_TRUE(S_AdjustSoundParams(&listener_, &farsource, &vol, &sep, &row));
  EXPECT_EQ(vol, 255);

  sector.ceilingpic = 3;  // no sky anywhere: as if it were 1024 units away
  EXPECT_TRUE(S_AdjustSoundParams(&listener_, &farsource, &vol, &sep, &row));
  EXPECT_EQ(vol, 15 * 512 / 86);

  subsectors = nullptr;
  numsubsectors = 0;
  skyflatnum = -1;
}

// Measures how loud each side of the mixed output is.
struct SideMeter {
  std::atomic<long long> left{0}, right{0};
  static void measure(void *udata, Uint8 *stream, int len) {
    auto *m = static_cast<SideMeter *>(udata);
    const auto *s = reinterpret_cast<const Sint16 *>(stream);
    long long l = 0, r = 0;
    for (int i = 0; i + 1 < len / 2; i += 2) {
      l += std::abs(s[i]);
      r += std::abs(s[i + 1]);
    }
    m->left += l;
    m->right += r;
  }
};

TEST_F(SoundSystem, ASoundFromTheLeftIsPannedAndStereoReverseSwapsTheSides) {
  const mobj_t left = at(0, 100);
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    CV_Set(&cv_stereoreverse, reverse ? "On" : "Off");
    SideMeter meter;
    Mix_SetPostMix(SideMeter::measure, &meter);
    S_StartSound(&left, sfx_jolt);
    const INT32 c = channelOf(&left, sfx_jolt);
    ASSERT_GE(c, 0);
    EXPECT_EQ(Mix_Volume(channels[c].handle, -1), 128);
    const Uint32 start = SDL_GetTicks();
    while (meter.left + meter.right < 1000000 && SDL_GetTicks() - start < 3000) SDL_Delay(5);
    Mix_SetPostMix(nullptr, nullptr);
    S_StopSounds();
    // Separation 33 gives the gains 66 and 255; reversed, 255 and 66.
    ASSERT_GT(meter.left + meter.right, 0);
    if (reverse)
      EXPECT_GT(meter.left, 3 * meter.right);
    else
      EXPECT_GT(meter.right, 3 * meter.left);
  }
}

TEST_F(SoundSystem, StartsWithoutAListenerOrBeyondHearing) {
  const mobj_t faraway = at(2000, 0);
  S_StartSound(&faraway, sfx_jolt);
  EXPECT_FALSE(S_OriginPlaying(&faraway));

  players[0].mo = nullptr;
  const mobj_t near = at(10, 0);
  S_StartSound(&near, sfx_jolt);
  EXPECT_FALSE(S_OriginPlaying(&near));
  S_StartSound(nullptr, sfx_jolt);  // no position: heard anyway
  EXPECT_TRUE(S_IdPlaying(sfx_jolt));

  S_StartSound(nullptr, sfx_None);
  S_StartSound(nullptr, static_cast<sfxenum_t>(NUMSFX));
  S_StartSound(nullptr, static_cast<sfxenum_t>(-5));
  EXPECT_EQ(busyChannels(sfx_None), 0);
}

TEST_F(SoundSystem, LevelTypesAndSkinsChooseTheRow) {
  maptol = TOL_RETRO | TOL_XMAS;
  S_StartSound(nullptr, sfx_jump);
  S_StartSound(nullptr, sfx_shield);
  S_StartSound(nullptr, sfx_ncitem);
  EXPECT_TRUE(S_IdPlaying(sfx_retro6));
  EXPECT_TRUE(S_IdPlaying(sfx_retro3));
  EXPECT_TRUE(S_IdPlaying(sfx_nxitem));
  EXPECT_FALSE(S_IdPlaying(sfx_jump));
  maptol = 0;

  skin_t skin{};
  for (INT32 k = 0; k < NUMSKINSOUNDS; k++) skin.soundsid[k] = sfx_None;
  skin.soundsid[SKSJUMP] = sfx_victr2;
  mobj_t character = at(10, 0);
  character.skin = &skin;
  S_StartSound(&character, sfx_jump);
  EXPECT_EQ(channelOf(&character, sfx_jump), -1);
  EXPECT_GE(channelOf(&character, sfx_victr2), 0);
  // Rows that are no skin sound play as they are.
  S_StartSound(&character, sfx_pop);
  EXPECT_GE(channelOf(&character, sfx_pop), 0);
}

TEST_F(SoundSystem, SplitScreenStartsTheSoundForEachView) {
  mobj_t second = at(0, 500);
  players[1].mo = &second;
  secondarydisplayplayer = 1;
  splitscreen = true;
  // Heard by both views: the first view's start takes over the second's channel.
  const mobj_t source = at(100, 0);
  S_StartSound(&source, sfx_jolt);
  EXPECT_EQ(busyChannels(sfx_jolt), 1);
  // Heard only by the second view: its copy plays.
  const mobj_t nearsecond = at(0, 1600);
  S_StartSound(&nearsecond, sfx_jolt);
  EXPECT_GE(channelOf(&nearsecond, sfx_jolt), 0);
}

// ---- Channel choice ----

// Puts a row's singular switch and flags back when the test ends.
class RowRules {
 public:
  explicit RowRules(sfxenum_t id) : row_(&S_sfx[id]), singular_(row_->singular), flags_(row_->flags) {}
  ~RowRules() {
    row_->singular = singular_;
    row_->flags = flags_;
  }
  RowRules(const RowRules &) = delete;
  RowRules &operator=(const RowRules &) = delete;

 private:
  sfxinfo_t *row_;
  int singular_, flags_;
};

TEST_F(SoundSystem, SingularNonRepeatingAndUninterruptibleRows) {
  const mobj_t a = at(10, 0), b = at(20, 0), c = at(30, 0);
  RowRules keep[] = {RowRules(sfx_jolt), RowRules(sfx_spin), RowRules(sfx_zoom), RowRules(sfx_skid)};

  S_sfx[sfx_jolt].singular = 1;
  S_StartSound(&a, sfx_jolt);
  S_StartSound(&b, sfx_jolt);
  EXPECT_EQ(busyChannels(sfx_jolt), 1);
  EXPECT_GE(channelOf(&b, sfx_jolt), 0);

  // A free channel before the playing one does not let a second copy in.
  S_sfx[sfx_spin].flags = SF_NOMULTIPLESOUND;
  S_StartSound(&c, sfx_zoom);   // channel 1
  S_StartSound(&a, sfx_spin);   // channel 2
  S_StopSoundByNum(sfx_jolt);   // channel 0 free again
  S_StartSound(&b, sfx_spin);
  EXPECT_EQ(busyChannels(sfx_spin), 1);
  EXPECT_GE(channelOf(&a, sfx_spin), 0);

  S_sfx[sfx_skid].flags = SF_NOINTERRUPT;
  S_StartSound(&c, sfx_skid);
  const INT32 first = channelOf(&c, sfx_skid);
  ASSERT_GE(first, 0);
  const INT32 voice = channels[first].handle;
  S_StartSound(&c, sfx_skid);
  EXPECT_EQ(channelOf(&c, sfx_skid), first);
  EXPECT_EQ(channels[first].handle, voice);
  S_StartSound(&b, sfx_skid);  // another origin may play it too
  EXPECT_EQ(busyChannels(sfx_skid), 2);

  // An ordinary row from the same origin restarts on its channel.
  S_StartSound(&c, sfx_zoom);
  EXPECT_EQ(busyChannels(sfx_zoom), 1);

}

TEST_F(SoundSystem, TotallySingleRowsReplaceEachOtherFromOneOrigin) {
  const mobj_t a = at(10, 0);
  RowRules keep[] = {RowRules(sfx_spin), RowRules(sfx_zoom)};
  S_StartSound(&a, sfx_spin);
  S_StartSound(&a, sfx_zoom);
  EXPECT_TRUE(S_SoundPlaying(&a, sfx_spin));
  EXPECT_TRUE(S_SoundPlaying(&a, sfx_zoom));
  S_StopSounds();

  S_sfx[sfx_spin].flags = S_sfx[sfx_zoom].flags = SF_TOTALLYSINGLE;
  S_StartSound(&a, sfx_spin);
  S_StartSound(&a, sfx_zoom);
  EXPECT_FALSE(S_SoundPlaying(&a, sfx_spin));
  EXPECT_TRUE(S_SoundPlaying(&a, sfx_zoom));
}

TEST_F(SoundSystem, AFullSetOfChannelsGivesWayByPriority) {
  ASSERT_EQ(numofchannels, 32);
  ASSERT_EQ(S_sfx[sfx_drown].priority, 255);
  ASSERT_EQ(S_sfx[sfx_shield].priority, 60);
  ASSERT_EQ(S_sfx[sfx_strpst].priority, 60);
  mobj_t origins[34];
  for (INT32 i = 0; i < 34; i++) origins[i] = at(10 + i, 0);

  for (INT32 i = 0; i < 32; i++) S_StartSound(&origins[i], sfx_drown);
  ASSERT_EQ(busyChannels(sfx_drown), 32);
  S_StartSound(&origins[32], sfx_shield);
  EXPECT_FALSE(S_IdPlaying(sfx_shield));

  S_StopSound(&origins[5]);
  S_StartSound(&origins[5], sfx_shield);
  ASSERT_EQ(channelOf(&origins[5], sfx_shield), 5);
  S_StartSound(&origins[33], sfx_strpst);
  EXPECT_EQ(channelOf(&origins[33], sfx_strpst), 5);
  EXPECT_FALSE(S_IdPlaying(sfx_shield));
}

TEST_F(SoundSystem, TheChannelCountSetting) {
  CV_Set(&cv_numChannels, "0");
  EXPECT_EQ(numofchannels, 0);
  S_StartSound(nullptr, sfx_jolt);
  EXPECT_FALSE(S_IdPlaying(sfx_jolt));

  CV_Set(&cv_numChannels, "MAX");
  EXPECT_EQ(cv_numChannels.value, 32);
  EXPECT_EQ(numofchannels, 32);

  CV_Set(&cv_numChannels, "999999998");
  EXPECT_EQ(numofchannels, MIXER_VOICES);
  CV_Set(&cv_numChannels, "32");
}

// ---- Frame updates ----

TEST_F(SoundSystem, UpdatesFollowMovingOriginsAndFreeFinishedChannels) {
  mobj_t mover = at(100, 0);
  S_StartSound(&mover, sfx_jolt);
  const INT32 c = channelOf(&mover, sfx_jolt);
  ASSERT_GE(c, 0);
  EXPECT_EQ(Mix_Volume(channels[c].handle, -1), 128);

  mover.x = units(1000);
  S_UpdateSounds();
  EXPECT_EQ(Mix_Volume(channels[c].handle, -1), 31 * (15 * 536 / 86 + 1) / 62);
  mover.x = units(1600);
  S_UpdateSounds();
  EXPECT_FALSE(S_OriginPlaying(&mover));

  // The listener's own body is not re-evaluated: its sounds stay as started.
  S_StartSound(&listener_, sfx_jolt);
  const INT32 own = channelOf(&listener_, sfx_jolt);
  ASSERT_GE(own, 0);
  listener_.x = units(5000);
  S_UpdateSounds();
  EXPECT_TRUE(S_OriginPlaying(&listener_));

  listener_.x = 0;
  const mobj_t popper = at(10, 0);
  S_StartSound(&popper, sfx_pop);
  const INT32 p = channelOf(&popper, sfx_pop);
  ASSERT_GE(p, 0);
  const Uint32 start = SDL_GetTicks();
  while (Mix_Playing(channels[p].handle) && SDL_GetTicks() - start < 3000) SDL_Delay(2);
  EXPECT_TRUE(S_OriginPlaying(&popper));  // until the update sees it finished
  S_UpdateSounds();
  EXPECT_FALSE(S_OriginPlaying(&popper));
}

TEST_F(SoundSystem, VolumeVariablesReachTheBackendAtTheNextUpdate) {
  CV_Set(&cv_soundvolume, "12");
  S_UpdateSounds();
  EXPECT_EQ(actualsfxvolume, 12);
  EXPECT_EQ(sfx_volume, 12);

  EXPECT_THAT(consolecapture::CaptureStderr([&] { S_SetSfxVolume(40); }),
              HasSubstr("sfxvolume should be between 0-31"));
  EXPECT_EQ(cv_soundvolume.value, 40 & 31);
  S_SetSfxVolume(31);
}

// ---- Music ----

class SoundMusic : public SoundSystem {
 protected:
  void addLumps(wadwriter::WadWriter &wad) override { wad.add("O_MAP03M", wave(4410)); }
};

TEST_F(SoundMusic, MusicNumbersPackTheRowAndTrack) {
  EXPECT_THAT(consolecapture::CaptureStderr([&] { S_ChangeMusic(NUMMUSIC, true); }),
              HasSubstr("Bad music number 1051"));
  EXPECT_EQ(mus_playing, nullptr);

  S_ChangeMusic(65537, true);
  EXPECT_EQ(mus_playing, &S_music[mus_map01m]);
  EXPECT_TRUE(Mix_PlayingMusic());

  // The playing song again restarts nothing: a paused song stays paused.
  S_PauseSound();
  ASSERT_TRUE(mus_paused);
  S_ChangeMusic(mus_map01m, true);
  EXPECT_TRUE(mus_paused);
  EXPECT_TRUE(Mix_PausedMusic());

  S_ChangeMusic(mus_None, true);
  EXPECT_EQ(mus_playing, nullptr);
  EXPECT_FALSE(mus_paused);
  EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SoundMusic, SongsFallBackFromDigitalToMidi) {
  // Only a "D_" lump: the backend plays it as the digital song would be.
  S_ChangeMusic(mus_map01m + 1, true);
  EXPECT_EQ(mus_playing, &S_music[mus_map01m + 1]);
  EXPECT_TRUE(Mix_PlayingMusic());
  S_StopMusic();

  // Digital music off: the song data goes to the backend as a MIDI song.
  nodigimusic = 1;
  S_ChangeMusic(mus_map01m + 1, true);
  EXPECT_EQ(mus_playing, &S_music[mus_map01m + 1]);
  EXPECT_EQ(S_music[mus_map01m + 1].handle, REGISTERED_SONG_HANDLE);
  EXPECT_TRUE(Mix_PlayingMusic());
  // A song with only a digital lump has nothing to play then.
  EXPECT_THAT(consolecapture::CaptureStderr([&] { S_ChangeMusic(mus_map01m + 2, true); }),
              HasSubstr("Music lump map03m not found!"));
  EXPECT_EQ(mus_playing, nullptr);
  EXPECT_FALSE(Mix_PlayingMusic());
  nodigimusic = 0;

  EXPECT_THAT(consolecapture::CaptureStderr([&] { S_ChangeMusic(mus_titles, true); }),
              HasSubstr("Music lump titles not found!"));
  EXPECT_EQ(mus_playing, nullptr);

  // Both kinds off: nothing changes.
  S_ChangeMusic(mus_map01m, true);
  nodigimusic = nomidimusic = 1;
  S_ChangeMusic(mus_None, true);
  EXPECT_EQ(mus_playing, &S_music[mus_map01m]);
}

TEST_F(SoundMusic, TheFrameUpdateRestartsALoopingSongAtItsLoopPoint) {
  S_ChangeMusic(mus_map01m, true);
  EXPECT_FLOAT_EQ(loop_point, 0.01f);
  ASSERT_TRUE(Mix_PlayingMusic());
  const Uint32 start = SDL_GetTicks();
  while (Mix_PlayingMusic() && SDL_GetTicks() - start < 2000) SDL_Delay(2);
  SDL_Delay(15);
  ASSERT_FALSE(Mix_PlayingMusic());
  S_UpdateSounds();
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_EQ(mus_playing, &S_music[mus_map01m]);
}

TEST_F(SoundMusic, LevelStartTakesTheHeadersMusic) {
  mapheader_t header{};
  header.musicslot = mus_map01m + 2;
  header.musicslottrack = 4;
  mapheaderinfo[0] = &header;
  gamemap = 1;
  mapmusic = -1;
  S_Start();
  EXPECT_EQ(mapmusic, (4 << 16) | (mus_map01m + 2));
  EXPECT_EQ(mus_playing, &S_music[mus_map01m + 2]);
  mapheaderinfo[0] = nullptr;
  mapmusic = 0;
}

// ---- Run-time slots ----

TEST_F(SoundSystem, RunTimeSlotsAreNamedClaimedAndFreed) {
  EXPECT_STREQ(S_sfx[sfx_freeslot0].name, "fre001");
  EXPECT_STREQ(S_sfx[sfx_freeslot0 + 998].name, "fre999");
  EXPECT_STREQ(S_sfx[sfx_freeslot0 + 999].name, "fr1000");
  EXPECT_STREQ(S_sfx[sfx_lastfreeslot].name, "fr1504");
  EXPECT_EQ(S_sfx[sfx_lastfreeslot].priority, 0);

  EXPECT_EQ(S_AddSoundFx("longername", true, SF_X2AWAYSOUND, false), sfx_freeslot0);
  EXPECT_STREQ(S_sfx[sfx_freeslot0].name, "longer");
  EXPECT_EQ(S_sfx[sfx_freeslot0].priority, 60);
  EXPECT_EQ(S_sfx[sfx_freeslot0].singular, 1);
  EXPECT_EQ(S_sfx[sfx_freeslot0].flags, SF_X2AWAYSOUND);
  EXPECT_EQ(S_AddSoundFx("myjump", false, 0, true), sfx_skinsoundslot0);

  // Skin sounds fill only the upper slots.
  for (INT32 i = sfx_skinsoundslot0 + 1; i <= sfx_lastfreeslot; i++) ASSERT_EQ(S_AddSoundFx("s", false, 0, true), i);
  EXPECT_THAT(consolecapture::CaptureStderr([&] { EXPECT_EQ(S_AddSoundFx("one", false, 0, true), sfx_None); }),
              HasSubstr("No more free sound slots"));
  for (INT32 i = sfx_freeslot0 + 1; i < sfx_skinsoundslot0; i++) ASSERT_EQ(S_AddSoundFx("t", false, 0, false), i);
  EXPECT_THAT(consolecapture::CaptureStderr([&] { EXPECT_EQ(S_AddSoundFx("more", false, 0, false), sfx_None); }),
              HasSubstr("No more free sound slots"));

  S_RemoveSoundFx(static_cast<sfxenum_t>(sfx_freeslot0 + 7));
  S_RemoveSoundFx(sfx_jolt);  // built-in rows stay
  EXPECT_EQ(S_sfx[sfx_jolt].priority, 120);
  EXPECT_EQ(S_AddSoundFx("again", false, 0, false), sfx_freeslot0 + 7);
  S_InitRuntimeSounds();
}

TEST_F(SoundSystem, SoundsByName) {
  S_StartSoundName(nullptr, "POP");
  EXPECT_TRUE(S_IdPlaying(sfx_pop));

  // An unknown name gets a run-time slot (and the fallback lump).
  S_StartSoundName(nullptr, "unknwn");
  EXPECT_STREQ(S_sfx[sfx_freeslot0].name, "unknwn");
  EXPECT_TRUE(S_IdPlaying(sfx_freeslot0));

  // Ten such sounds at once at most.
  for (INT32 i = 1; i < NUMNEWSOUNDS; i++) S_StartSoundName(nullptr, ("new" + std::to_string(i)).c_str());
  S_StartSoundName(nullptr, "eleven");
  for (INT32 i = sfx_freeslot0; i < NUMSFX; i++) ASSERT_STRNE(S_sfx[i].name, "eleven");

  // One that has finished gives its slot to the next.
  S_StopSoundByNum(sfx_freeslot0);
  S_StartSoundName(nullptr, "eleven");
  EXPECT_STREQ(S_sfx[sfx_freeslot0].name, "eleven");
  EXPECT_EQ(newsounds[0], sfx_freeslot0);

  for (sfxenum_t &n : newsounds) n = sfx_None;
  S_InitRuntimeSounds();
}

TEST_F(SoundSystem, LumpNamesOfRows) {
  sfxinfo_t row = S_sfx[sfx_pop];
  EXPECT_EQ(S_GetSfxLumpNum(&row), W_CheckNumForName("DSPOP"));
  row.name = "jolt";
  EXPECT_EQ(S_GetSfxLumpNum(&row), W_CheckNumForName("DSJOLT"));
  row.name = "dspop";  // the name itself is a lump name
  EXPECT_EQ(S_GetSfxLumpNum(&row), W_CheckNumForName("DSPOP"));
  row.name = "nosuch";
  EXPECT_EQ(S_GetSfxLumpNum(&row), W_CheckNumForName("DSJOLT"));
}

}  // namespace
