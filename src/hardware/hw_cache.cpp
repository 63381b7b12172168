// The texture and patch cache: wall textures, flats, patches (plain and
// through a colormap) and raw pics turned into power-of-two blocks for the
// driver. Blocks live in zone memory and become purgeable once the driver
// has its own copy; a purged block is rebuilt from its lump when needed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "i_driver.h"
#include "i_system.h"
#include "m_aatree.h"
#include "m_bytes.h"
#include "r_data.h"
#include "r_main.h"
#include "r_patch.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Looks up a record per lump or texture number, builds its pixels on first use, passes it to the
// driver and leaves the block purgeable. The getters share one path: find the record, ask
// NeedsBuilding, build, then Upload. Building goes through blockwidth, blockheight and blocksize,
// which HWR_ResizeBlock sets and MakeBlock, DrawnArea and the drawers then read, so one picture
// must be finished before the next is sized. Flats skip that step and are read straight into their
// block. Wall textures live in gr_textures; the other pictures hang on each wad's patchcache tree,
// with colormapped copies chained behind the plain picture.
INT32 textureformat = GLFMT_PALETTE;
INT32 patchformat = GLFMT_PALETTE_ALPHA;
INT32 blockwidth = 0, blockheight = 0, blocksize = 0;
gltexture_t *gr_textures = nullptr;
size_t gr_numtextures = 0;

