// Object contact rules: what happens when the object under a position check
// (the mover) meets another object, and whether the other blocks it. The
// rules are tried in order; the first that decides ends the call.
#include <cstdlib>
#include <iterator>
#include <utility>

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "g_gametype.h"
#include "hu_stuff.h"
#include "lua_script.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_user.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_main.h"
#include "s_sound.h"

namespace {

boolean IsSpectatorBody(const mobj_t *mo) { return mo->player && mo->player->spectator; }

// One map unit at the object's scale.
fixed_t UnitAt(const mobj_t *mo) { return FixedMul(FRACUNIT, mo->scale); }

INT64 Top(const mobj_t *mo) { return INT64{mo->z} + mo->height; }

boolean Flipped(const mobj_t *mo) { return (mo->eflags & MFE_VERTICALFLIP) != 0; }

// The boxes of the mover at the tested position and the other overlap.
boolean BoxesTouch(const mobj_t *mover, const mobj_t *other) {
  const INT64 blockdist = INT64{other->radius} + mover->radius;
  return std::abs(INT64{other->x} - tmx) < blockdist && std::abs(INT64{other->y} - tmy) < blockdist;
}

// Heights overlap; touching counts.
boolean HeightsOverlap(const mobj_t *a, const mobj_t *b) { return a->z <= Top(b) && b->z <= Top(a); }

void TurnLocalView(player_t *player, angle_t angle) {
  if (player == &players[consoleplayer])
    localangle = angle;
  else if (splitscreen && player == &players[secondarydisplayplayer])
    localangle2 = angle;
}

boolean InState(const mobj_t *mo, statenum_t st) { return mo->state == &states[st]; }

// A fan or steam vent below obj (by the lifter's own gravity) pushes it up.
// True when it pushed. A player that is climbing or gliding rides no fan.
boolean Lift(mobj_t *lifter, mobj_t *obj) {
  const boolean flip = Flipped(lifter);
  if (!flip ? lifter->z > obj->z : Top(lifter) < Top(obj)) return false;

  if (lifter->type == MT_FAN) {
    const INT64 range = INT64{lifter->health} * FRACUNIT;
    if (!flip ? obj->z > lifter->z + range : Top(obj) < Top(lifter) - range) return false;
    const fixed_t strength = FixedMul(lifter->info->mass, lifter->scale);
    const fixed_t push = FixedMul(lifter->info->mass / 4, lifter->scale);
    if (obj->player && (obj->player->climbing || (obj->player->pflags & PF_GLIDING))) return false;
    if (!flip) {
      if (obj->momz >= strength) return false;
      obj->momz = WrapAdd(obj->momz, push);
      if (obj->momz > strength) obj->momz = strength;
    } else {
      if (obj->momz <= -strength) return false;
      obj->momz = WrapSub(obj->momz, push);
      if (obj->momz < -strength) obj->momz = -strength;
    }
    return true;
  }
  if (lifter->type == MT_STEAM && InState(lifter, S_STEAM1)) {
    const INT64 range = FixedMul(16 * FRACUNIT, lifter->scale);
    if (!flip ? obj->z > lifter->z + range : Top(obj) < Top(lifter) - range) return false;
    const fixed_t speed = FixedMul(lifter->info->mass, FixedSqrt(FixedMul(lifter->scale, obj->scale)));
    obj->momz = flip ? FixedWrap(-INT64{speed}) : speed;
    return true;
  }
  return false;
}

// A fan or steam vent lifting a player's body: the player leaves its jump
// and falls with the push.
void LiftPlayer(mobj_t *lifter, mobj_t *body) {
  if (lifter->type != MT_FAN && !(lifter->type == MT_STEAM && InState(lifter, S_STEAM1))) return;
  if (body->state == &states[body->info->painstate]) return;
  const boolean isfan = lifter->type == MT_FAN;
  if (!Lift(lifter, body)) return;
  player_t *player = body->player;
  if (isfan && player->powers[pw_rultafly]) return;
  P_ResetPlayer(player);
  if (player->panim != PA_FALL) P_SetPlayerMobjState(body, S_PLAY_FALL1);
}

// What a contact rule decided: the other passes (the mover is not blocked),
// it blocks, or the rule does not apply and the next one is tried.
enum class contact { UNDECIDED, PASSES, BLOCKS };

contact Decided(boolean passes) { return passes ? contact::PASSES : contact::BLOCKS; }

// Spectators touch nothing, and neither does an empty slot. Every check
// starts with no spring fired.
contact SpectatorsTouchNothing(mobj_t *mover, mobj_t *other) {
  tmsprung = false;
  if (!mover || !other) return contact::PASSES;
  if (IsSpectatorBody(mover) || IsSpectatorBody(other)) return contact::PASSES;
  return contact::UNDECIDED;
}

// The name probe only looks for players: it stops at one it can see.
contact NameProbeFindsPlayer(mobj_t *mover, mobj_t *other) {
  if (mover->type != MT_NAMECHECK) return contact::UNDECIDED;
  if (!other->player || other->player->spectator) return contact::PASSES;
  if (mover->target && mover->target->player == other->player) return contact::PASSES;
  if (!BoxesTouch(mover, other) || !HeightsOverlap(mover, other)) return contact::PASSES;
  seenplayer = other->player;
  return contact::BLOCKS;
}

// The racing rival destroys the missiles, enemies, bosses and spikes in its
// way, and passes through them.
contact RacingRivalSmashes(mobj_t *mover, mobj_t *other) {
  if (mover->type != MT_METALPELKO_RACE) return contact::UNDECIDED;
  const boolean qualifies = (other->flags & (MF_MISSILE | MF_ENEMY | MF_BOSS)) || other->type == MT_SPIKE;
  if (!qualifies) return contact::UNDECIDED;
  if ((other->flags & (MF_ENEMY | MF_BOSS)) && (other->health < 1 || !(other->flags & MF_SHOOTABLE)))
    return contact::PASSES;
  if (!BoxesTouch(mover, other) || !HeightsOverlap(mover, other)) return contact::PASSES;
  if (other->type == MT_SPIKE) {
    S_StartSound(mover, static_cast<sfxenum_t>(other->info->deathsound));
    const fixed_t reach = 56 * FRACUNIT;
    sector_t *sec = other->subsector->sector;
    for (mobj_t *spike = sec->thinglist; spike; spike = spike->snext) {
      if (spike->type != MT_SPIKE || spike->health <= 0 || !(spike->flags & MF_SOLID)) continue;
      if (P_AproxDistance(WrapSub(spike->x, mover->x), WrapSub(spike->y, mover->y)) < FixedMul(reach, spike->scale))
        P_KillMobj(spike, mover, mover);
    }
  } else {
    other->health = 0;
    P_KillMobj(other, mover, mover);
  }
  return contact::PASSES;
}

// Only items, solids, shootables and pain objects take part, and never the
// mover itself or a removed object.
contact OnlyParticipantsTouch(mobj_t *mover, mobj_t *other) {
  if (!(other->flags & (MF_SPECIAL | MF_SOLID | MF_SHOOTABLE | MF_PAIN))) return contact::PASSES;
  if (other == mover || P_MobjWasRemoved(other)) return contact::PASSES;
  return contact::UNDECIDED;
}

// Players in the flight mode pass through each other.
contact FlyingPlayersPassThrough(mobj_t *mover, mobj_t *other) {
  if ((maptol & TOL_ZELKIN) && mover->player && other->player &&
      ((mover->player->pflags & PF_ZELKINMODE) || (other->player->pflags & PF_ZELKINMODE)))
    return contact::PASSES;
  return contact::UNDECIDED;
}

contact OnlyTouchingBoxesMeet(mobj_t *mover, mobj_t *other) {
  return BoxesTouch(mover, other) ? contact::UNDECIDED : contact::PASSES;
}

// A script hook's answer: 1 blocks, 2 passes, anything else leaves it to
// the built-in rules.
contact HookAnswer(UINT8 hook) {
  if (hook == 1) return contact::BLOCKS;
  if (hook == 2) return contact::PASSES;
  return contact::UNDECIDED;
}

// Script hooks decide first: the other's type's, then the mover's. A hook
// that removed either object ends the check.
contact ScriptHooksDecide(mobj_t *mover, mobj_t *other) {
  contact answer = HookAnswer(LUAh_MobjCollide(other, mover));
  if (P_MobjWasRemoved(mover) || P_MobjWasRemoved(other)) return contact::PASSES;
  if (answer != contact::UNDECIDED) return answer;
  answer = HookAnswer(LUAh_MobjMoveCollide(mover, other));
  if (P_MobjWasRemoved(mover) || P_MobjWasRemoved(other)) return contact::PASSES;
  return answer;
}

// A moving solid spike lifts what it meets onto itself and hurts it.
contact MovingSpikeLifts(mobj_t *mover, mobj_t *other) {
  if (mover->type != MT_SPIKE || !(mover->flags & MF_SOLID)) return contact::UNDECIDED;
  if (!HeightsOverlap(mover, other)) return contact::PASSES;
  if (!Flipped(mover))
    other->z = FixedWrap(Top(mover) + UnitAt(mover));
  else
    other->z = FixedWrap(INT64{mover->z} - other->height - UnitAt(mover));
  if (other->flags & MF_SHOOTABLE) P_DamageMobj(other, mover, mover, 1);
  return contact::PASSES;
}

// A pain object hurts a player's body that moves into it.
contact PainfulOtherHurts(mobj_t *mover, mobj_t *other) {
  if (!(other->flags & MF_PAIN)) return contact::UNDECIDED;
  if (!HeightsOverlap(mover, other)) return contact::PASSES;
  if (mover->player && (mover->flags & MF_SHOOTABLE)) P_DamageMobj(mover, other, other, 1);
  return contact::PASSES;
}

// A moving pain object hurts a player's body it meets.
contact PainfulMoverHurts(mobj_t *mover, mobj_t *other) {
  if (!(mover->flags & MF_PAIN)) return contact::UNDECIDED;
  if (!HeightsOverlap(mover, other)) return contact::PASSES;
  if (other->player && (other->flags & MF_SHOOTABLE)) P_DamageMobj(other, mover, mover, 1);
  return contact::PASSES;
}

contact PlayerPassesHoop(mobj_t *mover, mobj_t *other) {
  if (other->type != MT_HOOPCOLLIDE || !(other->flags & MF_SPECIAL) || !mover->player) return contact::UNDECIDED;
  P_TouchSpecialThing(other, mover, true);
  return contact::PASSES;
}

// A charging flier stops at what it rams; the boss craft charges through.
contact RammingFlierStops(mobj_t *mover, mobj_t *other) {
  if (!(mover->flags2 & MF2_RAMFLY)) return contact::UNDECIDED;
  if (mover->type == MT_BOSSCRAFT) return contact::PASSES;
  if (!HeightsOverlap(mover, other)) return contact::PASSES;
  mover->flags2 &= ~MF2_RAMFLY;
  mover->momx = mover->momy = mover->momz = 0;
  return contact::BLOCKS;
}

// A spring shell fires for a player or live pushable landing on its top (or
// within 8 units below it); a mover inside that band but not landing
// passes.
contact SpringShellFires(mobj_t *mover, mobj_t *other) {
  if (other->type != MT_SPRINGSHELL && other->type != MT_YELLOWSHELL) return contact::UNDECIDED;
  if (other->health <= 0) return contact::UNDECIDED;
  if (!mover->player && !((mover->flags & MF_PUSHABLE) && mover->health > 0)) return contact::UNDECIDED;
  INT64 a, b, t;
  if (!Flipped(other)) {
    a = mover->z;
    b = INT64{mover->z} + mover->momz;
    t = Top(other);
  } else {
    a = -Top(mover);
    b = a - mover->momz;
    t = -INT64{other->z};
  }
  const INT64 t2 = t - INT64{FixedMul(8 * FRACUNIT, other->scale)} * P_MobjFlip(other);
  if ((a > t && b <= t) || (b < t && b > t2)) {
    P_DoSpring(other, mover);
    tmsprung = true;
    return contact::PASSES;
  }
  if (a < t && a > t2) return contact::PASSES;
  return contact::UNDECIDED;
}

// A guard's shield stops missiles; one from behind destroys it.
boolean GuardShieldHit(mobj_t *missile, mobj_t *shield) {
  fixed_t px = missile->x;
  fixed_t py = missile->y;
  const fixed_t dnow = P_AproxDistance(WrapSub(shield->x, px), WrapSub(shield->y, py));
  const fixed_t dback = P_AproxDistance(WrapSub(shield->x, WrapSub(px, missile->momx)),
                                        WrapSub(shield->y, WrapSub(py, missile->momy)));
  if (dback < dnow) {
    px = WrapAdd(px, missile->momx);
    py = WrapAdd(py, missile->momy);
  }
  const angle_t a = R_PointToAngle2(shield->x, shield->y, px, py) - shield->angle;
  if (a >= 0x40000001u && a <= 0xBFFFFFFFu) P_KillMobj(shield, missile, missile);
  return false;
}

// A missile or shell meeting the other: true when it passes.
boolean MissileHits(mobj_t *mover, mobj_t *other) {
  if (!HeightsOverlap(mover, other)) return true;
  const boolean isshell = mover->type == MT_SHELL;
  if (!isshell && mover->target && mover->target->type == other->type) {
    if (other == mover->target) return true;
    if (mover->target->type != MT_PLAYER) return false;
  }
  if (mover->type == MT_THROWNBOUNCE && mover->fuse > 280 && (other->flags & MF_SOLID)) return true;
  if (other->type == MT_BLACKMORVAX_HELPER) return true;
  if (mover->type == MT_BLACKMORVAX_MISSILE && other->type == MT_BLACKMORVAX && mover->target != other) {
    const ptrdiff_t st = other->state ? other->state - states : -1;
    if (st < 500 || st > 534) P_SetMobjState(other, static_cast<statenum_t>(other->info->painstate));
    return false;
  }
  if (!(other->flags & MF_SHOOTABLE) && other->type != MT_GUARDSHIELD) return !(other->flags & MF_SOLID);

  if (!isshell && mover->target && mover->target->player && other->player &&
      other->player->ctfteam == mover->target->player->ctfteam && (other->player->pflags & PF_CARRIED) &&
      other->tracer == mover->target)
    return true;

  if (other->type == MT_GUARDSHIELD) return GuardShieldHit(mover, other);

  if (isshell && mover->threshold > 35) return true;

  if (!(mover->flags & MF_ENEMY)) {
    if (mover->type == MT_BLACKMORVAX_MISSILE && other->player) {
      player_t *player = other->player;
      if ((player->pflags & PF_JUMPED) && !player->powers[pw_flashing] && other->tracer != mover &&
          mover->target != other) {
        player->pflags |= PF_ITEMHANG;
        player->pflags &= ~PF_JUMPED;
        P_SetTarget(&other->tracer, mover);
        P_SetTarget(&mover->target, other);
        P_SetTarget(&mover->tracer, nullptr);
        mover->momz = 0;
        other->angle = mover->angle;
        TurnLocalView(player, mover->angle);
        return true;
      }
      if (player->pflags & (PF_ITEMHANG | PF_JUMPED)) return false;
    }
    if (mover->type == MT_BLACKMORVAX_GOOPFIRE) {
      P_UnsetThingPosition(mover);
      mover->x = other->x;
      mover->y = other->y;
      P_SetThingPosition(mover);
    } else {
      P_DamageMobj(other, mover, mover->target, 1);
    }
  } else {
    P_DamageMobj(other, mover, mover, 1);
  }
  return isshell;
}

// Missiles and shells decide every meeting themselves.
contact MissileOrShellHits(mobj_t *mover, mobj_t *other) {
  if (!(mover->flags & MF_MISSILE) && mover->type != MT_SHELL) return contact::UNDECIDED;
  return Decided(MissileHits(mover, other));
}

// A player or pushable shoves a pushable object.
void Push(mobj_t *mover, mobj_t *other) {
  const fixed_t s = other->scale;
  if (!(other->flags2 & MF2_SLIDEPUSH)) {
    const fixed_t limit = FixedMul(4 * FRACUNIT, s);
    auto clamp = [limit](fixed_t v) { return v > limit ? limit : (v < -limit ? -limit : v); };
    mover->momx = clamp(mover->momx);
    mover->momy = clamp(mover->momy);
    other->momx = mover->momx;
    other->momy = mover->momy;
  } else {
    const fixed_t four = FixedMul(4 * FRACUNIT, s);
    const fixed_t two = FixedMul(2 * FRACUNIT, s);
    auto transfer = [&](fixed_t &mine, fixed_t &theirs) {
      if (mine > four && mine > theirs) {
        mine = WrapSub(mine, two);
        theirs = WrapAdd(theirs, two);
      } else if (mine < -four && mine < theirs) {
        mine = WrapAdd(mine, two);
        theirs = WrapSub(theirs, two);
      }
    };
    transfer(mover->momy, other->momy);
    transfer(mover->momx, other->momx);
    const fixed_t maxspeed = FixedMul(other->info->speed, s);
    auto clamp = [maxspeed](fixed_t v) { return v > maxspeed ? maxspeed : (v < -maxspeed ? -maxspeed : v); };
    other->momx = clamp(other->momx);
    other->momy = clamp(other->momy);
  }
  if (!(other->type == MT_GARGOYLE && !P_IsObjectOnGround(other)))
    S_StartSound(other, static_cast<sfxenum_t>(other->info->activesound));
  P_SetTarget(&other->target, mover);
}

// Pushing happens with heights strictly overlapping; a spectator's body in
// a net game pushes nothing.
contact PushPushable(mobj_t *mover, mobj_t *other) {
  if ((other->flags & MF_PUSHABLE) && (mover->player || (mover->flags & MF_PUSHABLE)) && other->z < Top(mover) &&
      mover->z < Top(other) && !(netgame && IsSpectatorBody(mover)))
    Push(mover, other);
  return contact::UNDECIDED;
}

// Flying through a drone in the special mode: crossing it from the same
// side as last time brings the rings back.
void TouchDrone(mobj_t *mover, mobj_t *other) {
  mobj_t *drone = mover->type == MT_ZELKINDRONE ? mover : other;
  mobj_t *body = drone == mover ? other : mover;
  if (!body->player) return;
  player_t *player = body->player;
  if (player->bonustime && (player->pflags & PF_ZELKINMODE) && drone->extravalue2 < static_cast<INT32>(leveltime)) {
    auto inback = [](INT32 a) { return a >= 90 && a <= 270; };
    if (inback(player->anotherflyangle) == inback(drone->extravalue1)) P_ReloadRings();
  }
  drone->extravalue1 = player->anotherflyangle;
  drone->extravalue2 = static_cast<INT32>(leveltime) + 35;
}

contact PlayerTouchesDrone(mobj_t *mover, mobj_t *other) {
  if ((mover->type == MT_ZELKINDRONE || other->type == MT_ZELKINDRONE) && (mover->player || other->player))
    TouchDrone(mover, other);
  return contact::UNDECIDED;
}

// Items are picked up by a player's body, whichever of the two moves.
contact PlayerPicksUpItem(mobj_t *mover, mobj_t *other) {
  if ((other->flags & MF_SPECIAL) && mover->player) {
    P_TouchSpecialThing(other, mover, true);
    return contact::PASSES;
  }
  if ((mover->flags & MF_SPECIAL) && other->player) {
    P_TouchSpecialThing(mover, other, true);
    return contact::PASSES;
  }
  return contact::UNDECIDED;
}

// Spikes hurt a player coming down onto them.
contact SpikesHurtPlayer(mobj_t *mover, mobj_t *other) {
  if (mover->type == MT_SPIKE && other->player) {
    const mobj_t *spike = mover;
    if (!Flipped(spike)) {
      const INT64 t = Top(spike) - UnitAt(spike);
      if (t <= other->z && INT64{other->z} + other->momz <= t + spike->momz) P_DamageMobj(other, mover, mover, 1);
    } else {
      const INT64 b = INT64{spike->z} + UnitAt(spike);
      if (Top(other) <= b && b + spike->momz <= Top(other)) P_DamageMobj(other, mover, mover, 1);
    }
  } else if (other->type == MT_SPIKE && mover->player) {
    const mobj_t *spike = other;
    if (!Flipped(spike)) {
      const INT64 t = Top(spike) + UnitAt(spike);
      if (t <= mover->z && INT64{mover->z} + mover->momz <= t) P_DamageMobj(mover, other, other, 1);
    } else {
      const INT64 b = INT64{spike->z} - UnitAt(spike);
      if (Top(mover) <= b && b <= Top(mover) + mover->momz) P_DamageMobj(mover, other, other, 1);
    }
  }
  return contact::UNDECIDED;
}

// Fans and steam vents lift a pushable above them.
contact LifterRaisesPushable(mobj_t *mover, mobj_t *other) {
  if (other->flags & MF_PUSHABLE) Lift(mover, other);
  return contact::UNDECIDED;
}

// A pushable meets a fan, steam vent or spring: it is lifted, and a spring
// it touches fires.
contact PushableMeetsLifter(mobj_t *mover, mobj_t *other) {
  if (!(mover->flags & MF_PUSHABLE) ||
      !(other->type == MT_FAN || other->type == MT_STEAM || (other->flags & MF_SPRING)))
    return contact::UNDECIDED;
  Lift(other, mover);
  const fixed_t u = UnitAt(other);
  boolean overlap;
  if (!Flipped(other))
    overlap = mover->z <= Top(other) + u && other->z <= Top(mover);
  else
    overlap = Top(mover) >= INT64{other->z} - u && mover->z <= Top(other);
  if (overlap && (other->flags & MF_SPRING)) {
    P_DoSpring(other, mover);
    tmsprung = true;
  }
  return contact::UNDECIDED;
}

// Invulnerable, super and tagging players hurt each other.
contact PlayersHurtEachOther(mobj_t *mover, mobj_t *other) {
  if (!mover->player || !other->player || !HeightsOverlap(mover, other)) return contact::UNDECIDED;
  player_t *mp = mover->player;
  player_t *op = other->player;
  if (G_RingSlingerGametype() && !(G_GametypeHasTeams() && mp->ctfteam == op->ctfteam)) {
    if ((mp->powers[pw_invulnerability] || mp->powers[pw_super]) && !op->powers[pw_super])
      P_DamageMobj(other, mover, mover, 1);
    else if ((op->powers[pw_invulnerability] || op->powers[pw_super]) && !mp->powers[pw_super])
      P_DamageMobj(mover, other, other, 1);
  }
  if (G_TagGametype() && cv_touchtag.value) {
    const boolean moverit = (mp->pflags & PF_TAGIT) != 0;
    const boolean otherit = (op->pflags & PF_TAGIT) != 0;
    if (moverit && !otherit)
      P_DamageMobj(other, mover, mover, 1);
    else if (otherit && !moverit)
      P_DamageMobj(mover, other, mover, 1);
  }
  return contact::UNDECIDED;
}

void SetAnalog2For(const player_t *player, INT32 value) {
  if (player == &players[consoleplayer] && botingame) CV_SetValue(&cv_analog2, value);
}

// A flying player picks up another from above. Two players never block
// each other here.
void CarryTest(mobj_t *mover, mobj_t *other) {
  player_t *mp = mover->player;
  player_t *op = other->player;
  if ((mp->pflags & PF_CARRIED) && mover->tracer == other) return;
  if ((op->pflags & PF_CARRIED) && other->tracer == mover) return;
  if (!mp->powers[pw_rultafly]) {
    const ptrdiff_t st = mover->state ? mover->state - states : -1;
    if (mp->charability != CA_FLY || st < S_PLAY_SPC1 || st > S_PLAY_SPC4) return;
  }
  if (mp->bot == 1 || (op->pflags & PF_ZELKINMODE) || Flipped(mover) != Flipped(other)) return;

  const INT64 room = INT64{other->height} - FixedMul(2 * FRACUNIT, other->scale);
  if (Flipped(mover) && INT64{mover->ceilingz} - Top(mover) < room) return;
  if (INT64{mover->z} - mover->floorz < room) return;

  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    if (!playeringame[i] || !players[i].mo) continue;
    if ((players[i].pflags & PF_CARRIED) && players[i].mo->tracer == mover) return;
  }

