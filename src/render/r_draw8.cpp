// The 8-bit column drawers: one vertical run of a view column filled from
// a scaled texture column.
#include <algorithm>

#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_segs.h"

namespace {

// Walks the texture rows of one column. A power-of-two height wraps with a
// mask; any other height is kept inside 0 .. height by subtraction (the
// step is reduced first, so one subtraction per row is always enough and
// nothing overflows); a height of 0 does not wrap at all. The way of
// wrapping is chosen once per column, outside the loop over its rows.
class ColumnStepper {
 public:
  ColumnStepper(bool wrap) {
    const INT64 start = dc_hires ? 0 : INT64{dc_texturemid} + FixedMul(dc_yl * FRACUNIT - centeryfrac, dc_iscale);
    step_ = INT64{dc_iscale};
    if (!wrap || dc_texheight <= 0) {
      mode_ = PLAIN;
      frac_ = start;
      return;
    }
    if ((dc_texheight & (dc_texheight - 1)) == 0) {
      mode_ = MASK;
      mask_ = dc_texheight - 1;
      frac_ = start;
      return;
    }
    mode_ = MODULO;
    height_ = INT64{dc_texheight} << FRACBITS;
    frac_ = start % height_;
    if (frac_ < 0) frac_ += height_;
    step_ %= height_;
    if (step_ < 0) step_ += height_;
  }

  // Calls row(texel row) for count rows, count > 0.
  template <typename Row>
  void Run(INT32 count, Row &&row) const {
    INT64 frac = frac_;
    const INT64 step = step_;
    switch (mode_) {
      case MASK: {
        const UINT32 mask = static_cast<UINT32>(mask_);
        do {
          row(static_cast<INT32>((static_cast<UINT64>(frac) >> FRACBITS) & mask));
          frac += step;
        } while (--count);
        return;
      }
      case MODULO: {
        const INT64 height = height_;
        do {
          row(static_cast<INT32>(frac >> FRACBITS));
          frac += step;
          if (frac >= height) frac -= height;
        } while (--count);
        return;
      }
      default:
        do {
          row(static_cast<INT32>(frac >> FRACBITS));
          frac += step;
        } while (--count);
    }
  }

 private:
  enum Mode { PLAIN, MASK, MODULO };
  Mode mode_;
  INT64 frac_ = 0, step_ = 0, height_ = 0;
  INT32 mask_ = 0;
};

// Runs pixel(dest, texel) for every row dc_yl .. dc_yh of column dc_x. The
// source is read into a local: a store through dest could otherwise be
// taken to change the pointer itself.
template <typename Pixel>
void DrawColumnWith(bool wrap, Pixel &&pixel) {
  if (dc_yh < dc_yl) return;
  const INT32 count = dc_yh - dc_yl + 1;
  UINT8 *dest = topleft + static_cast<ptrdiff_t>(dc_yl) * vid.width + dc_x;
  const ptrdiff_t pitch = vid.width;
  const UINT8 *const source = dc_source;
  ColumnStepper(wrap).Run(count, [&](INT32 row) {
    pixel(dest, source[row]);
    dest += pitch;
  });
}

}  // namespace

void R_DrawColumn_8() {
  const UINT8 *colormap = dc_colormap;
  DrawColumnWith(true, [colormap](UINT8 *d, UINT8 t) { *d = colormap[t]; });
}

void R_Draw2sMultiPatchColumn_8() {
  const UINT8 *colormap = dc_colormap;
  DrawColumnWith(true, [colormap](UINT8 *d, UINT8 t) {
    if (t != TRANSPARENTPIXEL) *d = colormap[t];
  });
}

void R_DrawTranslucentColumn_8() {
  const UINT8 *colormap = dc_colormap, *transmap = dc_transmap;
  DrawColumnWith(true, [=](UINT8 *d, UINT8 t) { *d = colormap[transmap[(t << 8) + *d]]; });
}

void R_DrawTranslatedColumn_8() {
  const UINT8 *colormap = dc_colormap, *translation = dc_translation;
  DrawColumnWith(false, [=](UINT8 *d, UINT8 t) { *d = colormap[translation[t]]; });
}

void R_DrawTranslatedTranslucentColumn_8() {
  const UINT8 *colormap = dc_colormap, *transmap = dc_transmap, *translation = dc_translation;
  DrawColumnWith(true, [=](UINT8 *d, UINT8 t) { *d = colormap[transmap[(colormap[translation[t]] << 8) + *d]]; });
}

void R_DrawShadeColumn_8() {
  if (dc_yl < 0 || dc_x >= vid.width) return;
  const UINT8 *maps = colormaps;
  DrawColumnWith(false, [maps](UINT8 *d, UINT8 t) { *d = maps[(t << 8) + *d]; });
}

void R_DrawFogColumn_8() {
  if (dc_yh < dc_yl) return;
  UINT8 *dest = topleft + static_cast<ptrdiff_t>(dc_yl) * vid.width + dc_x;
  for (INT32 count = dc_yh - dc_yl + 1; count > 0; count--, dest += vid.width) *dest = dc_colormap[*dest];
}

// Splits the column at the boundaries of the wall light list, each piece in
// the colour map of the light above it; solid 3D floors cut their bottom
// out of the light below them.
void R_DrawColumnShadowed_8() {
  const INT32 realyh = dc_yh;
  // A cut never moves the column above the rows it was given.
  const INT32 top = dc_yl;
  if (dc_yh < dc_yl) return;
  for (INT32 i = 0; i < dc_numlights; i++) {
    const walllight_t &light = dc_lightlist[i];
    dc_yh = light.height >> 12;
    const bool solid = (light.flags & FOF_CUTSOLIDS) != 0;
    const INT32 cut = solid ? light.cutheight >> 12 : 0;
    if (dc_yh > dc_yl) {
      dc_yh = std::min(dc_yh, realyh);
      basecolfunc();
      dc_yl = solid ? std::max(cut, top) : dc_yh + 1;
      dc_colormap = light.colormap;
    } else {
      dc_colormap = light.colormap;
      if (solid && dc_yl < cut) dc_yl = cut;
    }
  }
  dc_yh = realyh;
  if (dc_yl <= realyh) walldrawerfunc();
}
