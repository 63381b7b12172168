// Records of the OpenGL renderer's texture and patch cache.
#pragma once

#include "qtypes.h"

struct patch_t;

// One texture as the renderer hands it to the driver.
struct glmipmap_t {
  INT32 lodsmall, lodlarge;  // level-of-detail codes, both the same
  INT32 aspect;              // aspect code
  INT32 format;              // texture format code
  void *data;                // the pixels; a zone block owned by this field
  UINT32 flags;              // texture flags
  UINT16 height;
  UINT16 width;
  UINT32 downloaded;         // driver texture name; 0 = not on the card
  glmipmap_t *nextcolormap;  // the same picture drawn through another colormap
  const UINT8 *colormap;     // the colormap of this copy; null for the plain one
  glmipmap_t *nextmipmap;    // the driver's list of downloaded textures
};

// The OpenGL cache record of a patch or pic lump.
struct glpatch_t {
  INT16 width, height;
  INT16 leftoffset, topoffset;
  float max_s, max_t;  // used fraction of the block
  UINT16 wadnum;
  UINT16 lumpnum;
  glmipmap_t mipmap;
};

// The file's record for a lump, created zeroed on first use.
glpatch_t *HWR_GetCachedGLPatchPwad(UINT16 wad, UINT16 lump);
// Fills the record from the lump (when given) and builds its picture.
void HWR_MakePatch(const patch_t *patch, glpatch_t *grPatch, glmipmap_t *grMipmap, boolean makebitmap);
// Lets the zone purge the record's picture.
void HWR_UnlockCachedPatch(glpatch_t *gpatch);
