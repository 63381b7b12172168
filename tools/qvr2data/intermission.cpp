// The tally screens' pictures, drawn from the base glyphs and simple
// shapes into patch.dta.
#include "intermission.h"

#include <string>

#include "art.h"
#include "fonts.h"

namespace qvr2data {

namespace {

// Does nothing if one of the five files already holds the name, so the first picture added wins
// and this must run after whatever should take precedence. The patch file is searched too, which
// also covers repeated calls.
void addNew(Build &build, const std::string &name, const Image &img) {
  for (const DataFile *f : {&build.mainwad, &build.zones, &build.player, &build.rings, &build.patch})
    if (f->find(name)) return;
  build.patch.add(name, encodePatch(img, 0, 0));
}

// The one-pixel margin gives the outline room, as it cannot go beyond the picture.
Image caption(const Build &build, std::string_view text, int ink) {
  const Image t = renderText(build, text, ink);
  Image out(t.width() + 2, t.height() + 2);
  out.blit(t, 1, 1);
  out.outline(BLACK);
  return out;
}

// A sky of bands darkening towards the bottom over a strip of hills.
Image tallyBackground(int width) {
  Image img(width, 200);
  for (int y = 0; y < 200; ++y) img.fillRect(0, y, width, 1, BLUE_RAMP.at(2 + y / 16));
  for (int x = 0; x < width; ++x) {
    // The hill edge moves one row every 4 columns, between rows 176 and 183, and repeats every 64
    // columns: x = 20 gives 181, x = 44 gives 180.
    const int top = 176 + ((x / 4) % 16 < 8 ? (x / 4) % 8 : 7 - (x / 4) % 8);
    img.fillRect(x, top, 1, 200 - top, GREEN_RAMP.at(8 + (x / 32) % 3));
  }
  return img;
}

// A square tile of two shades in a diagonal weave.
Image weaveTile(int size, int a, int b) {
  Image img(size, size, a);
  // Adding size keeps the second term positive, as division rounding towards zero would widen the
  // band around x = y. For size 32, (0, 0) sums to 0 + 4, shade a; (4, 0) to 1 + 4, shade b.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (((x + y) / 4 + (x - y + size) / 8) % 2) img.set(x, y, b);
  return img;
}

}  // namespace

void addIntermissionGraphics(Build &build) {
  addNew(build, "INTERSCR", tallyBackground(320));
  addNew(build, "INTERSCW", tallyBackground(400));
  addNew(build, "YB_TIME", caption(build, "TIME BONUS", YELLOW + 4));
  addNew(build, "YB_RING", caption(build, "RING BONUS", YELLOW + 4));
  addNew(build, "YB_GUARD", caption(build, "GUARD BONUS", YELLOW + 4));
  addNew(build, "YB_PERFE", caption(build, "PERFECT BONUS", YELLOW + 4));
  addNew(build, "YB_LINK", caption(build, "LINK BONUS", YELLOW + 4));
  addNew(build, "YB_TOTAL", caption(build, "TOTAL", YELLOW + 4));
  addNew(build, "YB_SCORE", caption(build, "SCORE", YELLOW + 4));
  addNew(build, "YB_CONTI", caption(build, "CONTINUES", YELLOW + 4));
  addNew(build, "SPECTILE", weaveTile(32, PURPLE_RAMP.at(5), PURPLE_RAMP.at(2)));
  addNew(build, "QVR2BACK", weaveTile(32, STEEL_RAMP.at(6), STEEL_RAMP.at(4)));
  // Scaled after outlining, so the black edge doubles along with the letters.
  addNew(build, "RESULT", caption(build, "RESULTS", YELLOW + 4).scaled(2, 2));
}

}  // namespace qvr2data
