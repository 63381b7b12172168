// The OpenGL texture and patch cache on a driver that only counts: block
// sizes, broken pictures that must draw nothing, purged pictures that are
// rebuilt, colormapped copies and wall texture records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "cvar.h"
#include "i_driver.h"
#include "i_video.h"
#include "picture_lumps.h"
#include "r_data.h"
#include "r_main.h"
#include "screen.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

using Bytes = std::vector<UINT8>;

// ---- A driver that keeps count ----

struct Counts {
  int textures = 0;   // SetTexture calls
  int uploads = 0;    // pictures given a name
  int polygons = 0;   // DrawPolygon calls
  // Counted up before use, so the first name handed out is 1 and 0 is left to mean "not on the
  // card".
  UINT32 names = 0;
  // Bare pointers, not owned. NullClearMipMapCache writes through them, so the mipmaps listed here
  // must still exist when it runs.
  std::vector<glmipmap_t *> onCard;
  glmipmap_t *last = nullptr;
};
Counts counts;

// A null mipmap counts as a call and nothing more. An upload needs pixels and no name yet, so a
// picture that was built empty keeps downloaded at 0, which the broken-patch test relies on.
void NullSetTexture(glmipmap_t *m) {
  counts.textures++;
  counts.last = m;
  if (m && !m->downloaded && m->data) {
    m->downloaded = ++counts.names;
    counts.uploads++;
    counts.onCard.push_back(m);
  }
}
// Taking the names away makes the next NullSetTexture on the same mipmap count a fresh upload. The
// name counter itself runs on, so a name is not handed out twice within a test.
void NullClearMipMapCache() {
  for (glmipmap_t *m : counts.onCard) m->downloaded = 0;
  counts.onCard.clear();
}
void NullDrawPolygon(const glsurface_t *, const glvertex_t *, UINT32, UINT32) { counts.polygons++; }
void NullSetPalette(const RGBA_t *, const RGBA_t *) { NullClearMipMapCache(); }
INT32 NullGetTextureUsed() { return 0; }

// ---- Pictures ----

using picturelumps::Pic;
Bytes Patch(INT32 width, INT32 height, UINT8 colour, INT32 leftoffset = 0, INT32 topoffset = 0) {
  return picturelumps::SolidPatch(width, height, colour, leftoffset, topoffset);
}

// The hostile patches: each must build nothing and draw nothing.
struct Hostile {
  const char *name;
  Bytes lump;
};
std::vector<Hostile> HostilePatches() {
  std::vector<Hostile> list;
  list.push_back({"ZEROHIGH", Patch(4, 0, 1)});
  Bytes negative = Patch(4, 4, 1);
  // The width is stored low byte first: 0xFFFC read as a signed 16-bit number is -4.
  negative[0] = 0xFC, negative[1] = 0xFF;  // width -4
  list.push_back({"NEGWIDE", negative});
  Bytes badcolumn = Patch(4, 4, 1);
  // The column offsets start at byte 8 and take four bytes each, so byte 12 is where column 1's
  // offset begins. Its low half becomes 0xFFF0, or 65520, far beyond this small lump.
  badcolumn[8 + 4] = 0xF0, badcolumn[8 + 5] = 0xFF;  // column 1 far past the end
  list.push_back({"BADCOL", badcolumn});
  Bytes longpost = Patch(4, 4, 1);
  // The header and the column table stay whole, so only a check of the post itself against the
  // lump's end can notice the cut.
  longpost.resize(longpost.size() - 4);  // the last post runs past the end
  list.push_back({"LONGPOST", longpost});
  // Three bytes end in the middle of the height field, before the eight-byte header is complete.
  list.push_back({"SHORTHDR", Bytes{4, 0, 4}});
  return list;
}

