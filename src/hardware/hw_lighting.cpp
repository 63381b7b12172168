// Light and fog colours of the OpenGL view's surfaces.
#include "hardware/hw_lighting.h"

#include <algorithm>

#include "cvar.h"
#include "hardware/hw_main.h"
#include "i_driver.h"
#include "r_data.h"
#include "r_main.h"

namespace {

// One surface's light, tint and fade as Split prepares them. Each channel is already weighted by
// its strength, so c[i] never exceeds tint and f[i] never exceeds fade; HWR_Lighting relies on
// that to keep its sums within a byte.
struct ChannelWords {
  INT32 light;     // 0..255
  INT32 tint;      // colour strength scaled to 0..255
  INT32 fade;      // fade strength scaled to 0..255
  double c[3];     // tint channels: channel / 255 x tint
  double f[3];     // fade channels: channel / 255 x fade
};

// A colormap's strength lives in the high byte, 0..25; colormaps made at
// run time are not all bounded by the loader, so it is clamped here.
INT32 Strength(UINT32 word) { return std::clamp<INT32>(static_cast<INT32>(word >> 24), 0, 25) * 255 / 25; }

ChannelWords Split(INT32 light, UINT32 mixcolor, UINT32 fadecolor) {
  ChannelWords w{};
  w.light = std::clamp(light, 0, 255);
  w.tint = Strength(mixcolor);
  w.fade = Strength(fadecolor);
  for (INT32 i = 0; i < 3; i++) {
    // Channel 0 is red, from the low byte. The cast drops the fraction: channel 128 at strength 10
    // (tint 102) gives 51.2, kept as 51.
    w.c[i] = static_cast<INT32>(static_cast<double>((mixcolor >> (8 * i)) & 0xff) / 255.0 * w.tint);
    w.f[i] = static_cast<INT32>(static_cast<double>((fadecolor >> (8 * i)) & 0xff) / 255.0 * w.fade);
  }
  return w;
}

UINT8 Byte(double v) { return static_cast<UINT8>(static_cast<INT32>(v) & 0xff); }

// Does nothing when the driver offers no SetSpecialState. The driver's colour word has red in bits
// 16..23, the reverse of the colormap words.
void SetFog(INT32 density, const INT32 rgb[3]) {
  if (!hwdriver.SetSpecialState) return;
  hwdriver.SetSpecialState(SPECIAL_FOGDENSITY, density);
  hwdriver.SetSpecialState(SPECIAL_FOGCOLOR, (rgb[0] & 0xff) << 16 | (rgb[1] & 0xff) << 8 | (rgb[2] & 0xff));
  hwdriver.SetSpecialState(SPECIAL_FOG, 1);
}

}  // namespace

glcolor_t HWR_Lighting(INT32 light, UINT32 mixcolor, UINT32 fadecolor, boolean, boolean plane) {
  const ChannelWords w = Split(light, mixcolor, fadecolor);
  const double L = w.light;
  UINT8 out[3];
  INT32 fog[3];
  INT32 density = 0;
  if (cv_grfog.value && cv_grsoftwarefog.value) {
    // Here the surface colour carries the tint alone and ignores the light level; darkness comes
    // entirely from the fog.
    for (INT32 i = 0; i < 3; i++) {
      out[i] = Byte(w.c[i] + (255 - w.tint));
      fog[i] = static_cast<INT32>(w.f[i] * (255 - L) / 255.0 + w.c[i] * L / 255.0);
    }
    // Both curves reach 0 at light 255. At light 0 the plane formula gives 38563 and the other one
    // 4496.
    if (plane && cv_grsoftwarefog.value == 1)
      density = static_cast<INT32>(40227.0 / (1.0 + L / 11.0) - 1663.5225);
    else
      density = static_cast<INT32>(5220.0 / (1.0 + L / 41.0) - 723.0406);
  } else {
    // Light weighs the tint part and its complement the fade part, so lit stays within L and faded
    // within 255 - L. Light 128 with the default words gives lit 128, faded 0 and a grey of 128.
    for (INT32 i = 0; i < 3; i++) {
      const INT32 lit = static_cast<INT32>((255 - w.tint) * L / 255.0 + w.c[i] * L / 255.0);
      const INT32 faded = static_cast<INT32>((255 - w.fade) * (255 - L) / 255.0 + w.f[i] * (255 - L) / 255.0);
      out[i] = Byte(lit + faded);
      fog[i] = static_cast<INT32>(w.c[i] * L / 255.0 + w.f[i] * (255 - L) / 255.0);
    }
    // Continuing with light 128 and a "gr_fogdensity" of 150: k is 127, v is 64 and the density
    // 112. Light 255 gives 0, light 0 the full 150.
    const INT32 k = static_cast<INT32>(w.fade * (255 - L) / 255.0 + w.tint * L / 255.0) & 0xff;
    const INT32 v = static_cast<INT32>((255 - k) / 255.0 * L) & 0xff;
    const double d = cv_grfogdensity.value;
    density = static_cast<INT32>(d - v * d / 255.0);
  }
  if (cv_grfog.value) SetFog(density, fog);
  return {out[0], out[1], out[2], 255};
}

glcolor_t HWR_LightingOf(INT32 light, const extracolormap_t *colormap, boolean plane) {
  if (colormap) return HWR_Lighting(light, colormap->rgba, colormap->fadergba, false, plane);
  return HWR_Lighting(light, HWR_DEFAULT_COLORMAP, HWR_DEFAULT_FADEMAP, false, plane);
}

UINT8 HWR_FogBlockAlpha(INT32 light, UINT32 mixcolor, UINT32 fadecolor) {
  const ChannelWords w = Split(light, mixcolor, fadecolor);
  const INT32 L = w.light;
  // The halves are integer divisions. Light 128 with the default words weighs 63 by 128 and 191 by
  // 127, which gives an alpha of 126.
  const double alpha = ((w.tint - L + 255) / 2) / 255.0 * L + ((L + w.fade) / 2) / 255.0 * (255 - L);
  return Byte(alpha);
}

UINT32 HWR_TranstableToAlpha(INT32 transtablenum, glsurface_t *surface) {
  static constexpr UINT8 alphas[9] = {230, 204, 179, 153, 128, 102, 76, 51, 25};
  if (transtablenum >= 1 && transtablenum <= 9) surface->color.alpha = alphas[transtablenum - 1];
  return POLY_TRANSLUCENT;
}