namespace {

// A copy of a picture drawn through a colormap, with its own copy of the
// colormap: a translation table may be freed and another made at the same
// address, so copies are matched by the colours themselves.
struct MappedCopy {
  // Must stay the first member: FreeMipmapColormap casts a glmipmap_t pointer from the chain back
  // to MappedCopy in order to free it.
  glmipmap_t mipmap;
  UINT8 colormap[256];
};

// Level-of-detail codes by halvings of 2048 down to the larger side.
constexpr INT32 gr_lods[9] = {8, 7, 6, 5, 4, 3, 2, 1, 0};
// Texture format of each pic mode; 0: no format (the mode is refused).
constexpr INT32 picmode2GR[5] = {GLFMT_PALETTE, 0, GLFMT_INTENSITY_ALPHA, 0, GLFMT_RGBA};

// Expects a side of at least 1; for 0 or less it still answers 1. A side of 100 gives 64.
INT32 PowerOfTwoAtMost(INT32 side) {
  INT32 p = 1;
  while (p * 2 <= side) p *= 2;
  return p;
}

// Stops at limit even when the side is longer, so the result can be smaller than the picture,
// which is then shrunk to fit: 100 gives 128, but 3000 with a limit of 2048 gives 2048.
INT32 PowerOfTwoAtLeast(INT32 side, INT32 limit) {
  INT32 p = 1;
  while (p < side && p < limit) p *= 2;
  return p;
}

INT32 RoundDown(INT32 side) { return side >= 256 ? 256 : PowerOfTwoAtMost(side); }

// Counts the doublings between the two sides, positive for wide blocks and negative for tall ones:
// 256x64 has ratio 4 and gives 2, 64x256 gives -2, and a square gives 0. Both sides must be
// non-zero.
INT32 AspectCode(INT32 w, INT32 h) {
  INT32 code = 0;
  if (w >= h) {
    for (INT32 r = w / h; r > 1; r /= 2) code++;
    return code;
  }
  for (INT32 r = h / w; r > 1; r /= 2) code--;
  return code;
}

// Halves 2048 until it reaches the larger side and uses the number of steps as the index: 256
// takes three halvings and gives code 5. Sides below 8 share code 0 with 8 itself.
INT32 LodCode(INT32 larger) {
  INT32 halvings = 0;
  for (INT32 s = 2048; s > larger && halvings < 8; s /= 2) halvings++;
  return larger >= 8 ? gr_lods[halvings] : 0;
}

// A block of the mipmap's size and format, filled with empty pixels.
void MakeBlock(glmipmap_t *mipmap) {
  const INT32 bpp = FormatBytes(mipmap->format);
  const size_t bytes = static_cast<size_t>(blocksize) * bpp;
  // The mipmap's data field is registered as the block's owner, so the zone can clear it when the
  // block goes away. That is how NeedsBuilding later notices a purge, and why a mipmap must not
  // move in memory while it owns a block.
  auto *block = static_cast<UINT8 *>(Z_Malloc(bytes, ZT_HWTEXCACHE, &mipmap->data));
  switch (bpp) {
    case 1: std::memset(block, HWR_PATCHES_CHROMAKEY_COLORINDEX, bytes); break;
    case 2:
      // Two-byte pixels carry index and alpha, so a hole is marked by the zero alpha and not by
      // the index. One-byte pixels have no alpha and use the chroma key index instead.
      for (size_t i = 0; i < bytes; i += 2) block[i] = HWR_CHROMAKEY_EQUIVALENTCOLORINDEX, block[i + 1] = 0;
      break;
    default: std::memset(block, 0, bytes); break;
  }
}

// Writes one opaque pixel; holes are simply pixels never written after MakeBlock. Without a
// palette the index itself serves as a grey level, so index 80 becomes 80, 80, 80 in the three-
// and four-byte formats.
void WritePixel(UINT8 *dest, INT32 bpp, UINT8 texel) {
  const RGBA_t c = pLocalPalette ? pLocalPalette[texel] : RGBA_t{texel, texel, texel, 255};
  switch (bpp) {
    case 1: dest[0] = texel; break;
    case 2: dest[0] = texel, dest[1] = 255; break;
    case 3: dest[0] = c.red, dest[1] = c.green, dest[2] = c.blue; break;
    default: dest[0] = c.red, dest[1] = c.green, dest[2] = c.blue, dest[3] = 255; break;
  }
}

// Draws a checked patch into the block: the picture of texturewidth x
// textureheight (in which the patch sits at originx, originy) is scaled to
// blockwidth x blockheight pixels of a block whose rows are rowbytes long.
void DrawPatchInCache(glmipmap_t *mipmap, INT32 pblockwidth, INT32 pblockheight, INT64 rowbytes,
                      INT32 texturewidth, INT32 textureheight, INT32 originx, INT32 originy,
                      const PatchView &patch, INT32 bpp) {
  if (bpp < 1 || bpp > 4) I_Error("HWR_DrawPatchInCache: no drawer defined for this bpp (%d)\n", bpp);
  if (texturewidth <= 0 || textureheight <= 0 || pblockwidth <= 0 || pblockheight <= 0) return;
  auto *block = static_cast<UINT8 *>(mipmap->data);
  if (!block) return;

  // Steps are 16.16 fixed point, in picture pixels per block pixel. A texture 100 wide in a
  // 64-wide block steps by 102400, or 1.5625, so block column 2 reads patch column 3. The 64-bit
  // types keep the shifted products from overflowing.
  const INT64 xfracstep = (INT64{texturewidth} << 16) / pblockwidth;
  const INT64 yfracstep = (INT64{textureheight} << 16) / pblockheight;
  const INT64 scale_y = (INT64{pblockheight} << 16) / textureheight;

  const INT32 x1 = std::max(originx, 0);
  const INT32 x2 = static_cast<INT32>(std::min<INT64>(INT64{originx} + patch.width, texturewidth));
  if (x2 <= x1) return;
  // The visible span is scaled from picture to block columns. With a texture 100 wide and a block
  // 64 wide, a patch 50 wide at originx 50 gives ncols 32 and firstcol 32, the right half of the
  // block.
  const INT64 ncols = INT64{x2 - x1} * pblockwidth / texturewidth;
  if (ncols <= 0) return;
  const INT64 firstcol = INT64{x1} * pblockwidth / texturewidth;
  // A patch hanging over the left edge starts reading further in: originx -16 makes patch column
  // 16 the first one drawn.
  INT64 xfrac = originx < 0 ? INT64{-originx} << 16 : 0;

  const bool chromakey = (mipmap->flags & TEXF_CHROMAKEY) != 0;
  for (INT64 i = 0; i < ncols; i++, xfrac += xfracstep) {
    const INT64 blockcol = firstcol + i;
    const INT64 patchcol = xfrac >> 16;
    // Rounding of the steps could otherwise carry the last column past the patch or the block.
    if (patchcol >= patch.width || blockcol >= pblockwidth) break;
    ForEachPost(patch, static_cast<INT32>(patchcol), [&](INT32 top, const UINT8 *pixels, INT32 length) {
      // Adding 0x8000 rounds to the nearest row. For a height of 100 in 64 rows, a post at row 10
      // of length 20 lands at 6.4, so row 6, and covers 12.8, so 13 rows.
      INT64 position = ((INT64{top} + originy) * scale_y + 0x8000) >> 16;
      INT64 count = (INT64{length} * scale_y + 0x8000) >> 16;
      INT64 ofs = 0;
      // A post starting above the block loses its hidden rows and skips the same share of its
      // pixels. Unscaled, a start of -10 and a length of 20 leave 10 rows, read from pixel 10 on.
      if (position < 0) {
        count += position;
        ofs = -position * yfracstep;
        position = 0;
      }
      // The count can turn negative here when the post lies wholly below the block; the loop then
      // does not run.
      if (position + count > pblockheight) count = pblockheight - position;
      for (INT64 row = 0; row < count; row++, ofs += yfracstep) {
        const INT64 src = ofs >> 16;
        if (src >= length) break;
        UINT8 texel = pixels[src];
        if (chromakey && texel == HWR_PATCHES_CHROMAKEY_COLORINDEX)
          texel = HWR_CHROMAKEY_EQUIVALENTCOLORINDEX;
        else if (mipmap->colormap)
          texel = mipmap->colormap[texel];
        WritePixel(block + (position + row) * rowbytes + blockcol * bpp, bpp, texel);
      }
    });
  }
}

bool RoundingDown() { return cv_grrounddown.value != 0; }

// The part of the block a picture of w x h fills.
void DrawnArea(INT32 w, INT32 h, INT32 *outw, INT32 *outh) {
  // When rounding down, the picture is stretched over the whole block. Otherwise it keeps its size
  // in the top-left corner and max_s and max_t cut off the rest: 100x50 in a 128x64 block gives
  // 100/128 and 50/64, both 0.78125.
  if (RoundingDown()) {
    *outw = blockwidth, *outh = blockheight;
    return;
  }
  const INT32 cw = std::min(w, blockwidth), ch = std::min(h, blockheight);
  if (cv_groldcardcompatibility.value && (cw > 256 || ch > 256)) {
    *outw = blockwidth, *outh = blockheight;
    return;
  }
  *outw = cw, *outh = ch;
}

// Hands the block to the driver and lets the zone purge it.
void Upload(glmipmap_t *mipmap) {
  // The driver must have seen the pixels before the tag changes, because from then on the zone may
  // drop the block at any allocation. The data may already be null when only the driver's copy is
  // left.
  hwdriver.SetTexture(mipmap);
  if (mipmap->data) Z_ChangeTag(mipmap->data, ZT_HWTEXCACHE_UNLOCKED);
}

// A purged block alone is no reason to rebuild: while downloaded is non-zero the driver's own copy
// is enough.
bool NeedsBuilding(const glmipmap_t *mipmap) { return !mipmap->data && !mipmap->downloaded; }

// The patch lump of the record, read whole; null when it is not a lump.
void *ReadRecordLump(const glpatch_t *gpatch) {
  // The lump is read with a static tag, so it cannot be purged while it is being drawn from, and
  // the caller has to free it.
  if (!TestValidLump(gpatch->wadnum, gpatch->lumpnum)) return nullptr;
  return W_CacheLumpNumPwad(gpatch->wadnum, gpatch->lumpnum, ZT_STATIC);
}

// Fills the mipmap from a checked patch; false (nothing built) for a
// patch that does not hold together.
bool BuildPatch(const void *lump, glpatch_t *gpatch, glmipmap_t *mipmap, bool makebitmap) {
  // The size for the bounds checks comes from the zone's block header, so lump must be the start
  // of a zone allocation and not a pointer into the middle of one.
  const PatchView patch = ViewPatch(lump, Ptr2Memblock(const_cast<void *>(lump), "HWR_MakePatch")->realsize);
  if (!patch.AllColumnsSound()) {
    CONS_Debug(DBG_RENDER, "HWR_MakePatch: broken patch lump %s\n",
               W_CheckNameForNumPwad(gpatch->wadnum, gpatch->lumpnum));
    return false;
  }
  // A non-zero width means the size was settled before, either by an earlier build or by
  // HWR_GetMappedPatch copying it from the plain picture. The shared block size is restored from
  // it, since DrawnArea and MakeBlock read the globals and another picture may have set them
  // since.
  if (mipmap->width) {
    blockwidth = mipmap->width;
    blockheight = mipmap->height;
    blocksize = blockwidth * blockheight;
  } else {
    gpatch->width = static_cast<INT16>(patch.width);
    gpatch->height = static_cast<INT16>(patch.height);
    gpatch->leftoffset = static_cast<INT16>(patch.ReadS16(4));
    gpatch->topoffset = static_cast<INT16>(patch.ReadS16(6));
    if (!HWR_ResizeBlock(patch.width, patch.height, mipmap)) return false;
    mipmap->width = static_cast<UINT16>(blockwidth);
    mipmap->height = static_cast<UINT16>(blockheight);
    mipmap->flags = 0;
    mipmap->format = patchformat;
  }
  // Old pixels go before MakeBlock stores a new pointer in the same field; otherwise two zone
  // blocks would claim one owner.
  Z_Free(mipmap->data);
  INT32 neww, newh;
  DrawnArea(patch.width, patch.height, &neww, &newh);
  if (makebitmap) {
    MakeBlock(mipmap);
    const INT32 bpp = FormatBytes(mipmap->format);
    DrawPatchInCache(mipmap, neww, newh, INT64{blockwidth} * bpp, patch.width, patch.height, 0, 0, patch, bpp);
  }
  gpatch->max_s = static_cast<float>(neww) / blockwidth;
  gpatch->max_t = static_cast<float>(newh) / blockheight;
  return true;
}

}  // namespace

