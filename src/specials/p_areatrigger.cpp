// Area triggers and the camera scanner.
#include "p_areatrigger.h"

#include <array>
#include <cstdio>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_camchase.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_lineexec.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_specsearch.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_state.h"

// Watches sectors on behalf of the level's thinkers and reacts to who is inside them. One check
// runs a linedef executor once when an area holds no living enemy, then removes itself. Another
// compares the players inside now with those recorded in its thinker on the previous run, and runs
// an executor on a change. The scanner overrides the chase camera's console variables while a
// view's player is in its trigger sector; these globals keep the player's own values until they
// are put back.
INT32 t_cam_height = CAM_NOTSAVED, t_cam_dist = CAM_NOTSAVED, t_cam_rotate = CAM_NOTSAVED;
INT32 t_cam2_height = CAM_NOTSAVED, t_cam2_dist = CAM_NOTSAVED, t_cam2_rotate = CAM_NOTSAVED;

namespace {

// The line special that names the areas of a no-more-enemies trigger.
constexpr INT16 ENEMYAREALINE = 223;

bool IsFFloorLine(const line_t *line) { return line->special >= 100 && line->special < 300; }

template <typename F>
void ForTagged(const line_t *line, F &&each) {
  for (INT32 s = P_FindSectorFromLineTag(const_cast<line_t *>(line), -1); s >= 0;
       s = P_FindSectorFromLineTag(const_cast<line_t *>(line), s))
    each(&sectors[s]);
}

// Walks the things touching the sector, so an enemy that only overlaps its edge counts too. The
// height test is strict: one whose feet are exactly at the area's ceiling is outside. The sum is
// widened to 64 bits so that it cannot overflow.
bool EnemyLeftIn(const sector_t *area, const sector_t *where) {
  for (const msecnode_t *node = where->touching_thinglist; node; node = node->sectornext) {
    const mobj_t *mo = node->thing;
    if (!(mo->flags & (MF_ENEMY | MF_BOSS)) || mo->health <= 0) continue;
    if (mo->z < area->ceilingheight && INT64{mo->z} + mo->height > area->floorheight) return true;
  }
  return false;
}

}  // namespace

// Each line with the area special names sectors by tag, and one living enemy in them puts the
// executor off to a later run. An area with no such line fires at once.
void T_NoEnemiesSector(thinker_t *thinker) {
  auto *nobody = reinterpret_cast<levelspecial_t *>(thinker);
  const sector_t *area = nobody->sector;
  for (size_t i = 0; i < area->linecount; i++) {
    const line_t *line = area->lines[i];
    if (line->special != ENEMYAREALINE) continue;
    bool remain = false;
    ForTagged(line, [&](const sector_t *sec) { remain = remain || EnemyLeftIn(area, sec); });
    if (remain) return;
  }
  const line_t *trigger = nobody->sourceline;
  const INT32 tag = P_AproxDistance(trigger->dx, trigger->dy) >> FRACBITS;
  CONS_Debug(DBG_ACTIONS, "Running no-more-enemies exec with tag of %d\n", tag);
  P_LinedefExecute(static_cast<INT16>(tag), nullptr, nullptr);
  P_RemoveThinker(&nobody->thinker);
}

// ---- Each-time trigger

namespace {

// Player i's bit of the two per-player words vars[i / 2] and vars2[i / 2].
INT32 PlayerBit(INT32 i) { return i % 2 == 0 ? 0x10000 : 1; }

bool Stands(INT32 i) {
  const player_t &p = players[i];
  if (!playeringame[i] || !p.mo || p.mo->health <= 0) return false;
  if ((netgame || multiplayer) && p.spectator) return false;
  return true;
}

// Section 2 of the special asks for players on the ground.
bool GroundCheck(const sector_t *sec) {
  const INT32 kind = (sec->special >> 4) & 15;
  return kind == 3 || kind == 5;
}

// Gathers one run's marks into the trigger's words. The ground check and the caller are
// overwritten by each sector scanned, so the last one decides both for the whole run.
struct AreaScan {
  levelspecial_t *trigger;
  bool groundcheck = false;  // the last ground check made
  sector_t *caller = nullptr;

  void Mark(INT32 i, bool onground) {
    INT32 *words = onground ? trigger->vars2 : trigger->vars;
    words[i / 2] |= PlayerBit(i);
  }
  // The players standing in sec; area bounds their height when given.
  void Scan(sector_t *sec, const sector_t *area) {
    groundcheck = GroundCheck(sec);
    caller = sec;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (!Stands(i)) continue;
      mobj_t *mo = players[i].mo;
      // Only the sector under the player's centre counts, not others the body touches.
      if (mo->subsector->sector != sec) continue;
      // Unlike the enemy test, touching a bound counts as inside, so a player standing exactly on
      // the block's top is marked.
      if (area && (mo->z > area->ceilingheight || INT64{mo->z} + mo->height < area->floorheight)) continue;
      Mark(i, groundcheck && P_IsObjectOnGroundIn(mo, sec));
    }
  }
};

}  // namespace

