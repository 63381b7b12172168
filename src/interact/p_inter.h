// Interactions between objects: hurting, killing, obituaries, the level-end
// checks, touching items, throwing what a hurt player carries, and the
// Zelkin flight mode (entering, leaving, mares, axes, capsules and flight).
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct mobj_t;
struct player_t;

// The ammo limit of each ring weapon, indexed by its power minus
// pw_infinityring.
extern const INT32 rw_maximums[7];

// ---- Damage and pain.

// Damage codes: kills whatever the player holds; crushes a spectator's body
// in a net game (turned into the kill code there, refused elsewhere).
inline constexpr INT32 DMG_INSTAKILL = 10000;
inline constexpr INT32 DMG_SPECTATORCRUSH = 42000;
// Marker sources of hazards without an object of their own: an MT_NULL
// object whose threshold names the cause.
inline constexpr INT32 MARKER_DROWNED = 42, MARKER_SPIKES = 43, MARKER_CRUSHED = 44;

// Every hurt goes through here; inflictor and source may be null. True when
// the hit was taken (also one that only cost a shield).
boolean P_DamageMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage);
// A hit that costs a shield instead of rings.
void P_ShieldDamage(player_t *player, mobj_t *inflictor, mobj_t *source, INT32 damage);
// The hurt reaction: pop-up, knock-back, pain state and blinking.
void P_DoPlayerPain(player_t *player, mobj_t *source, mobj_t *inflictor);
// Takes one hit off the player's shield.
void P_RemoveShield(player_t *player);

// A force-feedback effect for the platform.
struct ffeffect_t {
  INT32 ForceX;
  INT32 ForceY;
  const player_t *player;
  UINT32 Duration;
  INT32 Gain;
  INT32 Magnitude;
  INT32 Start;  // ramped effects only
  INT32 End;
};
void P_ForceFeed(const player_t *player, INT32 attack, INT32 fade, tic_t duration, INT32 period);
void P_RampConstant(const ffeffect_t *effect, INT32 start, INT32 end);
void P_ForceConstant(const ffeffect_t *effect);

// ---- Death, obituaries and the level-end checks.

void P_KillMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source);
// The player's side of a death; P_DamageMobj runs it before the body's.
void P_KillPlayer(player_t *player, mobj_t *source, INT32 damage);
// The one-line obituary of a hit or a kill in a net game.
void P_HitDeathMessages(player_t *player, mobj_t *inflictor, mobj_t *source);
// The point limit, checked every tic; asks for the level's end once.
void P_CheckPointLimit();
// Tag and hide-and-seek: makes a new IT or ends the round.
void P_CheckSurvivors();
// True when nobody is still racing; stops the countdowns then.
boolean P_CheckRacers();

// ---- Touching items.

// A player's body touches an object with MF_SPECIAL. heightcheck asks for
// the vertical overlap test (the movement code's touches).
void P_TouchSpecialThing(mobj_t *special, mobj_t *toucher, boolean heightcheck);
// Whether the player may take an item now; weapon items are never a bot's.
boolean P_CanPickupItem(player_t *player, boolean weapon);
// Star posts numbered up to postnum show as passed.
void P_ClearStarPost(INT32 postnum);
// Every star post shows as not yet passed.
void P_ResetStarposts();

// ---- What a hurt player throws.

void P_PlayerRingBurst(player_t *player, INT32 num_rings);
void P_PlayerWeaponPanelBurst(player_t *player);
void P_PlayerWeaponAmmoBurst(player_t *player);
void P_PlayerEmeraldBurst(player_t *player, boolean toss);
void P_PlayerFlagBurst(player_t *player, boolean toss);

// ---- The Zelkin flight mode.

// Enters the mode with that many seconds (the drone's health); a bot never.
void P_ZelkinerizePlayer(player_t *player, INT32 seconds);
// Leaves the mode (time over).
void P_DeZelkinerizePlayer(player_t *player);
// The lowest mare with a live capsule; 255 when none; 0 in races.
UINT8 P_FindLowestMare();
boolean P_TransferToNextMare(player_t *player);
// The first axis (transfer point of that type) of a mare and number, or null.
mobj_t *P_FindAxis(INT32 mare, INT32 axisnum);
mobj_t *P_FindAxisTransfer(INT32 mare, INT32 axisnum, INT32 type);
void P_TransferToAxis(player_t *player, INT32 axisnum);
// The capsule feeding of one tic, while the player has a capsule.
void P_DoZelkinCapsule(player_t *player);
// One link: points and the popup.
void P_DoZelkinScore(player_t *player);
// The flight of one tic.
void P_ZelkinMovement(player_t *player);
// Moves the body around its axis and hands it over at transfer points.
void P_ZelkinTransferPoints(player_t *player, fixed_t xspeed, fixed_t radius);
// A debug line of sparks from source to dest at that height.
void P_ShootLine(mobj_t *source, mobj_t *dest, fixed_t height);