// The pictures, in a lump file loaded once for the whole program.
class PicturesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    w.add("BIG", Patch(320, 200, 5, 160, 100));
    w.add("THIN", Patch(2, 64, 6));
    for (const Hostile &h : HostilePatches()) w.add(h.name, h.lump);
    w.add("FLAT", Bytes(4096, 7));
    w.add("SHORTFLT", Bytes(100, 7));
    w.add("PIC", Pic(10, 10, 0, 100));
    // Ten by ten pixels of one byte need 100 bytes, so this picture is one short.
    w.add("PICSHORT", Pic(10, 10, 0, 99));
    w.add("PICNEG", Pic(-10, 10, 0, 100));
    // Modes 1, 3 and 5 carry the same 400 bytes as the RGBA picture below, so a lack of data
    // cannot be the reason they are refused.
    w.add("PICMODE1", Pic(10, 10, 1, 400));
    w.add("PICMODE3", Pic(10, 10, 3, 400));
    w.add("PICMODE5", Pic(10, 10, 5, 400));
    w.add("PICRGBA", Pic(10, 10, 4, 400));
    // The process number keeps two runs at the same time from writing over each other's file.
    path_ = "/tmp/test_opengl_cache_" + std::to_string(getpid()) + ".wad";
    ASSERT_TRUE(w.write(path_));
    ASSERT_NE(W_LoadWadFile(path_.c_str()), LUMP_ABSENT);
  }
  // The cache is freed while the lump file is still open, and the file is deleted only after
  // W_Shutdown.
  void TearDown() override {
    HWR_FreeTextureCache();
    W_Shutdown();
    unlink(path_.c_str());
    rendermode = render_soft;
  }

 private:
  std::string path_;
};
// GoogleTest takes ownership of the environment and deletes it. Registering it in a static
// initialiser puts it in place before the tests run.
const auto *const env = ::testing::AddGlobalTestEnvironment(new PicturesEnvironment);

class GLCache : public ::testing::Test {
 protected:
  void SetUp() override {
    rendermode = render_opengl;
    // Every driver entry is null after this line except those set below, so code under test that
    // calls another entry needs a counting function for it here first.
    hwdriver = hwdriver_t{};
    hwdriver.SetTexture = NullSetTexture;
    hwdriver.ClearMipMapCache = NullClearMipMapCache;
    hwdriver.DrawPolygon = NullDrawPolygon;
    hwdriver.SetPalette = NullSetPalette;
    hwdriver.GetTextureUsed = NullGetTextureUsed;
    // Emptied before the cache is freed below, since the list can still name mipmaps of the
    // previous test and a clear would write through them.
    counts = Counts{};
    vid.width = 320;
    vid.height = 200;
    vid.fdupx = vid.fdupy = FRACUNIT;
    textureformat = patchformat = GLFMT_RGBA;
    cv_grrounddown.value = 0;
    HWR_FreeTextureCache();
  }
  void TearDown() override {
    HWR_FreeTextureCache();
    cv_grrounddown.value = 0;
  }
  // The cast depends on the render mode chosen in SetUp, under which the lump cache hands out
  // glpatch_t records.
  static glpatch_t *Cached(const char *name, INT32 tag = ZT_HUDGFX) {
    return static_cast<glpatch_t *>(W_CachePatchNum(W_GetNumForName(name), tag));
  }
};

TEST_F(GLCache, BlockSizesFollowTheRoundingSettings) {
  struct Case {
    INT32 w, h;
    bool rounddown;
    INT32 bw, bh;
  };
  // Each side becomes a power of two, up or down by the setting, and is capped at 2048. The
  // shorter side is then raised until the ratio is at most 8 to 1: 3000 x 8 gives 2048 wide and
  // 2048 / 8 = 256 high, and 2 x 64 gives 64 / 8 = 8 wide.
  const Case cases[] = {
      {320, 200, false, 512, 256}, {320, 200, true, 256, 128}, {2, 64, false, 8, 64},   {64, 2, false, 64, 8},
      {64, 64, false, 64, 64},     {1, 1, false, 1, 1},        {3000, 8, false, 2048, 256}, {300, 100, true, 256, 64},
  };
  for (const Case &c : cases) {
    cv_grrounddown.value = c.rounddown;
    glmipmap_t m{};
    ASSERT_TRUE(HWR_ResizeBlock(c.w, c.h, &m)) << c.w << "x" << c.h;
    // The block sizes are globals that the next HWR_ResizeBlock call sets again, so they are read
    // straight after each call.
    EXPECT_EQ(blockwidth, c.bw) << c.w << "x" << c.h << " rounddown " << c.rounddown;
    EXPECT_EQ(blockheight, c.bh) << c.w << "x" << c.h << " rounddown " << c.rounddown;
    // Counted in pixels, not bytes: 512 x 256 is 131072, without a factor of four for RGBA.
    EXPECT_EQ(blocksize, c.bw * c.bh);
  }
  cv_grrounddown.value = 0;
  glmipmap_t m{};
  ASSERT_TRUE(HWR_ResizeBlock(320, 200, &m));
  EXPECT_EQ(m.lodlarge, 6);  // 2048 halved twice is the larger side, 512
  EXPECT_EQ(m.aspect, 1);    // twice as wide as high
  cv_grrounddown.value = 1;
  EXPECT_FALSE(HWR_ResizeBlock(0, 16, &m)) << "a picture without a side is left out, not fatal";
}

