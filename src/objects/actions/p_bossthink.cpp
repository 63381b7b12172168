// Boss thinkers: the generic boss and the first four bosses and the last
// boss, run every tic in place of the per-type rules.
#include <algorithm>
#include <array>
#include <utility>

#include "console.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "m_random.h"
#include "p_boss.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_lights.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjthink.h"
#include "p_shields.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"

// ---------------------------------------------------------------------------
// Shared helpers


void P_BossRetarget(mobj_t *mo) {
  // The greeting is chosen before the search and played just when P_BossTargetPlayer reports
  // success; P_ActionSound drops an invalid sound number.
  const INT32 greeting = mo->health < 1 ? mo->info->mass : mo->info->seesound;
  if (P_BossTargetPlayer(mo, false)) P_ActionSound(mo, greeting);
}

fixed_t P_BossDist2D(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(BossSub(b->x, a->x), BossSub(b->y, a->y));
}

// ---------------------------------------------------------------------------
// State rows changed during play

namespace {

// Holds the row's nextstate alone, so a change to another field of a row would not be undone by
// the restore.
struct savedrow_t {
  statenum_t state;
  statenum_t nextstate;
};
// Few rows are ever changed; a small table keeps the originals.
std::array<savedrow_t, 8> savedrows;
size_t numsavedrows = 0;

}  // namespace

// Must run before the row is written, since it copies the current nextstate. A row already noted
// is left as it is, which keeps the original value when the same attack repeats.
void P_NoteBossStateRow(statenum_t state) {
  for (size_t i = 0; i < numsavedrows; ++i)
    if (savedrows[i].state == state) return;
  // With eight rows noted a further one is not recorded, so it would keep its changed nextstate;
  // enlarge the array if more rows are to be changed.
  if (numsavedrows == savedrows.size()) return;
  savedrows[numsavedrows++] = {state, states[state].nextstate};
}

// Clearing the count lets the next level note the same rows afresh. With nothing noted this does
// nothing.
void P_RestoreBossStateRows() {
  for (size_t i = 0; i < numsavedrows; ++i) states[savedrows[i].state].nextstate = savedrows[i].nextstate;
  numsavedrows = 0;
}

namespace {

bool HasShootableTarget(const mobj_t *mo) { return mo->target && (mo->target->flags & MF_SHOOTABLE); }

statenum_t Info(INT32 state) { return static_cast<statenum_t>(state); }

// Turns a boss toward its target in its attack states.
void FaceInAttack(mobj_t *mo) {
  // The target must not be null here. The melee state tracks the target at any health, while in
  // pinch the missile state keeps the angle it started with.
  if (P_InState(mo, mo->info->meleestate) || (P_InState(mo, mo->info->missilestate) && !P_BossInPinch(mo)))
    mo->angle = R_PointToAngle2(mo->x, mo->y, mo->target->x, mo->target->y);
}

// True until the countdown has taken a tic off the row's duration, which lets the thinker run
// one-time work on entering a row.
bool FirstTic(const mobj_t *mo) { return mo->tics == mo->state->tics; }

// A live, playing body: in game, not a spectator, with a live object.
mobj_t *PlayingBody(INT32 slot, bool skipbots) {
  if (!playeringame[slot]) return nullptr;
  const player_t &p = players[slot];
  if (p.spectator || (skipbots && p.bot)) return nullptr;
  mobj_t *mo = p.mo;
  if (!mo || P_MobjWasRemoved(mo) || mo->health <= 0) return nullptr;
  return mo;
}

// Boss3Shoot and Boss3Shock ask with bots skipped, so a bot alone in the water neither stops the
// shooting nor prolongs the shocks.
bool AnyoneUnderwater(bool skipbots) {
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    const mobj_t *mo = PlayingBody(i, skipbots);
    if (mo && (mo->eflags & MFE_UNDERWATER)) return true;
  }
  return false;
}

}  // namespace

mobj_t *P_FindBossWaypoint(bosswaypointkey_e key, INT32 number) {
  mobj_t *found = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type != MT_BOSS3WAYPOINT || !mo->spawnpoint) return true;
    // The option key keeps three bits, giving 0 to 7: options of 13 yield 5. Waypoints without a
    // map thing were skipped above, so the pointer is good to read.
    const INT32 n = key == BWP_ANGLE ? mo->spawnpoint->angle : (mo->spawnpoint->options & 7);
    if (n == number) found = mo;
    return !found;
  });
  return found;
}

// ---------------------------------------------------------------------------
// Generic boss and the first boss

void P_GenericBossThinker(mobj_t *mobj) {
  if (mobj->flags2 & MF2_RAMFLY) P_SpawnGhostMobj(mobj);
  // Drops the flag on the last tic of whichever row leads back to the spawn state, before that
  // state begins.
  if (mobj->state->nextstate == mobj->info->spawnstate && mobj->tics == 1) mobj->flags2 &= ~MF2_FRET;
  if (!HasShootableTarget(mobj)) {
    P_BossRetarget(mobj);
    return;
  }
  FaceInAttack(mobj);
}