// Chooses the block size and leaves it in the globals together with the level-of-detail and aspect
// codes. On failure the globals keep the previous picture's values, so callers must stop when it
// returns false.
boolean HWR_ResizeBlock(INT32 originalwidth, INT32 originalheight, glmipmap_t *grMipmap) {
  INT32 w = originalwidth, h = originalheight;
  if (w < 1 || h < 1) {
    // Nothing to make a block of: the picture is left out.
    CONS_Alert(CONS_WARNING, "3D GenerateTexture : too small (%dx%d), not drawn\n", w, h);
    return false;
  }
  if (RoundingDown() || (cv_groldcardcompatibility.value && (w > 256 || h > 256))) {
    w = RoundDown(w);
    h = RoundDown(h);
  } else {
    const INT32 limit = cv_groldcardcompatibility.value ? 256 : 2048;
    w = PowerOfTwoAtLeast(w, limit);
    h = PowerOfTwoAtLeast(h, limit);
  }
  const INT32 larger = std::max(w, h);
  // Keeps the sides within a ratio of 8 by lengthening the short one: 320x10 first becomes 512x16,
  // then 512x64. The larger side does not change, so the value taken before still holds for
  // LodCode.
  if (w > 8 * h) h = w / 8;
  if (h > 8 * w) w = h / 8;
  grMipmap->lodsmall = grMipmap->lodlarge = LodCode(larger);
  grMipmap->aspect = AspectCode(w, h);
  blockwidth = w;
  blockheight = h;
  blocksize = w * h;
  return true;
}

