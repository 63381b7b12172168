// Wall textures: the texture table built from every loaded file, composing
// a texture's columns on first use, flats by name, the texture name cache
// and the level precache.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <strings.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "d_main.h"
#include "g_demo.h"
#include "g_game.h"
#include "i_system.h"
#include "i_video.h"
#include "kdf_main.h"
#include "m_bytes.h"
#include "m_misc.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_patch.h"
#include "r_state.h"
#include "r_things.h"
#include "w_wad.h"
#include "z_zone.h"

INT32 numtextures = 0;
texture_t **textures = nullptr;
UINT32 **texturecolumnofs = nullptr;
UINT8 **texturecache = nullptr;
INT32 *texturewidthmask = nullptr;
fixed_t *textureheight = nullptr;
INT32 *texturetranslation = nullptr;
size_t texturememory = 0, flatmemory = 0;

namespace {

// A patch between the markers that is 64 x 64 and solid in every column
// makes a 64 x 128 texture of itself twice.
bool IsSolid64(const PatchView &patch) {
  if (patch.width != 64 || patch.height != 64) return false;
  for (INT32 c = 0; c < 64; c++) {
    const size_t at = patch.ColumnOfs(c);
    if (patch.data[at] == POST_END || patch.data[at + 1] != 64) return false;
  }
  return true;
}

// ---- The table ----

texture_t *NewTexture(const char *name, INT32 width, INT32 height, INT16 patchcount) {
  const size_t size = sizeof(texture_t) + sizeof(texpatch_t) * (patchcount > 0 ? patchcount - 1 : 0);
  auto *tex = static_cast<texture_t *>(Z_Calloc(size, ZT_STATIC, nullptr));
  for (int i = 0; i < 8 && name[i]; i++) tex->name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  tex->width = static_cast<INT16>(width);
  tex->height = static_cast<INT16>(height);
  tex->patchcount = patchcount;
  return tex;
}

// Entries the per-texture arrays have room for; numtextures of them are
// filled.
INT32 texturecapacity = 0;

// A patch record that names no lump (a KDF texture's record no PATCH block
// filled).
bool FreePatch(const texpatch_t &tp) { return tp.wad == 0xFFFF; }

void SetTexture(INT32 i, texture_t *tex, INT32 mask) {
  textures[i] = tex;
  texturewidthmask[i] = mask;
  textureheight[i] = static_cast<fixed_t>(static_cast<UINT32>(tex->height) << FRACBITS);
  texturecache[i] = nullptr;
  texturecolumnofs[i] = nullptr;
  numtextures = std::max(numtextures, i + 1);
}

INT32 PowerOfTwoMask(INT32 width) {
  INT32 p = 1;
  while (p * 2 <= width) p *= 2;
  return p - 1;
}

void FreeTextureTable() {
  if (!textures) return;
  for (INT32 i = 0; i < numtextures; i++) {
    if (texturecache[i]) Z_Free(texturecache[i]);
    if (textures[i]) Z_Free(textures[i]);
  }
  Z_Free(texturetranslation);
  Z_Free(textures);
  textures = nullptr;
  texturecolumnofs = nullptr;
  texturecache = nullptr;
  texturewidthmask = nullptr;
  textureheight = nullptr;
  texturetranslation = nullptr;
  numtextures = 0;
  texturecapacity = 0;
}

// The five per-texture arrays share one block.
void AllocTextureTable(INT32 count) {
  const size_t n = static_cast<size_t>(count);
  const size_t size = n * (sizeof(texture_t *) + sizeof(UINT32 *) + sizeof(UINT8 *) + sizeof(INT32) + sizeof(fixed_t));
  auto *block = static_cast<UINT8 *>(Z_Calloc(size, ZT_STATIC, nullptr));
  textures = reinterpret_cast<texture_t **>(block);
  texturecolumnofs = reinterpret_cast<UINT32 **>(block + n * sizeof(texture_t *));
  texturecache = reinterpret_cast<UINT8 **>(block + n * (sizeof(texture_t *) + sizeof(UINT32 *)));
  texturewidthmask =
      reinterpret_cast<INT32 *>(block + n * (sizeof(texture_t *) + sizeof(UINT32 *) + sizeof(UINT8 *)));
  textureheight = reinterpret_cast<fixed_t *>(
      block + n * (sizeof(texture_t *) + sizeof(UINT32 *) + sizeof(UINT8 *) + sizeof(INT32)));
  texturetranslation = static_cast<INT32 *>(Z_Malloc((n + 1) * sizeof(INT32), ZT_STATIC, nullptr));
  for (size_t i = 0; i <= n; i++) texturetranslation[i] = static_cast<INT32>(i);
  texturecapacity = count;
}

// Makes room for more textures than the table was sized for, keeping every
// entry, its composed block and its animation.
void GrowTextureTable(INT32 count) {
  texture_t **oldtextures = textures;
  UINT32 **oldcolumnofs = texturecolumnofs;
  UINT8 **oldcache = texturecache;
  INT32 *oldmask = texturewidthmask;
  fixed_t *oldheight = textureheight;
  INT32 *oldtranslation = texturetranslation;
  const INT32 filled = numtextures;
  AllocTextureTable(count);
  for (INT32 i = 0; i < filled; i++) {
    textures[i] = oldtextures[i];
    texturecolumnofs[i] = oldcolumnofs[i];
    texturecache[i] = oldcache[i];
    // The composed block's owner slot moves with the array.
    if (texturecache[i]) Z_SetUser(texturecache[i], &texturecache[i]);
    texturewidthmask[i] = oldmask[i];
    textureheight[i] = oldheight[i];
    texturetranslation[i] = oldtranslation[i];
  }
  if (oldtextures) Z_Free(oldtextures);
  if (oldtranslation) Z_Free(oldtranslation);
}

// ---- Lumps between TX_START and TX_END ----

enum class MarkedLump { Patch, Definitions, Unusable };

// A lump between the markers is a picture when it reads as a sound patch.
// Only a lump that is not a picture and holds the word TEXTURE is taken as
// a definition text; anything else is passed over with a warning.
MarkedLump ClassifyMarkedLump(UINT16 wad, UINT16 lump) {
  const size_t size = W_LumpLengthPwad(wad, lump);
  std::vector<UINT8> bytes(size);
  if (size) W_ReadLumpPwad(wad, lump, bytes.data());
  if (ViewPatch(bytes.data(), size).AllColumnsSound()) return MarkedLump::Patch;
  static constexpr char word[] = "TEXTURE";
  if (std::search(bytes.begin(), bytes.end(), word, word + 7) != bytes.end()) return MarkedLump::Definitions;
  return MarkedLump::Unusable;
}

struct MarkerRange {
  UINT16 first = 0, end = 0;  // lumps first .. end - 1
};

MarkerRange TexturesBetweenMarkers(UINT16 wad) {
  const UINT16 start = W_CheckNumForNamePwad("TX_START", wad, 0);
  if (start == LUMP_ABSENT) return {};
  const UINT16 end = W_CheckNumForNamePwad("TX_END", wad, 0);
  if (end == LUMP_ABSENT || end <= start) return {};
  return {static_cast<UINT16>(start + 1), end};
}

INT32 CountMarkedPatches(UINT16 wad) {
  const MarkerRange range = TexturesBetweenMarkers(wad);
  INT32 count = 0;
  for (UINT16 l = range.first; l < range.end; l++)
    if (ClassifyMarkedLump(wad, l) == MarkedLump::Patch) count++;
  return count;
}

// The textures each file's definition texts made, kept as copies: the
// texts run once, and every later table gets their textures again.
std::vector<std::vector<std::vector<UINT8>>> definedtextures;

size_t TextureSize(const texture_t *tex) {
  return sizeof(texture_t) + sizeof(texpatch_t) * static_cast<size_t>(tex->patchcount > 0 ? tex->patchcount - 1 : 0);
}

void KeepDefinedTextures(UINT16 wad, INT32 first, INT32 end) {
  if (definedtextures.size() <= wad) definedtextures.resize(wad + 1u);
  for (INT32 i = first; i < end; i++) {
    const auto *bytes = reinterpret_cast<const UINT8 *>(textures[i]);
    definedtextures[wad].emplace_back(bytes, bytes + TextureSize(textures[i]));
  }
}

void RestoreDefinedTextures(UINT16 wad) {
  if (definedtextures.size() <= wad) return;
  for (const std::vector<UINT8> &bytes : definedtextures[wad]) {
    auto *tex = static_cast<texture_t *>(Z_Malloc(bytes.size(), ZT_STATIC, nullptr));
    std::memcpy(tex, bytes.data(), bytes.size());
    R_AddTexture(tex);
  }
}

void LoadMarkedTextures(UINT16 wad, INT32 *index) {
  const MarkerRange range = TexturesBetweenMarkers(wad);
  // A file's definitions run with the first table built after it loads;
  // running them again for every later file would claim their free slots
  // once more each time.
  wadfile_t *file = wadfiles[wad];
  if (!file) return;
  const bool rundefinitions = !file->texturedefsrun;
  file->texturedefsrun = true;
  if (rundefinitions && definedtextures.size() > wad) definedtextures[wad].clear();
  bool restored = false;
  for (UINT16 l = range.first; l < range.end; l++) {
    const char *name = W_CheckNameForNumPwad(wad, l);
    switch (ClassifyMarkedLump(wad, l)) {
      case MarkedLump::Definitions: {
        if (!rundefinitions) {
          // Once for the file, at its first definition text.
          if (!restored) RestoreDefinedTextures(wad);
          restored = true;
          *index = numtextures;
          continue;
        }
        CONS_Alert(CONS_WARNING, "%s is a Texture KDF.\n", name);
        const INT32 first = numtextures;
        KDF_LoadLumpPwad(wad, l);
        // Its textures were appended after the ones built so far.
        *index = numtextures;
        KeepDefinedTextures(wad, first, numtextures);
        continue;
      }
      case MarkedLump::Unusable:
        CONS_Alert(CONS_WARNING, "%.8s between TX_START and TX_END is not a picture; skipped.\n", name);
        continue;
      case MarkedLump::Patch:
        break;
    }
    const size_t size = W_LumpLengthPwad(wad, l);
    std::vector<UINT8> bytes(size);
    W_ReadLumpPwad(wad, l, bytes.data());
    const PatchView patch = ViewPatch(bytes.data(), size);
    const bool doubled = IsSolid64(patch);
    texture_t *tex = NewTexture(name, patch.width, doubled ? 128 : patch.height, doubled ? 2 : 1);
    for (INT16 p = 0; p < tex->patchcount; p++)
      tex->patches[p] = {0, static_cast<INT16>(64 * p), wad, l};
    if (*index >= texturecapacity) GrowTextureTable(std::max(2 * texturecapacity, *index + 1));
    SetTexture(*index, tex, PowerOfTwoMask(tex->width));
    (*index)++;
  }
}

// ---- Composing ----

// A single-patch texture has holes when some column of the patch leaves
// rows of the texture uncovered (or the texture reaches past the patch).
bool HasHoles(const texture_t *tex, const PatchView &patch) {
  if (tex->width > patch.width || tex->height > patch.height) return true;
  for (INT32 c = 0; c < tex->width; c++) {
    INT32 y = 0;
    bool stopped = false;
    ForEachPost(patch, c, [&](INT32 top, const UINT8 *, INT32 length) {
      if (stopped) return;
      if (top > y) {
        stopped = true;
        return;
      }
      y = top + length + 1;
    });
    if (y < tex->height) return true;
  }
  return false;
}

// Keeps a holed texture as a copy of its patch, behind a table of column
// offsets, one per texture column, each pointing at the first post's
// pixels; columns past the patch's width wrap round to its start.
UINT8 *KeepPatch(size_t texnum, const UINT8 *lump, const PatchView &patch) {
  const texture_t *tex = textures[texnum];
  const size_t ofsbytes = 4 * static_cast<size_t>(tex->width);
  auto *block = static_cast<UINT8 *>(Z_Malloc(ofsbytes + patch.size, ZT_STATIC, &texturecache[texnum]));
  std::memcpy(block + ofsbytes, lump, patch.size);
  auto *ofs = reinterpret_cast<UINT32 *>(block);
  for (INT32 c = 0; c < tex->width; c++)
    ofs[c] = static_cast<UINT32>(ofsbytes) + patch.ColumnOfs(c % patch.width) + 3;
  texturecolumnofs[texnum] = ofs;
  textures[texnum]->holes = true;
  texturememory += patch.size;
  return block;
}

void DrawPatchInto(UINT8 *block, const texture_t *tex, const texpatch_t &tp, const PatchView &patch) {
  const INT32 x1 = std::max<INT32>(tp.originx, 0);
  const INT32 x2 = std::min<INT32>(tp.originx + patch.width, tex->width);
  auto *ofs = reinterpret_cast<UINT32 *>(block);
  for (INT32 x = x1; x < x2; x++) {
    const INT32 col = x - tp.originx;
    ofs[x] = static_cast<UINT32>(x * tex->height + tex->width * 4);
    if (!patch.ColumnSound(col)) continue;
    UINT8 *dest = block + ofs[x];
    ForEachPost(patch, col, [&](INT32 top, const UINT8 *pixels, INT32 length) {
      INT32 position = tp.originy + top;
      INT32 count = length;
      if (position < 0) {
        count += position;
        position = 0;
      }
      if (position + count > tex->height) count = tex->height - position;
      if (count > 0) std::memcpy(dest + position, pixels, static_cast<size_t>(count));
    });
  }
}

// ---- TEXTURES lumps ----

[[noreturn]] void ParseError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ParseError(const char *fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  I_Error("Error parsing TEXTURES lump: %s", text);
}

// The next token of the text being read, as a string; empty at the end.
struct Token {
  bool end = true;
  std::string text;
};

Token NextToken(const char *start) {
  char *t = M_GetToken(start);
  if (!t) return {};
  Token tok{false, t};
  Z_Free(t);
  return tok;
}

bool ParseLong(const std::string &s, long *out) {
  if (s.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  *out = v;
  return true;
}

bool SameWord(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

struct ParsedPatch {
  std::string name;
  INT16 x = 0, y = 0;
};

ParsedPatch ParsePatch() {
  ParsedPatch p;
  Token t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where patch name should be");
  if (t.text.size() > 8) ParseError("Patch name \"%s\" exceeds 8 characters", t.text.c_str());
  p.name = t.text;
  const char *name = p.name.c_str();

  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where comma after \"%s\"'s patch name should be", name);
  if (t.text != ",") ParseError("Expected \",\" after %s's patch name, got \"%s\"", name, t.text.c_str());

  long v = 0;
  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where patch \"%s\"'s x coordinate should be", name);
  if (!ParseLong(t.text, &v))
    ParseError("Expected an integer for patch \"%s\"'s x coordinate, got \"%s\"", name, t.text.c_str());
  p.x = static_cast<INT16>(v);

  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where comma after patch \"%s\"'s x coordinate should be", name);
  if (t.text != ",")
    ParseError("Expected \",\" after patch \"%s\"'s x coordinate, got \"%s\"", name, t.text.c_str());

  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where patch \"%s\"'s y coordinate should be", name);
  if (!ParseLong(t.text, &v))
    ParseError("Expected an integer for patch \"%s\"'s y coordinate, got \"%s\"", name, t.text.c_str());
  p.y = static_cast<INT16>(v);
  return p;
}

