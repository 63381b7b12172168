// The menus' pictures. Bars are drawn from 8-pixel pieces laid side by
// side; titles are written in the base glyphs.
#include "menus.h"

#include <string>

#include "art.h"
#include "fonts.h"

namespace qvr2data {

namespace {

// A right-pointing arrow with a dark edge.
Image cursor() {
  Image img(16, 10);
  for (int y = 0; y < 10; ++y) {
    const int reach = y < 5 ? 4 + y * 2 : 4 + (9 - y) * 2;
    for (int x = 0; x < reach && x < 14; ++x) img.set(x + 1, y, YELLOW_RAMP.at(2 + x / 4));
  }
  img.outline(BLACK);
  return img;
}

// One 8-pixel piece of a rounded bar: the left cap, the middle or the
// right cap, in a ramp, `h` rows tall.
Image barPiece(Ramp r, int h, int part) {
  Image img(8, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool edge = y == 0 || y == h - 1 || (part == 0 && x == 0) || (part == 2 && x == 7);
      const bool corner = (y == 0 || y == h - 1) && ((part == 0 && x == 0) || (part == 2 && x == 7));
      if (corner) continue;
      img.set(x, y, edge ? BLACK : r.at(y < h / 2 ? 2 + y : 4 + y / 2));
    }
  return img;
}

// The knob riding on a bar.
Image knob(Ramp r, int h) {
  Image img(8, h);
  img.fillRect(1, 0, 6, h, r.at(2));
  img.fillRect(3, 1, 2, h - 2, r.at(0));
  img.frameRect(1, 0, 6, h, BLACK);
  return img;
}

// A title: the words twice as large, light at the top and darker below.
Image title(const Build &build, const std::string &text) {
  const Image words = renderText(build, text, 1).scaled(2, 2);
  Image img(words.width() + 2, words.height() + 2);
  for (int y = 0; y < words.height(); ++y)
    for (int x = 0; x < words.width(); ++x)
      if (words.at(x, y) != CLEAR) img.set(x + 1, y + 1, YELLOW_RAMP.at(1 + y / 3));
  img.outline(BROWN_RAMP.at(12));
  return img;
}

// A ring seen from the side: a gold ellipse around a hole of the sky.
void ring(Image &img, int cx, int cy, int size) {
  const int sky = img.at(cx, cy);
  img.disc(cx, cy, size, size + size / 2, GOLD_RAMP.at(2));
  img.disc(cx, cy, size / 2, size, sky);
}

// Rolling hills under a sky, rings over them: the first level's picture.
Image valleyPicture() {
  Image img(160, 100);
  Rng rng = Rng::forName("MAP01P");
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) img.set(x, y, BLUE_RAMP.at(2 + y / 12));
  for (int x = 0; x < 160; ++x) {
    const int far = 58 + ((x * 7 / 10) % 23 < 12 ? (x * 7 / 10) % 23 : 23 - (x * 7 / 10) % 23) / 2;
    for (int y = far; y < 100; ++y) img.set(x, y, GREEN_RAMP.at(9 + (y - far) / 8));
    const int near = 72 + ((x + 13) % 41 < 20 ? (x + 13) % 41 : 41 - (x + 13) % 41) / 3;
    for (int y = near; y < 100; ++y) img.set(x, y, GREEN_RAMP.at(4 + rng.below(3) + (y - near) / 10));
  }
  for (int i = 0; i < 5; ++i) ring(img, 30 + i * 25, 40 + (i % 2) * 6, 4);
  img.frameRect(0, 0, 160, 100, BLACK);
  return img;
}

// The picture of a level without one: grey static behind a question mark.
Image blankLevel(const Build &build) {
  Image img(160, 100);
  Rng rng = Rng::forName("BLANKLVL");
  noiseFill(img, rng, GREY_RAMP, 18, 4);
  Image mark = renderText(build, "?", 1).scaled(6, 6);
  for (int y = 0; y < mark.height(); ++y)
    for (int x = 0; x < mark.width(); ++x)
      if (mark.at(x, y) != CLEAR) img.set(x + (160 - mark.width()) / 2, y + (100 - mark.height()) / 2, GREY_RAMP.at(4));
  img.frameRect(0, 0, 160, 100, BLACK);
  return img;
}

// The farewell screen: a sunset with thanks written large.
Image farewell(const Build &build) {
  Image img(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) img.set(x, y, y < 120 ? ORANGE_RAMP.at(y / 10) : PURPLE_RAMP.at(2 + (y - 120) / 16));
  img.disc(160, 120, 40, 40, YELLOW_RAMP.at(1));
  for (int y = 120; y < 200; ++y)
    for (int x = 0; x < 320; ++x) img.set(x, y, PURPLE_RAMP.at(3 + (y - 120) / 20 + ((x + y) % 9 == 0 ? 1 : 0)));
  const Image words = renderText(build, "THANKS FOR PLAYING!", 1).scaled(2, 2);
  for (int y = 0; y < words.height(); ++y)
    for (int x = 0; x < words.width(); ++x)
      if (words.at(x, y) != CLEAR) img.set(x + (320 - words.width()) / 2, y + 40, WHITE);
  return img;
}

// The emblem not yet found: a grey silhouette.
Image missingEmblem() {
  Image img(16, 16);
  img.disc(8, 8, 7, 7, GREY_RAMP.at(16));
  img.disc(8, 8, 4, 4, GREY_RAMP.at(20));
  img.outline(BLACK);
  return img;
}

// A help page: a heading over lines of text on a dark blue backdrop with a
// frame, 320 x 200.
Image helpPage(const Build &build, const std::string &heading, std::initializer_list<const char *> lines) {
  Image img(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) img.set(x, y, BLUE_RAMP.at(12 + y / 40));
  img.frameRect(4, 4, 312, 192, YELLOW_RAMP.at(3));
  const Image head = title(build, heading);
  img.blit(head, (320 - head.width()) / 2, 12);
  int y = 12 + head.height() + 10;
  for (const char *line : lines) {
    const Image words = renderText(build, line, 1);
    for (int wy = 0; wy < words.height(); ++wy)
      for (int wx = 0; wx < words.width(); ++wx)
        if (words.at(wx, wy) != CLEAR) img.set(16 + wx, y + wy, WHITE);
    y += 12;
  }
  return img;
}

// A found emblem: a bright disc with a star-shaped hole, in the skin
// colour range the menus remap to the emblem's colour.
Image foundEmblem() {
  Image img(16, 16);
  img.disc(8, 8, 7, 7, PLAYER_RAMP.at(4));
  img.disc(8, 8, 4, 4, PLAYER_RAMP.at(9));
  img.disc(8, 8, 2, 2, WHITE);
  img.outline(BLACK);
  return img;
}

}  // namespace

