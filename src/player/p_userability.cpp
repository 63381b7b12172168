// What the abilities do to other objects: the homing attack and its enemy
// search, telekinesis, the bomb blast, and the trail objects left by jolts,
// spins and the elemental shield.
#include <algorithm>

#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {


}  // namespace

// Picks out objects around a player's body, or takes one given to it, and changes their motion or
// health. P_LookForEnemies leaves its choice as the body's tracer and target; P_HomingAttack sets
// momentum once from the positions at that call, so following a moving enemy takes repeated calls.
// P_Telekinesis and P_NukeEnemies act on every object that passes their filters, and P_BlackOw
// adds sound, flashes and the loss of the shield to the blast. The trail spawners go on quietly
// when no object could be made.
boolean P_HomingAttack(mobj_t *source, mobj_t *enemy) {
  if (!enemy || enemy->health <= 0) return false;
  source->angle = R_PointToAngle2(source->x, source->y, enemy->x, enemy->y);
  if (source->player) P_FollowViewAngle(source->player);
  // At least 1, because the momentum below divides by it and the two may share one spot.
  const fixed_t dist = std::max<fixed_t>(P_Distance3d(source, enemy), 1);

  fixed_t speed;
  if (source->type == MT_FUSEBOT && source->target && source->target->player)
    speed = FixedDiv(FixedMul(source->target->player->normalspeed, source->target->scale), 77101);
  else if (source->type == MT_PLAYER) {
    if (!source->player) return false;
    // Dividing by one and a half gives two thirds of the ability speed: 60 units at scale 1 become
    // 40.
    speed = FixedDiv(FixedMul(source->player->actionspd, source->scale), 3 * FRACUNIT / 2);
  } else if (source->threshold == 32000)
    speed = FixedMul(source->info->speed / 2, source->scale);
  else
    speed = FixedMul(source->info->speed, source->scale);

  // Each axis gets its share of the speed: an offset of 30 units at distance 60 with speed 40
  // gives 20.
  source->momx = FixedMul(FixedDiv(FixedWrap(INT64{enemy->x} - source->x), dist), speed);
  source->momy = FixedMul(FixedDiv(FixedWrap(INT64{enemy->y} - source->y), dist), speed);
  source->momz = FixedMul(FixedDiv(FixedWrap(INT64{enemy->z} - source->z), dist), speed);
  return true;
}

// Keeps the nearest candidate that passes every test; of two at equal distance the later one wins.
// The player must have a body.
boolean P_LookForEnemies(player_t *player) {
  mobj_t *body = player->mo;
  mobj_t *best = nullptr;
  fixed_t bestdist = 0;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo == body || mo->health <= 0 || (mo->flags2 & MF2_FRET)) return true;
    if (!(mo->flags & (MF_ENEMY | MF_BOSS | MF_MONITOR | MF_SPRING))) return true;
    if ((mo->flags & (MF_ENEMY | MF_BOSS)) && !(mo->flags & MF_SHOOTABLE)) return true;
    if (mo->type == MT_FUSEBOT || mo->type == MT_PLAYER) return true;
    const fixed_t reach = 24 * body->scale;
    // Heights are compared at the feet, which are the upper end of a flipped body. At scale 1 an
    // object 24 units above the feet still counts and one 25 above does not; below the feet only
    // the distance test limits it.
    if (body->eflags & MFE_VERTICALFLIP) {
      if (INT64{body->z} + body->height - (INT64{mo->z} + mo->height) > reach) return true;
    } else if (INT64{mo->z} - body->z > reach) {
      return true;
    }
    const fixed_t dist = P_Distance3d(body, mo);
    if (dist > 512 * body->scale) return true;
    if (P_IsFlat(body) && FixedAbs(FixedWrap(INT64{mo->y} - body->y)) > static_cast<UINT32>(body->radius)) return true;
    if (best && dist > bestdist) return true;
    const angle_t toward = R_PointToAngle2(body->x, body->y, mo->x, mo->y);
    angle_t off = toward - body->angle;
    // Angles are unsigned and wrap, so a difference past half a turn is folded back: 315 degrees
    // becomes 45. Exactly 90 still counts as ahead.
    if (off > ANG180) off = 0u - off;
    if (off > ANG90) return true;
    body->angle = toward;
    if (P_CheckSight(body, mo)) {
      best = mo;
      bestdist = dist;
    }
    return true;
  });
  if (!best) return false;
  P_SetTarget(&body->tracer, best);
  P_SetTarget(&body->target, best);
  return true;
}

