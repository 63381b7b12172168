// The 3D floors a player's body reacts to: quicksand that swallows it,
// bouncy floors that throw it back, and bustable blocks it breaks.
#include <algorithm>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_metal.h"
#include "p_ffloorbehave.h"
#include "p_lineexec.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

// Section 1 of a control sector's special that makes its 3D floors bouncy.
constexpr INT32 BOUNCY_SECTION = 15;

// The section is the low four bits of the control sector's special; a 3D floor without a master
// line or front sector is not bouncy.
bool Bouncy(const ffloor_t *rover) {
  const line_t *master = rover->masterline;
  return master && master->frontsector && (master->frontsector->special & 0xF) == BOUNCY_SECTION;
}

fixed_t MasterLength(const line_t *master) { return P_AproxDistance(master->dx, master->dy); }

// Moves the body by the given momenta for a test and puts it back when it
// goes out of scope.
class TrialMove {
 public:
  // The body is unlinked before its coordinates change and linked again afterwards, so that
  // touching_sectorlist describes the trial position.
  TrialMove(mobj_t *mo, fixed_t dx, fixed_t dy, fixed_t dz) : mo_(mo), x_(mo->x), y_(mo->y), z_(mo->z) {
    P_UnsetThingPosition(mo);
    mo->x = FixedWrap(INT64{mo->x} + dx);
    mo->y = FixedWrap(INT64{mo->y} + dy);
    mo->z = FixedWrap(INT64{mo->z} + dz);
    P_SetThingPosition(mo);
  }
  // Only the position is put back; momentum changed during the trial remains.
  ~TrialMove() {
    P_UnsetThingPosition(mo_);
    mo_->x = x_;
    mo_->y = y_;
    mo_->z = z_;
    P_SetThingPosition(mo_);
  }
  // A copy would put the body back a second time.
  TrialMove(const TrialMove &) = delete;
  TrialMove &operator=(const TrialMove &) = delete;

 private:
  mobj_t *mo_;
  fixed_t x_, y_, z_;
};

// A vertical bounce: the momentum reversed and scaled, with weak bounces
// lifted unless the line allows them, and never more than half the
// standing height per tic. False when the bounce is too weak to act.
bool BounceVertically(player_t *player, const line_t *master, fixed_t factor) {
  mobj_t *mo = player->mo;
  const INT64 momz = -((INT64{mo->momz} * factor) >> FRACBITS);
  // The limit grows with the factor: at 1.5 a bounce below 3 units per tic is dropped. A fall of 5
  // gives 7.5, which is then raised to 8 unless ML_BOUNCY is set.
  if (std::abs(momz) < 2 * INT64{factor}) return false;
  INT64 bounce = momz;
  if (!(master->flags & ML_BOUNCY) && std::abs(bounce) < 8 * FRACUNIT) bounce = bounce < 0 ? -8 * FRACUNIT : 8 * FRACUNIT;
  const INT64 limit = P_GetPlayerHeight(player) / 2;
  mo->momz = static_cast<fixed_t>(std::clamp(bounce, -limit, limit));
  return true;
}

void BounceSideways(mobj_t *mo, fixed_t factor) {
  mo->momx = P_SaturateFixed(-((INT64{mo->momx} * factor) >> FRACBITS));
  mo->momy = P_SaturateFixed(-((INT64{mo->momy} * factor) >> FRACBITS));
}

// Who may break the block at all.
bool MayBreak(const player_t *player, const ffloor_t *rover) {
  // The order of the tests decides: a shatter block opens to anyone, even with FOF_ONLYCLIMBER
  // set, and a spin-bust block needs a ball that is not charging, whatever the player's ability.
  const UINT32 pf = player->pflags;
  if (rover->flags & FOF_SHATTER) return true;
  if ((rover->flags & FOF_ONLYCLIMBER) && player->charability != CA_GLIDEANDCLIMB) return false;
  if (rover->flags & FOF_SPINBUST) return (pf & (PF_JUMPED | PF_SPINNING)) && !(pf & PF_STARTDASH);
  const bool rolling = (pf & PF_SPINNING) && !(pf & PF_JUMPED);
  return rolling || player->charability == CA_GLIDEANDCLIMB || player->powers[pw_super] || (pf & PF_DRILLING) ||
         metalrecording;
}

bool Touches(const mobj_t *mo, const ffloor_t *rover) {
  // mo->z has not been moved vertically, so the coming step is added here as momz.
  // FOF_SHATTERBOTTOM wants the head to cross the underside, while the last case needs the feet
  // strictly below the top, so standing on the block does not break it.
  const INT64 z = mo->z, top = INT64{mo->z} + mo->height, momz = mo->momz;
  const INT64 rtop = *rover->topheight, rbottom = *rover->bottomheight;
  if (rover->flags & FOF_SHATTERBOTTOM) return top <= rbottom && top + momz >= rbottom;
  if (rover->flags & FOF_SPINBUST) return z + momz <= rtop && top >= rbottom;
  if (rover->flags & FOF_SHATTER) return z + momz <= rtop && z + momz + mo->height >= rbottom;
  return z < rtop && top >= rbottom;
}

