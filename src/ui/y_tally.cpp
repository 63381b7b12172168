// The tally's numbers: the bonus table and its functions, the co-op and
// special-stage set-up that awards the bonuses and the lives they earn, and
// the rankings of match, race and competition.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_state.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_things.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "y_inter_internal.h"
#include "z_zone.h"

// Each set-up function clears its own variant before filling it and leaves the others alone, so a
// variant not in use may still hold an earlier tally's values.
y_data_t data;

namespace {

constexpr INT32 POINTS_PER_LIFE = 50000;
// Stays well below 2147483648, the value of the bit that marks a won category, so a capped score
// can carry the mark.
constexpr UINT32 COMPETITION_SCORE_CAP = 99999990;

void SetBonus(tallybonus_t *bonus, const char *patch, INT32 points, UINT8 display) {
  // The field holds an eight-character lump name and its terminator, which "YB_PERFE" fills
  // exactly.
  std::snprintf(bonus->patch, sizeof bonus->patch, "%s", patch);
  bonus->points = points;
  bonus->display = display;
}

// Health is one more than the rings held: 51 is 50 rings, and both 1 and 0 give none.
INT32 RingsHeld(const player_t *player) { return std::max(player->health - 1, 0); }

// The steps are in rising order and the first limit above the time wins, so the order matters.
// Fractions are dropped first: 59.9 seconds counts as 59 and earns 10000, 60 earns 5000, and 600
// or more earns nothing.
INT32 TimeBonusPoints(tic_t realtime) {
  struct step_t {
    UINT32 below;  // whole seconds
    INT32 points;
  };
  static constexpr step_t STEPS[] = {{30, 100000}, {45, 50000}, {60, 10000}, {90, 5000},  {120, 4000},
                                     {180, 3000},  {240, 2000}, {300, 1000}, {360, 500},  {420, 400},
                                     {480, 300},   {540, 200},  {600, 100}};
  const UINT32 secs = realtime / TICRATE;
  for (const step_t &s : STEPS)
    if (secs < s.below) return s.points;
  return 0;
}

INT32 GuardBonusPoints(UINT8 timeshit) {
  static constexpr INT32 BY_HITS[] = {10000, 5000, 1000, 500, 100};
  // No hits earn 10000 and four earn 100; from the fifth on the count is past the table and earns
  // 0.
  return timeshit < std::size(BY_HITS) ? BY_HITS[timeshit] : 0;
}

// Adds a bonus to the player's score and gives a life for every multiple
// of 50000 passed; the lives given.
INT32 AwardBonus(player_t *player, INT32 points) {
  const UINT32 before = player->score;
  // The sum is made in 64 bits so that a negative bonus larger than the score stops at 0 instead
  // of wrapping round.
  player->score = static_cast<UINT32>(std::max<INT64>(INT64{before} + points, 0));
  // The points are already added here: these modes keep the score but give no lives for it.
  if (ultimatemode || modeattacking) return 0;
  // Counts the multiples crossed, not the points added: 48000 plus 100000 is 148000, which goes
  // from 0 to 2 and gives two lives, while 10000 added to 45000 gives one.
  const INT32 lives = static_cast<INT32>(player->score / POINTS_PER_LIFE) - static_cast<INT32>(before / POINTS_PER_LIFE);
  if (lives > 0) P_GivePlayerLives(player, lives);
  return std::max(lives, 0);
}

const mapheader_t *FinishedHeader() {
  // Null stands for a prevmap outside the valid range, so callers test the result before reading
  // it.
  if (!P_ValidMapIndex(prevmap)) return nullptr;
  if (!mapheaderinfo[prevmap]) P_AllocMapHeader(prevmap);
  return mapheaderinfo[prevmap];
}

const char *SkinRealName(const player_t *player) {
  return player->skin >= 0 && player->skin < MAXSKINS ? skins[player->skin].realname : "";
}

// Needs a single-player game that is not a demo, and either unmodified files or a mod that saves
// its own data.
boolean RecordsMayBeKept() { return (!modifiedgame || savemoddata) && !multiplayer && !demoplayback; }

// The level's own intermission picture, when its header names one.
void UseLevelPicture(const mapheader_t *header) {
  // Cleared first, so a level without a picture cannot show the one from the level before.
  useinterpic = false;
  interpic = nullptr;
  // A name that starts with '#' counts as no picture.
  if (!header || !header->interscreen[0] || header->interscreen[0] == '#') return;
  char name[9];
  std::snprintf(name, sizeof name, "%.8s", header->interscreen);
  // Cached as static because the drawer uses the pointer on later frames; Y_UnloadData hands it
  // back.
  interpic = static_cast<patch_t *>(W_CachePatchName(name, ZT_STATIC));
  useinterpic = true;
}

// The wording depends on the length of the name. Up to 8 letters give "NAME GOT" over "THROUGH
// ACT"; 9 to 13 put the name alone over "PASSED ACT"; longer names do not fit line1 and become
// "YOU GOT".
void CoopTitleLines(y_coopdata_t &coop, const mapheader_t *header) {
  const char *name = SkinRealName(&players[consoleplayer]);
  const size_t len = std::strlen(name);
  const boolean act = header && header->actnum;
  if (len > 13) {
    std::snprintf(coop.line1, sizeof coop.line1, "YOU GOT");
    std::snprintf(coop.line2, sizeof coop.line2, act ? "THROUGH ACT" : "THROUGH THE ACT");
  } else if (len > 8) {
    std::snprintf(coop.line1, sizeof coop.line1, "%s", name);
    std::snprintf(coop.line2, sizeof coop.line2, act ? "PASSED ACT" : "PASSED THE ACT");
  } else {
    std::snprintf(coop.line1, sizeof coop.line1, "%s GOT", name);
    std::snprintf(coop.line2, sizeof coop.line2, act ? "THROUGH ACT" : "THROUGH THE ACT");
  }
  const auto place = [act](const char *line) {
    return act ? (176 - V_LevelNameWidth(line)) / 2 + 62 : (BASEVIDWIDTH - V_LevelNameWidth(line)) / 2;
  };
  coop.line1x = place(coop.line1);
  coop.line2x = place(coop.line2);
}

// "\x82Earned %hu emblem%s for ...": one line for any number of emblems.
void AnnounceEmblems(INT32 earned, const char *what) {
  if (earned <= 0) return;
  CONS_Printf("\x82" "Earned %hu emblem%s for %s records.\n", static_cast<unsigned short>(earned),
              earned > 1 ? "s" : "", what);
}

// Picks, among the slots in the game not yet taken, the one with the best
// value (ties go to the highest slot); -1 when none is left.
template <typename Better>
INT32 PickNext(const boolean *taken, Better better) {
  INT32 pick = -1;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || taken[i]) continue;
    // The callers' comparisons also accept equal values, and that is what hands a tie to the later
    // slot; a strict one would favour the lowest.
    if (pick < 0 || better(i, pick)) pick = i;
  }
  return pick;
}

