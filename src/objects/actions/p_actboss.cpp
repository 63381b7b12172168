// Boss and utility actions: the first two bosses' chase and pogo, turrets,
// the guard's shield, jet fumes, and the general spawn, move, rotate and
// test actions of definition authors.
#include <algorithm>
#include <cstdlib>

#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_boss.h"
#include "p_enemy.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_shields.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// Chase directions as the walkers use them.
constexpr INT32 NUM_DIRS = 8;
// Indexed by 2 for a target to the south plus 1 for one to the east. The values are eighths of a
// turn counted from east, so 3 is 135 degrees, northwest.
constexpr INT32 DIAGS[4] = {3, 1, 5, 7};  // NW, NE, SW, SE

// Turns the actor 45 degrees toward its walking direction.
void TurnTowardMovedir(mobj_t *actor) {
  // A value outside 0 to 7 is no walking direction, and the angle then stays as it is.
  if (actor->movedir < 0 || actor->movedir >= NUM_DIRS) return;
  // Keeping the top three bits rounds the angle down to a multiple of 45 degrees, so 100 becomes
  // 90. Without it the comparison below might never meet at zero.
  actor->angle &= (7u << 29);
  // Read as signed, the difference picks the shorter way round. Facing 0 with a direction of 315,
  // it wraps to +45, and the actor turns down to 315 in one step.
  const INT32 delta = static_cast<INT32>(actor->angle - (static_cast<angle_t>(actor->movedir) << 29));
  if (delta > 0)
    actor->angle -= ANGLE_45;
  else if (delta < 0)
    actor->angle += ANGLE_45;
}

bool HasShootableTarget(const mobj_t *actor) {
  // A target that can no longer be shot counts as none, which sends the callers looking for
  // another player.
  return actor->target && (actor->target->flags & MF_SHOOTABLE);
}

// Gives a spawned part the boss's size and flip and makes the boss its target.
void AttachToBoss(mobj_t *part, mobj_t *boss, fixed_t scale) {
  P_SetTarget(&part->target, boss);
  // Both the scale and the scale it moves toward are set, so the part has the boss's size from the
  // start and keeps it.
  part->destscale = scale;
  P_SetScale(part, scale);
  if (boss->eflags & MFE_VERTICALFLIP) part->flags2 |= MF2_OBJECTFLIP;
}

mobj_t *SpawnFume(mobj_t *boss, fixed_t x, fixed_t y, fixed_t z, mobjtype_t type, INT32 fuse,
                  fixed_t scale) {
  mobj_t *fume = P_SpawnMobj(x, y, z, type);
  if (!fume) return nullptr;
  AttachToBoss(fume, boss, scale);
  fume->fuse = fuse;
  return fume;
}

// Height of a part hanging under a flipped boss's top.
fixed_t FlippedZ(const mobj_t *boss, mobjtype_t type, INT32 units) {
  // Mirrors an upright part that sits `units` above the boss's base: its top ends up that far
  // below the boss's top. At normal scale, with the boss at 0 and 100 high, a part 20 high and 38
  // units give 100 - 58 = 42.
  return BossSub(BossAdd(boss->z, boss->height),
                 FixedMul(BossAdd(mobjinfo[type].height, BossUnits(units)), boss->scale));
}

void JetFumeTriple(mobj_t *boss) {
  const bool flip = boss->eflags & MFE_VERTICALFLIP;
  const fixed_t scale = boss->scale;
  // The negative distance along the facing angle puts the fumes behind the boss.
  const fixed_t jetx = BossAdd(boss->x, P_ReturnThrustX(boss, boss->angle, BossScaled(-64, scale)));
  const fixed_t jety = BossAdd(boss->y, P_ReturnThrustY(boss, boss->angle, BossScaled(-64, scale)));
  const fixed_t highz = flip ? FlippedZ(boss, MT_JETFUME1, 38) : BossAdd(boss->z, BossScaled(38, scale));
  const fixed_t lowz = flip ? FlippedZ(boss, MT_JETFUME1, 12) : BossAdd(boss->z, BossScaled(12, scale));
  // The high fume sits in the middle and the two low ones 24 units to either side. Their fuses
  // differ by one, 56, 57 and 58, so the three can be told apart by value.
  mobj_t *last = SpawnFume(boss, jetx, jety, highz, MT_JETFUME1, 56, scale);
  const fixed_t side = BossScaled(24, scale);
  const angle_t right = boss->angle - ANGLE_90, left = boss->angle + ANGLE_90;
  last = SpawnFume(boss, BossAdd(jetx, P_ReturnThrustX(boss, right, side)),
                   BossAdd(jety, P_ReturnThrustY(boss, right, side)), lowz, MT_JETFUME1, 57, scale);
  last = SpawnFume(boss, BossAdd(jetx, P_ReturnThrustX(boss, left, side)),
                   BossAdd(jety, P_ReturnThrustY(boss, left, side)), lowz, MT_JETFUME1, 58, scale);
  // The boss keeps the left fume, the last one spawned, as its tracer, or null if that spawn
  // failed.
  P_SetTarget(&boss->tracer, last);
}

