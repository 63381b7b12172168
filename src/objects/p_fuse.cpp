// What an object does when its fuse runs out (monitors come back, flags
// return to base, spikes cycle), and the flight-mode drone that marks the
// end of a mare and carries its goal post.
#include <array>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "m_random.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// Decides what happens to an object when its fuse ends, and drives the flight-mode drone.
// P_MobjFuseExpired sorts by type: some objects change state, flags and monitors are replaced by a
// fresh spawn before the old object is removed, and types without a case of their own go to their
// xdeathstate. P_ZelkinDroneRule picks the idle or the sparkling behaviour from the drone's
// current state; both keep the goal post in the drone's target and find the flying player through
// its tracer. A state change can remove the object, hence the checks that follow.
struct weight_t {
  mobjtype_t type;
  INT32 normal, strong;
};

// The random monitor's odds, in draw order.
constexpr weight_t MONITOR_WEIGHTS[] = {
    {MT_SNEAKERTV, 10, 0}, {MT_INV, 0, 2},   {MT_WHITETV, 8, 3},   {MT_GREENTV, 8, 3},
    {MT_YELLOWTV, 0, 2},   {MT_BLUETV, 3, 3}, {MT_BLACKTV, 0, 2},   {MT_MIXUPBOX, 1, 0},
    {MT_RECYCLETV, 1, 0},  {MT_PRUP, 1, 1},
};

// Writes each type as many times as its weight, so a uniform draw from the list follows the odds.
// N must equal the column's sum, 32 for normal and 16 for strong: a larger N would leave zero
// entries at the end, and a smaller one would write past the array and fail to compile.
template <size_t N>
constexpr std::array<mobjtype_t, N> ExpandWeights(bool strong) {
  std::array<mobjtype_t, N> list{};
  size_t n = 0;
  for (const weight_t &w : MONITOR_WEIGHTS)
    for (INT32 k = 0; k < (strong ? w.strong : w.normal); ++k) list[n++] = w.type;
  return list;
}

constexpr auto NORMAL_BOXES = ExpandWeights<32>(false);
constexpr auto STRONG_BOXES = ExpandWeights<16>(true);

bool IsRespawningMonitor(mobjtype_t type) {
  // This test relies on the order of the type enumeration: a type inserted between these two would
  // start to respawn as well.
  if (type >= MT_SUPERRINGBOX && type <= MT_GREENTV) return true;
  switch (type) {
    case MT_MORVAXBOX: case MT_MIXUPBOX: case MT_RECYCLETV: case MT_QUESTIONBOX: case MT_GRAVITYBOX:
    case MT_SCORETVSMALL: case MT_SCORETVLARGE:
      return true;
    default:
      return false;
  }
}

void RespawnMonitor(mobj_t *mobj) {
  // A question box comes back as itself even when it carries the flags that ask for a random type.
  const bool same = (!(mobj->flags & MF_AMBUSH) && !(mobj->flags2 & MF2_STRONGBOX)) || mobj->type == MT_QUESTIONBOX;
  if (same) {
    if (mobj_t *fresh = P_SpawnMobj(mobj->x, mobj->y, mobj->z, mobj->type)) fresh->flags2 = mobj->flags2;
    return;
  }
  const bool strong = mobj->flags2 & MF2_STRONGBOX;
  // Index 0 to 9 of the normal list is MT_SNEAKERTV, a chance of 10 in 32. The strong list wins
  // when both flags are set.
  const mobjtype_t type = strong ? STRONG_BOXES[P_RandomKey(STRONG_BOXES.size())]
                                 : NORMAL_BOXES[P_RandomKey(NORMAL_BOXES.size())];
  if (mobj_t *fresh = P_SpawnMobj(mobj->x, mobj->y, mobj->z, type)) {
    // Carrying the flag over makes the replacement draw a random type again when its own fuse
    // ends.
    fresh->flags |= mobj->flags & MF_AMBUSH;
    fresh->flags2 = mobj->flags2;
  }
}

