// The heads-up pictures every 2D text and overlay uses: the four patch
// fonts, the tall and Zelkin-mode digits, the crosshairs and the emblem,
// token and emerald icons; and the shift table of typed keys.
#include <cstdio>

#include "d_main.h"
#include "hu_stuff.h"
#include "r_patch.h"
#include "w_wad.h"
#include "z_zone.h"

patch_t *hu_font[HU_FONTSIZE] = {};
patch_t *tny_font[HU_FONTSIZE] = {};
patch_t *lt_font[LT_FONTSIZE] = {};
patch_t *cred_font[CRED_FONTSIZE] = {};
patch_t *tallnum[10] = {};
patch_t *tallminus = nullptr;
patch_t *zknnum[10] = {};
patch_t *crosshair[HU_CROSSHAIRS] = {};
patch_t *emblemicon = nullptr;
patch_t *tokenicon = nullptr;
patch_t *emeraldpics[7] = {};
patch_t *tinyemeraldpics[7] = {};

// A US keyboard: what each key types with shift held (letters to capitals,
// digits and punctuation to the signs above them).
const char english_shiftxform[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    ' ', '!', '"', '#', '$', '%', '&', '"', '(', ')', '*', '+', '<', '_', '>', '?',
    ')', '!', '@', '#', '$', '%', '^', '&', '*', '(', ':', ':', '<', '+', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '{', '|', '}', '"', '_',
    '~', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '{', '|', '}', '~', 127,
};
const char *shiftxform = english_shiftxform;

namespace {

// A font's glyph for each code from `first`, left empty where the lump is
// missing so that the drawers skip it.
void LoadFont(patch_t **font, const char *prefix, INT32 first, INT32 last) {
  for (INT32 code = first; code <= last; code++) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%.3d", prefix, code);
    font[code - first] = W_LumpExists(name) ? static_cast<patch_t *>(W_CachePatchName(name, ZT_HUDGFX)) : nullptr;
  }
}

// The other pictures are always there in the base data; a missing one
// shows as the placeholder patch.
patch_t *LoadPic(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_HUDGFX)); }

void LoadNumbered(patch_t **pics, INT32 count, const char *format, INT32 first) {
  for (INT32 i = 0; i < count; i++) {
    char name[16];
    std::snprintf(name, sizeof name, format, first + i);
    pics[i] = LoadPic(name);
  }
}

}  // namespace

void HU_LoadGraphics() {
  if (dedicated) return;
  LoadFont(hu_font, "STCFN", HU_FONTSTART, HU_FONTEND);
  LoadFont(tny_font, "TNYFN", HU_FONTSTART, HU_FONTEND);
  LoadFont(lt_font, "LTFNT", LT_FONTSTART, LT_FONTEND);
  LoadFont(cred_font, "CRFNT", CRED_FONTSTART, CRED_FONTEND);
  LoadNumbered(tallnum, 10, "STTNUM%d", 0);
  tallminus = LoadPic("STTMINUS");
  LoadNumbered(zknnum, 10, "ZKNNUM%d", 0);
  LoadNumbered(crosshair, HU_CROSSHAIRS, "CROSHAI%d", 1);
  emblemicon = LoadPic("EMBLICON");
  tokenicon = LoadPic("TOKNICON");
  LoadNumbered(emeraldpics, 7, "EMRLD%d", 1);
  LoadNumbered(tinyemeraldpics, 7, "TEMER%d", 1);
}
