// Sprites and skins: the sprite definitions built from every file's sprite
// lumps, the playable characters of the S_SKIN lumps, and the vissprites
// the BSP walk projects for the masked stage.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "qtypes.h"
#include "r_data.h"
#include "sounds.h"
#include "w_wad.h"

struct sector_t;
struct mobj_t;
struct precipmobj_t;
struct extracolormap_t;

// ---- Sprite definitions ----

// One frame of a sprite: a single picture for every view angle (rotate 0)
// or one per eighth of a turn (rotate 1).
struct spriteframe_t {
  UINT8 rotate;
  lumpnum_t lumppat[8];  // the patch lump of each rotation
  size_t lumpid[8];      // its entry in the sprite cache information
  UINT8 flip;            // bit r: rotation r is drawn mirrored
};
// The frames of one sprite: numframes of them, in frame-number order.
struct spritedef_t {
  size_t numframes;
  spriteframe_t *spriteframes;
};

// The patch header of a loaded sprite lump, in 16.16 (topoffset already
// raised by 4 pixels in every render mode but none).
struct spritecachedinfo_t {
  fixed_t width, leftoffset, topoffset, height;
};

inline constexpr INT32 MAXSPRITEFRAMES = 64;

// The sprite definitions, by sprite number (one for every slot of the
// sprite names, free slots included); numsprites counts the named ones at
// start-up.
extern spritedef_t *sprites;
extern size_t numsprites;
extern spritecachedinfo_t *spritecachedinfo;
extern size_t numspritelumps, max_spritelumps;

void R_InitSprites();
// Adds one file's sprites; later files replace or extend earlier frames.
void R_AddSpriteDefs(UINT16 wadnum);
boolean R_AddSingleSpriteDef(const char *sprname, spritedef_t *spritedef, UINT16 wadnum, UINT16 startlump,
                             UINT16 endlump);
void R_InstallSpriteLump(UINT16 wadnum, UINT16 lump, size_t lumpid, UINT8 frame, UINT8 rotation, UINT8 flipped);

// ---- Skins ----

// The skin flags (SF_) are the player's charflags bits.

// A playable character's appearance, sounds and abilities.
struct skin_t {
  char name[17];
  spritedef_t spritedef;  // the character's sprite (shared with spritenum when set)
  UINT16 wadnum;
  char sprite[4];  // not terminated
  INT32 flags;
  char realname[17];
  char hudname[17];
  char charsel[8];  // not terminated when full
  char face[8];       // a lump name: not terminated when full
  char superface[8];  // likewise
  UINT8 ability;
  UINT8 ability2;
  INT32 joltitem, spinitem, revitem;
  fixed_t actionspd, mindash, maxdash;
  fixed_t normalspeed, runspeed;
  UINT8 thrustfactor, accelstart, acceleration;
  fixed_t jumpfactor;
  UINT8 starttranscolor;  // first palette index of the 16-colour ramp
  UINT8 prefcolor;        // the character's preferred colour
  fixed_t highresscale;
  // The sound number played for each skin sound.
  INT32 soundsid[NUMSKINSOUNDS];
  // The sprite whose definition spritedef mirrors, or -1 when the skin
  // owns its frames: a later file may replace that sprite's frame array,
  // and the skin must follow it rather than keep the old one.
  INT32 spritenum;
};

// The loaded skins.
inline constexpr INT32 MAXSKINS = 32;
extern skin_t skins[MAXSKINS];
extern INT32 numskins;

void Sk_SetDefaultValue(skin_t *skin);
// Loads every S_SKIN lump of one file.
void R_AddSkins(UINT16 wadnum);
// The skin's number, or -1 (the name compared without case).
INT32 R_SkinAvailable(const char *name);
// Gives a player a skin by number or by name.
void SetPlayerSkinByNum(INT32 playernum, INT32 skinnum);
void SetPlayerSkin(INT32 playernum, const char *skinname);
// Points the skins that share a sprite's definition at its current frames.
void R_RelinkSkinSprites();

// ---- Vissprites ----

// One projected sprite.
struct vissprite_t {
  vissprite_t *prev, *next;
  mobj_t *mobj;  // null for precipitation
  INT32 x1, x2;
  fixed_t gx, gy;
  fixed_t gz, gzt;
  fixed_t pz, pzt;
  fixed_t startfrac;
  fixed_t scale;
  fixed_t xiscale;
  fixed_t texturemid;
  lumpnum_t patch;
  lighttable_t *colormap;
  UINT8 *transmap;
  INT32 mobjflags;
  INT32 heightsec;
  extracolormap_t *extracolormap;
  fixed_t xscale;
  fixed_t thingheight;
  sector_t *sector;
  INT16 sz, szt;
  INT32 cut;  // bit 0: clip above szt; bit 1: clip below sz
  INT32 precip;
  INT32 vflip;
  INT32 isScaled;
};

inline constexpr INT32 MAXVISSPRITES = 2048;
inline constexpr INT32 VISSPRITECHUNKS = 32;
inline constexpr INT32 VISSPRITESPERCHUNK = MAXVISSPRITES / VISSPRITECHUNKS;

extern UINT32 visspritecount;
extern vissprite_t overflowsprite;
extern vissprite_t vsprsortedhead;
// Objects projected in the current view.
extern INT32 objectsdrawn;

void R_ClearSprites();
vissprite_t *R_NewVisSprite();
vissprite_t *R_GetVisSprite(UINT32 num);
// Hands the sector's objects to the sprite code at the light level given.
void R_AddSprites(sector_t *sec, INT32 lightlevel);
// Calls `thing` for each object of the sector within the draw distance of
// the displayed players and `drop` for each visible weather drop within the
// weather's; a drop call returning false ends the walk. Both renderers
// choose what they project through it.
void R_ForEachDrawable(sector_t *sec, void (*thing)(mobj_t *), bool (*drop)(precipmobj_t *));
void R_ProjectSprite(mobj_t *thing);
void R_ProjectPrecipitationSprite(precipmobj_t *thing);
void R_SortVisSprites();