void addMenuGraphics(Build &build) {
  DataFile &file = build.patch;
  file.add("M_CURSOR", encodePatch(cursor(), 0, 0));

  file.add("M_THERML", encodePatch(barPiece(STEEL_RAMP, 12, 0), 0, 0));
  file.add("M_THERMM", encodePatch(barPiece(STEEL_RAMP, 12, 1), 0, 0));
  file.add("M_THERMR", encodePatch(barPiece(STEEL_RAMP, 12, 2), 0, 0));
  file.add("M_THERMO", encodePatch(knob(RED_RAMP, 12), 0, 0));
  file.add("M_SLIDEL", encodePatch(barPiece(GREY_RAMP, 8, 0), 0, 0));
  file.add("M_SLIDEM", encodePatch(barPiece(GREY_RAMP, 8, 1), 0, 0));
  file.add("M_SLIDER", encodePatch(barPiece(GREY_RAMP, 8, 2), 0, 0));
  file.add("M_SLIDEC", encodePatch(knob(GREY_RAMP, 8), 0, 0));
  // The slot bars sit one row above the text they frame and reach below it.
  file.add("M_LSLEFT", encodePatch(barPiece(BLUE_RAMP, 12, 0), 0, 8));
  file.add("M_LSCNTR", encodePatch(barPiece(BLUE_RAMP, 12, 1), 0, 8));
  file.add("M_LSRGHT", encodePatch(barPiece(BLUE_RAMP, 12, 2), 0, 8));

  file.add("M_PICKG", encodePatch(title(build, "CHOOSE A GAME"), 0, 0));
  file.add("M_PICKP", encodePatch(title(build, "CHOOSE A CHARACTER"), 0, 0));
  const struct {
    const char *lump, *text;
  } titles[] = {
      {"M_OPTTTL", "OPTIONS"}, {"M_CONTRO", "CONTROLS"},     {"M_VIDEO", "VIDEO"},   {"M_SOUND", "SOUND"},
      {"M_DATA", "DATA"},      {"M_GAME", "GAME OPTIONS"},   {"M_SERVER", "SERVER"}, {"M_SECRET", "SECRETS"},
      {"M_STATS", "STATISTICS"}, {"M_PANDRA", "PANDORA'S BOX"}, {"M_ATTACK", "RECORD ATTACK"},
      {"M_ZELKIN", "ZELKIN ATTACK"}, {"M_MULTI", "MULTIPLAYER"}, {"M_SPLAYR", "PLAYER SETUP"},
  };
  for (const auto &t : titles) file.add(t.lump, encodePatch(title(build, t.text), 0, 0));

  file.add("HELPN01", encodePatch(helpPage(build, "MOVING", {"ARROWS OR W A S D: RUN", "SPACE: JUMP",
                                                               "SHIFT: SPIN AND ROLL", "Q AND E: STRAFE",
                                                               "RUN FAST, THEN SPIN TO ROLL THROUGH ENEMIES."}), 0, 0));
  file.add("HELPN02", encodePatch(helpPage(build, "THE CAMERA", {"PAGE UP AND DOWN: LOOK", "END: CENTRE THE VIEW",
                                                                   "V: CHASE CAMERA ON OR OFF",
                                                                   "THE MOUSE TURNS AND LOOKS."}), 0, 0));
  file.add("HELPN03", encodePatch(helpPage(build, "RINGS AND LIVES", {"CARRY RINGS: A HIT DROPS THEM.",
                                                                        "A HIT WITHOUT RINGS COSTS A LIFE.",
                                                                        "100 RINGS GIVE A LIFE.",
                                                                        "BOXES HOLD SHIELDS AND SHOES."}), 0, 0));
  file.add("HELPM01", encodePatch(helpPage(build, "MULTIPLAYER", {"T: TALK    Y: TALK TO THE TEAM",
                                                                    "F12: WATCH ANOTHER PLAYER",
                                                                    "TAB: THE RANKINGS",
                                                                    "1 TO 7: CHOOSE A RING WEAPON"}), 0, 0));
  file.add("HELPM02", encodePatch(helpPage(build, "THE MENUS", {"ESC: MENU    F1: THIS HELP",
                                                                  "F4: SOUND    F5: VIDEO MODES",
                                                                  "F7: OPTIONS    F10: QUIT",
                                                                  "F8: SCREENSHOT    F9: MOVIE"}), 0, 0));
  file.add("GAMEQUIT", encodePatch(farewell(build), 0, 0));
  file.add("NEEDIT", encodePatch(missingEmblem(), 0, 0));
  // The emblems the base game defines (frames A to C), drawn in their
  // colours by the menus.
  for (const char *name : {"GOTITA", "GOTITB", "GOTITC"}) file.add(name, encodePatch(foundEmblem(), 0, 0));

  file.add("MAP01P", encodePatch(valleyPicture(), 0, 0));
  file.add("BLANKLVL", encodePatch(blankLevel(build), 0, 0));
}

}  // namespace qvr2data
