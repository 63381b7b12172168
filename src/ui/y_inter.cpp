// The tally's life: choosing the kind when a level ends, counting it down
// once per tic, and leaving it for the next map, a cutscene, the end of the
// game or the record-attack menu.
#include "y_inter.h"

#include <algorithm>

#include "console.h"
#include "d_main.h"
#include "d_net.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "d_ticcmd.h"
#include "f_finale.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "g_demo.h"
#include "g_state.h"
#include "m_cond.h"
#include "m_menu.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "s_sound.h"
#include "sounds.h"
#include "st_pics.h"
#include "v_video.h"
#include "w_wad.h"
#include "y_inter_internal.h"
#include "z_zone.h"

// Runs the screen between two levels. Y_StartIntermission picks intertype and clears the shared
// data for the set-up code; Y_Ticker then advances intertic each tic and hands the tic to the
// tally of that kind. The screen ends when timer runs out or, if timer is 0, when intertic reaches
// the endtic set by a finished tally. Y_EndIntermission then puts intertype back to int_none,
// which makes Y_Ticker idle, and Y_FollowIntermission chooses what comes next.
intertype_t intertype = int_none;
// Starts at -1 because Y_Ticker adds one before using it, so the tallies see 0 on their first tic
// and start the music there.
INT32 intertic = -1;
// While this is -1 no end is set yet and the tally keeps running.
INT32 endtic = -1;
INT32 timer = 0;
INT32 tallydonetic = 0;
patch_t *bgpatch = nullptr, *widebgpatch = nullptr, *bgtile = nullptr, *interpic = nullptr;
boolean useinterpic = false, usetile = false;

namespace {

// Points moved per tic from each bonus: 10000 points take 46 tics, the last one moving the
// remaining 10.
constexpr UINT32 TALLY_STEP = 222;
constexpr INT32 COUNT_START_TIC = TICRATE;
constexpr INT32 POINTS_PER_LIFE = 50000;

intertype_t KindOfMultiplayerTally() {
  switch (gametype) {
    case GT_COOP: return G_IsSpecialStage(gamemap) ? int_specialstage : int_coop;
    case GT_MATCH:
    case GT_TAG:
    case GT_HIDEANDSEEK: return int_match;
    case GT_TEAMMATCH: return int_teammatch;
    case GT_CTF: return int_ctf;
    case GT_RACE: return int_race;
    case GT_COMPETITION: return int_competition;
    default: return int_none;
  }
}

intertype_t KindOfSinglePlayerTally() {
  const boolean zelkin = (maptol & TOL_ZELKIN) != 0;
  if (G_IsSpecialStage(gamemap)) return zelkin ? int_zelkinstage : int_specialstage;
  return zelkin ? int_zelkin : int_coop;
}

patch_t *CachePatch(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_STATIC)); }

void UseTiledBackground() {
  bgtile = CachePatch("QVR2BACK");
  usetile = true;
  useinterpic = false;
}

void SetupRanking() {
  y_matchdata_t &m = data.match;
  switch (intertype) {
    case int_match:
      Y_CalculateMatchWinners();
      m.result = CachePatch("RESULT");
      break;
    case int_teammatch:
    case int_ctf:
      Y_CalculateMatchWinners();
      // The team icons belong to the heads-up display: only borrowed here.
      m.bluepatch = intertype == int_ctf ? bflagico : bmatcico;
      m.redpatch = intertype == int_ctf ? rflagico : rmatcico;
      break;
    case int_race:
      Y_SetupRaceRanking();
      m.result = CachePatch("RESULT");
      break;
    default: return;
  }
  Y_MakeLevelString(m.levelstring, sizeof m.levelstring);
  UseTiledBackground();
}

boolean AnyoneHoldsSpin() {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && (players[i].cmd.buttons & BT_USE)) return true;
  return false;
}

// Moves one bonus's points into the shown score and total; true while
// points are left.
boolean CountBonus(tallybonus_t &bonus, UINT32 &score, UINT32 *total, boolean skip) {
  if (!bonus.points) return false;
  bonus.points -= static_cast<INT32>(TALLY_STEP);
  score += TALLY_STEP;
  if (total) *total += TALLY_STEP;
  // The last step usually overshoots, and adding the negative rest takes the excess back: from 56
  // points, 222 is added, points falls to -166, and the score gains 56 in all. The cast wraps, but
  // the unsigned addition still subtracts correctly. A skip adds the whole positive rest in the
  // same way.
  if (skip || bonus.points < 0) {
    score += static_cast<UINT32>(bonus.points);
    if (total) *total += static_cast<UINT32>(bonus.points);
    bonus.points = 0;
  }
  return bonus.points != 0;
}

// The count is done: the closing sound, and the unlocks and game data of a
// game that keeps them.
void FinishCount() {
  // Runs once per tally: the callers set endtic or tallydonetic beside this call, which keeps
  // later tics from reaching the count again.
  S_StartSound(nullptr, sfx_chchng);
  if ((!modifiedgame || savemoddata) && !netgame && !multiplayer && !demoplayback) {
    if (M_UpdateUnlockablesAndExtraEmblems()) S_StartSound(nullptr, sfx_ncitem);
    G_SaveGameData();
  }
}

// One jingle for a multiple of 50000 passed this tic (all that are owed
// come one per tic); the lives themselves were given at set-up.
void PlayOwedJingle(UINT8 &livesgained, UINT32 oldscore, UINT32 newscore, boolean skip) {
  if (!livesgained) return;
  // A falling remainder shows that a multiple was passed: going from 49900 to 50122, it drops from
  // 49900 to 122.
  if (skip || newscore % POINTS_PER_LIFE < oldscore % POINTS_PER_LIFE) {
    P_PlayLivesJingle(&players[consoleplayer]);
    livesgained--;
  }
}