// Horizontal distance from the actor to another object.
fixed_t Dist2D(const mobj_t *a, const mobj_t *b) {
  // An approximate distance that ignores height; A_CheckTrueRange adds the height itself.
  return P_AproxDistance(BossSub(b->x, a->x), BossSub(b->y, a->y));
}

// Moves an object to a new place, relinking it in the blockmap and sectors.
void Relink(mobj_t *mo, fixed_t x, fixed_t y, fixed_t z) {
  // The object must be unlinked while it still has its old coordinates, and linked again only
  // after all three are new. Otherwise the lists would hold it under a place where it no longer
  // is.
  P_UnsetThingPosition(mo);
  mo->x = x;
  mo->y = y;
  mo->z = z;
  P_SetThingPosition(mo);
}

void TurretFire(mobj_t *actor, INT32 flags2) {
  // The arguments are copied at once, as in the actions below, so that calls made later which
  // might set var1 and var2 do not change them midway.
  const INT32 locvar1 = var1, locvar2 = var2;
  const mobjtype_t missile = locvar1 ? static_cast<mobjtype_t>(locvar1) : MT_TURRETLASER;
  // Zero arguments mean the defaults: MT_TURRETLASER as the shot and 2048 units, scaled, as the
  // range.
  const fixed_t range = BossScaled(locvar2 ? locvar2 : 2048, actor->scale);
  // Each try may settle on another player, and one out of range leads to a new try. The bound ends
  // the search when nobody is near enough.
  for (INT32 tries = 0; tries < 32; ++tries) {
    if (!P_WideLook4Players(actor)) return;
    if (Dist2D(actor, actor->target) < range) {
      // Nothing is fired here: the flags and the shot's type in extravalue1 are left on the actor
      // for the code that does the shooting.
      actor->flags2 |= flags2;
      actor->extravalue1 = missile;
      return;
    }
  }
}

// The test actions: distance limit in the lower half of var1, the tracer
// instead of the target above 65535, state var2.
mobj_t *TestSubject(mobj_t *actor, INT32 v1) {
  // The comparison is unsigned, so a negative var1 selects the tracer too. For example, 65536 +
  // 512 tests the tracer with a limit of 512. The result may be null, which callers check.
  return static_cast<UINT32>(v1) > 0xFFFF ? actor->tracer : actor->target;
}

}  // namespace

// ---------------------------------------------------------------------------
// Boss chase and pogo

void A_Boss1Chase(mobj_t *actor) {
  if (LUA_CallAction("A_Boss1Chase", actor)) return;

  if (!HasShootableTarget(actor)) {
    // A player found here is chased from the next call on; this one ends either way.
    if (!P_LookForPlayers(actor, true, false, 0))
      P_SetMobjStateNF(actor, static_cast<statenum_t>(actor->info->spawnstate));
    return;
  }

  if (actor->reactiontime) actor->reactiontime--;
  TurnTowardMovedir(actor);

  // The call after an attack only picks a new direction, so two attacks do not follow directly on
  // each other.
  if (actor->flags2 & MF2_JUSTATTACKED) {
    actor->flags2 &= ~MF2_JUSTATTACKED;
    P_NewChaseDir(actor);
    return;
  }

  // An attack waits until the current walking leg is used up and the reaction time has run out.
  if (actor->movecount == 0 && P_CheckMissileRange(actor) && actor->reactiontime <= 0) {
    // For this boss info->damage is the health at which the pinch phase starts. Above it, a coin
    // toss picks the missile or the melee state; at or below it, each attack runs the pinch
    // linedefs and enters the raise state.
    if (actor->health > actor->info->damage) {
      if (P_Random() & 1)
        P_SetMobjState(actor, static_cast<statenum_t>(actor->info->missilestate));
      else
        P_SetMobjState(actor, static_cast<statenum_t>(actor->info->meleestate));
    } else {
      P_LinedefExecute(LE_PINCHPHASE, actor, nullptr);
      P_SetMobjState(actor, static_cast<statenum_t>(actor->info->raisestate));
    }
    // The new state's action may have removed the actor, so its fields must not be touched before
    // this check.
    if (P_MobjWasRemoved(actor)) return;
    actor->flags2 |= MF2_JUSTATTACKED;
    actor->reactiontime = actor->info->reactiontime;
    return;
  }

  // In multiplayer a roll of 0 or 1 lets the boss look for another player, so it does not stay on
  // the same one for good.
  if (multiplayer && P_Random() < 2 && P_LookForPlayers(actor, true, false, 0)) return;

  mobj_t *target = actor->target;
  if ((actor->flags & MF_FLOAT) && !(actor->flags2 & MF2_RAMFLY)) {
    const fixed_t scale = actor->scale;
    // The hover height is the greatest of three: 64 above the target's floor, the height at which
    // the boss's top meets the target's feet, and 33 above its own floor. With both floors at 0, a
    // target at 200 and a boss 100 high, that is max(64, 100, 33) = 100.
    fixed_t want = BossAdd(target->floorz, BossScaled(64, scale));
    want = std::max(want, BossSub(target->z, actor->height));
    want = std::max(want, BossAdd(actor->floorz, BossScaled(33, scale)));
    const fixed_t climb = FixedMul(BossUnits(actor->info->speed) / 2, scale);
    // Between the wanted height and 16 units above it the vertical speed fades to 7/8 per call
    // (0xE000 / 0x10000), so the boss settles instead of bouncing between climbing and sinking.
    if (actor->z > BossAdd(want, BossScaled(16, scale)))
      actor->momz = -climb;
    else if (actor->z < want)
      actor->momz = climb;
    else
      actor->momz = FixedMul(actor->momz, 0xE000);
  }

  if (Dist2D(actor, target) > BossAdd(target->radius, actor->radius)) {
    // The direction is renewed when the leg runs out or the move is blocked. The count drops
    // first, so a finished leg skips the move.
    if (--actor->movecount < 0 || !P_Move(actor, actor->info->speed)) P_NewChaseDir(actor);
  } else if (--actor->movecount < 0) {
    const fixed_t dx = BossSub(target->x, actor->x), dy = BossSub(target->y, actor->y);
    // Already touching the target, the boss takes the diagonal toward it without moving in this
    // call. With dx = 10 and dy = -5 the index is 3 and the direction 7, southeast.
    actor->movedir = DIAGS[(dy < 0 ? 2 : 0) + (dx > 0 ? 1 : 0)];
    actor->movecount = P_Random() & 15;
  }
}