// A size must be a whole positive number that fits the record's 16 bits:
// a texture of no width or height has no columns or rows to draw.
INT32 ParseSize(const std::string &name, const char *what) {
  Token t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where texture \"%s\"'s %s should be", name.c_str(), what);
  long v = 0;
  if (!ParseLong(t.text, &v) || v <= 0 || v > INT16_MAX)
    ParseError("Expected a positive integer for texture \"%s\"'s %s, got \"%s\"", name.c_str(), what, t.text.c_str());
  return static_cast<INT32>(v);
}

void ExpectComma(const std::string &name, const char *after) {
  Token t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where comma after texture \"%s\"'s %s should be", name.c_str(), after);
  if (t.text != ",")
    ParseError("Expected \",\" after texture \"%s\"'s %s, got \"%s\"", name.c_str(), after, t.text.c_str());
}

// Reads one definition after its WALLTEXTURE word; with store, returns the
// new texture.
texture_t *ParseTexture(boolean store) {
  Token t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where texture name should be");
  if (t.text.size() > 8) ParseError("Texture name \"%s\" exceeds 8 characters", t.text.c_str());
  const std::string name = t.text;

  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where comma after texture \"%s\"'s name should be", name.c_str());
  if (t.text != ",") ParseError("Expected \",\" after texture \"%s\"'s name, got \"%s\"", name.c_str(), t.text.c_str());
  const INT32 width = ParseSize(name, "width");
  ExpectComma(name, "width");
  const INT32 height = ParseSize(name, "height");

  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where open curly brace for texture \"%s\" should be", name.c_str());
  if (t.text != "{") ParseError("Expected \"{\" for texture \"%s\", got \"%s\"", name.c_str(), t.text.c_str());

  std::vector<ParsedPatch> patches;
  t = NextToken(nullptr);
  if (t.end) ParseError("Unexpected end of file where patch definition for texture \"%s\" should be", name.c_str());
  while (t.text != "}") {
    if (!SameWord(t.text, "PATCH"))
      ParseError("Expected \"PATCH\" in texture \"%s\", got \"%s\"", name.c_str(), t.text.c_str());
    patches.push_back(ParsePatch());
    t = NextToken(nullptr);
    if (t.end)
      ParseError("Unexpected end of file where patch declaration or right curly brace for texture \"%s\" should be",
                 name.c_str());
  }
  if (!store) return nullptr;
  if (patches.empty()) ParseError("Texture \"%s\" must have at least one patch", name.c_str());
  if (patches.size() > INT16_MAX) ParseError("Texture \"%s\" has too many patches", name.c_str());

  texture_t *tex = NewTexture(name.c_str(), width, height, static_cast<INT16>(patches.size()));
  for (size_t i = 0; i < patches.size(); i++) {
    const lumpnum_t lump = W_GetNumForName(patches[i].name.c_str());
    tex->patches[i] = {patches[i].x, patches[i].y, WADFILENUM(lump), LUMPNUM(lump)};
  }
  return tex;
}

