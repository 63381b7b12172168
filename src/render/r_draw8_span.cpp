// The 8-bit span drawers: one horizontal run of a view row filled with the
// texels of a flat. The flat's size class sets the shifts and mask, so the
// loop needs neither a division nor a test to repeat the flat.
#include <algorithm>

#include "r_data.h"
#include "r_draw.h"
#include "v_video.h"

namespace {

// The span's first pixel and its length, clipped so that no pixel lies
// past the end of screen 0; a span that starts beyond it draws nothing.
struct SpanTarget {
  UINT8 *dest;
  INT32 count;
};

SpanTarget SpanStart() {
  if (ds_x2 < ds_x1) return {nullptr, 0};
  UINT8 *dest = ylookup[ds_y] + columnofs[ds_x1];
  const UINT8 *end = screens[0] + static_cast<size_t>(vid.width) * vid.height * vid.bpp;
  if (dest >= end) return {nullptr, 0};
  const INT32 count = static_cast<INT32>(std::min<ptrdiff_t>(ds_x2 - ds_x1 + 1, end - dest));
  return {dest, count};
}

// Texel addressing: the shift left drops the integer bits beyond the flat's
// size, so the flat repeats.
class SpanStepper {
 public:
  explicit SpanStepper(fixed_t yextra = 0)
      : xf_(static_cast<UINT32>(ds_xfrac) << nflatshiftup),
        yf_(static_cast<UINT32>(ds_yfrac + yextra) << nflatshiftup),
        xs_(static_cast<UINT32>(ds_xstep) << nflatshiftup),
        ys_(static_cast<UINT32>(ds_ystep) << nflatshiftup) {}

  UINT8 Texel() const { return ds_source[((yf_ >> nflatyshift) & nflatmask) | (xf_ >> nflatxshift)]; }
  void Next() {
    xf_ += xs_;
    yf_ += ys_;
  }

 private:
  UINT32 xf_, yf_, xs_, ys_;
};

template <typename Pixel>
void DrawSpanWith(Pixel &&pixel, fixed_t yextra = 0) {
  SpanTarget t = SpanStart();
  if (t.count <= 0) return;
  SpanStepper s(yextra);
  UINT8 *dest = t.dest;
  INT32 count = t.count;
  // Groups of eight keep the loop tight; the rest follow one by one.
  while (count >= 8) {
    for (int k = 0; k < 8; k++) {
      pixel(dest + k, s.Texel());
      s.Next();
    }
    dest += 8;
    count -= 8;
  }
  while (count-- > 0) {
    pixel(dest++, s.Texel());
    s.Next();
  }
}

}  // namespace

void R_DrawSpan_8() {
  const UINT8 *colormap = ds_colormap;
  DrawSpanWith([colormap](UINT8 *d, UINT8 t) { *d = colormap[t]; });
}

void R_DrawSplat_8() {
  const UINT8 *colormap = ds_colormap;
  DrawSpanWith([colormap](UINT8 *d, UINT8 t) {
    if (t != TRANSPARENTPIXEL) *d = colormap[t];
  });
}

void R_DrawTranslucentSpan_8() {
  const UINT8 *colormap = ds_colormap, *transmap = ds_transmap;
  DrawSpanWith([=](UINT8 *d, UINT8 t) { *d = colormap[transmap[(t << 8) + *d]]; });
}

void R_DrawTranslucentSplat_8() {
  const UINT8 *colormap = ds_colormap, *transmap = ds_transmap;
  DrawSpanWith([=](UINT8 *d, UINT8 t) {
    if (t != TRANSPARENTPIXEL) *d = colormap[transmap[(t << 8) + *d]];
  });
}

// Blends the flat with the background screen's copy of the view, read
// bgofs rows away, so that what lies under the water ripples.
void R_DrawTranslucentWaterSpan_8() {
  const UINT8 *colormap = ds_colormap, *transmap = ds_transmap;
  const UINT8 *row = screens[1] + static_cast<ptrdiff_t>(ds_y + bgofs) * vid.width + viewwindowx;
  UINT8 *const first = ylookup[ds_y] + columnofs[ds_x1];
  const UINT8 *back = row + ds_x1;
  DrawSpanWith([=](UINT8 *d, UINT8 t) { *d = colormap[transmap[(t << 8) + back[d - first]]]; }, waterofs);
}

void R_DrawFogSpan_8() {
  SpanTarget t = SpanStart();
  const UINT8 *colormap = ds_colormap;
  for (INT32 i = 0; i < t.count; i++) t.dest[i] = colormap[t.dest[i]];
}
