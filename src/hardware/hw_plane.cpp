// The OpenGL view's floors and ceilings, drawn from the subsector polygons
// with flats that scroll and turn with their sectors, and the queues of
// translucent planes and walls sorted and drawn back to front after the
// walk.
#include "hardware/hw_plane.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "console.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_view.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "r_data.h"
#include "r_geometry.h"
#include "r_state.h"
#include "v_video.h"
#include "w_wad.h"

namespace {

// The renderer's own buffers, grown as needed and kept between frames and
// levels (level memory is freed under anything kept there).
std::vector<glvertex_t> planeVerts;

// One translucent plane waiting to be drawn. HWR_AddTransparentFloor stores it during the walk,
// and HWR_CreateDrawNodes sorts it among the walls, hands it to HWR_RenderPlane and empties the
// queue. The polygon, control sector and colormap are kept as pointers, so they have to stay valid
// until then.
struct planeinfo_t {
  const poly_t *polygon;
  fixed_t height;
  INT32 lightlevel;
  INT32 lumpnum;
  UINT8 alpha;
  const sector_t *control;
  UINT32 flags;
  boolean fogplane;
  const extracolormap_t *colormap;
  // Taken from the counter the walls use too, so it places planes and walls in one walk order.
  INT32 drawcount;
};
std::vector<planeinfo_t> planeinfo;

// A waiting wall. Its quad and surface are copies, so the caller may reuse its own, but the
// colormap is a pointer that has to last until the queue is drawn.
struct wallinfo_t {
  glvertex_t quad[4];
  glsurface_t surface;
  INT32 texnum;
  UINT32 flags;
  INT32 drawcount;
  boolean fogwall;
  INT32 lightlevel;
  const extracolormap_t *colormap;
};
std::vector<wallinfo_t> wallinfo;

constexpr INT32 MAX_PLANE_VERTICES = 65535;

// Multiplies in 16.16 fixed point with a 64-bit product: 1.5 is 98304, times a factor of 32768
// (one half) and shifted back gives 49152, or 0.75.
float FixedProduct(float value, fixed_t factor) {
  const INT64 v = static_cast<INT64>(value * 65536.0f);
  return static_cast<float>((v * factor) >> FRACBITS) / 65536.0f;
}

struct Scroll {
  fixed_t xoffs = 0, yoffs = 0;
  angle_t angle = 0;
};

Scroll PlaneScroll(fixed_t height, const sector_t *control) {
  Scroll s;
  const sector_t *from = control ? control : gr_frontsector;
  if (!from) return s;
  // With a control sector, the plane is its floor if the heights are equal, else its ceiling.
  // Without one, a plane below the eye is taken for a floor.
  const bool floor = control ? height == control->floorheight : height < dup_viewz;
  if (floor) {
    s.xoffs = from->floorxoffs;
    s.yoffs = from->flooryoffs;
    s.angle = from->floorangle;
  } else {
    s.xoffs = from->ceilingxoffs;
    s.yoffs = from->ceilingyoffs;
    s.angle = from->ceilingangle;
  }
  return s;
}

}  // namespace

gr_flatmap_t HWR_FlatMapping(INT32 size, float firstx, float firsty, fixed_t xoffs, fixed_t yoffs, angle_t angle) {
  gr_flatmap_t m{};
  m.size = size > 0 ? size : 64;
  m.angle = angle;
  // Clears the bits below the flat's size, which works only for powers of two. With size 64, 200
  // becomes 192 and a reference of 3 tiles; -10 becomes -64 and -1.
  const INT32 mask = ~(m.size - 1);
  m.xref = static_cast<float>((static_cast<INT32>(firstx) & mask) / m.size);
  m.yref = static_cast<float>((static_cast<INT32>(firsty) & mask) / m.size);
  // Offsets are fixed-point map units and become parts of a tile: 32 units on a flat of 64 give
  // 0.5.
  m.scrollx = xoffs / 65536.0f / static_cast<float>(m.size);
  m.scrolly = yoffs / 65536.0f / static_cast<float>(m.size);
  if (angle) {
    const INT32 fine = static_cast<INT32>(angle >> ANGLETOFINESHIFT);
    const fixed_t c = finecosine[fine], s = finesine[fine];
    // The turn needs both old values for each new one, so they are copied before m is overwritten.
    const float xref = m.xref, yref = m.yref, sx = m.scrollx, sy = m.scrolly;
    m.xref = FixedProduct(xref, c) - FixedProduct(yref, s);
    m.yref = FixedProduct(xref, s) + FixedProduct(yref, c);
    m.scrollx = FixedProduct(sx, c) - FixedProduct(sy, s);
    m.scrolly = FixedProduct(sx, s) + FixedProduct(sy, c);
  }
  return m;
}

