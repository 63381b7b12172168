// Unlock conditions: the condition sets and their evaluation, granting and
// announcing extra emblems and unlockables, result emblems, and the menu's
// questions about what is unlocked.
#include "m_cond.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_setup.h"
#include "p_tick.h"
#include "v_video.h"
#include "z_zone.h"

// Each set's condition array is a zone block owned by this table: M_AddRawCondition replaces it
// and M_ClearConditionSet frees it. The achieved flag stays set once earned; later checks skip the
// set until a clear resets it.
conditionset_t conditionSets[MAXCONDITIONSETS];
emblem_t emblemlocations[MAXEMBLEMS] = {};
INT32 numemblems = 0;
extraemblem_t extraemblems[MAXEXTRAEMBLEMS] = {};
INT32 numextraemblems = 0;
unlockable_t unlockables[MAXUNLOCKABLES] = {};
UINT32 unlocktriggers = 0;

namespace {

// Values from add-ons are checked against the tables they index.
bool ValidSet(INT32 set) { return set >= 1 && set <= MAXCONDITIONSETS; }

// Sums of unsigned 32-bit records are kept in 64 bits so they never wrap.
UINT64 RecordAttackSum(UINT64 (*value)(INT16 map), bool stopwhenover, UINT64 limit, bool *over) {
  UINT64 sum = 0;
  for (INT16 i = 0; i < NUMMAPS; i++) {
    const mapheader_t *h = mapheaderinfo[i];
    if (!h || !(h->menuflags & LF2_RECORDATTACK)) continue;
    // The headers are indexed from 0 but the record getters take map numbers from 1, hence the
    // added one.
    sum += value(static_cast<INT16>(i + 1));
    // Only a sum above the limit stops the loop; a sum equal to it goes on to the next map.
    if (stopwhenover && sum > limit) {
      *over = true;
      return sum;
    }
  }
  return sum;
}

}  // namespace

void M_AddRawCondition(UINT8 set, UINT8 id, UINT32 type, INT32 requirement, INT16 x1, INT16 x2) {
  if (!ValidSet(set)) {
    CONS_Alert(CONS_WARNING, "Condition set %d is out of range (1 - %d)\n", set, MAXCONDITIONSETS);
    return;
  }
  conditionset_t *cs = &conditionSets[set - 1];
  // The array grows by one entry per call: a new block is filled from the old one, which is then
  // freed, so a condition_t pointer kept from before the call is stale afterwards.
  condition_t *grown = static_cast<condition_t *>(Z_Malloc(sizeof(condition_t) * (cs->numconditions + 1), ZT_STATIC, nullptr));
  for (UINT32 i = 0; i < cs->numconditions; i++) grown[i] = cs->condition[i];
  if (cs->condition) Z_Free(cs->condition);
  cs->condition = grown;
  // The old count is the index of the new entry: with 3 conditions stored, it goes to index 3 and
  // the count becomes 4.
  condition_t *c = &grown[cs->numconditions++];
  c->id = id;
  c->type = type;
  c->requirement = requirement;
  c->extra1 = x1;
  c->extra2 = static_cast<UINT8>(x2);
}

void M_ClearConditionSet(UINT8 set) {
  if (!ValidSet(set)) return;
  conditionset_t *cs = &conditionSets[set - 1];
  if (cs->condition) Z_Free(cs->condition);
  // The pointer must be null here, or the next M_AddRawCondition would copy from and free a block
  // that is already gone.
  cs->condition = nullptr;
  cs->numconditions = 0;
  cs->achieved = false;
}

void M_ClearSecrets() {
  std::fill_n(mapvisited, NUMMAPS, UINT8{0});
  for (emblem_t &em : emblemlocations) em.collected = 0;
  for (extraemblem_t &em : extraemblems) em.collected = 0;
  for (unlockable_t &u : unlockables) u.unlocked = 0;
  for (conditionset_t &cs : conditionSets) cs.achieved = false;
  // The counts must be zero before the update below, or the sets built on them would be achieved
  // again. Play time, map records and unlocktriggers are not reset here, so whatever rests on them
  // can be earned back at once.
  timesBeaten = timesBeatenWithEmeralds = timesBeatenUltimate = 0;
  // Sets that need nothing are achieved again at once.
  M_SilentUpdateUnlockablesAndEmblems();
}

