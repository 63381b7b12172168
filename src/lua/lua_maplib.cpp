// The level's geometry as script values: sectors, subsectors, lines, sides
// and vertexes, and the globals that index, count and walk their arrays.
// Only sectors can be changed; a change goes through the engine's own
// paths (the fit check, the tag chains, the flat list) so that nothing a
// script writes leaves the level inconsistent.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "console.h"
#include "lua_internal.h"
#include "p_map.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "r_data.h"
#include "r_defs.h"
#include "r_state.h"
#include "z_zone.h"

namespace {

// A level's flat list may grow at run time up to this many entries.
constexpr size_t MAXRUNTIMEFLATS = 1024;
// The room the level loader leaves in the list it makes.
constexpr size_t LOADERFLATS = 256;
// The sidenum[1] value of a line with no back side; line_get tests for it before looking the side
// up.
constexpr UINT16 NO_SIDE = 0xFFFF;

// The option lists and their enums must keep the same order, because luaL_checkoption returns a
// position in the list and the switches compare it with the enum. "valid" has to stay first: Field
// takes position 0 for it.
const char *const _sector_opt[] = {"valid", "floorheight", "ceilingheight", "floorpic", "ceilingpic",
                                   "lightlevel", "special", "tag", nullptr};
enum { sector_valid, sector_floorheight, sector_ceilingheight, sector_floorpic, sector_ceilingpic,
       sector_lightlevel, sector_special, sector_tag };

const char *const _subsector_opt[] = {"valid", "sector", "numlines", "firstline", "validcount", nullptr};
enum { subsector_valid, subsector_sector, subsector_numlines, subsector_firstline, subsector_validcount };

const char *const _line_opt[] = {"valid", "v1", "v2", "dx", "dy", "flags", "special", "tag", "sidenum",
                                 "frontside", "backside", "slopetype", "frontsector", "backsector",
                                 "validcount", "firsttag", "nexttag", "text", nullptr};
enum { line_valid, line_v1, line_v2, line_dx, line_dy, line_flags, line_special, line_tag, line_sidenum,
       line_frontside, line_backside, line_slopetype, line_frontsector, line_backsector, line_validcount,
       line_firsttag, line_nexttag, line_text };

const char *const _side_opt[] = {"valid", "textureoffset", "rowoffset", "toptexture", "bottomtexture",
                                 "midtexture", "sector", "special", "repeatcnt", "text", nullptr};
enum { side_valid, side_textureoffset, side_rowoffset, side_toptexture, side_bottomtexture, side_midtexture,
       side_sector, side_special, side_repeatcnt, side_text };

const char *const _vertex_opt[] = {"valid", "x", "y", "z", nullptr};

const char *const _array_opt[] = {"iterate", nullptr};

// Looks the key up (default valid); for a dead box answers valid with
// false and raises for every other field. Returns the field, or -1 when
// the answer was pushed.
int Field(lua_State *L, const void *record, const char *const opts[], const char *kind) {
  // The key is checked before the record, so an unknown field name raises an error even on a dead
  // box. A nil key counts as "valid".
  const int field = luaL_checkoption(L, 2, "valid", opts);
  if (record) return field;
  if (field == 0) {
    lua_pushboolean(L, 0);
    return -1;
  }
  luaL_error(L, "accessed %s doesn't exist anymore.", kind);
  return -1;
}

// The string is eight bytes long whatever the name, so a shorter name stored by
// P_AddLevelFlatRuntime reaches the script with trailing zero bytes. A number outside the flat
// list gives eight zero bytes instead of reading past the array.
void PushFlatName(lua_State *L, INT32 pic) {
  if (pic < 0 || static_cast<size_t>(pic) >= numlevelflats) {
    lua_pushlstring(L, "\0\0\0\0\0\0\0\0", 8);
    return;
  }
  lua_pushlstring(L, levelflats[pic].name, 8);
}

int sector_get(lua_State *L) {
  auto *sector = static_cast<sector_t *>(LUA_CheckBox(L, 1, META_SECTOR));
  const int field = Field(L, sector, _sector_opt, "sector_t");
  switch (field) {
    case -1: return 1;
    case sector_valid: lua_pushboolean(L, 1); return 1;
    case sector_floorheight: lua_pushinteger(L, sector->floorheight); return 1;
    case sector_ceilingheight: lua_pushinteger(L, sector->ceilingheight); return 1;
    case sector_floorpic: PushFlatName(L, sector->floorpic); return 1;
    case sector_ceilingpic: PushFlatName(L, sector->ceilingpic); return 1;
    case sector_lightlevel: lua_pushinteger(L, sector->lightlevel); return 1;
    case sector_special: lua_pushinteger(L, sector->special); return 1;
    // The tag is read as unsigned: a stored -1 comes back as 65535. Writing 65535 narrows to -1
    // again in sector_set, so a value read here can be written back unchanged.
    default: lua_pushinteger(L, static_cast<UINT16>(sector->tag)); return 1;
  }
}

// A new height, with the fit check: a sector that carries 3D floors into
// other sectors gets its old height back when something no longer fits,
// a plain one keeps the new height and crushes.
void SetHeight(sector_t *sector, fixed_t *height, fixed_t value) {
  // P_CheckSector works on the height already in the sector, so the new value has to be stored
  // first and the old one kept for the way back.
  const fixed_t old = *height;
  *height = value;
  if (P_CheckSector(sector, true) && sector->numattached) {
    *height = old;
    // Runs the check once more against the restored height, because the first run was made with
    // the refused one. Its result is not needed.
    P_CheckSector(sector, true);
  }
}

// Assignment to a sector field. The guards run in order: box kind, field name, dead box, HUD
// drawing. The value is converted inside the chosen case, so a refused write or a value of the
// wrong type raises before anything in the sector changes.
int sector_set(lua_State *L) {
  auto *sector = static_cast<sector_t *>(LUA_CheckBox(L, 1, META_SECTOR));
  // Field is not used here: for a dead box it would push an answer to "valid", which makes no
  // sense for an assignment.
  const int field = luaL_checkoption(L, 2, "valid", _sector_opt);
  if (!sector) return luaL_error(L, "accessed sector_t doesn't exist anymore.");
  if (hud_running) return luaL_error(L, "Do not alter sector_t in HUD rendering code!");
  switch (field) {
    case sector_valid: return luaL_error(L, "sector_t field '%s' cannot be set.", _sector_opt[field]);
    case sector_floorheight:
      SetHeight(sector, &sector->floorheight, static_cast<fixed_t>(luaL_checkinteger(L, 3)));
      return 0;
    case sector_ceilingheight:
      SetHeight(sector, &sector->ceilingheight, static_cast<fixed_t>(luaL_checkinteger(L, 3)));
      return 0;
    case sector_floorpic:
    case sector_ceilingpic: {
      const char *name = luaL_checkstring(L, 3);
      // This call may move the flat list to a new block. Sectors refer to flats by index, so the
      // numbers they already hold stay right. The full-list answer must be tested before the cast
      // to INT32, which would turn SIZE_MAX into -1.
      const size_t pic = P_AddLevelFlatRuntime(name);
      if (pic == SIZE_MAX) return luaL_error(L, "the level's flat list is full (%d flats).", int(MAXRUNTIMEFLATS));
      (field == sector_floorpic ? sector->floorpic : sector->ceilingpic) = static_cast<INT32>(pic);
      return 0;
    }
    // Light level and special are cut to 16 bits without a range error: 70000 is stored as 4464.
    case sector_lightlevel: sector->lightlevel = static_cast<INT16>(luaL_checkinteger(L, 3)); return 0;
    case sector_special: sector->special = static_cast<INT16>(luaL_checkinteger(L, 3)); return 0;
    default: {
      // Narrowing comes before the comparison below, so that 65535 counts as equal to a stored -1
      // and not as a change of tag.
      const auto tag = static_cast<INT16>(luaL_checkinteger(L, 3));
      const auto index = static_cast<UINT32>(sector - sectors);
      // A broken chain is the engine's fatal error; here it is the script's.
      if (sector->tag != tag && !P_SectorOnTagChain(index))
        return luaL_error(L, "Corrupt tag list for sector %d", static_cast<int>(index));
      // The tag must not be assigned directly: this call also moves the sector between tag chains,
      // which a plain store would leave pointing by the old tag.
      P_ChangeSectorTag(index, tag);
      return 0;
    }
  }
}

// The length operator on a sector box: it gives the sector's index, counted from 0, so sectors[#s]
// is s again. The box holds a pointer into the sectors array, and the subtraction turns it back
// into a position. A dead box raises, as there is no index to give.
int sector_num(lua_State *L) {
  auto *sector = static_cast<sector_t *>(LUA_CheckBox(L, 1, META_SECTOR));
  if (!sector) return luaL_error(L, "accessed sector_t doesn't exist anymore.");
  lua_pushinteger(L, static_cast<INT32>(sector - sectors));
  return 1;
}

// Links to other records are pushed as boxes of their own kind, with nil for a null link; counts
// and indexes are pushed as plain numbers.
int subsector_get(lua_State *L) {
  auto *sub = static_cast<subsector_t *>(LUA_CheckBox(L, 1, META_SUBSECTOR));
  switch (Field(L, sub, _subsector_opt, "subsector_t")) {
    case -1: return 1;
    case subsector_valid: lua_pushboolean(L, 1); return 1;
    case subsector_sector: LUA_PushUserdata(L, sub->sector, META_SECTOR); return 1;
    case subsector_numlines: lua_pushinteger(L, sub->numlines); return 1;
    case subsector_firstline: lua_pushinteger(L, sub->firstline); return 1;
    default: lua_pushinteger(L, sub->validcount); return 1;
  }
}

int subsector_num(lua_State *L) {
  auto *sub = static_cast<subsector_t *>(LUA_CheckBox(L, 1, META_SUBSECTOR));
  if (!sub) return luaL_error(L, "accessed subsector_t doesn't exist anymore.");
  lua_pushinteger(L, static_cast<INT32>(sub - subsectors));
  return 1;
}

// Shared by lines and sides, whose text may be absent: the script then gets nil.
void PushText(lua_State *L, const char *text) {
  if (text)
    lua_pushstring(L, text);
  else
    lua_pushnil(L);
}

// A side by number: only numbers inside the level's side array give a box.
void PushSide(lua_State *L, UINT16 n) {
  // With 100 sides, 99 gives a box and 100 gives nil. The count is made unsigned so that both
  // operands of the comparison are.
  LUA_PushUserdata(L, n < static_cast<UINT32>(numsides) ? &sides[n] : nullptr, META_SIDE);
}

int line_get(lua_State *L) {
  auto *line = static_cast<line_t *>(LUA_CheckBox(L, 1, META_LINE));
  // Indexed by the line's slopetype, so the order of the names has to follow the values of that
  // enum.
  static const char *const slopes[] = {"horizontal", "vertical", "positive", "negative"};
  switch (Field(L, line, _line_opt, "line_t")) {
    case -1: return 1;
    case line_valid: lua_pushboolean(L, 1); return 1;
    case line_v1: LUA_PushUserdata(L, line->v1, META_VERTEX); return 1;
    case line_v2: LUA_PushUserdata(L, line->v2, META_VERTEX); return 1;
    case line_dx: lua_pushinteger(L, line->dx); return 1;
    case line_dy: lua_pushinteger(L, line->dy); return 1;
    // Flags are read as a signed 16-bit number: a word of 0x8000 reaches the script as -32768. Bit
    // tests on the low 16 bits are not affected.
    case line_flags: lua_pushinteger(L, static_cast<INT16>(line->flags)); return 1;
    case line_special: lua_pushinteger(L, line->special); return 1;
    case line_tag: lua_pushinteger(L, line->tag); return 1;
    // The box holds the address of the two-element array inside the line, not a copy; sidenum_get
    // indexes it on access.
    case line_sidenum: LUA_PushUserdata(L, line->sidenum, META_SIDENUM); return 1;
    case line_frontside: PushSide(L, line->sidenum[0]); return 1;
    case line_backside:
      // No result reads as nil in the script. The test comes before PushSide because 65535 would
      // pass its range check in a level with more sides than that.
      if (line->sidenum[1] == NO_SIDE) return 0;
      PushSide(L, line->sidenum[1]);
      return 1;
    case line_slopetype: {
      // As unsigned, a negative value also fails the test against 4, so anything outside the four
      // names reads as "horizontal".
      const auto slope = static_cast<UINT32>(line->slopetype);
      lua_pushstring(L, slopes[slope < 4 ? slope : 0]);
      return 1;
    }
    case line_frontsector: LUA_PushUserdata(L, line->frontsector, META_SECTOR); return 1;
    case line_backsector: LUA_PushUserdata(L, line->backsector, META_SECTOR); return 1;
    case line_validcount: lua_pushinteger(L, line->validcount); return 1;
    case line_firsttag: lua_pushinteger(L, line->firsttag); return 1;
    case line_nexttag: lua_pushinteger(L, line->nexttag); return 1;
    default: PushText(L, line->text); return 1;
  }
}

int line_num(lua_State *L) {
  auto *line = static_cast<line_t *>(LUA_CheckBox(L, 1, META_LINE));
  if (!line) return luaL_error(L, "accessed line_t doesn't exist anymore.");
  lua_pushinteger(L, static_cast<INT32>(line - lines));
  return 1;
}

// Takes two sorts of key: 0 or 1 for the front or back side number, or "valid". Numbers are tried
// first, and lua_isnumber also accepts numeric strings, so "1" works like 1.
int sidenum_get(lua_State *L) {
  auto *sidenum = static_cast<UINT16 *>(LUA_CheckBox(L, 1, META_SIDENUM));
  if (lua_isnumber(L, 2)) {
    if (!sidenum) return luaL_error(L, "accessed line_t doesn't exist anymore.");
    const INT32 i = static_cast<INT32>(lua_tointeger(L, 2));
    // Other numbers read as nil, which keeps the access below inside the two-element array.
    if (i != 0 && i != 1) return 0;
    // The raw number is given, so a missing back side shows here as 65535, while the line's
    // backside field gives nil.
    lua_pushinteger(L, sidenum[i]);
    return 1;
  }
  static const char *const opts[] = {"valid", nullptr};
  // Called for its error alone: with no default, a missing key or a name other than "valid"
  // raises. Reaching the next line means that the key was "valid".
  luaL_checkoption(L, 2, nullptr, opts);
  lua_pushboolean(L, sidenum != nullptr);
  return 1;
}

int side_get(lua_State *L) {
  auto *side = static_cast<side_t *>(LUA_CheckBox(L, 1, META_SIDE));
  switch (Field(L, side, _side_opt, "side_t")) {
    case -1: return 1;
    case side_valid: lua_pushboolean(L, 1); return 1;
    case side_textureoffset: lua_pushinteger(L, side->textureoffset); return 1;
    case side_rowoffset: lua_pushinteger(L, side->rowoffset); return 1;
    case side_toptexture: lua_pushinteger(L, side->toptexture); return 1;
    case side_bottomtexture: lua_pushinteger(L, side->bottomtexture); return 1;
    case side_midtexture: lua_pushinteger(L, side->midtexture); return 1;
    case side_sector: LUA_PushUserdata(L, side->sector, META_SECTOR); return 1;
    case side_special: lua_pushinteger(L, side->special); return 1;
    case side_repeatcnt: lua_pushinteger(L, side->repeatcnt); return 1;
    default: PushText(L, side->text); return 1;
  }
}

int side_num(lua_State *L) {
  auto *side = static_cast<side_t *>(LUA_CheckBox(L, 1, META_SIDE));
  if (!side) return luaL_error(L, "accessed side_t doesn't exist anymore.");
  lua_pushinteger(L, static_cast<INT32>(side - sides));
  return 1;
}

int vertex_get(lua_State *L) {
  auto *v = static_cast<vertex_t *>(LUA_CheckBox(L, 1, META_VERTEX));
  switch (Field(L, v, _vertex_opt, "vertex_t")) {
    case -1: return 1;
    // The plain case numbers are positions in _vertex_opt: 0 valid, 1 x, 2 y, and z by default.
    case 0: lua_pushboolean(L, 1); return 1;
    case 1: lua_pushinteger(L, v->x); return 1;
    case 2: lua_pushinteger(L, v->y); return 1;
    default: lua_pushinteger(L, v->z); return 1;
  }
}

int vertex_num(lua_State *L) {
  auto *v = static_cast<vertex_t *>(LUA_CheckBox(L, 1, META_VERTEX));
  if (!v) return luaL_error(L, "accessed vertex_t doesn't exist anymore.");
  lua_pushinteger(L, static_cast<INT32>(v - vertexes));
  return 1;
}

// ---- The global arrays

// One of the level's arrays: its records, their size, its count and box kind.
struct LevelArray {
  // A function and not a pointer, because the array's address changes when a level is loaded;
  // count is a pointer for the same reason. Both are read anew at each use.
  void *(*base)();
  size_t size;
  INT32 *count;
  const char *meta;
  const char *plural;
  const char *singular;
};

// Takes the address of the global array pointer as a template argument, so the pointer is read
// when the function is called and not when the arrays table is built.
template <typename T, T **array>
void *Base() {
  return *array;
}

// The row numbers are the template arguments of lib_get, lib_num and lib_iterate: LUA_MapLib
// registers "sectors" with 0 and "vertexes" with 4, so a reordering must be made in both places.
const LevelArray arrays[] = {
    {Base<sector_t, &sectors>, sizeof(sector_t), &numsectors, META_SECTOR, "sectors", "sector"},
    {Base<subsector_t, &subsectors>, sizeof(subsector_t), &numsubsectors, META_SUBSECTOR, "subsectors", "subsector"},
    {Base<line_t, &lines>, sizeof(line_t), &numlines, META_LINE, "lines", "line"},
    {Base<side_t, &sides>, sizeof(side_t), &numsides, META_SIDE, "sides", "side"},
    {Base<vertex_t, &vertexes>, sizeof(vertex_t), &numvertexes, META_VERTEX, "vertexes", "vertex"},
};

// Steps through the array in bytes, as the record type is known here just by its size. There is no
// range check: callers must have tested i against the count.
void PushElement(lua_State *L, const LevelArray &a, INT32 i) {
  LUA_PushUserdata(L, static_cast<char *>(a.base()) + static_cast<size_t>(i) * a.size, a.meta);
}

template <int n>
int lib_iterate(lua_State *L) {
  const LevelArray &a = arrays[n];
  // A for loop passes two arguments, the state and the control value, even when both are nil.
  // Fewer than two therefore means a direct call.
  if (lua_gettop(L) < 2)
    return luaL_error(L, "Don't call %s.iterate() directly, use it as 'for %s in %s.iterate do <block> end'.",
                      a.plural, a.singular, a.plural);
  INT32 i = 0;
  if (!lua_isnil(L, 2)) {
    // A dead or foreign control value ends the loop.
    const void *prev = LUA_OptBox(L, 2, a.meta);
    if (!prev) return 0;
    // The previous box is turned back into its index and the next one taken, so the loop keeps no
    // state between calls. With 3 sectors, the box of sector 1 gives i = 2, and the box of sector
    // 2 gives i = 3, which ends the loop below.
    i = static_cast<INT32>((static_cast<const char *>(prev) - static_cast<char *>(a.base())) /
                           static_cast<ptrdiff_t>(a.size)) + 1;
  }
  // This also ends the loop at once when the array is empty, since i starts at 0.
  if (i < 0 || i >= *a.count) return 0;
  PushElement(L, a, i);
  return 1;
}

template <int n>
int lib_get(lua_State *L) {
  const LevelArray &a = arrays[n];
  if (lua_isnumber(L, 2)) {
    // The cast to unsigned lets one comparison catch both ends: -1 becomes 4294967295 and reads as
    // nil.
    const auto i = static_cast<UINT32>(lua_tointeger(L, 2));
    if (i >= static_cast<UINT32>(*a.count)) return 0;
    PushElement(L, a, static_cast<INT32>(i));
    return 1;
  }
  luaL_checkoption(L, 2, nullptr, _array_opt);
  // Hands over the iterator itself without calling it; the for loop then makes the calls.
  lua_pushcfunction(L, lib_iterate<n>);
  return 1;
}

template <int n>
int lib_num(lua_State *L) {
  lua_pushinteger(L, *arrays[n].count);
  return 1;
}

}  // namespace

