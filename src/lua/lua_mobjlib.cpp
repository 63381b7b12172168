// Map objects and map things as script values: the field accessors of
// their boxes, the script fields of objects, and the global mapthings.
//
// Writes keep the engine's invariants: counted references go through
// P_SetTarget, references to objects that are gone are refused rather than
// stored, and values every machine must agree on (a sprite frame, a state,
// a size) are checked here instead of being repaired later by code that
// only some machines run.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "d_main.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "info.h"
#include "lua_internal.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_things.h"

namespace {

// The numbers are the positions of the names in _mobj_opt, because mobj_get and mobj_set use the
// result of Lua_optoption directly as one of these values: "x" stands at position 1 and mobj_x is
// 1. A field added to one list must be added to the other at the same place, or the names after it
// reach the wrong fields.
enum mobj_e {
  mobj_valid, mobj_x, mobj_y, mobj_z, mobj_snext, mobj_sprev, mobj_angle, mobj_sprite, mobj_frame,
  mobj_touching_sectorlist, mobj_subsector, mobj_floorz, mobj_ceilingz, mobj_radius, mobj_height, mobj_momx,
  mobj_momy, mobj_momz, mobj_pmomz, mobj_tics, mobj_state, mobj_flags, mobj_flags2, mobj_eflags, mobj_skin,
  mobj_color, mobj_bnext, mobj_bprev, mobj_hnext, mobj_hprev, mobj_type, mobj_info, mobj_health, mobj_movedir,
  mobj_movecount, mobj_target, mobj_reactiontime, mobj_threshold, mobj_player, mobj_lastlook, mobj_spawnpoint,
  mobj_tracer, mobj_friction, mobj_movefactor, mobj_fuse, mobj_watertop, mobj_waterbottom, mobj_mobjnum,
  mobj_scale, mobj_destscale, mobj_scalespeed, mobj_extravalue1, mobj_extravalue2, mobj_cusval, mobj_cvmem
};

const char *const _mobj_opt[] = {
    "valid", "x", "y", "z", "snext", "sprev", "angle", "sprite", "frame", "touching_sectorlist", "subsector",
    "floorz", "ceilingz", "radius", "height", "momx", "momy", "momz", "pmomz", "tics", "state", "flags", "flags2",
    "eflags", "skin", "color", "bnext", "bprev", "hnext", "hprev", "type", "info", "health", "movedir", "movecount",
    "target", "reactiontime", "threshold", "player", "lastlook", "spawnpoint", "tracer", "friction", "movefactor",
    "fuse", "watertop", "waterbottom", "mobjnum", "scale", "destscale", "scalespeed", "extravalue1", "extravalue2",
    "cusval", "cvmem", nullptr};

constexpr char NOT_IMPLEMENTED[] = "'mobj_t' field '%s' is not implemented for Lua and cannot be accessed.";
constexpr char NOT_DIRECTLY[] = "'mobj_t' field '%s' should not be set directly.";
constexpr char USE_MOVE[] =
    "'mobj_t' field '%s' should not be set directly. Use 'P_Move', 'P_TryMove', or 'P_TeleportMove' instead.";

constexpr fixed_t MAXSIZE = 1024 * FRACUNIT;
// Writes of scale and destscale are raised to this floor, so neither zero nor a negative scale
// gets into an object through these two fields.
constexpr fixed_t MINSCALE = 655;
constexpr int NUMSKINCOLORS = 26;

// A plain integer field of the record, by field number; null for the
// fields with rules of their own.
INT32 *IntField(mobj_t *mo, int field) {
  // The getter and the setter share this pointer, so a case added here makes a field readable and
  // writable at once. The setter stores the integer without a range check or follow-up work; a
  // field that needs either belongs in the switches of mobj_get and mobj_set instead.
  switch (field) {
    case mobj_momx: return &mo->momx;
    case mobj_momy: return &mo->momy;
    case mobj_momz: return &mo->momz;
    case mobj_pmomz: return &mo->pmomz;
    case mobj_tics: return &mo->tics;
    case mobj_flags2: return &mo->flags2;
    case mobj_health: return &mo->health;
    case mobj_movedir: return &mo->movedir;
    case mobj_movecount: return &mo->movecount;
    case mobj_reactiontime: return &mo->reactiontime;
    case mobj_threshold: return &mo->threshold;
    case mobj_lastlook: return &mo->lastlook;
    case mobj_friction: return &mo->friction;
    case mobj_movefactor: return &mo->movefactor;
    case mobj_fuse: return &mo->fuse;
    case mobj_watertop: return &mo->watertop;
    case mobj_waterbottom: return &mo->waterbottom;
    case mobj_scalespeed: return &mo->scalespeed;
    case mobj_extravalue1: return &mo->extravalue1;
    case mobj_extravalue2: return &mo->extravalue2;
    case mobj_cusval: return &mo->cusval;
    case mobj_cvmem: return &mo->cvmem;
    default: return nullptr;
  }
}

// Pushes an object reference, nil when it is null or the object is gone.
void PushLiveMobj(lua_State *L, mobj_t *mo) {
  LUA_PushUserdata(L, P_MobjWasRemoved(mo) ? nullptr : mo, META_MOBJ);
}

// Looks for the name in the table of script data kept for this object. The false asks LUA_PushVars
// not to create a table, so a read leaves no empty one behind. Returning no results gives the
// script nil.
int GetVar(lua_State *L, mobj_t *mo) {
  if (!LUA_PushVars(L, mo, false)) {
    CONS_Debug(DBG_LUA, "'%s' has no extvars table or field named '%s'; returning nil.\n", "mobj_t",
               lua_tostring(L, 2));
    return 0;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1))
    CONS_Debug(DBG_LUA, "'%s' has no field named '%s'; returning nil.\n", "mobj_t", lua_tostring(L, 2));
  return 1;
}

