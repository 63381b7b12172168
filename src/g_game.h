// Game flow: the game's state machine, its own input handling, players and
// key bindings.
#pragma once

#include <cstdio>

#include "d_player.h"
#include "g_input.h"
#include "qtypes.h"
#include "tables.h"

struct event_t;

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

// The game's own event handling; the last responder of the event chain.
boolean G_Responder(event_t *ev);

// Tics played in total, kept with the game data.
extern UINT32 totalplaytime;

// Non-zero while a replay or a Metal recording is being made.
extern boolean demorecording;
extern boolean metalrecording;

// Ends a replay recording (writes the file).
boolean G_CheckDemoStatus();
// Ends a Metal recording and writes it.
void G_StopMetalRecording();
// Writes the game data file (records, emblems and unlocks).
void G_SaveGameData();
// Starts the level's Metal race object playing its recording.
void G_DoPlayMetal();

extern INT16 gametype;
extern INT32 consoleplayer;
extern char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];

// Resets the key bindings to their defaults.
void G_Controldefault();
// Writes the setcontrol and setcontrol2 lines of the configuration file.
void G_SaveKeySetting(FILE *f);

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
// Per engine key code: held down.
extern boolean gamekeydown[NUMINPUTS];

// True in ultimate mode.
extern boolean ultimatemode;
// The lump name of a one-based map number ("MAP01".."MAP99", then "MAPA0"
// and on in base 36), in one static buffer that the next call overwrites.
const char *G_BuildMapName(INT32 map);

// A replay is playing; an attract demo of the title screen is playing.
extern boolean demoplayback;
extern boolean titledemo;
// The save slot of the game in progress; -1 when it is not saved.
extern INT16 cursaveslot;

struct ticcmd_t;
struct mobj_t;

// Replays, ghosts and Metal recordings.
void G_ReadDemoTiccmd(ticcmd_t *cmd, INT32 playernum);
void G_WriteDemoTiccmd(ticcmd_t *cmd, INT32 playernum);
void G_ReadMetalTic(mobj_t *metal);
void G_WriteMetalTic(mobj_t *metal);
void G_WriteGhostTic(mobj_t *ghost);
void G_ConsGhostTic();
void G_GhostTicker();
// The object a Metal recording plays back into, or null.
extern mobj_t *metalplayback;

// Game type questions.
boolean G_IsSpecialStage(INT32 mapnum);
boolean G_TagGametype();
boolean G_GametypeHasTeams();
boolean G_PlatformGametype();

// Special stages use the flight mode instead of the classic stage.
extern boolean useZelkinSS;

// The aiming of the first and second local view.
extern INT32 localaiming, localaiming2;
// Spawns a player at a start (or at its star post) and brings it back to life.
void G_SpawnPlayer(INT32 playernum, boolean starpost);
void G_DoReborn(INT32 playernum);

// Durations of the invincibility and speed shoes power-ups, in tics.
extern tic_t invulntics;
extern tic_t sneakertics;
// Records a colour change in the ghost being recorded.
void G_GhostAddColor(INT32 ghostcolor);
// Notes a hit on that object in the ghost recording.
void G_GhostAddHit(mobj_t *victim);
// Keeps a mare's result of this level for the record check at its end.
void G_AddTempZelkinRecords(UINT32 score, tic_t time, UINT8 mare);
// Records a scale change in the ghost being recorded.
void G_GhostAddScale(fixed_t scale);
// Air under water before drowning, in tics.
extern tic_t underwatertics;

// Game types, the values of gametype.
enum : INT16 {
  GT_COOP = 0,
  GT_COMPETITION = 1,
  GT_RACE = 2,
  GT_MATCH = 3,
  GT_TEAMMATCH = 4,
  GT_TAG = 5,
  GT_HIDEANDSEEK = 6,
  GT_CTF = 7,
};

// Tics the game has run.
extern tic_t gametic;
// The gametic at which the current level started.
extern tic_t levelstarttic;
// The first single-player level.
extern INT16 spstage_start;
// A single replay given on the command line is playing.
extern boolean singledemo;
// Timing runs of replays draw nothing.
extern boolean nodrawers;
// Timing runs of replays draw their frames but do not present them.
extern boolean noblit;
// The view stays on a dead player.
extern boolean playerdeadview;

// The carry-over record of a loaded saved game; lives 0 means none.
struct savedata_t {
  UINT8 skin, skincolor;
  INT32 score;
  INT32 lives;
  INT32 continues;
  UINT16 emeralds;
  UINT8 botskin, botcolor;  // the follower bot's skin (0: none) and colour
};
extern savedata_t savedata;

