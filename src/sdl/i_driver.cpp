// Binding the OpenGL renderer's driver table by name.
#include "i_driver.h"

#include <SDL.h>

#include <cstring>

#include "i_system.h"

hwdriver_t hwdriver{};
void *GLUhandle = nullptr;

// The OpenGL renderer is not part of this build: its names are known, its
// operations absent, so start-up keeps the software renderer.
const hwbuiltin_t hwBuiltins[NUMHWBUILTINS] = {
    {"SetPalette", nullptr},       {"Init", nullptr},           {"Draw2DLine", nullptr},
    {"DrawPolygon", nullptr},      {"SetBlend", nullptr},       {"ClearBuffer", nullptr},
    {"SetTexture", nullptr},       {"ReadRect", nullptr},       {"GClipRect", nullptr},
    {"ClearMipMapCache", nullptr}, {"SetSpecialState", nullptr}, {"GetTextureUsed", nullptr},
    {"DrawMD2", nullptr},          {"DrawMD2i", nullptr},       {"SetTransform", nullptr},
    {"GetRenderVersion", nullptr}, {"PostImgRedraw", nullptr},  {"StartScreenWipe", nullptr},
    {"EndScreenWipe", nullptr},    {"DoScreenWipe", nullptr},   {"DrawIntermissionBG", nullptr},
    {"MakeScreenTexture", nullptr},
};

void *hwSym(const char *funcName, void *handle) {
  for (const hwbuiltin_t &b : hwBuiltins)
    if (std::strcmp(funcName, b.name) == 0) return reinterpret_cast<void *>(b.func);
  void *func = nullptr;
  if (handle) {
    func = SDL_LoadFunction(handle, funcName);
  } else {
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

template <typename F>
F Bind(const char *name) {
  return reinterpret_cast<F>(hwSym(name, nullptr));
}

}  // namespace

void I_BindRendererDriver() {
  hwdriver.Init = Bind<decltype(hwdriver.Init)>("Init");
  hwdriver.FinishUpdate = nullptr;
  hwdriver.Draw2DLine = Bind<hwfunc_t>("Draw2DLine");
  hwdriver.DrawPolygon = Bind<hwfunc_t>("DrawPolygon");
  hwdriver.SetBlend = Bind<hwfunc_t>("SetBlend");
  hwdriver.ClearBuffer = Bind<hwfunc_t>("ClearBuffer");
  hwdriver.SetTexture = Bind<hwfunc_t>("SetTexture");
  hwdriver.ReadRect = Bind<hwfunc_t>("ReadRect");
  hwdriver.GClipRect = Bind<hwfunc_t>("GClipRect");
  hwdriver.ClearMipMapCache = Bind<hwfunc_t>("ClearMipMapCache");
  hwdriver.SetSpecialState = Bind<hwfunc_t>("SetSpecialState");
  hwdriver.SetPalette = Bind<hwfunc_t>("SetPalette");
  hwdriver.GetTextureUsed = Bind<hwfunc_t>("GetTextureUsed");
  hwdriver.DrawMD2 = Bind<hwfunc_t>("DrawMD2");
  hwdriver.DrawMD2i = Bind<hwfunc_t>("DrawMD2i");
  hwdriver.SetTransform = Bind<hwfunc_t>("SetTransform");
  hwdriver.GetRenderVersion = Bind<decltype(hwdriver.GetRenderVersion)>("GetRenderVersion");
  hwdriver.PostImgRedraw = Bind<hwfunc_t>("PostImgRedraw");
  hwdriver.StartScreenWipe = Bind<hwfunc_t>("StartScreenWipe");
  hwdriver.EndScreenWipe = Bind<hwfunc_t>("EndScreenWipe");
  hwdriver.DoScreenWipe = Bind<hwfunc_t>("DoScreenWipe");
  hwdriver.DrawIntermissionBG = Bind<hwfunc_t>("DrawIntermissionBG");
  hwdriver.MakeScreenTexture = Bind<hwfunc_t>("MakeScreenTexture");
}

void I_CloseRendererLibraries() {
  hwClose(GLUhandle);
  GLUhandle = nullptr;
}