// Looks for the name first and appends when it is missing. The comparison ignores case and stops
// after eight characters, which matches how names are stored below: in upper case and cut to
// eight.
size_t P_AddLevelFlatRuntime(const char *name) {
  for (size_t i = 0; i < numlevelflats; i++)
    if (strncasecmp(levelflats[i].name, name, 8) == 0) return i;
  // Tested after the search, so flats already listed can still be used when the list is full.
  if (numlevelflats >= MAXRUNTIMEFLATS) return SIZE_MAX;
  // The list moves to a new block of the level's memory with room for the
  // new entry, and never less room than the loader leaves (a joiner's
  // world archive adds its flats in place up to that). New flats are rare,
  // so a copy each time keeps no capacity to go stale between levels.
  const size_t room = std::max(numlevelflats + 1, LOADERFLATS);
  // With 10 flats the room is 256 entries, with 300 it is 301. The block is zeroed and tagged
  // ZT_LEVEL, so it goes away with the rest of the level's memory.
  auto *grown = static_cast<levelflat_t *>(Z_Calloc(sizeof(levelflat_t) * room, ZT_LEVEL, nullptr));
  // The copy has to come before the old block is freed. An empty list may have no block at all,
  // hence the two tests.
  if (numlevelflats) std::memcpy(grown, levelflats, sizeof(levelflat_t) * numlevelflats);
  if (levelflats) Z_Free(levelflats);
  levelflats = grown;
  levelflat_t &flat = levelflats[numlevelflats];
  flat = levelflat_t{};
  // Stops at the end of the name or after eight characters. The cast to unsigned char is needed
  // because toupper is undefined for negative values other than EOF.
  for (int c = 0; c < 8 && name[c]; c++) flat.name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[c])));
  flat.lumpnum = R_GetFlatNumForName(name);
  flat.baselumpnum = flat.lumpnum;
  CONS_Debug(DBG_SETUP, "flat #%03d: %s\n", static_cast<int>(numlevelflats), flat.name);
  // Returns the old count, which is the index of the new entry, and then makes the entry part of
  // the list.
  return numlevelflats++;
}