// Resets the main configuration's level numbers to their built-in values.
void G_LoadGameSettings();
// Marks the game as modified (silently: no message).
void G_SetGameModified(boolean silent);
// Reads the game data file (records, emblems, unlocks).
void G_LoadGameData();
// Prepares a Metal recording / a replay recording under the name.
void G_RecordMetal();
void G_RecordDemo(const char *name);
// Queues the playback of a replay / starts a timing run of it.
void G_DeferedPlayDemo(const char *name);
void G_TimeDemo(const char *name);
void G_SetGamestate(gamestate_t newstate);
// The map lump name of a map number 1..1035: "MAP" and its two-character code.
// The request to leave the game, carried out after the next frame.
boolean G_GetExitGameFlag();
void G_ClearExitGameFlag();

// Tests of the current game type.
boolean G_GametypeHasTeams();
boolean G_RingSlingerGametype();
boolean G_TagGametype();
boolean G_GametypeUsesLives();

struct consvar_t;
// The local view angles of the console player and the second local player,
// ahead of the tics that carry them.
extern angle_t localangle, localangle2;
// Non-zero while the follower bot plays.
extern boolean botingame;
// Analog control of the second local player.
extern consvar_t cv_analog2;

// Spectators are allowed in the current game type.
boolean G_GametypeHasSpectators();
// Resets a player for a new life.
void G_PlayerReborn(INT32 playernum);
// Marks a gravity flip in the ghost being recorded.
void G_GhostAddFlip();
// Walking and running frames keep their own times, whatever the speed.
extern boolean disableSpeedAdjust;
// Tics a player flashes after a hit.
extern tic_t flashingtics;
// Tokens collected, one bit each.
extern UINT32 tokenlist;
// ---- What the level start reads and writes of the game flow.
// The follower bot's skin (0: no bot) and colour.
extern UINT8 botskin, botcolor;
// The emeralds collected, one bit each.
extern UINT16 emeralds;
// Stops the Metal playback.
void G_StopMetalDemo();
// The mod folder of saves and record-attack replays ("main" by default).
extern char timeattackfolder[64];
// Loads a replay as a ghost.
void G_AddGhost(char *defdemoname);
// Level-end overrides set by the level (0, -1, false: none).
extern INT16 nextmapoverride;
extern INT32 nextmapgametype;
extern boolean skipstats;
// Per map (map number - 1), the MV_ bits of what was done there.
extern UINT8 mapvisited[];
enum : UINT8 { MV_VISITED = 1, MV_BEATEN = 2, MV_ALLEMERALDS = 4, MV_ULTIMATE = 8, MV_PERFECT = 16 };
// The game runs added files; a modified game may still save with savemoddata.
extern boolean modifiedgame;
extern boolean savemoddata;
// The last map saved automatically, and whether the game has been completed.
extern INT16 lastmapsaved;
extern boolean gamecomplete;
// Writes the save slot.
void G_SaveGame(UINT32 slot);
// Copies n ticcmds.
void G_CopyTiccmd(ticcmd_t *dest, const ticcmd_t *src, size_t n);
// One map's Zelkin-mode results: entry 0 the whole map, 1..8 the mares.
struct zelkindata_t {
  UINT8 nummares;
  UINT32 score[9];
  UINT8 grade[9];
  tic_t time[9];
};
// The results of the level being played.
extern zelkindata_t ntemprecords;
// Analog control of the first local player, and the players' own choice.
extern consvar_t cv_analog;
extern consvar_t cv_useranalog, cv_useranalog2;
// ---- Replays: a timing run's level is loaded; recordings begin with the level.
void G_DoneLevelLoad();
void G_BeginMetal();
void G_BeginRecording();
// A replay is being timed.
extern boolean timingdemo;
// The recordings start with the next level.
extern boolean demo_start, metal_start;
// The level's time limit in tics; 0 none.
extern UINT32 timelimitintics;

// Spends a continue and restarts the level.
void G_UseContinue();
// Replay ghost events of the recording player.
void G_GhostAddJolt();
void G_GhostAddSpin();
void G_GhostAddRev();
// Special-stage tokens collected on this level.
extern UINT32 token;
// ---- The tic runner's view of the game flow ----
// One game tic.
void G_Ticker(boolean run);
// Builds the first / second local player's ticcmd of this frame.
void G_BuildTiccmd(ticcmd_t *cmd, INT32 realtics);
void G_BuildTiccmd2(ticcmd_t *cmd, INT32 realtics);
// Marks a newly joined player (join time 0, to be reborn).
void G_AddPlayer(INT32 playernum);
// Stops a replay playback.
void G_StopDemo();
// The title screen's own replays are playing.
extern boolean titledemo;
// The level's time limit in tics; 0 none.
extern UINT32 timelimitintics;
