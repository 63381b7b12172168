// The map object core: creation, removal with a deferred free, the state
// machine and its cycle guard, scaling, the item respawn queue and the spawn
// actions deferred while a level loads.
#include "kdf_maincfg.h"
#include "p_mobj.h"

#include <deque>
#include <vector>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ghost.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_blockmap.h"
#include "p_maputl.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specsetup.h"
#include "p_tick.h"
#include "r_state.h"
#include "s_sound.h"
#include "z_zone.h"

INT32 var1 = 0, var2 = 0;
state_t *astate = nullptr;

mapthing_t *itemrespawnque[ITEMQUESIZE];
tic_t itemrespawntime[ITEMQUESIZE];
size_t iquehead = 0, iquetail = 0;

INT32 nummaprings = 0;

namespace {


// ---- State-cycle tables

// One table per nesting depth of P_SetMobjState. Each call clears the entries
// it set before it returns, so a table is always clean when a call at its
// depth begins, and no call allocates or clears a whole table.
class SeenStateTables {
 public:
  std::vector<INT32> &Enter() {
    if (depth_ == tables_.size()) tables_.emplace_back(NUMSTATES, 0);
    return tables_[depth_++];
  }
  void Leave(std::vector<INT32> &table, INT32 start) {
    depth_--;
    // Entries hold the next state plus one; 0 means unseen.
    for (INT32 s = start; P_StateInTable(s) && table[s] != 0;) {
      const INT32 next = table[s] - 1;
      table[s] = 0;
      s = next;
    }
  }

