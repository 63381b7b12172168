// Debug support: line information, hooks and run-time error messages that
// name the offending variable.
#pragma once

#include "lstate.h"

// Maps a saved instruction pointer to a code index and then a source line, and declares error
// raisers that never return. pcRel subtracts one because the saved pointer is already past the
// running instruction: code + 5 gives 4.
inline int pcRel(const Instruction *pc, const Proto *p) { return static_cast<int>(pc - p->code) - 1; }
// Gives 0 when the function has no line table; pc itself is not range-checked.
inline int getline(const Proto *f, int pc) { return f->lineinfo ? f->lineinfo[pc] : 0; }
inline void resethookcount(lua_State *L) { L->hookcount = L->basehookcount; }

[[noreturn]] void luaG_typeerror(lua_State *L, const TValue *o, const char *opname);
[[noreturn]] void luaG_concaterror(lua_State *L, StkId p1, StkId p2);
[[noreturn]] void luaG_aritherror(lua_State *L, const TValue *p1, const TValue *p2);
// No int ever comes back; the type only lets a call stand in a return statement.
[[noreturn]] int luaG_ordererror(lua_State *L, const TValue *p1, const TValue *p2);
[[noreturn]] void luaG_runerror(lua_State *L, const char *fmt, ...);
[[noreturn]] void luaG_errormsg(lua_State *L);
int luaG_checkcode(const Proto *pt);
int luaG_checkopenop(Instruction i);
