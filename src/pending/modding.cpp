// Stand-ins for the script console commands, the script net command and
// the script part of the world archive.
#include "lua_script.h"

#include "console.h"

void COM_Lua_f() { CONS_Printf("Lua commands are not yet available\n"); }
void LUA_CVarChanged(const char *) {}

// ---- A script net command is dropped with a warning.
void Got_Luacmd(UINT8 **p, const UINT8 *end, INT32) {
  CONS_Alert(CONS_WARNING, "Lua net commands are not yet available\n");
  *p = const_cast<UINT8 *>(end);
}
// ---- The script part of the world archive: it holds a zero field count
// for each player in the game and the end of the object records; the
// reader accepts only that.
#include "g_game.h"
#include "m_cursor.h"
void LUA_Archive(ByteWriter &w) {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) w.u16(0);
  w.s32(-1);
}
boolean LUA_UnArchive(ByteReader &r) {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && r.u16() != 0) return false;
  return r.s32() == -1 && r.ok();
}
