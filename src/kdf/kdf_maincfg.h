// The main configuration: game-wide rules that the MAINCFG block of a level
// pack may change.
#pragma once

#include "qtypes.h"

// The colour numbers of team rings and the red ring.
extern UINT8 skincolor_redteam, skincolor_blueteam, skincolor_redring, skincolor_bluering;
// The special stages, sstage_start..sstage_end (map numbers).
extern INT16 sstage_start;
extern INT16 sstage_end;
// Power-up and jingle lengths in tics.
extern tic_t rultaflytics;
extern tic_t spacetimetics;
extern tic_t extralifetics;
extern tic_t gameovertics;
// Cutscene numbers + 1 of the intro and the credits (0: none).
extern UINT8 introtoplay;
extern UINT8 creditscutscene;
// Title screen and attract replays.
extern boolean looptitle;
extern INT32 titlescrollspeed;
extern UINT8 numDemos;
extern tic_t demoDelayTime;
extern tic_t demoIdleTime;
// Extra lives: a sound instead of the jingle, and the most per level.
extern UINT8 use1upSound;
extern UINT8 maxXtraLife;
// The game data file (records, emblems and unlocks) of this game.
inline constexpr size_t GAMEDATANAME_SIZE = 64;
extern char gamedatafilename[GAMEDATANAME_SIZE];
// A level pack's version text.
extern char customversionstring[32];

// The first single-player level.
extern INT16 spstage_start;
// Special stages use the flight mode instead of the classic stage.
extern boolean useZelkinSS;
// Durations of the invincibility and speed shoes power-ups, in tics.
extern tic_t invulntics;
extern tic_t sneakertics;
// Air under water before drowning, in tics.
extern tic_t underwatertics;
// Tics a player flashes after a hit.
extern tic_t flashingtics;
// Walking and running frames keep their own times, whatever the speed.
extern boolean disableSpeedAdjust;
// The mod folder of saves and record-attack replays ("main" by default).
extern char timeattackfolder[64];
// A modified game may still save its game data.
extern boolean savemoddata;