// Finds or creates the record of a lump, and returns null only when the wad has no patch cache.
// The lump is not checked here, so a record may exist for a lump that cannot be read. A new record
// is all zeros, and its zero width marks it as never built.
glpatch_t *HWR_GetCachedGLPatchPwad(UINT16 wad, UINT16 lump) {
  if (wad >= numwadfiles || !wadfiles[wad] || !wadfiles[wad]->patchcache) return nullptr;
  aatree_t *tree = wadfiles[wad]->patchcache;
  auto *grpatch = static_cast<glpatch_t *>(M_AATreeGet(tree, lump));
  if (!grpatch) {
    grpatch = static_cast<glpatch_t *>(Z_Calloc(sizeof(glpatch_t), ZT_PATCHINFO, nullptr));
    grpatch->wadnum = wad;
    grpatch->lumpnum = lump;
    M_AATreeSet(tree, lump, grpatch);
  }
  return grpatch;
}

glpatch_t *HWR_GetCachedGLPatch(INT32 lumpnum) {
  return HWR_GetCachedGLPatchPwad(WADFILENUM(lumpnum), LUMPNUM(lumpnum));
}

// With a patch given, the caller keeps ownership of it. With null, the record's own lump is read
// and freed again. There is no result to test: a failed first build shows as a mipmap width still
// 0.
void HWR_MakePatch(const patch_t *patch, glpatch_t *grPatch, glmipmap_t *grMipmap, boolean makebitmap) {
  if (!grPatch || !grMipmap) return;
  if (patch) {
    BuildPatch(patch, grPatch, grMipmap, makebitmap);
    return;
  }
  // No lump given (a purged picture being rebuilt): read the record's own.
  void *lump = ReadRecordLump(grPatch);
  if (!lump) return;
  BuildPatch(lump, grPatch, grMipmap, makebitmap);
  Z_Free(lump);
}