// Sorts by picking the best slot left, round after round, until PickNext finds none.
void RankPlayers(boolean race) {
  y_matchdata_t &m = data.match;
  // This also wipes the level string and the patch pointers of the record, so they have to be set
  // after the ranking.
  m = y_matchdata_t{};
  boolean taken[MAXPLAYERS] = {};
  for (INT32 n = 0; n < MAXPLAYERS; n++) {
    // The lowest time leads in a race, the highest score elsewhere.
    const INT32 i = race ? PickNext(taken, [](INT32 a, INT32 b) { return players[a].realtime <= players[b].realtime; })
                         : PickNext(taken, [](INT32 a, INT32 b) { return players[a].score >= players[b].score; });
    if (i < 0) break;
    taken[i] = true;
    player_t &p = players[i];
    m.scores[m.numplayers] = race ? p.realtime : p.score;
    // Colour, skin and name are kept as pointers into the player's slot, so the drawer shows later
    // changes, and has to check that the slot is still in the game.
    m.colors[m.numplayers] = &p.skincolor;
    // A race marks nobody as a spectator, so the drawer gives each ranked player a row.
    m.spectators[m.numplayers] = race ? false : p.spectator;
    m.skinsof[m.numplayers] = &p.skin;
    m.playernums[m.numplayers] = i;
    m.names[m.numplayers] = player_names[i];
    m.numplayers++;
  }
}

}  // namespace

// ---- Bonus functions

void Y_SetNullBonus(player_t *, tallybonus_t *bonus) { SetBonus(bonus, "MISSING", 0, false); }

void Y_SetTimeBonus(player_t *player, tallybonus_t *bonus) {
  SetBonus(bonus, "YB_TIME", TimeBonusPoints(player->realtime), true);
}

void Y_SetRingBonus(player_t *player, tallybonus_t *bonus) {
  // 57 rings are worth 5700 points.
  SetBonus(bonus, "YB_RING", RingsHeld(player) * 100, true);
}