// A new flag of the same colour at its map thing; the old one is removed by
// the caller.
void ReturnFlag(mobj_t *flag) {
  mapthing_t *mt = flag->spawnpoint;
  if (!mt) return;
  const bool red = flag->type == MT_REDFLAG;
  // The shift is done unsigned because map coordinates can be negative.
  const fixed_t x = static_cast<fixed_t>(static_cast<UINT32>(mt->x) << FRACBITS);
  const fixed_t y = static_cast<fixed_t>(static_cast<UINT32>(mt->y) << FRACBITS);
  const sector_t *sec = R_PointInSubsector(x, y)->sector;
  // The height offset of the thing's options: the record's z field holds the
  // height the flag was first placed at (or the floor and ceiling markers
  // 0 and 32767), which added to the floor again would misplace it.
  const INT64 lift = INT64{mt->options >> ZSHIFT} * FRACUNIT;
  // A flipped flag is measured down from the ceiling by its own height as well: ceiling 256,
  // height 64 and lift 16 put its bottom at 176.
  const fixed_t z = (mt->options & MTF_OBJECTFLIP)
                        ? FixedWrap(INT64{sec->ceilingheight} - mobjinfo[flag->type].height - lift)
                        : FixedWrap(INT64{sec->floorheight} + lift);
  mobj_t *fresh = P_SpawnMobj(x, y, z, flag->type);
  if (fresh) fresh->spawnpoint = mt;

  if (!(flag->flags2 & MF2_JUSTATTACKED))
    CONS_Printf(red ? "The red flag has returned to base.\n" : "The blue flag has returned to base.\n");
  // Only a console whose player is on the flag's own team hears the sound.
  if (consoleplayer >= 0 && consoleplayer < MAXPLAYERS && players[consoleplayer].ctfteam == (red ? 1 : 2))
    S_StartSound(nullptr, sfx_hoop1);
  // Assigned even when the spawn gave null, so the global does not keep pointing at the flag about
  // to be removed.
  P_SetTarget(red ? &redflag : &blueflag, fresh);
}

bool AnyPlayerInBonus() {
  for (INT32 i = 0; i < MAXPLAYERS; ++i)
    if (playeringame[i] && players[i].bonustime) return true;
  return false;
}

void RemoveGoalPost(mobj_t *drone) {
  if (!drone->target) return;
  CONS_Debug(DBG_GAMELOGIC, "Removing goal post\n");
  P_RemoveMobj(drone->target);
  // An empty target is what lets SparklingDrone spawn a new post later.
  P_SetTarget(&drone->target, nullptr);
}

void StartSparkling(mobj_t *drone) {
  P_SetMobjState(drone, S_ZELKINDRONE_SPARKLING1);
  // Gravity is off while sparkling because SparklingDrone sets the height itself on each call;
  // StopSparkling turns it back on for the idle bounce.
  if (!P_MobjWasRemoved(drone)) drone->flags |= MF_NOGRAVITY;
}

void StopSparkling(mobj_t *drone) {
  P_SetMobjState(drone, S_ZELKINDRONE1);
  if (!P_MobjWasRemoved(drone)) drone->flags &= ~MF_NOGRAVITY;
}

player_t *FlyingPlayer(const mobj_t *drone) { return drone->tracer ? drone->tracer->player : nullptr; }

void IdleDrone(mobj_t *drone) {
  if (!G_IsSpecialStage(gamemap)) {
    if (player_t *p = FlyingPlayer(drone)) {
      RemoveGoalPost(drone);
      if (!(p->pflags & PF_ZELKINMODE))
        drone->flags2 &= ~MF2_DONTDRAW;
      else if (!p->bonustime)
        drone->flags2 |= MF2_DONTDRAW;
      else
        StartSparkling(drone);
    }
  } else if (AnyPlayerInBonus()) {
    // In a special stage bonus time of any player starts the sparkling, not just that of the
    // player the drone tracks.
    StartSparkling(drone);
  } else {
    RemoveGoalPost(drone);
    drone->flags2 |= MF2_DONTDRAW;
  }
  if (P_MobjWasRemoved(drone)) return;

  drone->angle += 119304647;  // 10 degrees a tic
  // Thrown up whenever it reaches the floor, the idle drone keeps bouncing under gravity.
  if (drone->z <= drone->floorz) drone->momz = 5 * FRACUNIT;
}