// Sectors are the one kind given a newindex accessor; the others pass null there. The global
// tables take no assignments either, so scripts cannot put their own values in place of level
// records.
void LUA_MapLib(lua_State *L) {
  LUA_NewBoxMeta(L, META_SECTOR, sector_get, sector_set, sector_num);
  LUA_NewBoxMeta(L, META_SUBSECTOR, subsector_get, nullptr, subsector_num);
  LUA_NewBoxMeta(L, META_LINE, line_get, nullptr, line_num);
  LUA_NewBoxMeta(L, META_SIDENUM, sidenum_get, nullptr, nullptr);
  LUA_NewBoxMeta(L, META_SIDE, side_get, nullptr, side_num);
  LUA_NewBoxMeta(L, META_VERTEX, vertex_get, nullptr, vertex_num);
  LUA_NewTableGlobal(L, "sectors", lib_get<0>, nullptr, lib_num<0>);
  LUA_NewTableGlobal(L, "subsectors", lib_get<1>, nullptr, lib_num<1>);
  LUA_NewTableGlobal(L, "lines", lib_get<2>, nullptr, lib_num<2>);
  LUA_NewTableGlobal(L, "sides", lib_get<3>, nullptr, lib_num<3>);
  LUA_NewTableGlobal(L, "vertexes", lib_get<4>, nullptr, lib_num<4>);
}
