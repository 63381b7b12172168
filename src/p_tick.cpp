// The thinker ring and the per-tic driver of a level.
#include "p_tick.h"

#include "g_game.h"
#include "lua_script.h"
#include "p_mobj.h"
#include "z_zone.h"

tic_t leveltime = 0;
tic_t timeinmap = 0;
UINT32 totalplaytime = 0;

thinker_t thinkercap = {&thinkercap, &thinkercap, nullptr, 0};
thinker_t *currentthinker = nullptr;

quake_t quake = {};

INT16 scrambleplayers[32];
INT16 scrambleteams[32];
UINT8 scrambletotal = 0;
UINT8 scramblecount = 0;

void P_InitThinkers() {
  thinkercap.prev = thinkercap.next = &thinkercap;
}

void P_AddThinker(thinker_t *thinker) {
  thinkercap.prev->next = thinker;
  thinker->next = &thinkercap;
  thinker->prev = thinkercap.prev;
  thinkercap.prev = thinker;
  thinker->references = 0;
}

// Frees a removed thinker once nothing counts a reference to it. The walk
// in progress goes on from its predecessor, so no other thinker is skipped.
void P_RemoveThinkerDelayed(thinker_t *thinker) {
  if (thinker->references != 0) return;
  thinker->next->prev = thinker->prev;
  thinker->prev->next = thinker->next;
  currentthinker = thinker->prev;
  Z_Free(thinker);
}

void P_RemoveThinker(thinker_t *thinker) {
  LUA_InvalidateUserdata(thinker);
  thinker->function = P_RemoveThinkerDelayed;
}

void P_RunThinkers() {
  for (currentthinker = thinkercap.next; currentthinker != &thinkercap;
       currentthinker = currentthinker->next) {
    if (currentthinker->function) currentthinker->function(currentthinker);
  }
}

// The one way to store a counted pointer to a map object: the object that
// leaves the slot loses a reference, the one that enters gains one.
mobj_t *P_SetTarget(mobj_t **slot, mobj_t *target) {
  if (*slot) (*slot)->thinker.references--;
  *slot = target;
  if (target) target->thinker.references++;
  return target;
}
