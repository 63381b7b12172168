// The OpenGL renderer's texture and patch cache: every picture it draws
// turned into a power-of-two block and handed to the driver.
#pragma once

#include <cstddef>

#include "hardware/hw_defs.h"
#include "qtypes.h"

struct patch_t;

// The OpenGL cache record of a patch or pic lump.
struct glpatch_t {
  INT16 width, height;
  INT16 leftoffset, topoffset;
  float max_s, max_t;  // used fraction of the block
  UINT16 wadnum;
  UINT16 lumpnum;
  glmipmap_t mipmap;
};

// A wall texture's block and the factors that turn a fixed-point texture
// offset into a coordinate of the whole block.
struct gltexture_t {
  glmipmap_t mipmap;
  float scaleX, scaleY;
};

// Formats of wall textures (and pics of mode 0), and of patches.
extern INT32 textureformat, patchformat;
// The result of the last block size computation.
extern INT32 blockwidth, blockheight, blocksize;
// The wall texture records, indexed like the texture table.
extern gltexture_t *gr_textures;
extern size_t gr_numtextures;

// The file's record for a lump, created zeroed on first use.
glpatch_t *HWR_GetCachedGLPatchPwad(UINT16 wad, UINT16 lump);
glpatch_t *HWR_GetCachedGLPatch(INT32 lumpnum);
// Fills the record from the lump and builds its picture. Without a patch
// the record's own lump is read.
void HWR_MakePatch(const patch_t *patch, glpatch_t *grPatch, glmipmap_t *grMipmap, boolean makebitmap);
// Lets the zone purge the record's picture.
void HWR_UnlockCachedPatch(glpatch_t *gpatch);

// Block size of a picture, by the rounding settings; fills the mipmap's
// level-of-detail and aspect codes and blockwidth/blockheight/blocksize.
// False (with a message) for a picture without a side to make a block of.
boolean HWR_ResizeBlock(INT32 originalwidth, INT32 originalheight, glmipmap_t *grMipmap);

// Make a picture current in the driver, building it when needed.
void HWR_GetPatch(glpatch_t *gpatch);
void HWR_GetMappedPatch(glpatch_t *gpatch, const UINT8 *colormap);
glpatch_t *HWR_GetPic(INT32 lumpnum);
// False (no texture bound) for a flat that is not there or too short.
boolean HWR_GetFlat(INT32 flatlumpnum);
gltexture_t *HWR_GetTexture(INT32 tex);

void HWR_InitTextureCache();
// Frees the copies of a patch drawn through colormaps.
void HWR_FreePatchColormaps(glpatch_t *patch);
void HWR_FreeTextureCache();
// The texture table changed (a file was added): the wall texture records
// are made again for the new count.
void HWR_LoadTextures(size_t pnumtextures);