void Y_SetGuardBonus(player_t *player, tallybonus_t *bonus) {
  SetBonus(bonus, "YB_GUARD", GuardBonusPoints(player->timeshit), true);
}

void Y_SetPerfectBonus(player_t *, tallybonus_t *bonus) {
  // Decided once per tally, by the first player whose row has this bonus; the others get the same
  // answer. Set-up has to put -1 here beforehand or nothing is worked out.
  INT8 &got = data.coop.gotperfect;
  if (got == -1) {
    INT32 sharedrings = 0;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) sharedrings += std::max(players[i].health - 1, 0);
    // The rings of all players in the game are added up: 60 and 40 on a map of 100 earn the bonus
    // for both. The test for more than 0 denies it on a map without rings.
    got = sharedrings > 0 && sharedrings >= nummaprings ? 1 : 0;
  }
  SetBonus(bonus, "YB_PERFE", got == 1 ? 50000 : 0, got == 1);
}

void Y_SetLinkBonus(player_t *player, tallybonus_t *bonus) {
  // A best link of 6 is worth 500 points; 1 or 0 is worth nothing.
  SetBonus(bonus, "YB_LINK", std::max(player->maxlink - 1, 0) * 100, true);
}

// The column is the slot in the tally, and the drawer puts the last one lowest, next to the total.
// A level's bonus type picks the row, one further down than its number.
const bonusfunc_t bonuses_list[NUMBONUSROWS][4] = {
    {Y_SetNullBonus, Y_SetNullBonus, Y_SetNullBonus, Y_SetNullBonus},
    {Y_SetNullBonus, Y_SetTimeBonus, Y_SetRingBonus, Y_SetPerfectBonus},
    {Y_SetNullBonus, Y_SetGuardBonus, Y_SetRingBonus, Y_SetNullBonus},
    {Y_SetNullBonus, Y_SetGuardBonus, Y_SetRingBonus, Y_SetPerfectBonus},
};

INT32 Y_BonusRowOfType(UINT8 bonustype) {
  // The header keeps the type in a byte with 255 for none: read it signed,
  // so that none is row 0 and no other byte reaches past the table.
  const INT32 type = static_cast<INT8>(bonustype);
  // 255 reads as -1 and gives row 0, 0 gives row 1 and 2 gives row 3; 3 is too high and 200 reads
  // as -56, so both fall back to row 0.
  return type >= -1 && type <= 2 ? type + 1 : 0;
}

// ---- Set-up of each kind

void Y_SetupCoopTally() {
  y_coopdata_t &coop = data.coop;
  const mapheader_t *header = FinishedHeader();
  if (intertype == int_zelkin) {
    // The records go in before the emblems are checked, so that this run can earn them. The kind
    // is changed afterwards because the drawer and Y_UnloadData only know int_coop.
    G_SetZelkinRecords();
    AnnounceEmblems(M_CheckLevelEmblems(), "Zelkin");
    intertype = int_coop;
  }

  coop = y_coopdata_t{};
  // Taken before the loop below adds the bonuses to the player's score, so the display starts at
  // the old score and can count up.
  coop.score = players[consoleplayer].score;
  // The cleared record holds 0, which would mean "no"; -1 makes the perfect bonus work out its
  // answer.
  coop.gotperfect = -1;
  const INT32 levelrow = header ? Y_BonusRowOfType(header->bonustype) : 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *player = &players[i];
    // Players who are out still run through the table, but row 0 gives them four bonuses of 0
    // points, so neither score nor lives change.
    const INT32 row = playeringame[i] && player->lives > 0 ? levelrow : 0;
    tallybonus_t bonuses[4];
    INT32 lives = 0;
    for (INT32 slot = 0; slot < 4; slot++) {
      bonuses_list[row][slot](player, &bonuses[slot]);
      lives += AwardBonus(player, bonuses[slot].points);
    }
    // Every player is awarded above; only the console player's bonuses are kept, as they are the
    // ones drawn.
    if (i == consoleplayer) {
      std::copy(std::begin(bonuses), std::end(bonuses), coop.bonuses);
      coop.livesgained = static_cast<UINT8>(std::min(lives, 255));
    }
  }
  // Still undecided when no row in use had the perfect bonus, which then counts as not earned.
  if (coop.gotperfect == -1) coop.gotperfect = 0;
  coop.tics = players[consoleplayer].realtime;

  if (RecordsMayBeKept() && P_ValidMapIndex(prevmap)) {
    // The marks are added to those already there, so a later, plainer finish takes none away.
    mapvisited[prevmap] |= MV_BEATEN;
    if ((emeralds & 0x7F) == 0x7F) mapvisited[prevmap] |= MV_ALLEMERALDS;
    if (ultimatemode) mapvisited[prevmap] |= MV_ULTIMATE;
    if (coop.gotperfect == 1) mapvisited[prevmap] |= MV_PERFECT;
    // Runs after the awards, so the score that goes into the records includes the bonuses.
    if (modeattacking == 1) Y_UpdateRecordAttack();
  }

  // A hidden slot loads a patch as well, under the name "MISSING"; its display flag keeps it off
  // the screen.
  for (INT32 slot = 0; slot < 4; slot++)
    coop.bonuspatches[slot] = static_cast<patch_t *>(W_CachePatchName(coop.bonuses[slot].patch, ZT_STATIC));
  coop.totalpatch = static_cast<patch_t *>(W_CachePatchName("YB_TOTAL", ZT_STATIC));
  char actname[9];
  // Act 2 gives "TTL02". Without an act number the first one is loaded, and the drawer leaves it
  // out.
  if (header && header->actnum)
    std::snprintf(actname, sizeof actname, "TTL%.2d", header->actnum);
  else
    std::snprintf(actname, sizeof actname, "TTL01");
  coop.actpatch = static_cast<patch_t *>(W_CachePatchName(actname, ZT_STATIC));
  UseLevelPicture(header);
  // Only the OpenGL renderer can show the level's last frame behind it.
  if (useinterpic)
    usebuffer = 0;
  else if (rendermode == render_opengl)
    usebuffer = 1;
  // A special-stage tally may have left this on.
  usetile = false;
  CoopTitleLines(coop, header);
}