TEST_F(GLCache, PatchesKeepTheUsedShareOfTheirBlock) {
  glpatch_t *big = Cached("BIG");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width, 320);
  EXPECT_EQ(big->height, 200);
  EXPECT_EQ(big->leftoffset, 160);
  EXPECT_EQ(big->mipmap.width, 512);
  EXPECT_EQ(big->mipmap.height, 256);
  // The used share is picture over block: 320 / 512 = 0.625 across and 200 / 256 = 0.78125 down.
  EXPECT_FLOAT_EQ(big->max_s, 0.625f);
  EXPECT_FLOAT_EQ(big->max_t, 0.78125f);
  EXPECT_EQ(big->mipmap.format, GLFMT_RGBA);
  const auto *rgba = static_cast<const UINT8 *>(big->mipmap.data);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba[3], 255) << "a drawn pixel is opaque";
  // Column 400 of row 10 lies right of the 320 picture columns but inside the 512 of the block.
  // Four bytes make a pixel, and the fourth is its alpha.
  EXPECT_EQ(rgba[(10 * 512 + 400) * 4 + 3], 0) << "the block outside the picture is empty";

  glpatch_t *thin = Cached("THIN");
  EXPECT_EQ(thin->mipmap.width, 8) << "the aspect limit widens the block";
  EXPECT_EQ(thin->mipmap.height, 64);
  EXPECT_FLOAT_EQ(thin->max_s, 0.25f) << "the patch sits in the left quarter";
  EXPECT_FLOAT_EQ(thin->max_t, 1.0f);

  // Rounded down, the whole 256 x 128 block holds the picture scaled down.
  HWR_FreeTextureCache();
  cv_grrounddown.value = 1;
  glpatch_t *fresh = HWR_GetCachedGLPatch(W_GetNumForName("BIG"));
  // The pixels are freed before the mipmap is zeroed, because zeroing drops this pointer to them.
  // The empty mipmap then has to be filled by HWR_MakePatch under the new rounding setting.
  Z_Free(fresh->mipmap.data);
  fresh->mipmap = glmipmap_t{};
  HWR_MakePatch(nullptr, fresh, &fresh->mipmap, true);
  EXPECT_EQ(fresh->mipmap.width, 256);
  EXPECT_EQ(fresh->mipmap.height, 128);
  EXPECT_FLOAT_EQ(fresh->max_s, 1.0f);
  EXPECT_FLOAT_EQ(fresh->max_t, 1.0f);
  const auto *scaled = static_cast<const UINT8 *>(fresh->mipmap.data);
  ASSERT_NE(scaled, nullptr);
  // This is the bottom right corner, which is opaque only if the picture was scaled to fill the
  // block instead of being cut off or padded.
  EXPECT_EQ(scaled[(127 * 256 + 255) * 4 + 3], 255) << "the last pixel of the block is picture";
}

