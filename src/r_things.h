// Sprites and skins. Each subsystem adds the fields it uses.
#pragma once

#include "qtypes.h"
#include "sounds.h"
#include "w_wad.h"

// The frames of one sprite: numframes of them, in frame-number order.
// One frame of a sprite: a single picture for every view angle (rotate 0)
// or one per eighth of a turn (rotate 1).
struct spriteframe_t {
  UINT8 rotate;
  lumpnum_t lumppat[8];  // the patch lump of each rotation
  size_t lumpid[8];      // its entry in the sprite cache information
  UINT8 flip;            // bit r: rotation r is drawn mirrored
};
struct spritedef_t {
  size_t numframes;
  spriteframe_t *spriteframes;
};

// A playable character's appearance, sounds and abilities.
struct skin_t {
  char name[17];
  spritedef_t spritedef;  // the character's own player sprite
  // The sound number played for each skin sound.
  INT32 soundsid[NUMSKINSOUNDS];
  UINT8 starttranscolor;  // first palette index of the 16-colour ramp
  UINT8 prefcolor;        // the character's preferred colour
};

// The loaded skins.
inline constexpr INT32 MAXSKINS = 32;
extern skin_t skins[MAXSKINS];
extern INT32 numskins;

// Gives a player a skin by name.
void SetPlayerSkin(INT32 playernum, const char *skinname);

// Objects drawn in the current view.
extern INT32 objectsdrawn;

// The sprite definitions, by sprite number.
extern spritedef_t *sprites;
extern size_t numsprites;
// Add a file's sprite frames and skins.
void R_AddSpriteDefs(UINT16 wadnum);
void R_AddSkins(UINT16 wadnum);

// Gives a player a skin by number, with the skin's statistics.
void SetPlayerSkinByNum(INT32 playernum, INT32 skinnum);
