// Binding the OpenGL renderer's driver table by name.
#include "i_driver.h"

#include <SDL.h>

#include <cstring>

#include "hardware/r_opengl.h"
#include "i_system.h"
#include "sdl/ogl_sdl.h"

// Connects the renderer's typed function slots to operations found by their names.
// I_BindRendererDriver asks hwSym for each name it binds, hwSym searches hwBuiltins, and the
// address is stored in hwdriver. The slots are null until that has run, so it must come before the
// first call through the table. The same lookup serves shared libraries opened with hwOpen.
hwdriver_t hwdriver{};
void *GLUhandle = nullptr;

namespace {

// Erases the function's type so that different signatures fit one table. The pointer must be cast
// back to its real type before it is called, which Bind does.
template <typename F>
hwfunc_t Op(F f) {
  return reinterpret_cast<hwfunc_t>(f);
}

}  // namespace

// The OpenGL driver built into the program, in the order names are compared.
const hwbuiltin_t hwBuiltins[NUMHWBUILTINS] = {
    {"SetPalette", Op(OglSdlSetPalette)},
    {"Init", Op(Init)},
    {"Draw2DLine", Op(Draw2DLine)},
    {"DrawPolygon", Op(DrawPolygon)},
    {"SetBlend", Op(SetBlend)},
    {"ClearBuffer", Op(ClearBuffer)},
    {"SetTexture", Op(SetTexture)},
    {"ReadRect", Op(ReadRect)},
    {"GClipRect", Op(GClipRect)},
    {"ClearMipMapCache", Op(ClearMipMapCache)},
    {"SetSpecialState", Op(SetSpecialState)},
    {"GetTextureUsed", Op(GetTextureUsed)},
    {"DrawMD2", Op(DrawMD2)},
    {"DrawMD2i", Op(DrawMD2i)},
    {"SetTransform", Op(SetTransform)},
    {"GetRenderVersion", Op(GetRenderVersion)},
    {"PostImgRedraw", Op(PostImgRedraw)},
    {"StartScreenWipe", Op(StartScreenWipe)},
    {"EndScreenWipe", Op(EndScreenWipe)},
    {"DoScreenWipe", Op(DoScreenWipe)},
    {"DrawIntermissionBG", Op(DrawIntermissionBG)},
    {"MakeScreenTexture", Op(MakeScreenTexture)},
};

void *hwSym(const char *funcName, void *handle) {
  // Built-in names win even when a library handle is given.
  for (const hwbuiltin_t &b : hwBuiltins)
    if (std::strcmp(funcName, b.name) == 0) return reinterpret_cast<void *>(b.func);
  void *func = nullptr;
  if (handle) {
    func = SDL_LoadFunction(handle, funcName);
  } else {
    // Sets a reason of its own, so the message below does not print the text of an earlier SDL
    // failure.
    SDL_SetError("no library handle");
  }
  if (!func) I_OutputMsg("hwSym for %s: %s\n", funcName, SDL_GetError());
  return func;
}

void *hwOpen(const char *path) {
  void *handle = SDL_LoadObject(path);
  if (!handle) I_OutputMsg("hwOpen of %s: %s\n", path, SDL_GetError());
  return handle;
}

void hwClose(void *handle) {
  if (handle) SDL_UnloadObject(handle);
}

namespace {

// F is taken from the slot, so the cast gives the slot's type without checking the function behind
// the name. A signature changed on one side still compiles and must be changed on the other.
template <typename F>
void Bind(F &slot, const char *name) {
  slot = reinterpret_cast<F>(hwSym(name, nullptr));
}

}  // namespace

// Bind passes no library handle, so a name must match hwBuiltins exactly; a misspelled one leaves
// its slot null with just a logged message.
void I_BindRendererDriver() {
  Bind(hwdriver.Init, "Init");
  hwdriver.FinishUpdate = nullptr;
  Bind(hwdriver.Draw2DLine, "Draw2DLine");
  Bind(hwdriver.DrawPolygon, "DrawPolygon");
  Bind(hwdriver.SetBlend, "SetBlend");
  Bind(hwdriver.ClearBuffer, "ClearBuffer");
  Bind(hwdriver.SetTexture, "SetTexture");
  Bind(hwdriver.ReadRect, "ReadRect");
  Bind(hwdriver.GClipRect, "GClipRect");
  Bind(hwdriver.ClearMipMapCache, "ClearMipMapCache");
  Bind(hwdriver.SetSpecialState, "SetSpecialState");
  Bind(hwdriver.SetPalette, "SetPalette");
  Bind(hwdriver.GetTextureUsed, "GetTextureUsed");
  Bind(hwdriver.DrawMD2, "DrawMD2");
  Bind(hwdriver.DrawMD2i, "DrawMD2i");
  Bind(hwdriver.SetTransform, "SetTransform");
  Bind(hwdriver.GetRenderVersion, "GetRenderVersion");
  Bind(hwdriver.PostImgRedraw, "PostImgRedraw");
  Bind(hwdriver.StartScreenWipe, "StartScreenWipe");
  Bind(hwdriver.EndScreenWipe, "EndScreenWipe");
  Bind(hwdriver.DoScreenWipe, "DoScreenWipe");
  Bind(hwdriver.DrawIntermissionBG, "DrawIntermissionBG");
  Bind(hwdriver.MakeScreenTexture, "MakeScreenTexture");
}

void I_CloseRendererLibraries() {
  hwClose(GLUhandle);
  // Cleared so that a second call does not unload the library again.
  GLUhandle = nullptr;
}
