// Records and the game data file.
#include "g_gamedata.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "g_game.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_argv.h"
#include "m_cond.h"
#include "m_cursor.h"
#include "m_fileio.h"
#include "m_menu.h"
#include "p_setup.h"
#include "p_tick.h"
#include "z_zone.h"

// Holds each map's best results in memory and converts them, with the play statistics and unlock
// flags, to and from one packed binary image. The level in play gathers its mare results in
// ntemprecords, and G_SetZelkinRecords merges them into the map's record. The image carries no
// field tags, so the function that writes it and the one that reads it must go through the same
// fields in the same order and widths. G_LoadGameData has to run before G_SaveGameData, which
// writes nothing until the load has set gamedataloaded.
std::unique_ptr<recorddata_t> mainrecords[NUMMAPS];
std::unique_ptr<zelkindata_t> zelkinrecords[NUMMAPS];
UINT32 timesBeaten = 0, timesBeatenWithEmeralds = 0, timesBeatenUltimate = 0;
UINT32 totalplaytime = 0;
boolean gamedataloaded = false;
UINT8 mapvisited[NUMMAPS] = {};
boolean modifiedgame = false;
zelkindata_t ntemprecords = {};

namespace {


// Sane limits of a stored record.
constexpr UINT32 MAX_SCORE = 999999990;
constexpr UINT16 MAX_RINGS = 10000;
// 31 is the five MV_ bits together (1 + 2 + 4 + 8 + 16), so a larger stored byte has a bit with no
// meaning and marks the file as corrupt.
constexpr UINT8 MAX_VISIT_BITS = 31;

std::string GameDataPath() { return std::string(qvr2home) + "/" + gamedatafilename; }

// Flag arrays packed eight to a byte from the lowest index.
template <typename Get>
void WriteBits(ByteWriter &w, size_t count, Get get) {
  // The count has to be a multiple of eight: the division rounds down, so of 20 flags just the
  // first 16 would be stored.
  for (size_t byte = 0; byte < count / 8; byte++) {
    UINT8 v = 0;
    for (size_t bit = 0; bit < 8; bit++)
      if (get(byte * 8 + bit)) v |= static_cast<UINT8>(1u << bit);
    w.u8(v);
  }
}
template <typename Set>
void ReadBits(ByteReader &r, size_t count, Set set) {
  for (size_t byte = 0; byte < count / 8; byte++) {
    const UINT8 v = r.u8();
    // Clear bits are passed on too, so old flags are overwritten: a byte of 5 turns on the first
    // and third flag of its group and turns off the other six.
    for (size_t bit = 0; bit < 8; bit++) set(byte * 8 + bit, (v >> bit) & 1);
  }
}

}  // namespace

void G_ClearRecords() {
  for (auto &rec : mainrecords) rec.reset();
  for (auto &rec : zelkinrecords) rec.reset();
}

// Takes a zero-based index, unlike the getters below, which take a one-based map number. A map
// that already has a record keeps the same object but loses its results.
void G_AllocMainRecordData(INT16 i) {
  if (!P_ValidMapIndex(i)) return;
  if (!mainrecords[i]) mainrecords[i] = std::make_unique<recorddata_t>();
  *mainrecords[i] = recorddata_t{};
}

void G_AllocZelkinRecordData(INT16 i) {
  if (!P_ValidMapIndex(i)) return;
  if (!zelkinrecords[i]) zelkinrecords[i] = std::make_unique<zelkindata_t>();
  *zelkinrecords[i] = zelkindata_t{};
}

UINT32 G_GetBestScore(INT16 map) {
  if (!P_ValidMapNumber(map) || !mainrecords[map - 1]) return 0;
  return mainrecords[map - 1]->score;
}
tic_t G_GetBestTime(INT16 map) {
  // A stored time of 0 means no time was set; the largest value stands in for it, so that a
  // comparison ranks it behind any real time.
  if (!P_ValidMapNumber(map) || !mainrecords[map - 1] || mainrecords[map - 1]->time == 0) return 0xFFFFFFFF;
  return mainrecords[map - 1]->time;
}
UINT16 G_GetBestRings(INT16 map) {
  if (!P_ValidMapNumber(map) || !mainrecords[map - 1]) return 0;
  return mainrecords[map - 1]->rings;
}

