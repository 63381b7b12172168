// The per-tic thinker of every map object: the order of one object's tic,
// handing the middle of it to the rules of its type.
#include "d_player.h"
#include "lua_script.h"
#include "p_boss.h"
#include "p_inter.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_mobjwater.h"
#include "p_playerbody.h"
#include "p_specdetect.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

void DropRemovedReferences(mobj_t *mo) {
  if (mo->target && P_MobjWasRemoved(mo->target)) P_SetTarget(&mo->target, nullptr);
  if (mo->tracer && P_MobjWasRemoved(mo->tracer)) P_SetTarget(&mo->tracer, nullptr);
}

// Any object standing on a triggering 3D floor sets off its executor.
void SectorTrigger(mobj_t *mo) {
  if (!mo->subsector || ((mo->subsector->sector->special >> 4) & 15) != 8) return;
  sector_t *control = P_ThingOnSpecial3DFloor(mo);
  if (control && ((control->special >> 4) & 15) == 1) P_LinedefExecute(control->tag, mo, control);
}

void EaseScale(mobj_t *mo) {
  if (mo->scale == mo->destscale) return;
  enum { NONE, CENTRE, TOP } keep = NONE;
  const fixed_t oldheight = mo->height;
  if (mo->floorz < mo->z && INT64{mo->z} + mo->height < mo->ceilingz && mo->type != MT_BOSSCRAFT_FIRE)
    keep = CENTRE;
  else if (mo->eflags & MFE_VERTICALFLIP)
    keep = TOP;

  const INT64 gap = INT64{mo->scale} - mo->destscale;
  if ((gap < 0 ? -gap : gap) < mo->scalespeed)
    P_SetScale(mo, mo->destscale);
  else if (mo->scale < mo->destscale)
    P_SetScale(mo, WrapAdd(mo->scale, mo->scalespeed));
  else
    P_SetScale(mo, WrapSub(mo->scale, mo->scalespeed));

  const INT64 grown = INT64{mo->height} - oldheight;
  if (keep == CENTRE)
    mo->z = FixedWrap(mo->z - grown / 2);
  else if (keep == TOP)
    mo->z = FixedWrap(mo->z - grown);

  if (mo->scale == mo->destscale && mo->type == MT_BOSSCRAFT_FIRE) {
    mo->destscale = FRACUNIT;
    mo->scalespeed = FRACUNIT / 16;
  }
}

void SetTranslucency(mobj_t *mo, UINT32 level) {
  mo->frame = (mo->frame & ~FF_TRANSMASK) | (level << FF_TRANSSHIFT);
}

// An after-image fades as its fuse runs down and never turns more opaque.
void FadeGhost(mobj_t *mo) {
  if (mo->type != MT_GHOST || mo->fuse <= 0) return;
  const INT32 level = 9 - (mo->fuse >> 1);
  if (static_cast<INT32>((mo->frame & FF_TRANSMASK) >> FF_TRANSSHIFT) < level)
    SetTranslucency(mo, static_cast<UINT32>(level));
}

// Scenery objects; true when the tic ends here.
void SceneryTic(mobj_t *mo) {
  if (LUAh_MobjHook(mo, hook_MobjThinker) || P_MobjWasRemoved(mo)) return;
  switch (P_SceneryTypeRule(mo)) {
    case typerule_t::ENDTIC:
      return;
    case typerule_t::NONE:
      if (mo->fuse && --mo->fuse == 0) {
        if (!LUAh_MobjHook(mo, hook_MobjFuse)) P_RemoveMobj(mo);
        return;
      }
      break;
    case typerule_t::HANDLED:
      break;
  }
  if (P_MobjWasRemoved(mo)) return;
  P_SceneryThinker(mo);
}

// Fire goes out in water; true when the object was killed.
bool FireRule(mobj_t *mo) {
  if (!(mo->flags & MF_FIRE) || mo->type == MT_PUMA || mo->type == MT_FIREBALL) return false;
  if (!(mo->eflags & (MFE_TOUCHWATER | MFE_UNDERWATER))) return false;
  P_KillMobj(mo, nullptr, nullptr);
  return true;
}

