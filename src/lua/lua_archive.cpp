// The script part of the world archive a joining player receives: the
// fields scripts added to players and objects, what the NetVars hooks keep
// in step, and every table those values refer to, each table once.
//
// The section comes from the network, so the reader trusts nothing in it:
// every string ends within it, a count cannot claim more than the bytes
// left, every reference names a record that exists, and a table index
// names a table already met or the next one. Anything else refuses the
// whole archive.
#include <cstring>
#include <string>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "m_cursor.h"
#include "p_mobj.h"
#include "p_savethink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

enum archivetag_t : UINT8 {
  ARCH_NULL,
  ARCH_BOOLEAN,
  ARCH_SIGNED,
  ARCH_UNSIGNED,
  ARCH_STRING,
  ARCH_TABLE,
  ARCH_MOBJINFO,
  ARCH_STATE,
  ARCH_MOBJ,
  ARCH_PLAYER,
  ARCH_MAPTHING,
  ARCH_VERTEX,
  ARCH_LINE,
  ARCH_SIDE,
  ARCH_SUBSECTOR,
  ARCH_SECTOR,
  ARCH_TEND = 0xFF,
};

// The boxes that can be archived, by their kind's metatable.
struct MetaTag {
  const char *meta;
  archivetag_t tag;
};
constexpr MetaTag meta2arch[] = {
    {META_MOBJINFO, ARCH_MOBJINFO}, {META_STATE, ARCH_STATE},     {META_MOBJ, ARCH_MOBJ},
    {META_PLAYER, ARCH_PLAYER},     {META_MAPTHING, ARCH_MAPTHING}, {META_VERTEX, ARCH_VERTEX},
    {META_LINE, ARCH_LINE},         {META_SIDE, ARCH_SIDE},       {META_SUBSECTOR, ARCH_SUBSECTOR},
    {META_SECTOR, ARCH_SECTOR},
};

constexpr size_t MAX_TABLES = 65535;  // a table index is 16 bits
constexpr size_t MAX_FIELDS = 65535;  // so is a record's count

// One archive being written or read. The table list (index to table) and,
// when writing, its reverse (table to index) are script tables on the
// stack of the body and upvalues of the synchroniser.
struct Archive {
  ByteWriter *w = nullptr;
  ByteReader *r = nullptr;
  size_t ntables = 0;
  bool bad = false;  // reading: the section is malformed; writing: it could not be written whole
};

Archive &ArchiveOf(lua_State *L, int idx) { return *static_cast<Archive *>(lua_touserdata(L, idx)); }

// ---- Writing

// The number a box is written with, or -1 for a dead box or an object the
// archive gave no number (a hoop's parts).
INT64 BoxNumber(archivetag_t tag, const void *p) {
  if (!p) return -1;
  switch (tag) {
    case ARCH_MOBJINFO: return static_cast<const mobjinfo_t *>(p) - mobjinfo;
    case ARCH_STATE: return static_cast<const state_t *>(p) - states;
    case ARCH_MOBJ: {
      const UINT32 n = P_MobjArchiveNumber(static_cast<const mobj_t *>(p));
      return n ? n : -1;
    }
    case ARCH_PLAYER: return static_cast<const player_t *>(p) - players;
    case ARCH_MAPTHING: return static_cast<const mapthing_t *>(p) - mapthings;
    case ARCH_VERTEX: return static_cast<const vertex_t *>(p) - vertexes;
    case ARCH_LINE: return static_cast<const line_t *>(p) - lines;
    case ARCH_SIDE: return static_cast<const side_t *>(p) - sides;
    case ARCH_SUBSECTOR: return static_cast<const subsector_t *>(p) - subsectors;
    case ARCH_SECTOR: return static_cast<const sector_t *>(p) - sectors;
    default: return -1;
  }
}

// The archive tag of the userdata at idx, or ARCH_NULL for any other kind.
archivetag_t TagOfUserdata(lua_State *L, int idx) {
  if (!lua_getmetatable(L, idx)) return ARCH_NULL;
  archivetag_t tag = ARCH_NULL;
  for (const MetaTag &row : meta2arch) {
    luaL_getmetatable(L, row.meta);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (same) {
      tag = row.tag;
      break;
    }
  }
  lua_pop(L, 1);
  return tag;
}