void P_Boss1Thinker(mobj_t *mobj) {
  if (P_BossInPinch(mobj) && mobj->health > 0 && (leveltime & 1)) P_SpawnMobj(mobj->x, mobj->y, mobj->z, MT_SMOKE);
  if (mobj->flags2 & MF2_RAMFLY) P_SpawnGhostMobj(mobj);
  // Coming back to the spawn state with MF2_FRET still set ends a ram: both flags go and the boss
  // stops dead.
  if ((mobj->flags2 & MF2_FRET) && P_InState(mobj, mobj->info->spawnstate)) {
    mobj->flags2 &= ~(MF2_FRET | MF2_RAMFLY);
    mobj->momx = mobj->momy = mobj->momz = 0;
  }
  // Tried again on each tic that finds no tracer. Actions read their parameter from the global
  // var1, so it is set right before the call, and the action may remove the boss.
  if (!mobj->tracer) {
    var1 = 0;
    A_BossJetFume(mobj);
    if (P_MobjWasRemoved(mobj)) return;
  }

  mobj_t *target = mobj->target;
  if (!target) {
    P_BossRetarget(mobj);
    return;
  }
  if (!(target->flags & MF_SHOOTABLE)) {
    // The boss flies at its own aim marker while the marker lasts.
    if (!(target->type == MT_BOSSCRAFT_TARGET && target->health)) P_BossRetarget(mobj);
    // Without a shootable target the tic ends here, so neither the damping nor the facing below
    // applies while it flies at its marker.
    return;
  }
  // 0xE000 is 0.875 in fixed point, so vertical speed fades by an eighth a tic: 8 units become 7,
  // then 6.125. A ramming boss is left out so that its dive keeps its speed.
  if (!P_InState(mobj, mobj->info->spawnstate) && mobj->health > 0 && (mobj->flags & MF_FLOAT) &&
      !(mobj->flags2 & MF2_RAMFLY))
    mobj->momz = FixedMul(mobj->momz, 0xE000);
  FaceInAttack(mobj);
}

// ---------------------------------------------------------------------------
// The pogo boss

void P_Boss2Thinker(mobj_t *mobj) {
  // movecount is how long MF2_FRET lasts: the flag is cleared on every tic that finds or brings
  // the count to zero, so whoever sets the flag must set a count too.
  if (mobj->movecount) mobj->movecount--;
  if (!mobj->movecount) mobj->flags2 &= ~MF2_FRET;

  if (!mobj->tracer) {
    var1 = 0;
    A_BossJetFume(mobj);
    if (P_MobjWasRemoved(mobj)) return;
  }

  const bool pinch = P_BossInPinch(mobj);
  if (pinch && !HasShootableTarget(mobj)) {
    P_BossRetarget(mobj);
    return;
  }

  if (P_InState(mobj, mobj->info->spawnstate) && !pinch) {
    A_Boss2Chase(mobj);
    return;
  }
  if (mobj->health <= 0) return;
  // This boss's missilestate holds an object type, not a state, so it is range-checked before
  // indexing mobjinfo. In that type's pain or raise state the pogo is held off; an invalid type
  // skips the test.
  const INT32 pogotype = mobj->info->missilestate;
  if (P_ValidMobjType(pogotype)) {
    const mobjinfo_t &pogo = mobjinfo[pogotype];
    if (P_InState(mobj, pogo.painstate) || P_InState(mobj, pogo.raisestate)) return;
  }
  // Cleared before the pogo action so that gravity pulls the boss down between bounces.
  mobj->flags &= ~MF_NOGRAVITY;
  A_Boss2Pogo(mobj);
  if (P_MobjWasRemoved(mobj)) return;
  P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
}

// ---------------------------------------------------------------------------
// The waypoint boss

