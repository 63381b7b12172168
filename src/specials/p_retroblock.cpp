// Question blocks.
#include "p_retroblock.h"

#include "info.h"
#include "p_floor.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_precip.h"
#include "p_specsearch.h"
#include "p_specalloc.h"
#include "r_defs.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// At 4 units a tic the block climbs its 32 units in eight tics and needs eight more to come down,
// as long as nothing stops its planes.
constexpr fixed_t BUMPSPEED = 4 * FRACUNIT;
constexpr fixed_t BUMPHEIGHT = 32 * FRACUNIT;
// A monitor whose threshold is this is already a popped box.
constexpr INT32 POPPEDMONITOR = 68;
// Options bit of an emblem placement that holds a token.
constexpr UINT16 EMBLEMTOKEN = 4;

// Both ends count, and the test relies on the order of the mobjtype_t list: a type inserted
// between two bounds used below becomes one that a block never holds.
bool Between(mobjtype_t type, mobjtype_t first, mobjtype_t last) { return type >= first && type <= last; }

// Effects, markers and scenery that a block never holds.
bool NeverHeld(const mobj_t *mo) {
  const mobjtype_t t = mo->type;
  if (t == MT_NULL || t == MT_UNKNOWN || t == MT_JOLT || t == MT_EMERALDSPAWN) return true;
  if (Between(t, MT_GREENORB, MT_SUPERSPARK) || Between(t, MT_RAIN, MT_MEDIUMBUBBLE) || Between(t, MT_SCORE, MT_GOTFLAG2))
    return true;
  if (t == MT_TFOG || t == MT_SEED || t == MT_PARTICLE || t == MT_HOOP || t == MT_HOOPCOLLIDE) return true;
  if (t == MT_ZELKINSCORE || t == MT_GHOST || t == MT_OVERLAY || t == MT_NAMECHECK) return true;
  // A popped box still lying in the block counts as nothing, so the block then reads as empty.
  return (mo->flags & MF_MONITOR) && mo->threshold == POPPEDMONITOR;
}

// Each slot is cleared only if this mover owns it, so another mover's claim survives; the speeds
// are zeroed either way.
void FreeSlots(sector_t *sec, const void *mover) {
  if (sec->floorthinker == mover) sec->floorthinker = nullptr;
  if (sec->ceilingthinker == mover) sec->ceilingthinker = nullptr;
  sec->floorspeed = sec->ceilingspeed = 0;
}

// Claims both plane slots, which makes EV_RetroBlock refuse further hits until T_RetroBlock frees
// them. The thinker reads vars by index: 0 is the tag of the sectors whose drops need new floors,
// 1 the speed, 2 the direction (1 up, -1 down), 3 and 4 the resting floor and ceiling heights.
void StartBump(sector_t *control, const sector_t *sector) {
  auto *bump = P_NewSpecialThinker<levelspecial_t>(T_RetroBlock);
  control->floorthinker = control->ceilingthinker = bump;
  bump->sector = control;
  bump->vars[0] = sector->tag;
  bump->vars[1] = BUMPSPEED;
  bump->vars[2] = 1;
  bump->vars[3] = control->floorheight;
  bump->vars[4] = control->ceilingheight;
  bump->vars[5] = FRACUNIT;
  bump->vars[6] = 1;
}

// An emblem placed to hold a token shows it over the block.
void PopToken(mobj_t *emblem, fixed_t topheight) {
  if (!emblem->spawnpoint || !(emblem->spawnpoint->options & EMBLEMTOKEN)) return;
  mobj_t *token = P_SpawnMobj(emblem->x, emblem->y, topheight, MT_TOKEN);
  if (!token) return;
  P_SetTarget(&emblem->tracer, token);
  P_SetTarget(&token->target, emblem);
  P_SetMobjState(token, static_cast<statenum_t>(token->info->seestate));
}

}  // namespace