void A_Boss2Pogo(mobj_t *actor) {
  if (LUA_CallAction("A_Boss2Pogo", actor)) return;

  const fixed_t scale = actor->scale;
  // Within 8 units of the floor and not rising counts as landed. The raise state is entered once
  // and not restarted while the boss is still in it.
  if (actor->z <= BossAdd(actor->floorz, BossScaled(8, scale)) && actor->momz <= 0) {
    if (!P_InState(actor, actor->info->raisestate))
      P_SetMobjState(actor, static_cast<statenum_t>(actor->info->raisestate));
    return;
  }
  // Goop is thrown on the way down, and only while reactiontime is set. A_Boss2PogoSFX sets it at
  // takeoff and the throw clears it, which makes one burst per jump.
  if (actor->momz >= 0 || !actor->reactiontime) return;

  const INT32 goop = actor->info->painchance;
  if (P_ValidMobjType(goop)) {
    for (INT32 i = 0; i < 8; ++i) {
      // Advancing before the spawn gives the blobs eight directions 45 degrees apart. A failed
      // spawn leaves a gap without shifting the others, and after eight steps movedir is back at
      // its starting value.
      actor->movedir = (actor->movedir + 1) & 7;
      mobj_t *blob = P_SpawnMobj(actor->x, actor->y, BossAdd(BossAdd(actor->z, actor->height), BossScaled(24, scale)),
                                 static_cast<mobjtype_t>(goop));
      if (!blob) continue;
      // Directions are eighths of a turn, so 7 gives 7/8 of FINEANGLES, still inside the tables.
      const INT32 fine = actor->movedir * (FINEANGLES / 8);
      blob->momx = FixedMul(finecosine[fine], BossScaled(3, scale));
      blob->momy = FixedMul(finesine[fine], BossScaled(3, scale));
      blob->momz = BossScaled(4, scale);
      blob->fuse = 350;
    }
  }
  // Cleared even when painchance names no valid type, so the sound and the flag below also come
  // once per jump.
  actor->reactiontime = 0;
  P_ActionSound(actor, actor->info->attacksound);
  actor->flags2 |= MF2_JUSTATTACKED;
}

