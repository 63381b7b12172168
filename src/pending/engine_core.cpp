// Stand-ins for engine-core modules that are not built yet. Each function
// here is removed by the change that builds its real module.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "i_system.h"

static void vprint(const char *prefix, const char *fmt, va_list ap) {
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, fmt, ap);
  std::fflush(stderr);
}

void CONS_Printf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint("", fmt, ap);
  va_end(ap);
}

void CONS_Alert(alerttype_t level, const char *fmt, ...) {
  static const char *const prefixes[] = {"NOTICE: ", "WARNING: ", "ERROR: "};
  va_list ap;
  va_start(ap, fmt);
  vprint(static_cast<unsigned>(level) < 3 ? prefixes[level] : "", fmt, ap);
  va_end(ap);
}

void CONS_Debug(INT32 debugflags, const char *fmt, ...) {
  if ((debugflags & cv_debug) != debugflags) return;
  va_list ap;
  va_start(ap, fmt);
  vprint("", fmt, ap);
  va_end(ap);
}

void CONS_Error(const char *msg) { CONS_Printf("%s", msg); }

// ---- Command buffer and console variables (until command.cpp and cvar.cpp land).
#include "command.h"
#include "cvar.h"

vsbuf_t com_text;
INT32 com_wait = 0;
void VS_Alloc(vsbuf_t *, size_t) {}
void VS_Free(vsbuf_t *buf) { buf->cursize = 0; }
void VS_Clear(vsbuf_t *buf) { buf->cursize = 0; }
void *VS_GetSpace(vsbuf_t *, size_t) { return nullptr; }
void VS_Write(vsbuf_t *, const void *, size_t) {}
void COM_Init() {}
void COM_AddCommand(const char *, com_func_t) {}
int COM_AddLuaCommand(const char *) { return 0; }
size_t COM_Argc() { return 0; }
const char *COM_Argv(size_t) { return ""; }
char *COM_Args() { return nullptr; }
size_t COM_CheckParm(const char *) { return 0; }
const char *COM_CompleteCommand(const char *, INT32) { return nullptr; }
void COM_BufAddText(const char *) {}
void COM_BufInsertText(const char *) {}
void COM_BufExecute() {}
void COM_ImmedExecute(const char *) {}
void COM_ExecuteString(const char *) {}

const CV_PossibleValue_t CV_OnOff[] = {{0, "Off"}, {1, "On"}, {0, nullptr}};
const CV_PossibleValue_t CV_YesNo[] = {{0, "No"}, {1, "Yes"}, {0, nullptr}};
consvar_t *consvar_vars = nullptr;
void CV_RegisterVar(consvar_t *v) { v->string = v->defaultvalue; }
consvar_t *CV_FindVar(const char *) { return nullptr; }
const char *CV_StringValue(const char *) { return ""; }
consvar_t *CV_FindNetVar(UINT16) { return nullptr; }
void CV_Set(consvar_t *, const char *) {}
void CV_StealthSet(consvar_t *, const char *) {}
void CV_SetValue(consvar_t *, INT32) {}
void CV_StealthSetValue(consvar_t *, INT32) {}
void CV_SetCVar(consvar_t *, const char *, boolean) {}
void CV_AddValue(consvar_t *, INT32) {}
const char *CV_CompleteVar(const char *, INT32) { return nullptr; }
void CV_ClearChangedFlags() {}
boolean CV_IsSetToDefault(const consvar_t *) { return true; }
boolean CV_CheatsEnabled() { return false; }
void CV_ResetCheatNetVars() {}
size_t CV_NetVarsSize() { return 2; }
void CV_SaveNetVars(UINT8 **p) { *(*p)++ = 0; *(*p)++ = 0; }
boolean CV_LoadNetVars(UINT8 **, const UINT8 *) { return false; }
void Got_NetVar(UINT8 **, INT32) {}
void CV_SaveVariables(FILE *) {}

#include "d_main.h"

// No revision is stamped into the build yet.
const char *comprevision = "";

#include "m_screenshot.h"

// Screenshots are not built yet: the keys pass on to the rest of the chain.
boolean M_ScreenshotResponder(event_t *ev) { return false; }

// The console is not built yet: every event passes on to the game.
boolean CON_Responder(event_t *ev) { return false; }

// ---- Start-up and main loop (until d_main.cpp lands).
#include <unistd.h>

#include "i_cdaudio.h"
#include "i_joy.h"
#include "i_sound.h"
#include "i_video.h"
#include "m_misc.h"
#include "w_wad.h"

void D_QVR2Main() { CONS_Printf("QVR2: the engine is not assembled yet.\n"); }
void D_QVR2Loop() { I_Quit(); }
char *D_Home() { return I_GetEnv("HOME"); }

// ---- Configuration and file helpers (until the configuration module lands).
void M_SaveConfig(const char *) {}
INT32 FIL_ReadFileOK(const char *name) { return access(name, R_OK) == 0; }
void ShowEndTxt() {}

// ---- Lump files (until w_wad.cpp lands).
lumpnum_t W_CheckNumForName(const char *) { return LUMPERROR; }
void W_Shutdown() {}

// ---- Platform parts not built yet: nothing to shut down.
void I_ShutdownSound() {}
void I_ShutdownMusic() {}
void I_ShutdownInput() {}
void I_ShutdownCD() {}
void I_ShutdownGraphics() {}
void SDLforceUngrabMouse() {}
