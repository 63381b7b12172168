// Small tests and effects that the damage, death, touch, burst and flight
// modules share.
#pragma once

#include "d_player.h"
#include "info.h"
#include "m_fixed.h"
#include "p_mobj.h"

// The object is a player's body.
inline bool P_IsPlayerMobj(const mobj_t *mo) { return mo && mo->player; }

// The hit comes from a spike or from a spike sector's marker.
bool P_SpikeSource(const mobj_t *source);
// A marker source of a hazard (MT_NULL) with that cause.
bool P_MarkerSource(const mobj_t *source, INT32 cause);

// The super hit: a super player with all seven emeralds struck by a missile
// or another player's body.
bool P_SuperHit(const player_t *player, const mobj_t *inflictor);

// The rings a super hit costs: 10, doubled every 10500 tics of super form.
INT32 P_SuperRingCost(const player_t *player);

// Scoring between players skips a teammate in a team game type, unless the
// source is the player's own body.
bool P_TeammateExempt(const player_t *player, const mobj_t *source);

// The sound of losing rings (the Retro one in Retro levels).
void P_PlayRingLossSound(mobj_t *body);

// The force feedback of every hurt path.
void P_HurtFeedback(const player_t *player, INT32 damage);

// Whether the level has that type-of-level bit.
bool P_LevelIs(UINT16 tol);

// Flag and emerald bits are OR'd in; a panel's power checked against the
// table of ring-weapon powers.
inline constexpr INT32 FIRSTWEAPONPOWER = pw_infinityring;
inline constexpr INT32 LASTWEAPONPOWER = pw_railring;
inline bool P_IsWeaponPower(INT32 power) { return power >= FIRSTWEAPONPOWER && power <= LASTWEAPONPOWER; }
// The ammo limit of a ring-weapon power.
INT32 P_WeaponAmmoLimit(INT32 power);

// Enters a state named by a type field when it names one (S_NULL there
// means none); false when the object was removed.
boolean P_SetMobjStateChecked(mobj_t *mo, INT64 state);
boolean P_SetPlayerMobjStateChecked(mobj_t *mo, INT64 state);
// The same, where S_NULL means the object disappears (death states).
boolean P_SetMobjStateOrRemove(mobj_t *mo, INT64 state);