void HWR_UnlockCachedPatch(glpatch_t *gpatch) {
  if (!gpatch) return;
  if (gpatch->mipmap.data) Z_ChangeTag(gpatch->mipmap.data, ZT_HWTEXCACHE_UNLOCKED);
}

void HWR_GetPatch(glpatch_t *gpatch) {
  if (!gpatch) return;
  if (NeedsBuilding(&gpatch->mipmap)) HWR_MakePatch(nullptr, gpatch, &gpatch->mipmap, true);
  Upload(&gpatch->mipmap);
}

void HWR_GetMappedPatch(glpatch_t *gpatch, const UINT8 *colormap) {
  if (!gpatch) return;
  // The start of colormaps stands for the unchanged colours, so that pointer needs no separate
  // copy.
  if (!colormap || colormap == colormaps) {
    HWR_GetPatch(gpatch);
    return;
  }
  glmipmap_t *grmip = &gpatch->mipmap;
  glmipmap_t *found = nullptr;
  // On a miss, grmip ends on the last link of the chain, which is where the new copy is appended.
  for (glmipmap_t *m = grmip->nextcolormap; m; m = m->nextcolormap) {
    if (std::memcmp(m->colormap, colormap, 256) == 0) {
      found = m;
      break;
    }
    grmip = m;
  }
  if (!found) {
    auto *copy = static_cast<MappedCopy *>(std::calloc(1, sizeof(MappedCopy)));
    if (!copy) I_Error("%s: Out of memory", "HWR_GetMappedPatch");
    std::memcpy(copy->colormap, colormap, 256);
    // Points into the copy's own storage, so the colours live exactly as long as the mipmap and do
    // not depend on the caller's table.
    copy->mipmap.colormap = copy->colormap;
    grmip->nextcolormap = &copy->mipmap;
    found = &copy->mipmap;
  }
  if (NeedsBuilding(found)) {
    // The copy shares the plain picture's size and offsets.
    if (!gpatch->mipmap.width) HWR_MakePatch(nullptr, gpatch, &gpatch->mipmap, false);
    // These fields come from the plain picture so that BuildPatch takes its known-size branch and
    // both versions get the same block. If the plain picture is broken its width stays 0 and no
    // pixels are drawn for the copy.
    found->width = gpatch->mipmap.width;
    found->height = gpatch->mipmap.height;
    found->format = gpatch->mipmap.format;
    found->lodsmall = gpatch->mipmap.lodsmall;
    found->lodlarge = gpatch->mipmap.lodlarge;
    found->aspect = gpatch->mipmap.aspect;
    if (found->width) HWR_MakePatch(nullptr, gpatch, found, true);
  }
  Upload(found);
}

boolean HWR_GetFlat(INT32 flatlumpnum) {
  glpatch_t *grpatch = flatlumpnum == LUMPERROR ? nullptr : HWR_GetCachedGLPatch(flatlumpnum);
  if (!grpatch) {
    hwdriver.SetTexture(nullptr);
    return false;
  }
  glmipmap_t *grmip = &grpatch->mipmap;
  if (NeedsBuilding(grmip)) {
    const size_t length = W_LumpLength(flatlumpnum);
    const INT32 size = V_FlatSize(length);
    const size_t bytes = static_cast<size_t>(size) * size;
    // A flat shorter than its square has nothing to fill the rest with.
    if (length < bytes) {
      CONS_Debug(DBG_RENDER, "HWR_GetFlat: flat %s is too short\n", W_CheckNameForNum(flatlumpnum));
      hwdriver.SetTexture(nullptr);
      return false;
    }
    grmip->lodsmall = grmip->lodlarge = 6;
    grmip->aspect = 0;
    grmip->format = GLFMT_PALETTE;
    grmip->flags = TEXF_WRAP_S | TEXF_WRAP_T | TEXF_CHROMAKEY;
    grmip->width = grmip->height = static_cast<UINT16>(size);
    // Allocates the whole lump length and not just the square, because W_ReadLump fills the block
    // directly. The raw indices bypass DrawPatchInCache, so index 247 in a flat stays a
    // transparent pixel.
    auto *block = static_cast<UINT8 *>(Z_Malloc(length, ZT_HWTEXCACHE, &grmip->data));
    W_ReadLump(flatlumpnum, block);
  }
  Upload(grmip);
  return true;
}