namespace {

// "No time" is no record, whatever limit it is compared with.
bool HasTime(tic_t time) { return time != 0xFFFFFFFF; }

// The map number is checked first because it indexes mapvisited.
bool MapHas(INT32 map, UINT8 bit) { return P_ValidMapNumber(map) && (mapvisited[map - 1] & bit); }

// One condition's test.
bool CheckCondition(const condition_t *c) {
  const INT32 req = c->requirement;
  // A negative requirement turns into a very large unsigned one: -1 becomes 4294967295, which
  // makes "at least" tests nearly impossible and "at most" tests trivial.
  const UINT32 ureq = static_cast<UINT32>(req);
  switch (c->type) {
    case UC_PLAYTIME: return totalplaytime >= ureq;
    case UC_GAMECLEAR: return timesBeaten >= ureq;
    case UC_ALLEMERALDS: return timesBeatenWithEmeralds >= ureq;
    case UC_ULTIMATECLEAR: return timesBeatenUltimate >= ureq;
    case UC_OVERALLSCORE: return M_GotHighEnoughScore(req);
    case UC_OVERALLTIME: return M_GotLowEnoughTime(req);
    case UC_OVERALLRINGS: return M_GotHighEnoughRings(req);
    case UC_MAPVISITED: return MapHas(req, MV_VISITED);
    case UC_MAPBEATEN: return MapHas(req, MV_BEATEN);
    case UC_MAPALLEMERALDS: return MapHas(req, MV_ALLEMERALDS);
    case UC_MAPULTIMATE: return MapHas(req, MV_ULTIMATE);
    case UC_MAPPERFECT: return MapHas(req, MV_PERFECT);
    case UC_MAPSCORE: return G_GetBestScore(c->extra1) >= ureq;
    // Without HasTime, a requirement of -1 would accept a map that has no record, as both sides
    // would be 0xFFFFFFFF.
    case UC_MAPTIME: return HasTime(G_GetBestTime(c->extra1)) && G_GetBestTime(c->extra1) <= ureq;
    case UC_MAPRINGS: return G_GetBestRings(c->extra1) >= ureq;
    case UC_ZELKINSCORE: return G_GetBestZelkinScore(c->extra1, c->extra2) >= ureq;
    case UC_ZELKINTIME:
      return HasTime(G_GetBestZelkinTime(c->extra1, c->extra2)) && G_GetBestZelkinTime(c->extra1, c->extra2) <= ureq;
    case UC_ZELKINGRADE: return G_GetBestZelkinGrade(c->extra1, c->extra2) >= ureq;
    // The range test keeps the shift within 32 bits; requirement 3 tests mask 8.
    case UC_TRIGGER: return req >= 0 && req <= 31 && (unlocktriggers & (1u << req));
    case UC_TOTALEMBLEMS: return M_GotEnoughEmblems(req);
    case UC_EMBLEM: return req >= 1 && req <= MAXEMBLEMS && emblemlocations[req - 1].collected;
    case UC_EXTRAEMBLEM: return req >= 1 && req <= MAXEXTRAEMBLEMS && extraemblems[req - 1].collected;
    // The stored flag is read rather than the set being evaluated again, so a set that names a
    // higher-numbered one may have to wait for the next pass. A number out of range counts as
    // achieved.
    case UC_CONDITIONSET: return !ValidSet(req) || conditionSets[req - 1].achieved;
    default: return false;
  }
}

// The groups of a set: conditions of one id stand together and must all
// hold; a later group is tried only when an earlier one failed.
bool CheckConditionSet(const conditionset_t *cs) {
  bool held = true;
  bool grouped = false;
  UINT32 group = 0;
  // With ids 1, 1, 2: if the first condition fails, the second is skipped as part of the same
  // group, and id 2 opens a new group whose result decides. Only neighbours form a group, so ids
  // 1, 2, 1 make three groups.
  for (UINT32 i = 0; i < cs->numconditions; i++) {
    const condition_t *c = &cs->condition[i];
    if (grouped) {
      // A new id after a condition that held means the whole previous group held, which is enough
      // for the set.
      if (held && c->id != group) return true;
      if (!held && c->id == group) continue;
    }
    grouped = true;
    group = c->id;
    held = CheckCondition(c);
  }
  // Decides for the last group. It is also true for an empty set, so M_CheckUnlockConditions
  // leaves empty sets out.
  return held;
}

bool SetAchieved(UINT8 set) { return !ValidSet(set) || conditionSets[set - 1].achieved; }

// The extra emblems and unlockables granted now; their message lines go to
// *lines when it is not null.
INT32 GrantAll(std::string *lines) {
  INT32 granted = 0;
  bool emblemgot = false;
  for (INT32 i = 0; i < numextraemblems && i < MAXEXTRAEMBLEMS; i++) {
    extraemblem_t *em = &extraemblems[i];
    // The test for set 0 has to come before SetAchieved, which answers true for any number out of
    // range.
    if (em->collected || !em->conditionset || !SetAchieved(em->conditionset)) continue;
    em->collected = true;
    emblemgot = true;
    granted++;
    if (lines) *lines += std::string("Got \"") + em->name + "\" emblem!\\";
  }
  // Emblem totals may now hold.
  if (emblemgot) M_CheckUnlockConditions();
  // Unlockables come after the extra emblems, so one that needs an emblem total can open in the
  // same call that granted the last emblem.
  for (unlockable_t &u : unlockables) {
    if (u.unlocked || !u.conditionset || !SetAchieved(u.conditionset)) continue;
    u.unlocked = true;
    // Silent unlockables take effect but are not counted, so a call that opens nothing else
    // returns 0 and no message is shown.
    if (u.nocecho) continue;
    granted++;
    if (lines) *lines += std::string("\"") + u.name + "\" unlocked!\\";
  }
  return granted;
}

}  // namespace

