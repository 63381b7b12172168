// Stand-ins of the records and replays the tally calls, with the names and
// signatures of their owning modules, until those modules land.
#pragma once

#include <memory>

#include "qtypes.h"

// One map's record-attack results.
struct recorddata_t {
  tic_t time;  // best time; 0 = none
  UINT32 score;
  UINT16 rings;
};
// Per zero-based map: the records, or null while the map has none.
extern std::unique_ptr<recorddata_t> mainrecords[];
void G_AllocMainRecordData(INT16 i);
// Folds the level's Zelkin-mode results into the map's record.
void G_SetZelkinRecords();
// Fills a record-attack recording's result fields once.
void G_SetDemoTime(UINT32 ptime, UINT32 pscore, UINT16 prings);
// Compares a saved record-attack replay with a new one: bit 1 better time,
// 2 better score, 4 more rings; 255 when the old one is unusable.
UINT8 G_CmpDemoTime(const char *oldname, const char *newname);
// Awards the result emblems; how many were awarded now.
INT32 M_CheckLevelEmblems();