glpatch_t *HWR_GetPic(INT32 lumpnum) {
  glpatch_t *grpatch = HWR_GetCachedGLPatch(lumpnum);
  if (!grpatch) return nullptr;
  glmipmap_t *grmip = &grpatch->mipmap;
  if (NeedsBuilding(grmip)) {
    const size_t length = W_LumpLength(lumpnum);
    if (length < 8) return nullptr;
    auto *pic = static_cast<const UINT8 *>(W_CacheLumpNum(lumpnum, ZT_LOCKEDCACHE));
    if (!pic) return nullptr;
    // The header holds the width in bytes 0 and 1, the mode in byte 3 and the height in bytes 4
    // and 5; pixels start at byte 8. A mode 0 picture of 320x200 therefore needs at least 64008
    // bytes.
    const INT32 width = M_ReadS16(pic);
    const INT32 mode = pic[3];
    const INT32 height = M_ReadS16(pic + 4);
    // Mode 0 holds palette indices and is converted to the current texture format. The other
    // accepted modes already have the layout of their format and are copied byte for byte.
    const INT32 format = mode == 0 ? textureformat : mode < 5 ? picmode2GR[mode] : 0;
    const INT32 srcbpp = mode == 0 ? 1 : FormatBytes(format);
    if (format == 0 || srcbpp == 0) {
      CONS_Alert(CONS_WARNING, "Picture %s: mode %d is not supported\n", W_CheckNameForNum(lumpnum), mode);
      return nullptr;
    }
    if (width <= 0 || height <= 0 ||
        length - 8 < static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(srcbpp)) {
      CONS_Debug(DBG_RENDER, "HWR_GetPic: picture %s is broken\n", W_CheckNameForNum(lumpnum));
      return nullptr;
    }
    if (!HWR_ResizeBlock(width, height, grmip)) return nullptr;
    grpatch->width = static_cast<INT16>(width);
    grpatch->height = static_cast<INT16>(height);
    grpatch->leftoffset = grpatch->topoffset = 0;
    grmip->width = static_cast<UINT16>(blockwidth);
    grmip->height = static_cast<UINT16>(blockheight);
    grmip->format = format;
    const INT32 bpp = FormatBytes(format);
    MakeBlock(grmip);
    auto *block = static_cast<UINT8 *>(grmip->data);
    const UINT8 *pixels = pic + 8;
    INT32 neww = blockwidth, newh = blockheight;
    // Only an exact fit in size and pixel width can be copied in one go; in other cases the rows
    // of the block differ from those of the lump.
    if (blockwidth == width && blockheight == height && srcbpp == bpp) {
      std::memcpy(block, pixels, static_cast<size_t>(width) * height * bpp);
    } else {
      DrawnArea(width, height, &neww, &newh);
      const INT64 stepx = (INT64{width} << 16) / neww, stepy = (INT64{height} << 16) / newh;
      for (INT32 i = 0; i < newh; i++) {
        const INT64 srow = std::min<INT64>((i * stepy) >> 16, height - 1);
        for (INT32 j = 0; j < neww; j++) {
          // The rounding can step one past the edge when a picture is enlarged. A width of 10
          // stretched to 32 gives 10.19 for column 31, which the limit brings back to 9.
          const INT64 scol = std::min<INT64>((j * stepx + 0x8000) >> 16, width - 1);
          const UINT8 *src = pixels + (srow * width + scol) * srcbpp;
          UINT8 *dest = block + (INT64{i} * blockwidth + j) * bpp;
          if (mode == 0)
            WritePixel(dest, bpp, src[0]);
          else
            std::memcpy(dest, src, srcbpp);
        }
      }
    }
    // The lump may be purged only now, after its last pixel has been read.
    Z_ChangeTag(const_cast<UINT8 *>(pic), ZT_PURGABLE);
    grmip->flags = 0;
    grpatch->max_s = static_cast<float>(neww) / blockwidth;
    grpatch->max_t = static_cast<float>(newh) / blockheight;
  }
  Upload(grmip);
  return grpatch;
}

