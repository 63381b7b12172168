// Enemy movement and the helpers the state actions share: eight-way
// walking, direction choice, the search for players, reach tests, and the
// checks of action parameters that come from definition data.
#pragma once

#include "d_player.h"
#include "info.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_user.h"
#include "sounds.h"

// Per skin colour: the opposite colour and the frame offset the level-end
// sign adds when it shows that colour.
extern const UINT8 Color_Opposite[MAXSKINCOLORS][2];

// Walking directions kept in movedir.
enum dirtype_t : INT32 {
  DI_NODIR = -1,
  DI_EAST = 0,
  DI_NORTHEAST,
  DI_NORTH,
  DI_NORTHWEST,
  DI_WEST,
  DI_SOUTHWEST,
  DI_SOUTH,
  DI_SOUTHEAST,
  NUMDIRS
};

// Reach of a plain melee attack, whole map units.
inline constexpr INT32 MELEERANGE = 64;

boolean P_CheckMeleeRange(mobj_t *actor);
boolean P_AerobCheckMeleeRange(mobj_t *actor);
boolean P_SkiffCheckMeleeRange(mobj_t *actor);
boolean P_FaceStabCheckMeleeRange(mobj_t *actor);
boolean P_CheckMissileRange(mobj_t *actor);
// Steps along movedir at speed whole units (times scale).
boolean P_Move(mobj_t *actor, fixed_t speed);
boolean P_TryWalk(mobj_t *actor);
void P_NewChaseDir(mobj_t *actor);
boolean P_LookForPlayers(mobj_t *actor, boolean allaround, boolean tracer, fixed_t dist);

// Turns the actor one eighth toward movedir, the short way.
void P_TurnTowardMoveDir(mobj_t *actor);

// ---- Shared by the action modules.

// A whole-unit count times the object's scale.
inline fixed_t P_Scaled(const mobj_t *mo, INT32 units) {
  return FixedMul(FixedWrap(INT64{units} * FRACUNIT), mo->scale);
}

// Plays a sound number from the origin when it names a sound; zero and
// numbers outside the sound table play nothing.
void P_ActionSound(const void *origin, INT64 sfx);

// Values from state rows and type rows that name a table row. A bad value
// does nothing; with developer mode on it is reported with the action's
// name.
boolean P_ActionTypeValid(const char *action, INT32 type);
boolean P_ActionStateValid(const char *action, INT32 state);

// Runs the action of a state row on an object with the row's parameters
// (var1, var2, astate), counting the nesting of actions that run other
// rows' actions. False (nothing run) once the nesting is too deep.
inline constexpr INT32 MAXACTIONNESTING = 16;
boolean P_RunStateAction(mobj_t *mobj, statenum_t state, INT32 v1, INT32 v2);

struct player_t;
struct skin_t;
// The player's skin record, or null for a skin number out of range.
skin_t *P_PlayerSkin(const player_t *player);
// The skin's sprite has the frame the monitor face shows.
boolean P_SkinHasBoxFrame(const skin_t *skin);