TEST_F(GLCache, BrokenPatchesPicsAndFlatsDrawNothing) {
  for (const Hostile &h : HostilePatches()) {
    counts.polygons = 0;
    glpatch_t *patch = Cached(h.name);
    // A broken lump still yields a record, only one without pixels, so callers get a valid pointer
    // and the drawing functions have to check the data.
    ASSERT_NE(patch, nullptr) << h.name;
    EXPECT_EQ(patch->mipmap.data, nullptr) << h.name;
    HWR_DrawFixedPatch(patch, 0, 0, FRACUNIT, 0, nullptr);
    HWR_DrawCroppedPatch(patch, 0, 0, FRACUNIT, 0, 0, 0, 4, 4);
    EXPECT_EQ(counts.polygons, 0) << h.name;
    EXPECT_EQ(patch->mipmap.downloaded, 0u) << h.name;
  }
  for (const char *name : {"PICSHORT", "PICNEG", "PICMODE1", "PICMODE3", "PICMODE5"}) {
    counts.polygons = 0;
    HWR_DrawPic(0, 0, W_GetNumForName(name));
    EXPECT_EQ(counts.polygons, 0) << name;
  }
  counts.polygons = 0;
  HWR_DrawFlatFill(0, 0, 64, 64, W_GetNumForName("SHORTFLT"));
  EXPECT_EQ(counts.polygons, 0) << "a flat shorter than its square";

  // The sound ones draw.
  HWR_DrawPic(0, 0, W_GetNumForName("PIC"));
  HWR_DrawPic(0, 0, W_GetNumForName("PICRGBA"));
  HWR_DrawFlatFill(0, 0, 64, 64, W_GetNumForName("FLAT"));
  // One polygon for each of the three calls, counted from the zero checked just above.
  EXPECT_EQ(counts.polygons, 3);
  const glpatch_t *flat = HWR_GetCachedGLPatch(W_GetNumForName("FLAT"));
  EXPECT_EQ(flat->mipmap.width, 64) << "a 4096-byte flat is 64 x 64";
  EXPECT_EQ(flat->mipmap.height, 64);
  EXPECT_EQ(flat->mipmap.flags, TEXF_WRAP_S | TEXF_WRAP_T | TEXF_CHROMAKEY);
  const glpatch_t *rgba = HWR_GetCachedGLPatch(W_GetNumForName("PICRGBA"));
  EXPECT_EQ(rgba->mipmap.format, GLFMT_RGBA);
  // Ten pixels rounded up to a power of two.
  EXPECT_EQ(rgba->mipmap.width, 16);
}

TEST_F(GLCache, APurgedPictureIsRebuiltFromItsLump) {
  glpatch_t *patch = Cached("THIN");
  HWR_GetPatch(patch);
  ASSERT_NE(patch->mipmap.data, nullptr);
  EXPECT_EQ(counts.uploads, 1);
  // Memory runs out and the driver drops its textures.
  Z_FreeTags(ZT_PURGABLE, INT32_MAX);
  // Purging takes only the pixels. The name has to go as well, or NullSetTexture would see the
  // mipmap as still on the card and count no second upload.
  NullClearMipMapCache();
  EXPECT_EQ(patch->mipmap.data, nullptr);

  // Both ways back make the picture again from the lump.
  HWR_GetPatch(patch);
  ASSERT_NE(patch->mipmap.data, nullptr);
  EXPECT_EQ(counts.uploads, 2);
  Z_FreeTags(ZT_PURGABLE, INT32_MAX);
  NullClearMipMapCache();
  EXPECT_EQ(Cached("THIN"), patch) << "one record per lump";
  EXPECT_NE(patch->mipmap.data, nullptr);
  EXPECT_EQ(patch->mipmap.width, 8);

  // Unlocked, the record stays where the file's tree points at it.
  HWR_UnlockCachedPatch(patch);
  EXPECT_EQ(Ptr2Memblock(patch, "test")->tag, ZT_PATCHINFO);
  EXPECT_EQ(Ptr2Memblock(patch->mipmap.data, "test")->tag, ZT_HWTEXCACHE_UNLOCKED);
}