// A dead box answers 'valid' with false and raises an error for other fields. Plain integers are
// served through IntField, the switch handles fields that need a conversion or a test, and a name
// that is not in _mobj_opt ends in GetVar.
int mobj_get(lua_State *L) {
  auto *mo = static_cast<mobj_t *>(LUA_CheckBox(L, 1, META_MOBJ));
  const int field = lua_isnoneornil(L, 2) ? mobj_valid : Lua_optoption(L, 2, nullptr, _mobj_opt);
  if (!mo) {
    if (field == mobj_valid) {
      lua_pushboolean(L, 0);
      return 1;
    }
    return luaL_error(L, "%s", DEAD_MOBJ);
  }
  if (INT32 *value = IntField(mo, field)) {
    lua_pushinteger(L, *value);
    return 1;
  }
  switch (field) {
    case mobj_valid: lua_pushboolean(L, 1); return 1;
    case mobj_x: lua_pushinteger(L, mo->x); return 1;
    case mobj_y: lua_pushinteger(L, mo->y); return 1;
    case mobj_z: lua_pushinteger(L, mo->z); return 1;
    case mobj_snext: LUA_PushUserdata(L, mo->snext, META_MOBJ); return 1;
    // Angles are unsigned in the object but signed for scripts: half a turn, 0x80000000, reads as
    // -2147483648. The setter's cast to angle_t turns that number back into the same angle.
    case mobj_angle: lua_pushinteger(L, static_cast<INT32>(mo->angle)); return 1;
    case mobj_sprite: lua_pushinteger(L, mo->sprite); return 1;
    case mobj_frame: lua_pushinteger(L, static_cast<INT32>(mo->frame)); return 1;
    case mobj_subsector: LUA_PushUserdata(L, mo->subsector, META_SUBSECTOR); return 1;
    case mobj_floorz: lua_pushinteger(L, mo->floorz); return 1;
    case mobj_ceilingz: lua_pushinteger(L, mo->ceilingz); return 1;
    case mobj_radius: lua_pushinteger(L, mo->radius); return 1;
    case mobj_height: lua_pushinteger(L, mo->height); return 1;
    // Scripts see a state as its index in the states table, found by pointer subtraction; an
    // object without a state reads as 0.
    case mobj_state: lua_pushinteger(L, mo->state ? static_cast<INT32>(mo->state - states) : 0); return 1;
    case mobj_flags: lua_pushinteger(L, mo->flags); return 1;
    case mobj_eflags: lua_pushinteger(L, mo->eflags); return 1;
    case mobj_skin:
      if (!mo->skin) return 0;
      lua_pushstring(L, mo->skin->name);
      return 1;
    case mobj_color: lua_pushinteger(L, mo->color); return 1;
    case mobj_bnext: LUA_PushUserdata(L, mo->bnext, META_MOBJ); return 1;
    case mobj_hnext: PushLiveMobj(L, mo->hnext); return 1;
    case mobj_hprev: PushLiveMobj(L, mo->hprev); return 1;
    case mobj_type: lua_pushinteger(L, mo->type); return 1;
    case mobj_info: LUA_PushUserdata(L, &mobjinfo[mo->type], META_MOBJINFO); return 1;
    case mobj_target:
    case mobj_tracer: {
      // Reading can change the object here: a reference to a removed object is cleared through
      // P_SetTarget, which gives up its count, and the script gets nil. For hnext and hprev,
      // PushLiveMobj hides such a reference but leaves it in place.
      mobj_t **slot = field == mobj_target ? &mo->target : &mo->tracer;
      if (*slot && P_MobjWasRemoved(*slot)) {
        P_SetTarget(slot, nullptr);
        return 0;
      }
      LUA_PushUserdata(L, *slot, META_MOBJ);
      return 1;
    }
    case mobj_player: LUA_PushUserdata(L, mo->player, META_PLAYER); return 1;
    case mobj_spawnpoint: LUA_PushUserdata(L, mo->spawnpoint, META_MAPTHING); return 1;
    case mobj_scale: lua_pushinteger(L, mo->scale); return 1;
    case mobj_destscale: lua_pushinteger(L, mo->destscale); return 1;
    case mobj_sprev:
    case mobj_touching_sectorlist:
    case mobj_bprev:
    case mobj_mobjnum: return luaL_error(L, NOT_IMPLEMENTED, _mobj_opt[field]);
    default: return GetVar(L, mo);
  }
}

