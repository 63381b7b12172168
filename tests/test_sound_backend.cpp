// The sound and music backend on SDL_mixer's dummy audio driver: sound lump
// conversion, voice volume and panning, song loop tags and the restart of a
// looping song at its loop point.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "console_capture.h"
#include "i_sound.h"
#include "sound_fixture.h"
#include "sounds.h"
#include "z_zone.h"

namespace {

using namespace soundtest;
using ::testing::HasSubstr;

// Waits up to `ms` milliseconds for the condition.
template <typename F>
bool waitFor(F condition, Uint32 ms) {
  const Uint32 start = SDL_GetTicks();
  while (!condition()) {
    if (SDL_GetTicks() - start > ms) return false;
    SDL_Delay(2);
  }
  return true;
}

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    I_StartupSound();
    ASSERT_TRUE(sound_started);
  }
  void TearDown() override {
    I_ShutdownMusic();
    for (sfxinfo_t *s : used_) {
      I_FreeSfx(s);
      s->lumpnum = LUMPERROR;
    }
    I_ShutdownSound();
    file_.reset();
  }

  // Loads the lumps as the only lump file, until the test ends (after the
  // music, which plays from a cached lump, has stopped).
  void useLumps(const wadwriter::WadWriter &wad) {
    file_.reset();
    file_ = std::make_unique<LumpFile>(wad);
  }

  // Loads the row `id` from the current lump file.
  Mix_Chunk *load(sfxenum_t id) {
    sfxinfo_t *s = &S_sfx[id];
    s->lumpnum = LUMPERROR;
    s->data = I_GetSfx(s);
    used_.push_back(s);
    return static_cast<Mix_Chunk *>(s->data);
  }

  std::vector<sfxinfo_t *> used_;
  std::unique_ptr<LumpFile> file_;
};

// The left sample of frame f of a converted chunk.
INT16 frameSample(const Mix_Chunk *c, size_t f) { return reinterpret_cast<const INT16 *>(c->abuf)[2 * f]; }
INT16 frameRight(const Mix_Chunk *c, size_t f) { return reinterpret_cast<const INT16 *>(c->abuf)[2 * f + 1]; }
size_t frameCount(const Mix_Chunk *c) { return c->alen / 4; }

TEST_F(Backend, EightBitLumpsBecomeStereoFramesAt44100) {
  struct Case {
    unsigned rate;
    size_t samples;
    size_t frames;
  };
  const Case cases[] = {
      {22050, 1000, 2000}, {44100, 300, 300}, {11025, 250, 1000},
      {8000, 100, 552},  // not a whole ratio: one frame more than the truncated product
      {48000, 1000, 919}, {5512, 10, 81},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    Bytes samples(c.samples);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<std::uint8_t>(i * 7);
    wadwriter::WadWriter wad;
    wad.add("DSJOLT", format3(c.rate, samples));
    useLumps(wad);
    Mix_Chunk *chunk = load(sfx_jolt);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(frameCount(chunk), c.frames);
    EXPECT_EQ(S_sfx[sfx_jolt].length, static_cast<int>(8 + c.samples));
    for (size_t f = 0; f < frameCount(chunk); f++) ASSERT_EQ(frameSample(chunk, f), frameRight(chunk, f));
    I_FreeSfx(&S_sfx[sfx_jolt]);
  }
}

TEST_F(Backend, SampleValuesWidenAndRepeatPerRate) {
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(22050, Bytes{128, 255, 0, 129}));
  wad.add("DSPOP", format3(11025, Bytes{0, 255}));
  useLumps(wad);

  Mix_Chunk *half = load(sfx_jolt);
  ASSERT_NE(half, nullptr);
  const INT16 expected[] = {0, 0, 32512, 32512, -32768, -32768, 256, 256};
  ASSERT_EQ(frameCount(half), 8u);
  for (size_t f = 0; f < 8; f++) EXPECT_EQ(frameSample(half, f), expected[f]) << f;

  Mix_Chunk *quarter = load(sfx_pop);
  ASSERT_NE(quarter, nullptr);
  ASSERT_EQ(frameCount(quarter), 8u);
  for (size_t f = 0; f < 8; f++) EXPECT_EQ(frameSample(quarter, f), f < 4 ? -32768 : 32512) << f;
}

