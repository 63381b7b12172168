// Heads-up pictures: the character's life icons (in player.dta with the
// character) and the emblem, token and emerald icons (in rings.dta with
// the collectibles).
#include "hud.h"

#include <algorithm>
#include <cstdlib>

#include "art.h"

namespace qvr2data {

namespace {

// A round face: the character's colour ramp, two eyes, a grin.
Image lifeIcon(Ramp skin) {
  Image img(16, 16);
  img.disc(8, 8, 7, 7, skin.at(6));
  img.disc(7, 6, 5, 4, skin.at(3));
  img.disc(6, 7, 1, 2, kWhite);
  img.disc(10, 7, 1, 2, kWhite);
  img.set(6, 7, kBlack);
  img.set(10, 7, kBlack);
  img.line(5, 11, 11, 11, kBlack);
  img.outline(kBlack);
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
  img.outline(kBlack);
  return img;
}

Image emblem() {
  Image img(16, 16);
  img.disc(8, 8, 7, 7, kGoldRamp.at(3));
  img.disc(8, 8, 4, 4, kGoldRamp.at(1));
  img.line(8, 4, 8, 12, kGoldRamp.at(6));
  img.line(4, 8, 12, 8, kGoldRamp.at(6));
  img.outline(kBlack);
  return img;
}

Image token() {
  Image img(12, 12);
  img.disc(6, 6, 5, 5, kBlueRamp.at(4));
  img.disc(6, 6, 2, 2, kGreyRamp.at(2));
  img.outline(kBlack);
  return img;
}

// Crosshair styles, 15 x 15 with the offsets at the centre so that the
// picture centres on the point it is drawn at: 1 a cross, 2 four angle
// brackets, 3 a single point ringed by a dotted circle.
Image crosshairPic(int style) {
  Image img(15, 15);
  const int c = 7;
  if (style == 1) {
    img.line(c, 1, c, 5, kWhite);
    img.line(c, 9, c, 13, kWhite);
    img.line(1, c, 5, c, kWhite);
    img.line(9, c, 13, c, kWhite);
  } else if (style == 2) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        img.line(c + sx * 6, c + sy * 6, c + sx * 3, c + sy * 6, kWhite);
        img.line(c + sx * 6, c + sy * 6, c + sx * 6, c + sy * 3, kWhite);
      }
  } else {
    img.fillRect(c - 1, c - 1, 3, 3, kWhite);
    for (int i = 0; i < 8; ++i) {
      static constexpr int kDx[8] = {0, 4, 6, 4, 0, -4, -6, -4};
      static constexpr int kDy[8] = {-6, -4, 0, 4, 6, 4, 0, -4};
      img.set(c + kDx[i], c + kDy[i], kWhite);
    }
  }
  return img;
}

}  // namespace

void addHudGraphics(Build &build) {
  build.player.add("LIVPELKO", encodePatch(lifeIcon(kBlueRamp), 0, 0));
  build.player.add("LIVSUPER", encodePatch(lifeIcon(kGoldRamp), 0, 0));

  constexpr Ramp kEmeraldRamps[7] = {kGreenRamp, kPurpleRamp, kBlueRamp, kCyanRamp, kOrangeRamp, kRedRamp, kGreyRamp};
  for (int i = 0; i < 7; ++i) {
    build.rings.add("EMRLD" + std::to_string(i + 1), encodePatch(gem(kEmeraldRamps[i], 16), 0, 0));
    build.rings.add("TEMER" + std::to_string(i + 1), encodePatch(gem(kEmeraldRamps[i], 8), 0, 0));
  }
  build.rings.add("EMBLICON", encodePatch(emblem(), 0, 0));
  build.rings.add("TOKNICON", encodePatch(token(), 0, 0));
  for (int style = 1; style <= 3; ++style)
    build.mainwad.add("CROSHAI" + std::to_string(style), encodePatch(crosshairPic(style), 7, 7));
}

}  // namespace qvr2data