  const fixed_t u = UnitAt(other);
  const INT64 twothirds = (2 * INT64{other->height}) / 3;
  boolean inzone;
  if (!Flipped(mover))
    inzone = Top(other) + u >= mover->z && mover->z > other->z + twothirds && other->momz <= 0;
  else
    inzone = INT64{other->z} - u <= Top(mover) && Top(mover) < Top(other) - twothirds && other->momz >= 0;

  if (inzone) {
    if (!mp->spectator && !op->spectator) {
      SetAnalog2For(op, 0);
      P_ResetPlayer(op);
      P_SetTarget(&other->tracer, mover);
      op->pflags |= PF_CARRIED;
      S_StartSound(other, sfx_grab);
      P_UnsetThingPosition(other);
      other->x = mover->x;
      other->y = mover->y;
      P_SetThingPosition(other);
    } else {
      op->pflags &= ~PF_CARRIED;
    }
  } else {
    SetAnalog2For(op, 1);
    op->pflags &= ~PF_CARRIED;
  }
}

// With carrying off (or in hide-and-seek) a player's body drops its carry;
// with it on, two players' bodies meet only through the carry test.
contact PlayerCarriesPlayer(mobj_t *mover, mobj_t *other) {
  if (!cv_rultapickup.value || gametype == GT_HIDEANDSEEK) {
    if (other->player) {
      other->player->pflags &= ~PF_CARRIED;
      SetAnalog2For(other->player, 1);
    }
    return contact::UNDECIDED;
  }
  if (!mover->player || !other->player) return contact::UNDECIDED;
  CarryTest(mover, other);
  return contact::PASSES;
}

