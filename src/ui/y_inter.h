// The tally screens between levels: which kind a finished level shows, the
// bonuses it counts up and the lives they earn, the rankings of the
// competitive game types, and what follows the tally.
#pragma once

#include "qtypes.h"

struct player_t;

// Kinds of tally screen.
enum intertype_t : INT32 {
  int_none = 0,
  int_coop = 1,         // co-operative tally
  int_match = 2,        // match, tag and hide-and-seek
  int_teammatch = 3,
  int_ctf = 4,
  int_specialstage = 5,         // special-stage tally
  int_zelkin = 6,       // Zelkin-mode level (becomes int_coop at set-up)
  int_zelkinstage = 7,   // Zelkin-mode special stage (becomes int_specialstage)
  int_race = 8,
  int_competition = 9,
};
extern intertype_t intertype;

// Tics since the tally began (-1 before its first tic), the tic at which it
// ends (-1 while it still counts), and the tics left before a multiplayer
// tally ends by itself (0: no limit).
extern INT32 intertic;
extern INT32 endtic;
extern INT32 timer;

void Y_IntermissionDrawer();

// The tally's set-up, its tic, its end, and what follows it.
void Y_StartIntermission();
void Y_Ticker();
void Y_EndIntermission();
void Y_FollowIntermission();
// Ends the game after the last level.
void Y_EndGame();
// Ranks the players in the game by score into the ranking record.
void Y_CalculateMatchWinners();

// One bonus of the tally: the caption's lump name, its points, and whether
// it is drawn and counted.
struct tallybonus_t {
  char patch[9];
  INT32 points;
  UINT8 display;
};

// The bonus functions, and the rows of four of them by the level's bonus
// type plus 1 (row 0: no bonus, and every player out of the game or lives).
using bonusfunc_t = void (*)(player_t *player, tallybonus_t *bonus);
void Y_SetNullBonus(player_t *player, tallybonus_t *bonus);
void Y_SetTimeBonus(player_t *player, tallybonus_t *bonus);
void Y_SetRingBonus(player_t *player, tallybonus_t *bonus);
void Y_SetGuardBonus(player_t *player, tallybonus_t *bonus);
void Y_SetPerfectBonus(player_t *player, tallybonus_t *bonus);
void Y_SetLinkBonus(player_t *player, tallybonus_t *bonus);
inline constexpr INT32 NUMBONUSROWS = 4;
extern const bonusfunc_t bonuses_list[NUMBONUSROWS][4];
// The bonus row of a level header's bonus type byte: the type read as a
// signed value plus 1; anything outside NONE..RFT3 gives row 0.
INT32 Y_BonusRowOfType(UINT8 bonustype);
