// Rides of the after-think, which see where the carrier moved this tic:
// a player carried below a flying player, hanging from an object (or
// steering a rideable missile), or swinging on a mace chain.
#include "cvar.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ticcmd.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"

namespace {

void Drop(player_t *player, UINT32 flag) { player->pflags &= ~flag; }

// Relies on the states from S_PLAY_ABL1 to S_PLAY_SPC4 being consecutive in the table.
bool CarrierFlies(const mobj_t *carrier) {
  return carrier->state >= &states[S_PLAY_ABL1] && carrier->state <= &states[S_PLAY_SPC4];
}

// Hangs the body below (or, under reversed gravity, above) its carrier;
// false when the carrier cannot hold it there.
bool HangBelow(mobj_t *mo, const mobj_t *carrier) {
  const INT64 carriertop = INT64{carrier->z} + carrier->height;
  if (!(mo->eflags & MFE_VERTICALFLIP)) {
    // Leaves a gap of one scaled unit: a carrier at height 100 and a body 34 tall give 65. The
    // hold fails if that is below the carrier's floor, or if the two have opposite gravity.
    const INT64 z = INT64{carrier->z} - mo->height - mo->scale;
    if (z < carrier->floorz || (carrier->eflags & MFE_VERTICALFLIP)) return false;
    mo->z = static_cast<fixed_t>(z);
    return true;
  }
  // The reversed case mirrors this: the body sits above the carrier's top and needs room under its
  // ceiling.
  if (carrier->ceilingz < carriertop + mo->height + mo->scale) return false;
  if (!(carrier->eflags & MFE_VERTICALFLIP)) return false;
  mo->z = FixedWrap(carriertop + mo->scale);
  return true;
}

// Forward and back change the climb by a quarter of a scaled unit per tic, so four tics held add
// one full unit of speed. The heading follows the rider's angle, with thrust renewed every tic.
// Touching the floor or losing the missile ends the ride and clears the tracer.
void SteerMissile(player_t *player, mobj_t *missile) {
  mobj_t *mo = player->mo;
  const INT8 forward = player->cmd.forwardmove;
  if (forward > 0) missile->momz = FixedWrap(INT64{missile->momz} + missile->scale / 4);
  else if (forward < 0) missile->momz = FixedWrap(INT64{missile->momz} - missile->scale / 4);
  missile->angle = mo->angle;
  P_InstaThrust(missile, missile->angle, FixedMul(missile->info->speed, missile->scale));
  if (mo->z <= mo->floorz || missile->health <= 0) {
    Drop(player, PF_ITEMHANG);
    P_SetTarget(&mo->tracer, nullptr);
  }
}

}  // namespace

// Dropping clears only PF_CARRIED; the rest of the tic still runs, so a player let go here is
// still moved to the carrier and takes over its momentum, unless the carrier is dead.
void P_RideCarrier(player_t *player) {
  mobj_t *mo = player->mo;
  mobj_t *carrier = mo->tracer;
  if (!(player->pflags & PF_CARRIED) || !carrier || P_MobjWasRemoved(carrier)) return;

  // Dividing by 91750, about 1.4 in fixed point, leaves roughly 71 percent of the height: 48
  // becomes about 34. HangBelow needs this height, so it is set first.
  mo->height = FixedDiv(P_GetPlayerHeight(player), 91750);
  if (carrier->player && !CarrierFlies(carrier)) Drop(player, PF_CARRIED);
  if (!HangBelow(mo, carrier)) Drop(player, PF_CARRIED);
  if (carrier->health <= 0) {
    Drop(player, PF_CARRIED);
  } else {
    P_TryMove(mo, carrier->x, carrier->y, true);
    if (P_BodyGone(player)) return;
    mo->momx = carrier->momx;
    mo->momy = carrier->momy;
    mo->momz = carrier->momz;
  }
  if (gametype == GT_COOP) {
    mo->angle = carrier->angle;
    P_FollowViewAngle(player);
  }
  // If something blocked P_TryMove, the body lags behind the carrier, and more than one radius of
  // distance breaks the hold.
  const fixed_t apart = P_AproxDistance(FixedWrap(INT64{mo->x} - carrier->x), FixedWrap(INT64{mo->y} - carrier->y));
  if (apart > mo->radius) Drop(player, PF_CARRIED);

  P_SetPlayerMobjState(mo, S_PLAY_CARRY);
  // The bot steers in analog mode only while it is not carrying the console player, matching what
  // P_ResetPlayer sets on release.
  if (player == &players[consoleplayer] && botingame) CV_SetValue(&cv_analog2, !(player->pflags & PF_CARRIED));
}

