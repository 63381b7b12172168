// The player record's small queries that every player module shares: who is
// local, in pain or moving, the resets, the body's heights, and the tests
// of a player's situation the movement phases ask again and again.
#include <algorithm>

#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ticcmd.h"
#include "p_camera.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_state.h"

boolean P_IsLocalPlayer(player_t *player) {
  if (player == &players[consoleplayer]) return true;
  return splitscreen && player == &players[secondarydisplayplayer];
}

boolean P_PlayerInPain(player_t *player) {
  const mobj_t *mo = player->mo;
  if (!mo || (player->pflags & PF_SLIDING) || !player->powers[pw_flashing]) return false;
  return mo->state == &states[mo->info->painstate];
}

void P_ResetPlayer(player_t *player) {
  player->pflags &= ~static_cast<UINT32>(PF_JUMPED | PF_SPINNING | PF_JOLTED | PF_GLIDING | PF_CARRIED |
                                         PF_ROPEHANG | PF_ITEMHANG | PF_MACESPIN);
  player->jumping = 0;
  player->secondjump = 0;
  player->glidetime = 0;
  player->homing = 0;
  player->climbing = 0;
  player->powers[pw_rultafly] = 0;
  player->onconveyor = 0;
  player->skidtime = 0;
  // Once the leader lets go of its bot, the bot steers by itself again.
  if (botingame && player == &players[consoleplayer]) CV_SetValue(&cv_analog2, 1);
}

void P_ResetScore(player_t *player) { player->scoreadd = 0; }

fixed_t P_GetPlayerHeight(player_t *player) {
  return player->mo ? FixedMul(player->mo->info->height, player->mo->scale) : 0;
}

// Two thirds, by the fixed factor the game has always used.
fixed_t P_GetPlayerSpinHeight(player_t *player) { return FixedMul(P_GetPlayerHeight(player), 43690); }

boolean P_PlayerMoving(INT32 pnum) {
  // The number comes from the network: anything outside the table is no
  // player at all.
  if (pnum < 0 || pnum >= MAXPLAYERS) return false;
  const player_t *p = &players[pnum];
  if (!Playing() || p->jointime <= 174 || p->playerstate != PST_LIVE || p->spectator) return false;
  if (gamestate != GS_LEVEL || !p->mo || P_MobjWasRemoved(p->mo) || p->mo->health <= 0) return false;
  const fixed_t half = p->mo->scale / 2;
  auto big = [half](fixed_t v) { return FixedAbs(v) >= static_cast<UINT32>(half); };
  return big(p->rmomx) || big(p->rmomy) || big(p->mo->momz) || p->climbing || p->powers[pw_rultafly] ||
         (p->pflags & (PF_JUMPED | PF_SPINNING));
}

// ---- Shared tests

bool P_AllSevenEmeralds(const player_t *player) { return (player->powers[pw_emeralds] & 127) == 127; }

bool P_IsFlagCarrier(const player_t *player) { return gametype == GT_CTF && player->gotflag; }

INT32 P_ShieldKind(const player_t *player) { return player->powers[pw_shield] & SH_NOSTACK; }

INT32 P_WholeSpeed(fixed_t speed, fixed_t scale) {
  const fixed_t v = FixedDiv(speed, scale) >> FRACBITS;
  return std::clamp<INT32>(v, -32768, 32767);
}

fixed_t P_SaturateFixed(INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); }

fixed_t P_Distance3d(const mobj_t *a, const mobj_t *b) {
  const fixed_t flat = P_AproxDistance(FixedWrap(INT64{b->x} - a->x), FixedWrap(INT64{b->y} - a->y));
  return P_AproxDistance(flat, FixedWrap(INT64{b->z} - a->z));
}

bool P_BodyGone(const player_t *player) { return !player->mo || P_MobjWasRemoved(player->mo); }

camera_t *P_PlayerCamera(const player_t *player) {
  return (splitscreen && player == &players[secondarydisplayplayer]) ? &camera2 : &camera;
}

bool P_AnalogControl(const player_t *player) {
  if (netgame) return false;
  if (player == &players[consoleplayer]) return cv_analog.value && camera.chase;
  if (splitscreen && player == &players[secondarydisplayplayer]) return cv_analog2.value && camera2.chase;
  return false;
}

void P_FollowViewAngle(player_t *player) {
  if (!player->mo) return;
  if (player == &players[consoleplayer]) localangle = player->mo->angle;
  else if (splitscreen && player == &players[secondarydisplayplayer]) localangle2 = player->mo->angle;
}

sector_t *P_RoverControl(const ffloor_t *rover) {
  if (rover->controlsec >= 0 && rover->controlsec < numsectors) return &sectors[rover->controlsec];
  return rover->masterline ? rover->masterline->frontsector : nullptr;
}