// One pass in ascending set order, which only ever sets flags.
void M_CheckUnlockConditions() {
  for (conditionset_t &cs : conditionSets) {
    if (cs.achieved || !cs.numconditions) continue;
    cs.achieved = CheckConditionSet(&cs);
  }
}

boolean M_UpdateUnlockablesAndExtraEmblems() {
  // A modified game that does not save its own data neither checks nor grants anything here.
  if (modifiedgame && !savemoddata) return false;
  M_CheckUnlockConditions();
  std::string lines;
  const INT32 count = GrantAll(&lines);
  if (!count || lines.empty()) return false;

  // Leading line breaks push the lines down the screen; never fewer than
  // none, never more than 21.
  INT32 linecount = 0;
  for (char c : lines)
    if (c == '\\') linecount++;
  // Each granted line ends in one backslash. Five lines give 19 leading breaks, one line gives 23
  // and is cut to 21, and 30 lines give none.
  INT32 breaks = 24 - linecount;
  if (breaks > 21) breaks = 21;
  if (breaks < 0) breaks = 0;
  std::string message(static_cast<size_t>(breaks), '\\');
  message += lines;
  // The centred message keeps at most 1024 bytes; whole lines are dropped
  // from the end rather than cut.
  constexpr size_t CECHO_LIMIT = 1023;
  while (message.size() > CECHO_LIMIT) {
    // The message ends in a backslash, so the search starts one character before it and finds the
    // end of the previous line: "ab\cd\" becomes "ab\".
    const size_t cut = message.rfind('\\', message.size() - 2);
    message.resize(cut == std::string::npos ? CECHO_LIMIT : cut + 1);
  }
  HU_SetCEchoFlags(V_YELLOWMAP | V_RETURN8);
  HU_SetCEchoDuration(6);
  HU_DoCEcho(message.c_str());
  return true;
}