namespace {

// Shared range check of the three getters below. With nummares 3, mares 0 to 3 give the record and
// mare 4 gives null; entry 0, the whole map, is there whenever a record is.
const zelkindata_t *ZelkinRecord(INT16 map, UINT8 mare) {
  if (!P_ValidMapNumber(map) || mare > MAXMARES) return nullptr;
  const zelkindata_t *rec = zelkinrecords[map - 1].get();
  return rec && mare <= rec->nummares ? rec : nullptr;
}

}  // namespace

UINT32 G_GetBestZelkinScore(INT16 map, UINT8 mare) {
  const zelkindata_t *rec = ZelkinRecord(map, mare);
  return rec ? rec->score[mare] : 0;
}
tic_t G_GetBestZelkinTime(INT16 map, UINT8 mare) {
  const zelkindata_t *rec = ZelkinRecord(map, mare);
  return rec && rec->time[mare] ? rec->time[mare] : 0xFFFFFFFF;
}
UINT8 G_GetBestZelkinGrade(INT16 map, UINT8 mare) {
  const zelkindata_t *rec = ZelkinRecord(map, mare);
  return rec ? rec->grade[mare] : 0;
}

// Mares count from 1 here because entry 0 is kept for the totals, while P_GetGrade is handed a
// zero-based mare. Finishing the same mare again replaces its earlier result.
void G_AddTempZelkinRecords(UINT32 pscore, tic_t ptime, UINT8 mare) {
  if (mare < 1 || mare > MAXMARES) return;
  ntemprecords.score[mare] = pscore;
  ntemprecords.grade[mare] = P_GetGrade(pscore, gamemap, static_cast<UINT8>(mare - 1));
  ntemprecords.time[mare] = ptime;
  if (ntemprecords.nummares < mare) ntemprecords.nummares = mare;
}

void G_SetZelkinRecords() {
  const UINT8 n = std::min<UINT8>(ntemprecords.nummares, MAXMARES);
  if (!n || !P_ValidMapNumber(gamemap)) return;

  UINT32 scoresum = 0;
  tic_t timesum = 0;
  UINT8 gradesum = 0;
  for (UINT8 i = 1; i <= n; i++) {
    scoresum += ntemprecords.score[i];
    timesum += ntemprecords.time[i];
    gradesum = static_cast<UINT8>(gradesum + ntemprecords.grade[i]);
  }
  ntemprecords.score[0] = scoresum;
  ntemprecords.time[0] = timesum;
  // The average grade, rounded to nearest; an overall S needs every mare
  // at S.
  UINT8 grade = static_cast<UINT8>(((static_cast<UINT32>(gradesum) << 16) / n + 0x8000) >> 16);
  // Grades S, S and A add up to 17, and 17 / 3 rounds to 6, an S; the whole-number division gives
  // 5, so the overall grade drops to A.
  if (grade == GRADE_S && gradesum / n != GRADE_S) grade = GRADE_A;
  ntemprecords.grade[0] = grade;

  // A reference to the table's slot, not a copy of the pointer, so it sees the record that the
  // allocation on the next line puts there.
  std::unique_ptr<zelkindata_t> &rec = zelkinrecords[gamemap - 1];
  if (!rec) G_AllocZelkinRecordData(static_cast<INT16>(gamemap - 1));
  rec->nummares = n;
  // Score, grade and time are each kept at their best independently, so one entry can combine
  // results of different runs. A time of 0 counts as unset and gives way to the new one.
  for (UINT8 i = 0; i <= n; i++) {
    rec->score[i] = std::max(rec->score[i], ntemprecords.score[i]);
    rec->grade[i] = std::max(rec->grade[i], ntemprecords.grade[i]);
    if (!rec->time[i] || ntemprecords.time[i] < rec->time[i]) rec->time[i] = ntemprecords.time[i];
  }
  ntemprecords = zelkindata_t{};

  // The record-attack menu shows the new records once its map is stepped.
  CV_AddValue(&cv_nextmap, 1);
  CV_AddValue(&cv_nextmap, -1);
}