mobj_t *SearchRetroNode(msecnode_t *node) {
  mobj_t *kept = nullptr;
  for (; node; node = node->sectornext) {
    mobj_t *mo = node->thing;
    if (!mo || NeverHeld(mo)) continue;
    // Either smaller coordinate is enough to replace the kept thing, so list order matters: (10,
    // 10) followed by (20, 5) keeps the second for its y, while the reverse order keeps (10, 10)
    // for its x.
    if (!kept || mo->x < kept->x || mo->y < kept->y) kept = mo;
  }
  return kept;
}

INT32 EV_RetroBlock(sector_t *control, sector_t *sector, fixed_t topheight, mobj_t *mo) {
  if (control->floorthinker || control->ceilingthinker) return 0;
  mobj_t *thing = SearchRetroNode(control->touching_thinglist);
  if (!thing) {
    S_StartSound(mo, sfx_retro1);
    return 1;
  }
  StartBump(control, sector);
  // The flag and the position are read before the move and the hit, since the test and the return
  // trip at the end need them as they were.
  const bool monitor = thing->flags & MF_MONITOR;
  const fixed_t homex = thing->x, homey = thing->y, homez = thing->z;

  // The block pushes what it holds up through its top.
  P_TeleportMove(thing, sector->soundorg.x, sector->soundorg.y, topheight);
  thing->momz = FixedMul(6 * FRACUNIT, thing->scale);
  if (thing->flags & MF_SHOOTABLE) {
    P_DamageMobj(thing, mo, mo, 1);
  } else if (thing->type == MT_RING || thing->type == MT_COIN) {
    thing->momz = FixedMul(3 * FRACUNIT, thing->scale);
    P_TouchSpecialThing(thing, mo, false);
    S_StartSound(mo, sfx_retro1);
  } else {
    if (thing->type == MT_EMMY) PopToken(thing, topheight);
    S_StartSound(mo, sfx_retro9);
  }
  // A monitor stays in the block for the next hit, unless the hit used it up.
  if (monitor && !P_MobjWasRemoved(thing)) {
    P_TeleportMove(thing, homex, homey, homez);
    thing->momx = thing->momy = 1;
  }
  return 1;
}

void T_RetroBlock(thinker_t *thinker) {
  auto *bump = reinterpret_cast<levelspecial_t *>(thinker);
  sector_t *control = bump->sector;
  INT32 *vars = bump->vars;
  // The target lies 70 units ahead of the present height, well beyond one 4-unit step, so the
  // planes do not reach it; the height tests below decide when to turn and when to stop.
  const INT64 reach = INT64{vars[2]} * 70 * FRACUNIT;
  T_MovePlane(control, vars[1], FixedWrap(control->ceilingheight + reach), false, 1, vars[2]);
  T_MovePlane(control, vars[1], FixedWrap(control->floorheight + reach), false, 0, vars[2]);
  if (INT64{control->ceilingheight} >= INT64{vars[4]} + BUMPHEIGHT) {
    vars[2] = -vars[2];
  } else if (control->ceilingheight <= vars[4]) {
    // Putting back the saved heights removes any overshoot, so repeated hits cannot make the block
    // drift.
    control->floorheight = vars[3];
    control->ceilingheight = vars[4];
    FreeSlots(control, bump);
    P_RemoveThinker(&bump->thinker);
  }
  const INT16 tag = static_cast<INT16>(vars[0]);
  for (INT32 s = P_FindSectorFromTag(tag, -1); s >= 0; s = P_FindSectorFromTag(tag, s))
    P_RecalcPrecipInSector(&sectors[s]);
}

// Uses the same search as a hit does, so the face agrees with what EV_RetroBlock would find. It
// does not remove itself and keeps following the contents.
void T_RetroBlockChecker(thinker_t *thinker) {
  auto *check = reinterpret_cast<levelspecial_t *>(thinker);
  line_t *line = check->sourceline;
  if (!line || line->sidenum[0] == NO_SIDEDEF) return;
  side_t &front = sides[line->sidenum[0]];
  front.midtexture = SearchRetroNode(check->sector->touching_thinglist) ? front.bottomtexture : front.toptexture;
}
