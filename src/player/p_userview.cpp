// The player's eye: its height with the walking bob, and the full-screen
// effect of where the eye is (water, heat haze, upside down).
#include <algorithm>

#include "cvar.h"
#include "d_player.h"
#include "p_mobj.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_main.h"
#include "r_state.h"

namespace {

// The line special that marks a sector's air as hot.
constexpr INT16 HEAT_HAZE_SPECIAL = 13;
// Full-screen view effects.
constexpr INT32 POST_WATER = 1, POST_FLIP = 3, POST_HEAT = 4;

// The bob of the running speed: the squares are summed in 64 bits and
// capped before they narrow.
fixed_t Bob(const player_t *player) {
  // At normal scale the cap is 16 units: a speed of 4 units gives 16 / 4 = 4, and 8 units give 64
  // / 4 = 16, already the cap.
  const INT64 squares = ((INT64{player->rmomx} * player->rmomx) >> FRACBITS) +
                        ((INT64{player->rmomy} * player->rmomy) >> FRACBITS);
  return static_cast<fixed_t>(std::min(squares / 4, INT64{16} * player->mo->scale));
}

// The view height settles back toward its target after a landing pushed it.
void SettleViewHeight(player_t *player, fixed_t target) {
  player->viewheight = FixedWrap(INT64{player->viewheight} + player->deltaviewheight);
  if (player->viewheight > target) {
    player->viewheight = target;
    player->deltaviewheight = 0;
  }
  // The eye sinks no lower than half the target. A change that is not upward becomes 1 there, so
  // the view starts to rise again.
  if (player->viewheight < target / 2) {
    player->viewheight = target / 2;
    if (player->deltaviewheight <= 0) player->deltaviewheight = 1;
  }
  if (player->deltaviewheight) {
    // The change grows by a quarter unit a tic, scaled, which turns a fall into a rise. Zero means
    // settled, so a sum of exactly 0 becomes 1; otherwise the view would stop below its target.
    player->deltaviewheight = FixedWrap(INT64{player->deltaviewheight} + FixedMul(FRACUNIT / 4, player->mo->scale));
    if (!player->deltaviewheight) player->deltaviewheight = 1;
  }
}

bool HotTag(INT16 tag) { return P_FindSpecialLineFromTag(HEAT_HAZE_SPECIAL, tag, -1) != -1; }

// An eye level with the surface counts as outside, one level with the far side as inside; for a
// flipped body the surface is the bottom height.
bool EyeWithin(const ffloor_t *rover, INT64 eye, bool flipped) {
  if (flipped) return eye > *rover->bottomheight && eye <= *rover->topheight;
  return eye < *rover->topheight && eye >= *rover->bottomheight;
}

}  // namespace

void P_CalcHeight(player_t *player) {
  mobj_t *mo = player->mo;
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  const INT64 top = INT64{mo->z} + mo->height;
  player->bob = Bob(player);

  // In the air there is no bob and viewheight does not settle. The eye is limited only on the side
  // of the head: the ceiling, or the floor when flipped.
  if (!P_IsObjectOnGround(mo)) {
    if (flipped) {
      const INT64 eye = top - player->viewheight;
      player->viewz = P_SaturateFixed(std::max(eye, INT64{mo->floorz} + mo->scale));
    } else {
      const INT64 eye = INT64{mo->z} + player->viewheight;
      player->viewz = P_SaturateFixed(std::min(eye, INT64{mo->ceilingz} - mo->scale));
    }
    return;
  }

  // The phase advances a twentieth of a circle each tic, so one bob takes about 20 tics.
  const angle_t phase = static_cast<angle_t>((leveltime * (FINEANGLES / 20)) & FINEMASK);
  const fixed_t bob = FixedMul(player->bob / 2, finesine[phase]);
  const fixed_t target = FixedMul(cv_viewheight.value << FRACBITS, mo->scale);
  if (player->playerstate == PST_LIVE) SettleViewHeight(player, target);

  const INT64 eye = flipped ? top - player->viewheight - bob : INT64{mo->z} + player->viewheight + bob;
  const INT64 low = INT64{mo->floorz} + 4 * INT64{mo->scale};
  const INT64 high = INT64{mo->ceilingz} - 4 * INT64{mo->scale};
  // The lower limit is applied last and wins in a tight gap: with the floor at 0 and the ceiling
  // at 6 units, high is 2, low is 4 and the eye goes to 4.
  player->viewz = P_SaturateFixed(std::max(std::min(eye, high), low));
}

INT32 P_ViewEffect(player_t *player) {
  mobj_t *mo = player->mo;
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  const sector_t *sec = mo->subsector->sector;
  INT32 effect = 0;
  // A hot sector tag skips the 3D floors altogether, so water there does not replace the haze.
  if (HotTag(sec->tag)) {
    effect = POST_HEAT;
  } else if (sec->ffloors) {
    const INT64 eye = flipped ? INT64{mo->z} + mo->height - player->viewheight : INT64{mo->z} + player->viewheight;
    for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
      const sector_t *control = P_RoverControl(rover);
      if ((rover->flags & FOF_EXISTS) && control && EyeWithin(rover, eye, flipped) && HotTag(control->tag))
        effect = POST_HEAT;
    }
    // A second pass lets water win over heat whatever the order of the floors in the list.
    for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
      const bool water = (rover->flags & FOF_EXISTS) && (rover->flags & FOF_SWIMMABLE) &&
                         !(rover->flags & FOF_BLOCKPLAYER);
      if (water && EyeWithin(rover, eye, flipped)) effect = POST_WATER;
    }
  }
  // Flipping comes last and replaces any other effect, since only one is returned.
  if (flipped) effect = POST_FLIP;
  return effect;
}
