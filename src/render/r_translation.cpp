// Translucency tables and the translation tables that repaint a skin's
// colour ramp, with the skin colour names.
#include <array>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "i_system.h"
#include "m_misc.h"
#include "r_data.h"
#include "r_things.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {
// Until the data is loaded: tables that keep the source colour.
UINT8 *IdentityTranstables() {
  // The entry is the high byte of its index: entry 0x1234 holds 0x12, so a lookup returns the
  // colour in the high byte whatever the low byte is.
  alignas(65536) static UINT8 tables[NUMTRANSTABLES * TRANSTABLESIZE];
  for (size_t i = 0; i < sizeof tables; i++) tables[i] = static_cast<UINT8>((i >> 8) & 0xFF);
  return tables;
}

// Rows of the translation cache: skins 0..31, then the kinds -1..-4.
constexpr int CACHEROWS = 36;
// A row stays null until the first cached request for it, then holds one table pointer per colour
// number.
UINT8 **translationtablecache[CACHEROWS];

constexpr int DEFAULT_STARTTRANSCOLOR = 160;

// Entry j (0..15) of a colour's ramp.
UINT8 RampEntry(UINT8 color, int j) {
  auto r = [](int v) { return static_cast<UINT8>(v); };
  // Halving j gives each shade two neighbouring entries, so colour 1 runs 0, 0, 1, 1 up to 7, 7. A
  // factor such as (12 * j) / 16 spreads 12 shades over 16 entries: colour 5 ends at 208 + 180 /
  // 16 = 219. Colour 0 never gets here, because FillTranslation returns first.
  switch (color) {
    case 1: return r(0 + j / 2);
    case 2: return r(3 + j);
    case 3: return r(8 + j);
    case 4: return r(24 + j / 2);
    case 5: return r(208 + (12 * j) / 16);
    case 6: {
      static constexpr UINT8 teal[16] = {247, 247, 247, 247, 220, 220, 220, 221,
                                         221, 221, 222, 222, 222, 223, 223, 223};
      return teal[j];
    }
    case 7: return r(200 + j / 2);
    case 8: return r(226 + j);
    case 9: return r(64 + j);
    case 10: return r(j < 8 ? 72 + j : 48 + (j - 8));
    case 11: return r(144 + j / 2);
    case 12: return r(248 + j / 2);
    case 13: return r(192 + j / 2);
    case 14: return r(j < 14 ? 82 + j : 152 + (j - 14));
    case 15: return r(j < 6 ? 92 + (12 * j) / 16 : 152 + (12 * (j - 6)) / 16);
    case 16: return r(32 + j);
    case 17: return r(48 + j);
    case 18: return r(125 + j);
    case 19: return r(133 + j / 2);
    case 20: return r(j == 0 ? 160 : 184 + (6 * (j - 1)) / 15);
    case 21: return r(160 + j);
    case 22: return r(176 + j / 2);
    case 23: return r(105 + (7 * j) / 16);
    case 24: return r(103 + j / 2);
    case 25: return r(112 + j / 2);
    case 26: return r(j < 10 ? 120 : 96 + (j - 10));
    case 27: return r(j < 5 ? 96 + j : j == 5 ? 112 : j < 14 ? 101 + (j - 6) / 2 : 113 + (j - 14));
    case 28: return r(j < 3 ? 98 + j : j == 3 ? 112 : j < 12 ? 101 + (j - 4) / 2 : 113 + (j - 12));
    case 29: return r(j == 0 ? 112 : j < 9 ? 101 + (j - 1) / 2 : 113 + (j - 9));
    case 30: return r(j < 8 ? 101 + j / 2 : j < 15 ? 113 + (j - 8) : 155);
    case 31: return r(j < 10 ? 120 : 80 + (j - 10));
    case 32: return r(j < 4 ? 120 : 80 + (j - 4) / 2);
    case 33: return r(j < 2 ? 120 : 80 + (j - 2) / 2);
    case 34: return r(j == 0 ? 120 : j < 9 ? 80 + (j - 1) : 115 + (5 * (j - 9)) / 7);
    case 35: return r(j < 8 ? 80 + j : 115 + (5 * (j - 8)) / 8);
    case 36: return r(120 + j / 4);
    case 37: return r(120 + (6 * j) / 16);
    case 38: return r(120 + j / 2);
    case 39: return r(121 + j / 2);
    case 40: return r(122 + j / 2);
    default: return 0;
  }
}