// A heavy object falling on a standing player crushes it; fans and steam
// under a player lift it.
contact HeavyObjectFallsOnPlayer(mobj_t *mover, mobj_t *other) {
  if (!other->player) return contact::UNDECIDED;
  boolean hit;
  if (!Flipped(mover)) {
    const INT64 next = INT64{mover->z} + mover->momz;
    hit = next > other->z && next <= Top(other);
  } else {
    const INT64 next = Top(mover) + mover->momz;
    hit = next >= other->z && next < Top(other);
  }
  if (hit && P_IsObjectOnGround(other) && (mover->flags & MF_SOLID) && (mover->flags & (MF_MONITOR | MF_PUSHABLE))) {
    if (other != mover->target) P_DamageMobj(other, mover, mover->target, 10000);
    mover->momz = -mover->momz / 2;
  }
  LiftPlayer(mover, other);
  return contact::UNDECIDED;
}

// A player's body bounces on springs, breaks monitors and hits bosses; a
// dead one touches nothing.
contact PlayerBodyMeets(mobj_t *mover, mobj_t *other) {
  if (!mover->player) return contact::UNDECIDED;
  if (!mover->health) return contact::PASSES;
  LiftPlayer(other, mover);
  const fixed_t u = UnitAt(other);
  if (!(mover->z <= Top(other) + u && Top(mover) >= INT64{other->z} - u)) return contact::UNDECIDED;
  player_t *player = mover->player;
  if (other->flags & MF_SPRING) {
    P_DoSpring(other, mover);
    tmsprung = true;
    return contact::UNDECIDED;
  }
  if ((other->flags & MF_MONITOR) && (player->pflags & (PF_JUMPED | PF_SPINNING | PF_GLIDING))) {
    P_DamageMobj(other, mover, mover, 1);
    if (!P_MobjWasRemoved(other) && other->health) return contact::BLOCKS;
    const boolean toward = !Flipped(other) ? mover->momz < 0 : mover->momz > 0;
    if (toward) mover->momz = FixedWrap(-INT64{mover->momz});
    return contact::BLOCKS;
  }
  if ((other->flags & MF_BOSS) &&
      ((player->pflags & (PF_JUMPED | PF_SPINNING)) || player->powers[pw_invulnerability] || player->powers[pw_super])) {
    mover->momz = FixedWrap(-INT64{mover->momz});
    mover->momx = FixedWrap(-INT64{mover->momx});
    mover->momy = FixedWrap(-INT64{mover->momy});
    P_DamageMobj(other, mover, mover, 1);
    return contact::BLOCKS;
  }
  return contact::UNDECIDED;
}