void M_SilentUpdateUnlockablesAndEmblems() {
  M_CheckUnlockConditions();
  M_CheckLevelEmblems();
  GrantAll(nullptr);
  // Result emblems awarded above may complete further sets. This pass flags them, and their
  // unlockables are granted by the next call that grants.
  M_CheckUnlockConditions();
}

INT32 M_CheckLevelEmblems() {
  INT32 awarded = 0;
  for (INT32 i = 0; i < numemblems && i < MAXEMBLEMS; i++) {
    emblem_t *em = &emblemlocations[i];
    // Relies on the order of the ET_ values: ET_SCORE to ET_NTIME are the result types, while
    // global and skin emblems are left alone.
    if (em->collected || em->type < ET_SCORE || em->type > ET_NTIME) continue;
    const INT16 map = em->level;
    const UINT32 var = static_cast<UINT32>(em->var);
    bool got = false;
    switch (em->type) {
      case ET_SCORE: got = G_GetBestScore(map) >= var; break;
      case ET_TIME: got = HasTime(G_GetBestTime(map)) && G_GetBestTime(map) <= var; break;
      case ET_RINGS: got = G_GetBestRings(map) >= var; break;
      case ET_NGRADE: got = G_GetBestZelkinGrade(map, 0) >= var; break;
      case ET_NTIME: got = HasTime(G_GetBestZelkinTime(map, 0)) && G_GetBestZelkinTime(map, 0) <= var; break;
    }
    em->collected = got;
    if (got) awarded++;
  }
  return awarded;
}

boolean M_AnySecretUnlocked() {
  for (const unlockable_t &u : unlockables)
    if (!u.nocecho && u.unlocked) return true;
  return false;
}

boolean M_SecretUnlocked(INT32 type) {
  // Several unlockables may share a type; one unlocked entry is enough.
  for (const unlockable_t &u : unlockables)
    if (u.type == type && u.unlocked) return true;
  return false;
}

boolean M_MapLocked(INT32 mapnum) {
  const mapheader_t *header = P_MapHeaderOf(mapnum);
  if (!header) return false;
  const INT32 u = header->unlockrequired;
  // unlockrequired is an index from 0; a value outside the table means the map needs no
  // unlockable.
  if (u < 0 || u >= MAXUNLOCKABLES) return false;
  return !unlockables[u].unlocked;
}

INT32 M_CountEmblems() {
  INT32 found = 0;
  for (INT32 i = 0; i < numemblems && i < MAXEMBLEMS; i++)
    if (emblemlocations[i].collected) found++;
  for (INT32 i = 0; i < numextraemblems && i < MAXEXTRAEMBLEMS; i++)
    if (extraemblems[i].collected) found++;
  return found;
}

boolean M_GotEnoughEmblems(INT32 number) {
  INT32 got = 0;
  for (INT32 i = 0; i < numemblems && i < MAXEMBLEMS; i++)
    if (emblemlocations[i].collected && ++got >= number) return true;
  for (INT32 i = 0; i < numextraemblems && i < MAXEXTRAEMBLEMS; i++)
    if (extraemblems[i].collected && ++got >= number) return true;
  // Reached with a true result only when number is 0 or less and nothing is collected, since the
  // loops return as soon as a positive number is met.
  return got >= number;
}

boolean M_GotHighEnoughScore(INT32 tscore) {
  bool over = false;
  const UINT64 sum = RecordAttackSum([](INT16 map) -> UINT64 { return G_GetBestScore(map); }, true,
                                     static_cast<UINT32>(tscore), &over);
  // The total must exceed tscore; an equal total does not pass.
  return over || sum > static_cast<UINT32>(tscore);
}

boolean M_GotHighEnoughRings(INT32 trings) {
  bool over = false;
  const UINT64 sum = RecordAttackSum([](INT16 map) -> UINT64 { return G_GetBestRings(map); }, true,
                                     static_cast<UINT32>(trings), &over);
  return over || sum > static_cast<UINT32>(trings);
}

