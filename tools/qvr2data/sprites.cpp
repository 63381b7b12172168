// Sprite pictures, drawn procedurally from the sprite table.
//
// The engine builds each sprite's frames from the lumps between S_START and
// S_END of every file, and a sprite whose frames leave a gap, or a rotating
// frame that misses a direction, stops start-up. So every frame from A up
// to the highest one any state uses gets pictures, whether a state shows it
// or not; rotating frames get directions 1 and 5 of their own, and 2/8, 3/7
// and 4/6 as one lump each, the second direction drawn mirrored.
//
// The art only has to tell objects apart: creatures are round bodies that
// look where they face; other objects are rings, boxes, spikes, flames,
// balls or sparks by what their description names, each in a colour of its
// own, with the frames stepping through a small animation.
#include "sprites.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "art.h"
#include "image.h"

namespace qvr2data {

namespace {

// The frame column of a state row: a letter A..Z or a frame number, with
// optional +FB / +Tn suffixes.
int frameOf(const std::string &word, const std::string &where) {
  const std::string f = word.substr(0, word.find('+'));
  if (f.size() == 1 && f[0] >= 'A' && f[0] <= 'Z') return f[0] - 'A';
  const long n = parseInt(f, where);
  if (n < 0 || n > 63) fail(where + ": frame " + f + " out of range 0..63");
  return static_cast<int>(n);
}

enum class Shape { Creature, Ring, Box, Spike, Flame, Ball, Spark, Plant, Column, Blob };

struct Keyword {
  const char *word;
  Shape shape;
};

// First match wins; the description is searched in lower case.
constexpr Keyword SHAPES[] = {
    {"ring", Shape::Ring},     {"coin", Shape::Ring},     {"hoop", Shape::Ring},     {"monitor", Shape::Box},
    {"box", Shape::Box},       {"crate", Shape::Box},     {"capsule", Shape::Box},   {"panel", Shape::Box},
    {"spring", Shape::Box},    {"sign", Shape::Box},      {"spike", Shape::Spike},   {"thorn", Shape::Spike},
    {"icicle", Shape::Spike},  {"crystal", Shape::Spike}, {"arrow", Shape::Spike},   {"flame", Shape::Flame},
    {"fire", Shape::Flame},    {"torch", Shape::Flame},   {"ember", Shape::Flame},   {"lava", Shape::Flame},
    {"spark", Shape::Spark},   {"star", Shape::Spark},    {"particle", Shape::Spark}, {"dust", Shape::Spark},
    {"drop", Shape::Spark},    {"flake", Shape::Spark},   {"splash", Shape::Spark},  {"digit", Shape::Spark},
    {"number", Shape::Spark},  {"tree", Shape::Plant},    {"flower", Shape::Plant},  {"bush", Shape::Plant},
    {"grass", Shape::Plant},   {"fern", Shape::Plant},    {"palm", Shape::Plant},    {"coral", Shape::Plant},
    {"cactus", Shape::Plant},  {"column", Shape::Column}, {"post", Shape::Column},   {"pipe", Shape::Column},
    {"chain", Shape::Column},  {"piston", Shape::Column}, {"lamp", Shape::Column},   {"goop", Shape::Blob},
    {"smoke", Shape::Blob},    {"mist", Shape::Blob},     {"bubble", Shape::Ball},   {"ball", Shape::Ball},
    {"orb", Shape::Ball},      {"bomb", Shape::Ball},     {"mine", Shape::Ball},     {"emerald", Shape::Spike},
};

Shape shapeOf(const SpriteName &s) {
  if (s.rotations == 8) return Shape::Creature;
  std::string text = s.comment;
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Keyword &k : SHAPES)
    if (text.find(k.word) != std::string::npos) return k.shape;
  return Shape::Ball;
}

constexpr Ramp ART_RAMPS[] = {RED_RAMP,  BLUE_RAMP,   GREEN_RAMP, YELLOW_RAMP, PURPLE_RAMP, CYAN_RAMP,
                              ORANGE_RAMP, STEEL_RAMP, BROWN_RAMP, GOLD_RAMP,  ZIM_RAMP,    BEIGE_RAMP};

Ramp rampOf(const SpriteName &s, Shape shape) {
  if (shape == Shape::Ring) return GOLD_RAMP;
  if (shape == Shape::Flame) return ORANGE_RAMP;
  if (shape == Shape::Plant) return GREEN_RAMP;
  if (s.name == "PLAY") return PLAYER_RAMP;
  Rng rng = Rng::forName(s.name);
  return ART_RAMPS[rng.below(static_cast<int>(std::size(ART_RAMPS)))];
}

// A round body standing on its feet. `dir` is the view direction 1..5
// (1 facing the viewer, 5 seen from behind); 2..4 turn it to one side.
Image creature(Ramp r, int size, int frame, int dir) {
  const int w = size, h = size + size / 4;
  Image img(w, h);
  const int cx = w / 2, bob = (frame % 4 == 1 || frame % 4 == 3) ? 1 : 0;
  const int cy = h - size / 2 - 3 - bob;
  // Feet step with the frame.
  const int step = (frame % 2) ? 2 : -2;
  img.fillRect(cx - size / 4 + step, h - 4, size / 6 + 1, 3, BLACK);
  img.fillRect(cx + size / 4 - size / 6 - step, h - 4, size / 6 + 1, 3, BLACK);
  img.disc(cx, cy, size / 2 - 2, size / 2 - 2, r.at(r.count / 2));
  img.disc(cx - size / 8, cy - size / 8, size / 4, size / 4, r.at(r.count / 4));
  // Eyes: centred facing the viewer, sliding to the side as it turns away,
  // none from behind.
  if (dir < 5) {
    const int shift = (dir - 1) * size / 8;
    const int ey = cy - size / 8;
    for (int e : {-1, 1}) {
      const int ex = cx + e * size / 6 + shift;
      if (dir >= 3 && e < 0) continue;  // the far eye is hidden in profile
      img.disc(ex, ey, std::max(1, size / 12), std::max(1, size / 8), WHITE);
      img.set(ex + (dir > 1 ? 1 : 0), ey, BLACK);
    }
  } else {
    img.line(cx - size / 6, cy, cx + size / 6, cy, r.at(r.count - 1));
  }
  img.outline(BLACK);
  return img;
}

Image item(Shape shape, Ramp r, int frame, Rng &rng) {
  const int phase = frame % 8;
  switch (shape) {
    case Shape::Ring: {
      // Spins: the ring narrows and widens again over eight frames.
      constexpr int WIDTH[8] = {8, 7, 5, 2, 1, 2, 5, 7};
      Image img(20, 20);
      const int rx = WIDTH[phase];
      img.disc(10, 10, rx + 1, 9, r.at(2));
      if (rx > 2) img.disc(10, 10, rx - 2, 6, CLEAR);
      img.outline(r.at(r.count - 1));
      return img;
    }
    case Shape::Box: {
      Image img(28, 28);
      panel(img, STEEL_RAMP, 2, 0, 0, 28, 28);
      img.fillRect(5, 5, 18, 14, r.at(1 + phase % 3));
      img.frameRect(5, 5, 18, 14, BLACK);
      return img;
    }
    case Shape::Spike: {
      Image img(16, 24);
      for (int y = 0; y < 24; ++y) {
        const int half = y * 8 / 24;
        img.line(8 - half, y, 8 + half, y, r.at(y / 4 + (phase & 1)));
      }
      img.outline(BLACK);
      return img;
    }
    case Shape::Flame: {
      Image img(16, 24);
      img.disc(8, 16, 7, 7, r.at(6));
      for (int y = 0; y < 12; ++y) img.line(8 - (y * 6) / 12, 12 - y + 4, 8 + (y * 6) / 12, 12 - y + 4, r.at(6));
      img.disc(8 + (phase % 3) - 1, 17, 3, 4, YELLOW_RAMP.at(1));
      return img;
    }
    case Shape::Spark: {
      Image img(9, 9);
      const int c = r.at(phase % 4);
      img.line(4, 0, 4, 8, c);
      img.line(0, 4, 8, 4, c);
      if (phase & 1) {
        img.line(1, 1, 7, 7, c);
        img.line(1, 7, 7, 1, c);
      }
      return img;
    }
    case Shape::Plant: {
      Image img(32, 48);
      img.fillRect(14, 24, 4, 24, BROWN_RAMP.at(8));
      img.disc(16, 18, 14, 16, r.at(6 + phase % 2));
      for (int i = 0; i < 12; ++i) {
        // Drawn one by one: a call's arguments are evaluated in no fixed order.
        const int x = rng.range(4, 27), y = rng.range(6, 30);
        img.set(x, y, r.at(3));
      }
      img.outline(BLACK);
      return img;
    }
    case Shape::Column: {
      Image img(12, 48);
      panel(img, r, 3 + phase % 2, 0, 0, 12, 48);
      return img;
    }
    case Shape::Blob: {
      Image img(24, 20);
      img.disc(12, 12, 10 - phase % 3, 7, r.at(4));
      img.disc(8, 8, 5, 5, r.at(2));
      return img;
    }
    case Shape::Ball:
    case Shape::Creature:
      break;
  }
  Image img(16, 16);
  img.disc(8, 8, 7, 7, r.at(5));
  img.disc(6, 5 + (phase & 1), 2, 2, r.at(1));
  img.outline(BLACK);
  return img;
}

// Sprites stand on their bottom row and are centred on their position.
Bytes spritePatch(const Image &img) { return encodePatch(img, img.width() / 2, img.height()); }

DataFile &fileFor(Build &build, const SpriteName &s, Shape shape) {
  if (s.name == "PLAY") return build.player;
  if (shape == Shape::Ring || s.name == "MNTR" || s.name == "TVIC" || s.name == "MSTV" || s.name == "EMER" ||
      s.name == "GEMG" || s.name == "TOKE" || s.name == "EMBM")
    return build.rings;
  return build.mainwad;
}

void addSprite(Build &build, const SpriteName &s) {
  const Shape shape = shapeOf(s);
  const Ramp r = rampOf(s, shape);
  DataFile &file = fileFor(build, s, shape);
  const int size = s.name == "PLAY" ? 32 : 24 + Rng::forName(s.name).below(3) * 8;
  for (int f = 0; f < s.frames; ++f) {
    const char letter = static_cast<char>('A' + f);
    const std::string base = s.name + letter;
    if (s.rotations == 0) {
      Rng rng = Rng::forName(base);
      Image img = shape == Shape::Creature ? creature(r, size, f, 1) : item(shape, r, f, rng);
      file.addExact(base + "0", spritePatch(img));
      continue;
    }
    file.addExact(base + "1", spritePatch(creature(r, size, f, 1)));
    for (int d = 2; d <= 4; ++d) {
      // Direction d seen from the other side is direction 10 - d, mirrored.
      const std::string name = base + static_cast<char>('0' + d) + letter + static_cast<char>('0' + 10 - d);
      file.addExact(name, spritePatch(creature(r, size, f, d)));
    }
    file.addExact(base + "5", spritePatch(creature(r, size, f, 5)));
  }
}

// The playable characters after the built-in one: each an S_SKIN text
// followed by its own player sprites, named with four letters of its own,
// as many frames as the player sprite has.
struct SkinArt {
  const char *prefix;
  Ramp ramp;
  const char *text;
};

constexpr SkinArt SKINS[] = {
    {"RULT", PLAYER_RAMP,
     "# A flyer: slower on foot, carried up by its tails.\n"
     "name = rulta\nrealname = Rulta\nhudname = RULTA\nface = LIVRULTA\nsuperface = LIVRULTA\n"
     "charsel = CHRRULTA\nability = 2\nability2 = 1\nactionspd = 28\nnormalspeed = 32\n"
     "runspeed = 26\naccelstart = 100\nacceleration = 40\nthrustfactor = 5\nprefcolor = Orange\n"
     "startcolor = 160\n"},
    {"DROV", PLAYER_RAMP,
     "# Glides through the air and climbs the walls it glides into.\n"
     "name = drov\nrealname = Drov\nhudname = DROV\nface = LIVDROV\nsuperface = LIVDROV\n"
     "charsel = CHRDROV\nability = 3\nability2 = 1\nactionspd = 20\nnormalspeed = 34\n"
     "runspeed = 28\nacceleration = 36\njumpfactor = 0.9375\nprefcolor = Red\nstartcolor = 160\n"},
};

void addSkins(Build &build, const std::vector<SpriteName> &names) {
  auto play = std::find_if(names.begin(), names.end(), [](const SpriteName &s) { return s.name == "PLAY"; });
  if (play == names.end() || play->frames == 0) fail("sprites.def: the player sprite PLAY has no frames");
  int n = 0;
  for (const SkinArt &skin : SKINS) {
    build.player.add("S_SKIN" + std::to_string(++n), std::string_view(skin.text));
    SpriteName art{skin.prefix, 8, "", play->frames};
    for (int f = 0; f < art.frames; ++f) {
      const char letter = static_cast<char>('A' + f);
      const std::string base = art.name + letter;
      build.player.addExact(base + "1", spritePatch(creature(skin.ramp, 32, f, 1)));
      for (int d = 2; d <= 4; ++d) {
        const std::string name = base + static_cast<char>('0' + d) + letter + static_cast<char>('0' + 10 - d);
        build.player.addExact(name, spritePatch(creature(skin.ramp, 32, f, d)));
      }
      build.player.addExact(base + "5", spritePatch(creature(skin.ramp, 32, f, 5)));
    }
  }
}

}  // namespace