// ---- Wall textures ----

namespace {

bool IsSkyTexture(const texture_t *tex) {
  return std::strncmp(tex->name, "SKY", 3) == 0 && (tex->name[4] == '\0' || tex->name[5] == '\0');
}

// Makes room for texture numbers up to count - 1. The records are owner
// slots of their blocks and the driver's list points at them, so both let
// go before the array moves.
void GrowTextureRecords(size_t count) {
  if (count <= gr_numtextures) return;
  if (hwdriver.ClearMipMapCache) hwdriver.ClearMipMapCache();
  for (size_t i = 0; i < gr_numtextures; i++) Z_Free(gr_textures[i].mipmap.data);
  auto *grown = static_cast<gltexture_t *>(std::realloc(gr_textures, count * sizeof(gltexture_t)));
  if (!grown) I_Error("3D can't alloc gr_textures");
  // Clears the old records as well as the new ones: their blocks and driver copies are gone, so
  // each texture is rebuilt at its next use.
  std::memset(grown, 0, count * sizeof(gltexture_t));
  gr_textures = grown;
  gr_numtextures = count;
}

void BuildTexture(INT32 texnum, gltexture_t *grtex) {
  const texture_t *texture = textures[texnum];
  glmipmap_t *grmip = &grtex->mipmap;
  const bool sky = IsSkyTexture(texture);
  // Skies get no chroma key, so index 247 in them stays an ordinary colour.
  grmip->flags = sky ? (TEXF_WRAP_S | TEXF_WRAP_T) : (TEXF_WRAP_S | TEXF_WRAP_T | TEXF_CHROMAKEY);
  if (!HWR_ResizeBlock(texture->width, texture->height, grmip)) return;
  grmip->width = static_cast<UINT16>(blockwidth);
  grmip->height = static_cast<UINT16>(blockheight);
  grmip->format = textureformat;
  MakeBlock(grmip);
  const INT32 bpp = FormatBytes(grmip->format);
  auto *block = static_cast<UINT8 *>(grmip->data);
  // An RGBA sky starts out opaque, so places its patches leave bare show a solid colour and the
  // scan below finds no holes.
  if (sky && bpp == 4) {
    const RGBA_t c = pLocalPalette ? pLocalPalette[HWR_CHROMAKEY_EQUIVALENTCOLORINDEX] : RGBA_t{0, 0, 0, 255};
    for (INT32 i = 0; i < blocksize; i++) {
      UINT8 *p = block + static_cast<size_t>(i) * 4;
      p[0] = c.red, p[1] = c.green, p[2] = c.blue, p[3] = 255;
    }
  }
  for (INT32 i = 0; i < texture->patchcount; i++) {
    const texpatch_t &tp = texture->patches[i];
    if (!TestValidLump(tp.wad, tp.lump)) continue;
    // The locked tag keeps the lump in place while it is drawn. Patches go in list order, so later
    // ones cover earlier ones, and unsound ones are skipped without giving up the texture.
    void *lump = W_CacheLumpNumPwad(tp.wad, tp.lump, ZT_LOCKEDCACHE);
    const PatchView patch = ViewPatch(lump, W_LumpLengthPwad(tp.wad, tp.lump));
    if (patch.AllColumnsSound())
      DrawPatchInCache(grmip, blockwidth, blockheight, INT64{blockwidth} * bpp, texture->width, texture->height,
                       tp.originx, tp.originy, patch, bpp);
    Z_ChangeTag(lump, ZT_PURGABLE);
  }
  if (bpp == 4) {
    for (INT32 i = 0; i < blocksize; i++) {
      if (block[static_cast<size_t>(i) * 4 + 3] == 0) {
        grmip->flags |= TEXF_HOLES;
        break;
      }
    }
  }
  // Turns a fixed-point map distance into a texture coordinate, using the texture's own size and
  // not the block's, since the picture fills the whole block. For a width of 64, a distance of
  // 32.0 (2097152) gives 0.5.
  grtex->scaleX = 1.0f / (texture->width * 65536.0f);
  grtex->scaleY = 1.0f / (texture->height * 65536.0f);
}

}  // namespace

