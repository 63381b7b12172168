// The masked stage of a pass: masked middle textures, 3D-floor sides and
// planes and sprites, ordered farthest first through draw nodes and drawn
// column by column through the masked-post drawer.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct visplane_t;
struct drawseg_t;
struct ffloor_t;
struct vissprite_t;
struct column_t;

// One entry of the pass's draw order; exactly one kind is filled: a plane
// (with the wall it was seen through), a masked wall, a 3D-floor side (with
// its 3D floor) or a sprite.
struct drawnode_t {
  visplane_t *plane;
  drawseg_t *seg;
  drawseg_t *thickseg;
  ffloor_t *ffloor;
  vissprite_t *sprite;
  drawnode_t *next, *prev;
  // The node's place in the list while the sprites are slotted in: larger
  // is later.
  UINT64 order;
};

void R_InitDrawNodes();
drawnode_t *R_CreateDrawNode(drawnode_t *before);
void R_DoneWithNode(drawnode_t *node);
void R_DrawMasked();

// ---- The masked column state, shared with the masked walls ----

// No window: the whole post is drawn.
inline constexpr fixed_t NOWINDOW = 0x7FFFFFFF;
extern fixed_t spryscale, sprtopscreen, sprbotscreen;
extern fixed_t windowtop, windowbottom;
extern INT16 *mfloorclip, *mceilingclip;
extern INT32 column2s_length;

// Draws the posts of one patch column at dc_x; column points at its first
// post.
void R_DrawMaskedColumn(const UINT8 *column);
// Draws one column of a texture without holes between the window or the
// texture's edges.
void R_Render2sidedMultiPatchColumn(const UINT8 *column);

// ---- Masked walls ----

void R_RenderMaskedSegRange(drawseg_t *ds, INT32 x1, INT32 x2);
void R_RenderThickSideRange(drawseg_t *ds, INT32 x1, INT32 x2, ffloor_t *pfloor);
