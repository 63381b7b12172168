// The status overlay's pictures, drawn from the base glyphs and simple
// shapes. Every picture goes into patch.dta unless a lump of that name
// already exists (a sprite frame of the same name, for instance).
#include "overlay.h"

#include <string>

#include "art.h"
#include "fonts.h"
#include "hud.h"

namespace qvr2data {

namespace {

struct Adder {
  Build &build;
  void operator()(const std::string &name, const Image &img, int xoff = 0, int yoff = 0) {
    for (const DataFile *f : {&build.mainwad, &build.zones, &build.player, &build.rings, &build.patch})
      if (f->find(name)) return;
    build.patch.add(name, encodePatch(img, xoff, yoff));
  }
};

Image outlinedText(const Build &build, std::string_view text, int ink) {
  const Image t = renderText(build, text, ink);
  Image out(t.width() + 2, t.height() + 2);
  out.blit(t, 1, 1);
  out.outline(BLACK);
  return out;
}

// A round icon: a ring of `rim` around a disc of `fill`, with an optional
// letter in the middle.
Image badge(const Build &build, int size, int rim, int fill, std::string_view letter = {}) {
  Image img(size, size);
  const int c = size / 2;
  img.disc(c, c, c - 1, c - 1, rim);
  img.disc(c, c, c - 3, c - 3, fill);
  if (!letter.empty()) {
    const Image t = renderText(build, letter, WHITE);
    img.blit(t, c - t.width() / 2, c - t.height() / 2);
  }
  img.outline(BLACK);
  return img;
}

// A pennant on a pole.
Image flag(int ink) {
  Image img(16, 16);
  img.line(3, 1, 3, 14, GREY_RAMP.at(20));
  for (int y = 2; y < 9; ++y) img.line(4, y, 4 + (9 - y) + 2, y, ink);
  img.outline(BLACK);
  return img;
}

// A ring seen face on.
Image ringIcon(int ink, int size = 16) {
  Image img(size, size);
  const int c = size / 2;
  img.disc(c, c, c - 1, c - 1, ink);
  img.disc(c, c, c - 4, c - 4, TRANSPARENT);
  img.outline(BLACK);
  return img;
}

Image bar(int w, int h, int ink) {
  Image img(w, h);
  img.fillRect(0, 0, w, h, ink);
  return img;
}

Image frame(int w, int h, int ink) {
  Image img(w, h);
  img.frameRect(0, 0, w, h, ink);
  img.frameRect(1, 1, w - 2, h - 2, BLACK);
  return img;
}

// The frame behind a life icon, as large as the icon; drawn at half
// scale, so its lines are two pixels thick to survive.
Image lifeFrame() {
  Image img(LIFE_ICON_SIZE, LIFE_ICON_SIZE);
  img.frameRect(0, 0, LIFE_ICON_SIZE, LIFE_ICON_SIZE, GREY_RAMP.at(16));
  img.frameRect(1, 1, LIFE_ICON_SIZE - 2, LIFE_ICON_SIZE - 2, GREY_RAMP.at(16));
  img.frameRect(2, 2, LIFE_ICON_SIZE - 4, LIFE_ICON_SIZE - 4, BLACK);
  img.frameRect(3, 3, LIFE_ICON_SIZE - 6, LIFE_ICON_SIZE - 6, BLACK);
  return img;
}

// An arrow pointing right, its body shade cycling with the frame.
Image arrow(int ink) {
  Image img(12, 12);
  for (int i = 0; i < 6; ++i) img.line(2 + i, 6 - (5 - i), 2 + i, 6 + (5 - i), ink);
  img.fillRect(0, 4, 3, 5, ink);
  img.outline(BLACK);
  return img;
}

}  // namespace

void addOverlayGraphics(Build &build) {
  Adder add{build};

  // Labels of the counters and the big signs.
  add("SBOSCORE", outlinedText(build, "SCORE", YELLOW + 4));
  add("SBOTIME", outlinedText(build, "TIME", YELLOW + 4));
  add("SBORINGS", outlinedText(build, "RINGS", YELLOW + 4));
  add("RRINGS", outlinedText(build, "RINGS", RED + 4));
  // The time's separators sit between the tall digits, each in a cell of
  // its own.
  add("SBOCOLON", tallCharacter(build, ':'));
  add("SBOPERIO", tallCharacter(build, '.'));
  add("SBOOVER", outlinedText(build, "GAME OVER", RED + 4).scaled(2, 2));
  add("TIMEOVER", outlinedText(build, "TIME OVER", RED + 4).scaled(2, 2));
  add("TIMEUP", outlinedText(build, "TIME UP", RED + 4).scaled(2, 2));
  add("GETALL", outlinedText(build, "GET ALL", YELLOW + 4));
  add("NGRTIMER", outlinedText(build, "TIME", CYAN_RAMP.at(3)));
  add("ZKNQLINK", outlinedText(build, "LINK", CYAN_RAMP.at(3)));
  add("STLIVEX", outlinedText(build, "x", WHITE));
  add("STLIVEBK", lifeFrame());
  add("MINUS5", outlinedText(build, "-5", RED + 4).scaled(2, 2));
  add("RACE3", outlinedText(build, "3", YELLOW + 4).scaled(3, 3));
  add("RACE2", outlinedText(build, "2", YELLOW + 4).scaled(3, 3));
  add("RACE1", outlinedText(build, "1", YELLOW + 4).scaled(3, 3));
  add("RACEGO", outlinedText(build, "GO!", GREEN_RAMP.at(4)).scaled(3, 3));
  for (int act = 1; act <= 3; ++act) add("TTL0" + std::to_string(act), outlinedText(build, std::to_string(act), YELLOW + 2).scaled(3, 3));
  for (int g = 0; g <= 6; ++g) {
    static constexpr const char *GRADES[7] = {"F", "E", "D", "C", "B", "A", "S"};
    add("GRADE" + std::to_string(g), outlinedText(build, GRADES[g], GOLD_RAMP.at(2)).scaled(2, 2));
  }

  // The drowning countdown, 5 down to 0.
  static constexpr const char *DROWN[6] = {"DRWNF0", "DRWNE0", "DRWND0", "DRWNC0", "DRWNB0", "DRWNA0"};
  for (int i = 0; i < 6; ++i)
    add(DROWN[i], outlinedText(build, std::to_string(5 - i), CYAN_RAMP.at(2)).scaled(2, 2), 4, 8);

  // Radar and emblem finder icons, far (1) to near (6): fuller as they near.
  for (int n = 1; n <= 6; ++n) {
    Image radar(16, 16);
    radar.disc(8, 8, 7, 7, GREEN_RAMP.at(12));
    radar.disc(8, 8, n + 1, n + 1, GREEN_RAMP.at(2));
    radar.outline(BLACK);
    add("HOMING" + std::to_string(n), radar);
    Image finder(16, 16);
    finder.disc(8, 8, 7, 7, GOLD_RAMP.at(6));
    finder.disc(8, 8, n + 1, n + 1, GOLD_RAMP.at(1));
    finder.outline(BLACK);
    add("HOMITM" + std::to_string(n), finder);
  }

  // The weapon rings and their selector.
  add("CURWEAP", frame(20, 20, YELLOW + 4));
  add("RINGIND", ringIcon(RED_RAMP.at(6)));
  add("BNCEIND", ringIcon(GREEN_RAMP.at(4)));
  add("INFNIND", ringIcon(PURPLE_RAMP.at(3)));
  add("AUTOIND", ringIcon(ORANGE_RAMP.at(4)));
  add("BOMBIND", ringIcon(RED_RAMP.at(14)));
  add("SCATIND", ringIcon(BLUE_RAMP.at(4)));
  add("GRENIND", ringIcon(CYAN_RAMP.at(4)));
  add("RAILIND", ringIcon(GREY_RAMP.at(4)));

  // Power icons: jump, force, attraction, elemental, armageddon and pity
  // shields, invincibility, sneakers, gravity boots.
  add("WHTVB0", badge(build, 16, GREY_RAMP.at(2), GREY_RAMP.at(8), "J"));
  add("BLTVB0", badge(build, 16, BLUE_RAMP.at(3), BLUE_RAMP.at(8), "F"));
  add("YLTVB0", badge(build, 16, YELLOW_RAMP.at(3), YELLOW_RAMP.at(9), "A"));
  add("ELTVB0", badge(build, 16, CYAN_RAMP.at(3), CYAN_RAMP.at(8), "E"));
  add("BKTVB0", badge(build, 16, GREY_RAMP.at(20), GREY_RAMP.at(26), "B"));
  add("GRTVB0", badge(build, 16, GREEN_RAMP.at(3), GREEN_RAMP.at(9), "P"));
  add("PINVB0", badge(build, 16, GOLD_RAMP.at(1), PURPLE_RAMP.at(3), "I"));
  add("SHTVB0", badge(build, 16, RED_RAMP.at(4), RED_RAMP.at(12), "S"));
  add("GBTVB0", badge(build, 16, BROWN_RAMP.at(4), BROWN_RAMP.at(10), "G"));

  // Tag, team and flag icons.
  add("TAGICO", badge(build, 16, ORANGE_RAMP.at(3), ORANGE_RAMP.at(9), "!"));
  add("RFLAGICO", flag(RED_RAMP.at(6)));
  add("BFLAGICO", flag(BLUE_RAMP.at(4)));
  add("RMATCICO", badge(build, 16, RED_RAMP.at(4), RED_RAMP.at(12)));
  add("BMATCICO", badge(build, 16, BLUE_RAMP.at(3), BLUE_RAMP.at(9)));
  add("GOTRFLAG", flag(RED_RAMP.at(6)).scaled(2, 2));
  add("GOTBFLAG", flag(BLUE_RAMP.at(4)).scaled(2, 2));
  add("NONICON", badge(build, 16, GREY_RAMP.at(10), BLACK));

  // The Zelkin display: capsule meter segments, brackets, sphere icons,
  // arrows, bars and power timers.
  add("BLUESTAT", bar(8, 8, BLUE_RAMP.at(4)));
  add("BYELSTAT", bar(8, 8, YELLOW_RAMP.at(10)));
  add("ORNGSTAT", bar(8, 8, ORANGE_RAMP.at(4)));
  add("REDSTAT", bar(8, 8, RED_RAMP.at(6)));
  add("YELSTAT", bar(8, 8, YELLOW_RAMP.at(3)));
  add("NBRACKET", frame(24, 24, CYAN_RAMP.at(3)));
  for (int n = 1; n <= 12; ++n) {
    Image sphere(16, 16);
    sphere.disc(8, 8, 6, 6, BLUE_RAMP.at(6));
    const int hx = 8 + (n % 6) - 3, hy = 5 + (n / 6);
    sphere.disc(hx, hy, 1, 1, WHITE);
    sphere.outline(BLACK);
    add("NHUD" + std::to_string(n), sphere);
  }
  add("NSSHUD", badge(build, 16, PURPLE_RAMP.at(2), PURPLE_RAMP.at(6)));
  add("MINICAPS", badge(build, 16, GREY_RAMP.at(6), YELLOW_RAMP.at(6)));
  for (int n = 1; n <= 8; ++n) {
    add("NARROW" + std::to_string(n), arrow(CYAN_RAMP.at(n % 8)));
    add("NREDAR" + std::to_string(n), arrow(RED_RAMP.at(2 + n)));
  }
  add("NARROW9", arrow(GREY_RAMP.at(12)));
  add("DRILLBAR", frame(100, 8, GREY_RAMP.at(6)));
  add("DRILLFI1", bar(1, 4, GREEN_RAMP.at(4)));
  add("DRILLFI2", bar(1, 4, YELLOW_RAMP.at(4)));
  add("DRILLFI3", bar(1, 4, RED_RAMP.at(6)));
  add("CAPSBAR", frame(92, 8, GREY_RAMP.at(6)));
  add("CAPSFILL", bar(1, 4, ORANGE_RAMP.at(4)));
  add("NPRUA0", badge(build, 16, BLUE_RAMP.at(2), BLUE_RAMP.at(6), "L"));
  add("NPRUC0", badge(build, 16, GREEN_RAMP.at(2), GREEN_RAMP.at(6), "H"));
  add("NPRUE0", badge(build, 16, CYAN_RAMP.at(2), CYAN_RAMP.at(6), "F"));
}

}  // namespace qvr2data
