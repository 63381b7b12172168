// Colour maps: the base light maps, the ranges of colour-map lumps, and the
// extra colour maps a level builds for coloured light and fog.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "i_system.h"
#include "i_video.h"
#include "m_bytes.h"
#include "m_misc.h"
#include "r_data.h"
#include "r_things.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {
// Until the data is loaded: light maps that change no colour.
lighttable_t *IdentityColormaps() {
  // A static array, so the pointer stays valid for the whole run. Each map sends an index to
  // itself: entry 256 + 5 holds 5.
  alignas(256) static lighttable_t maps[34 * 256];
  for (size_t i = 0; i < sizeof maps; i++) maps[i] = static_cast<lighttable_t>(i & 0xFF);
  return maps;
}
}  // namespace

// Never null at start, so LoadBaseColormap copies over the static array; that memory doesn't come
// from the zone and must not be freed there.
lighttable_t *colormaps = IdentityColormaps();
extracolormap_t extra_colormaps[MAXCOLORMAPS];
size_t num_extra_colormaps = 0;

namespace {

// The light levels of an extra colour map: 34 maps of 256 entries.
constexpr size_t EXTRALEVELS = 34;

// Runs parallel to extra_colormaps: the lump an entry was read from, or LUMPERROR for one defined
// inside the level.
lumpnum_t foundcolormaps[MAXCOLORMAPS];
// The three definition strings of each entry, eight characters and a terminator each.
// R_CreateColormap stores them and R_MakeColormaps reads them back to build the tables.
char colormapFixingArray[MAXCOLORMAPS][3][9];
size_t carrayindex = 0;

struct colormaplump_t {
  // firstlump is the lump after the start marker, and numlumps leaves out both markers.
  UINT16 wadfile, firstlump;
  UINT32 numlumps;
};
std::vector<colormaplump_t> colormaplumps;

using rgb_t = std::array<double, 3>;

// A parsed colour definition.
struct colourdef_t {
  rgb_t tint;          // per channel
  double weight;       // how much of the palette colour stays
  rgb_t fade;          // fade colour
  extracolormap_t rec;
};

// Two hex digits make one channel: "80" gives 8 * 16 + 0 = 128.
int HexPair(const char *p) { return M_HexDigitOrZero(p[0]) * 16 + M_HexDigitOrZero(p[1]); }

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Keeps the top 5, 6 and 5 bits. 255, 128, 0 becomes 31, 32, 0 and packs to 0xFC00. The channels
// must lie in 0 .. 255.
UINT16 PackRGB565(double r, double g, double b) {
  const auto ch = [](double v) { return static_cast<unsigned>(v); };
  return static_cast<UINT16>(((ch(r) >> 3) << 11) | ((ch(g) >> 2) << 5) | (ch(b) >> 3));
}

colourdef_t ParseDefinition(const char *p1, const char *p2, const char *p3) {
  colourdef_t d{};
  if (p1[0] == '#') {
    // With a leading # the string is read up to index 7 whatever its length, so at least eight
    // characters must be readable.
    const double r = HexPair(p1 + 1), g = HexPair(p1 + 3), b = HexPair(p1 + 5);
    const char s = p1[7];
    double strength = 24;
    // The letter gives the strength in 24ths, in either case: A is 0, M is 12 and so half, Y is 24
    // and full. Anything else counts as full.
    if (s >= 'a' && s <= 'z') strength = s - 'a';
    else if (s >= 'A' && s <= 'Z') strength = s - 'A';
    const double alpha = strength / 24;
    d.rec.maskamt = alpha / 255;
    // The tint ends up as a factor per channel that BuildTable multiplies by brightness, while
    // weight is the share left to the palette colour.
    d.tint = {r * alpha / 255, g * alpha / 255, b * alpha / 255};
    d.weight = 1 - alpha;
    d.rec.maskcolor = PackRGB565(r, g, b);
  } else {
    d.tint = {255, 255, 255};
    d.weight = 0;
    d.rec.maskamt = 0;
    d.rec.maskcolor = 0xFFFF;
  }

  if (p2[0] == '#') {
    d.rec.fog = p2[1] >= '1' && p2[1] <= '9';
    // "#10016" reads as fog on, start 0, end 16. A start of 33 or more becomes 0, and an end
    // outside 1 .. 33 becomes 33, so both stay within the 34 levels.
    const int start = Digit(p2[2]) * 10 + Digit(p2[3]);
    const int end = Digit(p2[4]) * 10 + Digit(p2[5]);
    d.rec.fadestart = static_cast<UINT16>(start < 33 ? start : 0);
    d.rec.fadeend = static_cast<UINT16>(end >= 1 && end <= 33 ? end : 33);
  } else {
    d.rec.fog = 0;
    d.rec.fadestart = 0;
    d.rec.fadeend = 33;
  }

  if (p3[0] == '#') {
    d.fade = {static_cast<double>(HexPair(p3 + 1)), static_cast<double>(HexPair(p3 + 3)),
              static_cast<double>(HexPair(p3 + 5))};
    d.rec.fadecolor = PackRGB565(d.fade[0], d.fade[1], d.fade[2]);
  } else {
    d.fade = {0, 0, 0};
    d.rec.fadecolor = 0;
  }
  return d;
}

// An entry built from the same definition, or -1.
INT32 FindEqual(const extracolormap_t &rec) {
  // Only in-level entries can match, never those read from a lump. Colours are compared in packed
  // form, so definitions that differ just in the dropped low bits share an entry: red F8 and red
  // FF both pack to 31.
  for (size_t i = 0; i < num_extra_colormaps; i++) {
    const extracolormap_t &e = extra_colormaps[i];
    if (foundcolormaps[i] == LUMPERROR && e.maskcolor == rec.maskcolor && e.fadecolor == rec.fadecolor &&
        static_cast<float>(e.maskamt) == static_cast<float>(rec.maskamt) && e.fadestart == rec.fadestart &&
        e.fadeend == rec.fadeend && e.fog == rec.fog)
      return static_cast<INT32>(i);
  }
  return -1;
}

// Nearest palette index to a colour: an exact match at once, else the
// smallest squared distance, the first one on ties. Colours repeat a lot
// while a table is built, so answers are remembered per colour for the
// palette in use.
class NearestColour {
 public:
  // -1 marks an empty slot. The palette is only pointed to, so it must outlive the object and stay
  // unchanged while answers are cached.
  explicit NearestColour(const RGBA_t *palette) : palette_(palette) { cache_.fill(-1); }
  UINT8 operator()(int r, int g, int b) {
    // Eight bits per channel, so r, g and b must be in 0 .. 255 for the key to be unique.
    const size_t key = (static_cast<size_t>(r) << 16) | (static_cast<size_t>(g) << 8) | static_cast<size_t>(b);
    auto &slot = cache_[Hash(key)];
    // Different colours can fall into one slot, so the stored key is checked too; on a clash the
    // newer colour takes the slot.
    if (slot >= 0 && keys_[Hash(key)] == key) return static_cast<UINT8>(slot);
    const UINT8 best = Search(r, g, b);
    slot = best;
    keys_[Hash(key)] = key;
    return best;
  }