namespace {

// Snaps the boss onto the waypoint and picks what comes next through threshold, reactiontime and
// movecount. The thing is unlinked before its position changes and linked again after, as the
// sector and block lists depend on x and y.
void Boss3Arrive(mobj_t *mobj, mobj_t *waypoint) {
  P_UnsetThingPosition(mobj);
  mobj->momx = mobj->momy = mobj->momz = 0;
  mobj->x = waypoint->x;
  mobj->y = waypoint->y;
  mobj->z = waypoint->z;
  P_SetThingPosition(mobj);

  const bool atzero = mobj->threshold == 0;
  if (atzero) {
    // Waypoint 0 is where the shock happens: a count of 1 makes the next tic run Boss3Shock, which
    // brings it to zero and fires at once. movedir 0 ends the double speed.
    mobj->reactiontime = 1;
    mobj->movedir = 0;
    if (mobj->health <= 0) {
      mobj->flags |= MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT;
      // A defeated boss has finished its path; -1 tells P_Boss3Thinker to stop travelling and send
      // it straight up, through anything in its way.
      mobj->threshold = -1;
      return;
    }
  }
  const mapthing_t *mt = waypoint->spawnpoint;
  if (!mt) {
    CONS_Debug(DBG_ACTIONS, "Error: Boss 3 waypoint has no spawnpoint associated with it.\n");
    return;
  }
  // From waypoint 0 one of the five paths is drawn; elsewhere the waypoint's extrainfo names the
  // next one.
  mobj->threshold = atzero ? P_RandomRange(1, 5) : mt->extrainfo;
  // A nonzero movecount switches the thinker from Boss3Travel to Boss3Shoot. One more than health
  // is stored because Boss3Shoot decrements before testing.
  if (mt->options & MTF_AMBUSH) mobj->movecount = mobj->health + 1;
}

void Boss3Travel(mobj_t *mobj) {
  // While travelling, target holds the waypoint instead of a player; Boss3Shoot picks a player
  // again.
  P_SetTarget(&mobj->target, nullptr);
  if (mobj->health > 0 && !(mobj->flags2 & MF2_FRET) && !P_InState(mobj, mobj->info->spawnstate)) {
    if (!P_SetMobjState(mobj, Info(mobj->info->spawnstate))) return;
  }

  mobj_t *waypoint = P_FindBossWaypoint(BWP_ANGLE, mobj->threshold);
  if (!waypoint) {
    CONS_Debug(DBG_ACTIONS, "Error: Boss 3 was unable to find specified waypoint: %d\n", mobj->threshold);
    return;
  }
  P_SetTarget(&mobj->target, waypoint);

  const fixed_t dx = BossSub(waypoint->x, mobj->x), dy = BossSub(waypoint->y, mobj->y),
                dz = BossSub(waypoint->z, mobj->z);
  fixed_t dist = P_AproxDistance(P_AproxDistance(dx, dy), dz);
  // Already on the waypoint the distance is 0, which must not reach FixedDiv. With 1 instead, the
  // momentum is 0, both whole-unit distances below are 0, and the boss arrives.
  if (dist < 1) dist = 1;
  fixed_t speed = mobj->info->speed;
  // movedir is set to 1 by the thinker while MF2_FRET is on and stays until waypoint 0, so a hit
  // boss flees at double speed the whole way.
  if (mobj->movedir || P_BossInPinch(mobj)) speed = FixedWrap(INT64{speed} * 2);
  mobj->momx = FixedMul(FixedDiv(dx, dist), speed);
  mobj->momy = FixedMul(FixedDiv(dy, dist), speed);
  mobj->momz = FixedMul(FixedDiv(dz, dist), speed);
  if (mobj->momx || mobj->momy) mobj->angle = R_PointToAngle2(0, 0, mobj->momx, mobj->momy);

  // Arrival is when this tic's move would bring the boss no nearer. Along one axis at speed 10
  // with 8 units left it would overshoot to 2, so it flies on; next tic, 2 left would become 8, so
  // it snaps to the waypoint.
  const fixed_t after = P_AproxDistance(P_AproxDistance(BossSub(dx, mobj->momx), BossSub(dy, mobj->momy)),
                                        BossSub(dz, mobj->momz));
  if ((after >> FRACBITS) >= (dist >> FRACBITS)) Boss3Arrive(mobj, waypoint);
}

void Boss3Shoot(mobj_t *mobj) {
  P_BossTargetPlayer(mobj, false);
  if (!mobj->target || !mobj->target->player) return;
  if (AnyoneUnderwater(true)) {
    // Someone has entered the water: a zero count sends the boss travelling again from the next
    // tic, towards its next shock.
    mobj->movecount = 0;
    P_SetMobjState(mobj, Info(mobj->info->spawnstate));
    return;
  }
  A_FaceTarget(mobj);
  if (P_MobjWasRemoved(mobj)) return;
  const INT32 row = P_MobjStateNum(mobj);
  // The rows from missilestate to raisestate are one volley still playing, which must be neither
  // restarted nor counted again.
  if (row >= mobj->info->missilestate && row <= mobj->info->raisestate) return;
  // Volleys are counted in pinch alone. Arriving with health 2 gives a count of 3: it falls to 2
  // and 1, firing each time, then to 0, and the boss moves on after two volleys.
  if (P_BossInPinch(mobj)) mobj->movecount--;
  if (mobj->movecount) P_SetMobjState(mobj, Info(mobj->info->missilestate));
}

// The next decoy path: one to three steps on from the given path, on the
// ring of five paths, in 8-bit arithmetic.
INT8 NextDecoyPath(INT8 from) {
  // From path 4 with a draw of 3: 4 - 1 + 3 is 6, modulo 5 is 1, plus 1 is path 2. A step of one
  // to three can never land on the path it started from.
  return static_cast<INT8>(static_cast<INT8>(static_cast<INT8>(from - 1 + P_RandomRange(1, 3)) % 5) + 1);
}

void Boss3Decoys(mobj_t *mobj) {
  const INT8 own = static_cast<INT8>(mobj->threshold);
  const INT8 first = NextDecoyPath(own);
  INT8 second;
  // The second path already differs from the first by its step; redrawing while it equals the
  // boss's own leaves three different paths.
  do second = NextDecoyPath(first);
  while (second == own);
  CONS_Debug(DBG_ACTIONS, "Morvax path %d - Dummy selected paths %d and %d\n", mobj->threshold, first, second);

  if (P_ValidMobjType(mobj->info->mass)) {
    for (const INT8 path : {first, second}) {
      mobj_t *dummy = P_SpawnMobj(mobj->x, mobj->y, mobj->z, static_cast<mobjtype_t>(mobj->info->mass));
      if (!dummy) continue;
      dummy->angle = mobj->angle;
      // The tracer ties the decoy to the real boss, and threshold gives it a path number just as
      // the boss's own threshold does.
      P_SetTarget(&dummy->tracer, mobj);
      dummy->threshold = path;
    }
  }
  P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
}

void Boss3Shock(mobj_t *mobj) {
  if (!P_InState(mobj, mobj->info->spawnstate)) {
    if (!P_SetMobjState(mobj, Info(mobj->info->spawnstate))) return;
  }
  // Counts down to the discharge. Nothing below runs until it reaches zero, and at zero the
  // thinker goes back to travelling unless the count is set again here.
  if (--mobj->reactiontime != 0) return;

  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    // Bots are hurt like players, though they are not counted when deciding below whether to shock
    // again.
    mobj_t *mo = PlayingBody(i, false);
    if (mo && (mo->eflags & MFE_UNDERWATER)) P_DamageMobj(mo, mobj, mobj, 1);
  }
  for (INT32 s = 0; s < numsectors; ++s) {
    for (ffloor_t *rover = sectors[s].ffloors; rover; rover = rover->next) {
      if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_SWIMMABLE)) continue;
      P_SpawnLightningFlash(&sectors[rover->controlsec]);
      // One flash per sector is enough: the first existing swimmable floor is used and the rest of
      // its list skipped.
      break;
    }
  }
  // extravalue1 remembers when the buzz last played; more than 70 tics must pass before it plays
  // again, so a gap of exactly 70 stays silent.
  if (leveltime - static_cast<tic_t>(mobj->extravalue1) > 70) {
    S_StartSound(nullptr, sfx_buzz1);
    mobj->extravalue1 = static_cast<INT32>(leveltime);
  }
  if (AnyoneUnderwater(true)) {
    // The shock repeats every 70 tics until no one but bots is underwater. Decoys appear after
    // that, just before the boss leaves waypoint 0.
    mobj->reactiontime = 70;
    return;
  }
  if (P_BossInPinch(mobj)) Boss3Decoys(mobj);
}

}  // namespace