void TickCoop() {
  y_coopdata_t &coop = data.coop;
  if (intertic == 0) S_ChangeMusic(mus_lclear, false);
  if (intertic < COUNT_START_TIC) return;
  const boolean skip = AnyoneHoldsSpin();
  const UINT32 oldscore = coop.score;
  boolean left = false;
  // The |= calls CountBonus for each bonus, so they all count down side by side; a
  // short-circuiting || would hold the later ones back.
  for (tallybonus_t &bonus : coop.bonuses) left |= CountBonus(bonus, coop.score, &coop.total, skip);
  if (!left) {
    endtic = intertic + 3 * TICRATE;
    FinishCount();
  } else if (!(intertic & 1)) {
    S_StartSound(nullptr, sfx_ptally);
  }
  PlayOwedJingle(coop.livesgained, oldscore, coop.score, skip);
}

void TickSpecialStage() {
  y_stagedata_t &stage = data.stage;
  if (intertic == 0) {
    S_ChangeMusic(mus_lclear, false);
    tallydonetic = 0;
  }
  if (intertic < COUNT_START_TIC) return;
  const boolean skip = AnyoneHoldsSpin();
  if (tallydonetic) {
    // Waits out the 52 tics after the count and sets endtic on the tic after them. From then on
    // Y_Ticker no longer calls this, so the sound plays once.
    if (intertic > tallydonetic) {
      endtic = intertic + 4 * TICRATE;
      S_StartSound(nullptr, sfx_flgcap);
    }
    return;
  }
  const UINT32 oldscore = stage.score;
  if (!CountBonus(stage.bonus, stage.score, nullptr, skip)) {
    if (stage.continues & 0x80)
      tallydonetic = intertic + 52;
    else
      endtic = intertic + 3 * TICRATE;
    FinishCount();
  } else if (!(intertic & 1)) {
    S_StartSound(nullptr, sfx_ptally);
  }
  PlayOwedJingle(stage.livesgained, oldscore, stage.score, skip);
}

void TickRanking() {
  if (intertic == 0) S_ChangeMusic(mus_racent, true);
  if (intertype == int_race || intertype == int_competition) return;
  if (data.match.numplayers != D_NumPlayers()) Y_CalculateMatchWinners();
}

}  // namespace

void Y_StartIntermission() {
  intertic = -1;
  endtic = -1;
  if (multiplayer) {
    // A cv_inttime of 0 leaves coop without a timer, so its tally sets the end; other gametypes
    // get 1, which ends the screen on its first tic.
    timer = cv_inttime.value ? cv_inttime.value * TICRATE : (gametype == GT_COOP ? 0 : 1);
    intertype = KindOfMultiplayerTally();
  } else {
    timer = 0;
    intertype = KindOfSinglePlayerTally();
  }

  // A dedicated server shows nothing: its ticker counts an empty tally.
  data = y_data_t{};
  if (dedicated) return;
  if (P_ValidMapIndex(prevmap) && !mapheaderinfo[prevmap]) P_AllocMapHeader(prevmap);

  bgpatch = CachePatch("INTERSCR");
  widebgpatch = W_CheckNumForName("INTERSCW") != LUMPERROR ? CachePatch("INTERSCW") : nullptr;
  switch (intertype) {
    case int_coop:
    case int_zelkin: Y_SetupCoopTally(); break;
    case int_specialstage:
    case int_zelkinstage: Y_SetupSpecialTally(); break;
    case int_competition:
      Y_SetupCompetition();
      UseTiledBackground();
      break;
    default: SetupRanking(); break;
  }
}

void Y_Ticker() {
  if (intertype == int_none || paused || P_MenuActivePause()) return;
  intertic++;

  if (G_GametypeHasTeams() && cv_teamscramble.value && !cv_scrambleonchange.value && server && intertic % 5 == 0)
    P_DoTeamscrambling();

  // A running timer alone decides the end, whatever endtic holds. Without one, intertic is at
  // least 0 here, so an endtic of -1 does not match.
  if (timer ? --timer <= 0 : intertic == endtic) {
    Y_EndIntermission();
    Y_FollowIntermission();
    return;
  }
  // The count is over and the screen only waits for its end.
  if (endtic != -1) return;

  switch (intertype) {
    case int_coop: TickCoop(); break;
    case int_specialstage: TickSpecialStage(); break;
    default: TickRanking(); break;
  }
}

void Y_EndIntermission() {
  Y_UnloadData();
  endtic = -1;
  intertype = int_none;
  usebuffer = 0;
}

void Y_FollowIntermission() {
  // A mode attack run goes back to its menu whatever nextmap holds, so it is tested first.
  if (modeattacking) {
    M_EndModeAttackRun();
    return;
  }
  if (nextmap < ENDTARGET_FIRST) {
    G_AfterIntermission();
    return;
  }
  const mapheader_t *header = P_ValidMapIndex(prevmap) ? mapheaderinfo[prevmap] : nullptr;
  // cutscenenum counts from 1, with 0 for none, while the call takes a number from 0: a 3 is
  // passed as 2.
  if (header && header->cutscenenum)
    F_StartCustomCutscene(header->cutscenenum - 1, false, false);
  else
    Y_EndGame();
}

void Y_EndGame() {
  // Only coop reaches the credits or the evaluation; other gametypes and other targets go to the
  // title.
  if (gametype == GT_COOP && nextmap == 1101)
    F_StartCredits();
  else if (gametype == GT_COOP && nextmap == 1100)
    F_StartGameEvaluation();
  else
    D_StartTitle();
}