void HWR_FlatCoords(const gr_flatmap_t &map, float x, float y, float *s, float *t) {
  // Without scrolling, x = 200 on a flat of 64 with reference 3 gives 3.125 - 3 = 0.125. The next
  // line has its signs the other way round, as t runs against the map's y.
  const float fs = x / map.size - map.xref + map.scrollx;
  const float ft = map.yref - y / map.size + map.scrolly;
  if (!map.angle) {
    *s = fs;
    *t = ft;
    return;
  }
  const INT32 fine = static_cast<INT32>(map.angle >> ANGLETOFINESHIFT);
  const fixed_t c = finecosine[fine], sn = finesine[fine];
  *s = FixedProduct(fs, c) - FixedProduct(ft, sn);
  *t = -FixedProduct(fs, sn) - FixedProduct(ft, c);
}

// Draws at once, with no queue. The lump number serves only to find the flat's size here, so the
// caller has to select the flat itself, as HWR_CreateDrawNodes does with HWR_GetFlat.
void HWR_RenderPlane(const poly_t *polygon, fixed_t height, UINT32 flags, INT32 lightlevel, INT32 lumpnum,
                     const sector_t *control, UINT8 alpha, boolean fogplane, const extracolormap_t *colormap) {
  if (!polygon || polygon->numpts < 3 || !polygon->pts) return;
  if (polygon->numpts > MAX_PLANE_VERTICES) {
    CONS_Debug(DBG_RENDER, "polygon size of %d exceeds max value of %d vertices\n", polygon->numpts,
               MAX_PLANE_VERTICES);
    return;
  }
  const INT32 size = lumpnum == LUMPERROR ? 64 : V_FlatSize(W_LumpLength(lumpnum));
  const Scroll scroll = PlaneScroll(height, control);
  // The first point is the reference for the whole polygon, so all its vertices are shifted alike
  // and the flat has no seams inside it.
  const gr_flatmap_t map =
      HWR_FlatMapping(size, polygon->pts[0].x, polygon->pts[0].y, scroll.xoffs, scroll.yoffs, scroll.angle);

  const size_t n = static_cast<size_t>(polygon->numpts);
  // The buffer grows but does not shrink, so it can hold old vertices past n; the draw call takes
  // n and not its size.
  if (planeVerts.size() < n) planeVerts.resize(n);
  const float y = height / 65536.0f;
  for (size_t i = 0; i < n; i++) {
    glvertex_t &v = planeVerts[i];
    v.x = polygon->pts[i].x;
    v.y = y;
    v.z = polygon->pts[i].y;
    HWR_FlatCoords(map, polygon->pts[i].x, polygon->pts[i].y, &v.s, &v.t);
  }

  glsurface_t surface;
  surface.color = HWR_LightingOf(lightlevel, colormap, !fogplane);
  if (flags & POLY_TRANSLUCENT) {
    // Has to follow the lighting above, which sets the whole colour and its alpha with it.
    surface.color.alpha = alpha;
    flags |= POLY_MODULATED | POLY_DEPTHWRITE;
  } else {
    flags |= POLY_MODULATED | POLY_MASKED;
  }
  hwdriver.DrawPolygon(&surface, planeVerts.data(), static_cast<UINT32>(n), flags);
}

void HWR_AddTransparentFloor(INT32 lumpnum, const poly_t *polygon, fixed_t height, INT32 lightlevel, UINT8 alpha,
                             const sector_t *control, UINT32 flags, boolean fogplane,
                             const extracolormap_t *colormap) {
  if (planeinfo.size() == planeinfo.capacity()) planeinfo.reserve(planeinfo.size() + 512);
  planeinfo.push_back({polygon, height, lightlevel, lumpnum, alpha, control, flags, fogplane, colormap, drawcount++});
}

void HWR_AddTransparentWall(const glvertex_t quad[4], const glsurface_t *surface, INT32 texnum, UINT32 flags,
                            boolean fogwall, INT32 lightlevel, const extracolormap_t *colormap) {
  if (wallinfo.size() == wallinfo.capacity()) wallinfo.reserve(wallinfo.size() + 256);
  wallinfo_t w{};
  for (INT32 i = 0; i < 4; i++) w.quad[i] = quad[i];
  w.surface = *surface;
  w.texnum = texnum;
  w.flags = flags;
  w.drawcount = drawcount++;
  w.fogwall = fogwall;
  w.lightlevel = lightlevel;
  w.colormap = colormap;
  wallinfo.push_back(w);
}

boolean HWR_HasQueuedSurfaces() { return !planeinfo.empty() || !wallinfo.empty(); }

// Clearing a vector keeps its capacity, so later frames can fill the queues without allocating
// again.
void HWR_ClearQueues() {
  planeinfo.clear();
  wallinfo.clear();
}