 private:
  static size_t Hash(size_t key) { return (key * 2654435761u >> 12) & (SLOTS - 1); }
  UINT8 Search(int r, int g, int b) const {
    int bestdist = INT32_MAX;
    int best = 0;
    for (int i = 0; i < 256; i++) {
      const int dr = r - palette_[i].red, dg = g - palette_[i].green, db = b - palette_[i].blue;
      const int dist = dr * dr + dg * dg + db * db;
      if (dist == 0) return static_cast<UINT8>(i);
      if (dist < bestdist) {
        bestdist = dist;
        best = i;
      }
    }
    return static_cast<UINT8>(best);
  }
  static constexpr size_t SLOTS = 1 << 14;
  const RGBA_t *palette_;
  std::array<int, SLOTS> cache_;
  std::array<size_t, SLOTS> keys_{};
};

// Builds the 34 light levels of a definition into a new level block.
lighttable_t *BuildTable(const colourdef_t &d) {
  // Zero or negative when the fade ends no later than it starts.
  const int steps = d.rec.fadeend - d.rec.fadestart;
  std::vector<rgb_t> map(256), deltas(256);
  for (int c = 0; c < 256; c++) {
    const double r = pLocalPalette[c].red, g = pLocalPalette[c].green, b = pLocalPalette[c].blue;
    const double brightness = std::sqrt(r * r + g * g + b * b);
    const rgb_t pal = {r, g, b};
    for (int k = 0; k < 3; k++) {
      // A grey of 100, 100, 100 has brightness 173.2. Pure red at half strength gives red 0.5 *
      // 173.2 + 100 * 0.5 = 136.6 and green 50. Brightness can exceed 255, which is why the sum is
      // capped.
      map[c][k] = std::min(255.0, d.tint[k] * brightness + pal[k] * d.weight);
      // A fade range of no steps jumps to the fade colour at its start.
      deltas[c][k] = steps > 0 ? (map[c][k] - d.fade[k]) / steps : map[c][k] - d.fade[k];
    }
  }

  auto *table = static_cast<lighttable_t *>(Z_MallocAlign(EXTRALEVELS * 256 + 10, ZT_LEVEL, nullptr, 8));
  NearestColour nearest(pLocalPalette);
  for (size_t level = 0; level < EXTRALEVELS; level++) {
    for (int c = 0; c < 256; c++) {
      // The colour is stored before it is stepped, so level fadestart is still unfaded and the
      // first change shows one level later. With a fade from 0 to 33, level 0 is the plain tint
      // and level 33 the fade colour.
      table[level * 256 + c] =
          nearest(static_cast<int>(RoundUp(map[c][0])), static_cast<int>(RoundUp(map[c][1])),
                  static_cast<int>(RoundUp(map[c][2])));
      if (level >= d.rec.fadestart) {
        for (int k = 0; k < 3; k++) {
          const double step = std::fabs(deltas[c][k]);
          // Once no more than one step is left the fade colour is set outright, so rounding can't
          // overshoot it and the remaining levels stay on it.
          if (std::fabs(map[c][k] - d.fade[k]) > step) map[c][k] -= deltas[c][k];
          else map[c][k] = d.fade[k];
        }
      }
    }
  }
  return table;
}

// Returns the index of an equal entry if there is one, and then neither adds nor builds anything.
// build is false while definitions are only being collected.
INT32 Register(const char *p1, const char *p2, const char *p3, bool build) {
  const colourdef_t d = ParseDefinition(p1, p2, p3);
  const INT32 same = FindEqual(d.rec);
  if (same >= 0) return same;
  if (num_extra_colormaps >= static_cast<size_t>(MAXCOLORMAPS))
    I_Error("R_CreateColormap: Too many colormaps! the limit is %d\n", MAXCOLORMAPS);
  const size_t n = num_extra_colormaps++;
  extra_colormaps[n] = d.rec;
  foundcolormaps[n] = LUMPERROR;
  extra_colormaps[n].colormap = nullptr;
  // Without the software renderer or a palette the entry keeps its colours and fade values, but
  // its table stays null.
  if (build && rendermode == render_soft && pLocalPalette) extra_colormaps[n].colormap = BuildTable(d);
  return static_cast<INT32>(n);
}

// The base maps: 34 light maps of 256 bytes that the drawers index.
constexpr size_t BASECOLORMAPSIZE = 34 * 256;

bool BaseColormapFits(lumpnum_t lump) { return W_LumpLength(lump) >= BASECOLORMAPSIZE; }

// Reads a colour-map lump over the base maps.
void LoadBaseColormap(lumpnum_t lump) {
  if (!colormaps) colormaps = static_cast<lighttable_t *>(Z_CallocAlign(BASECOLORMAPSIZE, ZT_STATIC, nullptr, 8));
  // The lump may be longer than the base maps, so it is read whole into a buffer and only the
  // first 8704 bytes are copied. Callers must have checked BaseColormapFits, or the copy would run
  // past the buffer.
  std::vector<UINT8> bytes(W_LumpLength(lump));
  W_ReadLump(lump, bytes.data());
  std::memcpy(colormaps, bytes.data(), BASECOLORMAPSIZE);
}

}  // namespace

