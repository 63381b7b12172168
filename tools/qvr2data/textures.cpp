// Wall patches, the TEXTURES definitions that compose them (a text source,
// content/textures.txt, checked against the patches made here), and the
// flats (raw square pictures between F_START and F_END: 64 x 64, and one
// each of 32, 128 and 256 for the renderer's flat sizes).
#include "textures.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>

#include "art.h"

namespace qvr2data {

namespace {

using Painter = std::function<Image(Rng &)>;

struct Art {
  const char *name;
  int width, height;
  Painter paint;
};

Image sized(int w, int h) { return Image(w, h, BLACK); }

// ---- Wall patches -------------------------------------------------------

Image redBricks(Rng &rng) {
  Image img = sized(64, 128);
  bricks(img, rng, RED_RAMP, 8, 32, 16, ramp(GREY, 32, 20));
  return img;
}

Image greyBricks(Rng &rng) {
  Image img = sized(64, 64);
  bricks(img, rng, GREY_RAMP, 14, 32, 16, ramp(GREY, 32, 24));
  return img;
}

Image stone(Rng &rng) {
  Image img = sized(64, 64);
  noiseFill(img, rng, BEIGE_RAMP, 9, 2);
  for (int k = 0; k < 10; ++k) {
    // One draw per statement: the order in which a call's arguments are
    // evaluated differs between compilers, and the picture must not.
    const int x = rng.below(64), y = rng.below(64);
    const int rx = rng.range(2, 6), ry = rng.range(2, 4);
    const int shade = rng.range(11, 14);
    img.disc(x, y, rx, ry, BEIGE_RAMP.at(shade));
  }
  return img;
}

Image metal(Rng &rng) {
  Image img = sized(64, 64);
  panel(img, STEEL_RAMP, 3, 0, 0, 64, 32);
  panel(img, STEEL_RAMP, 4, 0, 32, 32, 32);
  panel(img, STEEL_RAMP, 4, 32, 32, 32, 32);
  for (int x : {4, 59})
    for (int y : {4, 27, 36, 59}) img.set(x, y, GREY_RAMP.at(6));
  (void)rng;
  return img;
}

Image dirt(Rng &rng) {
  Image img = sized(64, 64);
  noiseFill(img, rng, BROWN_RAMP, 8, 2);
  return img;
}

// The grass lip laid over the top of dirt walls: clear below the blades.
Image grassLip(Rng &rng) {
  Image img(64, 16);
  for (int x = 0; x < 64; ++x) {
    const int depth = 6 + rng.below(8);
    for (int y = 0; y < depth; ++y) img.set(x, y, GREEN_RAMP.at(5 + y / 2 + rng.range(-1, 1)));
  }
  return img;
}

Image wood(Rng &rng) {
  Image img = sized(64, 128);
  for (int plank = 0; plank < 4; ++plank) {
    const int shade = 6 + rng.range(-1, 1);
    for (int y = 0; y < 128; ++y)
      for (int x = plank * 16; x < plank * 16 + 16; ++x)
        img.set(x, y, BROWN_RAMP.at(shade + ((y + x * 7 + plank * 13) % 23 < 3 ? 2 : 0) + rng.range(0, 1)));
    for (int y = 0; y < 128; ++y) img.set(plank * 16 + 15, y, BROWN_RAMP.at(13));
  }
  return img;
}

Image tiles(Rng &rng) {
  Image img = sized(64, 64);
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) panel(img, CYAN_RAMP, 4 + ((tx + ty) % 2) * 2 + rng.range(0, 1), tx * 16, ty * 16, 16, 16);
  return img;
}

Image hazard(Rng &) {
  Image img = sized(64, 64);
  stripes(img, YELLOW_RAMP.at(3), GREY_RAMP.at(28), 8);
  return img;
}

Image riser(Rng &rng) {
  Image img = sized(64, 16);
  noiseFill(img, rng, GREY_RAMP, 12, 1);
  for (int x = 0; x < 64; ++x) {
    img.set(x, 0, GREY_RAMP.at(6));
    img.set(x, 15, GREY_RAMP.at(20));
  }
  return img;
}

// Sky: a light-to-deep blue gradient with soft cloud blobs; 256 wide so
// that it wraps four times around the view.
Image sky(Rng &rng) {
  Image img = sized(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) img.set(x, y, BLUE_RAMP.at(9 - y / 16 + ((x + y) % 4 == 0 ? 1 : 0)));
  for (int k = 0; k < 14; ++k) {
    const int cx = rng.below(256), cy = 70 + rng.below(40);
    for (int part = 0; part < 4; ++part) {
      const int px = cx + rng.range(-14, 14), py = cy + rng.range(-4, 4);
      const int rx = rng.range(8, 16), ry = rng.range(3, 6);
      img.disc(px, py, rx, ry, GREY_RAMP.at(rng.range(1, 3)));
      // Wrap the blobs around the seam.
      img.disc(px - 256, py, rx, ry, GREY_RAMP.at(2));
      img.disc(px + 256, py, rx, ry, GREY_RAMP.at(2));
    }
  }
  return img;
}

Image goalPanel(Rng &rng) {
  Image img = sized(64, 64);
  noiseFill(img, rng, BLUE_RAMP, 6, 1);
  for (int y = 0; y < 64; y += 8)
    for (int x = 0; x < 64; x += 8)
      if (((x + y) / 8) % 2) img.fillRect(x, y, 8, 8, GOLD_RAMP.at(2));
  return img;
}

// A fence for the middle of two-sided lines: posts and two rails of wood
// with open (transparent) space between them.
Image fence(Rng &rng) {
  Image img(64, 64);
  for (int x = 0; x < 64; x += 16) noiseRect(img, rng, BROWN_RAMP, 6, 1, x, 0, 4, 64);
  for (int y : {10, 44}) noiseRect(img, rng, BROWN_RAMP, 8, 1, 0, y, 64, 6);
  for (int x = 4; x < 64; x += 16)
    for (int y = 24; y < 40; y += 4) img.set(x + 6, y, STEEL_RAMP.at(2));
  return img;
}

// A wall lamp in a steel frame, one picture per brightness step of its
// blinking (0 dim .. 2 bright).
Image lampPanel(Rng &rng, int phase) {
  Image img = sized(64, 64);
  noiseFill(img, rng, STEEL_RAMP, 4, 1);
  img.frameRect(0, 0, 64, 64, STEEL_RAMP.at(1));
  img.fillRect(16, 16, 32, 32, STEEL_RAMP.at(7));
  img.fillRect(20, 20, 24, 24, YELLOW_RAMP.at(12 - phase * 5));
  img.fillRect(28, 28, 8, 8, YELLOW_RAMP.at(10 - phase * 5));
  return img;
}

const std::vector<Art> &wallPatches() {
  static const std::vector<Art> list = {
      {"PWREDBRK", 64, 128, redBricks}, {"PWGRYBRK", 64, 64, greyBricks}, {"PWSTONE", 64, 64, stone},
      {"PWMETAL", 64, 64, metal},       {"PWDIRT", 64, 64, dirt},         {"PWGRASS", 64, 16, grassLip},
      {"PWWOOD", 64, 128, wood},        {"PWTILES", 64, 64, tiles},       {"PWHAZARD", 64, 64, hazard},
      {"PWRISER", 64, 16, riser},       {"PWSKY1", 256, 128, sky},        {"PWGOAL", 64, 64, goalPanel},
      {"PWFENCE", 64, 64, fence},
      {"PWLAMP1", 64, 64, [](Rng &r) { return lampPanel(r, 0); }},
      {"PWLAMP2", 64, 64, [](Rng &r) { return lampPanel(r, 1); }},
      {"PWLAMP3", 64, 64, [](Rng &r) { return lampPanel(r, 2); }},
  };
  return list;
}

// ---- Flats --------------------------------------------------------------

Image redFloor(Rng &rng) {
  Image img = sized(64, 64);
  for (int ty = 0; ty < 2; ++ty)
    for (int tx = 0; tx < 2; ++tx) {
      noiseRect(img, rng, RED_RAMP, 8 + ((tx + ty) % 2) * 3, 1, tx * 32, ty * 32, 32, 32);
      img.frameRect(tx * 32, ty * 32, 32, 32, RED_RAMP.at(18));
    }
  return img;
}

Image skyFlat(Rng &) {
  Image img = sized(64, 64);
  img.fill(BLUE_RAMP.at(5));
  return img;
}

Image grassFlat(Rng &rng) {
  Image img = sized(64, 64);
  noiseFill(img, rng, GREEN_RAMP, 7, 2);
  for (int k = 0; k < 6; ++k) {
    const int x = rng.below(64), y = rng.below(64);  // in this order on every compiler
    img.disc(x, y, 1, 1, YELLOW_RAMP.at(2));
  }
  return img;
}

Image dirtFlat(Rng &rng) {
  Image img = sized(64, 64);
  noiseFill(img, rng, BROWN_RAMP, 7, 2);
  return img;
}

Image stoneFlat(Rng &rng) {
  Image img = sized(64, 64);
  bricks(img, rng, BEIGE_RAMP, 8, 32, 32, BEIGE_RAMP.at(14));
  return img;
}

Image metalFlat(Rng &rng) {
  Image img = sized(64, 64);
  panel(img, STEEL_RAMP, 3, 0, 0, 32, 32);
  panel(img, STEEL_RAMP, 4, 32, 0, 32, 32);
  panel(img, STEEL_RAMP, 4, 0, 32, 32, 32);
  panel(img, STEEL_RAMP, 3, 32, 32, 32, 32);
  (void)rng;
  return img;
}

Image waterFlat(Rng &rng) {
  Image img = sized(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.set(x, y, CYAN_RAMP.at(6 + ((x / 4 + y / 3) % 5 == 0 ? -2 : 0) + rng.range(0, 1)));
  return img;
}

// The flat the OpenGL renderer keeps for water surfaces: long swells of
// light and dark rows with a crest line on each.
Image swellFlat(Rng &rng) {
  Image img = sized(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int swell = (y + (x / 16) * 2) % 16;
      const int shade = swell < 2 ? 3 : swell < 8 ? 6 : 8;
      img.set(x, y, CYAN_RAMP.at(shade + rng.range(0, 1)));
    }
  return img;
}

// One frame of the rippling pool: the wave bands move a quarter of their
// spacing each frame, so the four frames loop.
Image poolFlat(Rng &rng, int phase) {
  Image img = sized(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool crest = (x / 4 + y / 4 + phase) % 4 == 0;
      img.set(x, y, CYAN_RAMP.at(5 + (crest ? -3 : 0) + rng.range(0, 1)));
    }
  return img;
}

Image liftFlat(Rng &) {
  Image img = sized(64, 64);
  stripes(img, YELLOW_RAMP.at(3), GREY_RAMP.at(28), 8);
  img.frameRect(0, 0, 64, 64, GREY_RAMP.at(20));
  return img;
}

Image tileFlat(Rng &rng) { return tiles(rng); }

Image ceilingFlat(Rng &rng) {
  Image img = sized(64, 64);
  noiseFill(img, rng, GREY_RAMP, 16, 1);
  panel(img, GREY_RAMP, 8, 24, 24, 16, 16);  // a light fitting
  return img;
}

Image borderFlat(Rng &rng) {
  Image img = sized(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.set(x, y, STEEL_RAMP.at(5 + ((x / 8 + y / 8) % 2) + rng.range(0, 1)));
  return img;
}

Image goalFlat(Rng &rng) { return goalPanel(rng); }

// Flats of the other sizes the renderer reads: a checker of `cells` squares
// a side with a frame round each square and a marker in the first one, so
// that a picture shows the flat's size, repeat and orientation.
Image checkerFlat(Rng &rng, int size, int cells, Ramp a, Ramp b) {
  Image img = sized(size, size);
  const int cell = size / cells;
  for (int cy = 0; cy < cells; ++cy)
    for (int cx = 0; cx < cells; ++cx) {
      const Ramp r = (cx + cy) % 2 ? a : b;
      noiseRect(img, rng, r, 5, 1, cx * cell, cy * cell, cell, cell);
      img.frameRect(cx * cell, cy * cell, cell, cell, r.at(12));
    }
  img.fillRect(cell / 4, cell / 4, cell / 2, cell / 4, RED_RAMP.at(4));
  return img;
}
Image checker32(Rng &rng) { return checkerFlat(rng, 32, 2, ORANGE_RAMP, BEIGE_RAMP); }
Image checker128(Rng &rng) { return checkerFlat(rng, 128, 4, PURPLE_RAMP, STEEL_RAMP); }
Image checker256(Rng &rng) { return checkerFlat(rng, 256, 8, CYAN_RAMP, GREY_RAMP); }

const std::vector<Art> &flats() {
  static const std::vector<Art> list = {
      {"REDFLR", 64, 64, redFloor},  {"F_SKY1", 64, 64, skyFlat},     {"GRASS1", 64, 64, grassFlat},
      {"DIRT1", 64, 64, dirtFlat},   {"STONE1", 64, 64, stoneFlat},   {"METAL1", 64, 64, metalFlat},
      {"WATER1", 64, 64, waterFlat}, {"LIFTFLR", 64, 64, liftFlat},   {"TILEFLR", 64, 64, tileFlat},
      {"CEIL1", 64, 64, ceilingFlat}, {"MDWFLR01", 64, 64, borderFlat}, {"GOALFLR", 64, 64, goalFlat},
      {"FWATER1", 64, 64, swellFlat},
      {"CHECK32", 32, 32, checker32}, {"CHECK128", 128, 128, checker128}, {"CHECK256", 256, 256, checker256},
      // The pool's frames, in order: the animation runs over consecutive lumps.
      {"POOLW1", 64, 64, [](Rng &r) { return poolFlat(r, 0); }},
      {"POOLW2", 64, 64, [](Rng &r) { return poolFlat(r, 1); }},
      {"POOLW3", 64, 64, [](Rng &r) { return poolFlat(r, 2); }},
      {"POOLW4", 64, 64, [](Rng &r) { return poolFlat(r, 3); }},
  };
  return list;
}

// Tokens of the TEXTURES text: words, with ',', '{' and '}' on their own.
std::vector<std::string> tokens(const std::string &text) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur), cur.clear();
  };
  bool comment = false;
  for (char c : text) {
    if (comment) {
      if (c == '\n') comment = false;
      continue;
    }
    if (c == '/' && !cur.empty() && cur.back() == '/') {
      cur.pop_back();
      flush();
      comment = true;
    } else if (c == ',' || c == '{' || c == '}') {
      flush();
      out.emplace_back(1, c);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else {
      cur += c;
    }
  }
  flush();
  return out;
}

// The ANIMATED lump from its text source: one run a line, "flat" or
// "texture", first frame, last frame, tics per frame. Records are 23 bytes:
// kind, last name, first name (9 bytes each, NUL-padded), speed (32-bit
// little-endian); a record starting with 0xFF ends the lump.
Bytes animatedLump(const std::string &text, const std::set<std::string> &flatNames,
                   const std::vector<std::string> &textureNames) {
  Bytes out;
  auto putName = [&](const std::string &name) {
    for (std::size_t i = 0; i < 9; ++i) out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  };
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w.size() != 4 || (w[0] != "flat" && w[0] != "texture")) fail("animated.txt: bad line: " + line);
    const bool texture = w[0] == "texture";
    for (const std::string &name : {w[1], w[2]}) {
      const bool known = texture ? std::find(textureNames.begin(), textureNames.end(), name) != textureNames.end()
                                 : flatNames.count(name) != 0;
      if (name.size() > 8 || !known) fail("animated.txt: unknown frame " + name);
    }
    const long speed = parseInt(w[3], "animated.txt speed of " + w[1]);
    if (speed < 1) fail("animated.txt: speed of " + w[1] + " must be at least 1");
    out.push_back(texture ? 1 : 0);
    putName(w[2]);
    putName(w[1]);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>((static_cast<unsigned long>(speed) >> (8 * b)) & 0xFF));
  }
  out.push_back(0xFF);
  putName("");
  putName("");
  for (int b = 0; b < 4; ++b) out.push_back(0);
  return out;
}

}  // namespace