TEST_F(Backend, OddRatesHoldEachSampleForItsShareOfFrames) {
  Bytes samples(100);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<std::uint8_t>(i + 10);
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(8000, samples));
  useLumps(wad);
  Mix_Chunk *chunk = load(sfx_jolt);
  ASSERT_NE(chunk, nullptr);
  ASSERT_EQ(frameCount(chunk), 552u);

  // Runs of one source sample, in order, each 5 or 6 frames long.
  std::vector<std::pair<INT16, size_t>> runs;
  for (size_t f = 0; f < frameCount(chunk); f++) {
    const INT16 v = frameSample(chunk, f);
    if (runs.empty() || runs.back().first != v)
      runs.push_back({v, 1});
    else
      runs.back().second++;
  }
  ASSERT_EQ(runs.size(), 100u);
  for (size_t i = 0; i < runs.size(); i++) {
    EXPECT_EQ(runs[i].first, (static_cast<int>(i) + 10 - 128) * 256);
    if (i + 1 < runs.size()) {
      EXPECT_TRUE(runs[i].second == 5 || runs[i].second == 6) << i;
    }
  }
}

TEST_F(Backend, SampleCountIsCheckedAgainstTheLump) {
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(22050, Bytes(10, 200), 1000000));
  useLumps(wad);
  Mix_Chunk *chunk = nullptr;
  const std::string err = consolecapture::CaptureStderr([&] { chunk = load(sfx_jolt); });
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(frameCount(chunk), 20u);
  EXPECT_THAT(err, HasSubstr("claims 1000000 samples but holds 10"));
}

TEST_F(Backend, OtherLumpsGoToTheMixersFileLoader) {
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", wave(441, 1234));
  wad.add("DSPOP", std::string_view("neither a sound nor a wave"));
  wad.add("DSSPIN", format3(0, Bytes(10, 200)));  // no rate
  wad.add("DSSKID", std::string_view("\x03"));   // too short for a header
  useLumps(wad);

  Mix_Chunk *wav = load(sfx_jolt);
  ASSERT_NE(wav, nullptr);
  EXPECT_TRUE(wav->allocated);
  EXPECT_EQ(frameCount(wav), 441u);
  EXPECT_EQ(frameSample(wav, 100), 1234);

  EXPECT_EQ(load(sfx_pop), nullptr);
  EXPECT_EQ(load(sfx_spin), nullptr);
  EXPECT_EQ(load(sfx_skid), nullptr);
  // A row without a chunk plays nothing.
  EXPECT_EQ(I_StartSound(sfx_pop, 255, 128, 128, 64), -1);
}

TEST_F(Backend, FreeingASoundFreesItsConvertedFrames) {
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(22050, 5000, 200));
  useLumps(wad);
  const size_t before = Z_TagUsage(ZT_SOUND);
  ASSERT_NE(load(sfx_jolt), nullptr);
  EXPECT_GE(Z_TagUsage(ZT_SOUND), before + 5000 * 2 * 4);
  const INT32 voice = I_StartSound(sfx_jolt, 255, 128, 128, 64);
  ASSERT_GE(voice, 0);
  I_FreeSfx(&S_sfx[sfx_jolt]);
  EXPECT_EQ(S_sfx[sfx_jolt].data, nullptr);
  EXPECT_EQ(Z_TagUsage(ZT_SOUND), before);
  EXPECT_FALSE(I_SoundIsPlaying(voice));
}

TEST(BackendMixing, VoiceVolumeAndPanning) {
  struct Case {
    INT32 sfxvolume, vol, expected;
  };
  for (const Case &c : {Case{31, 255, 128}, Case{0, 255, 0}, Case{31, 0, 0}, Case{31, 127, 64}, Case{15, 255, 61}})
    EXPECT_EQ(I_VoiceVolume(c.sfxvolume, c.vol), c.expected) << c.sfxvolume << " " << c.vol;

  struct Pan {
    INT32 sep;
    UINT8 left, right;
  };
  for (const Pan &p : {Pan{128, 255, 254}, Pan{0, 0, 255}, Pan{255, 255, 0}, Pan{64, 128, 255}}) {
    UINT8 left = 1, right = 1;
    I_VoicePanning(p.sep, &left, &right);
    EXPECT_EQ(left, p.left) << p.sep;
    EXPECT_EQ(right, p.right) << p.sep;
  }
}

