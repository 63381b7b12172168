// The main configuration: game-wide rules that the MAINCFG block of a level
// pack may change. The globals that other modules already declare
// (spstage_start, the team colours, the power-up timers, savemoddata,
// timeattackfolder) are defined with the ones below in kdf_maincfg.cpp.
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
