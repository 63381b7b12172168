// A record-attack run's end: the map's records, and its replay kept as the
// best time, score or rings replay wherever it beat the one kept before.
// A best replay is replaced through a temporary file renamed over it, so a
// failed write never loses the old best.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_state.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_fileio.h"
#include "m_menu.h"
#include "p_setup.h"
#include "y_inter_internal.h"

namespace {

struct bestkind_t {
  const char *suffix;
  UINT8 bit;  // of G_CmpDemoTime's answer
  const char *headline;
};
constexpr bestkind_t BEST_KINDS[] = {
    {"time-best", 1, "NEW RECORD TIME!"},
    {"score-best", 2, "NEW HIGH SCORE!"},
    {"rings-best", 4, "NEW MOST RINGS!"},
};

bool IsFolder(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string &path) {
  I_mkdir(path.c_str(), 0755);
  if (IsFolder(path)) return true;
  CONS_Alert(CONS_ERROR, "Could not create the folder %s\n", path.c_str());
  return false;
}

bool ReadWholeFile(const std::string &path, std::vector<UINT8> *bytes) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  UINT8 chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// FIL_WriteFile writes the bytes under a temporary name and renames it over
// the target, so on any failure the target is left as it was.
bool ReplaceFile(const std::string &path, const std::vector<UINT8> &bytes) {
  if (FIL_WriteFile(path.c_str(), bytes.data(), bytes.size())) return true;
  CONS_Alert(CONS_ERROR, "Could not save the replay %s\n", path.c_str());
  return false;
}

bool FileExists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The rings the console player holds: its health less one.
UINT16 RingsHeld(const player_t &p) { return static_cast<UINT16>(p.health > 1 ? p.health - 1 : 0); }

void StoreRecords() {
  if (!mainrecords[prevmap]) G_AllocMainRecordData(prevmap);
  recorddata_t &row = *mainrecords[prevmap];
  const player_t &p = players[consoleplayer];
  const UINT16 rings = RingsHeld(p);
  if (p.score > row.score) row.score = p.score;
  if (row.time == 0 || p.realtime < row.time) row.time = p.realtime;
  if (rings > row.rings) row.rings = rings;
}

}  // namespace

boolean Y_SaveBestReplays(const char *stem, const char *skinname) {
  const std::string last = std::string(stem) + "-" + skinname + "-last.lmp";
  std::vector<UINT8> bytes;
  if (!FileExists(last) || !ReadWholeFile(last, &bytes)) return false;
  boolean saved = true;
  for (const bestkind_t &kind : BEST_KINDS) {
    const std::string best = std::string(stem) + "-" + skinname + "-" + kind.suffix + ".lmp";
    if (FileExists(best) && !(G_CmpDemoTime(best.c_str(), last.c_str()) & kind.bit)) continue;
    if (!ReplaceFile(best, bytes)) {
      saved = false;
      continue;
    }
    CONS_Printf("\x83%s\x80 %s '%s'\n", kind.headline, "Saved replay as", best.c_str());
  }
  return saved;
}

void Y_UpdateRecordAttack() {
  if (!P_ValidMapIndex(prevmap)) return;
  StoreRecords();
  // The replay carries this run's own results, never the map's records: a
  // slower run must not claim the record time and replace the best one.
  const player_t &p = players[consoleplayer];
  G_SetDemoTime(p.realtime, p.score, RingsHeld(p));
  G_CheckDemoStatus();

  const char *skinname = cv_chooseskin.string;
  if (!G_IsSafePathPart(timeattackfolder) || !G_IsSafePathPart(skinname)) {
    CONS_Alert(CONS_ERROR, "Replays are not saved under the folder or skin name given\n");
  } else {
    const std::string replays = std::string(qvr2home) + "/replay";
    const std::string folder = replays + "/" + timeattackfolder;
    if (MakeFolder(replays) && MakeFolder(folder))
      Y_SaveBestReplays((folder + "/" + G_BuildMapName(prevmap + 1)).c_str(), skinname);
  }

  const INT32 earned = M_CheckLevelEmblems();
  if (earned > 0)
    CONS_Printf("\x82" "Earned %hu emblem%s for Record Attack records.\n", static_cast<unsigned short>(earned),
                earned > 1 ? "s" : "");
  // Stepping the map choice there and back refreshes the record-attack menu.
  CV_AddValue(&cv_nextmap, 1);
  CV_AddValue(&cv_nextmap, -1);
}