std::vector<std::string> textureDefinitionCheck(const std::string &text, const std::set<std::string> &patches) {
  std::vector<std::string> names;
  const std::vector<std::string> t = tokens(text);
  std::size_t i = 0;
  auto expect = [&](const std::string &what) -> const std::string & {
    if (i >= t.size()) fail("textures.txt: unexpected end, wanted " + what);
    return t[i++];
  };
  auto punct = [&](const char *p) {
    if (expect(p) != p) fail(std::string("textures.txt: expected '") + p + "' near token " + std::to_string(i));
  };
  while (i < t.size()) {
    if (expect("WALLTEXTURE") != "WALLTEXTURE") fail("textures.txt: expected WALLTEXTURE, got " + t[i - 1]);
    const std::string name = expect("a texture name");
    if (name.size() > 8) fail("textures.txt: texture name too long: " + name);
    punct(",");
    if (parseInt(expect("width"), "textures.txt width of " + name) <= 0) fail("textures.txt: bad width for " + name);
    punct(",");
    if (parseInt(expect("height"), "textures.txt height of " + name) <= 0) fail("textures.txt: bad height for " + name);
    punct("{");
    int count = 0;
    while (expect("PATCH or }") != "}") {
      if (t[i - 1] != "PATCH") fail("textures.txt: expected PATCH in " + name);
      const std::string patch = expect("a patch name");
      if (!patches.count(patch)) fail("textures.txt: texture " + name + " uses unknown patch " + patch);
      punct(",");
      parseInt(expect("x"), "textures.txt x in " + name);
      punct(",");
      parseInt(expect("y"), "textures.txt y in " + name);
      ++count;
    }
    if (count == 0) fail("textures.txt: texture " + name + " has no patch");
    names.push_back(name);
  }
  return names;
}

void addTextures(Build &build) {
  DataFile &wad = build.mainwad;
  std::set<std::string> patchNames;
  wad.marker("P_START");
  for (const Art &a : wallPatches()) {
    Rng rng = Rng::forName(a.name);
    Image img = a.paint(rng);
    if (img.width() != a.width || img.height() != a.height) fail(std::string("patch art of the wrong size: ") + a.name);
    wad.add(a.name, encodePatch(img, 0, 0));
    patchNames.insert(a.name);
  }
  wad.marker("P_END");

  const std::string defs = readText(build.content / "textures.txt");
  const std::vector<std::string> textureNames = textureDefinitionCheck(defs, patchNames);
  wad.add("TEXTURES", defs);

  std::set<std::string> flatNames;
  wad.marker("F_START");
  for (const Art &a : flats()) {
    Rng rng = Rng::forName(a.name);
    wad.add(a.name, encodeFlat(a.paint(rng)));
    flatNames.insert(a.name);
  }
  wad.marker("F_END");

  wad.add("ANIMATED", animatedLump(readText(build.content / "animated.txt"), flatNames, textureNames));
}

}  // namespace qvr2data
