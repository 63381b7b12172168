// Teleport and mix-up moves.
#include "p_teleport.h"

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "info.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_shields.h"
#include "p_user.h"

namespace {

// Tics a teleported player cannot move.
constexpr INT32 TELEPORTREACTION = 17;
// The palette and duration of the teleport flash.
constexpr UINT16 FLASHPALETTE = 2, FLASHTICS = 10;

// player must point into the players array itself; a copy elsewhere would give a meaningless
// index.
INT32 PlayerNum(const player_t *player) { return static_cast<INT32>(player - players); }

void SetViewZ(player_t *player, const mobj_t *mo) {
  // A flipped body's eye is measured down from its top: with z 100, height 48 and viewheight 41 it
  // lies at 107, not 141. The sum is formed in 64 bits.
  if (mo->eflags & MFE_VERTICALFLIP)
    player->viewz = FixedWrap(INT64{mo->z} + mo->height - player->viewheight);
  else
    player->viewz = WrapAdd(mo->z, player->viewheight);
}

// The local view angles and the chase cameras follow a moved player.
void FollowView(player_t *player, angle_t angle) {
  const INT32 num = PlayerNum(player);
  // The local angles are held apart from the body's own, so turning the body alone would leave
  // them stale. A player shown on neither view changes nothing here.
  if (num == consoleplayer) localangle = angle;
  if (num == secondarydisplayplayer) localangle2 = angle;
  if (splitscreen && num == secondarydisplayplayer && camera2.chase)
    P_ResetCamera(player, &camera2);
  else if (camera.chase && num == displayplayer)
    P_ResetCamera(player, &camera);
}

}  // namespace

boolean P_Teleport(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, boolean flash,
                   boolean dontstopmove) {
  P_TeleportMove(thing, x, y, z);
  thing->angle = angle;
  // The speed is taken from the old momentum before the thrust replaces it.
  if (dontstopmove)
    P_InstaThrust(thing, angle, P_AproxDistance(thing->momx, thing->momy));
  else
    thing->momx = thing->momy = thing->momz = 0;

  player_t *player = thing->player;
  if (!player) return true;
  SetViewZ(player, thing);
  if (!dontstopmove) thing->reactiontime = TELEPORTREACTION;
  FollowView(player, angle);
  if (!dontstopmove) {
    // Whoever this body carried is let go.
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      player_t &other = players[i];
      if (!playeringame[i] || &other == player || !other.mo) continue;
      // Both the flag and the tracer must match, since a tracer alone does not mean being carried.
      // The search ends at the first match.
      if ((other.pflags & PF_CARRIED) && other.mo->tracer == thing) {
        other.pflags &= ~PF_CARRIED;
        break;
      }
    }
    player->cmomx = player->cmomy = player->rmomx = player->rmomy = 0;
    player->speed = 0;
    P_ResetPlayer(player);
    P_SetMobjState(thing, S_PLAY_STND);
  }
  if (flash) P_FlashPal(player, FLASHPALETTE, FLASHTICS);
  return true;
}

void P_MixUp(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, INT16 starpostx, INT16 starposty,
             INT16 starpostz, INT32 starpostnum, tic_t starposttime, angle_t starpostangle, INT32 flags2) {
  // Unlinking comes before the coordinates change, as the links belong to the old place.
  P_UnsetThingPosition(thing);
  sector_list = P_DelSeclist(sector_list);
  sector_list = nullptr;
  thing->x = x;
  thing->y = y;
  thing->z = z;

  if (player_t *player = thing->player) {
    // A body carrying another keeps its run: the carried one is swapped
    // along with it.
    const bool carrying = thing->tracer != nullptr;
    SetViewZ(player, thing);
    if (!carrying) thing->reactiontime = TELEPORTREACTION;
    FollowView(player, angle);
    player->cmomx = player->cmomy = player->rmomx = player->rmomy = 0;
    if (!carrying) player->speed = 0;
    // These values come as arguments because the swap's first call overwrites that player's
    // record; the caller must save both records beforehand.
    player->starpostx = starpostx;
    player->starposty = starposty;
    player->starpostz = starpostz;
    player->starpostnum = starpostnum;
    player->starposttime = starposttime;
    player->starpostangle = starpostangle;
    P_ResetStarposts();
    P_ClearStarPost(starpostnum);
    P_ResetPlayer(player);
    P_SetMobjState(thing, S_PLAY_STND);
    P_FlashPal(player, FLASHPALETTE, FLASHTICS);
  }

  // Even a carrying body loses its momentum; carrying spares it only the reactiontime and speed
  // changes above.
  thing->momx = thing->momy = thing->momz = 0;
  thing->angle = angle;
  constexpr INT32 SWAPPED = MF2_TWOD | MF2_OBJECTFLIP;
  // Bits in SWAPPED come from the argument, the rest stay: with mask 0110, own 1010 and given 0101
  // make 1100.
  thing->flags2 = (thing->flags2 & ~SWAPPED) | (flags2 & SWAPPED);
}