// Walks a TEXTURES lump's definitions, calling take for each stored one.
template <typename Take>
INT32 WalkTEXTURESLump(UINT16 wad, boolean store, Take &&take) {
  const UINT16 lump = W_CheckNumForNamePwad("TEXTURES", wad, 0);
  if (lump == LUMP_ABSENT) return 0;
  const size_t size = W_LumpLengthPwad(wad, lump);
  std::string text(size, '\0');
  if (size) W_ReadLumpPwad(wad, lump, text.data());
  text.resize(std::strlen(text.c_str()));  // a NUL ends the text

  INT32 count = 0;
  for (Token t = NextToken(text.c_str()); !t.end; t = NextToken(nullptr)) {
    if (!SameWord(t.text, "WALLTEXTURE")) ParseError("Expected \"WALLTEXTURE\", got \"%s\"", t.text.c_str());
    texture_t *tex = ParseTexture(store);
    if (store) take(tex);
    count++;
  }
  return count;
}

// ---- Texture name cache ----

struct texidcache_t {
  char name[9];
  INT32 id;
};
std::vector<texidcache_t> tidcache;
INT32 redwall = -2;  // number of "REDWALL"; -2 until looked up

}  // namespace

INT32 R_CountTexturesInTEXTURESLump(UINT16 wadNum) {
  return WalkTEXTURESLump(wadNum, false, [](texture_t *) {});
}