// Writes the value at idx; false when it cannot be archived (it is then
// written as nil).
bool ArchiveValue(lua_State *L, Archive &a, int list, int map, int idx) {
  ByteWriter &w = *a.w;
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      w.u8(ARCH_NULL);
      return true;
    case LUA_TBOOLEAN:
      w.u8(ARCH_BOOLEAN);
      w.u8(lua_toboolean(L, idx) ? 1 : 0);
      return true;
    case LUA_TNUMBER: {
      const INT32 n = static_cast<INT32>(lua_tointeger(L, idx));
      w.u8(n < 0 ? ARCH_SIGNED : ARCH_UNSIGNED);
      w.s32(n);
      return true;
    }
    case LUA_TSTRING:
      w.u8(ARCH_STRING);
      w.cstring(lua_tostring(L, idx));
      return true;
    case LUA_TTABLE: {
      lua_pushvalue(L, idx);
      lua_rawget(L, map);
      size_t index = static_cast<size_t>(lua_tointeger(L, -1));
      lua_pop(L, 1);
      if (!index) {
        if (a.ntables == MAX_TABLES) {
          a.bad = true;
          w.u8(ARCH_NULL);
          return true;
        }
        index = ++a.ntables;
        lua_pushvalue(L, idx);
        lua_rawseti(L, list, static_cast<int>(index));
        lua_pushvalue(L, idx);
        lua_pushinteger(L, static_cast<lua_Integer>(index));
        lua_rawset(L, map);
      }
      w.u8(ARCH_TABLE);
      w.u16(static_cast<UINT16>(index));
      return true;
    }
    case LUA_TUSERDATA: {
      const archivetag_t tag = TagOfUserdata(L, idx);
      if (tag == ARCH_NULL) {
        w.u8(ARCH_NULL);
        return false;
      }
      const INT64 n = BoxNumber(tag, *static_cast<void **>(lua_touserdata(L, idx)));
      if (n < 0) {
        w.u8(ARCH_NULL);  // gone from the game: nil, without a word
      } else {
        w.u8(tag);
        if (tag == ARCH_MOBJ)
          w.u32(static_cast<UINT32>(n));
        else if (tag == ARCH_PLAYER)
          w.u8(static_cast<UINT8>(n));
        else
          w.u16(static_cast<UINT16>(n));
      }
      return true;
    }
    default:
      w.u8(ARCH_NULL);
      return false;
  }
}

// The text of the key at idx for names and messages. A number is printed
// from a copy: converting the key in place would break the traversal.
std::string KeyText(lua_State *L, int idx) {
  if (lua_type(L, idx) == LUA_TSTRING) return lua_tostring(L, idx);
  if (lua_type(L, idx) != LUA_TNUMBER) return luaL_typename(L, idx);
  lua_pushvalue(L, idx);
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

bool IsNameKey(lua_State *L, int idx) { return lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER; }

// A record's fields: the count, then each name and value. The table of
// fields is on top of the stack and is popped.
void WriteFields(lua_State *L, Archive &a, int list, int map, const char *kind) {
  const int fields = lua_gettop(L);
  size_t count = 0;
  lua_pushnil(L);
  while (lua_next(L, fields)) {
    lua_pop(L, 1);
    if (IsNameKey(L, -1) && count < MAX_FIELDS) count++;
  }
  a.w->u16(static_cast<UINT16>(count));
  size_t written = 0;
  lua_pushnil(L);
  while (written < count && lua_next(L, fields)) {
    if (IsNameKey(L, -2)) {
      const std::string name = KeyText(L, -2);
      a.w->cstring(name.c_str());
      if (!ArchiveValue(L, a, list, map, lua_gettop(L)))
        CONS_Alert(CONS_ERROR, "Type of value for %s entry '%s' (%s) could not be archived!\n", kind, name.c_str(),
                   luaL_typename(L, -1));
      written++;
    }
    lua_pop(L, 1);
  }
  lua_settop(L, fields - 1);
}

// True when the fields table on top of the stack has a field to write.
bool HasNamedField(lua_State *L) {
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pop(L, 1);
    if (IsNameKey(L, -1)) {
      lua_pop(L, 1);
      return true;
    }
  }
  return false;
}

