// Sprites and skins. Each subsystem adds the fields it uses.
#pragma once

#include "qtypes.h"
#include "sounds.h"

// The frames of one sprite: numframes of them, in frame-number order.
struct spriteframe_t;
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

// Add a file's sprite frames and skins.
void R_AddSpriteDefs(UINT16 wadnum);
void R_AddSkins(UINT16 wadnum);
