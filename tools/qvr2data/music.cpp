// Songs as four-channel tracker modules ("M.K." layout), composed from the
// song's name.
//
// The mixer plays these from memory through its module player, with no
// external synthesiser, instrument set or configuration file, so the songs
// work on any machine and with the dummy audio driver. A module is also
// tiny next to sampled audio: a few kilobytes a song. Modules loop by
// themselves, so the songs carry no loop tags.
//
// Layout (numbers big-endian): a 20-byte title; 31 instrument records of
// 30 bytes (22-byte name, length in words, finetune, volume 0..64, loop
// start and loop length in words); the order count, a restart byte, 128
// order entries; the "M.K." tag; 64-row patterns of four 4-byte notes;
// then the 8-bit signed sample data of each instrument.
#include "music.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "sounds.h"  // the engine's song table

namespace qvr2data {

namespace {

// Note periods of three octaves (C to B), the player's pitch unit.
constexpr std::array<int, 36> PERIODS = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

constexpr int ROWS = 64;
constexpr int CHANNELS = 4;

struct Instrument {
  std::string name;
  Bytes data;  // signed 8-bit samples, even length
  bool loops;
};

void putBE16(Bytes &b, int v) {
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

std::vector<Instrument> instruments() {
  Instrument lead{"lead", Bytes(32), true}, bass{"bass", Bytes(64), true}, drum{"drum", Bytes(1024), false};
  for (int i = 0; i < 32; ++i) lead.data[i] = static_cast<std::uint8_t>(i < 16 ? 80 : -80);
  for (int i = 0; i < 64; ++i) {
    const int tri = i < 32 ? i * 8 - 128 : 383 - i * 8;
    bass.data[i] = static_cast<std::uint8_t>(std::clamp(tri, -127, 127));
  }
  Rng rng(0xD3D3);
  for (int i = 0; i < 1024; ++i) drum.data[i] = static_cast<std::uint8_t>(rng.range(-100, 100) * (1024 - i) / 1024);
  return {lead, bass, drum};
}

// One note cell: instrument (1-based, 0 none), period index (-1 none),
// effect and its parameter.
void putNote(Bytes &b, int instrument, int note, int effect = 0, int param = 0) {
  const int period = note < 0 ? 0 : PERIODS[static_cast<std::size_t>(note)];
  b.push_back(static_cast<std::uint8_t>((instrument & 0xF0) | (period >> 8)));
  b.push_back(static_cast<std::uint8_t>(period & 0xFF));
  b.push_back(static_cast<std::uint8_t>(((instrument & 0x0F) << 4) | effect));
  b.push_back(static_cast<std::uint8_t>(param));
}

// A pattern: a melody walking a pentatonic scale, a bass on the chord
// roots, a drum on the beat.
Bytes pattern(Rng &rng, int root, int speed) {
  constexpr int SCALE[] = {0, 2, 4, 7, 9, 12, 14, 16};
  constexpr int ROOTS[] = {0, 5, 7, 0};
  Bytes b;
  int degree = rng.below(5);
  for (int row = 0; row < ROWS; ++row) {
    // Lead: a note every other row, now and then a rest.
    if (row % 2 == 0 && rng.below(6) != 0) {
      degree = std::clamp(degree + rng.range(-2, 2), 0, 7);
      putNote(b, 1, 12 + root + SCALE[degree]);
    } else {
      putNote(b, 0, -1);
    }
    // Bass: a root every eight rows, the chord changing each bar.
    if (row % 8 == 0) putNote(b, 2, root + ROOTS[row / 16]);
    else putNote(b, 0, -1);
    // Drum on the beat.
    if (row % 4 == 0) putNote(b, 3, 24);
    else putNote(b, 0, -1);
    // The fourth channel sets the speed on the first row.
    if (row == 0) putNote(b, 0, -1, 0xF, speed);
    else putNote(b, 0, -1);
  }
  return b;
}

}  // namespace

Bytes composeModule(const std::string &name, bool looping) {
  Rng rng = Rng::forName("song:" + name);
  const std::vector<Instrument> inst = instruments();
  const int patterns = looping ? 2 : 1;
  const int root = rng.below(8);  // keeps the highest melody note inside the three octaves
  const int speed = looping ? rng.range(5, 7) : 4;

  Bytes m;
  putName(m, name, 20);
  for (int i = 0; i < 31; ++i) {
    if (i < static_cast<int>(inst.size())) {
      const Instrument &in = inst[static_cast<std::size_t>(i)];
      const int words = static_cast<int>(in.data.size() / 2);
      putName(m, in.name, 22);
      putBE16(m, words);
      put8(m, 0);   // finetune
      put8(m, 64);  // volume
      putBE16(m, 0);
      putBE16(m, in.loops ? words : 1);  // a one-word loop means none
    } else {
      putName(m, "", 22);
      putBE16(m, 0);
      put8(m, 0);
      put8(m, 0);
      putBE16(m, 0);
      putBE16(m, 1);
    }
  }
  // Order list: each pattern once, the first again for a looping song.
  const int orders = looping ? patterns + 1 : 1;
  put8(m, static_cast<unsigned>(orders));
  put8(m, 127);
  for (int i = 0; i < 128; ++i) put8(m, static_cast<unsigned>(i < orders ? i % patterns : 0));
  for (char c : std::string("M.K.")) put8(m, static_cast<unsigned char>(c));
  for (int p = 0; p < patterns; ++p) {
    const Bytes pat = pattern(rng, root, speed);
    m.insert(m.end(), pat.begin(), pat.end());
  }
  for (const Instrument &in : inst) m.insert(m.end(), in.data.begin(), in.data.end());
  return m;
}

void addMusic(Build &build) {
  std::vector<std::string> songs;
  // The songs of the levels the data set ships, then every named song.
  for (const Lump &l : build.zones.lumps)
    if (l.name.size() == 5 && l.name.rfind("MAP", 0) == 0) {
      std::string song = l.name + "M";
      for (char &c : song) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      songs.push_back(song);
    }
  for (int i = mus_titles; i < NUMMUSIC; ++i) songs.push_back(S_music[i].name);
  // Jingles play once; the rest loop.
  // "racent" is the record-attack menus' song and loops under them.
  const std::vector<std::string> jingles = {"lclear", "gmover", "xtlife", "contsc", "drown"};
  for (const std::string &song : songs) {
    const bool looping = std::find(jingles.begin(), jingles.end(), song) == jingles.end();
    std::string lump = "O_" + song;
    build.music.add(lump, composeModule(song, looping));
  }
}

}  // namespace qvr2data