// The object a box value refers to, for a write that stores a reference:
// a dead box or a removed object is refused, never stored as null.
mobj_t *CheckLiveMobjArg(lua_State *L, int idx) {
  auto *target = static_cast<mobj_t *>(LUA_CheckBox(L, idx, META_MOBJ));
  if (!target || P_MobjWasRemoved(target)) luaL_error(L, "%s", DEAD_MOBJ);
  return target;
}

// z, radius and height: store, then find the floor and ceiling there.
void CheckPositionAfter(mobj_t *mo) {
  // A script may write these fields while another object is in the middle of its own move, and
  // P_CheckPosition takes over the global tmthing, so the mover is remembered and put back. The
  // count added by hand keeps it from being freed while tmthing points elsewhere. It is given back
  // only after P_SetTarget has taken its own count; in the other order the count could reach zero
  // in between.
  mobj_t *mover = tmthing;
  if (mover) mover->thinker.references++;
  P_CheckPosition(mo, mo->x, mo->y);
  mo->floorz = tmfloorz;
  mo->ceilingz = tmceilingz;
  P_SetTarget(&tmthing, mover);
  if (mover) mover->thinker.references--;
}

fixed_t CheckSize(lua_State *L, const char *name) {
  // A negative size becomes 0, while one above the limit is an error. Callers assign the result
  // only after this returns, so a refused size leaves the object as it was.
  fixed_t size = static_cast<fixed_t>(luaL_checkinteger(L, 3));
  if (size < 0) size = 0;
  if (size > MAXSIZE) luaL_error(L, "mobj.%s %d is too large (at most 1024 units).", name, size);
  return size;
}

