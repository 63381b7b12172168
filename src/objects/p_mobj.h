// Map objects: everything that acts in a level (player bodies, enemies,
// items, scenery, missiles), and the operations the rest of the game
// builds on: spawning, removal, states and scale.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "p_mobjflags.h"
#include "p_tick.h"
#include "tables.h"

struct player_t;
struct skin_t;
struct subsector_t;
struct msecnode_t;
struct mapthing_t;

// Special z arguments of P_SpawnMobj.
inline constexpr fixed_t ONFLOORZ = INT32_MIN;    // stands on its floor
inline constexpr fixed_t ONCEILINGZ = INT32_MAX;  // hangs from its ceiling

// Defaults every new object starts with.
inline constexpr fixed_t ORIG_FRICTION = 0xE800;
inline constexpr fixed_t ORIG_FRICTION_FACTOR = 0x800;
inline constexpr fixed_t DEFAULT_SCALESPEED = FRACUNIT / 12;
// How fast a floating enemy rises or sinks towards its target.
inline constexpr fixed_t FLOATSPEED = 4 * FRACUNIT;

struct mobj_t {
  thinker_t thinker;  // function is P_MobjThinker while the object lives

  fixed_t x, y, z;  // z is the bottom of the object
  fixed_t radius;    // the type's size times scale, as height below

  // The same blockmap cell's list. Kept with x, y and radius in the
  // object's first 64 bytes (objects are allocated on that boundary): they
  // are all a search of the blockmap reads of the objects it passes.
  mobj_t *bnext;
  mobj_t **bprev;

  // The same sector's thing list.
  mobj_t *snext;
  mobj_t **sprev;

  angle_t angle;
  spritenum_t sprite;
  UINT32 frame;  // FF_ bits

  msecnode_t *touching_sectorlist;
  subsector_t *subsector;

  fixed_t floorz, ceilingz;  // nearest floor below and ceiling above
  fixed_t height;
  fixed_t momx, momy, momz;
  fixed_t pmomz;  // vertical momentum of the moving floor ridden on

  INT32 tics;      // tics left in the state; -1 never ends by time
  state_t *state;  // null once removed
  INT32 flags;     // MF_
  INT32 flags2;    // MF2_
  UINT8 eflags;    // MFE_

  skin_t *skin;  // the character drawn and heard, or null
  UINT8 color;   // skin colour translation; 0 none

  // General chain between related objects; counted.
  mobj_t *hnext;
  mobj_t *hprev;

  mobjtype_t type;
  mobjinfo_t *info;

  INT32 health;
  INT32 movedir;    // walking direction 0..7, or an angle, by type
  INT32 movecount;  // steps before a new direction is chosen

  mobj_t *target;  // counted
  INT32 reactiontime;
  INT32 threshold;

  player_t *player;  // the player whose body this is, or null
  INT32 lastlook;    // player number last looked at; -1 at creation

  mapthing_t *spawnpoint;  // null for objects made during play

  mobj_t *tracer;  // counted

  fixed_t friction;
  fixed_t movefactor;

  INT32 fuse;
  fixed_t watertop, waterbottom;

  UINT32 mobjnum;  // numbering while a net game is saved

  fixed_t scale, destscale, scalespeed;

  INT32 extravalue1, extravalue2;  // free values for built-in behaviours
  INT32 cusval, cvmem;             // free values for add-on scripts

  UINT32 blockcell;  // the blockmap cell whose list holds it, while bprev is set
};

// --- Core ---------------------------------------------------------------

// Objects start on a 64-byte boundary (2^6): see mobj_t's bnext.
inline constexpr INT32 MOBJ_ALIGNBITS = 6;

// Makes an object of the type at (x, y, z); z may be ONFLOORZ or
// ONCEILINGZ. Null when the object removed itself in its spawn action.
mobj_t *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type);
// Removes the object (null or already removed: nothing).
void P_RemoveMobj(mobj_t *mobj);
// Unlinks and removes without hooks or the respawn queue (saved-game load).
void P_RemoveSavegameMobj(mobj_t *mobj);
// The per-tic thinker of live map objects: a removed object has another.
void P_MobjThinker(thinker_t *thinker);
// True for null or for an object that was removed. Inline: every search
// over the blockmap asks it of each object it passes.
inline boolean P_MobjWasRemoved(const mobj_t *mobj) {
  return !mobj || mobj->thinker.function != P_MobjThinker;
}

// Enters a state and runs its action and zero-tic successors; false when
// the object was removed.
boolean P_SetMobjState(mobj_t *mobj, statenum_t state);
// Enters a state without running its action; false for S_NULL.
boolean P_SetMobjStateNF(mobj_t *mobj, statenum_t state);
// Counts the state down and moves on at 0.
void P_CycleMobjState(mobj_t *mobj);

void P_SetScale(mobj_t *mobj, fixed_t newscale);
// -1 under reversed gravity, else 1 (also for null).
INT32 P_MobjFlip(const mobj_t *mobj);

// Spawn actions deferred while a level loads (see levelloading).
void P_InitCachedActions();
void P_AddCachedAction(mobj_t *mobj, INT32 statenum);
void P_RunCachedActions();

// Picked-up items waiting to respawn.
inline constexpr INT32 ITEMQUESIZE = 1024;
extern mapthing_t *itemrespawnque[ITEMQUESIZE];
extern tic_t itemrespawntime[ITEMQUESIZE];
extern size_t iquehead, iquetail;

// Rings, coins and blue spheres placed in the map.
extern INT32 nummaprings;

// --- State actions ------------------------------------------------------

// The parameters of the running action: the entered row's var1 and var2,
// and the row itself.
extern INT32 var1, var2;
extern state_t *astate;

// Whether a number indexes the state table (S_NULL included).
inline bool P_StateInTable(INT64 state) { return state >= 0 && state < NUMSTATES; }
// Whether a number indexes the state table and is not S_NULL.
inline bool P_NonNullStateInTable(INT64 state) { return state > S_NULL && state < NUMSTATES; }
// Whether a number indexes the object-type table (MT_NULL included).
inline bool P_MobjTypeInTable(INT64 type) { return type >= 0 && type < NUMMOBJTYPES; }
// Whether a number indexes the object-type table and is not MT_NULL.
inline bool P_ValidMobjType(INT64 type) { return type > MT_NULL && type < NUMMOBJTYPES; }

// Shows a state row on an object or a drop: its state, tics, sprite and
// frame, without running its action.
template <class Obj>
inline void P_EnterStateRow(Obj *mo, state_t *st) {
  mo->state = st;
  mo->tics = st->tics;
  mo->sprite = st->sprite;
  mo->frame = st->frame;
}

// Runs the action of a state row on the object with the row's parameters
// (var1, var2 and astate).
inline void P_CallStateAction(mobj_t *mobj, state_t *st) {
  var1 = st->var1;
  var2 = st->var2;
  astate = st;
  st->action(mobj);
}