void G_SetGameModified(boolean silent) {
  // Once the game is modified and savemoddata is off, G_SaveGameData refuses to write. Further
  // calls return here, so the notice is not repeated.
  if (modifiedgame && !savemoddata) return;
  modifiedgame = true;
  savemoddata = false;
  if (!silent) CONS_Alert(CONS_NOTICE, "Game must be restarted to record statistics.\n");
}

// ---- The file ----

size_t G_WriteGameDataImage(UINT8 *buffer, size_t capacity) {
  ByteWriter w(buffer, capacity);
  w.u32(GAMEDATA_MAGIC);
  w.u32(totalplaytime);
  w.u8(savemoddata ? 1 : 0);
  w.bytes(mapvisited, NUMMAPS);
  WriteBits(w, MAXEMBLEMS, [](size_t i) { return emblemlocations[i].collected != 0; });
  WriteBits(w, MAXEXTRAEMBLEMS, [](size_t i) { return extraemblems[i].collected != 0; });
  WriteBits(w, MAXUNLOCKABLES, [](size_t i) { return unlockables[i].unlocked != 0; });
  WriteBits(w, MAXCONDITIONSETS, [](size_t i) { return conditionSets[i].achieved != 0; });
  w.u32(timesBeaten);
  w.u32(timesBeatenWithEmeralds);
  w.u32(timesBeatenUltimate);
  // A map without a record still takes its ten bytes, as zeros, which keeps this part of the file
  // at a fixed size.
  for (const auto &rec : mainrecords) {
    w.u32(rec ? rec->score : 0);
    w.u32(rec ? rec->time : 0);
    w.u16(rec ? rec->rings : 0);
  }
  for (const auto &rec : zelkinrecords) {
    // Records here vary in length: no mares take one byte, while three mares take 1 + 4 * 9 = 37,
    // since entry 0 is stored as well.
    const UINT8 n = rec ? std::min<UINT8>(rec->nummares, MAXMARES) : 0;
    w.u8(n);
    if (!n) continue;
    for (UINT8 i = 0; i <= n; i++) {
      w.u32(rec->score[i]);
      w.u8(rec->grade[i]);
      w.u32(rec->time[i]);
    }
  }
  // An image that did not fit is reported as length 0, which G_SaveGameData treats as a failed
  // save.
  return w.ok() ? w.size() : 0;
}