// ---- Reading

enum class Read { Value, End, Bad };

bool ValidIndex(archivetag_t tag, UINT32 n) {
  switch (tag) {
    case ARCH_MOBJINFO: return n < NUMMOBJTYPES;
    case ARCH_STATE: return n < NUMSTATES;
    case ARCH_PLAYER: return n < MAXPLAYERS && playeringame[n];
    case ARCH_MAPTHING: return n < nummapthings;
    case ARCH_VERTEX: return n < static_cast<UINT32>(numvertexes);
    case ARCH_LINE: return n < static_cast<UINT32>(numlines);
    case ARCH_SIDE: return n < static_cast<UINT32>(numsides);
    case ARCH_SUBSECTOR: return n < static_cast<UINT32>(numsubsectors);
    case ARCH_SECTOR: return n < static_cast<UINT32>(numsectors);
    default: return false;
  }
}

void PushRecord(lua_State *L, archivetag_t tag, UINT32 n) {
  switch (tag) {
    case ARCH_MOBJINFO: LUA_PushUserdata(L, &mobjinfo[n], META_MOBJINFO); break;
    case ARCH_STATE: LUA_PushUserdata(L, &states[n], META_STATE); break;
    case ARCH_PLAYER: LUA_PushUserdata(L, &players[n], META_PLAYER); break;
    case ARCH_MAPTHING: LUA_PushUserdata(L, &mapthings[n], META_MAPTHING); break;
    case ARCH_VERTEX: LUA_PushUserdata(L, &vertexes[n], META_VERTEX); break;
    case ARCH_LINE: LUA_PushUserdata(L, &lines[n], META_LINE); break;
    case ARCH_SIDE: LUA_PushUserdata(L, &sides[n], META_SIDE); break;
    case ARCH_SUBSECTOR: LUA_PushUserdata(L, &subsectors[n], META_SUBSECTOR); break;
    case ARCH_SECTOR: LUA_PushUserdata(L, &sectors[n], META_SECTOR); break;
    default: lua_pushnil(L); break;
  }
}

// Reads one value and pushes it (Value); End for the end of a table's
// pairs, where a key may stand (nothing pushed); Bad for a malformed value.
Read UnArchiveValue(lua_State *L, Archive &a, int list, bool keyplace) {
  ByteReader &r = *a.r;
  luaL_checkstack(L, 4, nullptr);
  const UINT8 tag = r.u8();
  if (!r.ok()) return Read::Bad;
  switch (tag) {
    case ARCH_NULL: lua_pushnil(L); break;
    case ARCH_BOOLEAN: lua_pushboolean(L, r.u8() != 0); break;
    case ARCH_SIGNED:
    case ARCH_UNSIGNED: lua_pushinteger(L, r.s32()); break;
    case ARCH_STRING: {
      const std::string s = r.cstring(r.left());
      if (!r.ok()) return Read::Bad;
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case ARCH_TABLE: {
      const size_t index = r.u16();
      if (!r.ok() || index == 0 || index > a.ntables + 1) return Read::Bad;
      if (index == a.ntables + 1) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, list, static_cast<int>(index));
        a.ntables = index;
      } else {
        lua_rawgeti(L, list, static_cast<int>(index));
      }
      break;
    }
    case ARCH_MOBJ: {
      const UINT32 n = r.u32();
      if (!r.ok()) return Read::Bad;
      LUA_PushUserdata(L, P_FindNewPosition(n), META_MOBJ);
      break;
    }
    case ARCH_PLAYER: {
      const UINT8 n = r.u8();
      if (!r.ok() || !ValidIndex(ARCH_PLAYER, n)) return Read::Bad;
      PushRecord(L, ARCH_PLAYER, n);
      break;
    }
    case ARCH_TEND:
      return keyplace ? Read::End : Read::Bad;
    default: {
      if (tag < ARCH_MOBJINFO || tag > ARCH_SECTOR) return Read::Bad;
      const UINT16 n = r.u16();
      if (!r.ok() || !ValidIndex(static_cast<archivetag_t>(tag), n)) return Read::Bad;
      PushRecord(L, static_cast<archivetag_t>(tag), n);
      break;
    }
  }
  return r.ok() ? Read::Value : Read::Bad;
}