// The behaviour of the object's class; true when the tic ends here.
bool ClassBehaviour(mobj_t *mo) {
  const bool pushable = (mo->flags & MF_PUSHABLE) || ((mo->info->flags & MF_PUSHABLE) && mo->fuse);
  if (pushable) {
    P_MobjCheckWater(mo);
    P_PushableThinker(mo);
    if (P_MobjWasRemoved(mo)) return true;
    return FireRule(mo);
  }
  if (!(mo->flags & MF_BOSS)) {
    typerule_t rule;
    if (mo->health < 1) {
      rule = P_DeadTypeRule(mo);
    } else if (mo->type == MT_PLAYER) {
      P_PlayerMobjThinker(mo);
      return true;
    } else if (mo->type == MT_ZELKINDRONE) {
      rule = P_ZelkinDroneRule(mo);
    } else {
      rule = P_LiveTypeRule(mo);
    }
    if (rule == typerule_t::ENDTIC) return true;
    if (rule == typerule_t::NONE && mo->health >= 1) {
      P_MobjCheckWater(mo);
      return FireRule(mo);
    }
    return false;
  }
  const boolean handled = LUAh_MobjHook(mo, hook_BossThinker);
  if (P_MobjWasRemoved(mo)) return true;
  if (!handled) P_BossThinker(mo);
  if (P_MobjWasRemoved(mo)) return true;
  if (mo->flags2 & MF2_BOSSFLEE) P_InstaThrust(mo, mo->angle, FixedMul(12 * FRACUNIT, mo->scale));
  return false;
}

void FireAtTarget(mobj_t *mo) {
  mobj_t *t = mo->target;
  if (mo->state && mo->state->action == A_Boss1Laser) {
    P_CallStateAction(mo, mo->state);
    return;
  }
  if (!(leveltime & 1)) {
    mo->angle = R_PointToAngle2(mo->x, mo->y, t->x, t->y);
    return;
  }
  const INT32 type = mo->extravalue1;
  if (!P_ValidMobjType(type)) return;  // not a type: nothing to fire
  const mobjtype_t mtype = static_cast<mobjtype_t>(type);
  mobj_t *missile;
  if (t->player && t->player->zelkintime) {
    const INT32 oldspeed = mobjinfo[mtype].speed;
    mobjinfo[mtype].speed = FixedMul(60 * FRACUNIT, mo->scale);
    missile = P_SpawnPointMissile(mo, WrapAdd(t->x, t->momx), WrapAdd(t->y, t->momy), WrapAdd(t->z, t->momz), mtype,
                                  mo->x, mo->y, WrapAdd(mo->z, mo->height / 2));
    mobjinfo[mtype].speed = oldspeed;
  } else {
    missile = P_SpawnMissile(mo, t, mtype);
  }
  if (!missile || P_MobjWasRemoved(missile)) return;
  if (mo->flags2 & MF2_SUPERFIRE) missile->flags2 |= MF2_SUPERFIRE;
  if (mo->info->attacksound) S_StartSound(missile, static_cast<sfxenum_t>(mo->info->attacksound));
}

// Deaths by the map; true when the object was killed.
bool MapDeaths(mobj_t *mo) {
  const bool foe = mo->flags & (MF_ENEMY | MF_BOSS);
  if (foe && mo->health && P_CheckDeathPitCollide(mo)) {
    P_KillMobj(mo, nullptr, nullptr);
    return true;
  }
  if (INT64{mo->ceilingz} - mo->floorz < mo->height &&
      ((foe && (mo->flags & MF_SHOOTABLE)) || mo->type == MT_GUARDSHIELD) && !(mo->flags & MF_NOCLIPHEIGHT) &&
      mo->health > 0) {
    P_KillMobj(mo, nullptr, nullptr);
    return true;
  }
  return false;
}

void Animate(mobj_t *mo) {
  if (!mo->player) {
    P_CycleMobjState(mo);
    return;
  }
  if (mo->tics == -1) return;
  mo->tics--;
  if (mo->tics == 0 && mo->state) P_SetPlayerMobjState(mo, mo->state->nextstate);
}

// A tossed weapon panel fades as its fuse runs down.
void FadePanel(mobj_t *mo) {
  switch (mo->type) {
    case MT_BOUNCEPICKUP:
    case MT_RAILPICKUP:
    case MT_AUTOPICKUP:
    case MT_EXPLODEPICKUP:
    case MT_SCATTERPICKUP:
    case MT_GRENADEPICKUP:
      break;
    default:
      return;
  }
  if (mo->health) return;
  // A definition may give the panel a damage below 10: it then has no fade
  // step, and keeps its translucency.
  const INT32 step = mo->info->damage / 10;
  if (step <= 0) return;
  INT32 level = 9 - mo->fuse / step;
  if (level < 1) level = 1;
  SetTranslucency(mo, static_cast<UINT32>(level));
}