bool G_ReadGameDataImage(const UINT8 *data, size_t size, GameDataError *error) {
  ByteReader r(data, size);
  // Common exit for bad data: it drops the records read so far, so half a file is never kept as
  // results.
  auto corrupt = [&] {
    G_ClearRecords();
    *error = GameDataError::corrupt;
    return false;
  };
  // Four readable bytes with another value count as a different version; a file too short to hold
  // them counts as corrupt.
  if (r.u32() != GAMEDATA_MAGIC) {
    *error = r.ok() ? GameDataError::version : GameDataError::corrupt;
    return false;
  }
  totalplaytime = r.u32();
  const UINT8 modified = r.u8();
  // An image written with savemoddata on is accepted only while savemoddata is on now.
  if (modified > 1 || (modified && !savemoddata)) return corrupt();
  for (UINT8 &v : mapvisited) {
    v = r.u8();
    if (v > MAX_VISIT_BITS) return corrupt();
  }
  ReadBits(r, MAXEMBLEMS, [](size_t i, bool on) { emblemlocations[i].collected = on; });
  ReadBits(r, MAXEXTRAEMBLEMS, [](size_t i, bool on) { extraemblems[i].collected = on; });
  ReadBits(r, MAXUNLOCKABLES, [](size_t i, bool on) { unlockables[i].unlocked = on; });
  ReadBits(r, MAXCONDITIONSETS, [](size_t i, bool on) { conditionSets[i].achieved = on; });
  timesBeaten = r.u32();
  timesBeatenWithEmeralds = r.u32();
  timesBeatenUltimate = r.u32();
  if (!r.ok()) return corrupt();

  for (INT16 i = 0; i < NUMMAPS; i++) {
    const UINT32 score = r.u32();
    const tic_t time = r.u32();
    const UINT16 rings = r.u16();
    if (!r.ok() || score > MAX_SCORE || rings > MAX_RINGS) return corrupt();
    // All zeros is how the writer stores a missing record, so the map's pointer stays null.
    if (!score && !time && !rings) continue;
    // The initializer below follows the struct's order, time first, while the file holds the score
    // first.
    G_AllocMainRecordData(i);
    *mainrecords[i] = recorddata_t{time, score, rings};
  }
  for (INT16 i = 0; i < NUMMAPS; i++) {
    const UINT8 n = r.u8();
    // The count must be checked before the loop, which fills entries 0 to n of arrays that have
    // nine.
    if (!r.ok() || n > MAXMARES) return corrupt();
    if (!n) continue;
    G_AllocZelkinRecordData(i);
    zelkindata_t *rec = zelkinrecords[i].get();
    rec->nummares = n;
    for (UINT8 m = 0; m <= n; m++) {
      rec->score[m] = r.u32();
      rec->grade[m] = r.u8();
      rec->time[m] = r.u32();
      if (!r.ok() || rec->score[m] > MAX_SCORE || rec->grade[m] > GRADE_S) return corrupt();
    }
  }
  *error = GameDataError::none;
  return true;
}

void G_LoadGameData() {
  G_ClearRecords();
  M_ClearSecrets();
  totalplaytime = 0;
  // Nothing is written until this load has gone well.
  gamedataloaded = false;

  // Leaving here keeps gamedataloaded false, so a session without data also never writes the file.
  if (M_CheckParm("-nodata")) return;
  // Without a home folder yet there is no place for the file: it is never
  // read or written at the file system's root.
  if (!qvr2home[0]) return;
  // Marking the empty tables as loaded lets the next save replace the existing file.
  if (M_CheckParm("-resetdata")) {
    gamedataloaded = true;
    return;
  }

  const std::string path = GameDataPath();
  UINT8 *data = nullptr;
  const size_t size = FIL_ReadFileTag(path.c_str(), &data, ZT_STATIC);
  if (!data) {
    // No file yet: fresh data, written later. A file that is there but
    // cannot be read is never written over with empty data.
    if (FIL_FileExists(path.c_str())) {
      CONS_Alert(CONS_WARNING, "Could not read %s; the game data will not be saved this time.\n", path.c_str());
      return;
    }
    gamedataloaded = true;
    return;
  }

  GameDataError error = GameDataError::none;
  const bool good = G_ReadGameDataImage(data, size, &error);
  Z_Free(data);
  // gamedataloaded is still false while the error is raised, so a save made at that point leaves
  // the refused file as it is.
  if (!good) {
    const char *where = std::string(qvr2home) == "." ? "the QVR2 folder" : qvr2home;
    if (error == GameDataError::version)
      I_Error("Game data is from another version of QVR2.\nDelete %s(maybe in %s) and try again.", gamedatafilename,
              where);
    I_Error("Corrupt game data file.\nDelete %s(maybe in %s) and try again.", gamedatafilename, where);
  }
  gamedataloaded = true;
  M_SilentUpdateUnlockablesAndEmblems();
}

void G_SaveGameData() {
  if (!gamedataloaded) return;
  if (modifiedgame && !savemoddata) return;
  // Sized for the worst case of eight mares on all 1035 maps, 96362 bytes; just the length
  // actually filled goes to disk.
  std::vector<UINT8> buffer(GAMEDATA_MAXSIZE);
  const size_t length = G_WriteGameDataImage(buffer.data(), buffer.size());
  const std::string path = GameDataPath();
  if (!length || !FIL_WriteFile(path.c_str(), buffer.data(), length))
    CONS_Alert(CONS_ERROR, "Could not save the game data to %s\n", path.c_str());
}