// Fills order with indices into the keys, the first to draw in front; the caller provides room for
// count of them.
void HWR_SortDrawOrder(const gr_drawkey_t *keys, size_t count, fixed_t viewz, size_t *order) {
  for (size_t i = 0; i < count; i++) order[i] = i;
  const auto farther = [&](size_t later, size_t earlier) {
    const gr_drawkey_t &a = keys[later], &b = keys[earlier];
    // Two planes compare by distance from the eye: with the eye at 41, a plane at 128 is 87 away
    // and goes before one at 0. A pair with a wall in it goes by the walk, the later entry first.
    // Equal distances keep their order.
    if (a.plane && b.plane)
      return std::llabs(static_cast<INT64>(a.height) - viewz) > std::llabs(static_cast<INT64>(b.height) - viewz);
    return a.drawcount > b.drawcount;
  };
  // Neighbour passes, as many as there are entries; the rule is not a
  // strict weak order (planes compare by distance, walls by walk order), so
  // a general sort could give a different order. A pass that moves nothing
  // leaves every later pass nothing to move, so the loop may stop there.
  for (size_t pass = 0; pass < count; pass++) {
    bool moved = false;
    for (size_t i = 1; i < count; i++) {
      if (farther(order[i], order[i - 1])) {
        std::swap(order[i], order[i - 1]);
        moved = true;
      }
    }
    // The limit on passes is needed as well, since the rule can run in a circle: planes 10 and 5
    // away with counts 1 and 3, and a wall with count 2, each have to go before the next.
    if (!moved) break;
  }
}

void HWR_CreateDrawNodes() {
  const size_t count = planeinfo.size() + wallinfo.size();
  std::vector<gr_drawkey_t> keys;
  keys.reserve(count);
  // Planes go in before walls, and the drawing loop relies on it: with 3 planes queued, index 4 is
  // the second wall.
  for (const planeinfo_t &p : planeinfo) keys.push_back({true, p.height, p.drawcount});
  for (const wallinfo_t &w : wallinfo) keys.push_back({false, 0, w.drawcount});
  std::vector<size_t> order(count);
  HWR_SortDrawOrder(keys.data(), count, dup_viewz, order.data());

  hwdriver.SetTransform(&atransform);
  for (size_t k : order) {
    if (k < planeinfo.size()) {
      const planeinfo_t &p = planeinfo[k];
      if (!(p.flags & POLY_NOTEXTURE)) HWR_GetFlat(p.lumpnum);
      // A plane without a control sector would otherwise scroll with whichever sector the walk
      // left here.
      gr_frontsector = nullptr;
      HWR_RenderPlane(p.polygon, p.height, p.flags, p.lightlevel, p.lumpnum, p.control, p.alpha, p.fogplane,
                      p.colormap);
    } else {
      wallinfo_t &w = wallinfo[k - planeinfo.size()];
      if (!(w.flags & POLY_NOTEXTURE)) HWR_GetTexture(w.texnum);
      glsurface_t surface = w.surface;
      // The lighting is worked out anew and replaces the whole colour, so the wall's own alpha is
      // saved and put back.
      const UINT8 alpha = surface.color.alpha;
      surface.color = HWR_LightingOf(w.lightlevel, w.colormap, false);
      surface.color.alpha = alpha;
      UINT32 flags = w.flags | POLY_MODULATED;
      if (w.flags & POLY_PREMULTIPLIED) flags |= POLY_DEPTHWRITE;
      hwdriver.DrawPolygon(&surface, w.quad, 4, flags);
    }
  }
  // Without this the same surfaces would be drawn again next time, through pointers that may have
  // gone stale.
  HWR_ClearQueues();
}

fixed_t HWR_OpaqueFloorAtPos(fixed_t x, fixed_t y, fixed_t z, fixed_t height) {
  // With no map to search, the given height is the answer.
  if (!numsubsectors) return z;
  const sector_t *sec = R_PointInSubsector(x, y)->sector;
  fixed_t floor = sec->floorheight;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_RENDERPLANES)) continue;
    if (rover->flags & (FOF_TRANSLUCENT | FOF_FOG | FOF_INVERTPLANES)) continue;
    const fixed_t top = *rover->topheight;
    // A solid block counts as floor when its middle is nearer to the thing's feet than to its
    // head. For a thing 56 tall at 0, a block from 10 to 20 is 15 from the feet and 41 from the
    // head, so the floor is 20; one from 40 to 50 is passed over. The highest such top wins.
    const INT64 middle = (static_cast<INT64>(top) + *rover->bottomheight) / 2;
    const INT64 below = std::llabs(static_cast<INT64>(z) - middle);
    const INT64 above = std::llabs(static_cast<INT64>(z) + height - middle);
    if (top > floor && below < above) floor = top;
  }
  return floor;
}
