// MD2 models of the OpenGL renderer: the model slots of sprites and skins.
#pragma once

#include <cstddef>

#include "qtypes.h"

struct glpatch_t;
struct md2_model_t;
struct mobj_t;
struct gr_vissprite_t;

// One model slot: the file named by the model list, its scale (-1 without
// an entry) and offset (added to the map y of the model's place), and what
// has been loaded of it.
struct md2_t {
  char filename[32];
  float scale;
  float offset;
  md2_model_t *model;  // null until loaded
  glpatch_t *grpatch;  // the skin picture, null until loaded
  INT32 notfound;      // 1: no entry in the model list
  INT32 skin;          // the skin number of a player slot, else -1
  boolean failed;      // the model or its picture could not be read
  boolean nopicture;   // neither a PNG nor a PCX skin exists
};

inline constexpr INT32 MD2_PLAYERSLOTS = 32;
extern md2_t md2_models[];
extern md2_t md2_playermodels[MD2_PLAYERSLOTS];
// The model list could not be opened at start-up: no slot ever gets one.
extern boolean nomd2s;

// Looks for a model for a player skin, or for a sprite, once its frames
// are known.
void HWR_AddPlayerMD2(INT32 skin);
void HWR_AddSpriteMD2(size_t spritenum);
// Reads the model list ("md2.dat" in the current folder) at start-up.
void HWR_InitMD2();

// The slot a thing is drawn from (its skin's for a player sprite of a skin
// below 32, else its sprite's) when that slot has a model list entry;
// null otherwise.
md2_t *HWR_ModelSlotOf(const mobj_t *thing);
// Draws a vissprite's model, loading it and its skin on first use.
void HWR_DrawMD2(gr_vissprite_t *spr);
