// Fuzz target: the OpenGL cache's patch, pic and flat builders, on a
// driver that only counts. The input's first byte picks how its other
// bytes are used: as a patch (drawn plain, through a colormap, and
// cropped), as a raw pic or as a flat; the rounding setting comes from its
// second bit. Whatever the bytes, a picture is built or refused; a crash or
// a sanitizer report is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cvar.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "i_driver.h"
#include "i_video.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

void CountSetTexture(glmipmap_t *m) {
  if (m && m->data && !m->downloaded) m->downloaded = 1;
}
void CountDrawPolygon(const glsurface_t *, const glvertex_t *, UINT32, UINT32) {}
void CountClearMipMapCache() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = [] {
    Z_Init();
    return "/tmp/fuzz_glcache_" + std::to_string(getpid()) + ".wad";
  }();
  if (size < 1) return 0;
  rendermode = render_opengl;
  hwdriver = hwdriver_t{};
  hwdriver.SetTexture = CountSetTexture;
  hwdriver.DrawPolygon = CountDrawPolygon;
  hwdriver.ClearMipMapCache = CountClearMipMapCache;
  vid.width = 320;
  vid.height = 200;
  vid.fdupx = vid.fdupy = FRACUNIT;
  textureformat = patchformat = (data[0] & 4) ? GLFMT_PALETTE_ALPHA : GLFMT_RGBA;
  cv_grrounddown.value = (data[0] >> 1) & 1;

  wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
  w.add("PICTURE", std::vector<uint8_t>(data + 1, data + size));
  if (!w.write(path)) return 0;
  W_Shutdown();
  if (W_LoadWadFile(path.c_str()) == LUMP_ABSENT) return 0;
  const lumpnum_t lump = W_GetNumForName("PICTURE");

  switch (data[0] % 3) {
    case 0: {
      auto *patch = static_cast<glpatch_t *>(W_CachePatchNum(lump, ZT_HUDGFX));
      HWR_DrawFixedPatch(patch, 10 * FRACUNIT, 10 * FRACUNIT, FRACUNIT, 0, nullptr);
      UINT8 colormap[256];
      for (int i = 0; i < 256; i++) colormap[i] = static_cast<UINT8>(255 - i);
      HWR_DrawFixedPatch(patch, 0, 0, FRACUNIT / 2, V_FLIP, colormap);
      HWR_DrawCroppedPatch(patch, 0, 0, FRACUNIT, 0, 1, 1, 3, 3);
      break;
    }
    case 1: HWR_DrawPic(0, 0, lump); break;
    default: HWR_DrawFlatFill(0, 0, 64, 64, lump); break;
  }
  HWR_FreeTextureCache();
  W_Shutdown();
  return 0;
}