// Reads a record's count and pairs into a new table left on the stack;
// false for a malformed record (nothing pushed).
bool ReadFields(lua_State *L, Archive &a, int list, size_t *countp = nullptr) {
  ByteReader &r = *a.r;
  const size_t count = r.u16();
  if (countp) *countp = count;
  // A pair is at least a name's NUL and a tag.
  if (!r.ok() || count * 2 > r.left()) return false;
  lua_createtable(L, 0, static_cast<int>(count));
  const int fields = lua_gettop(L);
  for (size_t i = 0; i < count; i++) {
    const std::string name = r.cstring(r.left());
    if (!r.ok() || UnArchiveValue(L, a, list, false) != Read::Value) {
      lua_settop(L, fields - 1);
      return false;
    }
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    lua_rawset(L, fields);
  }
  return true;
}

// Makes the table on top of the stack the record's fields (and pops it).
// The record gets its box, so that the fields go when the record does.
void SetFields(lua_State *L, void *record, const char *meta) {
  LUA_PushUserdata(L, record, meta);
  lua_pop(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, REG_VARS);
  lua_pushlightuserdata(L, record);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void DropFields(lua_State *L, void *record) {
  lua_getfield(L, LUA_REGISTRYINDEX, REG_VARS);
  lua_pushlightuserdata(L, record);
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// ---- The NetVars hooks

// The synchroniser: writing, it archives its arguments and returns them;
// reading, it returns as many values read from the section. Upvalues: the
// archive, the table list, the reverse list (nil when reading).
int Synchronise(lua_State *L) {
  Archive &a = ArchiveOf(L, lua_upvalueindex(1));
  const int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushvalue(L, lua_upvalueindex(3));
  const int list = n + 1, map = n + 2;
  if (a.w) {
    for (int i = 1; i <= n; i++) ArchiveValue(L, a, list, map, i);
    lua_settop(L, n);
    return n;
  }
  for (int i = 1; i <= n; i++)
    if (UnArchiveValue(L, a, list, false) != Read::Value) {
      a.bad = true;
      return luaL_error(L, "the script part of the game state is malformed");
    }
  return n;
}

void RunNetVars(lua_State *L, int archive, int list, int map) {
  lua_getfield(L, LUA_REGISTRYINDEX, REG_HOOK);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_rawgeti(L, -1, 0);  // the NetVars kind's list
  const int hooks = lua_gettop(L);
  if (!lua_istable(L, hooks)) {
    lua_pop(L, 2);
    return;
  }
  lua_pushvalue(L, archive);
  lua_pushvalue(L, list);
  lua_pushvalue(L, map);
  lua_pushcclosure(L, Synchronise, 3);
  const int sync = lua_gettop(L);
  const int n = static_cast<int>(lua_objlen(L, hooks));
  for (int i = 1; i <= n && !ArchiveOf(L, archive).bad; i++) {
    lua_rawgeti(L, hooks, i);
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushvalue(L, sync);
    LUA_Call(L, 1, 0);
  }
  lua_settop(L, hooks - 2);
}

// ---- The section

// Stack: [1] the archive, [2] the table list, [3] its reverse.
int WriteSection(lua_State *L) {
  Archive &a = ArchiveOf(L, 1);
  lua_settop(L, 1);
  lua_newtable(L);
  lua_newtable(L);
  constexpr int list = 2, map = 3;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    if (LUA_PushVars(L, &players[i], false))
      WriteFields(L, a, list, map, "player");
    else
      a.w->u16(0);
  }
  P_ForEachMobj([&](mobj_t *mo) {
    const UINT32 number = P_MobjArchiveNumber(mo);
    if (!number || !LUA_PushVars(L, mo, false)) return;
    if (!HasNamedField(L)) {
      lua_pop(L, 1);
      return;
    }
    a.w->u32(number);
    WriteFields(L, a, list, map, "mobj");
  });
  a.w->s32(-1);
  RunNetVars(L, 1, list, map);
  for (size_t j = 1; j <= a.ntables; j++) {
    lua_rawgeti(L, list, static_cast<int>(j));
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
      ArchiveValue(L, a, list, map, lua_gettop(L) - 1);
      if (!ArchiveValue(L, a, list, map, lua_gettop(L))) {
        const std::string key = KeyText(L, -2);
        CONS_Alert(CONS_ERROR, "Type of value for table %d entry '%s' (%s) could not be archived!\n",
                   static_cast<int>(j), key.c_str(), luaL_typename(L, -1));
      }
      lua_pop(L, 1);
    }
    a.w->u8(ARCH_TEND);
    lua_settop(L, table - 1);
  }
  return 0;
}

