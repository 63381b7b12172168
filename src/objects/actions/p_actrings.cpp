// Rings and players: the attraction shield's pull on collectable rings,
// thrown weapon rings with their trails and homing, and the two
// explosions of the explosion ring.
#include <bit>
#include <cstring>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_encircle.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobjthink.h"
#include "p_shields.h"
#include "p_tick.h"
#include "s_sound.h"

namespace {

boolean HasAttractShield(const player_t *player) {
  return (player->powers[pw_shield] & SH_NOSTACK) == SH_ATTRACT;
}

fixed_t Distance3D(const mobj_t *a, const mobj_t *b) {
  return P_AproxDistance(P_AproxDistance(WrapSub(b->x, a->x), WrapSub(b->y, a->y)), WrapSub(b->z, a->z));
}

// The player-slot rotation: from lastlook upward, at most two in-game
// players examined per call. The first player that qualifies is answered.
// lastlook is left on the slot the search stopped at, or on the last slot
// of the round; empty slots are passed over through a mask of the slots in
// the game (every ring runs this every tic).
template <typename Qualifies>
player_t *RotateSearch(mobj_t *actor, Qualifies qualifies) {
  static_assert(MAXPLAYERS == 32 && sizeof(boolean) == 1 && std::endian::native == std::endian::little,
                "the slots in the game are a 32-bit mask, gathered from little-endian words");
  if (actor->lastlook < 0) actor->lastlook = P_Random();
  const INT32 start = actor->lastlook % MAXPLAYERS;
  UINT32 ingame = 0;
  for (INT32 at = 0; at < MAXPLAYERS; at += 8) {
    UINT64 bytes;
    std::memcpy(&bytes, &playeringame[at], sizeof bytes);
    // Eight flags of 0 or 1, one a byte: the multiply gathers them into
    // the top byte, the first slot lowest.
    ingame |= static_cast<UINT32>((bytes * 0x0102040810204080ull) >> 56) << at;
  }
  // Bit n is slot start + n.
  INT32 seen = 0;
  for (UINT32 left = std::rotr(ingame, start); left; left &= left - 1) {
    const INT32 slot = (start + std::countr_zero(left)) & (MAXPLAYERS - 1);
    actor->lastlook = slot;
    if (seen++ == 2) return nullptr;
    if (qualifies(&players[slot])) return &players[slot];
  }
  actor->lastlook = (start + MAXPLAYERS - 1) & (MAXPLAYERS - 1);
  return nullptr;
}

boolean IsLooseRing(const mobj_t *ring) { return ring->type == ring->info->reactiontime; }

// Replaces the ring with one of another type at the same place; the new
// ring keeps the momentum when asked.
void ReplaceRing(mobj_t *ring, INT32 type, boolean keepmomentum) {
  if (!P_ActionTypeValid("A_AttractChase", type)) return;
  mobj_t *other = P_SpawnMobj(ring->x, ring->y, ring->z, static_cast<mobjtype_t>(type));
  if (other && keepmomentum) {
    other->momx = ring->momx;
    other->momy = ring->momy;
    other->momz = ring->momz;
  }
  P_RemoveMobj(ring);
}

}  // namespace

void A_AttractChase(mobj_t *actor) {
  if (LUA_CallAction("A_AttractChase", actor)) return;
  if ((actor->flags2 & MF2_ZELKINPULL) || !actor->health) return;

  // A loose ring about to vanish blinks.
  if ((leveltime & 1) && IsLooseRing(actor) && actor->fuse > 0 && actor->fuse < 2 * TICRATE)
    actor->flags2 |= MF2_DONTDRAW;
  else
    actor->flags2 &= ~MF2_DONTDRAW;

  // The magnet was lost: the ring flies on loose.
  const INT32 loose = actor->info->reactiontime;
  if (actor->tracer && actor->tracer->player && !HasAttractShield(actor->tracer->player) && loose &&
      loose != actor->type) {
    ReplaceRing(actor, loose, true);
    return;
  }

  player_t *found = RotateSearch(actor, [actor](const player_t *p) {
    if (p->health <= 0 || !p->mo) return false;
    if (actor->type == MT_REDTEAMRING && p->ctfteam != 1) return false;
    if (actor->type == MT_BLUETEAMRING && p->ctfteam != 2) return false;
    if (!HasAttractShield(p)) return false;
    return Distance3D(actor, p->mo) < FixedMul(512 * FRACUNIT, p->mo->scale);
  });
  if (found) P_SetTarget(&actor->tracer, found->mo);

  mobj_t *magnet = actor->tracer;
  if (magnet && magnet->player && magnet->health && P_CheckSight(actor, magnet)) {
    if (IsLooseRing(actor)) {
      ReplaceRing(actor, actor->info->painchance, false);
      return;
    }
    actor->flags &= ~MF_NOCLIPHEIGHT;
    actor->flags |= MF_NOCLIP;
    P_Attract(actor, magnet, false);
    return;
  }
  actor->flags &= ~MF_NOCLIP;
  P_SetTarget(&actor->tracer, nullptr);
}