// One solid object stands on another, one unit (at its scale) above the
// lower one's top; a player in mid-air beside a solid object is blocked.
boolean StandOn(mobj_t *mover, mobj_t *other) {
  if (!Flipped(mover)) {
    if (Top(mover) < other->z) {
      if (other->z < tmceilingz) tmceilingz = other->z;
      return true;
    }
    const INT64 top = Top(other) + UnitAt(other);
    if (mover->player && mover->z < top && mover->z > mover->floorz) return false;
    if (!(other->flags & MF_SPRING) && tmfloorz < top) {
      tmfloorz = FixedWrap(top);
      tmfloorthing = other;
    }
    return true;
  }
  if (Top(other) < mover->z) {
    if (Top(other) > tmfloorz) tmfloorz = FixedWrap(Top(other));
    return true;
  }
  const INT64 bottom = INT64{other->z} - UnitAt(other);
  if (mover->player && Top(mover) > bottom && Top(mover) < mover->ceilingz) return false;
  if (!(other->flags & MF_SPRING) && tmceilingz > bottom) {
    tmceilingz = FixedWrap(bottom);
    tmfloorthing = other;
  }
  return true;
}

contact SolidsStandOnEachOther(mobj_t *mover, mobj_t *other) {
  if (!(mover->flags & MF_SOLID) || !(other->flags & MF_SOLID) || (mover->flags & MF_NOCLIP) ||
      (other->flags & MF_NOCLIP))
    return contact::UNDECIDED;
  return Decided(StandOn(mover, other));
}

