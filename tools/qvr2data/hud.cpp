// Heads-up pictures: the characters' life icons and character-select
// portraits (in player.dta with the characters) and the emblem, token and
// emerald icons (in rings.dta with the collectibles).
#include "hud.h"

#include <algorithm>
#include <cstdlib>

#include "art.h"

namespace qvr2data {

namespace {

// A round face: the character's colour ramp, two eyes, a grin.
Image lifeIcon(Ramp skin) {
  static_assert(LIFE_ICON_SIZE == 32, "the face is drawn for a 32-pixel icon");
  Image img(LIFE_ICON_SIZE, LIFE_ICON_SIZE);
  img.disc(16, 16, 14, 14, skin.at(6));
  img.disc(14, 12, 10, 8, skin.at(3));
  img.disc(12, 14, 2, 4, WHITE);
  img.disc(20, 14, 2, 4, WHITE);
  img.fillRect(12, 14, 2, 3, BLACK);
  img.fillRect(20, 14, 2, 3, BLACK);
  img.line(10, 22, 22, 22, BLACK);
  img.line(11, 23, 21, 23, BLACK);
  img.outline(BLACK);
  return img;
}

// A cut gem: a diamond with a light facet.
Image gem(Ramp r, int size) {
  Image img(size, size);
  const int c = size / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int d = std::abs(x - c) + std::abs(y - c);
      if (d <= c - 1) img.set(x, y, r.at(d * 2 / std::max(1, c / 3) + (y < c ? 0 : 3)));
    }
  img.outline(BLACK);
  return img;
}

Image emblem() {
  Image img(16, 16);
  img.disc(8, 8, 7, 7, GOLD_RAMP.at(3));
  img.disc(8, 8, 4, 4, GOLD_RAMP.at(1));
  img.line(8, 4, 8, 12, GOLD_RAMP.at(6));
  img.line(4, 8, 12, 8, GOLD_RAMP.at(6));
  img.outline(BLACK);
  return img;
}

Image token() {
  Image img(12, 12);
  img.disc(6, 6, 5, 5, BLUE_RAMP.at(4));
  img.disc(6, 6, 2, 2, GREY_RAMP.at(2));
  img.outline(BLACK);
  return img;
}

// Crosshair styles, 15 x 15 with the offsets at the centre so that the
// picture centres on the point it is drawn at: 1 a cross, 2 four angle
// brackets, 3 a single point ringed by a dotted circle.
Image crosshairPic(int style) {
  Image img(15, 15);
  const int c = 7;
  if (style == 1) {
    img.line(c, 1, c, 5, WHITE);
    img.line(c, 9, c, 13, WHITE);
    img.line(1, c, 5, c, WHITE);
    img.line(9, c, 13, c, WHITE);
  } else if (style == 2) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        img.line(c + sx * 6, c + sy * 6, c + sx * 3, c + sy * 6, WHITE);
        img.line(c + sx * 6, c + sy * 6, c + sx * 6, c + sy * 3, WHITE);
      }
  } else {
    img.fillRect(c - 1, c - 1, 3, 3, WHITE);
    for (int i = 0; i < 8; ++i) {
      static constexpr int DX[8] = {0, 4, 6, 4, 0, -4, -6, -4};
      static constexpr int DY[8] = {-6, -4, 0, 4, 6, 4, 0, -4};
      img.set(c + DX[i], c + DY[i], WHITE);
    }
  }
  return img;
}

// A character-select portrait: the life icon's face three times as large
// on a bevelled panel of the character's colours.
Image charSelect(Ramp skin) {
  Image img(128, 128);
  panel(img, skin, 10, 0, 0, 128, 128);
  img.blit(lifeIcon(skin).scaled(3, 3), 16, 16);
  return img;
}

}  // namespace

void addHudGraphics(Build &build) {
  // The faces take the player's colour, as the bodies do; the super form's
  // stays gold.
  build.player.add("LIVPELKO", encodePatch(lifeIcon(PLAYER_RAMP), 0, 0));
  build.player.add("LIVSUPER", encodePatch(lifeIcon(GOLD_RAMP), 0, 0));
  build.player.add("LIVRULTA", encodePatch(lifeIcon(PLAYER_RAMP), 0, 0));
  build.player.add("LIVDROV", encodePatch(lifeIcon(PLAYER_RAMP), 0, 0));
  build.player.add("CHRPELKO", encodePatch(charSelect(BLUE_RAMP), 0, 0));
  build.player.add("CHRRULTA", encodePatch(charSelect(ORANGE_RAMP), 0, 0));
  build.player.add("CHRDROV", encodePatch(charSelect(RED_RAMP), 0, 0));

  constexpr Ramp EMERALD_RAMPS[7] = {GREEN_RAMP, PURPLE_RAMP, BLUE_RAMP, CYAN_RAMP, ORANGE_RAMP, RED_RAMP, GREY_RAMP};
  for (int i = 0; i < 7; ++i) {
    build.rings.add("EMRLD" + std::to_string(i + 1), encodePatch(gem(EMERALD_RAMPS[i], 16), 0, 0));
    build.rings.add("TEMER" + std::to_string(i + 1), encodePatch(gem(EMERALD_RAMPS[i], 8), 0, 0));
  }
  build.rings.add("EMBLICON", encodePatch(emblem(), 0, 0));
  build.rings.add("TOKNICON", encodePatch(token(), 0, 0));
  for (int style = 1; style <= 3; ++style)
    build.mainwad.add("CROSHAI" + std::to_string(style), encodePatch(crosshairPic(style), 7, 7));
}

}  // namespace qvr2data
