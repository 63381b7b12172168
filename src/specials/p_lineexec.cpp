// Linedef executor triggers. A trigger line (special 300-399) decides
// whether a call for its tag goes on; the executor lines (400-499) on the
// outline of its front sector, the control sector, say what happens.
#include "p_lineexec.h"

#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_misc.h"
#include "p_inter.h"
#include "p_lineaction.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_state.h"
#include "z_zone.h"

sector_t *triplinecaller = nullptr;

namespace {

// How many P_LinedefExecute calls are running inside each other.
INT32 executedepth = 0;

INT32 LineLength(const line_t *line) { return P_AproxDistance(line->dx, line->dy) >> 16; }

bool IsTrigger(INT16 special) { return special >= 300 && special < 400; }
bool IsExecutor(INT16 special) { return special >= 400 && special < 500; }

// The each-time and no-more-enemies triggers run only through their own
// thinkers, which lower the special (or pass the length as the tag).
bool RunsOnlyFromItsThinker(INT16 special) {
  return special == 301 || special == 306 || special == 310 || special == 312 || special == 313;
}

bool FiresOnce(INT16 special) {
  return special == 302 || special == 304 || special == 307 || special == 308 || special == 315 ||
         special == 318;
}

// Compares a count with the line's length the way its flags ask.
bool CompareByFlags(INT32 count, INT32 length, UINT16 flags, UINT16 atleast, UINT16 atmost) {
  if (flags & atleast) return count >= length;
  if (flags & atmost) return count <= length;
  return count == length;
}

INT32 RingsOf(const mobj_t *actor, const line_t *trigger) {
  if (!(trigger->flags & ML_EFFECT4)) return actor->health - 1;
  INT32 rings = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    const player_t &p = players[i];
    if (!playeringame[i] || p.spectator || !p.mo || p.mo->health < 1) continue;
    rings += p.mo->health - 1;
  }
  return rings;
}

bool RingCountPasses(const line_t *trigger, const mobj_t *actor) {
  if (!actor || !actor->player) return true;  // no player: no ring test
  const INT32 rings = RingsOf(actor, trigger);
  return CompareByFlags(rings, LineLength(trigger), trigger->flags, ML_BLOCKMONSTERS, ML_NOCLIMB);
}

INT32 PushablesTouching(const sector_t *caller) {
  INT32 count = 0;
  for (const msecnode_t *node = caller->touchinglist; node; node = node->sectornext)
    if (node->thing && (node->thing->flags & MF_PUSHABLE)) count++;
  return count;
}

// The conditions the caller sector's special adds (its section 2), and the
// pushable count of 314 and 315.
bool CallerPasses(const line_t *trigger, const sector_t *caller) {
  if (!caller) return true;
  const INT32 length = LineLength(trigger);
  const INT32 section2 = (caller->special >> 4) & 15;
  if (section2 == 6) {
    if ((emeralds & 0x7F) != 0x7F) return false;
  } else if (section2 == 7) {
    if (!(maptol & TOL_ZELKIN)) return false;
    const INT32 mare = static_cast<UINT8>(P_FindLowestMare());
    if (!CompareByFlags(length, mare, trigger->flags, ML_NOCLIMB, ML_BLOCKMONSTERS)) return false;
  } else if ((section2 == 0 || section2 >= 8) && trigger->special > 318) {
    CONS_Alert(CONS_WARNING,
               "Linedef executor trigger isn't handling sector triggers properly!\nspecialtype = %d, if you are "
               "not a dev, report this warning instance\nalong with the wad that caused it!\n",
               trigger->special);
  }
  if (trigger->special == 314 || trigger->special == 315) {
    const INT32 count = PushablesTouching(caller);
    if (trigger->flags & ML_NOCLIMB) return count >= length;
    if (trigger->flags & ML_EFFECT4) return count < length;
    return count == length;
  }
  return true;
}

bool UnlockTriggerSet(const line_t *trigger) {
  if (modifiedgame && !savemoddata) return false;
  if (netgame || multiplayer) return false;
  if (trigger->sidenum[0] == NO_SIDEDEF) return false;
  const INT32 number = sides[trigger->sidenum[0]].textureoffset >> 16;
  if (number < 0 || number > 31) {
    CONS_Debug(DBG_ACTIONS, "Unlockable trigger (sidedef %hu): bad trigger ID %d\n", trigger->sidenum[0], number);
    return false;
  }
  return (unlocktriggers & (1u << number)) != 0;
}

// Whether the trigger line lets the call go on.
bool TriggerPasses(const line_t *trigger, const mobj_t *actor, const sector_t *caller) {
  const INT16 special = trigger->special;
  if ((special == 303 || special == 304) && !RingCountPasses(trigger, actor)) return false;
  if (!CallerPasses(trigger, caller)) return false;
  if (special == 305 || special == 307) {
    if (!actor || !actor->player) return false;
    if (actor->player->charability != LineLength(trigger) / 10) return false;
  }
  if (special == 309 || special == 310)
    if (!actor || !actor->player || actor->player->ctfteam != 1) return false;
  if (special == 311 || special == 312)
    if (!actor || !actor->player || actor->player->ctfteam != 2) return false;
  if ((special == 317 || special == 318) && !UnlockTriggerSet(trigger)) return false;
  return true;
}

