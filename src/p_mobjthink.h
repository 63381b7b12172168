// The per-type rules the object thinker hands over to, and their answers.
#pragma once

#include "p_mobj.h"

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