void P_Boss3Thinker(mobj_t *mobj) {
  if (P_InState(mobj, mobj->info->spawnstate)) mobj->flags2 &= ~MF2_FRET;
  if (mobj->flags2 & MF2_FRET) mobj->movedir = 1;

  if (!mobj->tracer) {
    var1 = 1;
    A_BossJetFume(mobj);
    if (P_MobjWasRemoved(mobj)) return;
  }

  if (mobj->health <= 0) {
    mobj->movecount = 0;
    mobj->reactiontime = 0;
    // Rows numbered before xdeathstate are the death animation, during which the boss is not
    // steered. Afterwards, with both counts at zero, it travels on to waypoint 0 and from there
    // rises.
    if (P_MobjStateNum(mobj) < mobj->info->xdeathstate) return;
    if (mobj->threshold == -1) {
      mobj->momz = mobj->info->speed;
      return;
    }
  }

  // A nonzero reactiontime means shocking and takes priority; otherwise a nonzero movecount means
  // shooting, and with both at zero the boss travels. Boss3Arrive sets these counts.
  if (mobj->reactiontime == 0) {
    if (mobj->movecount == 0) {
      if (mobj->threshold >= 0) Boss3Travel(mobj);
    } else {
      Boss3Shoot(mobj);
    }
    return;
  }
  Boss3Shock(mobj);
}

// ---------------------------------------------------------------------------
// The spiked-cage boss