void R_ParseTEXTURESLump(UINT16 wadNum, INT32 *index) {
  WalkTEXTURESLump(wadNum, true, [&](texture_t *tex) {
    if (*index >= texturecapacity) GrowTextureTable(std::max(2 * texturecapacity, *index + 1));
    SetTexture(*index, tex, tex->width - 1);
    (*index)++;
  });
}

void R_LoadTextures() {
  FreeTextureTable();
  INT32 count = 0;
  for (UINT16 w = 0; w < numwadfiles; w++) count += R_CountTexturesInTEXTURESLump(w) + CountMarkedPatches(w);
  if (count == 0) I_Error("No textures detected in any WADs!\n");

  AllocTextureTable(count);
  INT32 index = 0;
  for (UINT16 w = 0; w < numwadfiles; w++) {
    R_ParseTEXTURESLump(w, &index);
    LoadMarkedTextures(w, &index);
  }
  numtextures = index;
  tidcache.clear();
  redwall = -2;
}

UINT8 *R_GenerateTexture(size_t texnum) {
  texture_t *tex = textures[texnum];

  if (tex->patchcount == 1 && !FreePatch(tex->patches[0])) {
    const texpatch_t &tp = tex->patches[0];
    const auto *lump = static_cast<const UINT8 *>(W_CacheLumpNumPwad(tp.wad, tp.lump, ZT_PATCHINFO));
    const PatchView patch = ViewPatch(lump, W_LumpLengthPwad(tp.wad, tp.lump));
    // A patch whose posts run off the lump is never handed to the drawers
    // as it stands; such a texture is composed from its sound columns.
    if (patch.AllColumnsSound() && HasHoles(tex, patch)) {
      UINT8 *block = KeepPatch(texnum, lump, patch);
      Z_ChangeTag(block, ZT_LOCKEDCACHE);
      return block;
    }
  }

  tex->holes = false;
  const size_t width = static_cast<size_t>(tex->width), height = static_cast<size_t>(tex->height);
  const size_t size = width * (height + 4) + 1;
  auto *block = static_cast<UINT8 *>(Z_Malloc(size, ZT_STATIC, &texturecache[texnum]));
  std::memset(block, TRANSPARENTPIXEL, size);
  // Columns no patch reaches show the transparent colour of the first
  // column's slot rather than reading outside the block.
  auto *ofs = reinterpret_cast<UINT32 *>(block);
  for (size_t x = 0; x < width; x++) ofs[x] = static_cast<UINT32>(x * height + width * 4);
  texturecolumnofs[texnum] = ofs;
  texturememory += width * (height + 4);

  for (INT16 p = 0; p < tex->patchcount; p++) {
    const texpatch_t &tp = tex->patches[p];
    if (FreePatch(tp)) continue;
    const auto *lump = static_cast<const UINT8 *>(W_CacheLumpNumPwad(tp.wad, tp.lump, ZT_PATCHINFO));
    const PatchView patch = ViewPatch(lump, W_LumpLengthPwad(tp.wad, tp.lump));
    if (patch.HeaderSound()) DrawPatchInto(block, tex, tp, patch);
  }
  Z_ChangeTag(block, ZT_LOCKEDCACHE);
  return block;
}

