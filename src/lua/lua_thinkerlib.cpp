// thinkers.iterate: a script's walk over the level's thinker ring, over
// map objects only or over every thinker.
//
// The walk keeps no state: the previous value of the loop says where it
// is. Only a live object box or an address found on the ring may say so;
// any other userdata's pointer would send the walk into memory that is no
// thinker at all.
#include "lua_internal.h"
#include "p_mobj.h"
#include "p_tick.h"

void *lua_lastthinker = nullptr;

namespace {

const char *const iter_opt[] = {"all", "mobj", nullptr};

// The thinker a light userdata names, when it is on the ring.
thinker_t *OnRing(void *address) {
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th == address) return th;
  return nullptr;
}

// The previous pass's thinker; null ends the walk.
thinker_t *Previous(lua_State *L, bool mobjsonly) {
  if (lua_isnil(L, 2)) return &thinkercap;
  if (lua_islightuserdata(L, 2)) {
    void *address = lua_touserdata(L, 2);
    // The value the walk itself just gave stays on the ring until freed,
    // and freeing it forgets it; any other address is looked for.
    return address == lua_lastthinker ? static_cast<thinker_t *>(address) : OnRing(address);
  }
  auto *mo = static_cast<mobj_t *>(LUA_CheckBox(L, 2, META_MOBJ));
  (void)mobjsonly;
  // A removed object, or one that never joined the ring (it does not think),
  // has no place to go on from.
  if (!mo || P_MobjWasRemoved(mo) || !mo->thinker.prev || !mo->thinker.next) return nullptr;
  return &mo->thinker;
}

int lib_iterateThinkers(lua_State *L) {
  lua_settop(L, 2);
  const bool mobjsonly = luaL_checkoption(L, 1, "mobj", iter_opt) == 1;
  thinker_t *th = Previous(L, mobjsonly);
  if (!th) return 0;
  for (th = th->next; th != &thinkercap; th = th->next) {
    if (P_IsMobjThinker(th)) {
      LUA_PushUserdata(L, th, META_MOBJ);
      return 1;
    }
    if (!mobjsonly && th->function != P_RemoveThinkerDelayed) {
      lua_pushlightuserdata(L, th);
      lua_lastthinker = th;
      return 1;
    }
  }
  return 0;
}

int lib_startIterate(lua_State *L) {
  lua_settop(L, 1);
  luaL_checkoption(L, 1, "mobj", iter_opt);
  lua_pushcfunction(L, lib_iterateThinkers);
  lua_pushvalue(L, 1);
  return 2;
}

}  // namespace

void LUA_ThinkerLib(lua_State *L) {
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, lib_startIterate);
  lua_setfield(L, -2, "iterate");
  lua_setglobal(L, "thinkers");
}