namespace {

constexpr fixed_t FULL_TURN = 360 * FRACUNIT;

// The height the boss arrived at: its map thing's, or its floor when it was
// spawned without one.
fixed_t Boss4Base(const mobj_t *mobj) {
  // Falling back to the floor height drops its fraction, matching the whole units a map thing
  // stores.
  return BossUnits(mobj->spawnpoint ? mobj->spawnpoint->z : (mobj->floorz >> FRACBITS));
}

// Builds three chains of ten balls. The boss's tracer leads to the first chain's head, and each
// head's tracer to the next head; within a chain the balls are linked by hnext and hprev. Heads
// alone get the boss as target.
void Boss4BuildChains(mobj_t *mobj) {
  // Centres the balls on the boss: with z 0, a boss height of 80 and a ball height of 20, they
  // spawn at 30 and span 30 to 50.
  const fixed_t z = BossSub(BossAdd(mobj->z, mobj->height / 2), mobjinfo[MT_BOSSCRAFT4_MACE].height / 2);
  mobj_t *owner = mobj;  // the record whose tracer takes the next chain
  for (INT32 chain = 0; chain < 3; ++chain) {
    mobj_t *prev = nullptr;
    for (INT32 k = 0; k < 10; ++k) {
      mobj_t *ball = P_SpawnMobj(mobj->x, mobj->y, z, MT_BOSSCRAFT4_MACE);
      if (!ball) continue;
      if (!prev) {
        P_SetTarget(&ball->target, mobj);
        P_SetTarget(&owner->tracer, ball);
        owner = ball;
      } else {
        P_SetTarget(&prev->hnext, ball);
        P_SetTarget(&ball->hprev, prev);
      }
      prev = ball;
    }
  }
}

// The boss lost: the cage goes and every ball still standing dies.
void Boss4Breakdown(mobj_t *mobj) {
  // The thinker calls this on every tic at zero health; the tracer cleared below makes it work
  // once.
  if (!mobj->tracer) return;
  P_Boss4DestroyCage();
  mobj_t *head = mobj->tracer;
  P_SetTarget(&mobj->tracer, nullptr);
  while (head) {
    // Read before the link is cleared, or the remaining chains would be lost.
    mobj_t *nexthead = head->tracer;
    P_SetTarget(&head->tracer, nullptr);
    for (mobj_t *ball = head; ball; ball = ball->hnext)
      if (ball->health) P_KillMobj(ball, nullptr, nullptr);
    head = nexthead;
  }
}

void Boss4Arrive(mobj_t *mobj) {
  // A zero movecount marks the first tic. During the arrival it is the height still to drop, and
  // threshold is the falling speed.
  if (mobj->movecount == 0) {
    // Only a boss placed from a map thing records its arrival height there.
    if (mobj->spawnpoint) mobj->spawnpoint->z = static_cast<INT16>(mobj->z >> FRACBITS);
    Boss4BuildChains(mobj);
    mobj->movecount = BossUnits(800);
    // When the cage cannot be moved there is no drop to play, so the boss goes straight to the
    // spinning phase with the same counters a landing sets.
    if (!P_Boss4MoveCage(mobj->movecount)) {
      mobj->movecount = 0;
      mobj->threshold = 105;
      mobj->extravalue1 = 1;
      mobj->movedir = 1;
      return;
    }
    P_Boss4MoveSpikeballs(mobj, 0, mobj->movecount);
    return;
  }
  const fixed_t old = mobj->movecount;
  // The fall gains 5 units of speed a tic. From a threshold of 0 the height goes 800, 795, 785,
  // 770, and is held at 0 at the end.
  mobj->threshold = BossSub(mobj->threshold, BossUnits(5));
  mobj->movecount = std::max<fixed_t>(0, BossAdd(mobj->movecount, mobj->threshold));
  // The cage is given the change in height, the spikeballs the height itself.
  P_Boss4MoveCage(BossSub(mobj->movecount, old));
  P_Boss4MoveSpikeballs(mobj, 0, mobj->movecount);
  if (mobj->movecount == 0) {
    // From here the fields change meaning for Boss4Spin: threshold counts tics to the next attack,
    // extravalue1 counts attacks, and movecount is the spin angle.
    mobj->threshold = 105;
    mobj->extravalue1 = 1;
    P_LinedefExecute(LE_BOSS4DROP, mobj, nullptr);
    mobj->movedir = 1;
  }
}

void Boss4LookAndFace(mobj_t *mobj) {
  if (!mobj->target || !mobj->target->health) P_WideLook4Players(mobj);
  A_FaceTarget(mobj);
}

void Boss4BeginPinch(mobj_t *mobj) {
  P_Boss4DestroyCage();
  var1 = 3;
  A_BossJetFume(mobj);
  // Direction 3 makes the thinker run Boss4Rise from the next tic.
  mobj->movedir = 3;
  P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
}

void Boss4Spin(mobj_t *mobj) {
  const bool pinch = P_BossInPinch(mobj);
  if (mobj->reactiontime == 1) {
    // movefactor is the cage's height off the ground. It climbs 8 units a tic to 128, taking 16
    // tics, and sinks by 4, taking 32; clamping first means the cage moves by the exact
    // difference.
    const fixed_t lifted = std::min<fixed_t>(BossAdd(mobj->movefactor, BossUnits(8)), BossUnits(128));
    const fixed_t change = BossSub(lifted, mobj->movefactor);
    mobj->movefactor = lifted;
    P_Boss4MoveCage(change);
  } else if (mobj->movefactor > 0) {
    const fixed_t lowered = std::max<fixed_t>(BossSub(mobj->movefactor, BossUnits(4)), 0);
    const fixed_t change = BossSub(lowered, mobj->movefactor);
    mobj->movefactor = lowered;
    P_Boss4MoveCage(change);
    if (lowered == 0) {
      // If pinch was reached while the cage was up, landing breaks it and the rise starts at once,
      // skipping the rest of the spin.
      if (pinch) {
        P_Boss4DestroyCage();
        mobj->movedir = 3;
        P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
        return;
      }
      P_LinedefExecute(LE_BOSS4DROP, mobj, nullptr);
    }
  }

  // Degrees in fixed point: 43520 is about 0.66 degrees a tic, and 130560 is three times that.
  // Direction 2 turns the other way, so the angle can be negative.
  const fixed_t step = mobj->reactiontime == 2 ? 130560 : 43520;
  mobj->movecount = (mobj->movedir == 2 ? BossSub(mobj->movecount, step) : BossAdd(mobj->movecount, step)) % FULL_TURN;
  P_Boss4MoveSpikeballs(mobj, FixedAngle(mobj->movecount), mobj->movefactor);

  // While MF2_FRET is on, the left test fails and the countdown stands still.
  if (!(mobj->flags2 & MF2_FRET) && mobj->threshold-- == 0) {
    const INT64 lost = INT64{mobj->info->spawnhealth} - mobj->health;
    // Attacks come faster as health is lost: with 3 points gone the wait is 175 - 51 = 124 tics,
    // and it never drops below 1.
    mobj->threshold = static_cast<INT32>(std::max<INT64>(1, 175 - 17 * lost));
    // Starting from 1, the first attack is an ordinary one and the second the raise. The reset to
    // 3 then gives three ordinary attacks before each further raise.
    if (mobj->extravalue1-- == 0) {
      P_SetMobjState(mobj, Info(mobj->info->raisestate));
      if (P_MobjWasRemoved(mobj)) return;
      mobj->extravalue1 = 3;
    } else {
      if (mobj->reactiontime == 1) mobj->reactiontime = 0;
      // Keys run from 0 to 9; five of them choose the missile state and the other five the melee
      // state, so the odds are even.
      switch (P_RandomKey(10)) {
        case 1: case 3: case 4: case 5: case 6:
          P_SetMobjState(mobj, Info(mobj->info->missilestate));
          break;
        default:
          P_SetMobjState(mobj, Info(mobj->info->meleestate));
          break;
      }
      if (P_MobjWasRemoved(mobj)) return;
    }
  }

  if (!P_InState(mobj, mobj->info->spawnstate)) return;
  if (!pinch) {
    mobj->reactiontime = 0;
    Boss4LookAndFace(mobj);
  } else {
    Boss4BeginPinch(mobj);
  }
}

// Climbs 8 units a tic to topunits above the arrival height while the balls turn. With pinchballs
// false, reaching the top starts direction 4, which calls this again with pinchballs true.
void Boss4Rise(mobj_t *mobj, INT64 topunits, INT64 turn, bool pinchballs) {
  const fixed_t base = Boss4Base(mobj);
  if (INT64{mobj->z} < INT64{base} + topunits * FRACUNIT) {
    mobj->momz = BossUnits(8);
  } else {
    mobj->momz = 0;
    if (!pinchballs) mobj->movedir = 4;
  }
  mobj->movecount = FixedWrap((INT64{mobj->movecount} + turn) % FULL_TURN);
  // How far the boss has cleared the base, less a ball's height and half its own. While this is
  // negative on the first climb, the balls keep circling at ground level.
  const fixed_t h = BossSub(BossSub(BossSub(mobj->z, base), mobjinfo[MT_BOSSCRAFT4_MACE].height), mobj->height / 2);
  if (h < 0 && !pinchballs)
    P_Boss4MoveSpikeballs(mobj, FixedAngle(mobj->movecount), 0);
  else
    P_Boss4PinchSpikeballs(mobj, FixedAngle(mobj->movecount), h);
}

}  // namespace