void SetFlags(mobj_t *mo, INT32 flags) {
  constexpr INT32 placement = MF_NOSECTOR | MF_NOBLOCKMAP;
  // These two bits decide whether an object is linked into the sector lists and the blockmap. If
  // neither changes, its links stay right and storing the flags is enough.
  if ((flags & placement) == (mo->flags & placement)) {
    mo->flags = flags;
    return;
  }
  // The unlink must come before the new flags are stored, since it goes by the flags under which
  // the object was linked. With MF_NOSECTOR already set it would leave the object in its sector's
  // list. The relink at the end goes by the new flags.
  P_UnsetThingPosition(mo);
  mo->flags = flags;
  // An object outside the sectors has no use for this global list, so it is freed. The pointer is
  // cleared too, or later code would follow freed nodes.
  if ((flags & MF_NOSECTOR) && sector_list) {
    P_DelSeclist(sector_list);
    sector_list = nullptr;
  }
  mo->snext = nullptr;
  mo->sprev = nullptr;
  mo->bnext = nullptr;
  mo->bprev = nullptr;
  P_SetThingPosition(mo);
}

void SetSkin(lua_State *L, mobj_t *mo) {
  const char *given = luaL_checkstring(L, 3);
  // At most 16 characters of the name count, and they are lower-cased because the comparison below
  // is exact. The cast to unsigned char is needed, as tolower is undefined for negative values
  // other than EOF.
  std::string name(given, strnlen(given, 16));
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (INT32 i = 0; i < numskins; i++)
    if (name == skins[i].name) {
      mo->skin = &skins[i];
      return;
    }
  luaL_error(L, "mobj.skin '%s' not found!", name.c_str());
}

// A sprite and frame the renderer can draw: anything else it would replace
// on the machines that draw only.
void CheckFrame(lua_State *L, const mobj_t *mo, spritenum_t sprite, UINT32 frame) {
  if (sprite < 0 || sprite >= NUMSPRITES) luaL_error(L, "sprite number %d is invalid.", static_cast<int>(sprite));
  size_t numframes = sprites ? sprites[sprite].numframes : 0;
  // For SPR_PLAY a frame passes if either the skin's own sprite or the shared one has it. With 40
  // frames in the skin and 30 in the shared sprite, frame 35 passes on the skin's count; with 20
  // in the skin, frame 25 passes on the shared count. Bits outside FF_FRAMEMASK take no part in
  // the comparison.
  if (mo->skin && sprite == SPR_PLAY && (frame & FF_FRAMEMASK) < mo->skin->spritedef.numframes)
    numframes = mo->skin->spritedef.numframes;
  if ((frame & FF_FRAMEMASK) >= numframes)
    luaL_error(L, "frame %d of sprite %s does not exist.", static_cast<int>(frame & FF_FRAMEMASK), sprnames[sprite]);
}

void SetState(lua_State *L, mobj_t *mo) {
  const INT32 n = static_cast<INT32>(luaL_checkinteger(L, 3));
  if (!P_StateInTable(n)) luaL_error(L, "state number %d is invalid.", n);
  // A player's object has its own state function. The null state is refused for it because
  // entering that state removes the object, which would take the player's body away.
  if (mo->player) {
    if (n == S_NULL) luaL_error(L, "a player's object cannot be given the null state.");
    P_SetPlayerMobjState(mo, static_cast<statenum_t>(n));
  } else {
    P_SetMobjState(mo, static_cast<statenum_t>(n));
  }
}