void A_ThrownRing(mobj_t *actor) {
  if (LUA_CallAction("A_ThrownRing", actor)) return;

  if (leveltime % 5 == 0) {
    mobj_t *trail = nullptr;
    if (actor->flags2 & MF2_EXPLOSION) {
      if (actor->momx || actor->momy) trail = P_SpawnMobj(actor->x, actor->y, actor->z, MT_SMOKE);
    } else if (actor->flags2 & MF2_AUTOMATIC) {
      trail = P_SpawnGhostMobj(actor);
    } else if (!(actor->flags2 & MF2_RAILRING)) {
      trail = P_SpawnMobj(actor->x, actor->y, actor->z, MT_SPARK);
    }
    if (trail) {
      trail->destscale = actor->scale;
      P_SetScale(trail, actor->scale);
    }
  }

  if (actor->type == MT_THROWNGRENADE && actor->fuse % TICRATE == 0)
    P_ActionSound(actor, actor->info->attacksound);

  if (actor->flags2 & MF2_BOUNCERING) {
    if (actor->fuse == 0) {
      P_RemoveMobj(actor);
      return;
    }
    actor->fuse--;
  }

  if ((leveltime & 1) && actor->fuse > 0 && actor->fuse < 2 * TICRATE && actor->type != MT_THROWNGRENADE)
    actor->flags2 |= MF2_DONTDRAW;
  else
    actor->flags2 &= ~MF2_DONTDRAW;

  // Homing on a player who wears the attraction shield.
  if (actor->tracer && actor->tracer->health <= 0) P_SetTarget(&actor->tracer, nullptr);
  if (actor->tracer && actor->tracer->player && HasAttractShield(actor->tracer->player) &&
      Distance3D(actor, actor->tracer) > FixedMul(128 * FRACUNIT, actor->tracer->scale))
    P_SetTarget(&actor->tracer, nullptr);
  if (actor->tracer && actor->tracer->health && actor->tracer->player && HasAttractShield(actor->tracer->player)) {
    const INT32 oldthreshold = actor->threshold;
    actor->threshold = 32000;
    P_HomingAttack(actor, actor->tracer);
    actor->threshold = oldthreshold;
    return;
  }

  const mobj_t *thrower = actor->target;
  const fixed_t reach = (actor->flags2 & MF2_RAILRING) ? 256 * FRACUNIT : 512 * FRACUNIT;
  player_t *found = RotateSearch(actor, [actor, thrower, reach](const player_t *p) {
    if (!p->mo || p->mo->health <= 0) return false;
    if ((netgame || multiplayer) && p->spectator) return false;
    if (thrower && thrower->player) {
      if (p->mo == thrower) return false;
      if (gametype == GT_CTF && p->ctfteam == thrower->player->ctfteam) return false;
    }
    if (Distance3D(actor, p->mo) > FixedMul(reach, p->mo->scale)) return false;
    return P_CheckSight(actor, p->mo);
  });
  if (found && HasAttractShield(found) &&
      Distance3D(actor, found->mo) < FixedMul(128 * FRACUNIT, found->mo->scale))
    P_SetTarget(&actor->tracer, found->mo);
}

void A_RingExplode(mobj_t *actor) {
  if (LUA_CallAction("A_RingExplode", actor)) return;
  const fixed_t reach = FixedMul(actor->info->painchance, actor->scale);

  for (angle_t turn = 0, i = 0; i < 16; i++, turn += ANGLE_22h)
    P_SpawnEncircle(actor->x, actor->y, WrapAdd(actor->z, actor->height), reach, 16, MT_ZELKINSPARKLE, S_NULL,
                    turn, true);
  S_StartSound(actor, sfx_prloop);

  P_ForEachMobj([&](mobj_t *mo) {
    if (mo == actor || !(mo->flags & MF_SHOOTABLE)) return;
    if (Distance3D(actor, mo) > reach) return;
    actor->flags2 |= MF2_DEBRIS;
    P_DamageMobj(mo, actor, actor->target, 1);
  });
}

void A_OldRingExplode(mobj_t *actor) {
  if (LUA_CallAction("A_OldRingExplode", actor)) return;
  const INT32 type = var1;
  if (!P_ActionTypeValid("A_OldRingExplode", type)) return;
  const fixed_t s = FixedMul(20 * FRACUNIT, actor->scale);
  mobj_t *thrower = actor->target;
  const boolean byplayer = thrower && thrower->player;

  auto piece = [&](fixed_t momx, fixed_t momy, fixed_t momz) {
    mobj_t *mo = P_SpawnMobj(actor->x, actor->y, actor->z, static_cast<mobjtype_t>(type));
    if (!mo) return;
    P_SetTarget(&mo->target, thrower);
    mo->momx = momx;
    mo->momy = momy;
    mo->momz = momz;
    mo->flags2 |= MF2_DEBRIS;
    mo->fuse = 7;
    if (!byplayer) return;
    if (gametype == GT_CTF) {
      if (thrower->player->ctfteam == 2) mo->color = skincolor_bluering;
    } else {
      mo->color = thrower->color;
    }
  };

  for (INT32 i = 0; i < 32; i++) {
    const INT32 fa = (i * 512) & FINEMASK;
    const fixed_t momz = i < 16 ? 0 : ((i & 1) ? s : FixedWrap(-INT64{s}));
    piece(FixedMul(finecosine[fa], s), FixedMul(finesine[fa], s), momz);
  }
  piece(0, 0, s);
  piece(0, 0, FixedWrap(-INT64{s}));
}
