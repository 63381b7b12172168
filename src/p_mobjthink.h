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

// ---- Rules of the player body, the fuse and the flight-mode drone.

// A live player body's whole tic: movement, landing and ceiling rules and
// the state timer (the thinker's later steps do not run for it).
void P_PlayerMobjThinker(mobj_t *mobj);
// What an object does when its fuse has run out and no script took it.
void P_FuseExpired(mobj_t *mobj);
// The live rule of MT_ZELKINDRONE.
void P_ZelkinDroneThinker(mobj_t *mobj);