// Clamps to 0 .. 255 so that the results can serve as colour channels. From 1 upwards halves round
// up: 2.4 gives 2, while 2.5 gives 3 because 2.5 - 0.5 still reaches 2.
double RoundUp(double number) {
  if (number > 255.0) return 255.0;
  if (number < 0) return 0;
  const INT32 t = static_cast<INT32>(number);
  return t + (t <= static_cast<INT32>(number - 0.5) ? 1 : 0);
}

// Forgets the entries without freeing their tables, which are level memory.
void R_ClearColormaps() {
  num_extra_colormaps = 0;
  carrayindex = 0;
  for (auto &f : foundcolormaps) f = LUMPERROR;
  std::memset(extra_colormaps, 0, sizeof extra_colormaps);
}

INT32 R_CreateColormap(char *p1, char *p2, char *p3) {
  const INT32 n = Register(p1, p2, p3, false);
  // True for a new entry, and also when the newest one is found again; its strings are then
  // replaced by those of an equal definition.
  if (static_cast<size_t>(n) + 1 == num_extra_colormaps) {
    for (int k = 0; k < 3; k++) {
      const char *src = k == 0 ? p1 : k == 1 ? p2 : p3;
      std::memset(colormapFixingArray[n][k], 0, 9);
      // Copies at most eight characters into nine cleared bytes, so the string stays terminated.
      std::strncpy(colormapFixingArray[n][k], src, 8);
    }
  }
  return n;
}