// The activator as the next executor sees it: one that an earlier executor
// removed is not acted on any more.
mobj_t *LiveActivator(mobj_t *actor) { return actor && !P_MobjWasRemoved(actor) ? actor : nullptr; }

void RunExecutor(line_t *executor, mobj_t *actor) {
  if (executor->flags & ML_DONTPEGTOP)
    P_AddExecutorDelay(executor, LiveActivator(actor));
  else
    P_ProcessLineSpecial(executor, LiveActivator(actor));
}

// The next line of the outline after `current`, walking in `*forward`'s
// direction; null when the outline is open there.
line_t *NextOnOutline(const sector_t *control, const line_t *current, bool *forward) {
  for (size_t i = 0; i < control->linecount; i++) {
    line_t *line = control->lines[i];
    if (line == current) continue;
    if (*forward) {
      if (line->v1 == current->v2) return line;
      if (line->v2 == current->v2) {
        *forward = false;
        return line;
      }
    } else {
      if (line->v2 == current->v1) return line;
      if (line->v1 == current->v1) {
        *forward = true;
        return line;
      }
    }
  }
  return nullptr;
}

// Runs the executors around the control sector's outline, starting after
// the trigger line. False when the outline is open: the whole call ends.
bool RunOutline(line_t *trigger, mobj_t *actor) {
  sector_t *control = trigger->frontsector;
  bool forward = true;
  const line_t *current = trigger;
  // An outline that never comes back to the trigger line (a figure eight,
  // a spur) must not walk for ever: no closed walk is longer than the
  // sector's line count.
  for (size_t steps = 0; steps < control->linecount; steps++) {
    line_t *next = NextOnOutline(control, current, &forward);
    if (!next) {
      const vertex_t *at = forward ? current->v2 : current->v1;
      CONS_Debug(DBG_ACTIONS, "Warning: Sector %s is not closed at vertex %s (%d, %d)\n",
                 sizeu1(static_cast<size_t>(control - sectors)), sizeu2(static_cast<size_t>(at - vertexes)), at->x,
                 at->y);
      return false;
    }
    if (next == trigger) return true;
    if (IsExecutor(next->special)) RunExecutor(next, actor);
    current = next;
  }
  CONS_Debug(DBG_ACTIONS, "Warning: the outline of sector %s does not lead back to its trigger line\n",
             sizeu1(static_cast<size_t>(control - sectors)));
  return true;
}

void RunControlSector(line_t *trigger, mobj_t *actor, bool *ended) {
  sector_t *control = trigger->frontsector;
  if (!control) return;
  if (trigger->flags & ML_EFFECT5) {
    for (size_t i = 0; i < control->linecount; i++)
      if (IsExecutor(control->lines[i]->special)) RunExecutor(control->lines[i], actor);
    return;
  }
  if (!RunOutline(trigger, actor)) *ended = true;
}

void ScanTriggers(INT16 tag, mobj_t *actor, sector_t *caller) {
  for (INT32 i = 0; i < numlines; i++) {
    line_t *trigger = &lines[i];
    if (trigger->tag != tag || !IsTrigger(trigger->special) || RunsOnlyFromItsThinker(trigger->special)) continue;
    if (!TriggerPasses(trigger, LiveActivator(actor), caller)) return;
    triplinecaller = caller;
    bool ended = false;
    RunControlSector(trigger, actor, &ended);
    if (ended) return;
    if (FiresOnce(trigger->special)) trigger->special = 0;
  }
}

}  // namespace

void P_LinedefExecute(INT16 tag, mobj_t *actor, sector_t *caller) {
  CONS_Debug(DBG_ACTIONS, "P_LinedefExecute: Executing trigger linedefs of tag %d\n", tag);
  if (executedepth >= MAXEXECUTORNESTING) {
    CONS_Alert(CONS_WARNING, "Linedef executors call each other too deeply; tag %d is not run\n", tag);
    return;
  }
  // The reference keeps a removed activator readable, so that later
  // executors can tell it is gone.
  mobj_t *held = nullptr;
  P_SetTarget(&held, actor);
  executedepth++;
  ScanTriggers(tag, held, caller);
  executedepth--;
  P_SetTarget(&held, nullptr);
}

void P_AddExecutorDelay(line_t *line, mobj_t *actor) {
  if (!line->backsector) {
    // A broken level must not end the game: the executor just does not run.
    CONS_Alert(CONS_WARNING, "P_AddExecutorDelay: Line has no backsector!\n");
    return;
  }
  auto *e = static_cast<executor_t *>(Z_Calloc(sizeof(executor_t), ZT_SPECIALTHINKER, nullptr));
  e->line = line;
  e->timer = (line->backsector->ceilingheight >> 16) + (line->backsector->floorheight >> 16);
  P_SetTarget(&e->caller, actor);
  e->thinker.function = T_ExecutorDelay;
  P_AddThinker(&e->thinker);
}

void T_ExecutorDelay(thinker_t *thinker) {
  auto *e = reinterpret_cast<executor_t *>(thinker);
  if (e->timer-- > 1) return;
  if (e->caller && P_MobjWasRemoved(e->caller)) P_SetTarget(&e->caller, nullptr);
  P_ProcessLineSpecial(e->line, e->caller);
  P_SetTarget(&e->caller, nullptr);
  P_RemoveThinker(&e->thinker);
}
