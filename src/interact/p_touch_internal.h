// The touch modules' shared pieces: the per-type rules and the tests of a
// touching player.
#pragma once

#include "d_player.h"
#include "p_mobj.h"

// What a type's rule did.
enum class touchrule_t {
  done,       // the rule did all there is to do (or refused)
  commonend,  // the item is collected: its sound plays and it dies
  norule,     // the type has no rule of its own
};

// The rule of the special's type (items, hazards, flags, star posts).
touchrule_t P_TouchItemRule(mobj_t *special, mobj_t *toucher, player_t *player);
// The rules of the flight mode's items; norule for any other type.
touchrule_t P_TouchZelkinRule(mobj_t *special, mobj_t *toucher, player_t *player);

// The collected item's sound at the toucher, and its death.
void P_TouchCommonEnd(mobj_t *special, mobj_t *toucher);

// Drilling in flight, jumping, spinning, gliding, invulnerable or super.
bool P_PlayerAttacking(const player_t *player);
// A flyer's propeller strikes the other object from below.
bool P_PropellerFromBelow(const player_t *player, const mobj_t *other);