TEST_F(Backend, StartedVoicesTakeTheEffectsVolume) {
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(22050, 22050, 200));
  useLumps(wad);
  ASSERT_NE(load(sfx_jolt), nullptr);

  I_SetSfxVolume(31);
  const INT32 loud = I_StartSound(sfx_jolt, 255, 128, 128, 64);
  ASSERT_GE(loud, 0);
  EXPECT_TRUE(I_SoundIsPlaying(loud));
  EXPECT_EQ(Mix_Volume(loud, -1), 128);
  I_UpdateSoundParams(loud, 127, 0, 128);
  EXPECT_EQ(Mix_Volume(loud, -1), 64);

  I_SetSfxVolume(0);
  const INT32 mute = I_StartSound(sfx_jolt, 255, 128, 128, 64);
  ASSERT_GE(mute, 0);
  EXPECT_EQ(Mix_Volume(mute, -1), 0);
  I_StopSound(mute);
  EXPECT_FALSE(I_SoundIsPlaying(mute));
}

TEST_F(Backend, NoFreeVoiceChangesNoOtherVoice) {
  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(22050, 22050, 200));
  useLumps(wad);
  ASSERT_NE(load(sfx_jolt), nullptr);
  Mix_AllocateChannels(1);
  I_SetSfxVolume(31);
  const INT32 only = I_StartSound(sfx_jolt, 255, 128, 128, 64);
  ASSERT_EQ(only, 0);
  I_SetSfxVolume(2);
  EXPECT_EQ(I_StartSound(sfx_jolt, 10, 0, 128, 64), -1);
  EXPECT_EQ(Mix_Volume(only, -1), 128);
  Mix_AllocateChannels(MIXER_VOICES);
}

// Eight voices of the loudest sample played at once far exceed what a
// 16-bit frame holds: the mixed output must stop at full scale, never wrap
// round to the opposite sign (a loud crackle).
std::atomic<int> mixedLowest{0}, mixedHighest{0}, mixedBuffers{0};
void WatchMix(void *, Uint8 *stream, int len) {
  const auto *frames = reinterpret_cast<const INT16 *>(stream);
  int lo = mixedLowest, hi = mixedHighest;
  for (int i = 0; i < len / 2; i++) {
    lo = std::min(lo, static_cast<int>(frames[i]));
    hi = std::max(hi, static_cast<int>(frames[i]));
  }
  mixedLowest = lo;
  mixedHighest = hi;
  ++mixedBuffers;
}

TEST_F(Backend, LoudVoicesSummedStopAtFullScaleWithoutWrapping) {
  struct Case {
    UINT8 sample;
    bool positive;
  };
  for (const Case c : {Case{255, true}, Case{0, false}}) {
    SCOPED_TRACE(static_cast<int>(c.sample));
    wadwriter::WadWriter wad;
    wad.add("DSJOLT", format3(11025, 11025, c.sample));
    useLumps(wad);
    ASSERT_NE(load(sfx_jolt), nullptr);
    I_SetSfxVolume(31);
    mixedLowest = mixedHighest = 0;
    for (int v = 0; v < 8; v++) ASSERT_GE(I_StartSound(sfx_jolt, 255, 128, 128, 64), 0);
    mixedBuffers = 0;
    Mix_SetPostMix(WatchMix, nullptr);
    EXPECT_TRUE(waitFor([] { return mixedBuffers >= 4; }, 2000));
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    if (c.positive) {
      EXPECT_GE(mixedLowest, 0);
      EXPECT_GE(mixedHighest, 32000);
    } else {
      EXPECT_LE(mixedHighest, 0);
      EXPECT_LE(mixedLowest, -32000);
    }
    I_FreeSfx(&S_sfx[sfx_jolt]);
    S_sfx[sfx_jolt].lumpnum = LUMPERROR;
    used_.clear();
  }
}

