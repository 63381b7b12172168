// Start-up and the main loop.
#pragma once

#include "qtypes.h"

// The build's revision text.
extern const char *comprevision;

// The program's entry after the platform glue; does not return normally.
int SDL_main(int argc, char **argv);
// The start-up sequence; returns when the first screen is set up.
void D_QVR2Main();
// The main loop; never returns.
[[noreturn]] void D_QVR2Loop();
// Draws one frame; called by the main loop.
void D_Display();
// Returns to the title screen.
void D_StartTitle();
// Notes that a replay or timing run ended.
void D_AdvanceDemo();
// Appends a copy of the name to the start-up file list.
void D_AddFile(const char *file);
// The home directory: -home's argument, else $HOME; nullptr when neither.
char *D_Home();
// The platform has no network driver of its own: false (fatal with -net).
boolean I_InitNetwork();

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


inline constexpr size_t MAX_DIRPATH = 256;
inline constexpr size_t MAX_STARTUPWADS = 48;

// The data directory.
extern char qvr2path[MAX_DIRPATH];
// The user's directory, "<home>/qvr2".
extern char qvr2home[MAX_DIRPATH];
// Where downloaded add-ons go: "<qvr2home>/DOWNLOAD".
extern char downloaddir[MAX_DIRPATH];
// The saved-game file name format; %u takes the slot number.
inline constexpr size_t SAVEGAMENAME_SIZE = MAX_DIRPATH + 32;
extern char savegamename[SAVEGAMENAME_SIZE];
// Names registered by D_AddFile, in order, ended by a null entry; emptied
// once the files are loaded.
extern char *startupwadfiles[MAX_STARTUPWADS];
// D_Home gives a directory only while this is non-zero.
extern INT32 usehome;
// Number of leading lump files that are the game's own data.
extern UINT16 mainwads;

// The game state the last drawn frame showed; -1 forces a wipe.
extern INT32 wipegamestate;
// The gametic of the last frame drawn because a tic ran.
extern tic_t rendergametic;
// Draw one more frame and keep a copy of it in the second screen buffer.
extern INT32 lastdraw;
// Timing runs: one tic per loop pass and a frame every pass.
extern INT32 singletics;
// Set by D_AdvanceDemo, cleared by D_StartTitle.
extern INT32 advancedemo;
