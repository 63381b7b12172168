// Pictures of the screens around the game: the console background, the
// pause sign, the missing-picture stand-in and the view border pieces.
#include "graphics.h"

#include "art.h"
#include "fonts.h"

namespace qvr2data {

namespace {

// The console background: a deep blue field with a faint grid and the
// game's name written large in the middle.
Image consoleBack(const Build &build) {
  Image img(320, 200);
  Rng rng = Rng::forName("CONSBACK");
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool grid = x % 16 == 0 || y % 16 == 0;
      img.set(x, y, BLUE_RAMP.at(12 + y / 50 + (grid ? -2 : 0) + (rng.below(8) == 0 ? 1 : 0)));
    }
  Image title = renderText(build, "QVR2", 1, 1).scaled(8, 8);
  Image shaded(title.width(), title.height());
  for (int y = 0; y < title.height(); ++y)
    for (int x = 0; x < title.width(); ++x)
      if (title.at(x, y) != CLEAR) shaded.set(x, y, BLUE_RAMP.at(4 + y / 10));
  shaded.outline(NAVY + 2);
  img.blit(shaded, (320 - shaded.width()) / 2, (200 - shaded.height()) / 2);
  return img;
}

Image pauseSign(const Build &build) {
  Image text = renderText(build, "PAUSE", 1, 1).scaled(3, 3);
  Image img(text.width() + 8, text.height() + 8);
  panel(img, STEEL_RAMP, 5, 0, 0, img.width(), img.height());
  for (int y = 0; y < text.height(); ++y)
    for (int x = 0; x < text.width(); ++x)
      if (text.at(x, y) != CLEAR) img.set(x + 4, y + 4, YELLOW_RAMP.at(2 + y / 4));
  return img;
}

// A red and black checker with a question mark: plainly out of place.
Image missing(const Build &build) {
  Image img(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.set(x, y, ((x / 4 + y / 4) % 2) ? BLACK : RED_RAMP.at(6));
  Image q = renderText(build, "?", WHITE);
  q.outline(BLACK);
  img.blit(q, (16 - q.width()) / 2, (16 - q.height()) / 2);
  return img;
}

// The border around a reduced view: 8-pixel bevelled strips and corners.
void addBorder(DataFile &file) {
  const int dark = STEEL_RAMP.at(7), mid = STEEL_RAMP.at(4), light = STEEL_RAMP.at(1);
  auto strip = [&](int w, int h, bool horizontal, bool flip) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int d = horizontal ? y : x;
        if (flip) d = (horizontal ? h : w) - 1 - d;
        img.set(x, y, d < 2 ? light : d < 6 ? mid : dark);
      }
    return img;
  };
  file.add("BRDR_T", encodePatch(strip(8, 8, true, true), 0, 0));
  file.add("BRDR_B", encodePatch(strip(8, 8, true, false), 0, 0));
  file.add("BRDR_L", encodePatch(strip(8, 8, false, true), 0, 0));
  file.add("BRDR_R", encodePatch(strip(8, 8, false, false), 0, 0));
  auto corner = [&](bool right, bool bottom) {
    Image img(8, 8, mid);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int dx = right ? x : 7 - x, dy = bottom ? y : 7 - y;
        if (dx < 2 || dy < 2) img.set(x, y, light);
        else if (dx >= 6 || dy >= 6) img.set(x, y, dark);
      }
    return img;
  };
  file.add("BRDR_TL", encodePatch(corner(false, false), 0, 0));
  file.add("BRDR_TR", encodePatch(corner(true, false), 0, 0));
  file.add("BRDR_BL", encodePatch(corner(false, true), 0, 0));
  file.add("BRDR_BR", encodePatch(corner(true, true), 0, 0));
}

}  // namespace

void addScreenGraphics(Build &build) {
  build.mainwad.add("MISSING", encodePatch(missing(build), 8, 8));
  build.patch.add("CONSBACK", encodePatch(consoleBack(build), 0, 0));
  const Image pause = pauseSign(build);
  build.patch.add("M_PAUSE", encodePatch(pause, 0, 0));
  addBorder(build.patch);
}

}  // namespace qvr2data
