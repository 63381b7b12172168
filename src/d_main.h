// Start-up and the main loop.
#pragma once

#include "qtypes.h"

// The build's revision text.
extern const char *comprevision;

// The program's entry after the platform glue; does not return normally.
int SDL_main(int argc, char **argv);
// The start-up sequence.
void D_QVR2Main();
// The main loop; never returns.
[[noreturn]] void D_QVR2Loop();
// The home directory: -home's argument, else $HOME; nullptr when neither.
char *D_Home();

// Development mode: the position of -debug on the command line, 0 when absent.
extern INT32 devparm;
// 1 when started with -dedicated.
extern INT32 dedicated;

// Sound and music switches of the start-up options (-nosound, -nomusic,
// -nodigmusic, -nomidimusic); the menu's switches may clear them again.
extern INT32 nosound;
extern INT32 nodigimusic;
extern INT32 nomidimusic;

// Preload a level's graphics when it starts.
extern boolean precache;
// The build's date and time.
extern const char *compdate;
extern const char *comptime;

// The data directory and the user's directory; usehome: the user's
// directory is in use.
extern char qvr2path[256];
extern char qvr2home[256];
extern boolean usehome;
