// The sky background of the OpenGL view.
#include "hardware/hw_sky.h"

#include <cmath>

#include "hardware/hw_glob.h"
#include "hardware/hw_view.h"
#include "i_driver.h"
#include "p_setup.h"
#include "r_main.h"
#include "r_state.h"
#include "r_data.h"

namespace {

// The offset into a texture side of `size` for an angle: the tangent of a
// fine angle taken from the angle's place within a quarter turn, widened
// sides turning more slowly.
float SkyOffset(angle_t angle, INT32 size) {
  double a = static_cast<double>(angle);
  if (size > 256) a /= size / 256.0;
  const UINT32 turned = static_cast<UINT32>(std::fmod(a, static_cast<double>(0x3fffffff)));
  const INT32 i = (2048 - static_cast<INT32>(turned >> 20)) & 0x1fff;
  return finetangent[i] / 65536.0f * (size / 2.0f);
}

}  // namespace

gr_skycoords_t HWR_SkyCoords(angle_t leftangle, angle_t aiming, INT32 width, INT32 height) {
  const float halfw = width > 0 ? width / 2.0f : 1.0f, halfh = height > 0 ? height / 2.0f : 1.0f;
  const float s = SkyOffset(leftangle, width), t = SkyOffset(aiming, height);
  return {s / halfw + 0.22f, (s + 127.0f) / halfw + 0.22f, t / halfh + 0.22f, (t + 127.0f) / halfh + 0.22f};
}

void HWR_DrawSkyBackground() {
  if (skytexture < 0 || skytexture >= numtextures || !textures[skytexture]) return;
  const gltexture_t *tex = HWR_GetTexture(skytexture);
  if (!tex) return;
  const gr_skycoords_t c = HWR_SkyCoords(HWR_XToViewAngle(0) + viewangle, aimingangle, textures[skytexture]->width,
                                         textures[skytexture]->height);
  const glvertex_t quad[4] = {{-4.0f, -4.0f, 4.0f, c.left, c.bottom},
                              {4.0f, -4.0f, 4.0f, c.right, c.bottom},
                              {4.0f, 4.0f, 4.0f, c.right, c.top},
                              {-4.0f, 4.0f, 4.0f, c.left, c.top}};
  hwdriver.DrawPolygon(nullptr, quad, 4, 0);
}
