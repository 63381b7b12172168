/*
 * Paints noise, bricks, bevelled panels and stripes into an Image, taking shades from a ramp whose
 * lower steps count as lighter. Noise draws one random number per pixel, so changing the order of
 * drawing changes the picture.
 */
#include "art.h"

namespace qvr2data {

void noiseRect(Image &img, Rng &rng, Ramp r, int base, int spread, int x, int y, int w, int h) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) img.set(i, j, r.at(base + rng.range(-spread, spread)));
}

void noiseFill(Image &img, Rng &rng, Ramp r, int base, int spread) {
  noiseRect(img, rng, r, base, spread, 0, 0, img.width(), img.height());
}

void bricks(Image &img, Rng &rng, Ramp r, int base, int brickW, int brickH, int mortar) {
  img.fill(mortar);
  for (int row = 0; row * brickH < img.height(); ++row) {
    const int shift = (row % 2) * brickW / 2;
    // Column -1 fills the gap left by the shift: with brickW 16, odd rows start at x = -8, so set
    // must accept coordinates outside the picture.
    for (int col = -1; col * brickW < img.width(); ++col) {
      const int shade = base + rng.range(-2, 2);
      const int x0 = col * brickW + shift, y0 = row * brickH;
      // One pixel less each way leaves mortar between bricks.
      noiseRect(img, rng, r, shade, 1, x0, y0, brickW - 1, brickH - 1);
      // Light top edge, dark bottom edge.
      for (int i = x0; i < x0 + brickW - 1; ++i) {
        img.set(i, y0, r.at(shade - 2));
        img.set(i, y0 + brickH - 2, r.at(shade + 2));
      }
    }
  }
}

void panel(Image &img, Ramp r, int base, int x, int y, int w, int h) {
  img.fillRect(x, y, w, h, r.at(base));
  for (int i = x; i < x + w; ++i) {
    img.set(i, y, r.at(base - 3));
    img.set(i, y + h - 1, r.at(base + 3));
  }
  // Drawn after the rows, so the top right corner ends dark.
  for (int j = y; j < y + h; ++j) {
    img.set(x, j, r.at(base - 3));
    img.set(x + w - 1, j, r.at(base + 3));
  }
}

void stripes(Image &img, int a, int b, int width) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.set(x, y, ((x + y) / width) % 2 ? b : a);
}

}  // namespace qvr2data