void Y_SetupSpecialTally() {
  y_stagedata_t &stage = data.stage;
  const mapheader_t *header = FinishedHeader();
  if (intertype == int_zelkinstage) {
    if (modeattacking && stagefailed) {
      // A failed run has nothing to count: the tally ends here.
      Y_EndIntermission();
      Y_FollowIntermission();
      return;
    }
    if (modeattacking || !stagefailed) G_SetZelkinRecords();
    AnnounceEmblems(M_CheckLevelEmblems(), "Zelkin");
    intertype = int_specialstage;
  }

  if (RecordsMayBeKept() && !stagefailed && P_ValidMapIndex(prevmap)) mapvisited[prevmap] |= MV_BEATEN;

  stage = y_stagedata_t{};
  // As in the co-op set-up, read before the awards change it.
  stage.score = players[consoleplayer].score;
  const boolean zelkin = useZelkinSS || (maptol & TOL_ZELKIN);
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *player = &players[i];
    tallybonus_t bonus;
    if (playeringame[i] && player->lives > 0)
      (zelkin ? Y_SetLinkBonus : Y_SetRingBonus)(player, &bonus);
    else
      Y_SetNullBonus(player, &bonus);
    const INT32 lives = AwardBonus(player, bonus.points);
    if (i == consoleplayer) {
      stage.bonus = bonus;
      stage.livesgained = static_cast<UINT8>(std::min(lives, 255));
      // The limit of 8 keeps the count in the low bits, so 0x80 is free to mark an earned
      // continue: three with a new one are stored as 0x83.
      stage.continues = static_cast<UINT8>(std::clamp<INT32>(player->continues, 0, 8));
      if (player->gotcontinue) stage.continues |= 0x80;
      stage.skinof = &player->skin;
      stage.colorof = &player->skincolor;
    }
  }

  stage.bonuspatch = static_cast<patch_t *>(W_CachePatchName(stage.bonus.patch, ZT_STATIC));
  stage.scorepatch = static_cast<patch_t *>(W_CachePatchName("YB_SCORE", ZT_STATIC));
  stage.continuepatch = static_cast<patch_t *>(W_CachePatchName("YB_CONTI", ZT_STATIC));
  bgtile = static_cast<patch_t *>(W_CachePatchName("SPECTILE", ZT_STATIC));
  UseLevelPicture(header);
  // The tile is loaded either way but used only when the level has no picture of its own.
  usetile = !useinterpic;

  const char *name = SkinRealName(&players[consoleplayer]);
  if (stagefailed) {
    stage.line1[0] = '\0';
    std::snprintf(stage.line2, sizeof stage.line2, "SPECIAL STAGE");
  } else if ((emeralds & 0x7F) == 0x7F) {
    // Cut to 12 letters, the most that line1 can hold.
    std::snprintf(stage.line1, sizeof stage.line1, "%.12s", name);
    std::snprintf(stage.line2, sizeof stage.line2, "GOT THEM ALL!");
  } else {
    // Eight letters and " GOT" make 12 characters, which with the terminator fill line1 exactly; a
    // longer name becomes "YOU GOT".
    if (std::strlen(name) > 8)
      std::snprintf(stage.line1, sizeof stage.line1, "YOU GOT");
    else
      std::snprintf(stage.line1, sizeof stage.line1, "%s GOT", name);
    std::snprintf(stage.line2, sizeof stage.line2, "AN EMERALD");
  }
  stage.line1x = (BASEVIDWIDTH - V_LevelNameWidth(stage.line1)) / 2;
  stage.line2x = (BASEVIDWIDTH - V_LevelNameWidth(stage.line2)) / 2;
}