// Starts from the identity map, so an index that no later step touches keeps its colour. The three
// kinds in the switch return early and ignore the colour argument.
void FillTranslation(UINT8 *dest, INT32 skinnum, UINT8 color) {
  for (int i = 0; i < 256; i++) dest[i] = static_cast<UINT8>(i);
  switch (skinnum) {
    case TC_BOSS:
      dest[31] = 0;
      return;
    case TC_METALRACER:
      dest[239] = 0;
      return;
    case TC_ALLWHITE:
      std::memset(dest, 0, 256);
      return;
    default:
      break;
  }
  if (color == 0) return;
  // TC_DEFAULT is not a skin number, so it must not index skins. With start 160 and colour 1,
  // dest[163] becomes 0 + 3 / 2 = 1.
  const INT32 start = skinnum == TC_DEFAULT ? DEFAULT_STARTTRANSCOLOR : skins[skinnum].starttranscolor;
  // A ramp that would run past the last palette entry keeps what fits.
  for (int j = 0; j < 16 && start + j < 256; j++)
    if (start + j >= 0) dest[start + j] = RampEntry(color, j);
}

// Kinds are negative, so -1 lands on row 32 and -4 on row 35, just past the last skin row, 31.
int CacheRow(INT32 skinnum) { return skinnum >= 0 ? skinnum : 31 - skinnum; }

}  // namespace

UINT8 *transtables = IdentityTranstables();

const char *Color_Names[26] = {"None",   "White",  "Silver",     "Grey",   "Black",    "Cyan",     "Teal",
                               "Steel_Blue", "Blue", "Peach",     "Tan",    "Pink",     "Lavender", "Purple",
                               "Orange", "Rosewood", "Beige",     "Brown",  "Red",      "Dark_Red", "Neon_Green",
                               "Green",  "Zim",    "Olive",      "Yellow", "Gold"};

void R_InitTranslationTables() {
  // One block holds the tables back to back: table n starts at (n - 1) * 65536, the layout
  // TransTable counts on when it turns a level into an address.
  auto *tables = static_cast<UINT8 *>(Z_MallocAlign(NUMTRANSTABLES * TRANSTABLESIZE, ZT_STATIC, nullptr, 16));
  for (int n = 1; n <= NUMTRANSTABLES; n++) {
    char name[9];
    std::snprintf(name, sizeof name, "TRANS%d0", n);
    const lumpnum_t lump = W_GetNumForName(name);
    const size_t size = W_LumpLength(lump);
    // Each table pairs every two palette indices: exactly 65536 entries.
    if (size != TRANSTABLESIZE)
      I_Error("R_InitTranslationTables: %s is %s bytes, not %s\n", name, sizeu1(size), sizeu2(TRANSTABLESIZE));
    // The read takes no length, so the size check above keeps a longer lump from running into the
    // next table.
    W_ReadLump(lump, tables + (n - 1) * TRANSTABLESIZE);
  }
  transtables = tables;
}

// With GTC_CACHE the table is shared by callers asking for the same skin and colour, so they must
// not change or free it. Without it, each call builds a new ZT_STATIC table for that caller.
UINT8 *R_GetTranslationColormap(INT32 skinnum, UINT8 color, UINT8 flags) {
  if (skinnum < TC_ALLWHITE || skinnum >= MAXSKINS) I_Error("Invalid skin number %d for a translation", skinnum);
  if (color >= MAXTRANSLATIONS) I_Error("Invalid skin color #%hu.", static_cast<unsigned short>(color));
  const int row = CacheRow(skinnum);
  if (flags & GTC_CACHE) {
    if (!translationtablecache[row])
      translationtablecache[row] =
          static_cast<UINT8 **>(Z_Calloc(MAXTRANSLATIONS * sizeof(UINT8 *), ZT_STATIC, nullptr));
    if (UINT8 *cached = translationtablecache[row][color]) return cached;
  }
  // A cached table lives in level memory with no owner pointer registered, so freeing that memory
  // does not clear the cache entry; R_FlushTranslationColormapCache has to do it.
  auto *table = static_cast<UINT8 *>(Z_MallocAlign(256, (flags & GTC_CACHE) ? ZT_LEVEL : ZT_STATIC, nullptr, 8));
  FillTranslation(table, skinnum, color);
  if (flags & GTC_CACHE) translationtablecache[row][color] = table;
  return table;
}

// Forgets the tables without freeing them and keeps the rows for reuse. A changed starttranscolor
// also reaches cached tables only after this.
void R_FlushTranslationColormapCache() {
  for (UINT8 **row : translationtablecache)
    if (row) std::memset(row, 0, MAXTRANSLATIONS * sizeof(UINT8 *));
}

// Takes a number or a name. Only the low byte of the number counts, so 257 gives 1; text that is
// not a number reads as 0 and goes on to the name search.
UINT8 R_GetColorByName(const char *name) {
  const UINT8 low = static_cast<UINT8>(std::atoi(name) & 0xFF);
  if (low >= 1 && low <= 25) return low;
  for (UINT8 i = 1; i <= 25; i++)
    if (strcasecmp(Color_Names[i], name) == 0) return i;
  return 0;
}
