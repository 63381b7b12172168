// The shared tests and effects of the interaction modules.
#include <algorithm>

#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "s_sound.h"
#include "sounds.h"

bool P_MarkerSource(const mobj_t *source, INT32 cause) {
  return source && source->type == MT_NULL && source->threshold == cause;
}

bool P_SpikeSource(const mobj_t *source) {
  // Spikes reach the damage code in two forms, a real MT_SPIKE object or an MT_NULL marker with
  // threshold 43, and both must match here for the spike death sound.
  return source && (source->type == MT_SPIKE || P_MarkerSource(source, MARKER_SPIKES));
}

bool P_SuperHit(const player_t *player, const mobj_t *inflictor) {
  // 127 is seven set bits, one for each emerald, so a super player missing even one fails the
  // test.
  if (!player || !player->powers[pw_super] || player->powers[pw_emeralds] != 127 || !inflictor) return false;
  return (inflictor->flags & MF_MISSILE) || inflictor->player;
}

INT32 P_SuperRingCost(const player_t *player) {
  // The integer division steps the cost: 10499 tics still cost 10, 10500 cost 20 and 21000 cost
  // 40.
  return player ? 10 << (player->powers[pw_super] / 10500) : 10;
}

bool P_TeammateExempt(const player_t *player, const mobj_t *source) {
  if (!P_IsPlayerMobj(source) || !G_GametypeHasTeams()) return false;
  return source->player->ctfteam == player->ctfteam && source != player->mo;
}

void P_PlayRingLossSound(mobj_t *body) {
  if (P_LevelIs(TOL_RETRO)) S_StartSound(body, sfx_retro8);
  else S_StartSound(body, static_cast<sfxenum_t>(sfx_altow1 + P_RandomKey(4)));
}

void P_HurtFeedback(const player_t *player, INT32 damage) {
  // The damage is capped at 100 so that kill codes don't stretch the period: damage 1 gives 42,
  // DMG_INSTAKILL gives 240.
  P_ForceFeed(player, 40, 10, TICRATE, 2 * std::min(damage, 100) + 40);
}

bool P_LevelIs(UINT16 tol) { return (maptol & tol) != 0; }

const INT32 rw_maximums[7] = {800, 400, 100, 50, 100, 50, 50};

INT32 P_WeaponAmmoLimit(INT32 power) {
  // Keeps the index within the seven entries; any other power gets a limit of 0.
  if (power < pw_infinityring || power > pw_railring) return 0;
  return rw_maximums[power - pw_infinityring];
}

boolean P_SetMobjStateChecked(mobj_t *mo, INT64 state) {
  if (!P_NonNullStateInTable(state)) return !P_MobjWasRemoved(mo);
  return P_SetMobjState(mo, static_cast<statenum_t>(state));
}

boolean P_SetPlayerMobjStateChecked(mobj_t *mo, INT64 state) {
  if (!P_NonNullStateInTable(state)) return !P_MobjWasRemoved(mo);
  return P_SetPlayerMobjState(mo, static_cast<statenum_t>(state));
}

boolean P_SetMobjStateOrRemove(mobj_t *mo, INT64 state) {
  // Unlike the two setters above, this test lets S_NULL through to P_SetMobjState, which removes
  // the object. A number outside the table changes nothing, and the result only tells whether the
  // object still exists.
  if (!P_StateInTable(state)) return !P_MobjWasRemoved(mo);
  return P_SetMobjState(mo, static_cast<statenum_t>(state));
}

