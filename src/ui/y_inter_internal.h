// The tally record and background shared by the tally's set-up, its tic,
// its drawer and the record-attack files (internal to the y_ modules and
// their tests).
#pragma once

#include "g_game.h"
#include "qtypes.h"
#include "y_inter.h"

struct patch_t;

// Co-op tally (intertypes 1 and 6).
struct y_coopdata_t {
  char line1[14];
  char line2[18];
  INT32 line1x, line2x;
  tallybonus_t bonuses[4];
  patch_t *bonuspatches[4];
  INT8 gotperfect;  // -1 not decided yet, 0 no, 1 yes
  UINT32 score;     // shown, counting up
  UINT32 total;     // shown, counting up from 0
  UINT32 tics;
  patch_t *actpatch;
  patch_t *totalpatch;
  UINT8 livesgained;  // one jingle each while counting
};

// Special-stage tally (intertypes 5 and 7).
struct y_stagedata_t {
  char line1[13];
  char line2[19];
  INT32 line1x, line2x;
  tallybonus_t bonus;
  patch_t *bonuspatch;
  patch_t *scorepatch;
  UINT32 score;
  UINT8 continues;  // icons, at most 8; 0x80 added when one was earned here
  patch_t *continuepatch;
  INT32 *skinof;
  UINT8 *colorof;
  UINT8 livesgained;
};

// Match, team match, capture the flag and race rankings (2, 3, 4, 8).
struct y_matchdata_t {
  UINT32 scores[MAXPLAYERS];  // the time in tics for race
  UINT8 *colors[MAXPLAYERS];
  boolean spectators[MAXPLAYERS];
  INT32 *skinsof[MAXPLAYERS];
  INT32 playernums[MAXPLAYERS];
  char *names[MAXPLAYERS];
  patch_t *result;
  patch_t *bluepatch, *redpatch;
  INT32 numplayers;
  char levelstring[40];
};

// Competition (9): bit 31 of times, rings, totalrings, monitors and scores
// marks a category the player won.
inline constexpr UINT32 CATEGORY_WON = 0x80000000u;
struct y_competitiondata_t {
  UINT8 *colors[MAXPLAYERS];
  INT32 *skinsof[MAXPLAYERS];
  INT32 playernums[MAXPLAYERS];
  char names[MAXPLAYERS][9];
  UINT32 times[MAXPLAYERS];
  UINT32 rings[MAXPLAYERS];
  UINT32 totalrings[MAXPLAYERS];
  UINT32 monitors[MAXPLAYERS];
  UINT32 scores[MAXPLAYERS];
  UINT32 points[MAXPLAYERS];
  INT32 numplayers;
  char levelstring[40];
};

// The tally record: only the variant of the current kind is in use.
struct y_data_t {
  y_coopdata_t coop;
  y_stagedata_t stage;
  y_matchdata_t match;
  y_competitiondata_t competition;
};
extern y_data_t data;

// The special-stage tally's wait for its continue sound.
extern INT32 tallydonetic;

// The background: the normal and wide pictures, a tiled patch, the level's
// own picture, and which of them is used.
extern patch_t *bgpatch, *widebgpatch, *bgtile, *interpic;
extern boolean useinterpic, usetile;

// Set-up of each kind (y_tally.cpp).
void Y_SetupCoopTally();
void Y_SetupSpecialTally();
void Y_SetupRaceRanking();
void Y_SetupCompetition();
// "* %.32s * %d *" or "* %.32s *" of the finished level.
void Y_MakeLevelString(char *out, size_t size);

// Stores a record-attack run's records and keeps its replays as the best
// ones where it beat them (y_records.cpp).
void Y_UpdateRecordAttack();
// Copies the last replay of the run over each best replay it beats; false
// with nothing printed when it could not be saved.
boolean Y_SaveBestReplays(const char *stem, const char *skinname);

// Hands the tally's patches back to the lump cache (y_interdraw.cpp).
void Y_UnloadData();