void R_CreateColormap2(char *p1, char *p2, char *p3) { Register(p1, p2, p3, true); }

void R_MakeColormaps() {
  // The count is set to zero so that Register fills the table again from the start, this time
  // building the tables. Entries that all came from R_CreateColormap are distinct and replayed in
  // order, so each gets its old index back.
  carrayindex = num_extra_colormaps;
  num_extra_colormaps = 0;
  for (size_t i = 0; i < carrayindex; i++)
    R_CreateColormap2(colormapFixingArray[i][0], colormapFixingArray[i][1], colormapFixingArray[i][2]);
}

void R_ReInitColormaps(UINT16 num) {
  char name[9] = "COLORMAP";
  // Numbers count from 1 and names from 0: 5 gives CLM0004. Above 9999 the default name stays.
  if (num <= 9999) std::snprintf(name, 8, "CLM%04u", static_cast<unsigned>(static_cast<UINT16>(num - 1)));
  lumpnum_t lump = W_CheckNumForName(name);
  if (lump != LUMPERROR && !BaseColormapFits(lump)) {
    CONS_Alert(CONS_WARNING, "Colormap %s is %s bytes, less than %s; using COLORMAP\n", name,
               sizeu1(W_LumpLength(lump)), sizeu2(BASECOLORMAPSIZE));
    lump = LUMPERROR;
  }
  if (lump == LUMPERROR) lump = W_GetNumForName("COLORMAP");
  // If even the default lump is too short, the maps loaded before stay in use.
  if (BaseColormapFits(lump)) LoadBaseColormap(lump);
  R_ClearColormaps();
}

void R_InitColormaps() {
  const lumpnum_t lump = W_GetNumForName("COLORMAP");
  // Unlike R_ReInitColormaps, this stops the program when the lump is too short.
  if (!BaseColormapFits(lump))
    I_Error("R_InitColormaps: COLORMAP is %s bytes, less than %s\n", sizeu1(W_LumpLength(lump)),
            sizeu2(BASECOLORMAPSIZE));
  LoadBaseColormap(lump);
  R_ClearColormaps();
}