TEST(BackendLoopTags, TheLastTagWinsAndNothingIsReadPastTheEnd) {
  struct Case {
    std::string_view text;
    float seconds;
  };
  const Case cases[] = {
      {"TITLE=x LOOPPOINT=44100 ARTIST=y", (44100 + 44.1f) / 44100},
      {"LOOPMS=2500", 2.5f},
      {"no tags here", 0.0f},
      {"LOOPMS=1000 LOOPPOINT=88200", (88200 + 44.1f) / 44100},
      {"LOOPPOINT=88200 LOOPMS=250", 0.25f},
      {"LOOPLOOPMS=100", 0.1f},
      {"LOOPX=5 LOOP", 0.0f},
      {"LOOPMS=", 0.0f},
      {"LOOPMS=12", 0.012f},
      {"LOOPMS=-300", 0.0f},
      {"LOOPPOIN", 0.0f},
  };
  for (const Case &c : cases) {
    // An exact-size copy, so that reading past the end shows under the sanitizers.
    std::vector<UINT8> data(c.text.begin(), c.text.end());
    EXPECT_NEAR(I_FindLoopPoint(data.data(), data.size()), c.seconds, 1e-6) << c.text;
  }
}

// Songs of a tenth of a second, so that their ends come quickly.
constexpr size_t SONG_FRAMES = 4410;

class BackendMusic : public Backend {
 protected:
  // Waits for the song to end, and a little longer, so that the mixer's
  // end-of-song hook has surely run.
  bool songEnded() {
    const bool ended = waitFor([] { return !Mix_PlayingMusic(); }, 2000);
    SDL_Delay(15);
    return ended;
  }
};