 private:
  // A deque keeps the outer tables in place while a deeper one is added.
  std::deque<std::vector<INT32>> tables_;
  size_t depth_ = 0;
};

SeenStateTables seenstates;

// Reports a state number outside the table and keeps the object as it is.
bool StateInRange(const mobj_t *mobj, INT64 state) {
  if (P_StateInTable(state)) return true;
  CONS_Alert(CONS_WARNING, "Object type %d asked for state %lld, which does not exist\n", mobj->type,
             static_cast<long long>(state));
  return false;
}

// ---- Spawning

// P_AddThinker starts the count of references afresh; an object that
// children already point at keeps the references they hold.
void AddThinkerKeepingReferences(thinker_t *th) {
  const INT32 refs = th->references;
  P_AddThinker(th);
  th->references = refs;
}

mobj_t *SpawnChild(const mobj_t *parent, fixed_t x, fixed_t y, fixed_t z, INT32 type) {
  if (!P_ValidMobjType(type)) {
    CONS_Alert(CONS_WARNING, "Object type %d names child type %d, which does not exist\n", parent->type, type);
    return nullptr;
  }
  mobj_t *child = P_SpawnMobj(x, y, z, static_cast<mobjtype_t>(type));
  if (!child) return nullptr;
  child->destscale = parent->scale;
  P_SetScale(child, parent->scale);
  return child;
}

void SpikeOrbSetUp(mobj_t *mobj, fixed_t z) {
  mobj_t *last = mobj;
  for (INT32 i = 0; i < mobj->info->painchance; i++) {
    mobj_t *orb = SpawnChild(mobj, mobj->x, mobj->y, z, mobj->info->mass);
    if (!orb) break;
    P_SetTarget(&orb->target, mobj);
    P_SetTarget(&last->tracer, orb);
    last = orb;
  }
}

void SpikeDiscSetUp(mobj_t *mobj, fixed_t z) {
  const INT32 count = mobj->info->damage;
  for (INT32 i = 0; i < count; i++) {
    mobj_t *disc = SpawnChild(mobj, mobj->x, mobj->y, z, mobj->info->painchance);
    if (!disc) break;
    P_SetTarget(&disc->target, mobj);
    disc->movedir = static_cast<INT32>(FixedAngle(
        FixedMul(FixedDiv(FixedWrap(INT64{i} * FRACUNIT), FixedWrap(INT64{count} * FRACUNIT)), 360 * FRACUNIT)));
    disc->threshold = FixedWrap(INT64{disc->radius} + mobj->radius + FixedMul(disc->info->painchance, disc->scale));
    if (disc->state && disc->state->action) {
      // The child's own action runs at once, as any state's action does.
      astate = disc->state;
      var1 = disc->state->var1;
      var2 = disc->state->var2;
      disc->state->action(disc);
    }
  }
}

void MorvaxHelperSetUp(mobj_t *mobj) {
  mobj_t *helper = SpawnChild(mobj, mobj->x, mobj->y, WrapSub(WrapAdd(mobj->z, mobj->height), 16 * FRACUNIT),
                              MT_BLACKMORVAX_HELPER);
  if (helper) P_SetTarget(&helper->target, mobj);
}

void TypeSetUp(mobj_t *mobj, fixed_t z) {
  switch (mobj->type) {
    case MT_FUSEBOT:
      mobj->movedir = 0;
      break;
    case MT_SPIKEORB:
      SpikeOrbSetUp(mobj, z);
      break;
    case MT_SHIELDGUARD: {
      mobj_t *shield = SpawnChild(mobj, mobj->x, mobj->y, z, MT_GUARDSHIELD);
      if (shield) {
        P_SetTarget(&mobj->tracer, shield);
        P_SetTarget(&shield->target, mobj);
      }
      break;
    }
    case MT_SPIKEDISC:
      SpikeDiscSetUp(mobj, z);
      break;
    case MT_BOSSCRAFT2:
      mobj->watertop = mobj->info->speed;
      break;
    case MT_SPIKE:
    case MT_BLACKMORVAX_HELPER:
      mobj->flags2 |= MF2_STANDONME;
      break;
    case MT_BLACKMORVAX:
      MorvaxHelperSetUp(mobj);
      break;
    case MT_DREADNOUGHT_NAPALM_BOMB_LARGE:
      // The bomb only takes its fuse; it has no helper of its own.
      mobj->fuse = mobj->info->mass;
      break;
    case MT_RING:
    case MT_COIN:
    case MT_BLUEBALL:
      nummaprings++;
      break;
    case MT_BLUETEAMRING:
      mobj->color = skincolor_blueteam;
      break;
    case MT_REDTEAMRING:
      mobj->color = skincolor_redteam;
      break;
    case MT_REDRING:
      mobj->color = skincolor_redring;
      break;
    case MT_GOALCAPSULE:
      mobj->extravalue1 = -1;
      mobj->color = skincolor_redteam;
      break;
    case MT_BIRD:
    case MT_BUNNY:
    case MT_MOUSE:
    case MT_CHICKEN:
    case MT_COW:
    case MT_REDBIRD:
      mobj->fuse = P_RandomRange(300, 350);
      break;
    case MT_SMALLBUBBLE:
    case MT_MEDIUMBUBBLE:
    case MT_EXTRALARGEBUBBLE:
      mobj->fuse += 1050;
      break;
    default:
      break;
  }
}

void PlaceVertically(mobj_t *mobj, fixed_t z) {
  const fixed_t discgap = mobj->type == MT_SPIKEDISC ? FixedMul(mobj->info->mass, mobj->scale) : 0;
  if (z == ONFLOORZ) {
    mobj->z = WrapAdd(mobj->floorz, discgap);
    if (mobj->z == mobj->floorz) mobj->eflags |= MFE_ONGROUND;
  } else if (z == ONCEILINGZ) {
    mobj->z = WrapSub(WrapSub(mobj->ceilingz, mobj->height), discgap);
  } else {
    mobj->z = z;
  }
}

// ---- Deferred spawn actions

struct actioncache_t {
  actioncache_t *next, *prev;
  mobj_t *mobj;
  INT32 statenum;
};

actioncache_t actioncachehead = {&actioncachehead, &actioncachehead, nullptr, 0};

}  // namespace

// ---------------------------------------------------------------------------


INT32 P_MobjFlip(const mobj_t *mobj) { return (mobj && (mobj->eflags & MFE_VERTICALFLIP)) ? -1 : 1; }

void P_SetScale(mobj_t *mobj, fixed_t newscale) {
  if (!mobj) return;
  const fixed_t oldscale = mobj->scale;
  mobj->scale = newscale;
  mobj->radius = FixedMul(mobj->info->radius, newscale);
  mobj->height = FixedMul(mobj->info->height, newscale);
  P_BlockOrderMoved(mobj);
  if (player_t *player = mobj->player) {
    G_GhostAddScale(newscale);
    player->viewheight = FixedMul(FixedDiv(player->viewheight, oldscale), newscale);
  }
}

