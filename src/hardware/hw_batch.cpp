// Opaque surfaces of the BSP walk drawn grouped by texture.
#include "hardware/hw_batch.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "hardware/hw_defs.h"
#include "i_driver.h"

namespace {

// The fog the driver was last given; surfaces are lit with it.
struct Fog {
  INT32 on = 0, colour = 0, density = 0;
  auto Key() const { return std::tie(on, colour, density); }
};

struct Kept {
  glmipmap_t *texture;
  Fog fog;
  glsurface_t surface;
  UINT32 flags;
  size_t first, count;  // in keptVertices
  size_t group;         // index of the first kept surface of its texture and fog
};

hwdriver_t real{};
bool batching = false;
glmipmap_t *bound = nullptr;
Fog fog, drawnFog;
std::vector<Kept> kept;
std::vector<glvertex_t> keptVertices;
std::vector<size_t> firsts;  // the first kept surface of each group, in walk order

constexpr UINT32 BLENDED = POLY_TRANSLUCENT | POLY_ADDITIVE | POLY_PREMULTIPLIED | POLY_SUBTRACTIVE |
                           POLY_INVISIBLE | POLY_STATEONLY;

void SetFog(const Fog &f) {
  if (!real.SetSpecialState) return;
  if (f.on) {
    real.SetSpecialState(SPECIAL_FOGDENSITY, f.density);
    real.SetSpecialState(SPECIAL_FOGCOLOR, f.colour);
  }
  real.SetSpecialState(SPECIAL_FOG, f.on);
  drawnFog = f;
}

// Draws the kept polygons by texture and fog, each group after one change
// of texture, then leaves the driver as the walk last set it.
void Flush() {
  if (kept.empty()) return;
  // Groups in the order their first surface was found, surfaces within a
  // group in walk order: near to far, so that the depth test spares the
  // driver the pixels of what is hidden.
  for (size_t i = 0; i < kept.size(); i++) {
    Kept &k = kept[i];
    const auto same = std::find_if(firsts.begin(), firsts.end(), [&](size_t f) {
      return kept[f].texture == k.texture && kept[f].fog.Key() == k.fog.Key();
    });
    k.group = same == firsts.end() ? i : *same;
    if (same == firsts.end()) firsts.push_back(i);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.group < b.group; });
  firsts.clear();
  glmipmap_t *current = kept.front().texture;
  real.SetTexture(current);
  for (const Kept &k : kept) {
    if (k.texture != current) {
      current = k.texture;
      real.SetTexture(current);
    }
    if (k.fog.Key() != drawnFog.Key()) SetFog(k.fog);
    real.DrawPolygon(&k.surface, &keptVertices[k.first], static_cast<UINT32>(k.count), k.flags);
  }
  kept.clear();
  keptVertices.clear();
  if (current != bound) real.SetTexture(bound);
  if (fog.Key() != drawnFog.Key()) SetFog(fog);
}

void KeepSetTexture(glmipmap_t *mipmap) {
  bound = mipmap;
  real.SetTexture(mipmap);  // loads it now, while its pixels are held
}

void KeepSpecialState(INT32 state, INT32 value) {
  if (state == SPECIAL_FOG) fog.on = value;
  else if (state == SPECIAL_FOGCOLOR) fog.colour = value;
  else if (state == SPECIAL_FOGDENSITY) fog.density = value;
  real.SetSpecialState(state, value);
  if (state == SPECIAL_FOG || state == SPECIAL_FOGCOLOR || state == SPECIAL_FOGDENSITY) drawnFog = fog;
}

void KeepDrawPolygon(const glsurface_t *surface, const glvertex_t *vertices, UINT32 count, UINT32 flags) {
  if (flags & BLENDED) {
    // Blended over what is behind it: everything kept is drawn first.
    Flush();
    real.DrawPolygon(surface, vertices, count, flags);
    return;
  }
  kept.push_back({bound, fog, surface ? *surface : glsurface_t{}, flags, keptVertices.size(), count, 0});
  keptVertices.insert(keptVertices.end(), vertices, vertices + count);
}

}  // namespace

void HWR_BeginOpaqueBatch() {
  if (batching || !hwdriver.DrawPolygon || !hwdriver.SetTexture || !hwdriver.SetSpecialState) return;
  real = hwdriver;
  batching = true;
  bound = nullptr;
  hwdriver.SetTexture = KeepSetTexture;
  hwdriver.SetSpecialState = KeepSpecialState;
  hwdriver.DrawPolygon = KeepDrawPolygon;
}

void HWR_EndOpaqueBatch() {
  if (!batching) return;
  Flush();
  hwdriver.SetTexture = real.SetTexture;
  hwdriver.SetSpecialState = real.SetSpecialState;
  hwdriver.DrawPolygon = real.DrawPolygon;
  batching = false;
}
