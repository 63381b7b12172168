// Unlock conditions, emblems and locked levels.
#pragma once

#include "qtypes.h"

// Clears the unlock condition sets and adds the built-in ones.
void M_SetupDefaultConditionSets();
// True when the map's header names an unlockable that is still locked.
boolean M_MapLocked(INT32 mapnum);

// Emblems placed in levels or awarded by results.
enum : UINT8 { ET_GLOBAL = 0, ET_SKIN, ET_SCORE, ET_TIME, ET_RINGS, ET_NGRADE, ET_NTIME };
struct emblem_t {
  UINT8 type;
  INT16 x, y, z;  // map units
  INT16 level;    // map number
  char sprite;    // frame letter 'A'..'Z'
  UINT8 color;
  INT32 var;      // the requirement; the skin number of a skin emblem
  char hint[110];
  UINT8 collected;
};
inline constexpr INT32 MAXEMBLEMS = 512;
extern emblem_t emblemlocations[MAXEMBLEMS];
extern INT32 numemblems;
// The emblem's skin colour (0 when none or above 25).
UINT8 M_GetEmblemColor(emblem_t *em);

// Unlockable types the game tests for.
enum : INT32 {
  SECRET_ZELKINMODE = -1,
  SECRET_RECORDATTACK = -2,
  SECRET_PANDORA = -3,
  SECRET_EMBLEMHINTS = -4,
  SECRET_ITEMFINDER = -5,
};
// True when an unlockable of that type is unlocked.
boolean M_SecretUnlocked(INT32 type);
// Bits of the unlockable triggers set in this game.
extern UINT32 unlocktriggers;

// ---- Condition sets ----

// Condition types.
enum : UINT32 {
  UC_PLAYTIME = 0,
  UC_GAMECLEAR,
  UC_ALLEMERALDS,
  UC_ULTIMATECLEAR,
  UC_OVERALLSCORE,
  UC_OVERALLTIME,
  UC_OVERALLRINGS,
  UC_MAPVISITED,
  UC_MAPBEATEN,
  UC_MAPALLEMERALDS,
  UC_MAPULTIMATE,
  UC_MAPPERFECT,
  UC_MAPSCORE,
  UC_MAPTIME,
  UC_MAPRINGS,
  UC_ZELKINSCORE,
  UC_ZELKINTIME,
  UC_ZELKINGRADE,
  UC_TRIGGER,
  UC_TOTALEMBLEMS,
  UC_EMBLEM,
  UC_EXTRAEMBLEM,
  UC_CONDITIONSET,
};

struct condition_t {
  UINT32 id;           // conditions of one id must all hold
  UINT32 type;         // UC_
  INT32 requirement;
  INT16 extra1;        // the map of the per-map result types
  UINT8 extra2;        // the mare of the Zelkin-mode types (0 = whole map)
};

inline constexpr INT32 MAXCONDITIONSETS = 128;
struct conditionset_t {
  UINT32 numconditions;
  condition_t *condition;  // zone array, static tag
  UINT8 achieved;
};
// Set numbers 1..128 are entries 0..127.
extern conditionset_t conditionSets[MAXCONDITIONSETS];

// Extra emblems, granted by condition sets.
inline constexpr INT32 MAXEXTRAEMBLEMS = 16;
struct extraemblem_t {
  char name[20];
  char description[40];
  UINT8 conditionset;  // 0: none
  UINT8 showconditionset;
  char sprite;
  UINT8 color;
  UINT8 collected;
};
extern extraemblem_t extraemblems[MAXEXTRAEMBLEMS];
extern INT32 numextraemblems;

// Unlockables: menu features and locked levels.
inline constexpr INT32 MAXUNLOCKABLES = 32;
struct unlockable_t {
  char name[64];
  char objective[64];
  UINT16 height;  // where the checklist shows it
  UINT8 conditionset;  // 0: none
  UINT8 showconditionset;
  INT16 type;          // SECRET_
  INT16 variable;
  UINT8 nocecho;       // unlocked silently
  UINT8 nochecklist;
  UINT8 unlocked;
};
extern unlockable_t unlockables[MAXUNLOCKABLES];

// Appends a condition to set number set (1..128); other set numbers and
// values out of their ranges are refused with a warning.
void M_AddRawCondition(UINT8 set, UINT8 id, UINT32 type, INT32 requirement, INT16 x1, INT16 x2);
// Frees the conditions of set number set and clears its achieved flag.
void M_ClearConditionSet(UINT8 set);
// Clears visits, emblems, unlocks, achieved sets and completion counts.
void M_ClearSecrets();

void M_CheckUnlockConditions();
// Grants the extra emblems and unlockables whose sets are achieved and
// announces them; true when anything was granted.
boolean M_UpdateUnlockablesAndExtraEmblems();
void M_SilentUpdateUnlockablesAndEmblems();
// Awards the result emblems; how many were awarded now.
INT32 M_CheckLevelEmblems();

boolean M_AnySecretUnlocked();
INT32 M_CountEmblems();
boolean M_GotEnoughEmblems(INT32 number);
boolean M_GotHighEnoughScore(INT32 tscore);
boolean M_GotLowEnoughTime(INT32 tictime);
boolean M_GotHighEnoughRings(INT32 trings);

// The emblems of a map, from the highest index down: a map above 0 starts
// a new search, 0 or less goes on; null at the end.
emblem_t *M_GetLevelEmblems(INT32 mapnum);
UINT8 M_GetExtraEmblemColor(extraemblem_t *em);
const char *M_GetEmblemPatch(emblem_t *em);
const char *M_GetExtraEmblemPatch(extraemblem_t *em);