mobj_t *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type) {
  if (!P_MobjTypeInTable(type)) {
    CONS_Alert(CONS_WARNING, "P_SpawnMobj: object type %d does not exist\n", static_cast<INT32>(type));
    return nullptr;
  }
  mobjinfo_t *info = &mobjinfo[type];
  if (!P_StateInTable(info->spawnstate)) {
    CONS_Alert(CONS_WARNING, "P_SpawnMobj: object type %d has spawn state %d, which does not exist\n",
               static_cast<INT32>(type), info->spawnstate);
    return nullptr;
  }

  auto *mobj = static_cast<mobj_t *>(Z_CallocAlign(sizeof(mobj_t), ZT_LEVEL, nullptr, MOBJ_ALIGNBITS));
  mobj->thinker.function = P_MobjThinker;
  mobj->type = type;
  mobj->info = info;
  mobj->x = x;
  mobj->y = y;
  mobj->radius = info->radius;
  mobj->height = info->height;
  mobj->flags = info->flags;
  mobj->health = info->spawnhealth;
  mobj->reactiontime = info->reactiontime;
  mobj->lastlook = -1;

  state_t *st = &states[info->spawnstate];
  P_EnterStateRow(mobj, st);

  mobj->friction = ORIG_FRICTION;
  mobj->movefactor = ORIG_FRICTION_FACTOR;
  mobj->scale = mobj->destscale = FRACUNIT;
  mobj->scalespeed = DEFAULT_SCALESPEED;
  if ((maptol & TOL_RFT3) && type != MT_BLACKMORVAX) mobj->destscale = FRACUNIT / 2;

  P_SetThingPosition(mobj);
  P_SetScale(mobj, mobj->scale);

  const sector_t *sec = mobj->subsector->sector;
  mobj->floorz = sec->floorheight;
  mobj->ceilingz = sec->ceilingheight;
  mobj->watertop = INT32_MAX;
  PlaceVertically(mobj, z);

  if (!LUAh_MobjHook(mobj, hook_MobjSpawn)) TypeSetUp(mobj, z);

  if (!(mobj->flags & MF_NOTHINK)) AddThinkerKeepingReferences(&mobj->thinker);

  if (st->action && (mobj->flags & MF_RUNSPAWNFUNC)) {
    if (levelloading) {
      P_AddCachedAction(mobj, info->spawnstate);
    } else {
      P_CallStateAction(mobj, st);
      if (P_MobjWasRemoved(mobj)) return nullptr;
    }
  }

  if (CheckForReverseGravity && !(mobj->flags & MF_NOBLOCKMAP)) P_CheckGravity(mobj, false);
  return mobj;
}

namespace {

void QueueForRespawn(const mobj_t *mobj) {
  if (!mobj->spawnpoint || (mobj->flags2 & MF2_DONTRESPAWN)) return;
  switch (mobj->type) {
    case MT_RING:
    case MT_COIN:
    case MT_BLUEBALL:
    case MT_REDTEAMRING:
    case MT_BLUETEAMRING:
      break;
    default:
      if (!P_WeaponOrPanel(mobj->type)) return;
  }
  itemrespawnque[iquehead] = mobj->spawnpoint;
  itemrespawntime[iquehead] = leveltime;
  iquehead = (iquehead + 1) & (ITEMQUESIZE - 1);
  // A full queue drops its oldest entry.
  if (iquehead == iquetail) iquetail = (iquetail + 1) & (ITEMQUESIZE - 1);
}

// Takes an overlay out of the overlay list (not when it is the list's head:
// the list is emptied at the end of the tic anyway).
void UnlinkOverlay(mobj_t *mobj) {
  for (mobj_t *mo = overlaycap; mo; mo = mo->hnext) {
    if (mo->hnext != mobj) continue;
    P_SetTarget(&mo->hnext, mobj->hnext);
    P_SetTarget(&mobj->hnext, nullptr);
    break;
  }
}

void UnlinkFromLevel(mobj_t *mobj) {
  P_UnsetThingPosition(mobj);
  // Also when it was given MF_NOBLOCKMAP while linked: its cell must not
  // keep it once it is freed.
  P_UnlinkFromBlockmap(mobj);
  if (sector_list) {
    P_DelSeclist(sector_list);
    sector_list = nullptr;
  }
}

// An object can sound on several channels at once (a pop and a death cry);
// each channel keeps a pointer to it, read every frame to place the sound,
// so none may outlive the object.
void StopAllSoundsOf(mobj_t *mobj) {
  while (S_OriginPlaying(mobj)) S_StopSound(mobj);
}

}  // namespace

