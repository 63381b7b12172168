// The per-type rules the object thinker hands over to, and their answers.
#pragma once

#include "p_mobj.h"

// The per-tic thinker of live map objects.
void P_MobjThinker(thinker_t *thinker);

enum class typerule_t {
  NONE,     // the type has no rule of this kind: the default applies
  HANDLED,  // the rule ran; the tic goes on
  ENDTIC,   // the rule ended the object's tic
};

// Scenery rules of the type (MF_SCENERY objects).
typerule_t P_SceneryTypeRule(mobj_t *mobj);
// Rules of a live (health >= 1) or dead object of the type; neither handles
// the player's body or the Zelkin drone.
typerule_t P_LiveTypeRule(mobj_t *mobj);
typerule_t P_DeadTypeRule(mobj_t *mobj);

// The live rule of a player's body: moves it and ends its tic.
void P_PlayerMobjThinker(mobj_t *mobj);
// The live rule of the Zelkin-mode drone.
typerule_t P_ZelkinDroneRule(mobj_t *mobj);
// What an object does when its fuse runs out.
void P_MobjFuseExpired(mobj_t *mobj);