TEST_F(GLCache, ColormappedCopiesAreMatchedByTheirColours) {
  glpatch_t *patch = Cached("THIN");
  std::vector<UINT8> first(256), same(256), other(256);
  // The tables differ in nearly every entry, and other[10] is 10 / 2 = 5, the value looked up in
  // the second copy below.
  for (int i = 0; i < 256; i++) first[i] = same[i] = static_cast<UINT8>(255 - i), other[i] = static_cast<UINT8>(i / 2);
  HWR_GetMappedPatch(patch, first.data());
  glmipmap_t *copy = patch->mipmap.nextcolormap;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->colormap, first.data()) << "the copy keeps colours of its own";
  // A table freed and made again elsewhere with the same colours finds it.
  first.assign(256, 0);
  // The first table now holds only zeros, so a match can come only from colours stored in the
  // copy, not from the caller's pointer or its present contents.
  HWR_GetMappedPatch(patch, same.data());
  EXPECT_EQ(patch->mipmap.nextcolormap, copy);
  EXPECT_EQ(copy->nextcolormap, nullptr);
  // New colours add a second copy behind the first, so the chain hangs from the patch in the order
  // the colormaps were first used.
  HWR_GetMappedPatch(patch, other.data());
  ASSERT_NE(copy->nextcolormap, nullptr);
  EXPECT_EQ(copy->nextcolormap->colormap[10], 5);
  EXPECT_EQ(copy->width, 8);
  ASSERT_NE(copy->data, nullptr);
}

// A texture table of its own: texture 0 (and 1, once the table grows) is
// two patches with a gap between them.
class GLTextures : public GLCache {
 protected:
  void SetUp() override {
    GLCache::SetUp();
    saved_ = textures;
    savedcount_ = numtextures;
    const UINT16 wad = WADFILENUM(W_GetNumForName("THIN"));
    // THIN is 2 pixels wide, so the patches cover columns 0 to 1 and 10 to 11 of 16, and the other
    // twelve columns stay open.
    gapped_ = MakeTexture("GAPPED", 16, 64, {{0, 0, wad, LUMPNUM(W_GetNumForName("THIN"))},
                                            {10, 0, wad, LUMPNUM(W_GetNumForName("THIN"))}});
    table_[0] = gapped_;
    // Filled from the start but out of reach until a test raises numtextures to 2.
    table_[1] = gapped_;
    textures = table_;
    numtextures = 1;
  }
  void TearDown() override {
    // The globals go back first, so nothing in the base teardown can follow textures into the
    // freed record.
    textures = saved_;
    numtextures = savedcount_;
    Z_Free(gapped_);
    GLCache::TearDown();
  }
  // The record has room for one patch built in, so the allocation adds one less than the number
  // given. At least one patch is needed, as the subtraction would wrap on an empty list.
  static texture_t *MakeTexture(const char *name, INT16 w, INT16 h, std::vector<texpatch_t> patches) {
    auto *t = static_cast<texture_t *>(
        Z_Calloc(sizeof(texture_t) + sizeof(texpatch_t) * (patches.size() - 1), ZT_STATIC, nullptr));
    // Copies at most eight characters and adds no closing zero when the name uses all eight.
    std::strncpy(t->name, name, 8);
    t->width = w;
    t->height = h;
    t->patchcount = static_cast<INT16>(patches.size());
    for (size_t i = 0; i < patches.size(); i++) t->patches[i] = patches[i];
    return t;
  }
  texture_t *table_[2] = {};
  texture_t *gapped_ = nullptr;
  texture_t **saved_ = nullptr;
  INT32 savedcount_ = 0;
};

TEST_F(GLTextures, GapsLeaveHolesAndNewTextureNumbersGrowTheRecords) {
  HWR_PrepLevelCache(1);
  gltexture_t *tex = HWR_GetTexture(0);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->mipmap.width, 16);
  EXPECT_TRUE(tex->mipmap.flags & TEXF_HOLES);
  EXPECT_TRUE(tex->mipmap.flags & TEXF_CHROMAKEY);
  // Turns a fixed-point distance into a share of the texture: 16 units are 16 x 65536, which gives
  // exactly 1.
  EXPECT_FLOAT_EQ(tex->scaleX, 1.0f / (16 * 65536.0f));

  // A file added mid-level brings texture 1.
  numtextures = 2;
  gltexture_t *added = HWR_GetTexture(1);
  ASSERT_NE(added, nullptr);
  // The records were prepared for one texture, so asking for number 1 had to enlarge them to the
  // new numtextures.
  EXPECT_EQ(gr_numtextures, 2u);
  EXPECT_NE(added->mipmap.data, nullptr);
  EXPECT_EQ(HWR_GetTexture(2), nullptr) << "past the table: nothing";
  EXPECT_EQ(HWR_GetTexture(-1), nullptr);
}

}  // namespace
