// The level ticker.
#pragma once

#include <type_traits>

#include "m_fixed.h"
#include "qtypes.h"

// Tics since the level started.
extern tic_t leveltime;

struct thinker_t;

// A thinker's per-tic function, called with the thinker itself. Every kind
// of thinker (map objects, drops, specials) takes its header, so that the
// function also tells the thinker's kind.
using thinkfunc_t = void (*)(thinker_t *thinker);

// The header every per-tic actor begins with.
struct thinker_t {
  thinker_t *prev;
  thinker_t *next;
  thinkfunc_t function;  // null: skipped; P_RemoveThinkerDelayed: removed
  INT32 references;      // counted pointers held through P_SetTarget
};

// The ring of thinkers: its head, never run. In an empty ring both links
// of thinkercap point at itself.
extern thinker_t thinkercap;
// The thinker being run, or about to be advanced from, during a walk.
extern thinker_t *currentthinker;

// Tics since the level started, counted on every unpaused tic.
extern tic_t timeinmap;

void P_InitThinkers();
void P_AddThinker(thinker_t *thinker);
void P_RemoveThinker(thinker_t *thinker);
void P_RemoveThinkerDelayed(thinker_t *thinker);
// Runs every thinker of the ring once, in ring order.
void P_RunThinkers();

struct mobj_t;
// True for the thinker of a map object that has not been removed.
bool P_IsMobjThinker(const thinker_t *thinker);

// Visits every map object of the ring in ring order; objects spawned during
// the walk join the ring's end and are visited in their turn. The visit may
// remove any object, the visited one included: a removed object is passed
// over, and the visited one is held by a reference until the walk has
// stepped past it, so nothing the walk still needs is freed under it. A
// visit that returns bool ends the walk by returning false.
template <typename Visit>
void P_ForEachMobj(Visit &&visit) {
  for (thinker_t *th = thinkercap.next; th != &thinkercap;) {
    if (!P_IsMobjThinker(th)) {
      th = th->next;
      continue;
    }
    mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    bool more = true;
    th->references++;
    if constexpr (std::is_same_v<std::invoke_result_t<Visit &, mobj_t *>, bool>)
      more = visit(mo);
    else
      visit(mo);
    thinker_t *next = th->next;
    th->references--;
    if (!more) return;
    th = next;
  }
}

// Stores a counted reference to target in *slot, releasing the old one.
mobj_t *P_SetTarget(mobj_t **slot, mobj_t *target);

// A hold on an object that counts as a reference without writing to it:
// while it lasts, the object is not freed when it is removed (the one
// place where a count of references decides anything while objects run).
// A position check's walk holds so the next object of a cell while the
// rules run on one, which saves a write (and a cache line) per object met.
// Holds nest: the one made last is released first.
class mobjhold_t {
 public:
  explicit mobjhold_t(const mobj_t *mobj) : mobj_(mobj), outer_(innermost_) { innermost_ = this; }
  ~mobjhold_t() { innermost_ = outer_; }
  mobjhold_t(const mobjhold_t &) = delete;
  mobjhold_t &operator=(const mobjhold_t &) = delete;
  // Whether some hold is on mobj.
  static bool Holds(const mobj_t *mobj);

 private:
  const mobj_t *mobj_;
  mobjhold_t *outer_;
  static inline mobjhold_t *innermost_ = nullptr;
};

// Screen shake: offsets added to the eye, its remaining time and strength.
struct mappoint_t {
  fixed_t x, y, z;
};
struct quake_t {
  fixed_t x, y, z;
  UINT16 time;
  mappoint_t *epicenter;  // null: everywhere
  fixed_t radius;
  fixed_t intensity;
};
extern quake_t quake;

// The planned moves of a team scramble.
extern INT16 scrambleplayers[32];
extern INT16 scrambleteams[32];
extern UINT8 scrambletotal;
extern UINT8 scramblecount;

void P_Ticker(boolean run);
void P_PreTicker(INT32 count);
boolean P_MenuActivePause();
void P_DoTeamscrambling();

void Command_Numthinkers_f();
void Command_CountMobjs_f();
