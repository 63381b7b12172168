// The story screens' pictures, all drawn here from simple shapes: the
// makers' logo (a tyre-squealing little truck), the intro's painted
// scenes, the title's sky, wing, banner and the hero's entrance, the
// continue screen's hero, the credits' postcards, and the fade masks.
#include "story.h"

#include <cstdio>
#include <string>

#include "art.h"
#include "fonts.h"

namespace qvr2data {

namespace {

// Sine and cosine of whole degrees times 1024, by Bhaskara's rational
// approximation: integers only, so the pictures are the same everywhere.
int isin(int deg) {
  deg = ((deg % 360) + 360) % 360;
  const int sign = deg < 180 ? 1 : -1;
  const int x = deg % 180;
  return sign * (4 * x * (180 - x) * 1024) / (40500 - x * (180 - x));
}
int icos(int deg) { return isin(deg + 90); }

void addPic(Build &build, const std::string &name, const Image &img, int left = 0, int top = 0) {
  build.patch.add(name, encodePatch(img, left, top));
}

// ---- Figures ----

// The hero, in a pose: 0 standing, 1 and 2 running strides, 3 arms up,
// 4 a curled spin. Blue body, peach face, red shoes.
Image hero(int w, int h, int pose) {
  Image img(w, h);
  const int cx = w / 2, head = h / 5;
  if (pose == 4) {
    img.disc(cx, h / 2, w / 2 - 1, h / 2 - 1, BLUE_RAMP.at(6));
    img.disc(cx, h / 2, w / 3, h / 3, BLUE_RAMP.at(3));
    for (int i = 0; i < 4; ++i) img.line(cx - w / 3 + i * w / 6, h / 6, cx - w / 4 + i * w / 6, h - h / 6, BLUE_RAMP.at(10));
    img.outline(BLACK);
    return img;
  }
  // Quills behind the head.
  for (int q = 0; q < 3; ++q) img.line(cx, head, cx - w / 2 + 2, head / 2 + q * head / 2, BLUE_RAMP.at(9));
  img.disc(cx, head, head, head, BLUE_RAMP.at(6));
  img.disc(cx + head / 3, head + head / 4, head / 2, head / 2, PEACH + 2);
  img.disc(cx + head / 3, head - head / 4, head / 5 + 1, head / 4 + 1, WHITE);
  img.set(cx + head / 3 + 1, head - head / 4, BLACK);
  img.disc(cx, head * 2 + h / 8, w / 6 + 1, h / 6, BLUE_RAMP.at(5));
  img.disc(cx, head * 2 + h / 8, w / 10 + 1, h / 10, PEACH + 1);
  const int hip = head * 2 + h / 4, foot = h - 3;
  const int stride = pose == 1 ? w / 3 : pose == 2 ? -w / 3 : w / 8;
  for (int t = -1; t <= 1; ++t) {
    img.line(cx + t, hip, cx + stride + t, foot, BLUE_RAMP.at(7));
    img.line(cx + t, hip, cx - stride + t, foot, BLUE_RAMP.at(8));
  }
  img.disc(cx + stride, foot, w / 8 + 1, 2, RED_RAMP.at(8));
  img.disc(cx - stride, foot, w / 8 + 1, 2, RED_RAMP.at(10));
  const int shoulder = head * 2 + h / 16;
  if (pose == 3) {
    img.line(cx - w / 8, shoulder, cx - w / 3, head / 2, PEACH + 2);
    img.line(cx + w / 8, shoulder, cx + w / 3, head / 2, PEACH + 2);
  } else {
    img.line(cx - w / 8, shoulder, cx - w / 3 - stride / 3, hip, PEACH + 2);
    img.line(cx + w / 8, shoulder, cx + w / 3 + stride / 3, hip, PEACH + 2);
  }
  img.outline(BLACK);
  return img;
}

// ---- Painted scenes ----

struct Mood {
  Ramp sky;
  int skytop, skybottom;
  Ramp ground;
  int groundshade;
  int horizon;  // percent of the height
};

// A landscape: a sky gradient with a few stars or clouds, rolling hills,
// and shapes that make each scene its own (towers, machines, a moon).
Image landscape(const std::string &name, int w, int h, const Mood &m, int things) {
  Image img(w, h);
  Rng rng = Rng::forName(name);
  const int horizon = h * m.horizon / 100;
  for (int y = 0; y < h; ++y) {
    const int step = m.skytop + (m.skybottom - m.skytop) * y / (horizon > 0 ? horizon : 1);
    img.fillRect(0, y, w, 1, m.sky.at(step));
  }
  for (int i = 0; i < w * h / 900; ++i) {
    // Drawn one at a time: the order in which a call's arguments are
    // evaluated differs between compilers.
    const int x = rng.below(w);
    const int y = rng.below(horizon > 0 ? horizon : 1);
    img.set(x, y, m.sky.at(m.skytop - 3));
  }
  const int moonx = rng.range(w / 8, w - w / 8), moony = horizon / 3;
  img.disc(moonx, moony, w / 16 + 2, w / 16 + 2, YELLOW_RAMP.at(2));
  for (int x = 0; x < w; ++x) {
    const int wave = (x * 7 / (w / 16 + 1)) % 24;
    const int top = horizon - (wave < 12 ? wave : 23 - wave) * h / 200;
    for (int y = top; y < h; ++y) img.set(x, y, m.ground.at(m.groundshade + (y - top) * 6 / (h - top + 1)));
  }
  for (int t = 0; t < things; ++t) {
    const int tx = rng.below(w), tw = rng.range(w / 40 + 2, w / 12 + 3), th = rng.range(h / 10, h / 3);
    img.fillRect(tx, horizon - th, tw, th + h / 20, STEEL_RAMP.at(rng.range(3, 7)));
    img.disc(tx + tw / 2, horizon - th, tw / 2 + 1, tw / 3 + 1, RED_RAMP.at(rng.range(6, 12)));
  }
  return img;
}

const Mood DAWN{BLUE_RAMP, 2, 12, GREEN_RAMP, 5, 62};
const Mood DUSK{ORANGE_RAMP, 10, 2, BROWN_RAMP, 6, 66};
const Mood NIGHT{BLUE_RAMP, 13, 8, GREEN_RAMP, 11, 70};
const Mood GREY_DAY{GREY_RAMP, 14, 20, GREY_RAMP, 20, 60};
const Mood EMBER{RED_RAMP, 16, 8, BROWN_RAMP, 10, 64};
const Mood SEA{CYAN_RAMP, 2, 8, BLUE_RAMP, 8, 58};

// A scene with the hero (and friends) standing in it.
Image sceneWithHero(const std::string &name, int w, int h, const Mood &m, int things, int pose, int at) {
  Image img = landscape(name, w, h, m, things);
  const int hh = h * 2 / 5;
  img.blit(hero(hh * 3 / 5, hh, pose), at, h * m.horizon / 100 - hh + h / 20);
  return img;
}

// A radar screen: rings, a sweep and a blip.
Image radar(int w, int h) {
  Image img(w, h, BLACK);
  for (int r = 20; r < h; r += 22) {
    for (int a = 0; a < 360; ++a) {
      img.set(w / 2 + r * 6 * icos(a) / 5 / 1024, h / 2 + r * isin(a) / 1024, ZIM + 3);
    }
  }
  img.line(w / 2, 0, w / 2, h - 1, ZIM + 5);
  img.line(0, h / 2, w - 1, h / 2, ZIM + 5);
  img.line(w / 2, h / 2, w - 20, 20, NEON + 2);
  img.disc(w / 2 + 60, h / 2 - 40, 5, 5, RED_RAMP.at(4));
  return img;
}

// A rock of the asteroid, turning: frame f of 35.
Image asteroid(int f) {
  Image img(48, 48);
  img.disc(24, 24, 20, 18, BROWN_RAMP.at(9));
  img.disc(22, 22, 16, 14, BROWN_RAMP.at(6));
  for (int c = 0; c < 3; ++c) {
    const int a = (f * 10 + c * 120) % 360;
    img.disc(24 + 11 * icos(a) / 1024, 24 + 9 * isin(a) / 1024, 4, 3, BROWN_RAMP.at(12));
  }
  img.outline(BLACK);
  return img;
}

// A drilling pod: bright (lit by sparks) or dark.
Image pod(const std::string &name, bool bright) {
  Image img = landscape(name, 320, 200, bright ? EMBER : NIGHT, 0);
  const int ramp = bright ? 2 : 6;
  img.disc(160, 110, 70, 50, STEEL_RAMP.at(ramp));
  img.fillRect(120, 150, 80, 40, STEEL_RAMP.at(ramp + 1));
  img.disc(160, 100, 24, 18, bright ? YELLOW_RAMP.at(1) : RED_RAMP.at(14));
  return img;
}

// Grass with a robot shell closing over an animal.
Image grass(const std::string &name, int stage) {
  Image img(stage ? 80 : 320, stage ? 60 : 200);
  if (!stage) return landscape(name, 320, 200, stage ? GREY_DAY : DAWN, 2);
  img.disc(40, 40, 30 - stage * 4, 18 - stage * 2, STEEL_RAMP.at(3 + stage));
  img.disc(40, 44, 10, 8, PINK + 3);
  img.outline(BLACK);
  return img;
}

// ---- The makers' logo ----

Image logoRing(int layer) {
  Image img(334, 358);
  if (layer == 0) img.disc(167, 179, 160, 170, ORANGE_RAMP.at(4));
  if (layer == 1) img.disc(167, 179, 120, 130, YELLOW_RAMP.at(3));
  if (layer == 2) img.disc(167, 179, 80, 86, RED_RAMP.at(6));
  if (layer == 3) {
    for (int i = -2; i <= 2; ++i) {
      img.line(87 + i, 120, 167 + i, 260, WHITE);
      img.line(247 + i, 120, 167 + i, 260, WHITE);
    }
  }
  return img;
}

Image feedin(const Build &build) {
  Image img(560, 477);
  img.fillRect(0, 300, 560, 177, GREY_RAMP.at(20));
  for (int x = 0; x < 560; x += 40) img.fillRect(x, 380, 24, 8, YELLOW_RAMP.at(2));
  img.fillRect(40, 120, 480, 180, BLUE_RAMP.at(4));
  Image word = renderText(build, "OSTRABEL", 1, 1);
  Image big = word.scaled(8, 8);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x)
      if (big.at(x, y) != CLEAR) img.set(280 - big.width() / 2 + x, 210 - big.height() / 2 + y, WHITE);
  return img;
}

Image truckBody() {
  Image img(600, 420);
  img.fillRect(40, 160, 520, 200, RED_RAMP.at(6));
  img.fillRect(300, 40, 240, 140, RED_RAMP.at(4));
  img.fillRect(330, 60, 180, 90, CYAN_RAMP.at(2));
  img.outline(BLACK);
  return img;
}

Image truckHood() {
  Image img(240, 90);
  img.fillRect(0, 20, 240, 60, RED_RAMP.at(3));
  img.fillRect(20, 0, 200, 24, RED_RAMP.at(2));
  img.outline(BLACK);
  return img;
}

Image driver() {
  Image img(120, 140);
  img.disc(60, 40, 34, 34, PEACH + 2);
  img.fillRect(30, 80, 60, 60, GREEN_RAMP.at(6));
  img.disc(50, 34, 5, 6, BLACK);
  img.disc(72, 34, 5, 6, BLACK);
  img.outline(BLACK);
  return img;
}

Image tyre(int frame) {
  Image img(120, 120);
  img.disc(60, 60, 58, 58, GREY_RAMP.at(28));
  img.disc(60, 60, 30, 30, GREY_RAMP.at(12));
  for (int s = 0; s < 4; ++s) {
    const int a = frame * 360 / 64 + s * 90;
    img.line(60, 60, 60 + 28 * icos(a) / 1024, 60 + 28 * isin(a) / 1024, GREY_RAMP.at(4));
  }
  return img;
}

void addLogo(Build &build) {
  for (int i = 0; i < 4; ++i) addPic(build, "WAHH" + std::to_string(i + 1), logoRing(i));
  addPic(build, "FEEDIN", feedin(build));
  addPic(build, "LOGOFAT1", truckBody());
  addPic(build, "LOGOFAT2", truckHood());
  addPic(build, "LOGOFAT3", driver());
  char name[16];
  for (int f = 0; f < 16; ++f) {
    std::snprintf(name, sizeof name, "TYRE%02d", f);
    addPic(build, name, tyre(f));
  }
}

// ---- The intro's scenes ----

void addIntroScenes(Build &build) {
  addPic(build, "INTRO1", landscape("INTRO1", 320, 200, SEA, 1));
  addPic(build, "INTRO3", sceneWithHero("INTRO3", 320, 200, DAWN, 0, 1, 200));
  addPic(build, "INTRO4", landscape("INTRO4", 320, 200, NIGHT, 0));
  addPic(build, "RADAR", radar(320, 200));
  addPic(build, "INTRO6", landscape("INTRO6", 320, 200, EMBER, 6));
  addPic(build, "SGRASS1", landscape("SGRASS1", 320, 200, DAWN, 3));
  addPic(build, "SGRASS5", landscape("SGRASS5", 320, 200, GREY_DAY, 5));
  addPic(build, "INTRO5", sceneWithHero("INTRO5", 320, 200, EMBER, 4, 2, 120));
  for (int s = 2; s <= 4; ++s) addPic(build, "SGRASS" + std::to_string(s), grass("SGRASS" + std::to_string(s), s - 1));

  addPic(build, "INTRO2", landscape("INTRO2", 640, 400, DAWN, 0));
  addPic(build, "DRAT", landscape("DRAT", 640, 400, NIGHT, 1));
  addPic(build, "WATCHING", sceneWithHero("WATCHING", 640, 400, DUSK, 3, 0, 100));
  addPic(build, "ZOOMING", sceneWithHero("ZOOMING", 640, 400, DUSK, 2, 1, 360));
  addPic(build, "REVENGE", landscape("REVENGE", 640, 400, EMBER, 8));
  addPic(build, "CONFRONT", sceneWithHero("CONFRONT", 640, 400, EMBER, 5, 0, 80));
  addPic(build, "PELKODO1", sceneWithHero("PELKODO1", 640, 400, DUSK, 1, 0, 60));
  addPic(build, "PELKODO2", sceneWithHero("PELKODO2", 640, 400, DUSK, 1, 2, 60));
  addPic(build, "INTRO7", sceneWithHero("INTRO7", 640, 400, DAWN, 0, 3, 260));
  addPic(build, "RULTASAD", sceneWithHero("RULTASAD", 352, 400, NIGHT, 0, 0, 120));

  char name[16];
  for (int f = 0; f < 35; ++f) {
    std::snprintf(name, sizeof name, "ROID%04d", f);
    addPic(build, name, asteroid(f));
  }
  for (int i = 1; i <= 3; ++i) {
    addPic(build, "BRITPOD" + std::to_string(i), pod("BRITPOD" + std::to_string(i), true));
    addPic(build, "DARKPOD" + std::to_string(i), pod("DARKPOD" + std::to_string(i), false));
  }
  addPic(build, "RUN1", hero(40, 64, 1));
  addPic(build, "RUN2", hero(40, 64, 2));
  addPic(build, "SPINOUT1", hero(40, 40, 4));
  addPic(build, "SPINOUT2", hero(40, 40, 4).mirrored());
}

// ---- The title screen ----

Image titleSky() {
  Image img(256, 200);
  Rng rng = Rng::forName("TITLESKY");
  for (int y = 0; y < 200; ++y) img.fillRect(0, y, 256, 1, BLUE_RAMP.at(1 + y / 20));
  for (int c = 0; c < 9; ++c) {
    const int cx = rng.below(256), cy = rng.range(10, 150), r = rng.range(8, 20);
    for (int k = -2; k <= 2; ++k) {
      img.disc((cx + k * r / 2 + 256) % 256, cy, r, r / 2, WHITE);
      img.disc((cx + k * r / 2 + 256) % 256 - 256, cy, r, r / 2, WHITE);
      img.disc((cx + k * r / 2 + 256) % 256 + 256, cy, r, r / 2, WHITE);
    }
  }
  return img;
}

Image wing() {
  Image img(260, 128);
  img.disc(130, 64, 128, 62, YELLOW_RAMP.at(3));
  img.disc(130, 64, 110, 50, RED_RAMP.at(6));
  for (int i = 0; i < 5; ++i) img.line(20 + i * 50, 100, 60 + i * 40, 20, RED_RAMP.at(10));
  img.outline(BLACK);
  return img;
}

Image banner(const Build &build) {
  Image text = renderText(build, "QUORVATH 2", 1, 1).scaled(2, 2);
  Image img(224, 48);
  panel(img, BLUE_RAMP, 6, 0, 0, 224, 48);
  for (int y = 0; y < text.height(); ++y)
    for (int x = 0; x < text.width(); ++x)
      if (text.at(x, y) != CLEAR) img.set((224 - text.width()) / 2 + x, (48 - text.height()) / 2 + y, YELLOW_RAMP.at(1 + y / 4));
  return img;
}

// The hero on the title: his upper body (head, shoulders and an arm in
// one of several positions) from the top of the wing down to row 106,
// where his lower body (TTPELKO) goes on behind the banner.
Image upperBody(int arm) {
  Image img(120, 104);
  const int cx = 60, head = 34;
  for (int q = 0; q < 4; ++q) img.line(cx, head, cx - 44, 10 + q * 14, BLUE_RAMP.at(9));
  img.disc(cx, head, 26, 26, BLUE_RAMP.at(6));
  img.disc(cx + 8, head + 8, 14, 12, PEACH + 2);
  img.disc(cx + 8, head - 6, 5, 7, WHITE);
  img.disc(cx + 10, head - 6, 2, 3, BLACK);
  img.disc(cx, 90, 30, 22, BLUE_RAMP.at(5));
  img.disc(cx, 94, 16, 14, PEACH + 1);
  // The left arm rests; the right arm is raised to the side, overhead or
  // swung across.
  img.line(cx - 26, 80, cx - 40, 103, PEACH + 2);
  img.line(cx - 25, 80, cx - 39, 103, PEACH + 2);
  const int hx[] = {100, 92, 112, 80}, hy[] = {40, 8, 20, 60};
  for (int t = -1; t <= 1; ++t) img.line(cx + 24, 78 + t, hx[arm], hy[arm] + t, PEACH + 2);
  img.disc(hx[arm], hy[arm], 7, 7, WHITE);
  img.outline(BLACK);
  return img;
}

Image lowerBody() {
  Image img(134, 40);
  img.disc(67, 8, 34, 24, BLUE_RAMP.at(5));
  img.disc(67, 4, 18, 14, PEACH + 1);
  img.fillRect(47, 20, 12, 20, BLUE_RAMP.at(7));
  img.fillRect(75, 20, 12, 20, BLUE_RAMP.at(7));
  img.outline(BLACK);
  return img;
}

void addTitle(Build &build) {
  addPic(build, "TITLESKY", titleSky());
  addPic(build, "TTWING", wing());
  addPic(build, "TTBANNER", banner(build));
  addPic(build, "TTPELKO", lowerBody());
  addPic(build, "TTSWAVE1", upperBody(1));
  addPic(build, "TTSWAVE2", upperBody(2));
  // The entrance: a spin ball that rises and grows, then the hero gets
  // ready and swings his arm up.
  for (int i = 1; i <= 7; ++i) addPic(build, "TTSPOP" + std::to_string(i), hero(40 + i * 8, 40 + i * 8, 4));
  addPic(build, "TTSPREP1", upperBody(3));
  addPic(build, "TTSPREP2", upperBody(0));
  addPic(build, "TTSWIP1", upperBody(0));
}

// ---- Continue and credits ----

void addContinue(Build &build) {
  // Above "CONTINUE?" at y 100: at most 64 rows from y 32.
  addPic(build, "CONT1", hero(40, 64, 0));
  addPic(build, "CONT2", hero(40, 64, 3));
}

// A postcard of the isle, framed, at twice the size it shows: narrow ones
// for the left edge (the names start at x 32), wide ones for the right.
Image postcard(const std::string &name, int n, int w, int h) {
  static const Mood moods[] = {DAWN, DUSK, NIGHT, SEA, EMBER, GREY_DAY};
  Image img(w, h, WHITE);
  Image inner = n % 3 == 0 ? sceneWithHero(name, w - 8, h - 8, moods[n % 6], n % 4, n % 4, (w - 8) / 4)
                           : landscape(name, w - 8, h - 8, moods[n % 6], n % 5);
  img.blit(inner, 4, 4);
  return img;
}

void addCredits(Build &build) {
  const struct {
    int n, w, h;
  } cards[] = {{1, 48, 96},   {3, 48, 96},   {4, 48, 96},   {5, 128, 112}, {6, 96, 80},   {7, 48, 96},
               {8, 48, 96},   {9, 96, 80},   {10, 96, 80},  {11, 128, 112}, {12, 128, 112}, {13, 48, 96}};
  for (const auto &c : cards) {
    char name[16];
    std::snprintf(name, sizeof name, "CREDIT%02d", c.n);
    addPic(build, name, postcard(name, c.n, c.w, c.h));
  }
}

// ---- Fade masks ----

// The mask colour of each of the 11 wipe levels: the grey whose red
// channel falls in that level, black the start picture, white the end.
int maskColour(int level) {
  const Palette &pal = basePalette();
  for (int i = GREY + 31; i >= GREY; --i) {
    const int l = (pal[i].r + 1) * 11 / 257;
    if (l == level) return i;
  }
  return level >= 10 ? WHITE : BLACK;
}

// Frames of 80 x 50 (the smallest mask size): type 0 fades the whole
// screen evenly, type 99 sweeps a soft edge across from the top left.
Bytes maskFrame(int type, int frame, int frames) {
  Bytes out(80 * 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      int level;
      if (type == 0) {
        level = 10 * (frame + 1) / frames;
      } else {
        const int reach = (frame + 1) * (80 + 50 + 10) / frames;
        level = (reach - (x + y)) ;
        level = level < 0 ? 0 : level > 10 ? 10 : level;
      }
      out[static_cast<std::size_t>(y) * 80 + x] = static_cast<std::uint8_t>(maskColour(level));
    }
  return out;
}

void addFadeMasks(Build &build) {
  constexpr int FRAMES = 10;
  for (int type : {0, 99})
    for (int f = 0; f < FRAMES; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "FADE%02d%02d", type, f);
      build.mainwad.add(name, maskFrame(type, f, FRAMES));
    }
}

}  // namespace

void addStoryGraphics(Build &build) {
  addLogo(build);
  addIntroScenes(build);
  addTitle(build);
  addContinue(build);
  addCredits(build);
  addFadeMasks(build);
}

}  // namespace qvr2data