void Y_CalculateMatchWinners() { RankPlayers(false); }

void Y_SetupRaceRanking() { RankPlayers(true); }

void Y_SetupCompetition() {
  y_competitiondata_t &c = data.competition;
  c = y_competitiondata_t{};
  // These are indexed by player slot and copied into the record in ranking order once all points
  // are known.
  UINT32 times[MAXPLAYERS] = {}, rings[MAXPLAYERS] = {}, total[MAXPLAYERS] = {}, boxes[MAXPLAYERS] = {},
         scores[MAXPLAYERS] = {}, points[MAXPLAYERS] = {};
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    const player_t &p = players[i];
    times[i] = p.realtime;
    rings[i] = static_cast<UINT32>(RingsHeld(&p));
    // Going through 16 unsigned bits keeps a negative count from spreading into bit 31: -1 becomes
    // 65535 and does not look like a won category.
    total[i] = static_cast<UINT32>(static_cast<UINT16>(p.totalring));
    boxes[i] = static_cast<UINT32>(static_cast<UINT16>(p.numboxes));
    scores[i] = std::min(p.score, COMPETITION_SCORE_CAP);
    // A player starts as winner of all five categories and loses one to anybody who does better in
    // it. Ties count for both sides, and a player alone wins all five with 0 points.
    boolean won[5] = {true, true, true, true, true};
    for (INT32 j = 0; j < MAXPLAYERS; j++) {
      if (j == i || !playeringame[j]) continue;
      const player_t &q = players[j];
      // The comparisons read the player slots, not the arrays above, so the cap and the won marks
      // do not disturb them: two scores over the cap still rank apart.
      const boolean atleast[5] = {p.realtime <= q.realtime, RingsHeld(&p) >= RingsHeld(&q),
                                  static_cast<INT16>(p.totalring) >= static_cast<INT16>(q.totalring),
                                  static_cast<INT16>(p.numboxes) >= static_cast<INT16>(q.numboxes), p.score >= q.score};
      for (INT32 k = 0; k < 5; k++) {
        if (atleast[k])
          points[i]++;
        else
          won[k] = false;
      }
    }
    UINT32 *values[5] = {&times[i], &rings[i], &total[i], &boxes[i], &scores[i]};
    for (INT32 k = 0; k < 5; k++)
      if (won[k]) *values[k] |= CATEGORY_WON;
  }

  boolean taken[MAXPLAYERS] = {};
  for (INT32 n = 0; n < MAXPLAYERS; n++) {
    const INT32 i = PickNext(taken, [&points](INT32 a, INT32 b) { return points[a] >= points[b]; });
    if (i < 0) break;
    taken[i] = true;
    const INT32 at = c.numplayers++;
    c.colors[at] = &players[i].skincolor;
    c.skinsof[at] = &players[i].skin;
    c.playernums[at] = i;
    // The name is copied, cut to eight letters, while colour and skin stay pointers into the
    // player slot.
    std::snprintf(c.names[at], sizeof c.names[at], "%.8s", player_names[i]);
    c.times[at] = times[i];
    c.rings[at] = rings[i];
    c.totalrings[at] = total[i];
    c.monitors[at] = boxes[i];
    c.scores[at] = scores[i];
    c.points[at] = points[i];
  }
  Y_MakeLevelString(c.levelstring, sizeof c.levelstring);
}

void Y_MakeLevelString(char *out, size_t size) {
  const mapheader_t *header = FinishedHeader();
  const char *name = header ? header->levelname : "";
  // With a two-digit act the longest result is 32 + 3 + 2 + 2 = 39 characters, which with the
  // terminator fills the 40 bytes of levelstring.
  if (header && header->actnum)
    std::snprintf(out, size, "%.32s * %d *", name, header->actnum);
  else
    std::snprintf(out, size, "* %.32s *", name);
}
