// The OpenGL view's objects: things and precipitation projected into
// camera-facing quads (vissprites), sorted far to near and drawn after the
// opaque world, with blob shadows on the floor under them, or replaced by
// models.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "w_wad.h"

struct mobj_t;
struct precipmobj_t;
struct sector_t;

struct gr_vissprite_t {
  gr_vissprite_t *prev, *next;  // the sorted ring
  float x1, x2;                 // view-space side coordinates
  float tz, ty;                 // depth, and top relative to the view height
  lumpnum_t patchlumpnum;
  boolean flip, precip, vflip;
  mobj_t *mobj;                 // the thing (null for precipitation)
  sector_t *sector;             // where it stands
  fixed_t z, height;            // its bottom and height
  UINT32 frame;                 // the frame it was projected with
  const UINT8 *colormap;
  UINT32 order;                 // projection order this frame
};

// Vissprites of the frame; projections past the limit all go to the
// overflow record, which is neither counted nor drawn.
extern UINT32 gr_visspritecount;
extern gr_vissprite_t gr_overflowsprite;
extern gr_vissprite_t gr_vsprsortedhead;

void HWR_ClearSprites();
gr_vissprite_t *HWR_NewVisSprite();
// The things (and precipitation) of a sector, once per sector per walk,
// within the draw distances.
void HWR_AddSprites(sector_t *sec);
void HWR_ProjectSprite(mobj_t *thing);
void HWR_ProjectPrecipitationSprite(precipmobj_t *thing);
// Links the vissprites far to near (depth above 3 only), ties in the order
// they were projected.
void HWR_SortVisSprites();
// Draws the sorted vissprites that have models, then the sprites.
void HWR_DrawMD2S();
void HWR_DrawSprites();

// The split-screen view being drawn (0 or 1): it picks the camera setting
// offset shadows follow.
extern INT32 gr_viewnumber;