void P_Telekinesis(player_t *player, fixed_t thrust, fixed_t range) {
  mobj_t *body = player->mo;
  if (player->powers[pw_super]) range = FixedWrap(INT64{range} * 2);
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo == body) return true;
    const bool enemy = (mo->flags & MF_SHOOTABLE) && (mo->flags & MF_ENEMY);
    if (!enemy && mo->type != MT_SHIELDGUARD && !mo->player) return true;
    if (P_Distance3d(body, mo) > range || !P_CheckSight(body, mo) || mo->health <= 0) return true;
    P_Thrust(mo, R_PointToAngle2(body->x, body->y, mo->x, mo->y), thrust);
    if (mo->type == MT_GOLDBUZZ || mo->type == MT_REDBUZZ) mo->tics += 8;
    return true;
  });
  P_SpawnJoltMobj(player);
  player->pflags |= PF_JOLTED;
}

void P_NukeEnemies(mobj_t *inflictor, mobj_t *source, fixed_t radius) {
  for (INT32 k = 0; k < 16; k++) {
    const angle_t a = static_cast<angle_t>(k) << 28;  // k sixteenths of a turn
    mobj_t *spark = P_SpawnMobj(inflictor->x, inflictor->y, inflictor->z, MT_SUPERSPARK);
    if (!spark) continue;
    // Sine on x and cosine on y only shift where the ring starts: k = 0 heads along y, k = 4 along
    // x.
    spark->momx = 60 * finesine[a >> ANGLETOFINESHIFT];
    spark->momy = 60 * finecosine[a >> ANGLETOFINESHIFT];
  }
  P_ForEachMobj([&](mobj_t *mo) {
    if (!(mo->flags & MF_SHOOTABLE) && mo->type != MT_SHIELDGUARD && mo->type != MT_MINUS) return true;
    if (mo->flags & MF_MONITOR) return true;
    if (mo->type == MT_PLAYER && !G_RingSlingerGametype()) return true;
    if (P_Distance3d(inflictor, mo) > radius) return true;
    // Done before the damage call below, so the object is already shootable when it is hit.
    if (mo->type == MT_MINUS && !(mo->flags & (MF_SPECIAL | MF_SHOOTABLE))) mo->flags |= MF_SPECIAL | MF_SHOOTABLE;
    // A guard's shield may already be gone.
    if (mo->type == MT_SHIELDGUARD && mo->tracer && !P_MobjWasRemoved(mo->tracer))
      P_KillMobj(mo->tracer, inflictor, source);
    P_DamageMobj(mo, inflictor, source, ((mo->flags & MF_BOSS) || mo->type == MT_PLAYER) ? 1 : 1000);
    return true;
  });
}

void P_BlackOw(player_t *player) {
  mobj_t *body = player->mo;
  if (!body || P_MobjWasRemoved(body)) return;  // no body, nowhere to go off
  S_StartSound(body, sfx_bkpoof);
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    mobj_t *other = players[i].mo;
    if (!playeringame[i] || !other) continue;
    // Flat distance without height, unlike the blast, so a player high overhead can see the flash
    // yet be out of the blast's reach.
    if (P_AproxDistance(FixedWrap(INT64{other->x} - body->x), FixedWrap(INT64{other->y} - body->y)) <
        1536 * FRACUNIT)
      P_FlashPal(&players[i], PAL_NUKE, 10);
  }
  P_NukeEnemies(body, body, 1536 * FRACUNIT);
  // Only the SH_STACK bits survive, so the shield that went off is used up.
  player->powers[pw_shield] &= SH_STACK;
}

// ---- Trails