void P_RemoveMobj(mobj_t *mobj) {
  if (P_MobjWasRemoved(mobj)) return;

  // While the hook runs the object counts as removed, so the hook cannot
  // remove it a second time.
  mobj->thinker.function = P_RemoveThinkerDelayed;
  ++mobjsbeingremoved;
  LUAh_MobjHook(mobj, hook_MobjRemoved);
  --mobjsbeingremoved;
  mobj->thinker.function = P_MobjThinker;

  QueueForRespawn(mobj);
  if (mobj->type == MT_OVERLAY) UnlinkOverlay(mobj);

  mobj->health = 0;
  UnlinkFromLevel(mobj);
  mobj->flags |= MF_NOSECTOR | MF_NOBLOCKMAP;
  mobj->subsector = nullptr;
  mobj->state = nullptr;
  // A player whose body goes lets go of it: the body is freed once nothing
  // counts it, and the player must not read it after that.
  if (mobj->player && mobj->player->mo == mobj) mobj->player->mo = nullptr;
  mobj->player = nullptr;
  StopAllSoundsOf(mobj);

  P_SetTarget(&mobj->tracer, nullptr);
  P_SetTarget(&mobj->target, nullptr);
  // The map thing's link back is not counted: it must not outlive the object.
  if (mobj->spawnpoint && mobj->spawnpoint->mobj == mobj) mobj->spawnpoint->mobj = nullptr;

  if ((mobj->flags & MF_NOTHINK) && !mobj->thinker.prev) {
    if (mobj->thinker.references == 0 && !mobjhold_t::Holds(mobj)) {
      Z_Free(mobj);
      return;
    }
    // Someone still points at it: put it in the ring so that the deferred
    // free finds it once the last reference is gone.
    mobj->flags &= ~MF_NOTHINK;
    AddThinkerKeepingReferences(&mobj->thinker);
  }
  P_RemoveThinker(&mobj->thinker);
}

void P_RemoveSavegameMobj(mobj_t *mobj) {
  UnlinkFromLevel(mobj);
  if (mobj->touching_sectorlist) {
    P_DelSeclist(mobj->touching_sectorlist);
    mobj->touching_sectorlist = nullptr;
  }
  StopAllSoundsOf(mobj);
  P_RemoveThinker(&mobj->thinker);
}

// ---------------------------------------------------------------------------
// The state machine

boolean P_SetMobjState(mobj_t *mobj, statenum_t state) {
  if (!StateInRange(mobj, state)) return !P_MobjWasRemoved(mobj);
  std::vector<INT32> &seen = seenstates.Enter();
  const INT32 start = state;
  boolean alive = true;
  for (;;) {
    if (state == S_NULL) {
      P_RemoveMobj(mobj);
      alive = false;
      break;
    }
    state_t *st = &states[state];
    P_EnterStateRow(mobj, st);
    if (st->action) {
      P_CallStateAction(mobj, st);
      if (P_MobjWasRemoved(mobj)) {
        alive = false;
        break;
      }
    }
    seen[state] = st->nextstate + 1;
    if (mobj->tics != 0) break;
    const INT32 next = st->nextstate;
    if (!StateInRange(mobj, next)) break;
    if (seen[next] != 0) {
      CONS_Alert(CONS_WARNING, "State cycle detected, exiting.\n");
      break;
    }
    state = static_cast<statenum_t>(next);
  }
  seenstates.Leave(seen, start);
  return alive;
}

boolean P_SetMobjStateNF(mobj_t *mobj, statenum_t state) {
  if (state == S_NULL) {
    P_RemoveMobj(mobj);
    return false;
  }
  if (!StateInRange(mobj, state)) return true;
  P_EnterStateRow(mobj, &states[state]);
  return true;
}

void P_CycleMobjState(mobj_t *mobj) {
  if (mobj->tics == -1) return;
  mobj->tics--;
  if (mobj->tics == 0 && mobj->state) P_SetMobjState(mobj, mobj->state->nextstate);
}

// ---------------------------------------------------------------------------
// Deferred spawn actions

void P_InitCachedActions() { actioncachehead.prev = actioncachehead.next = &actioncachehead; }

void P_AddCachedAction(mobj_t *mobj, INT32 statenum) {
  auto *node = static_cast<actioncache_t *>(Z_Calloc(sizeof(actioncache_t), ZT_LEVEL, nullptr));
  // Counted, so that an object removed before the list runs stays readable.
  P_SetTarget(&node->mobj, mobj);
  node->statenum = statenum;
  node->next = &actioncachehead;
  node->prev = actioncachehead.prev;
  actioncachehead.prev->next = node;
  actioncachehead.prev = node;
}

void P_RunCachedActions() {
  for (actioncache_t *node = actioncachehead.next; node != &actioncachehead;) {
    actioncache_t *next = node->next;
    if (P_StateInTable(node->statenum)) {
      state_t *st = &states[node->statenum];
      if (st->action && node->mobj && !P_MobjWasRemoved(node->mobj)) P_CallStateAction(node->mobj, st);
    }
    P_SetTarget(&node->mobj, nullptr);
    Z_Free(node);
    node = next;
  }
  // The nodes are gone; a second run must not walk them again.
  P_InitCachedActions();
}