// The returned record stays valid only until the array grows or is freed, so it must not be kept
// across a call with a higher texture number. Growth goes straight to numtextures, so a batch of
// added textures costs one move.
gltexture_t *HWR_GetTexture(INT32 tex) {
  if (tex < 0 || tex >= numtextures || !textures || !textures[tex]) {
    hwdriver.SetTexture(nullptr);
    return nullptr;
  }
  // A file added during a level brings texture numbers the level's cache
  // was not made for.
  if (static_cast<size_t>(tex) >= gr_numtextures) GrowTextureRecords(static_cast<size_t>(numtextures));
  gltexture_t *grtex = &gr_textures[tex];
  if (NeedsBuilding(&grtex->mipmap)) BuildTexture(tex, grtex);
  Upload(&grtex->mipmap);
  return grtex;
}

// ---- Life cycle ----

void HWR_InitTextureCache() {
  // Drops the pointer without freeing, so this belongs before any records exist;
  // HWR_FreeTextureCache is the one that releases them.
  gr_textures = nullptr;
  gr_numtextures = 0;
}

namespace {

// Has the form M_AATreeIterate calls. It frees the copies and their pixels but leaves the plain
// picture alone. The next link is read before its holder is freed.
void FreeMipmapColormap(INT32, void *value) {
  auto *patch = static_cast<glpatch_t *>(value);
  if (!patch) return;
  glmipmap_t *next = patch->mipmap.nextcolormap;
  patch->mipmap.nextcolormap = nullptr;
  while (next) {
    glmipmap_t *m = next;
    next = m->nextcolormap;
    Z_Free(m->data);
    std::free(reinterpret_cast<MappedCopy *>(m));
  }
}

}  // namespace

void HWR_FreePatchColormaps(glpatch_t *patch) { FreeMipmapColormap(0, patch); }

// The order matters. The driver lets go of its list first, then the zone blocks are freed while
// the records that own them still exist, and only then are the colormapped copies and the texture
// array released. The patch records themselves stay in their trees.
void HWR_FreeTextureCache() {
  if (hwdriver.ClearMipMapCache) hwdriver.ClearMipMapCache();
  Z_FreeTags(ZT_HWTEXCACHE, ZT_HWTEXCACHE);
  Z_FreeTags(ZT_HWTEXCACHE_UNLOCKED, ZT_HWTEXCACHE_UNLOCKED);
  for (UINT16 i = 0; i < numwadfiles; i++)
    if (wadfiles[i] && wadfiles[i]->patchcache) M_AATreeIterate(wadfiles[i]->patchcache, FreeMipmapColormap);
  std::free(gr_textures);
  gr_textures = nullptr;
  gr_numtextures = 0;
}

void HWR_PrepLevelCache(size_t pnumtextures) {
  HWR_FreeTextureCache();
  // Asks for at least one record, because calloc may answer null for a size of zero and that would
  // be taken for running out of memory.
  gr_textures = static_cast<gltexture_t *>(std::calloc(pnumtextures ? pnumtextures : 1, sizeof(gltexture_t)));
  if (!gr_textures) I_Error("3D can't alloc gr_textures");
  gr_numtextures = pnumtextures;
}

void HWR_LoadTextures(size_t pnumtextures) { HWR_PrepLevelCache(pnumtextures); }

void HWR_SetPalette(RGBA_t *palette) {
  RGBA_t gamma;
  gamma.red = static_cast<UINT8>(cv_grgammared.value);
  gamma.green = static_cast<UINT8>(cv_grgammagreen.value);
  gamma.blue = static_cast<UINT8>(cv_grgammablue.value);
  gamma.alpha = 127;
  if (hwdriver.SetPalette) hwdriver.SetPalette(palette, &gamma);
  // RGBA blocks hold palette colours: they are made again.
  if (patchformat == GLFMT_RGBA || textureformat == GLFMT_RGBA) {
    // Either format being RGBA frees the blocks of both kinds. When neither is, the blocks hold
    // indices, which a new palette does not change.
    Z_FreeTags(ZT_HWTEXCACHE, ZT_HWTEXCACHE);
    Z_FreeTags(ZT_HWTEXCACHE_UNLOCKED, ZT_HWTEXCACHE_UNLOCKED);
  }
}