void T_EachTimeThinker(thinker_t *thinker) {
  auto *trigger = reinterpret_cast<levelspecial_t *>(thinker);
  std::array<bool, MAXPLAYERS> wasin{}, wason{}, isin{}, ison{};
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    wasin[i] = trigger->vars[i / 2] & PlayerBit(i);
    wason[i] = trigger->vars2[i / 2] & PlayerBit(i);
  }
  // The old marks must be copied out before this, as the same words take the new ones.
  for (INT32 &v : trigger->vars) v = 0;
  for (INT32 &v : trigger->vars2) v = 0;

  line_t *line = trigger->sourceline;
  AreaScan scan{trigger};
  ForTagged(line, [&](sector_t *area) {
    bool hasffloors = false;
    for (size_t i = 0; i < area->linecount; i++) {
      line_t *ffline = area->lines[i];
      // A 3D floor line makes the area a control sector: players are sought in the sectors showing
      // the block, within its height. Without such a line the area itself is scanned at any
      // height.
      if (!IsFFloorLine(ffline)) continue;
      hasffloors = true;
      ForTagged(ffline, [&](sector_t *shown) { scan.Scan(shown, area); });
    }
    if (!hasffloors) scan.Scan(area, nullptr);
  });

  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    isin[i] = trigger->vars[i / 2] & PlayerBit(i);
    ison[i] = trigger->vars2[i / 2] & PlayerBit(i);
  }
  const auto &was = scan.groundcheck ? wason : wasin;
  const auto &is = scan.groundcheck ? ison : isin;
  if (was == is) return;
  const bool leavingtoo = line->flags & ML_BOUNCY;
  INT32 who = -1;
  // The lowest-numbered player who changed is the activator, so several entering together still
  // cause one run. Leaving counts only with the line's flag set.
  for (INT32 i = 0; i < MAXPLAYERS && who < 0; i++)
    if (is[i] != was[i] && (is[i] || leavingtoo)) who = i;
  if (who < 0) return;

  CONS_Debug(DBG_ACTIONS, "Trying to activate each time executor with tag %d\n", line->tag);
  // Lowered by one, the special reads as the once-only trigger the
  // executor code runs.
  line->special--;
  P_LinedefExecute(line->tag, players[who].mo, scan.caller);
  line->special++;
}

// ---- Camera scanner

namespace {

// Starts at the largest tic value so that the first scanner to run resets the flags.
tic_t scannertic = static_cast<tic_t>(-1);
bool scannerset = false, scannerset2 = false;

void SetWhole(consvar_t *cv, INT32 units) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", units);
  CV_Set(cv, text);
}

void SetSaved(consvar_t *cv, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  CV_Set(cv, text);
}

struct CameraSettings {
  consvar_t *height, *dist, *rotate;
  INT32 *savedheight, *saveddist, *savedrotate;
};

// Saves only while nothing is saved; otherwise the next tic would store the scanner's values as
// the player's own.
void Override(const CameraSettings &cam, const moveelevator_t *scanner, bool together) {
  if (together) {
    // The second view saves its three settings at once.
    if (*cam.savedrotate == CAM_NOTSAVED) {
      *cam.savedheight = cam.height->value;
      *cam.saveddist = cam.dist->value;
      *cam.savedrotate = cam.rotate->value;
    }
  } else {
    if (*cam.savedheight == CAM_NOTSAVED) *cam.savedheight = cam.height->value;
    if (*cam.saveddist == CAM_NOTSAVED) *cam.saveddist = cam.dist->value;
    if (*cam.savedrotate == CAM_NOTSAVED) *cam.savedrotate = cam.rotate->value;
  }
  // The scanner's sector serves as storage: floor height is camera height, ceiling height is
  // distance, and the crush field is the rotation. A floor at 96 units sets the height to 96.
  SetWhole(cam.height, scanner->sector->floorheight >> FRACBITS);
  SetWhole(cam.dist, scanner->sector->ceilingheight >> FRACBITS);
  SetWhole(cam.rotate, scanner->crush);
}

// Height and distance go from fixed point back to decimal text, 98304 becoming 1.500000, while
// rotation is unscaled. Clearing the saved values lets the next entry save afresh.
void Restore(const CameraSettings &cam) {
  if (*cam.savedheight != CAM_NOTSAVED && *cam.savedheight != cam.height->value)
    SetSaved(cam.height, *cam.savedheight / 65536.0);
  if (*cam.saveddist != CAM_NOTSAVED && *cam.saveddist != cam.dist->value)
    SetSaved(cam.dist, *cam.saveddist / 65536.0);
  if (*cam.savedrotate != CAM_NOTSAVED && *cam.savedrotate != cam.rotate->value)
    SetSaved(cam.rotate, *cam.savedrotate);
  *cam.savedheight = *cam.saveddist = *cam.savedrotate = CAM_NOTSAVED;
}

void Scan(const moveelevator_t *scanner, INT32 playernum, const CameraSettings &cam, bool &setthistic,
          bool together) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  const mobj_t *body = players[playernum].mo;
  if (body && body->subsector && body->subsector->sector == scanner->triggersector) {
    Override(cam, scanner, together);
    setthistic = true;
  } else if (!setthistic) {
    // Reached only if no earlier scanner claimed this view in the same tic, so one scanner's miss
    // does not undo another's override.
    Restore(cam);
  }
}

}  // namespace

void T_CameraScanner(thinker_t *thinker) {
  const auto *scanner = reinterpret_cast<const moveelevator_t *>(thinker);
  // All scanners share the flags, so only the first to run in a tic may clear them.
  if (leveltime != scannertic) {
    scannertic = leveltime;
    scannerset = scannerset2 = false;
  }
  Scan(scanner, displayplayer,
       {&cv_cam_height, &cv_cam_dist, &cv_cam_rotate, &t_cam_height, &t_cam_dist, &t_cam_rotate}, scannerset,
       false);
  if (splitscreen)
    Scan(scanner, secondarydisplayplayer,
         {&cv_cam2_height, &cv_cam2_dist, &cv_cam2_rotate, &t_cam2_height, &t_cam2_dist, &t_cam2_rotate},
         scannerset2, true);
}
