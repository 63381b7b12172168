// Colour maps and translucency tables of the loaded level's data.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "w_wad.h"

using lighttable_t = UINT8;

// Light maps of 256 bytes each, map 0 brightest.
extern lighttable_t *colormaps;
// Nine translucency tables of 65536 bytes, levels 1 (10%) to 9 (90%):
// entry source x 256 + destination is the blended colour.
extern UINT8 *transtables;

inline constexpr size_t TRANSTABLESIZE = 0x10000;
inline constexpr int NUMTRANSTABLES = 9;

// ---- Wall textures ----

// One patch of a composed texture.
struct texpatch_t {
  INT16 originx, originy;
  UINT16 wad, lump;  // where the patch lump is
};

// A wall texture: a rectangle made of patches.
struct texture_t {
  char name[8];  // upper case; not NUL-terminated when 8 long
  INT16 width, height;
  boolean holes;  // kept as its single patch, which does not cover it
  INT16 patchcount;
  texpatch_t patches[1];  // patchcount entries
};

extern INT32 numtextures;
extern texture_t **textures;
extern UINT32 **texturecolumnofs;  // per texture: the offset of each column
extern UINT8 **texturecache;       // per texture: the composed block, or null
extern INT32 *texturewidthmask;
extern fixed_t *textureheight;     // height << 16
extern INT32 *texturetranslation;  // numtextures + 1 entries, identity by default
extern size_t texturememory, flatmemory;

// The palette index that no patch covers.
inline constexpr UINT8 TRANSPARENTPIXEL = 247;

void R_LoadTextures();
UINT8 *R_GenerateTexture(size_t texnum);
UINT8 *R_GetColumn(fixed_t tex, INT32 col);
void *R_GetFlat(lumpnum_t flatnum);
void R_FlushTextureCache();
lumpnum_t R_GetFlatNumForName(const char *name);
void R_PrecacheLevel();

// Appends a texture made by a definition text, growing the table; gives its
// number. The table owns the texture from then on.
INT32 R_AddTexture(texture_t *tex);

// Texture definition lumps ("TEXTURES").
INT32 R_CountTexturesInTEXTURESLump(UINT16 wadNum);
void R_ParseTEXTURESLump(UINT16 wadNum, INT32 *index);

// ---- Texture names ----

INT32 R_CheckTextureNumForName(const char *name);
INT32 R_TextureNumForName(const char *name);
void R_ClearTextureNumCache(boolean btell);

// ---- Colour maps ----

// A coloured-light or fog colour map of the level.
struct extracolormap_t {
  UINT16 maskcolor, fadecolor;  // RGB565; maskcolor 0xFFFF: no tint
  double maskamt;               // tint strength / 255
  UINT16 fadestart, fadeend;    // light levels, 0..33
  INT32 fog;
  // OpenGL colours: red in bits 0-7, green 8-15, blue 16-23, strength 24-31.
  UINT32 rgba, fadergba;
  lighttable_t *colormap;  // 34 levels of 256 bytes, or null
};

inline constexpr INT32 MAXCOLORMAPS = 60;
extern extracolormap_t extra_colormaps[MAXCOLORMAPS];
extern size_t num_extra_colormaps;

void R_InitData();
void R_InitColormaps();
void R_InitExtraColormaps();
// A colour channel value rounded into 0..255 the way the tables are built.
double RoundUp(double number);
void R_ReInitColormaps(UINT16 num);
void R_ClearColormaps();
INT32 R_CreateColormap(char *p1, char *p2, char *p3);
void R_CreateColormap2(char *p1, char *p2, char *p3);
void R_MakeColormaps();
INT32 R_ColormapNumForName(char *name);
const char *R_ColormapNameForNum(INT32 num);

// ---- Translucency and translation tables ----

void R_InitTranslationTables();
UINT8 *R_GetTranslationColormap(INT32 skinnum, UINT8 color, UINT8 flags);
void R_FlushTranslationColormapCache();
UINT8 R_GetColorByName(const char *name);

inline constexpr INT32 MAXTRANSLATIONS = 41;  // colour numbers 0..40
extern const char *Color_Names[26];

// Translation kinds that are not skins.
enum : INT32 {
  TC_DEFAULT = -1,
  TC_BOSS = -2,
  TC_METALRACER = -3,
  TC_ALLWHITE = -4,
};
inline constexpr UINT8 GTC_CACHE = 1;