namespace {

mobj_t *SpawnTrail(player_t *player, INT32 type) {
  mobj_t *body = player->mo;
  if (!body || !player->skincolor || player->spectator) return nullptr;
  // Types from a skin's text may name no object at all.
  if (!P_ValidMobjType(type)) return nullptr;
  if (type == MT_GHOST) return P_SpawnGhostMobj(body);

  const mobjinfo_t &info = mobjinfo[type];
  // Zero for a standing body. Curled from 48 units to 32 it is 16 / 3, about 5.3, and before the
  // clamp below the trail reaches that far under the feet, or over the top of a flipped body.
  const INT64 third = (INT64{P_GetPlayerHeight(player)} - body->height) / 3;
  const bool flipped = body->eflags & MFE_VERTICALFLIP;
  INT64 z = flipped ? INT64{body->z} + body->height + third - FixedMul(info.height, body->scale) : INT64{body->z} - third;
  if (!(info.flags & MF_NOCLIPHEIGHT)) {
    if (flipped)
      z = std::min(z, INT64{body->ceilingz} - FixedMul(info.height, body->scale));
    else
      z = std::max(z, INT64{body->floorz});
  }
  mobj_t *mo = P_SpawnMobj(body->x, body->y, FixedWrap(z), static_cast<mobjtype_t>(type));
  if (!mo) return nullptr;
  mo->angle = body->angle;
  mo->color = body->color;
  mo->skin = body->skin;
  if (flipped) {
    mo->flags2 |= MF2_OBJECTFLIP;
    mo->eflags |= MFE_VERTICALFLIP;
  }
  // Both are set so that the object starts at the body's scale and has no other scale to change
  // toward.
  mo->destscale = body->scale;
  P_SetScale(mo, body->scale);
  return mo;
}

}  // namespace

void P_SpawnJoltMobj(player_t *player) {
  mobj_t *mo = SpawnTrail(player, player->joltitem);
  if (!mo) return;
  P_SetTarget(&mo->target, player->mo);
  if (demorecording) G_GhostAddJolt();
}

void P_SpawnSpinMobj(player_t *player, mobjtype_t type) {
  mobj_t *mo = SpawnTrail(player, type);
  if (mo) P_SetTarget(&mo->target, player->mo);
}

void P_ElementalFireTrail(player_t *player) {
  mobj_t *body = player->mo;
  const angle_t travel = R_PointToAngle2(0, 0, player->rmomx, player->rmomy);
  const bool flipped = body->eflags & MFE_VERTICALFLIP;
  const fixed_t fireheight = FixedMul(mobjinfo[MT_SPINFIRE].height, body->scale);
  const fixed_t ground = flipped ? FixedWrap(INT64{body->ceilingz} - fireheight - 1) : FixedWrap(INT64{body->floorz} + 1);
  // 135 degrees to either side of the travel puts the flames behind the body: 24 units that way is
  // about 17 back and 17 sideways.
  for (const angle_t side : {travel + 0x60000000u, travel - 0x60000000u}) {
    const fixed_t x = FixedWrap(INT64{body->x} + P_ReturnThrustX(body, side, 24 * body->scale));
    const fixed_t y = FixedWrap(INT64{body->y} + P_ReturnThrustY(body, side, 24 * body->scale));
    mobj_t *flame = P_SpawnMobj(x, y, ground, MT_SPINFIRE);
    if (!flame) continue;
    P_SetTarget(&flame->target, body);
    flame->fuse = 210;
    flame->angle = travel;
    flame->destscale = body->scale;
    P_SetScale(flame, body->scale);
    if (flipped) {
      flame->flags2 |= MF2_OBJECTFLIP;
      flame->eflags |= MFE_VERTICALFLIP;
    }
    flame->momx = 8;
    P_XYMovement(flame);
    // Moving may have removed the flame already.
    if (P_MobjWasRemoved(flame)) continue;
    // A flame placed past a ledge hangs at the body's floor height: with the body's floor at 64
    // and the flame's own at 0 it is far more than one fixed-point step up, and is removed.
    const bool offfloor = flipped ? INT64{flame->z} + flame->height < INT64{flame->ceilingz} - 1
                                  : INT64{flame->z} > INT64{flame->floorz} + 1;
    if (offfloor) P_RemoveMobj(flame);
  }
}
