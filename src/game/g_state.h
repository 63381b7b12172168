// Game states and the game ticker: the deferred game actions, the map
// numbers that follow the level being played, the retry and exit-game
// flags, map names and titles, and clock units of tic counts.
#pragma once

#include "g_game.h"
#include "qtypes.h"

struct player_t;

// Zero-based map numbers: the map just completed, the one chosen to follow,
// and where play resumes after a special stage. 1099..1101 end the game.
extern INT16 prevmap, nextmap, lastmap;
inline constexpr INT16 ENDTARGET_FIRST = 1099;  // zero-based end targets
inline constexpr INT16 ENDTARGET_LAST = 1101;

// Special-stage tokens held.
extern UINT32 token;
// Set while a continue restarts a level.
extern boolean imcontinuing;
// Debounce counters of the pause key and of the two chase-camera toggles,
// counted down once per tic.
extern INT32 pausedelay, camtoggledelay, camtoggledelay2;

// Runs one game tic; run is passed on to the level and title tickers.
void G_Ticker(boolean run);

// Deferred requests, carried out by the next G_Ticker on every machine.
void G_ExitLevel();
void G_NextLevel();
void G_AfterIntermission();
void G_UseContinue();
void G_Continue();

// Restart the single-player level at the next tic.
void G_SetRetryFlag();
boolean G_GetRetryFlag();
void G_ClearRetryFlag();
// Leave the game after the next drawn frame.
void G_SetExitGameFlag();

// Ends a player's level-bound state, at a level change or a continue: ring
// weapons, powers, the see-through body, the palette flash and the star
// post.
void G_ClearLevelState(player_t *p);

// The title of a one-based map with " ZONE" and the act number as its header
// asks; a zone block (static tag) the caller frees, or null without a title.
char *G_BuildMapTitle(INT32 mapnum);

// Clock units of a tic count.
UINT32 G_TicsToHours(tic_t tics);
UINT32 G_TicsToMinutes(tic_t tics, boolean full);
UINT32 G_TicsToSeconds(tic_t tics);
UINT32 G_TicsToCentiseconds(tic_t tics);
UINT32 G_TicsToMilliseconds(tic_t tics);