TEST_F(BackendMusic, ALoopingSongRestartsFromTheMainThreadAfterItEnds) {
  wadwriter::WadWriter wad;
  wad.add("O_LOOPER", wave(SONG_FRAMES, 1000, "COMMENT=LOOPMS=20"));
  useLumps(wad);

  ASSERT_TRUE(I_StartDigSong("LOOPER", true));
  EXPECT_FLOAT_EQ(loop_point, 0.02f);
  EXPECT_TRUE(Mix_PlayingMusic());
  // The end of the song only marks it ended; the restart waits for the frame update.
  ASSERT_TRUE(songEnded());
  EXPECT_FALSE(Mix_PlayingMusic());
  I_UpdateMusic();
  EXPECT_TRUE(Mix_PlayingMusic());
  // And again after the next end: the hook stays.
  ASSERT_TRUE(songEnded());
  I_UpdateMusic();
  EXPECT_TRUE(Mix_PlayingMusic());
  // Stopping the song forgets an end that was not handled yet.
  ASSERT_TRUE(songEnded());
  I_StopDigSong();
  I_UpdateMusic();
  EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(BackendMusic, LoopTagsOnlyCountForLoopingSongs) {
  wadwriter::WadWriter wad;
  wad.add("O_TAGGED", wave(SONG_FRAMES, 1000, "LOOPPOINT=441"));
  wad.add("O_PLAIN", wave(SONG_FRAMES));
  useLumps(wad);

  ASSERT_TRUE(I_StartDigSong("TAGGED", false));
  EXPECT_EQ(loop_point, 0.0f);
  ASSERT_TRUE(songEnded());
  I_UpdateMusic();
  EXPECT_FALSE(Mix_PlayingMusic());

  // Looping without tags: the mixer repeats the song by itself.
  ASSERT_TRUE(I_StartDigSong("PLAIN", true));
  EXPECT_EQ(loop_point, 0.0f);
  SDL_Delay(350);
  EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(BackendMusic, SongLumpsAndVolumes) {
  wadwriter::WadWriter wad;
  wad.add("O_DIGI", wave(SONG_FRAMES));
  wad.add("D_MIDI", wave(SONG_FRAMES));
  wad.add("O_BROKEN", std::string_view("not a song at all"));
  useLumps(wad);
  I_SetDigMusicVolume(10);
  I_SetMIDIMusicVolume(31);

  EXPECT_FALSE(I_StartDigSong("NONE", true));

  ASSERT_TRUE(I_StartDigSong("DIGI", true));
  EXPECT_EQ(Mix_VolumeMusic(-1), 10 * 128 / 31);
  I_SetDigMusicVolume(20);
  EXPECT_EQ(Mix_VolumeMusic(-1), 20 * 128 / 31);

  // A "D_" lump is played too, at the MIDI volume; stopping digital music leaves it.
  ASSERT_TRUE(I_StartDigSong("MIDI", true));
  EXPECT_EQ(Mix_VolumeMusic(-1), 128);
  I_StopDigSong();
  EXPECT_TRUE(Mix_PlayingMusic());
  I_StopSong(0);
  I_UnRegisterSong(0);
  EXPECT_FALSE(Mix_PlayingMusic());

  EXPECT_THAT(consolecapture::CaptureStderr([&] { EXPECT_TRUE(I_StartDigSong("BROKEN", true)); }),
              HasSubstr("Mix_LoadMUS_RW: "));
  EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(BackendMusic, RegisteredSongsPlayFromTheCallersData) {
  const Bytes song = wave(SONG_FRAMES);
  Bytes copy = song;
  EXPECT_EQ(I_RegisterSong(copy.data(), copy.size()), REGISTERED_SONG_HANDLE);
  EXPECT_TRUE(I_PlaySong(REGISTERED_SONG_HANDLE, false));
  EXPECT_TRUE(Mix_PlayingMusic());
  I_PauseSong(REGISTERED_SONG_HANDLE);
  EXPECT_TRUE(Mix_PausedMusic());
  I_ResumeSong(REGISTERED_SONG_HANDLE);
  EXPECT_FALSE(Mix_PausedMusic());
  I_StopSong(REGISTERED_SONG_HANDLE);
  I_UnRegisterSong(REGISTERED_SONG_HANDLE);
  EXPECT_FALSE(Mix_PlayingMusic());

  Bytes junk(64, 'x');
  EXPECT_THAT(consolecapture::CaptureStderr([&] { EXPECT_EQ(I_RegisterSong(junk.data(), junk.size()), -1); }),
              HasSubstr("Mix_LoadMUS_RW: "));
  EXPECT_FALSE(I_PlaySong(REGISTERED_SONG_HANDLE, true));
}

// The log says what was opened and which song started, so that a player can
// learn from it why the game is silent.
TEST(BackendDevice, TheLogNamesTheOpenedDeviceAndEachSongThatStarts) {
  const std::string opened = consolecapture::CaptureStderr([] { I_StartupSound(); });
  ASSERT_TRUE(sound_started);
  EXPECT_THAT(opened, HasSubstr("I_StartupSound: the 'dummy' audio device, 44100 Hz, 16-bit stereo, 256 voices.\n"));

  wadwriter::WadWriter wad;
  wad.add("O_SONG", wave(SONG_FRAMES));
  wad.add("O_TAGGED", wave(SONG_FRAMES, 1000, "LOOPPOINT=22050"));
  {
    LumpFile file(wad);
    const std::string plain = consolecapture::CaptureStderr([] { EXPECT_TRUE(I_StartDigSong("SONG", true)); });
    EXPECT_THAT(plain, HasSubstr("Playing the song O_SONG, looping.\n"));
    const std::string tagged = consolecapture::CaptureStderr([] { EXPECT_TRUE(I_StartDigSong("TAGGED", true)); });
    EXPECT_THAT(tagged, HasSubstr("Playing the song O_TAGGED, looping from 0.50 s.\n"));
    I_ShutdownMusic();
  }
  I_ShutdownSound();
}

TEST(BackendDevice, NoAudioDeviceLeavesTheGameSilent) {
  const char *old = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const std::string err = consolecapture::CaptureStderr([&] { I_StartupSound(); });
  setenv("SDL_AUDIODRIVER", saved.c_str(), 1);

  EXPECT_FALSE(sound_started);
  EXPECT_THAT(err, HasSubstr("Could not open the audio device"));

  wadwriter::WadWriter wad;
  wad.add("DSJOLT", format3(22050, 100, 200));
  wad.add("O_SONG", wave(SONG_FRAMES));
  LumpFile file(wad);
  S_sfx[sfx_jolt].lumpnum = LUMPERROR;
  S_sfx[sfx_jolt].data = I_GetSfx(&S_sfx[sfx_jolt]);
  EXPECT_EQ(I_StartSound(sfx_jolt, 255, 128, 128, 64), -1);
  // The song counts as handled and nothing complains.
  const std::string complaints = consolecapture::CaptureStderr([&] {
    EXPECT_TRUE(I_StartDigSong("SONG", true));
    I_UpdateMusic();
    I_PauseSong(0);
    I_ResumeSong(0);
    I_ShutdownMusic();
  });
  EXPECT_EQ(complaints, "");
  I_FreeSfx(&S_sfx[sfx_jolt]);
  S_sfx[sfx_jolt].lumpnum = LUMPERROR;
  I_ShutdownSound();
}

}  // namespace
