// Ring weapons: throwing rings and the weapon rings of the ring-slinger
// game types, the fire flower's fireballs, and tossing the flag or the
// emeralds in team games.
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// The scatter's spread: 2 degrees sideways, 1 degree of aim.
constexpr angle_t SCATTER_SPREAD = 23860929;
constexpr angle_t SCATTER_AIM = 11930465;
// A rail shot flies at once, at most this many steps.
constexpr INT32 RAIL_STEPS = 256;

struct shot_t {
  mobjtype_t type;
  INT32 flags2;
  INT32 delay;
  powertype_t ammo;
};

// The rows of the weapons 1 .. 6; the scatter shoots five at once.
constexpr shot_t SHOTS[] = {
    {MT_NULL, 0, 0, pw_infinityring},  // the normal ring has a row of its own
    {MT_THROWNAUTOMATIC, MF2_AUTOMATIC, 2, pw_automaticring},
    {MT_THROWNBOUNCE, MF2_BOUNCERING, 8, pw_bouncering},
    {MT_THROWNSCATTER, MF2_SCATTER, 23, pw_scatterring},
    {MT_THROWNGRENADE, MF2_EXPLOSION, 11, pw_grenadering},
    {MT_THROWNEXPLOSION, MF2_EXPLOSION, 52, pw_explosionring},
    {MT_REDRING, MF2_RAILRING | MF2_DONTDRAW, 52, pw_railring},
};

void SpendRing(player_t *player) {
  player->health--;
  player->mo->health--;
}

mobj_t *Shoot(player_t *player, mobjtype_t type, angle_t angle, INT32 flags2) {
  mobj_t *shot = P_SPMAngle(player->mo, type, angle, true, flags2);
  return shot && !P_MobjWasRemoved(shot) ? shot : nullptr;
}

// The rail flies its whole way at once, leaving sparks.
void FlyRail(mobj_t *shot) {
  for (INT32 i = 0; i < RAIL_STEPS; i++) {
    if (!(shot->flags & MF_NOBLOCKMAP)) {
      P_UnsetThingPosition(shot);
      P_SetThingPosition(shot);
    }
    if (i & 1) P_SpawnMobj(shot->x, shot->y, shot->z, MT_SPARK);
    if (P_RailThinker(shot)) break;  // it stopped, or hit something and is gone
  }
  // A shot that the rail removed makes no sound of its own.
  if (!P_MobjWasRemoved(shot)) S_StartSound(shot, sfx_rail2);
}

void Scatter(player_t *player) {
  mobj_t *mo = player->mo;
  const INT32 flags2 = SHOTS[WEP_SCATTER].flags2;
  mobj_t *first = Shoot(player, MT_THROWNSCATTER, mo->angle, flags2);
  const angle_t spread = first ? R_PointToAngle2(mo->x, mo->y, first->x, first->y) : mo->angle;
  Shoot(player, MT_THROWNSCATTER, spread - SCATTER_SPREAD, flags2);
  Shoot(player, MT_THROWNSCATTER, spread + SCATTER_SPREAD, flags2);

  const fixed_t z = mo->z;
  const angle_t aiming = player->aiming;
  mo->z = FixedWrap(INT64{z} + FixedMul(12 * FRACUNIT, mo->scale));
  player->aiming = aiming + SCATTER_AIM;
  Shoot(player, MT_THROWNSCATTER, spread, flags2);
  mo->z = FixedWrap(INT64{mo->z} - FixedMul(24 * FRACUNIT, mo->scale));
  player->aiming = aiming - SCATTER_AIM;
  Shoot(player, MT_THROWNSCATTER, spread, flags2);
  mo->z = z;
  player->aiming = aiming;
}

void FireWeapon(player_t *player, INT32 weapon) {
  const shot_t &row = SHOTS[weapon];
  mobj_t *mo = player->mo;
  P_SetWeaponDelay(player, row.delay);
  player->powers[row.ammo]--;
  SpendRing(player);
  if (weapon == WEP_SCATTER) {
    Scatter(player);
    return;
  }
  if (weapon == WEP_RAIL) S_StartSound(mo, sfx_rail1);
  mobj_t *shot = Shoot(player, row.type, mo->angle, row.flags2);
  // Only a shot that was made gets the extras of its row.
  if (!shot) return;
  if (weapon == WEP_AUTO) player->pflags &= ~static_cast<UINT32>(PF_ATTACKDOWN);
  if (weapon == WEP_BOUNCE) shot->fuse = 3 * TICRATE;
  if (weapon == WEP_GRENADE) shot->fuse = shot->info->mass;
  if ((shot->flags & MF_MISSILE) && (shot->flags2 & MF2_RAILRING)) FlyRail(shot);
}

void FireNormalRing(player_t *player) {
  mobj_t *mo = player->mo;
  if (player->currentweapon == 0 && player->powers[pw_infinityring] > 0) {
    P_SetWeaponDelay(player, 8);
    player->powers[pw_infinityring]--;
    Shoot(player, MT_THROWNINFINITY, mo->angle, 0);
    return;
  }
  if (player->health < 2) return;
  P_SetWeaponDelay(player, 8);
  SpendRing(player);
  mobj_t *shot = Shoot(player, MT_REDRING, mo->angle, 0);
  if (shot) P_ColorTeamMissile(shot, player);
}

void Toss(player_t *player) {
  if (!G_GametypeHasTeams() || !(player->cmd.buttons & BT_TOSSFLAG) || player->powers[pw_super] || player->tossdelay)
    return;
  if (player->gotflag)
    P_PlayerFlagBurst(player, true);
  else
    P_PlayerEmeraldBurst(player, true);
}

}  // namespace

void P_SetWeaponDelay(player_t *player, INT32 delay) {
  player->weapondelay = player->skin == 2 ? delay * 2 / 3 : delay;
}

void P_TossAndFire(player_t *player) {
  Toss(player);
  if (P_BodyGone(player) || player->exiting) return;
  const UINT16 buttons = player->cmd.buttons;
  if (!(buttons & (BT_ATTACK | BT_FIRENORMAL))) {
    player->pflags &= ~static_cast<UINT32>(PF_ATTACKDOWN);
    return;
  }
  if (player->pflags & PF_ATTACKDOWN) return;

  if ((player->powers[pw_shield] & SH_FIREFLOWER) && !player->climbing) {
    player->pflags |= PF_ATTACKDOWN;
    Shoot(player, MT_FIREBALL, player->mo->angle, 0);
    S_StartSound(player->mo, sfx_retro7);
    return;
  }

  if (!G_RingSlingerGametype() || (G_TagGametype() && !(player->pflags & PF_TAGIT))) return;
  if (player->weapondelay || player->climbing) return;
  player->pflags |= PF_ATTACKDOWN;

  const INT32 weapon = player->currentweapon;
  if (!(buttons & BT_FIRENORMAL) && weapon > 0 && weapon <= WEP_RAIL && player->powers[SHOTS[weapon].ammo] > 0) {
    if (player->health >= 2) FireWeapon(player, weapon);
    return;
  }
  FireNormalRing(player);
}