void SparklingDrone(mobj_t *drone) {
  drone->flags2 &= ~MF2_DONTDRAW;
  drone->angle = 0;
  // A drone made without a map thing floats at its own height above the floor.
  const INT32 units = drone->spawnpoint ? drone->spawnpoint->options >> ZSHIFT : 0;
  drone->z = FixedWrap(INT64{drone->floorz} + drone->height + INT64{units} * FRACUNIT);

  // The target doubles as the record that a post exists, so repeated calls do not spawn a second
  // one.
  if (!drone->target) {
    mobj_t *goal = P_SpawnMobj(drone->x, drone->y, FixedWrap(INT64{drone->z} + FRACUNIT), MT_ZELKINGOAL);
    CONS_Debug(DBG_GAMELOGIC, "Adding goal post\n");
    if (goal) {
      goal->angle = drone->angle;
      P_SetTarget(&drone->target, goal);
    }
  }

  if (!G_IsSpecialStage(gamemap)) {
    player_t *p = FlyingPlayer(drone);
    if (!p) return;
    if (!(p->pflags & PF_ZELKINMODE)) {
      StopSparkling(drone);
      if (!P_MobjWasRemoved(drone)) drone->flags2 &= ~MF2_DONTDRAW;
    } else if (!p->bonustime) {
      StopSparkling(drone);
    }
  } else if (!AnyPlayerInBonus()) {
    StopSparkling(drone);
  }
}

}  // namespace

void P_MobjFuseExpired(mobj_t *mobj) {
  switch (mobj->type) {
    case MT_DREADNOUGHT_NAPALM_BOMB_LARGE:
    case MT_THROWNGRENADE:
      P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->deathstate));
      return;
    case ZA_REDERIRIRU_ZAVURE:
    case MT_CHAOSSPAWNER:
      return;  // they use the fuse as a timer of their own
    case MT_REDFLAG:
    case MT_BLUEFLAG:
      // ReturnFlag reads the old flag's map thing, type and flags, so the removal has to come
      // after it.
      ReturnFlag(mobj);
      P_RemoveMobj(mobj);
      return;
    case MT_SPIKE:
      P_SetMobjState(mobj, static_cast<statenum_t>(mobj->state->nextstate));
      if (P_MobjWasRemoved(mobj)) return;
      // Restarts the cycle; the map thing's angle serves as extra delay, so speed 64 and angle 30
      // give 94 tics.
      mobj->fuse = mobj->info->speed + (mobj->spawnpoint ? mobj->spawnpoint->angle : 0);
      return;
    case MT_ZELKINSCORE:
      P_RemoveMobj(mobj);
      return;
    default:
      break;
  }
  if (IsRespawningMonitor(mobj->type)) {
    RespawnMonitor(mobj);
    P_RemoveMobj(mobj);
    return;
  }
  P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->xdeathstate));
}

typerule_t P_ZelkinDroneRule(mobj_t *mobj) {
  // The comparison needs the sparkling states to stay contiguous in the state table. It is made
  // once up front, so a state changed by the handler selects the other one only on the next call.
  const bool sparkling = mobj->state >= &states[S_ZELKINDRONE_SPARKLING1] &&
                         mobj->state <= &states[S_ZELKINDRONE_SPARKLING16];
  if (sparkling)
    SparklingDrone(mobj);
  else
    IdleDrone(mobj);
  return P_MobjWasRemoved(mobj) ? typerule_t::ENDTIC : typerule_t::HANDLED;
}