void P_Boss4Thinker(mobj_t *mobj) {
  if (P_InState(mobj, mobj->info->spawnstate)) {
    // In pinch the flag stays on until the first climb is over and direction 4 begins.
    if (!P_BossInPinch(mobj) || mobj->movedir == 4) mobj->flags2 &= ~MF2_FRET;
    mobj->reactiontime = 0;
  }
  if (mobj->health == 0) {
    Boss4Breakdown(mobj);
    return;
  }

  switch (mobj->movedir) {
    case 0:
      Boss4Arrive(mobj);
      break;
    case 1:
    case 2:
      Boss4Spin(mobj);
      break;
    case 3:
      Boss4Rise(mobj, 512, 102400, false);
      break;
    case 4: {
      // Counts hits since pinch began. At the threshold the boss hovers 512 units up and the balls
      // turn 3.125 degrees a tic; one hit later it is 640 units and 6.25 degrees.
      const INT64 lost = INT64{mobj->info->damage} - mobj->health;
      Boss4Rise(mobj, 512 + 128 * lost, 204800 * (lost + 1), true);
      if (!P_MobjWasRemoved(mobj)) Boss4LookAndFace(mobj);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// The last boss

namespace {

sfxenum_t WarCry() { return static_cast<sfxenum_t>(sfx_bewar1 + P_RandomKey(4)); }

// A waypoint for the next leap: near a player stuck in goop, else a random
// one, never the one it stands on.
void Boss7Leap(mobj_t *mobj) {
  // -1 means not chosen yet. The first stuck player ends the search, with the waypoint nearest to
  // that player, or 0 if there are no waypoints.
  INT32 number = -1;
  for (INT32 i = 0; i < MAXPLAYERS && number < 0; ++i) {
    const mobj_t *body = PlayingBody(i, false);
    if (!body || !players[i].powers[pw_ingoop]) continue;
    fixed_t best = 0;
    P_ForEachMobj([&](mobj_t *wp) {
      if (wp->type != MT_BOSS3WAYPOINT || !wp->spawnpoint) return;
      const fixed_t d = P_AproxDistance(BossSub(wp->x, body->x), BossSub(wp->y, body->y));
      if (number < 0 || d < best) {
        number = wp->spawnpoint->options & 7;
        best = d;
      }
    });
    if (number < 0) number = 0;
  }
  const bool pinch = P_BossInPinch(mobj);
  if (number < 0) {
    // Low down, the boss leaps to one of waypoints 1 to 4; higher up it goes to 0, except in
    // pinch, when it draws from 1 to 4 again.
    number = mobj->z <= BossUnits(66) ? P_RandomKey(4) + 1 : 0;
    if (number == 0 && pinch) number = P_RandomKey(4) + 1;
  }
  if (mobj->tracer && mobj->tracer->spawnpoint && (mobj->tracer->spawnpoint->options & 7) == number) {
    // Tries a neighbouring number instead. From 4, a step up gives 5, which wraps to 0; outside
    // pinch that stands, while in pinch it becomes 1 or 2.
    number = (P_Random() & 1) ? number + 1 : number - 1;
    number %= 5;
    if (number <= 0) number = pinch ? (P_Random() & 1) + 1 : 0;
  }

  mobj_t *waypoint = P_FindBossWaypoint(BWP_OPTIONS, number);
  if (!waypoint) {
    CONS_Debug(DBG_ACTIONS, "BlackMorvax unable to find waypoint #%d!\n", number);
    P_SetMobjState(mobj, Info(mobj->info->spawnstate));
    return;
  }
  P_SetTarget(&mobj->tracer, waypoint);
  mobj->angle = R_PointToAngle2(mobj->x, mobj->y, waypoint->x, waypoint->y);
  // Both speeds assume a flight of 175 tics: 1750 units away means 10 units a tic. Rising at half
  // of gravity times 175 brings the boss back to its take-off height after that time, so changing
  // one 175 means changing the other.
  P_InstaThrust(mobj, mobj->angle, P_BossDist2D(mobj, waypoint) / 175);
  mobj->momz = FixedWrap(INT64{gravity} * 175 / 2);
}

void Boss7Land(mobj_t *mobj) {
  S_StartSound(nullptr, sfx_befall);
  for (const INT32 drop : {0, 32}) {
    const fixed_t z = BossSub(mobj->floorz, BossUnits(drop));
    for (UINT32 i = 0; i < 32; ++i) {
      // Shifting by 27 splits the full circle into 32 steps of 11.25 degrees. Each ring starts 64
      // units out and flies outward, one at floor height and one 32 units below.
      const angle_t a = i << 27;
      mobj_t *blast = P_SpawnMobj(BossAdd(mobj->x, P_ReturnThrustX(mobj, a, BossUnits(64))),
                                  BossAdd(mobj->y, P_ReturnThrustY(mobj, a, BossUnits(64))), z, MT_EXPLODE);
      if (blast) P_InstaThrust(blast, a, BossUnits(16));
    }
  }
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    mobj_t *body = PlayingBody(i, false);
    if (!body) continue;
    if (P_BossDist2D(mobj, body) > FixedWrap(INT64{mobj->radius} * 4)) continue;
    if (body->z < BossSub(mobj->z, BossUnits(64)) || body->z > BossAdd(mobj->z, BossUnits(128))) continue;
    P_DamageMobj(body, mobj, mobj, 1);
    S_StartSound(nullptr, WarCry());
  }
  P_SetMobjState(mobj, Info(mobj->info->spawnstate));
}

void Boss7Slap(mobj_t *mobj) {
  // Noted before the write so the row can be restored at level end. The state table is shared, so
  // the change affects every object that enters this row.
  P_NoteBossStateRow(S_DARKPOD_HITFACE4);
  state_t &row = states[S_DARKPOD_HITFACE4];
  // Assumes a miss, which leads to the pain state; a hit below overwrites this same row, as the
  // boss is in it now, to return to the spawn state.
  row.nextstate = Info(mobj->info->painstate);
  S_StartSound(nullptr, sfx_bedeen);
  const fixed_t top = BossAdd(mobj->z, mobj->height);
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    mobj_t *body = PlayingBody(i, false);
    if (!body) continue;
    if (P_BossDist2D(mobj, body) > BossAdd(mobj->radius, body->radius)) continue;
    // Reaches bodies on top of the boss: from just under one unit below its top to just under 128
    // above, and overlapping it sideways.
    if (body->z <= BossSub(top, FRACUNIT) || body->z >= BossAdd(top, BossUnits(128))) continue;
    P_DamageMobj(body, mobj, mobj, 1);
    mobj->state->nextstate = Info(mobj->info->spawnstate);
    S_StartSound(nullptr, WarCry());
  }
}

void Boss7Pain(mobj_t *mobj) {
  // Health is taken here, one point on entering the pain row, so the thinker can later compare it
  // with the pinch threshold for equality.
  if (mobj->health > 0) mobj->health--;
  S_StartSound(nullptr, mobj->health ? sfx_behurt : sfx_bedie2);
  mobj->reactiontime /= 3;
  if (mobj->health >= 1) return;
  P_KillMobj(mobj, nullptr, nullptr);
  for (INT32 i = 0; i < MAXPLAYERS; ++i)
    if (playeringame[i]) P_AddPlayerScore(&players[i], 1000);
}

// The goop and shooting attacks last movecount tics.
bool Boss7AttackOver(mobj_t *mobj) {
  // The count is tested before it is lowered: 3 allows three attacking tics and ends on the
  // fourth. Losing the target ends the attack early.
  const bool over = mobj->movecount-- <= 0 || !mobj->target;
  if (over) P_SetMobjState(mobj, Info(mobj->info->spawnstate));
  return over;
}

void Boss7Shoot(mobj_t *mobj) {
  A_FaceTarget(mobj);
  if (P_MobjWasRemoved(mobj) || !mobj->target) return;
  const angle_t right = mobj->angle - ANGLE_90;
  // The muzzle sits to the boss's right at two thirds of its radius plus 4 units, and two thirds
  // of the way up: a radius of 48 gives 36.
  const fixed_t side = BossAdd(FixedDiv(mobj->radius, FRACUNIT + FRACUNIT / 2), BossUnits(4));
  mobj_t *shot = P_SpawnXYZMissile(mobj, mobj->target, MT_BLACKMORVAX_GOOPFIRE,
                                   BossAdd(mobj->x, P_ReturnThrustX(mobj, right, side)),
                                   BossAdd(mobj->y, P_ReturnThrustY(mobj, right, side)),
                                   BossAdd(mobj->z, FixedDiv(mobj->height, FRACUNIT + FRACUNIT / 2)));
  if (shot) S_StopSound(shot);
  if (leveltime & 1) S_StartSound(mobj, sfx_beshot);
}

}  // namespace

void P_Boss7Thinker(mobj_t *mobj) {
  if (!HasShootableTarget(mobj)) {
    if (!P_BossTargetPlayer(mobj, false)) P_SetMobjStateNF(mobj, Info(mobj->info->spawnstate));
    return;
  }

  // Masking with 14 passes the first two tics of every 16, so a boss at full health puffs smoke in
  // pairs.
  if (mobj->health >= mobj->info->spawnhealth && !(leveltime & 14)) {
    if (mobj_t *smoke = P_SpawnMobj(mobj->x, mobj->y, BossAdd(mobj->z, mobj->height), MT_SMOKE)) {
      smoke->destscale = mobj->destscale;
      P_SetScale(smoke, mobj->destscale);
      smoke->momz = FixedMul(FRACUNIT, smoke->scale);
    }
  }

  // Row and first tic are read once, before any branch changes the state, so a single branch runs
  // per tic even when it moves the boss to another row.
  const INT32 row = P_MobjStateNum(mobj);
  const bool first = FirstTic(mobj);
  if (row == S_DARKPOD_STND && first) {
    mobj->reactiontime += P_Random();
    if (P_BossInPinch(mobj)) mobj->reactiontime /= 4;
  } else if (row == S_DARKPOD_DIE4 && first) {
    A_BossDeath(mobj);
  } else if (row >= S_DARKPOD_WALK1 && row <= S_DARKPOD_WALK6) {
    A_Boss7Chase(mobj);
  } else if (row == S_DARKPOD_PAIN1 && first) {
    Boss7Pain(mobj);
  } else if (row == S_DARKPOD_PAIN35 && mobj->tics == 1) {
    // Equality rather than at-or-below makes the pinch phase start on the one hit that reaches the
    // threshold, not on each later one.
    if (mobj->health == mobj->info->damage) {
      mobj->flags2 |= MF2_FRET;
      P_SetMobjState(mobj, Info(mobj->info->raisestate));
      if (!P_MobjWasRemoved(mobj)) P_LinedefExecute(LE_PINCHPHASE, mobj, nullptr);
    }
  } else if (row == S_DARKPOD_HITFACE4 && first) {
    Boss7Slap(mobj);
  } else if (row == S_DARKPOD_GOOP) {
    // The countdown is checked first so that it falls on every tic, although goop is lobbed on one
    // tic in 16.
    if (!Boss7AttackOver(mobj) && leveltime % 16 == 0) {
      var1 = MT_CANNONBALL;
      var2 = 5242950;
      A_LobShot(mobj);
      if (!P_MobjWasRemoved(mobj)) S_StartSound(mobj, sfx_begoop);
    }
  } else if (row == S_DARKPOD_SHOOT2) {
    if (!Boss7AttackOver(mobj)) Boss7Shoot(mobj);
  } else if (row == S_DARKPOD_JUMP1 && mobj->tics == 1) {
    Boss7Leap(mobj);
  } else if (row == S_DARKPOD_JUMP2 && mobj->z <= mobj->floorz) {
    Boss7Land(mobj);
  } else if (row == mobj->info->deathstate && first) {
    S_StartSound(nullptr, (P_Random() & 1) ? sfx_bedie2 : sfx_bedie1);
  }
}

// ---------------------------------------------------------------------------

void P_BossThinker(mobj_t *mobj) {
  switch (mobj->type) {
    case MT_BOSSCRAFT: P_Boss1Thinker(mobj); break;
    case MT_BOSSCRAFT2: P_Boss2Thinker(mobj); break;
    case MT_BOSSCRAFT3: P_Boss3Thinker(mobj); break;
    case MT_BOSSCRAFT4: P_Boss4Thinker(mobj); break;
    case MT_BLACKMORVAX: P_Boss7Thinker(mobj); break;
    case ZA_REDERIRIRU_ZAVURE: P_Boss9Thinker(mobj); break;
    // A boss type without its own case runs the generic thinker, so a new one with special
    // behaviour needs a case here.
    default: P_GenericBossThinker(mobj); break;
  }
}
