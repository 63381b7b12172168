// Records and the game data file: the best record-attack and Zelkin-mode
// results per map, the play statistics, and the file that keeps them with
// the emblem, unlockable and condition flags between runs.
#pragma once

#include <memory>

#include "qtypes.h"

// One map's record-attack results.
struct recorddata_t {
  tic_t time;  // best time; 0 = none
  UINT32 score;
  UINT16 rings;
};

// Zelkin grades.
enum : UINT8 { GRADE_F = 0, GRADE_E, GRADE_D, GRADE_C, GRADE_B, GRADE_A, GRADE_S };
inline constexpr UINT8 MAXMARES = 8;

// One map's Zelkin-mode results: entry 0 the whole map, 1..8 the mares.
struct zelkindata_t {
  UINT8 nummares;
  UINT32 score[9];
  UINT8 grade[9];
  tic_t time[9];
};

// Per zero-based map: the records, or null while the map has none.
extern std::unique_ptr<recorddata_t> mainrecords[];
extern std::unique_ptr<zelkindata_t> zelkinrecords[];

// Play statistics.
extern UINT32 timesBeaten, timesBeatenWithEmeralds, timesBeatenUltimate;
// The game data file may be written: set only after a good read (or a
// fresh start with no file).
extern boolean gamedataloaded;

// The game data file's magic number.
inline constexpr UINT32 GAMEDATA_MAGIC = 0xFCAFE211;
// The size of the fixed part of the file (everything but the Zelkin-mode
// records), and of the largest file.
inline constexpr size_t GAMEDATA_FIXEDSIZE = 4 + 4 + 1 + 1035 + 64 + 2 + 4 + 16 + 12 + 1035 * 10;
inline constexpr size_t GAMEDATA_MAXSIZE = GAMEDATA_FIXEDSIZE + 1035 * (1 + (MAXMARES + 1) * 9);

void G_LoadGameData();
void G_SaveGameData();
void G_ClearRecords();
void G_AllocMainRecordData(INT16 i);
void G_AllocZelkinRecordData(INT16 i);

// Best results of a one-based map (and mare, 0 = the whole map). Without a
// record, or for a map or mare out of range: score and rings 0, time
// 0xFFFFFFFF.
UINT32 G_GetBestScore(INT16 map);
tic_t G_GetBestTime(INT16 map);
UINT16 G_GetBestRings(INT16 map);
UINT32 G_GetBestZelkinScore(INT16 map, UINT8 mare);
tic_t G_GetBestZelkinTime(INT16 map, UINT8 mare);
UINT8 G_GetBestZelkinGrade(INT16 map, UINT8 mare);

// A mare was finished; the level's Zelkin results are folded into the
// map's record by G_SetZelkinRecords.
void G_AddTempZelkinRecords(UINT32 pscore, tic_t ptime, UINT8 mare);
void G_SetZelkinRecords();

// Marks the game as modified; unless silent, says that statistics are no
// longer recorded.
void G_SetGameModified(boolean silent);

// Builds the game data file in memory; the whole image (for the writer and
// the tests).
size_t G_WriteGameDataImage(UINT8 *buffer, size_t capacity);
// Reads a game data image into the tables. False, with the reason in
// *error ("another version" or "corrupt"), when it is refused; the tables
// are then left cleared.
enum class GameDataError { none, version, corrupt };
bool G_ReadGameDataImage(const UINT8 *data, size_t size, GameDataError *error);

// Per map (map number - 1), the MV_ bits of what was done there.
extern UINT8 mapvisited[];
enum : UINT8 { MV_VISITED = 1, MV_BEATEN = 2, MV_ALLEMERALDS = 4, MV_ULTIMATE = 8, MV_PERFECT = 16 };
// The game runs added files.
extern boolean modifiedgame;
// The results of the level being played.
extern zelkindata_t ntemprecords;
// Tics played in total, kept with the game data.
extern UINT32 totalplaytime;