void R_InitExtraColormaps() {
  colormaplumps.clear();
  for (UINT16 w = 0; w < numwadfiles; w++) {
    const UINT16 start = W_CheckNumForNamePwad("C_START", w, 0);
    if (start == LUMP_ABSENT) continue;
    const UINT16 end = W_CheckNumForNamePwad("C_END", w, 0);
    // A start marker without an end gives no length for the range, so it is fatal; a file without
    // a start marker is just skipped.
    if (end == LUMP_ABSENT) I_Error("R_InitExtraColormaps: C_START without C_END\n");
    if (end <= start) continue;
    // Markers at 10 and 15 give a first lump of 11 and a count of 4, for lumps 11 to 14.
    colormaplumps.push_back({w, static_cast<UINT16>(start + 1), static_cast<UINT32>(end - start - 1)});
  }
  CONS_Printf("Number of Extra Colormaps: %s\n", sizeu1(colormaplumps.size()));
}

void R_InitData() {
  CONS_Printf("R_LoadTextures()...\n");
  R_LoadTextures();
  CONS_Printf("R_InitColormaps()...\n");
  R_InitColormaps();
  R_InitExtraColormaps();
  CONS_Printf("R_InitSprites()...\n");
  R_InitSprites();
}

INT32 R_ColormapNumForName(char *name) {
  if (num_extra_colormaps >= static_cast<size_t>(MAXCOLORMAPS))
    I_Error("R_ColormapNumForName: Too many colormaps! the limit is %d\n", MAXCOLORMAPS);
  // Goes from the last range to the first, so a file added later overrides an earlier one with the
  // same name.
  for (size_t r = colormaplumps.size(); r-- > 0;) {
    const colormaplump_t &range = colormaplumps[r];
    const UINT16 found = W_CheckNumForNamePwad(name, range.wadfile, range.firstlump);
    // The search starts at the range but isn't told where it ends, so a hit farther on in the file
    // has to be rejected here.
    if (found == LUMP_ABSENT || found > range.firstlump + range.numlumps) continue;
    // The file and the index in it together identify the lump, so asking for the same one again
    // returns its entry without another load.
    const lumpnum_t lump = MAKELUMPNUM(range.wadfile, found);
    for (size_t i = 0; i < num_extra_colormaps; i++)
      if (foundcolormaps[i] == lump) return static_cast<INT32>(i);

    // A colour-map lump must hold its 34 light levels.
    const size_t size = W_LumpLength(lump);
    if (size < EXTRALEVELS * 256)
      I_Error("R_ColormapNumForName: colormap lump %.8s is %s bytes, not %s\n", name, sizeu1(size),
              sizeu2(EXTRALEVELS * 256));
    const size_t n = num_extra_colormaps++;
    foundcolormaps[n] = lump;
    extracolormap_t &e = extra_colormaps[n];
    e = {};
    e.colormap = static_cast<lighttable_t *>(Z_MallocAlign(size, ZT_LEVEL, nullptr, 16));
    W_ReadLump(lump, e.colormap);
    // The same values ParseDefinition gives when none of the three strings starts with #; the tint
    // and fade are already in the lump's own tables.
    e.maskcolor = 0xFFFF;
    e.fadeend = 33;
    return static_cast<INT32>(n);
  }
  // Nothing is returned after this, so the function relies on I_Error not coming back.
  I_Error("R_ColormapNumForName: Cannot find colormap lump %.8s\n", name);
}

const char *R_ColormapNameForNum(INT32 num) {
  if (num == -1) return "NONE";
  if (num < 0 || num >= MAXCOLORMAPS) I_Error("R_ColormapNameForNum: num %d is invalid!\n", num);
  if (foundcolormaps[num] == LUMPERROR) return "INLEVEL";
  // One shared buffer: the next call overwrites the name, so a caller that keeps it must copy it.
  static char name[9];
  std::snprintf(name, sizeof name, "%.8s", W_CheckNameForNum(foundcolormaps[num]));
  return name;
}
