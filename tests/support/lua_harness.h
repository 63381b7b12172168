// Runs add-on scripts in the test process: a script text becomes a .lua
// file loaded as an add-on (so it goes through the real loader), and an
// expression is evaluated in the game's script state for the test to read.
//
//   lua::Load("addHook('ThinkFrame', function() end)");   // console text
//   EXPECT_EQ(lua::Eval("#states"), "4514");              // tab-joined results
#pragma once

#include <fstream>
#include <string>

#include "console_capture.h"
#include "lua_internal.h"
#include "scratch_dir.h"
#include "w_wad.h"

namespace lua {

// Loads the text as a script add-on; returns what the console printed.
inline std::string Load(const std::string &text) {
  static int serial = 0;
  const std::string path = scratch::Dir() + "/script" + std::to_string(serial++) + ".lua";
  std::ofstream(path, std::ios::binary) << text;
  return consolecapture::Capture([&] { W_LoadWadFile(path.c_str()); });
}

// The values of the expression in the script state, tab-joined through
// tostring; "error: " and the message when it raises.
inline std::string Eval(const std::string &expression) {
  if (!gL) Load("");
  lua_State *L = gL;
  const int top = lua_gettop(L);
  std::string out;
  const std::string chunk = "return " + expression;
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=eval") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
    out = std::string("error: ") + lua_tostring(L, -1);
  } else {
    for (int i = top + 1; i <= lua_gettop(L); i++) {
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, i);
      lua_call(L, 1, 1);
      if (i > top + 1) out += '\t';
      out += lua_tostring(L, -1);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  return out;
}

// Runs a statement (its own chunk); the error text, or "" on success.
inline std::string Exec(const std::string &code) {
  if (!gL) Load("");
  lua_State *L = gL;
  const int top = lua_gettop(L);
  std::string out;
  if (luaL_loadbuffer(L, code.data(), code.size(), "=exec") != 0 || lua_pcall(L, 0, 0, 0) != 0)
    out = lua_tostring(L, -1);
  lua_settop(L, top);
  return out;
}

// Sets the global to the object's box (rawset: scripts' own globals are
// refused by the implicit-global guard).
inline void SetBox(const char *name, void *record, const char *meta) {
  if (!gL) Load("");
  lua_pushvalue(gL, LUA_GLOBALSINDEX);
  lua_pushstring(gL, name);
  LUA_PushUserdata(gL, record, meta);
  lua_rawset(gL, -3);
  lua_pop(gL, 1);
}

}  // namespace lua
