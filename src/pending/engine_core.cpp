// Stand-ins for engine-core modules that are not built yet. Each function
// here is removed by the change that builds its real module.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "i_system.h"

#include "d_main.h"

// No revision is stamped into the build yet.
const char *comprevision = "";

// Set by start-up from -debug and -dedicated.
INT32 devparm = 0;
INT32 dedicated = 0;

// The build date and time, and the directories (until d_main.cpp lands):
// the working directory for both.
const char *compdate = __DATE__;
const char *comptime = __TIME__;
char qvr2path[256] = ".";
char qvr2home[256] = ".";
boolean usehome = true;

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


// ---- Platform parts not built yet: nothing to shut down.
void I_ShutdownCD() {}

// Start-up options (until d_main.cpp lands): sound and music on.
INT32 nosound = 0;
INT32 nodigimusic = 0;
INT32 nomidimusic = 0;

// CD audio is not built yet: nothing to pause.
void I_PauseCD() {}
void I_ResumeCD() {}

#include "d_main.h"
boolean precache = true;