// Stack: [1] the archive, [2] the table list, [3] nil.
int ReadSection(lua_State *L) {
  Archive &a = ArchiveOf(L, 1);
  lua_settop(L, 1);
  lua_newtable(L);
  lua_pushnil(L);
  constexpr int list = 2;
  // Nothing of a slot's or object's fields outlives the server's word on
  // them: a slot keeps no fields of an earlier player.
  for (player_t &p : players) DropFields(L, &p);
  P_ForEachMobj([&](mobj_t *mo) { DropFields(L, mo); });
  for (INT32 i = 0; i < MAXPLAYERS && !a.bad; i++) {
    if (!playeringame[i]) continue;
    size_t count = 0;
    if (!ReadFields(L, a, list, &count))
      a.bad = true;
    else if (count == 0)
      lua_pop(L, 1);
    else
      SetFields(L, &players[i], META_PLAYER);
  }
  while (!a.bad) {
    const INT32 number = a.r->s32();
    if (!a.r->ok()) {
      a.bad = true;
      break;
    }
    if (number == -1) break;
    if (!ReadFields(L, a, list)) {
      a.bad = true;
      break;
    }
    if (mobj_t *mo = P_FindNewPosition(static_cast<UINT32>(number)))
      SetFields(L, mo, META_MOBJ);
    else
      lua_pop(L, 1);
  }
  if (a.bad) return 0;
  RunNetVars(L, 1, list, 3);
  for (size_t j = 1; j <= a.ntables && !a.bad; j++) {
    lua_rawgeti(L, list, static_cast<int>(j));
    const int table = lua_gettop(L);
    for (;;) {
      const Read key = UnArchiveValue(L, a, list, true);
      if (key == Read::End) break;
      if (key == Read::Bad || UnArchiveValue(L, a, list, false) != Read::Value) {
        a.bad = true;
        break;
      }
      if (lua_isnil(L, -2))
        lua_pop(L, 2);  // a key that could not be sent
      else
        lua_rawset(L, table);
    }
    lua_settop(L, table - 1);
  }
  return 0;
}

}  // namespace

void LUA_Archive(ByteWriter &w) {
  if (!gL) {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) w.u16(0);
    w.s32(-1);
    return;
  }
  Archive a;
  a.w = &w;
  if (LUA_Guarded(WriteSection, &a) != 0 || a.bad) {
    // Half a section cannot be read: the writer is made to fail, so the
    // archive is not sent.
    w.reserve(w.left() + 1);
  }
}

boolean LUA_UnArchive(ByteReader &r) {
  if (!gL) {
    // Without scripts there is nothing to receive, but the section must
    // still be the empty one.
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && r.u16() != 0) return false;
    return r.s32() == -1 && r.ok();
  }
  Archive a;
  a.r = &r;
  return LUA_Guarded(ReadSection, &a) == 0 && !a.bad && r.ok();
}