using ContactRule = contact (*)(mobj_t *mover, mobj_t *other);

// The rules in the order they are tried; the first that decides ends the
// check, and a meeting no rule decides does not block.
constexpr ContactRule CONTACT_RULES[] = {
    SpectatorsTouchNothing,
    NameProbeFindsPlayer,
    RacingRivalSmashes,
    OnlyParticipantsTouch,
    FlyingPlayersPassThrough,
    OnlyTouchingBoxesMeet,
    ScriptHooksDecide,
    MovingSpikeLifts,
    PainfulOtherHurts,
    PainfulMoverHurts,
    PlayerPassesHoop,
    RammingFlierStops,
    SpringShellFires,
    MissileOrShellHits,
    PushPushable,
    PlayerTouchesDrone,
    PlayerPicksUpItem,
    SpikesHurtPlayer,
    LifterRaisesPushable,
    PushableMeetsLifter,
    PlayersHurtEachOther,
    PlayerCarriesPlayer,
    HeavyObjectFallsOnPlayer,
    PlayerBodyMeets,
    SolidsStandOnEachOther,
};

// Tries the rules in order until one decides. Spelled out one call per
// rule (the table's entries are constants) so that the compiler can inline
// them: every pair of touching objects runs most of the chain.
template <size_t... RULE>
contact RunRules(mobj_t *mover, mobj_t *other, std::index_sequence<RULE...>) {
  contact answer = contact::UNDECIDED;
  (((answer = CONTACT_RULES[RULE](mover, other)) == contact::UNDECIDED) && ...);
  return answer;
}

}  // namespace

// Keep in step with the rules before OnlyParticipantsTouch, which passes
// the mover itself: the first clears tmsprung and passes or goes on, and
// of the others only the name probe's and the racing rival's apply to
// the mover meeting itself.
boolean P_MoverPassesItself(const mobj_t *mover) {
  static_assert(CONTACT_RULES[0] == SpectatorsTouchNothing && CONTACT_RULES[1] == NameProbeFindsPlayer &&
                CONTACT_RULES[2] == RacingRivalSmashes && CONTACT_RULES[3] == OnlyParticipantsTouch);
  return mover->type != MT_NAMECHECK && mover->type != MT_METALPELKO_RACE;
}

boolean PIT_CheckThing(mobj_t *thing) {
  // Taken once: a rule's side effects may run position checks of their own.
  mobj_t *const mover = tmthing;
  const contact answer = RunRules(mover, thing, std::make_index_sequence<std::size(CONTACT_RULES)>());
  return answer != contact::BLOCKS;
}