// The first call only asks whether the object has a table of script data; the second creates it,
// so objects without custom fields carry none. Storing nil removes the name again, as in any Lua
// table.
void SetVar(lua_State *L, mobj_t *mo) {
  if (!LUA_PushVars(L, mo, false)) {
    CONS_Debug(DBG_LUA, "'%s' has no field named '%s'; adding it as Lua data.\n", "mobj_t", lua_tostring(L, 2));
    LUA_PushVars(L, mo, true);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
}

int mobj_set(lua_State *L) {
  auto *mo = static_cast<mobj_t *>(LUA_CheckBox(L, 1, META_MOBJ));
  const int field = lua_isnoneornil(L, 2) ? mobj_valid : Lua_optoption(L, 2, nullptr, _mobj_opt);
  // This fixes the stack at box, key and value: a missing value becomes nil and extra arguments
  // are dropped, so index 3 can be read everywhere below.
  lua_settop(L, 3);
  if (!mo) return luaL_error(L, "%s", DEAD_MOBJ);
  if (hud_running) return luaL_error(L, "Do not alter mobj_t in HUD rendering code!");
  if (field < 0) {
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
      return luaL_error(L, "mobj_t fields are named by strings.");
    SetVar(L, mo);
    return 0;
  }
  if (INT32 *value = IntField(mo, field)) {
    *value = static_cast<INT32>(luaL_checkinteger(L, 3));
    return 0;
  }
  switch (field) {
    case mobj_x:
    case mobj_y:
    case mobj_snext:
    case mobj_subsector:
    case mobj_floorz:
    case mobj_ceilingz:
    case mobj_bnext: return luaL_error(L, USE_MOVE, _mobj_opt[field]);
    case mobj_valid:
    case mobj_info:
    case mobj_player: return luaL_error(L, NOT_DIRECTLY, _mobj_opt[field]);
    case mobj_sprev:
    case mobj_touching_sectorlist:
    case mobj_bprev:
    case mobj_mobjnum: return luaL_error(L, NOT_IMPLEMENTED, _mobj_opt[field]);
    case mobj_z:
      mo->z = static_cast<fixed_t>(luaL_checkinteger(L, 3));
      CheckPositionAfter(mo);
      return 0;
    case mobj_radius:
      mo->radius = CheckSize(L, "radius");
      P_BlockOrderMoved(mo);
      CheckPositionAfter(mo);
      return 0;
    case mobj_height:
      mo->height = CheckSize(L, "height");
      CheckPositionAfter(mo);
      return 0;
    case mobj_angle: {
      mo->angle = static_cast<angle_t>(luaL_checkinteger(L, 3));
      // For a player shown on this machine the angle is also held in a global, which is updated
      // here so that the two agree. An object without a player matches neither test.
      if (mo->player == &players[displayplayer])
        localangle = mo->angle;
      else if (mo->player == &players[secondarydisplayplayer])
        localangle2 = mo->angle;
      return 0;
    }
    case mobj_sprite: {
      const auto sprite = static_cast<spritenum_t>(luaL_checkinteger(L, 3));
      // The new sprite is checked with the present frame, and a new frame with the present sprite,
      // so each step of a two-part change must be a pair that exists. To go from frame 8 to frame
      // 2 of a sprite with 3 frames, a script sets the frame first; setting the sprite first would
      // fail on frame 8.
      CheckFrame(L, mo, sprite, mo->frame);
      mo->sprite = sprite;
      return 0;
    }
    case mobj_frame: {
      const auto frame = static_cast<UINT32>(luaL_checkinteger(L, 3));
      CheckFrame(L, mo, mo->sprite, frame);
      mo->frame = frame;
      return 0;
    }
    case mobj_state: SetState(L, mo); return 0;
    case mobj_flags: SetFlags(mo, static_cast<INT32>(luaL_checkinteger(L, 3))); return 0;
    case mobj_eflags: mo->eflags = static_cast<UINT8>(luaL_checkinteger(L, 3)); return 0;
    case mobj_skin: SetSkin(L, mo); return 0;
    case mobj_color:
      // The value is cut to a byte before the remainder is taken: 300 becomes 44, and 44 % 26
      // stores colour 18. A number that is too large wraps instead of raising an error.
      mo->color = static_cast<UINT8>(static_cast<UINT8>(luaL_checkinteger(L, 3)) % NUMSKINCOLORS);
      return 0;
    case mobj_hnext: P_SetTarget(&mo->hnext, CheckLiveMobjArg(L, 3)); return 0;
    case mobj_hprev: P_SetTarget(&mo->hprev, CheckLiveMobjArg(L, 3)); return 0;
    case mobj_target:
    case mobj_tracer: {
      mobj_t **slot = field == mobj_target ? &mo->target : &mo->tracer;
      // A nil clears the reference. P_SetTarget gives up the count on the old object and takes one
      // on the new, which a plain assignment would not do.
      P_SetTarget(slot, lua_isnoneornil(L, 3) ? nullptr : CheckLiveMobjArg(L, 3));
      return 0;
    }
    case mobj_type: {
      // Seen as unsigned, a negative type is a huge number, so one comparison covers both ends: -1
      // becomes 4294967295 and is refused.
      const auto type = static_cast<UINT32>(luaL_checkinteger(L, 3));
      if (type >= static_cast<UINT32>(NUMMOBJTYPES)) {
        // The script library's formats know no unsigned numbers.
        char number[16];
        std::snprintf(number, sizeof number, "%u", type);
        return luaL_error(L, "mobj.type %s is out of bounds.", number);
      }
      // The info pointer has to follow type, since mobj_get finds the info by type while the
      // object keeps its own pointer. P_SetScale comes last, with the scale unchanged, so that it
      // works on the new type.
      mo->type = static_cast<mobjtype_t>(type);
      mo->info = &mobjinfo[type];
      P_SetScale(mo, mo->scale);
      return 0;
    }
    case mobj_spawnpoint:
      if (lua_isnoneornil(L, 3)) {
        mo->spawnpoint = nullptr;
      } else {
        auto *mt = static_cast<mapthing_t *>(LUA_CheckBox(L, 3, META_MAPTHING));
        if (!mt) return luaL_error(L, "accessed mapthing_t doesn't exist anymore.");
        mo->spawnpoint = mt;
      }
      return 0;
    case mobj_scale: {
      fixed_t scale = static_cast<fixed_t>(luaL_checkinteger(L, 3));
      if (scale < MINSCALE) scale = MINSCALE;
      // Setting destscale as well makes the two agree after the write. A script that wants them to
      // differ writes destscale after scale, or on its own.
      mo->destscale = scale;
      P_SetScale(mo, scale);
      return 0;
    }
    case mobj_destscale: {
      const fixed_t scale = static_cast<fixed_t>(luaL_checkinteger(L, 3));
      mo->destscale = scale < MINSCALE ? MINSCALE : scale;
      return 0;
    }
    default: return 0;
  }
}

// ---- Map things

const char *const mapthing_opt[] = {"valid", "x", "y", "angle", "type", "options", "z", "extrainfo", "mobj", nullptr};
enum { mt_valid, mt_x, mt_y, mt_angle, mt_type, mt_options, mt_z, mt_extrainfo, mt_mobj };

int mapthing_get(lua_State *L) {
  auto *mt = static_cast<mapthing_t *>(LUA_CheckBox(L, 1, META_MAPTHING));
  const char *key = luaL_checkstring(L, 2);
  const int field = Lua_optoption(L, 2, nullptr, mapthing_opt);
  if (!mt) {
    if (field == mt_valid) {
      lua_pushboolean(L, 0);
      return 1;
    }
    // Only developer mode turns a read from a dead map thing into an error; otherwise it gives
    // nil, as does an unknown field name. Writes raise errors in both modes.
    if (devparm) return luaL_error(L, "accessed mapthing_t doesn't exist anymore.");
    return 0;
  }
  switch (field) {
    case mt_valid: lua_pushboolean(L, 1); return 1;
    case mt_x: lua_pushinteger(L, mt->x); return 1;
    case mt_y: lua_pushinteger(L, mt->y); return 1;
    case mt_angle: lua_pushinteger(L, mt->angle); return 1;
    case mt_type: lua_pushinteger(L, mt->type); return 1;
    case mt_options: lua_pushinteger(L, mt->options); return 1;
    case mt_z: lua_pushinteger(L, mt->z); return 1;
    case mt_extrainfo: lua_pushinteger(L, mt->extrainfo); return 1;
    case mt_mobj: PushLiveMobj(L, mt->mobj); return 1;
    default:
      if (devparm) return luaL_error(L, "'mapthing_t' has no field named '%s'", key);
      return 0;
  }
}

int mapthing_set(lua_State *L) {
  auto *mt = static_cast<mapthing_t *>(LUA_CheckBox(L, 1, META_MAPTHING));
  const char *key = luaL_checkstring(L, 2);
  const int field = Lua_optoption(L, 2, nullptr, mapthing_opt);
  if (!mt) return luaL_error(L, "accessed mapthing_t doesn't exist anymore.");
  if (hud_running) return luaL_error(L, "Do not alter mapthing_t in HUD rendering code!");
  switch (field) {
    // The casts keep only the low bits the record has room for: 70000 written to x is stored as
    // 4464, and 300 written to extrainfo as 44. There is no case for 'valid', so writing it ends
    // in the error below.
    case mt_x: mt->x = static_cast<INT16>(luaL_checkinteger(L, 3)); return 0;
    case mt_y: mt->y = static_cast<INT16>(luaL_checkinteger(L, 3)); return 0;
    case mt_angle: mt->angle = static_cast<INT16>(luaL_checkinteger(L, 3)); return 0;
    case mt_type: mt->type = static_cast<UINT16>(luaL_checkinteger(L, 3)); return 0;
    case mt_options: mt->options = static_cast<UINT16>(luaL_checkinteger(L, 3)); return 0;
    case mt_z: mt->z = static_cast<INT16>(luaL_checkinteger(L, 3)); return 0;
    case mt_extrainfo: mt->extrainfo = static_cast<UINT8>(luaL_checkinteger(L, 3)); return 0;
    case mt_mobj: mt->mobj = CheckLiveMobjArg(L, 3); return 0;
    default: return luaL_error(L, "'mapthing_t' has no field named '%s'", key);
  }
}

int lib_iterateMapthings(lua_State *L) {
  if (lua_gettop(L) < 2)
    return luaL_error(L,
                      "Don't call mapthings.iterate() directly, use it as 'for mapthing in mapthings.iterate do "
                      "<block> end'.");
  size_t i = 0;
  if (!lua_isnil(L, 2)) {
    // A dead or foreign control value ends the loop.
    auto *prev = static_cast<mapthing_t *>(LUA_OptBox(L, 2, META_MAPTHING));
    if (!prev) return 0;
    // The next index comes from the previous thing's place in the array, so no counter is kept
    // between calls: nil starts at 0, and after index 4 comes 5. Past the last thing nothing is
    // returned, which ends the loop.
    i = static_cast<size_t>(prev - mapthings) + 1;
  }
  if (i >= nummapthings) return 0;
  LUA_PushUserdata(L, &mapthings[i], META_MAPTHING);
  return 1;
}

int lib_getMapthing(lua_State *L) {
  // A string that reads as a number is an index too, so "5" finds the same thing as 5. An index
  // outside the level's things gives nil.
  if (lua_type(L, 2) == LUA_TNUMBER || (lua_type(L, 2) == LUA_TSTRING && lua_isnumber(L, 2))) {
    const INT32 i = static_cast<INT32>(lua_tointeger(L, 2));
    if (i < 0 || static_cast<size_t>(i) >= nummapthings) return 0;
    LUA_PushUserdata(L, &mapthings[i], META_MAPTHING);
    return 1;
  }
  static const char *const opts[] = {"iterate", nullptr};
  // A string other than 'iterate' raises an error here, unlike a numeric index that is out of
  // range.
  luaL_checkoption(L, 2, nullptr, opts);
  lua_pushcfunction(L, lib_iterateMapthings);
  return 1;
}

int lib_nummapthings(lua_State *L) {
  lua_pushinteger(L, static_cast<INT32>(nummapthings));
  return 1;
}

}  // namespace

void LUA_MobjLib(lua_State *L) {
  // The null in the last place leaves both box types without a length handler. The global
  // mapthings has one, but no write handler: scripts change the things through their boxes, not
  // the list itself.
  LUA_NewBoxMeta(L, META_MOBJ, mobj_get, mobj_set, nullptr);
  LUA_NewBoxMeta(L, META_MAPTHING, mapthing_get, mapthing_set, nullptr);
  LUA_NewTableGlobal(L, "mapthings", lib_getMapthing, nullptr, lib_nummapthings);
}