UINT8 *R_GetColumn(fixed_t tex, INT32 col) {
  UINT8 *data = texturecache[tex];
  if (!data) data = R_GenerateTexture(static_cast<size_t>(tex));
  return data + texturecolumnofs[tex][col & texturewidthmask[tex]];
}

void *R_GetFlat(lumpnum_t flatnum) { return W_CacheLumpNum(flatnum, ZT_LOCKEDCACHE); }

void R_FlushTextureCache() {
  for (INT32 i = 0; i < numtextures; i++)
    if (texturecache[i]) Z_Free(texturecache[i]);
}

lumpnum_t R_GetFlatNumForName(const char *name) {
  const lumpnum_t lump = W_CheckNumForName(name);
  if (lump != LUMPERROR) return lump;
  if (strncasecmp(name, "F_SKY1", 8) != 0)
    CONS_Debug(DBG_SETUP, "R_GetFlatNumForName: Could not find flat %.8s\n", name);
  return W_CheckNumForName("REDFLR");
}

namespace {

// Caches every rotation of every frame of the sprites the level's objects
// use; the total size under devparm, else 0.
size_t PrecacheLevelSprites() {
  std::vector<bool> used(numsprites, false);
  P_ForEachMobj([&](const mobj_t *mo) {
    const auto sprite = static_cast<size_t>(mo->sprite);
    if (sprite < numsprites) used[sprite] = true;
  });
  size_t total = 0;
  for (size_t i = 0; i < numsprites; i++) {
    if (!used[i]) continue;
    for (size_t j = 0; j < sprites[i].numframes; j++) {
      for (lumpnum_t lump : sprites[i].spriteframes[j].lumppat) {
        if (lump == LUMPERROR) continue;
        W_CachePatchNum(lump, ZT_LOCKEDCACHE);
        if (devparm) total += W_LumpLength(lump);
      }
    }
  }
  return total;
}

}  // namespace