// The thinker after th when it is a live object's, or null.
const mobj_t *NextObject(const thinker_t *th) {
  const thinker_t *next = th->next;
  return next && next->function == P_MobjThinker ? reinterpret_cast<const mobj_t *>(next) : nullptr;
}

// The objects that come next in the thinker list are far apart in memory,
// and each one's tic starts with a chain of misses: the object, its
// subsector, its sector, its sector nodes. Asks for them ahead, a step of
// the chain per object, so that each arrives while the objects before it
// think: the object three ahead, the subsector and nodes of the one two
// ahead (asked for one object ago), the sector of the next one. Only
// reads what earlier steps asked for; a prefetch never faults. Inline: a
// function of prefetches alone counts as one without effect, whose calls
// the compiler drops.
[[gnu::always_inline]] inline void PrefetchAhead(const thinker_t *th) {
  const mobj_t *next = NextObject(th);
  if (!next) return;
  if (next->subsector) __builtin_prefetch(next->subsector->sector);
  const mobj_t *second = NextObject(&next->thinker);
  if (!second) return;
  __builtin_prefetch(second->subsector);
  __builtin_prefetch(second->touching_sectorlist);
  const thinker_t *third = second->thinker.next;
  const char *bytes = reinterpret_cast<const char *>(third);
  for (size_t at = 0; at < sizeof(mobj_t); at += 64) __builtin_prefetch(bytes + at);
}

}  // namespace

void P_MobjThinker(thinker_t *thinker) {
  mobj_t *mo = reinterpret_cast<mobj_t *>(thinker);
  PrefetchAhead(thinker);
  if (mo->flags & MF_NOTHINK) return;

  DropRemovedReferences(mo);
  mo->flags2 &= ~MF2_PUSHED;

  SectorTrigger(mo);
  if (P_MobjWasRemoved(mo)) return;

  EaseScale(mo);
  FadeGhost(mo);

  if (mo->flags & MF_SCENERY) {
    SceneryTic(mo);
    return;
  }

  if (!mo->player) {
    if (LUAh_MobjHook(mo, hook_MobjThinker)) return;
  } else if (!mo->player->spectator) {
    LUAh_MobjHook(mo, hook_MobjThinker);
  }
  if (P_MobjWasRemoved(mo)) return;

  if (ClassBehaviour(mo) || P_MobjWasRemoved(mo)) return;

  if ((mo->flags2 & MF2_FIRING) && mo->target && mo->health > 0) {
    FireAtTarget(mo);
    if (P_MobjWasRemoved(mo)) return;
  }

  if (mo->flags & MF_AMBIENT) {
    // The health is the period; a definition that gives 0 or less gets no
    // sound rather than a division by zero.
    if (mo->health > 0 && leveltime % static_cast<tic_t>(mo->health) == 0 && mo->info->seesound)
      S_StartSound(mo, static_cast<sfxenum_t>(mo->info->seesound));
    return;
  }

  if (mo->fuse && --mo->fuse == 0) {
    if (!LUAh_MobjHook(mo, hook_MobjFuse) && !P_MobjWasRemoved(mo)) P_MobjFuseExpired(mo);
    if (P_MobjWasRemoved(mo)) return;
  }

  if (mo->momx || mo->momy || (mo->flags2 & MF2_RAMFLY)) {
    P_XYMovement(mo);
    if (P_MobjWasRemoved(mo)) return;
  }

  const bool resting = (mo->eflags & MFE_VERTICALFLIP) ? INT64{mo->z} + mo->height == mo->ceilingz
                                                        : mo->z == mo->floorz;
  const bool ingoo = (mo->eflags & (MFE_UNDERWATER | MFE_GOOWATER)) == (MFE_UNDERWATER | MFE_GOOWATER);
  if ((mo->eflags & MFE_ONGROUND) && !mo->momz && resting && !ingoo) {
    mo->pmomz = 0;
    mo->eflags &= ~MFE_JUSTHITFLOOR;
  } else {
    if (!P_ZMovement(mo) || P_MobjWasRemoved(mo)) return;
    // A check at its own place refreshes the floor and ceiling it has.
    P_CheckPosition(mo, mo->x, mo->y);
    if (P_MobjWasRemoved(mo)) return;
    mo->floorz = tmfloorz;
    mo->ceilingz = tmceilingz;
  }

  if (!MapDeaths(mo)) Animate(mo);
  if (P_MobjWasRemoved(mo)) return;
  FadePanel(mo);
}
