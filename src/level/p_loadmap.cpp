// Reading a level's map lumps into the level arrays and linking them.
//
// Every number in the lumps comes from an add-on or a server, so each index
// is checked before it is used; a map that cannot be used is refused with a
// message, never followed into memory it does not own.
#include "p_blockmap.h"
#include "p_loadmap.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "i_video.h"
#include "kdf_main.h"
#include "m_argv.h"
#include "m_bbox.h"
#include "m_bytes.h"
#include "m_misc.h"
#include "p_anim.h"
#include "p_celllines.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_state.h"
#include "z_zone.h"

namespace {

// Record sizes of the map lumps.
constexpr size_t THING_SIZE = 10;
// Records are packed back to back, and each loader divides the lump length by its record size, so
// a partial record at the end is ignored: a 30-byte linedef lump holds two linedefs and two unused
// bytes.
constexpr size_t LINEDEF_SIZE = 14;
constexpr size_t SIDEDEF_SIZE = 30;
constexpr size_t VERTEX_SIZE = 4;
constexpr size_t SEG_SIZE = 12;
constexpr size_t SSECTOR_SIZE = 4;
// Four 16-bit numbers for the partition line, two boxes of four numbers, and two child numbers: 8
// + 16 + 4 = 28 bytes.
constexpr size_t NODE_SIZE = 28;
constexpr size_t SECTOR_SIZE = 26;


// Whole map units to 16.16, without relying on shifting a negative value.
inline fixed_t UnitsToFixed(INT32 v) { return static_cast<fixed_t>(static_cast<UINT32>(v) << FRACBITS); }

// Where Fail puts its message. Each public entry point that runs a loader must set it first,
// because Fail writes through it without a null test.
maploaderror_t *g_error = nullptr;

bool Fail(bool corrupt, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Returns false every time, so a loader can refuse the map with a single "return Fail(...)". The
// corrupt flag is true for a record that refers to something impossible, and false for an empty
// lump or too many flats. Text beyond 511 characters is cut off.
bool Fail(bool corrupt, const char *fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  g_error->corrupt = corrupt;
  g_error->text = text;
  return false;
}

// The block comes zeroed, and loaders rely on that: fields they never write, such as a one-sided
// seg's backsector or a side's text, read as null. The level tag means the block goes when the
// level's memory is freed, so nothing here frees it.
template <typename T>
T *LevelArray(size_t count) {
  // At least one entry, so that an empty array is still a valid block.
  return static_cast<T *>(Z_Calloc(sizeof(T) * (count ? count : 1), ZT_LEVEL, nullptr));
}

// The result is a temporary, so its c_str() lasts only to the end of the full expression. That is
// enough for an argument of Fail, but the pointer must not be kept.
std::string Lu(size_t n) { return std::to_string(n); }

// ---- Vertices ----

bool LoadVertexes(std::span<const UINT8> lump) {
  numvertexes = static_cast<INT32>(lump.size() / VERTEX_SIZE);
  if (numvertexes == 0) return Fail(false, "Level has no vertices");
  vertexes = LevelArray<vertex_t>(numvertexes);
  for (INT32 i = 0; i < numvertexes; i++) {
    const UINT8 *p = lump.data() + i * VERTEX_SIZE;
    vertexes[i].x = UnitsToFixed(M_ReadS16(p));
    vertexes[i].y = UnitsToFixed(M_ReadS16(p + 2));
  }
  return true;
}

// ---- Sectors and the level's flat list ----

void InitSector(sector_t *ss) {
  // These are indexes or list links, for which 0 would be a real entry, so "none" has to be -1 and
  // the zeroed memory is not enough.
  ss->nexttag = ss->firsttag = -1;
  ss->fakeheightsec = ss->floorlightfrom = ss->ceilinglightfrom = -1;
  ss->colormapbelow = ss->extra_colormap = ss->colormapabove = -1;
  // Matches the single entry allocated for each of the two lists below; the capacity and the
  // blocks must change together.
  ss->maxattached = 1;
  // Not level memory: FreeOldLevel releases both blocks by hand, and does so before the sector
  // array holding the pointers is gone.
  ss->attached = static_cast<size_t *>(Z_Calloc(sizeof(size_t), ZT_STATIC, nullptr));
  ss->attachedsolid = static_cast<INT32 *>(Z_Calloc(sizeof(INT32), ZT_STATIC, nullptr));
  ss->moved = true;
  ss->specialflags = 1;
  ss->perimeter = -1.0;
}

bool LoadSectors(std::span<const UINT8> lump) {
  numsectors = static_cast<INT32>(lump.size() / SECTOR_SIZE);
  if (numsectors == 0) return Fail(false, "Level has no sectors");
  sectors = LevelArray<sector_t>(numsectors);

  // The flats are gathered in a temporary table, which is copied into level memory once every
  // sector has been read. numlevelflats counts its used entries and so must restart at zero here.
  std::vector<levelflat_t> flats(256);
  numlevelflats = 0;
  auto addFlat = [&](const char *name, INT32 *out) {
    const size_t n = P_AddLevelFlatChecked(name, flats.data());
    if (n == SIZE_MAX) return Fail(false, "Too many flats in level\n");
    *out = static_cast<INT32>(n);
    return true;
  };

  for (INT32 i = 0; i < numsectors; i++) {
    const UINT8 *p = lump.data() + i * SECTOR_SIZE;
    sector_t *ss = &sectors[i];
    ss->floorheight = UnitsToFixed(M_ReadS16(p));
    ss->ceilingheight = UnitsToFixed(M_ReadS16(p + 2));
    // An eight-letter name fills its field with no NUL, so the ninth byte stays zero to end the
    // string. Copying all eight bytes for the ceiling also wipes out the floor's name.
    char name[9] = {};
    std::memcpy(name, p + 4, 8);
    if (!addFlat(name, &ss->floorpic)) return false;
    std::memcpy(name, p + 12, 8);
    if (!addFlat(name, &ss->ceilingpic)) return false;
    ss->lightlevel = M_ReadS16(p + 20);
    ss->special = M_ReadS16(p + 22);
    ss->tag = M_ReadS16(p + 24);
    InitSector(ss);
  }
  // Added even when no sector shows the sky, so that skyflatnum is an index into this level's own
  // list.
  if (!addFlat("F_SKY1", &skyflatnum)) return false;

  // The whole capacity is kept: a joiner's world archive may name flats the
  // level's own sectors do not use, and they are added to this array.
  levelflats = LevelArray<levelflat_t>(flats.size());
  std::copy_n(flats.data(), numlevelflats, levelflats);
  P_SetupLevelFlatAnims();
  return true;
}

// ---- Lines ----

slopetype_t SlopeType(fixed_t dx, fixed_t dy) {
  // This test also keeps the division below from having a zero divisor.
  if (dx == 0) return ST_VERTICAL;
  if (dy == 0) return ST_HORIZONTAL;
  // Widened before taking the absolute value, since the lowest 32-bit number has no positive
  // counterpart in 32 bits.
  const INT64 adx = std::llabs(INT64{dx}), ady = std::llabs(INT64{dy});
  // For a line at least 16384 times as tall as it is wide, only the signs are compared: dx ^ dy is
  // negative exactly when they differ.
  if ((ady >> 14) >= adx) return ((dx ^ dy) < 0) ? ST_NEGATIVE : ST_POSITIVE;
  // The 16.16 slope, of which only the sign matters: dx = 128 and dy = 64 units give 32768,
  // positive; dy = -64 gives -32768, negative.
  const INT64 quotient = (INT64{dy} * FRACUNIT) / dx;
  return quotient > 0 ? ST_POSITIVE : ST_NEGATIVE;
}

// Needs the vertexes loaded and the side array allocated, though the sides are still unread. The
// sectors of each line therefore stay null until LinePass.
bool LoadLineDefs(std::span<const UINT8> lump) {
  numlines = static_cast<INT32>(lump.size() / LINEDEF_SIZE);
  if (numlines == 0) return Fail(false, "Level has no linedefs");
  lines = LevelArray<line_t>(numlines);
  for (INT32 i = 0; i < numlines; i++) {
    const UINT8 *p = lump.data() + i * LINEDEF_SIZE;
    line_t *ld = &lines[i];
    // Vertex numbers are read as signed, so one above 32767 turns negative and is refused by the
    // range test below.
    const INT16 v1 = M_ReadS16(p), v2 = M_ReadS16(p + 2);
    for (INT16 v : {v1, v2}) {
      if (v < 0 || v >= numvertexes)
        return Fail(true, "P_LoadLineDefs: linedef %s refers to vertex %d of %s", sizeu1(i), v,
                    Lu(numvertexes).c_str());
    }
    ld->flags = M_ReadU16(p + 4);
    ld->special = M_ReadS16(p + 6);
    ld->tag = M_ReadS16(p + 8);
    ld->sidenum[0] = M_ReadU16(p + 10);
    ld->sidenum[1] = M_ReadU16(p + 12);
    ld->v1 = &vertexes[v1];
    ld->v2 = &vertexes[v2];
    // Subtracted in 64 bits because two vertices can lie further apart than 16.16 can hold: from
    // -20000 to 20000 is 40000 units, while the limit is just under 32768.
    ld->dx = FixedWrap(INT64{ld->v2->x} - ld->v1->x);
    ld->dy = FixedWrap(INT64{ld->v2->y} - ld->v1->y);
    ld->slopetype = SlopeType(ld->dx, ld->dy);

    M_ClearBox(ld->bbox);
    M_AddToBox(ld->bbox, ld->v1->x, ld->v1->y);
    M_AddToBox(ld->bbox, ld->v2->x, ld->v2->y);

    // Comes before the two tests below, so that a bad side number is handled like a missing one:
    // the first side falls back to side 0 and the second is dropped.
    for (UINT16 &side : ld->sidenum) {
      if (side != NO_SIDEDEF && side >= numsides) {
        side = NO_SIDEDEF;
        CONS_Debug(DBG_SETUP, "P_LoadLineDefs: linedef %s has out-of-range sidedef number\n", sizeu1(i));
      }
    }
    ld->frontsector = ld->backsector = nullptr;
    ld->validcount = 0;
    ld->firsttag = ld->nexttag = -1;
    // From here on sidenum[0] is a valid index, which LinePass uses without a test. Side 0 exists
    // because a map with no sidedefs was refused earlier.
    if (ld->sidenum[0] == NO_SIDEDEF) {
      ld->sidenum[0] = 0;
      CONS_Debug(DBG_SETUP, "P_LoadLineDefs: linedef %s missing first sidedef\n", sizeu1(i));
    }
    // Keeps the flag in step with the data, so that a line still marked two-sided does have a
    // second side.
    if (ld->sidenum[1] == NO_SIDEDEF && (ld->flags & ML_TWOSIDED)) {
      ld->flags &= static_cast<UINT16>(~ML_TWOSIDED);
      CONS_Debug(DBG_SETUP, "P_LoadLineDefs: linedef %s has two-sided flag set, but no second sidedef\n",
                 sizeu1(i));
    }
    // LoadSideDefs2 decides from this value whether the name fields are textures, numbers or text,
    // so the lines must be read before the sides. When several lines share a side, the last one
    // with a nonzero special wins.
    if (ld->special) {
      for (UINT16 side : ld->sidenum)
        if (side != NO_SIDEDEF) sides[side].special = ld->special;
    }
  }
  return true;
}

// ---- Sides ----

// A texture name field as written: "-" alone means "nothing here".
bool IsDash(const char *name) { return name[0] == '-' && name[1] == '\0'; }

// '#' followed by six characters, none of them NUL.
bool IsColourCode(const char *name) {
  if (name[0] != '#') return false;
  // Stops at the first NUL, so a short name is not read past its end. Whether the characters are
  // hex digits is not tested; ColourWord passes them through M_HexDigitOrZero.
  for (int i = 1; i <= 6; i++)
    if (!name[i]) return false;
  return true;
}

// The OpenGL colour word of a "#rrggbba" name: red in bits 0-7, green 8-15,
// blue 16-23, strength 0..25 in 24-31.
UINT32 ColourWord(const char *name) {
  // For "#FF8000" red is 255 and green 128, giving 0x000080FF. There is no eighth character, so
  // the strength is 25 (0x19) and the result is 0x190080FF.
  UINT32 rgba = 0;
  for (int c = 0; c < 3; c++)
    rgba |= static_cast<UINT32>(M_HexDigitOrZero(name[1 + 2 * c]) * 16 + M_HexDigitOrZero(name[2 + 2 * c])) << (8 * c);
  const char a = name[7];
  UINT32 alpha = 0;
  // The letter sets the strength, from 'a' for 0 to 'z' for 25, in either case. A digit or no
  // character means full strength; other characters leave it at 0.
  if (a >= 'a' && a <= 'z') alpha = static_cast<UINT32>(a - 'a');
  else if (a >= 'A' && a <= 'Z') alpha = static_cast<UINT32>(a - 'A');
  else if ((a >= '0' && a <= '9') || a == '\0') alpha = 25;
  return rgba | (alpha << 24);
}

// The three names joined, "-" names left out (the first is never "-" here).
std::string JoinNames(const char *top, const char *mid, const char *bottom) {
  // Callers test top for "-" before calling. The pieces are joined without a separator, so
  // "MYLONGNA", "ME" and "-" become "MYLONGNAME".
  std::string text = top;
  if (!IsDash(mid)) text += mid;
  if (!IsDash(bottom)) text += bottom;
  return text;
}

// Copies the text with its NUL into level memory, so a side may keep the pointer for as long as
// the level lasts.
char *LevelString(const std::string &text) {
  char *s = static_cast<char *>(Z_Malloc(text.size() + 1, ZT_LEVEL, nullptr));
  std::memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

// Used for specials 63 and 606, whose names may be colours. The colormap goes to the sector that
// the side itself belongs to, so sd->sector must be set before the call. If neither the top nor
// the bottom is a colour, the names are looked up as ordinary textures.
void LoadColourSide(side_t *sd, char *top, char *mid, char *bottom) {
  sd->midtexture = 0;
  if (rendermode == render_soft || rendermode == render_none) {
    // A leading '#' is enough here, while the other renderers below also demand six characters
    // after it, because they take the digits apart themselves.
    if (top[0] == '#' || bottom[0] == '#') {
      sd->sector->extra_colormap = R_CreateColormap(top, mid, bottom);
      sd->toptexture = sd->bottomtexture = 0;
      return;
    }
  } else if (IsColourCode(top) || IsColourCode(bottom)) {
    const INT32 num = R_CreateColormap(top, mid, bottom);
    sd->sector->extra_colormap = num;
    sd->toptexture = sd->bottomtexture = 0;
    extracolormap_t *rec = &extra_colormaps[num];
    sd->sector->colormap_record = rec;
    rec->rgba = IsColourCode(top) ? ColourWord(top) : 0;
    // Without a bottom colour the fade is black at strength 25, the same word ColourWord gives for
    // "#000000".
    rec->fadergba = IsColourCode(bottom) ? ColourWord(bottom) : 0x19000000u;
    return;
  }
  // An unknown name becomes 0, the value also used for no texture, so the -1 never reaches a
  // texture field.
  auto lookup = [](const char *name) {
    const INT32 num = R_CheckTextureNumForName(name);
    return num == -1 ? 0 : num;
  };
  sd->toptexture = lookup(top);
  sd->bottomtexture = lookup(bottom);
  sd->midtexture = lookup(mid);
}

// Reads exactly numsides records, so the caller must already have sized the side array from the
// lump. Sectors and lines must be loaded too: each side points to a sector, and its special was
// copied from its line.
bool LoadSideDefs2(std::span<const UINT8> lump) {
  for (INT32 i = 0; i < numsides; i++) {
    const UINT8 *p = lump.data() + i * SIDEDEF_SIZE;
    side_t *sd = &sides[i];
    sd->textureoffset = UnitsToFixed(M_ReadS16(p));
    sd->rowoffset = UnitsToFixed(M_ReadS16(p + 2));

    UINT16 sector = M_ReadU16(p + 28);
    if (sector >= numsectors) {
      CONS_Debug(DBG_SETUP, "P_LoadSideDefs2: sidedef %u has out-of-range sector num %u\n", i, sector);
      sector = 0;
    }
    sd->sector = &sectors[sector];

    // Each name in a zeroed 25-byte buffer, so that three joined names fit.
    char top[25] = {}, bottom[25] = {}, mid[25] = {};
    std::memcpy(top, p + 4, 8);
    std::memcpy(bottom, p + 12, 8);
    std::memcpy(mid, p + 20, 8);

    switch (sd->special) {
      case 63:
      case 606:
        LoadColourSide(sd, top, mid, bottom);
        break;
      case 413:
      case 414:
        // For these specials the texture fields carry plain numbers instead of texture indexes.
        // The bottom one counts for 413 only and is stored one lower, so a parsed 5 is kept as 4.
        sd->toptexture = IsDash(top) ? 0 : get_number(top);
        sd->bottomtexture = (sd->special == 413 && !IsDash(bottom)) ? get_number(bottom) - 1 : 0;
        sd->midtexture = 0;
        break;
      case 425:
      case 434:
      case 442:
        // A number longer than one eight-character field may run on into the middle and bottom
        // names, so the three are joined before parsing.
        sd->toptexture = IsDash(top) ? 0 : get_number(JoinNames(top, mid, bottom).c_str());
        sd->bottomtexture = sd->midtexture = 0;
        break;
      case 443:
        sd->toptexture = sd->bottomtexture = sd->midtexture = 0;
        // When the top is "-", text keeps the null it was allocated with, which LinePass tests
        // for.
        if (!IsDash(top)) sd->text = LevelString(JoinNames(top, mid, bottom));
        break;
      default:
        if (top[0] == '#') {
          // Three decimal digits plus one: "#012" gives 0 + 10 + 2 + 1 = 13. Because of the added
          // one, "#000" still differs from the 0 of an empty field.
          const INT32 value = (top[1] - '0') * 100 + (top[2] - '0') * 10 + (top[3] - '0') + 1;
          sd->toptexture = sd->bottomtexture = value;
          sd->midtexture = R_TextureNumForName(mid);
        } else {
          sd->toptexture = R_TextureNumForName(top);
          sd->bottomtexture = R_TextureNumForName(bottom);
          sd->midtexture = R_TextureNumForName(mid);
        }
        break;
    }
  }
  R_ClearTextureNumCache(true);
  return true;
}

// Sectors of the lines, the repeat count of two-sided middle textures, and
// the joined hook names of special 443.
void LinePass() {
  // Has to follow LoadSideDefs2, which fills in the sectors, offsets and texts read here.
  for (INT32 i = 0; i < numlines; i++) {
    line_t *ld = &lines[i];
    ld->frontsector = sides[ld->sidenum[0]].sector;
    ld->backsector = ld->sidenum[1] != NO_SIDEDEF ? sides[ld->sidenum[1]].sector : nullptr;

    if ((ld->flags & ML_TWOSIDED) && ld->sidenum[1] != NO_SIDEDEF) {
      for (UINT16 s : ld->sidenum) {
        side_t *sd = &sides[s];
        // The top four bits of the offset count steps of 4096 units, and the mask below keeps the
        // lowest eleven bits of the whole units. An offset of 8200 is 2 * 4096 + 8, so the count
        // is 2 and the offset becomes 8. The unsigned cast stops a negative offset from spreading
        // its sign into the count.
        sd->repeatcnt = static_cast<INT16>(static_cast<UINT32>(sd->textureoffset) >> 28);
        sd->textureoffset &= 0x07FF0000;
      }
    }

    const side_t *front = &sides[ld->sidenum[0]];
    if (ld->special == 443 && front->text) {
      // The extra byte keeps the NUL inside the string. With text on both sides, ld->text holds
      // two C strings in a row, "front\0back\0", and an ordinary string read sees only the first.
      std::string text(front->text, std::strlen(front->text) + 1);
      if (ld->sidenum[1] != NO_SIDEDEF && sides[ld->sidenum[1]].text) {
        const char *back = sides[ld->sidenum[1]].text;
        text.append(back, std::strlen(back) + 1);
      }
      // The size already counts the NULs, so no byte is added here.
      ld->text = static_cast<char *>(Z_Malloc(text.size(), ZT_LEVEL, nullptr));
      std::memcpy(ld->text, text.data(), text.size());
    }
  }
}

bool SameSide(const side_t &a, const side_t &b) {
  // The texts are compared by pointer, so two sides that each hold their own copy of the same
  // words are not merged.
  return a.textureoffset == b.textureoffset && a.rowoffset == b.rowoffset && a.toptexture == b.toptexture &&
         a.bottomtexture == b.bottomtexture && a.midtexture == b.midtexture && a.sector == b.sector &&
         a.special == b.special && a.repeatcnt == b.repeatcnt && a.text == b.text;
}

// -compress: merges sides that are equal in every field.
void CompressSides() {
  // The new number of every side, survivors and merged ones alike.
  std::vector<INT32> newnum(numsides, -1);
  INT32 n = 0;
  for (INT32 i = 0; i < numsides; i++) {
    // LoadSideDefs2 gave every side a sector, so a null one can mark a side already merged into an
    // earlier one. For sides A, B, A, C the new numbers are 0, 1, 0, 2 and n ends at 3.
    if (!sides[i].sector) continue;
    newnum[i] = n;
    for (INT32 k = i + 1; k < numsides; k++) {
      if (sides[k].sector && SameSide(sides[i], sides[k])) {
        newnum[k] = n;
        sides[k].sector = nullptr;
      }
    }
    n++;
  }
  // Only the lines need renumbering because the segs, which point straight into the side array,
  // are not loaded yet.
  for (INT32 l = 0; l < numlines; l++)
    for (UINT16 &s : lines[l].sidenum)
      if (s != NO_SIDEDEF) s = static_cast<UINT16>(newnum[s]);

  side_t *packed = LevelArray<side_t>(n);
  std::vector<bool> kept(numsides, false);
  // The first side to claim a number is the survivor, with its sector intact. The kept flag stops
  // a later merged side, whose sector is null, from overwriting it.
  for (INT32 i = 0; i < numsides; i++)
    if (newnum[i] >= 0 && !kept[newnum[i]]) {
      packed[newnum[i]] = sides[i];
      kept[newnum[i]] = true;
    }
  CONS_Debug(DBG_SETUP, "Old sides is %s, new sides is %s\n", sizeu1(numsides), Lu(n).c_str());
  sides = packed;
  numsides = n;
}

// ---- BSP ----

bool LoadSubsectors(std::span<const UINT8> lump) {
  numsubsectors = static_cast<INT32>(lump.size() / SSECTOR_SIZE);
  if (numsubsectors == 0) return Fail(false, "Level has no subsectors (did you forget to run it through a nodesbuilder?)");
  subsectors = LevelArray<subsector_t>(numsubsectors);
  for (INT32 i = 0; i < numsubsectors; i++) {
    const UINT8 *p = lump.data() + i * SSECTOR_SIZE;
    // Neither number is checked here, since the segs are not loaded yet; GroupLines tests both
    // against numsegs.
    subsectors[i].numlines = M_ReadS16(p);
    subsectors[i].firstline = M_ReadU16(p + 2);
  }
  return true;
}

bool LoadNodes(std::span<const UINT8> lump) {
  // A level may load in the middle of a tic (a reborn player restarts it):
  // nothing found in the old tree is kept for the new one.
  R_KeepLastSubsector(false);
  numnodes = static_cast<INT32>(lump.size() / NODE_SIZE);
  if (numnodes == 0) return Fail(false, "Level has no nodes");
  nodes = LevelArray<node_t>(numnodes);
  for (INT32 i = 0; i < numnodes; i++) {
    const UINT8 *p = lump.data() + i * NODE_SIZE;
    node_t *no = &nodes[i];
    no->x = UnitsToFixed(M_ReadS16(p));
    no->y = UnitsToFixed(M_ReadS16(p + 2));
    no->dx = UnitsToFixed(M_ReadS16(p + 4));
    no->dy = UnitsToFixed(M_ReadS16(p + 6));
    for (int side = 0; side < 2; side++) {
      // The box of side 0 lies in bytes 8 to 15, that of side 1 in bytes 16 to 23, and the two
      // child numbers follow at 24 and 26.
      for (int k = 0; k < 4; k++) no->bbox[side][k] = UnitsToFixed(M_ReadS16(p + 8 + side * 8 + k * 2));
      no->children[side] = M_ReadU16(p + 24 + side * 2);
    }
  }
  return true;
}

// Every child must name an existing node or subsector, and no walk from the
// root may come back to a node it is inside of.
bool CheckNodes() {
  // Checks all nodes, even those the root never reaches, so the walk below can use child numbers
  // as indexes without further tests.
  for (INT32 i = 0; i < numnodes; i++) {
    for (UINT16 child : nodes[i].children) {
      if (child & NF_SUBSECTOR) {
        if ((child & ~NF_SUBSECTOR) >= numsubsectors)
          return Fail(true, "P_LoadNodes: node %s refers to subsector %d of %s", sizeu1(i), child & ~NF_SUBSECTOR,
                      Lu(numsubsectors).c_str());
      } else if (child >= numnodes) {
        return Fail(true, "P_LoadNodes: node %s refers to node %d of %s", sizeu1(i), child, Lu(numnodes).c_str());
      }
    }
  }
  // Depth-first walk with an explicit stack: 0 unseen, 1 on the path, 2 done.
  std::vector<UINT8> state(numnodes, 0);
  std::vector<std::pair<INT32, int>> stack;
  // The root is the last node in the lump. LoadNodes refuses an empty one, so the index is not
  // negative.
  stack.emplace_back(numnodes - 1, 0);
  state[numnodes - 1] = 1;
  while (!stack.empty()) {
    // These are references into the stack's last entry. The emplace_back below may move the
    // entries, so neither may be used after it.
    auto &[node, next] = stack.back();
    if (next == 2) {
      state[node] = 2;
      stack.pop_back();
      continue;
    }
    const UINT16 child = nodes[node].children[next++];
    if (child & NF_SUBSECTOR) continue;
    // State 1 means the child is still open above this node, which is a loop. A child in state 2
    // was reached by another route and finished; it is accepted and not walked again, so each node
    // is pushed at most once and the walk ends.
    if (state[child] == 1) return Fail(true, "P_LoadNodes: node %s leads back to itself", sizeu1(child));
    if (state[child] == 0) {
      state[child] = 1;
      stack.emplace_back(child, 0);
    }
  }
  return true;
}

bool LoadSegs(std::span<const UINT8> lump) {
  numsegs = static_cast<INT32>(lump.size() / SEG_SIZE);
  if (numsegs == 0) return Fail(false, "Level has no segs");
  segs = LevelArray<seg_t>(numsegs);
  for (INT32 i = 0; i < numsegs; i++) {
    const UINT8 *p = lump.data() + i * SEG_SIZE;
    seg_t *seg = &segs[i];
    const INT16 v1 = M_ReadS16(p), v2 = M_ReadS16(p + 2), linedef = M_ReadS16(p + 6), side = M_ReadS16(p + 8);
    for (INT16 v : {v1, v2}) {
      if (v < 0 || v >= numvertexes)
        return Fail(true, "P_LoadSegs: seg %s refers to vertex %d of %s", sizeu1(i), v, Lu(numvertexes).c_str());
    }
    if (linedef < 0 || linedef >= numlines)
      return Fail(true, "P_LoadSegs: seg %s refers to linedef %d of %s", sizeu1(i), linedef, Lu(numlines).c_str());
    if (side != 0 && side != 1) return Fail(true, "P_LoadSegs: seg %s has side %d", sizeu1(i), side);
    line_t *ldef = &lines[linedef];
    // The side number indexes the side array below, so a seg on the missing back of a one-sided
    // line has to be refused here.
    if (ldef->sidenum[side] == NO_SIDEDEF)
      return Fail(true, "P_LoadSegs: seg %s uses side %d of linedef %d, which has none", sizeu1(i), side, linedef);

    seg->v1 = &vertexes[v1];
    seg->v2 = &vertexes[v2];
    // The lump holds the upper half of a 32-bit angle: a quarter turn, 0x4000, becomes 0x40000000.
    seg->angle = static_cast<angle_t>(static_cast<UINT16>(M_ReadS16(p + 4))) << 16;
    seg->offset = UnitsToFixed(M_ReadS16(p + 10));
    seg->linedef = ldef;
    seg->side = side;
    seg->sidedef = &sides[ldef->sidenum[side]];
    seg->frontsector = seg->sidedef->sector;
    // side ^ 1 is the opposite side of the line. For a one-sided line backsector keeps the null of
    // the zeroed array.
    if ((ldef->flags & ML_TWOSIDED) && ldef->sidenum[side ^ 1] != NO_SIDEDEF)
      seg->backsector = sides[ldef->sidenum[side ^ 1]].sector;
    // Only the hardware renderer gets this length, in map units: a seg from (0, 0) to (3, 4) has
    // length 5. Working in double avoids overflow in the difference.
    if (rendermode != render_soft && rendermode != render_none) {
      const double dx = (seg->v2->x - static_cast<double>(seg->v1->x)) / FRACUNIT;
      const double dy = (seg->v2->y - static_cast<double>(seg->v1->y)) / FRACUNIT;
      seg->length = static_cast<float>(std::hypot(dx, dy));
    }
  }
  return true;
}

// The reject matrix, always as long as the sector count needs: bytes the
// lump lacks read as "not rejected".
void LoadReject(std::span<const UINT8> lump) {
  const UINT64 bits = static_cast<UINT64>(numsectors) * static_cast<UINT64>(numsectors);
  // One bit for each pair of sectors, rounded up to whole bytes: 3 sectors need 9 bits, so 2
  // bytes. A longer lump is cut to this size by the copy below.
  const size_t size = static_cast<size_t>((bits + 7) / 8);
  rejectmatrix = LevelArray<UINT8>(size);
  if (!lump.empty()) std::memcpy(rejectmatrix, lump.data(), std::min(size, lump.size()));
}

// Gives each subsector the sector of its first seg, then builds each sector's list of lines and
// its sound origin. LoadSegs has already ensured the sidedef conditions tested here, but
// P_GroupLines can also run this on its own.
bool GroupLines() {
  for (INT32 i = 0; i < numsubsectors; i++) {
    subsector_t *ss = &subsectors[i];
    if (ss->firstline >= numsegs)
      return Fail(true, "P_GroupLines: ss->firstline invalid (subsector %s, firstline refers to %d of %s)", sizeu1(i),
                  ss->firstline, Lu(numsegs).c_str());
    // At least one seg is required because the sector is taken from the first. A count above 32767
    // was read as negative and fails here too.
    if (ss->numlines < 1 || ss->firstline + ss->numlines > numsegs)
      return Fail(true, "P_GroupLines: subsector %s has %d segs from %d, past the %s segs", sizeu1(i), ss->numlines,
                  ss->firstline, Lu(numsegs).c_str());
    const seg_t *seg = &segs[ss->firstline];
    if (!seg->sidedef)
      return Fail(true, "P_GroupLines: seg->sidedef is NULL (subsector %s, firstline is %d)", sizeu1(i),
                  ss->firstline);
    const ptrdiff_t sidenum = seg->sidedef - sides;
    if (sidenum < 0 || sidenum >= numsides)
      return Fail(true, "P_GroupLines: seg->sidedef refers to sidedef %s of %s (subsector %s, firstline is %d)",
                  Lu(static_cast<size_t>(sidenum)).c_str(), Lu(numsides).c_str(), sizeu1(i), ss->firstline);
    if (!seg->sidedef->sector)
      return Fail(true, "P_GroupLines: seg->sidedef->sector is NULL (subsector %s, firstline is %d, sidedef is %s)",
                  sizeu1(i), ss->firstline, Lu(static_cast<size_t>(sidenum)).c_str());
    ss->sector = seg->sidedef->sector;
  }

  auto touches = [](const line_t *ld, auto &&visit) {
    // A line with the same sector on both sides is visited once. Counting and filling both go
    // through this helper, so the lists are exactly as long as what is written into them.
    visit(ld->frontsector);
    if (ld->backsector && ld->backsector != ld->frontsector) visit(ld->backsector);
  };
  for (INT32 i = 0; i < numlines; i++) touches(&lines[i], [](sector_t *s) { s->linecount++; });
  for (INT32 i = 0; i < numsectors; i++) {
    sectors[i].linelist = LevelArray<line_t *>(sectors[i].linecount);
    // The count has served to size the list and now restarts as the fill position; the next pass
    // brings it back to the same total.
    sectors[i].linecount = 0;
  }
  for (INT32 i = 0; i < numlines; i++)
    touches(&lines[i], [ld = &lines[i]](sector_t *s) { s->linelist[s->linecount++] = ld; });

  for (INT32 i = 0; i < numsectors; i++) {
    sector_t *sector = &sectors[i];
    fixed_t bbox[4];
    M_ClearBox(bbox);
    for (size_t j = 0; j < sector->linecount; j++) {
      const line_t *li = sector->linelist[j];
      M_AddToBox(bbox, li->v1->x, li->v1->y);
      M_AddToBox(bbox, li->v2->x, li->v2->y);
    }
    // The middle of the box, halved in whole units so that the sum cannot overflow: edges at -64
    // and 192 give 64.
    sector->soundorg.x = UnitsToFixed(((bbox[BOXLEFT] >> FRACBITS) + (bbox[BOXRIGHT] >> FRACBITS)) / 2);
    sector->soundorg.y = UnitsToFixed(((bbox[BOXBOTTOM] >> FRACBITS) + (bbox[BOXTOP] >> FRACBITS)) / 2);
    sector->soundorg.z = sector->floorheight;
  }
  return true;
}

}  // namespace

// Loads the lumps in the order of their dependencies and stops at the first failure, with the
// reason in error. The level arrays may then be only partly filled, so the caller must not use
// them after false.
bool P_LoadMapGeometry(const maplumps_t &lumps, maploaderror_t *error) {
  g_error = error;
  // A blockmap shorter than its header of four 16-bit numbers counts as missing, and
  // P_CreateBlockMap is called instead.
  const bool haveBlockmap = !lumps.blockmap.empty() && lumps.blockmap.size() >= 8;

  if (!LoadVertexes(lumps.vertexes) || !LoadSectors(lumps.sectors)) return false;

  // Only counted and allocated at this point: LoadLineDefs checks side numbers against numsides
  // and writes specials into the array, and LoadSideDefs2 reads the records afterwards.
  numsides = static_cast<INT32>(lumps.sidedefs.size() / SIDEDEF_SIZE);
  if (numsides == 0) return Fail(false, "Level has no sidedefs");
  sides = LevelArray<side_t>(numsides);

  if (!LoadLineDefs(lumps.linedefs)) return false;
  if (haveBlockmap) {
    if (!P_LoadBlockMap(lumps.blockmap, error)) return false;
  } else {
    P_CreateBlockMap();
  }
  if (!LoadSideDefs2(lumps.sidedefs)) return false;
  R_MakeColormaps();
  LinePass();
  // Must stay after LinePass, which sets the repeat counts being compared, and before LoadSegs,
  // which stores pointers into the side array that this replaces.
  if (M_CheckParm("-compress")) CompressSides();

  if (!LoadSubsectors(lumps.ssectors) || !LoadNodes(lumps.nodes) || !LoadSegs(lumps.segs)) return false;
  // Needs the subsector count as well as the nodes, and comes before the calls below so that a
  // looping tree is refused first.
  if (!CheckNodes()) return false;
  R_MapCellNodes();
  P_MapCellLines();
  LoadReject(lumps.reject);
  return GroupLines();
}

// Reads a side lump into the existing array, whose size and specials must already be set. Records
// beyond numsides are ignored.
void P_LoadSideDefs2(lumpnum_t lumpnum) {
  const size_t length = W_LumpLength(lumpnum);
  const UINT8 *data = static_cast<const UINT8 *>(W_CacheLumpNum(lumpnum, ZT_STATIC));
  maploaderror_t error;
  g_error = &error;
  LoadSideDefs2({data, std::min(length, static_cast<size_t>(numsides) * SIDEDEF_SIZE)});
  Z_Free(const_cast<UINT8 *>(data));
}

void P_GroupLines() {
  maploaderror_t error;
  g_error = &error;
  // Without a caller to hand the message to, a failure goes to CorruptMapError instead of being
  // returned.
  if (!GroupLines()) CorruptMapError(error.text.c_str());
}

// The length in 16.16, worked out from the vertices on each call, so unlike seg->length it does
// not depend on the renderer.
fixed_t P_SegLength(const seg_t *seg) {
  return FixedHypot(FixedWrap(INT64{seg->v1->x} - seg->v2->x), FixedWrap(INT64{seg->v1->y} - seg->v2->y));
}