void A_Boss2PogoSFX(mobj_t *actor) {
  if (LUA_CallAction("A_Boss2PogoSFX", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  if (!HasShootableTarget(actor)) {
    P_LookForPlayers(actor, true, false, 0);
    return;
  }
  mobj_t *target = actor->target;
  const fixed_t scale = actor->scale;
  if (Dist2D(actor, target) < BossScaled(256, scale)) {
    actor->angle = R_PointToAngle2(actor->x, actor->y, target->x, target->y);
    // The speed goes in without conversion, so info->speed must be a fixed-point value for this
    // boss, while A_Boss1Chase takes it as whole units.
    P_InstaThrust(actor, actor->angle, FixedMul(actor->info->speed, scale));
  } else {
    const angle_t wobble = P_Random();
    actor->angle = R_PointToAngle2(actor->x, actor->y, target->x, target->y);
    if (P_Random() & 1)
      actor->angle -= wobble;
    else
      actor->angle += wobble;
    // From 256 units away, var2 scales the jump's speed as a fixed-point factor: FRACUNIT leaves
    // it alone, half of that halves it.
    P_InstaThrust(actor, actor->angle, FixedMul(FixedMul(actor->info->speed, locvar2), scale));
  }
  P_ActionSound(actor, actor->info->activesound);
  // Arms the goop burst of A_Boss2Pogo for this jump.
  actor->reactiontime = 1;
  // var1 is the takeoff speed in fixed point, not in whole units.
  actor->momz = FixedMul(locvar1, scale);
}

// ---------------------------------------------------------------------------
// Turrets

void A_TurretFire(mobj_t *actor) {
  if (LUA_CallAction("A_TurretFire", actor)) return;
  TurretFire(actor, MF2_FIRING);
}

void A_SuperTurretFire(mobj_t *actor) {
  if (LUA_CallAction("A_SuperTurretFire", actor)) return;
  // Same aiming as the plain turret; the extra flag is what marks the shot as a super one.
  TurretFire(actor, MF2_FIRING | MF2_SUPERFIRE);
}

// ---------------------------------------------------------------------------
// Boss parts

void A_GuardShield(mobj_t *actor) {
  if (LUA_CallAction("A_GuardShield", actor)) return;

  mobj_t *guard = actor->target;
  // The shield lives only as long as its guard; removing it ends the action, as nothing may use
  // the actor afterwards.
  if (!guard || P_MobjWasRemoved(guard) || guard->health == 0) {
    P_RemoveMobj(actor);
    return;
  }

  // The old place is kept to find how far the shield moves in this call, which is the push a
  // player receives.
  const fixed_t oldx = actor->x, oldy = actor->y;
  const fixed_t ahead = BossScaled(1, actor->scale);
  const fixed_t newx = BossAdd(guard->x, P_ReturnThrustX(guard, guard->angle, ahead));
  const fixed_t newy = BossAdd(guard->y, P_ReturnThrustY(guard, guard->angle, ahead));
  actor->angle = guard->angle;
  if (guard->eflags & MFE_VERTICALFLIP) {
    // Under reversed gravity the tops are lined up instead of the bottoms.
    actor->z = BossSub(BossAdd(guard->z, guard->height), actor->height);
    actor->eflags |= MFE_VERTICALFLIP;
  } else {
    actor->z = guard->z;
  }
  actor->destscale = guard->scale;
  P_SetScale(actor, guard->scale);
  // Relink sets just the position and its links, so the floor and ceiling heights are taken over
  // from the guard.
  actor->floorz = guard->floorz;
  actor->ceilingz = guard->ceilingz;

  // A shield that did not move sideways has no push to give. Its height, angle and scale are
  // already up to date.
  if (newx == oldx && newy == oldy) return;
  Relink(actor, newx, newy, actor->z);

  const fixed_t movex = BossSub(newx, oldx), movey = BossSub(newy, oldy);
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    if (!playeringame[i] || players[i].spectator) continue;
    mobj_t *mo = players[i].mo;
    if (!mo || P_MobjWasRemoved(mo)) continue;
    // The sums are made in 64 bits, so heights near the ends of the fixed-point range cannot wrap.
    // Bodies that merely touch still count as overlapping.
    if (INT64{mo->z} > INT64{actor->z} + actor->height || INT64{mo->z} + mo->height < actor->z) continue;
    const INT64 reach = INT64{mo->radius} + actor->radius;
    if (std::abs(INT64{mo->x} - actor->x) > reach || std::abs(INT64{mo->y} - actor->y) > reach) continue;
    // The unsigned difference wraps, so the test holds across 0: a player at 10 degrees from a
    // shield facing 350 is 20 degrees off and in front. Players in the rear half are not pushed.
    const angle_t rel = R_PointToAngle2(actor->x, actor->y, mo->x, mo->y) - actor->angle;
    if (rel > ANGLE_90 && rel < ANGLE_270) continue;
    // The shield's movement is added to the player's momentum, so running against it slows the
    // player rather than stopping them dead.
    mo->momx = BossAdd(mo->momx, movex);
    mo->momy = BossAdd(mo->momy, movey);
    break;
  }
}

void A_BossJetFume(mobj_t *actor) {
  if (LUA_CallAction("A_BossJetFume", actor)) return;
  const INT32 locvar1 = var1;
  const fixed_t scale = actor->scale;
  const bool flip = actor->eflags & MFE_VERTICALFLIP;

  switch (locvar1) {
    case 0:
      JetFumeTriple(actor);
      break;
    case 1: {
      // The propeller sits 60 units behind the boss and 17 up, and is turned to face backward. Its
      // fuse is 0, unlike those of the fumes.
      const fixed_t back = BossScaled(-60, scale);
      const fixed_t z = flip ? FlippedZ(actor, MT_PROPELLER, 17) : BossAdd(actor->z, BossScaled(17, scale));
      mobj_t *prop = SpawnFume(actor, BossAdd(actor->x, P_ReturnThrustX(actor, actor->angle, back)),
                               BossAdd(actor->y, P_ReturnThrustY(actor, actor->angle, back)), z, MT_PROPELLER, 0,
                               scale);
      if (prop) prop->angle = actor->angle + ANGLE_180;
      P_SetTarget(&actor->tracer, prop);
      break;
    }
    case 2: {
      // This single fume appears at the boss's own position at half its scale.
      mobj_t *fume = SpawnFume(actor, actor->x, actor->y, actor->z, MT_JETFUME1, 59, scale / 2);
      P_SetTarget(&actor->tracer, fume);
      break;
    }
    case 3: {
      // The flame's base lies 50 units below the boss. Flipped, its top lies 50 above the boss's
      // top, so its own height is taken off again. Unlike the other cases, this one leaves the
      // tracer alone.
      const fixed_t z = flip ? BossAdd(BossAdd(actor->z, actor->height),
                                       FixedMul(BossSub(BossUnits(50), mobjinfo[MT_JETFLAME].height), scale))
                             : BossSub(actor->z, BossScaled(50, scale));
      SpawnFume(actor, actor->x, actor->y, z, MT_JETFLAME, 0, scale);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Spawning and moving

void A_SmokeTrailer(mobj_t *actor) {
  if (LUA_CallAction("A_SmokeTrailer", actor)) return;
  const INT32 locvar1 = var1;
  // Puffs come on one tic in four. The level's clock is shared, so all trailers puff on the same
  // tics.
  if (leveltime % 4) return;
  if (!P_ValidMobjType(locvar1)) return;
  const mobjtype_t type = static_cast<mobjtype_t>(locvar1);

  const bool flip = actor->eflags & MFE_VERTICALFLIP;
  const fixed_t z = flip ? BossSub(BossAdd(actor->z, actor->height), FixedMul(mobjinfo[type].height, actor->scale))
                         : actor->z;
  // Stepping back by the momentum puts the puff about where the actor was a tic ago, behind it
  // rather than inside it.
  mobj_t *smoke = P_SpawnMobj(BossSub(actor->x, actor->momx), BossSub(actor->y, actor->momy), z, type);
  if (!smoke) return;
  if (flip) smoke->flags2 |= MF2_OBJECTFLIP;
  P_SetObjectMomZ(smoke, FRACUNIT, false);
  P_SetScale(smoke, actor->scale);
  smoke->destscale = actor->scale;
  // Up to 3 tics are cut at random so that puffs do not animate in step. A first state of 2 tics
  // could reach -1, the mark of an endless state, hence the minimum of 1 below.
  smoke->tics -= P_Random() & 3;
  if (smoke->tics < 1) smoke->tics = 1;
}

void A_SpawnObjectRelative(mobj_t *actor) {
  if (LUA_CallAction("A_SpawnObjectRelative", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  CONS_Debug(DBG_ACTIONS, "A_SpawnObjectRelative called from object type %d, var1: %d, var2: %d\n",
             static_cast<INT32>(actor->type), locvar1, locvar2);

  const INT32 type = static_cast<INT32>(LowHalfU(locvar2));
  if (!P_ValidMobjType(type)) return;
  const fixed_t scale = actor->scale;
  // The high half of var1 is the x offset and the low half the y offset, both along the map's axes
  // and not turned with the actor: (32 << 16) | 16 means 32 east and 16 north. In var2 the halves
  // are the height and the type.
  const fixed_t x = BossAdd(actor->x, BossScaled(HighHalf(locvar1), scale));
  const fixed_t y = BossAdd(actor->y, BossScaled(LowHalf(locvar1), scale));
  const fixed_t zoff = BossScaled(HighHalf(locvar2), scale);
  const bool flip = actor->eflags & MFE_VERTICALFLIP;
  // For a flipped actor the offset runs downward from its top, and the new object's height is
  // taken off because z is its base.
  const fixed_t z = flip ? BossSub(BossSub(BossAdd(actor->z, actor->height), mobjinfo[type].height), zoff)
                         : BossAdd(actor->z, zoff);
  mobj_t *mo = P_SpawnMobj(x, y, z, static_cast<mobjtype_t>(type));
  if (!mo) return;
  if (flip) mo->flags2 |= MF2_OBJECTFLIP;
  mo->angle = actor->angle;
}

void A_MoveRelative(mobj_t *actor) {
  if (LUA_CallAction("A_MoveRelative", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  // Adds to the momentum, at var1 degrees from where the actor faces.
  P_Thrust(actor, actor->angle + FixedAngle(BossUnits(locvar1)), BossScaled(locvar2, actor->scale));
}

void A_MoveAbsolute(mobj_t *actor) {
  if (LUA_CallAction("A_MoveAbsolute", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  // Replaces the horizontal momentum, with var1 as an angle on the map whatever the actor's
  // facing.
  P_InstaThrust(actor, FixedAngle(BossUnits(locvar1)), BossScaled(locvar2, actor->scale));
}

void A_Thrust(mobj_t *actor) {
  if (LUA_CallAction("A_Thrust", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  if (!locvar1) CONS_Debug(DBG_ACTIONS, "A_Thrust: Var1 not specified!\n");
  const fixed_t speed = BossScaled(locvar1, actor->scale);
  // A nonzero var2 replaces the momentum instead of adding to it, so with var1 at 0 it stops the
  // actor horizontally.
  if (locvar2)
    P_InstaThrust(actor, actor->angle, speed);
  else
    P_Thrust(actor, actor->angle, speed);
}

void A_PushAway(mobj_t *actor) {
  if (LUA_CallAction("A_PushAway", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  // The high half of var2 chooses who is pushed; the low half, tested below, chooses between
  // setting and adding momentum. Thus 65537 sets the tracer's momentum.
  mobj_t *pushed = static_cast<UINT32>(locvar2) >= 0x10000 ? actor->tracer : actor->target;
  if (!pushed) return;
  // The angle runs from the actor to the other object, so a positive var1 pushes it away and a
  // negative one pulls it in.
  const angle_t away = R_PointToAngle2(actor->x, actor->y, pushed->x, pushed->y);
  const fixed_t strength = BossScaled(locvar1, actor->scale);
  if (LowHalfU(locvar2))
    P_InstaThrust(pushed, away, strength);
  else
    P_Thrust(pushed, away, strength);
}

void A_InstaLoop(mobj_t *actor) {
  if (LUA_CallAction("A_InstaLoop", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  const INT32 force = locvar2 < 1 ? 1 : locvar2;
  // The low half of var1 times 360 degrees goes in with the high half as the factor. The high half
  // needs no masking out of the product: times 360 * 65536 it becomes a multiple of 2^32, which
  // wrapping to 32 bits discards.
  const angle_t heading = FixedAngleC(FixedWrap(INT64{locvar1} * 360 * FRACUNIT),
                                      static_cast<fixed_t>(static_cast<UINT32>(locvar1) & 0xFFFF0000u));
  const INT32 fine = heading >> ANGLETOFINESHIFT;
  // The cosine goes into forward speed and the sine into vertical speed, so stepping the heading
  // through a full turn traces a loop. At 90 degrees all of it points up.
  P_InstaThrust(actor, actor->angle, FixedMul(finecosine[fine], BossScaled(force, actor->scale)));
  P_SetObjectMomZ(actor, FixedWrap(INT64{finesine[fine]} * force), false);
}

void A_OrbitZelkin(mobj_t *actor) {
  if (LUA_CallAction("A_OrbitZelkin", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  mobj_t *owner = actor->target;
  player_t *player = owner ? owner->player : nullptr;
  // The owner's player decides whether the object may stay, but the body it circles is the owner's
  // tracer.
  mobj_t *character = owner ? owner->tracer : nullptr;
  const bool needhelper = HighHalfU(locvar2) != 0;
  // The object goes as soon as its owner, the circled body or the player's zelkintime is gone. A
  // nonzero high half in var2 also ties it to the helper power.
  if (!player || !character || !player->zelkintime || (needhelper && !player->powers[pw_zelkin_helper])) {
    P_RemoveMobj(actor);
    return;
  }

  // extravalue1 holds the orbit angle between calls, and var1 is added to it as a raw angle, not
  // degrees. The sum is unsigned so that it wraps cleanly after a full turn.
  actor->extravalue1 = static_cast<INT32>(static_cast<angle_t>(actor->extravalue1) + static_cast<angle_t>(locvar1));
  const angle_t orbit = static_cast<angle_t>(actor->extravalue1);
  const fixed_t scale = actor->scale;
  // The bob follows the orbit, one rise and fall per turn. The low half of var2 shifts it in
  // degrees, so several objects can bob out of step with each other.
  const angle_t bob = static_cast<angle_t>(LowHalfU(locvar2)) * ANG1 + orbit;
  const fixed_t x = BossAdd(character->x, P_ReturnThrustX(actor, orbit, BossScaled(32, scale)));
  const fixed_t y = BossAdd(character->y, P_ReturnThrustY(actor, orbit, BossScaled(32, scale)));
  // The height swings 20 units around a point 16 above the character's base, from -4 to 36 at
  // normal scale.
  const fixed_t z = BossAdd(BossAdd(character->z, BossScaled(16, scale)), FixedMul(BossScaled(20, scale), BossCos(bob)));
  Relink(actor, x, y, z);
  // A quarter turn ahead of the orbit angle faces along the circle instead of outward.
  actor->angle = orbit + ANGLE_90;
}

void A_Custom3DRotate(mobj_t *actor) {
  if (LUA_CallAction("A_Custom3DRotate", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  // Circling needs something to circle.
  mobj_t *hub = actor->target;
  if (!hub) return;

  const fixed_t scale = actor->scale;
  // var1 packs the elevation in its high half and the radius in its low half; var2 packs the
  // horizontal and vertical speeds in the same way.
  const fixed_t elevation = BossScaled(HighHalf(locvar1), scale);
  const fixed_t radius = BossScaled(LowHalf(locvar1), scale);
  // Speeds are in tenths of a degree per call, so 45 turns the object 4.5 degrees at normal scale.
  const fixed_t hspeed = FixedMul(BossUnits(HighHalf(locvar2)) / 10, scale);
  const fixed_t vspeed = FixedMul(BossUnits(LowHalf(locvar2)) / 10, scale);

  if (hub->health == 0) {
    P_RemoveMobj(actor);
    return;
  }
  if (!hspeed && !vspeed) {
    CONS_Printf("Error: A_Custom3DRotate: Object has no speed.\n");
    return;
  }

  actor->angle += FixedAngle(hspeed);
  // movedir holds the vertical angle here, in full angle units rather than 0 to 7, so an object
  // using this action cannot also use the walking code.
  actor->movedir = static_cast<INT32>(static_cast<angle_t>(actor->movedir) + FixedAngle(vspeed));
  const angle_t pitch = static_cast<angle_t>(actor->movedir);
  // Lines up the two centres before adding the elevation. With a hub at 0 that is 64 high, an
  // elevation of 10 and an actor 32 high, z is 32 + 10 - 16 = 26.
  const fixed_t middle = BossSub(BossAdd(BossAdd(hub->z, hub->height / 2), elevation), actor->height / 2);

  fixed_t x, y, z;
  // Without vertical speed the circle stays flat and the stored pitch is ignored; a pitch of 0 has
  // a sine of 0 and would pull the object onto the hub's axis.
  if (!vspeed) {
    x = BossAdd(hub->x, FixedMul(BossCos(actor->angle), radius));
    y = BossAdd(hub->y, FixedMul(BossSin(actor->angle), radius));
    z = middle;
  } else {
    // The pitch's sine narrows the horizontal circle while its cosine raises or lowers it, which
    // keeps the object on a sphere around the hub.
    x = BossAdd(hub->x, FixedMul(FixedMul(BossSin(pitch), BossCos(actor->angle)), radius));
    y = BossAdd(hub->y, FixedMul(FixedMul(BossSin(pitch), BossSin(actor->angle)), radius));
    z = BossAdd(middle, FixedMul(BossCos(pitch), radius));
  }
  Relink(actor, x, y, z);
}

// ---------------------------------------------------------------------------
// Group actions

void A_SetObjectTypeState(mobj_t *actor) {
  if (LUA_CallAction("A_SetObjectTypeState", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  if (!P_StateInTable(locvar1)) return;
  const INT32 type = static_cast<INT32>(LowHalfU(locvar2));
  const UINT32 range = HighHalfU(locvar2);
  // A range of 0 means no limit, so the whole level is searched.
  const fixed_t limit = BossScaled(range, actor->scale);

  P_ForEachMobj([&](mobj_t *mo) {
    // Objects without health are passed over, so this cannot bring a dead one back into a live
    // state.
    if (mo->type != type || mo->health <= 0) return;
    if (range && Dist2D(actor, mo) > limit) return;
    // A player's body changes state by the player rules, which refuse
    // S_NULL: removing it would leave its player pointing at freed memory.
    if (mo->player)
      P_SetPlayerMobjState(mo, static_cast<statenum_t>(locvar1));
    else
      P_SetMobjState(mo, static_cast<statenum_t>(locvar1));
  });
}

void A_CheckThingCount(mobj_t *actor) {
  if (LUA_CallAction("A_CheckThingCount", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  const INT32 type = static_cast<INT32>(HighHalfU(locvar1));
  const UINT32 wanted = LowHalfU(locvar1);
  const UINT32 range = HighHalfU(locvar2);
  const INT32 state = static_cast<INT32>(LowHalfU(locvar2));
  const fixed_t limit = BossScaled(range, actor->scale);

  UINT32 count = 0;
  P_ForEachMobj([&](mobj_t *mo) {
    // Health is not looked at, so dead objects count, and so does the actor itself when it is of
    // the type sought.
    if (mo->type != type) return;
    if (range && Dist2D(actor, mo) > limit) return;
    ++count;
  });
  // Reaching the wanted number is enough; it need not match exactly, and a wanted number of 0
  // passes every time.
  if (count >= wanted && P_StateInTable(state)) P_SetMobjState(actor, static_cast<statenum_t>(state));
}

void A_CheckRange(mobj_t *actor) {
  if (LUA_CallAction("A_CheckRange", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  mobj_t *other = TestSubject(actor, locvar1);
  if (!other || !P_StateInTable(locvar2)) return;
  // The edge belongs to the range: an object exactly at the limit triggers the state.
  if (Dist2D(actor, other) <= BossScaled(LowHalf(locvar1), actor->scale))
    P_SetMobjState(actor, static_cast<statenum_t>(locvar2));
}

void A_CheckTrueRange(mobj_t *actor) {
  if (LUA_CallAction("A_CheckTrueRange", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  mobj_t *other = TestSubject(actor, locvar1);
  if (!other || !P_StateInTable(locvar2)) return;
  // Feeds the horizontal distance and the height difference through the same approximation, giving
  // a distance in three dimensions.
  const fixed_t dist = P_AproxDistance(Dist2D(actor, other), BossSub(other->z, actor->z));
  if (dist <= BossScaled(LowHalf(locvar1), actor->scale)) P_SetMobjState(actor, static_cast<statenum_t>(locvar2));
}

void A_CheckHeight(mobj_t *actor) {
  if (LUA_CallAction("A_CheckHeight", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  mobj_t *other = TestSubject(actor, locvar1);
  if (!other || !P_StateInTable(locvar2)) return;
  // Compares the bases of the two objects, above or below alike, whatever the distance between
  // them across the map.
  if (static_cast<INT64>(FixedAbs(BossSub(other->z, actor->z))) <= BossScaled(LowHalf(locvar1), actor->scale))
    P_SetMobjState(actor, static_cast<statenum_t>(locvar2));
}

// ---------------------------------------------------------------------------
// Shots

void A_SplitShot(mobj_t *actor) {
  if (LUA_CallAction("A_SplitShot", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;

  // The shots aim beside the target: without one there is nothing to aim at.
  if (!actor->target) return;
  const INT32 type = static_cast<INT32>(LowHalfU(locvar2));
  if (!P_ValidMobjType(type)) return;

  A_FaceTarget(actor);
  // Facing the target is an action of its own and may remove the actor or clear the target, so
  // both are checked again.
  if (P_MobjWasRemoved(actor) || !actor->target) return;
  mobj_t *target = actor->target;
  const fixed_t scale = actor->scale;
  const fixed_t hoff = BossScaled(HighHalf(locvar2), scale);
  const fixed_t z = (actor->eflags & MFE_VERTICALFLIP) ? BossSub(BossAdd(actor->z, actor->height), hoff)
                                                       : BossAdd(actor->z, hoff);
  const fixed_t spread = BossScaled(LowHalf(locvar1), scale);
  // Both shots leave from the same point, aimed to the left and right of the target. Facing east
  // with a spread of 64, the sideways offset is (0, 64), so they aim at the target's y plus and
  // minus 64.
  const angle_t side = actor->angle + ANGLE_90;
  const fixed_t dx = FixedMul(spread, BossCos(side)), dy = FixedMul(spread, BossSin(side));
  P_SpawnPointMissile(actor, BossAdd(target->x, dx), BossAdd(target->y, dy), target->z,
                      static_cast<mobjtype_t>(type), actor->x, actor->y, z);
  P_SpawnPointMissile(actor, BossSub(target->x, dx), BossSub(target->y, dy), target->z,
                      static_cast<mobjtype_t>(type), actor->x, actor->y, z);
}

void A_MultiShot(mobj_t *actor) {
  if (LUA_CallAction("A_MultiShot", actor)) return;
  const INT32 locvar1 = var1, locvar2 = var2;
  const INT32 count = static_cast<INT32>(LowHalfU(locvar1));
  const INT32 type = static_cast<INT32>(HighHalfU(locvar1));

  // The target only decides where the actor faces; the shots go out around it, so the action works
  // without one.
  if (actor->target) A_FaceTarget(actor);
  if (P_MobjWasRemoved(actor)) return;

  const fixed_t scale = actor->scale;
  const fixed_t spread = BossUnits(count > 90 ? 90 : count);
  // The shots start 48 units up plus the low half of var2. The sum is made in 64 bits before
  // scaling.
  const fixed_t lift = BossScaled(INT64{LowHalf(locvar2)} + 48, scale);
  const fixed_t z = (actor->eflags & MFE_VERTICALFLIP) ? BossSub(BossAdd(actor->z, actor->height), lift)
                                                       : BossAdd(actor->z, lift);
  // Both numbers are drawn even when no shot follows, so the random sequence advances by the same
  // amount whatever var1 holds.
  const INT32 s1 = P_SignedRandom();
  const INT32 s2 = P_SignedRandom();
  const fixed_t t = FixedWrap(INT64{s1 / 3} * scale);
  const fixed_t u = FixedWrap(INT64{s2 / 3} * scale);

  if (count >= 1 && P_ValidMobjType(type)) {
    for (INT32 i = 0; i <= count; ++i) {
      const INT32 a = FixedAngleC(BossUnits(INT64{i} * 360), FixedMul(spread, scale)) >> ANGLETOFINESHIFT;
      // Turns the random offset (t, u) by the angle a around the actor, so the aim points lie on a
      // ring of one radius. They share the starting height z, which makes the shots fly level.
      const fixed_t xa = BossSub(BossAdd(actor->x, FixedMul(t, finecosine[a])), FixedMul(u, finesine[a]));
      const fixed_t ya = BossAdd(BossAdd(actor->y, FixedMul(t, finesine[a])), FixedMul(u, finecosine[a]));
      P_SpawnPointMissile(actor, xa, ya, z, static_cast<mobjtype_t>(type), actor->x, actor->y, z);
    }
  }

  // Bosses keep the reaction time they have. For others it is restarted at 70 times the type's
  // value, or 35 in ultimate mode: a value of 2 gives 140 or 70.
  if (!(actor->flags & MF_BOSS))
    actor->reactiontime = FixedWrap(INT64{actor->info->reactiontime} * (ultimatemode ? 35 : 70));
}