boolean M_GotLowEnoughTime(INT32 tictime) {
  const UINT64 limit = static_cast<UINT32>(tictime);
  UINT64 sum = 0;
  for (INT16 i = 0; i < NUMMAPS; i++) {
    const mapheader_t *h = mapheaderinfo[i];
    if (!h || !(h->menuflags & LF2_RECORDATTACK)) continue;
    // A map with no time ("no record" reads as 0xFFFFFFFF) fails the test.
    if (!mainrecords[i] || !mainrecords[i]->time) return false;
    sum += mainrecords[i]->time;
    // Unlike the score and ring totals, a sum equal to the limit passes.
    if (sum > limit) return false;
  }
  return true;
}

emblem_t *M_GetLevelEmblems(INT32 mapnum) {
  // The search position is kept between calls, so only one search can run at a time; starting
  // another map abandons the first.
  static INT32 map = -1;
  static INT32 i = -1;
  if (mapnum > 0) {
    map = mapnum;
    i = numemblems < MAXEMBLEMS ? numemblems : MAXEMBLEMS;
  }
  while (--i >= 0)
    if (emblemlocations[i].level == map) return &emblemlocations[i];
  // Keeps the index from sinking further with each call made after the end.
  i = -1;
  return nullptr;
}

UINT8 M_GetEmblemColor(emblem_t *em) { return em && em->color <= 25 ? em->color : 0; }
UINT8 M_GetExtraEmblemColor(extraemblem_t *em) { return em && em->color <= 25 ? em->color : 0; }

const char *M_GetEmblemPatch(emblem_t *em) {
  // Holds five letters, the frame letter and the terminator. The next call overwrites it, so the
  // result must be used or copied before then.
  static char pnamebuf[7];
  std::snprintf(pnamebuf, sizeof pnamebuf, "GOTIT%c", em ? em->sprite : 'A');
  return pnamebuf;
}

const char *M_GetExtraEmblemPatch(extraemblem_t *em) {
  static char pnamebuf[7];
  std::snprintf(pnamebuf, sizeof pnamebuf, "GOTIT%c", em ? em->sprite : 'A');
  return pnamebuf;
}

void M_SetupDefaultConditionSets() {
  // Cleared without freeing: at start-up nothing was allocated yet.
  for (conditionset_t &cs : conditionSets) cs = conditionset_t{};

  M_AddRawCondition(1, 1, UC_MAPBEATEN, 1, 0, 0);
  M_AddRawCondition(2, 1, UC_MAPBEATEN, 50, 0, 0);
  M_AddRawCondition(10, 1, UC_GAMECLEAR, 1, 0, 0);
  M_AddRawCondition(11, 1, UC_ALLEMERALDS, 1, 0, 0);
  M_AddRawCondition(20, 1, UC_MAPBEATEN, 40, 0, 0);
  M_AddRawCondition(21, 1, UC_MAPBEATEN, 132, 0, 0);
  M_AddRawCondition(22, 1, UC_MAPBEATEN, 57, 0, 0);

  constexpr INT32 perfectmaps[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 16, 22, 23, 24, 40, 41};
  UINT8 id = 1;
  // Each map gets its own id and so its own group: a perfect on any one of them achieves set 30.
  for (INT32 map : perfectmaps) M_AddRawCondition(30, id++, UC_MAPPERFECT, map, 0, 0);

  constexpr INT32 emblemcounts[] = {20, 40, 60, 80, 100};
  UINT8 set = 40;
  // Sets 40 to 44 ask for 20, 40, 60, 80 and 100 emblems.
  for (INT32 count : emblemcounts) M_AddRawCondition(set++, 1, UC_TOTALEMBLEMS, count, 0, 0);
  M_AddRawCondition(45, 1, UC_TOTALEMBLEMS, 160, 0, 0);

  // All seven conditions share id 1, so set 50 needs at least GRADE_A on every map from 50 to 56.
  for (INT16 map = 50; map <= 56; map++) M_AddRawCondition(50, 1, UC_ZELKINGRADE, GRADE_A, map, 0);
}
