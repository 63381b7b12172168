// The game's state: which screen runs, the pending game action, the players
// and who is viewed, the map being played and the progress of the game.
#pragma once

#include "d_player.h"
#include "qtypes.h"

inline constexpr INT32 MAXPLAYERS = 32;
inline constexpr INT32 MAXPLAYERNAME = 21;

// Which screen the main loop ticks and draws.
enum gamestate_t : INT32 {
  GS_NONE = 0,
  GS_LEVEL = 1,
  GS_INTERMISSION = 2,
  GS_CONTINUING = 3,
  GS_TITLESCREEN = 4,
  GS_TIMEATTACK = 5,
  GS_CREDITS = 6,
  GS_EVALUATION = 7,
  GS_GAMEEND = 8,
  GS_INTRO = 9,
  GS_CUTSCENE = 10,
  GS_WAITING = 12,
};

// A request carried out at the start of the next tic.
enum gameaction_t : INT32 {
  GA_NONE = 0,
  GA_EXITLEVEL = 1,
  GA_NEXTLEVEL = 2,
  GA_USECONTINUE = 3,
  GA_CONTINUE = 4,
};

extern gamestate_t gamestate;
extern gameaction_t gameaction;
void G_SetGamestate(gamestate_t newstate);

extern INT32 consoleplayer;
extern char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];

// Non-zero while record attack or Zelkin attack runs.
extern UINT8 modeattacking;

// The player records and who is shown: the player viewed in the first and
// second (split-screen) view.
extern player_t players[MAXPLAYERS];
extern boolean playeringame[MAXPLAYERS];
extern INT32 displayplayer;
extern INT32 secondarydisplayplayer;

// The current map number (1-based).
extern INT16 gamemap;
// The current music: song row in the low 16 bits, track above; negative
// means the level header's music.
extern INT32 mapmusic;

// The game is paused.
extern boolean paused;

// True in ultimate mode.
extern boolean ultimatemode;
// The lump name of a one-based map number ("MAP01".."MAP99", then "MAPA0"
// and on in base 36), in one static buffer that the next call overwrites.
const char *G_BuildMapName(INT32 map);

// Tics the game has run.
extern tic_t gametic;
// The gametic at which the current level started.
extern tic_t levelstarttic;
// The view stays on a dead player.
extern boolean playerdeadview;

// Resets the main configuration's level numbers to their built-in values.
void G_LoadGameSettings();
// The request to leave the game, carried out after the next frame.
boolean G_GetExitGameFlag();
void G_ClearExitGameFlag();

// Non-zero while the follower bot plays.
extern boolean botingame;
// The follower bot's skin (0: no bot) and colour.
extern UINT8 botskin, botcolor;
// Tokens collected, one bit each.
extern UINT32 tokenlist;
// The emeralds collected, one bit each.
extern UINT16 emeralds;
// Level-end overrides set by the level (0, -1, false: none).
extern INT16 nextmapoverride;
extern INT32 nextmapgametype;
extern boolean skipstats;
// The game has been completed.
extern boolean gamecomplete;

// The game's settings the server sets for everyone: the pull of gravity,
// and the time the hiders of hide and seek get before the seekers start.
extern fixed_t gravity;
extern INT32 hidetime;