std::vector<SpriteName> readSpriteNames(const Build &build) {
  std::vector<SpriteName> names;
  const fs::path info = build.root / "src" / "info";
  {
    std::istringstream in(readText(info / "sprites.def"));
    std::string line;
    while (std::getline(in, line)) {
      const std::string comment = line.find('#') == std::string::npos ? "" : line.substr(line.find('#') + 1);
      const std::vector<std::string> w = words(line);
      if (w.empty()) continue;
      if (w.size() < 2 || w[0].size() != 4) fail("sprites.def: bad line '" + line + "'");
      const long rot = parseInt(w[1], "sprites.def rotations of " + w[0]);
      if (rot != 0 && rot != 8) fail("sprites.def: " + w[0] + " must have 0 or 8 rotations");
      names.push_back({w[0], static_cast<int>(rot), comment, 0});
    }
  }
  std::istringstream in(readText(info / "states.def"));
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::vector<std::string> w = words(line);
    if (w.size() < 8 || w[1] == "NULL") continue;
    const std::string where = "states.def line " + std::to_string(lineNo);
    auto it = std::find_if(names.begin(), names.end(), [&](const SpriteName &s) { return s.name == w[1]; });
    if (it == names.end()) fail(where + ": unknown sprite " + w[1]);
    it->frames = std::max(it->frames, frameOf(w[2], where) + 1);
  }
  return names;
}

void addSprites(Build &build) {
  const std::vector<SpriteName> names = readSpriteNames(build);
  for (DataFile *f : {&build.mainwad, &build.player, &build.rings}) f->marker("S_START");
  for (const SpriteName &s : names)
    if (s.frames > 0) addSprite(build, s);
  for (DataFile *f : {&build.mainwad, &build.player, &build.rings}) f->marker("S_END");
  addSkins(build, names);
}

}  // namespace qvr2data
