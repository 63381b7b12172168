// The extras menus: the secrets menu with its goodies (level lists, warps,
// sound test, credits), the checklist of unlockables, the emblem hints, the
// statistics pages, Pandora's box and the help pages.
#pragma once

#include "qtypes.h"

struct menu_t;

extern menu_t SR_MainDef, SR_UnlockChecklistDef, SR_EmblemHintDef, SR_PandoraDef, SP_GameStatsDef,
    SP_LevelStatsDef, MISC_HelpDef;

// ---- Secrets ----

// Item n (from 1) of the secrets menu shows unlockable
// skyRoomMenuTranslations[n - 1].
extern UINT8 skyRoomMenuTranslations[32];
void M_SecretsMenu(INT32 choice);
void M_DrawSkyRoom();
void M_HandleSoundTest(INT32 key);
void M_Credits(INT32 choice);
void M_DrawChecklist();
// The unlockables the checklist shows, in table order: at most 8.
inline constexpr INT32 CHECKLIST_ROWS = 8;
INT32 M_ChecklistEntries(INT32 (&entries)[CHECKLIST_ROWS]);

// ---- Emblems ----

void M_EmblemHints(INT32 choice);
void M_DrawEmblemHints();
// The map's emblems from right to left from x, at half scale.
void M_DrawMapEmblems(INT32 mapnum, INT32 x, INT32 y);

// ---- Statistics ----

// Map indexes listed on the second page, ended by -1.
extern INT32 statsMapList[1035 + 1];
extern INT32 statsLocation, statsMax;
void M_Statistics(INT32 choice);
void M_DrawGameStats();
void M_HandleGameStats(INT32 key);
void M_DrawLevelStats();
void M_HandleLevelStats(INT32 key);
// The combined records of the record-attack maps: sums, and the maps
// unfinished in each category.
struct combinedrecords_t {
  UINT64 score, time, rings;
  INT32 unfinishedscore, unfinishedtime, unfinishedrings;
};
combinedrecords_t M_CombinedRecords();

// ---- Pandora's box ----

void M_PandorasBox(INT32 choice);
boolean M_ExitPandorasBox();
void M_DestroyRobotsResponse(INT32 key);
// Runs what the menus left for between tics (destroying the robots).
void M_ExtrasTicker();

// ---- Help pages ----

// F1: the help pages.
void M_HelpPages();
void M_DrawImageDef();
void M_HandleImageDef(INT32 key);
// Whether a help lump can be shown: a 320x200 raw page or a sound patch.
boolean M_ImagePageUsable(const char *lumpname);
