// P_TouchSpecialThing: a player's body touches an item, enemy or hazard.
// Contact with bosses, enemies and fire is settled here; each item type's
// own rule is in the touch-rule modules.
#include "cvar.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_cheat.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_mobj.h"
#include "p_touch_internal.h"
#include "p_tick.h"
#include "p_enemy.h"

namespace {

// The vertical overlap of the movement code's touches.
bool OutOfReach(const mobj_t *special, const mobj_t *toucher) {
  if (special->type == MT_FLINGEMERALD) {
    // The reach extends one emerald height downwards.
    return toucher->z > special->z + special->height ||
           toucher->z + toucher->height < special->z - special->height;
  }
  // The toucher's box is stretched by its vertical move, down when it falls and up when it rises,
  // so a fast body can't skip past a thin item. With feet at 100 and momz -20 it reaches down to
  // 80, so an item whose top is at 85 is touched. Edges that just meet count as touching.
  const fixed_t m = toucher->momz;
  if (special->z + special->height < toucher->z + (m < 0 ? m : 0)) return true;
  if (m > 0) return toucher->z + toucher->height + m < special->z;
  return toucher->z + toucher->height < special->z;
}

// Its vertical momentum points toward the other object.
bool MovingToward(const mobj_t *toucher) { return INT64{toucher->momz} * P_MobjFlip(toucher) < 0; }

void BossContact(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (special->type == MT_BLACKMORVAX) {
    P_DamageMobj(toucher, special, special, 1);
    return;
  }
  if (!P_PlayerAttacking(player)) {
    if (P_PropellerFromBelow(player, special)) {
      // The vertical speed is reversed and halved, so 8 becomes -4.
      toucher->momz = -toucher->momz / 2;
      P_DamageMobj(special, toucher, toucher, 1);
    } else {
      P_DamageMobj(toucher, special, special, 1);
    }
    return;
  }
  // Only the vertical part depends on direction: a body already moving away must not be turned
  // back into the boss. The horizontal momentum is reversed in either case.
  if (MovingToward(toucher)) toucher->momz = -toucher->momz;
  toucher->momx = -toucher->momx;
  toucher->momy = -toucher->momy;
  P_DamageMobj(special, toucher, toucher, 1);
}

bool Overlaps(const mobj_t *a, const mobj_t *b) { return a->z < b->z + b->height && b->z < a->z + a->height; }

void EnemyContact(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (special->type == MT_GSNAPPER) {
    const bool drilling = (player->pflags & PF_ZELKINMODE) && (player->pflags & PF_DRILLING);
    // A jump or spin alone gives no protection while the two heights overlap. A body resting
    // exactly on top doesn't overlap, so it goes on to the ordinary attack test below.
    if (!drilling && !player->powers[pw_invulnerability] && !player->powers[pw_super] && Overlaps(toucher, special)) {
      P_DamageMobj(toucher, special, special, 1);
      return;
    }
  } else if (special->type == MT_SHARP) {
    // This comes before the attack test, so attacking makes no difference here. With the enemy at
    // z 0 and 48 high, feet at 25 mean harm, while feet at 24 go on to the usual rules.
    if (special->state == &states[special->info->xdeathstate] || toucher->z > special->z + special->height / 2) {
      P_DamageMobj(toucher, special, special, 1);
      return;
    }
  }
  if (!P_PlayerAttacking(player)) {
    if (P_PropellerFromBelow(player, special)) {
      if (MovingToward(toucher)) toucher->momz = -toucher->momz / 2;
      P_DamageMobj(special, toucher, toucher, 1);
    } else {
      P_DamageMobj(toucher, special, special, 1);
    }
    return;
  }
  if (MovingToward(toucher)) toucher->momz = -toucher->momz;
  P_DamageMobj(special, toucher, toucher, 1);
}

}  // namespace

bool P_PlayerAttacking(const player_t *player) {
  if ((player->pflags & PF_ZELKINMODE) && (player->pflags & PF_DRILLING)) return true;
  if (player->pflags & (PF_JUMPED | PF_SPINNING | PF_GLIDING)) return true;
  return player->powers[pw_invulnerability] || player->powers[pw_super];
}

bool P_PropellerFromBelow(const player_t *player, const mobj_t *other) {
  const mobj_t *body = player->mo;
  if (player->charability != CA_FLY) return false;
  const bool propeller = player->powers[pw_rultafly] ||
                         (body->state >= &states[S_PLAY_SPC1] && body->state <= &states[S_PLAY_SPC4]);
  if (!propeller) return false;
  // Under flipped gravity "below" means nearer the ceiling, so the tops are compared instead of
  // the bottoms.
  if (body->eflags & MFE_VERTICALFLIP) return body->z + body->height > other->z + other->height;
  return body->z < other->z;
}

void P_TouchCommonEnd(mobj_t *special, mobj_t *toucher) {
  P_ActionSound(toucher, special->info->deathsound);
  P_KillMobj(special, nullptr, toucher);
}

boolean P_CanPickupItem(player_t *player, boolean weapon) {
  if (!player) return false;
  if (weapon && player->bot) return false;
  const UINT16 flashing = player->powers[pw_flashing];
  // Pickup is refused during the first quarter of the flashing countdown. The division comes
  // first: if flashingtics were 105, 105 / 4 * 3 would be 78, so 79 to 105 refuse and 78 or less
  // allow. Values above flashingtics allow it too.
  if (flashing > flashingtics / 4 * 3 && flashing <= flashingtics) return false;
  return true;
}

void P_TouchSpecialThing(mobj_t *special, mobj_t *toucher, boolean heightcheck) {
  if (!special || !toucher || objectplacing || toucher->health <= 0) return;
  player_t *player = toucher->player;
  if (!player) return;  // only players' bodies touch items
  if (heightcheck && OutOfReach(special, toucher)) return;
  if (special->health <= 0 || player->spectator) return;
  if ((special->flags & MF_BOSS) && (special->flags2 & MF2_FRET)) return;
  // The script hook can end the touch or remove the special. Everything below reads the special,
  // so both outcomes must stop here.
  if (LUAh_TouchSpecial(special, toucher) || P_MobjWasRemoved(special)) return;

  if (special->flags & MF_BOSS) {
    BossContact(special, toucher, player);
    return;
  }
  if ((special->flags & MF_ENEMY) && !(special->flags & MF_MISSILE)) {
    EnemyContact(special, toucher, player);
    return;
  }
  if (special->flags & MF_FIRE) {
    P_DamageMobj(toucher, special, special, 1);
    return;
  }

  switch (P_TouchItemRule(special, toucher, player)) {
    case touchrule_t::done: return;
    case touchrule_t::commonend: P_TouchCommonEnd(special, toucher); return;
    case touchrule_t::norule: break;
  }
  // Only types without a rule get here. The target is set before the kill, so the item already
  // points to its collector when it dies.
  if (player->bot) return;
  P_SetTarget(&special->target, toucher);
  P_TouchCommonEnd(special, toucher);
}