void Break(mobj_t *mo, sector_t *sec, ffloor_t *rover) {
  // Breaking from above halves the vertical momentum; a shatter block hit within its height halves
  // the horizontal momentum instead.
  if ((rover->flags & (FOF_SPINBUST | FOF_SHATTER)) && mo->z >= *rover->topheight) mo->momz /= 2;
  if ((rover->flags & FOF_SHATTER) && mo->z < *rover->topheight && INT64{mo->z} + mo->height > *rover->bottomheight) {
    mo->momx /= 2;
    mo->momy /= 2;
  }
  line_t *master = rover->masterline;
  EV_CrumbleChain(sec, rover);
  if (master && (master->flags & ML_EFFECT5))
    P_LinedefExecute(static_cast<INT16>(MasterLength(master) >> FRACBITS), mo, sec);
}

}  // namespace

boolean P_InQuicksand(mobj_t *mo) {
  // The quicksand must reach from the feet or higher down to the body's middle or lower, so a
  // layer lying wholly above the middle does not count.
  const INT64 middle = INT64{mo->z} + mo->height / 2;
  for (const ffloor_t *rover = mo->subsector->sector->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_QUICKSAND)) continue;
    if (*rover->topheight >= mo->z && *rover->bottomheight <= middle) return true;
  }
  return false;
}

void P_CheckQuicksand(player_t *player) {
  mobj_t *mo = player->mo;
  sector_t *sec = mo->subsector->sector;
  // Rising bodies are left alone, so a jump can get out.
  if (!sec->ffloors || mo->momz > 0) return;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_QUICKSAND) || !rover->masterline) continue;
    if (*rover->topheight < mo->z || *rover->bottomheight >= INT64{mo->z} + mo->height) continue;
    const line_t *master = rover->masterline;
    // Half the line's width spread over 35 tics: a dx of 70 units sinks the body 1 unit per tic,
    // down to the sector's floor at the lowest.
    const fixed_t sink = FixedDiv(FixedAbs(master->dx) / 2, 35 * FRACUNIT);
    mo->z = std::max<fixed_t>(FixedWrap(INT64{mo->z} - sink), sec->floorheight);
    // The line's dy sets how much momentum is kept each tic: 32 units keep half, and 64 keep all
    // of it.
    const fixed_t drag = FixedAbs(master->dy) / 64;
    mo->momx = FixedMul(mo->momx, drag);
    mo->momy = FixedMul(mo->momy, drag);
  }
}

void P_CheckBouncySectors(player_t *player) {
  mobj_t *mo = player->mo;
  // Kept from before the trial move, to tell a hit from the side from one on the top or underside.
  const INT64 oldz = mo->z;
  TrialMove trial(mo, mo->momx, mo->momy, mo->momz);
  for (msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) {
    bool side = false;
    for (ffloor_t *rover = node->sector->ffloors; rover; rover = rover->next) {
      const INT64 top = *rover->topheight, bottom = *rover->bottomheight;
      if (mo->z > top || INT64{mo->z} + mo->height < bottom) continue;
      // Feet that were already between the two planes before the move mean the body came in from
      // the side.
      if (oldz > bottom && oldz < top) side = true;
      if (!Bouncy(rover)) continue;
      const line_t *master = rover->masterline;
      // The length of the master line is the bounce strength in percent: 100 units return the full
      // speed, 150 units one and a half times.
      const fixed_t factor = FixedDiv(MasterLength(master), 100 * FRACUNIT);
      if (side)
        BounceSideways(mo, factor);
      else if (!BounceVertically(player, master, factor))
        return;
      // A roll becomes a jump, since the bounce takes the player off the floor.
      if (player->pflags & PF_SPINNING) {
        player->pflags &= ~static_cast<UINT32>(PF_SPINNING);
        player->pflags |= PF_JUMPED | PF_JOLTED;
      }
      return;
    }
  }
}

void P_CheckBustableBlocks(player_t *player) {
  if (player->spectator && (netgame || multiplayer)) return;
  mobj_t *mo = player->mo;
  // Only the horizontal step is tried, because Touches adds the vertical momentum itself.
  TrialMove trial(mo, mo->momx, mo->momy, 0);
  for (msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) {
    for (ffloor_t *rover = node->sector->ffloors; rover; rover = rover->next) {
      if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BUSTUP)) continue;
      if (!MayBreak(player, rover) || !Touches(mo, rover)) continue;
      Break(mo, node->sector, rover);
      return;  // one block a tic
    }
  }
}