void P_HangFromObject(player_t *player) {
  mobj_t *mo = player->mo;
  mobj_t *hold = mo->tracer;
  if (!(player->pflags & PF_ITEMHANG) || !hold || P_MobjWasRemoved(hold)) return;
  // The body must be unlinked from the sector and blockmap lists before x and y change, and linked
  // again afterwards, or those lists would keep it at its old place.
  P_UnsetThingPosition(mo);
  mo->x = hold->x;
  mo->y = hold->y;
  if (mo->eflags & MFE_VERTICALFLIP)
    mo->z = FixedWrap(INT64{hold->z} + hold->height - FixedDiv(mo->height, 3 * FRACUNIT));
  else
    mo->z = FixedWrap(INT64{hold->z} - FixedDiv(FixedMul(mo->height, 2 * FRACUNIT), 3 * FRACUNIT));
  mo->momx = mo->momy = mo->momz = 0;
  P_SetThingPosition(mo);
  P_SetPlayerMobjState(mo, S_PLAY_CARRY);
  if (hold->type == MT_BLACKMORVAX_MISSILE) SteerMissile(player, hold);
}

void P_SpinOnMace(player_t *player) {
  mobj_t *mo = player->mo;
  mobj_t *link = mo->tracer;
  // The tracer is the link held, and the link's target is the chain that the controls below drive.
  // Without both the swing is skipped.
  if (!(player->pflags & PF_MACESPIN) || !link || P_MobjWasRemoved(link)) return;
  mobj_t *chain = link->target;
  if (!chain || P_MobjWasRemoved(chain)) return;

  mo->height = P_GetPlayerSpinHeight(player);
  const INT64 centre = INT64{link->z} + link->height / 2 - mo->height;
  // Has to be computed before the teleport, while the old position is known. Twice the step to the
  // link becomes the momentum, so a player who lets go flies off with the swing: a step of 5 units
  // gives a speed of 10.
  mo->momx = P_SaturateFixed(2 * (INT64{link->x} - mo->x));
  mo->momy = P_SaturateFixed(2 * (INT64{link->y} - mo->y));
  mo->momz = P_SaturateFixed(2 * (centre - mo->z));
  P_TeleportMove(mo, link->x, link->y, P_SaturateFixed(centre));
  if (P_BodyGone(player)) return;
  player->secondjump = 0;
  // The swing counts as a jump already under way, with secondjump cleared just above.
  player->pflags |= PF_JUMPED;
  Drop(player, PF_JOLTED);

  const INT8 forward = player->cmd.forwardmove;
  // Holding forward raises lastlook by 2 a tic, and holding back lowers it only while it is above
  // movecount.
  if (forward > 0) chain->lastlook += 2;
  else if (forward < 0 && chain->lastlook > chain->movecount) chain->lastlook -= 2;

  if (!(chain->flags & MF_SLIDEME) && !P_IsFlat(mo)) {
    chain->health += player->cmd.sidemove;
    // Each unit of sidemove turns the body by 1/8192 of a circle, so 50 gives about 2.2 degrees.
    // The cast makes negative values wrap, which turns the other way.
    mo->angle += static_cast<angle_t>(player->cmd.sidemove) * 0x80000u;
    P_FollowViewAngle(player);
  }
}