void R_PrecacheLevel() {
  if (rendermode != render_soft || demoplayback) return;

  flatmemory = P_PrecacheLevelFlats();

  std::vector<bool> used(static_cast<size_t>(numtextures), false);
  auto mark = [&](INT32 t) {
    if (t >= 0 && t < numtextures) used[static_cast<size_t>(t)] = true;
  };
  for (INT32 i = 0; i < numsides; i++) {
    mark(sides[i].toptexture);
    mark(sides[i].midtexture);
    mark(sides[i].bottomtexture);
  }
  mark(skytexture);
  texturememory = 0;
  for (INT32 i = 0; i < numtextures; i++)
    if (used[static_cast<size_t>(i)] && !texturecache[i]) R_GenerateTexture(static_cast<size_t>(i));

  const size_t spritememory = PrecacheLevelSprites();
  CONS_Debug(DBG_SETUP, "Precache level done:\nflatmemory:    %s k\ntexturememory: %s k\nspritememory:  %s k\n",
             sizeu1(flatmemory >> 10), sizeu2(texturememory >> 10), sizeu3(spritememory >> 10));
}

// ---- Texture name cache ----

INT32 R_CheckTextureNumForName(const char *name) {
  if (name[0] == '-') return 0;
  for (const texidcache_t &entry : tidcache)
    if (strncasecmp(entry.name, name, 8) == 0) return entry.id;
  for (INT32 i = numtextures - 1; i >= 0; i--) {
    if (textures[i] && strncasecmp(textures[i]->name, name, 8) == 0) {
      texidcache_t entry{};
      std::strncpy(entry.name, name, 8);
      entry.id = i;
      tidcache.push_back(entry);
      CONS_Debug(DBG_SETUP, "texture #%s: %s\n", sizeu1(tidcache.size()), entry.name);
      return i;
    }
  }
  return -1;
}

INT32 R_TextureNumForName(const char *name) {
  const INT32 i = R_CheckTextureNumForName(name);
  if (i != -1) return i;
  CONS_Debug(DBG_SETUP, "WARNING: R_TextureNumForName: %.8s not found\n", name);
  if (redwall == -2) redwall = R_CheckTextureNumForName("REDWALL");
  return redwall != -1 ? redwall : 1;
}

INT32 R_AddTexture(texture_t *tex) {
  if (numtextures >= texturecapacity) GrowTextureTable(std::max(2 * texturecapacity, numtextures + 16));
  const INT32 i = numtextures++;
  SetTexture(i, tex, PowerOfTwoMask(tex->width));
  // A cached name may now belong to the newer texture.
  tidcache.clear();
  return i;
}

void R_ClearTextureNumCache(boolean btell) {
  if (btell) CONS_Debug(DBG_SETUP, "Fun Fact: There are %d textures used in this map.\n", static_cast<int>(tidcache.size()));
  tidcache.clear();
}
