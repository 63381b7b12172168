// Friction and pushers: sectors whose floor grips objects differently, and
// winds, currents, up- and downdrafts and point sources (MT_PUSH, MT_PULL)
// that move objects. A sector (or, for a 3D floor, its control sector)
// gives the thinker leave to act through section 3 of its special.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct mobj_t;

struct friction_t {
  thinker_t thinker;
  fixed_t friction;
  fixed_t movefactor;
  INT32 affectee;  // sector index
  INT32 referrer;  // control sector index, valid when fromfof
  UINT8 fromfof;
};

// Pusher kinds.
enum pushertype_e : INT32 {
  p_push = 0,      // point source: away (MT_PUSH) or in (MT_PULL)
  p_wind = 1,
  p_current = 2,
  p_upcurrent = 3,
  p_downcurrent = 4,
  p_upwind = 5,
  p_downwind = 6,
};

struct pusher_t {
  thinker_t thinker;
  INT32 type;  // pushertype_e
  mobj_t *source;  // point pushers
  INT32 xmag, ymag;  // whole units
  INT32 magnitude;
  fixed_t radius;
  fixed_t x, y, z;  // source position
  INT32 affectee;   // sector index
  UINT8 fromfof;
  INT32 referrer;
  boolean exclusive;
  boolean slider;
};

void Add_Friction(INT32 friction, INT32 movefactor, INT32 affectee, INT32 referrer);
void Add_Pusher(INT32 type, fixed_t x_mag, fixed_t y_mag, mobj_t *source, INT32 affectee, INT32 referrer,
                INT32 exclusive, INT32 slider);
// The first MT_PUSH or MT_PULL object in the sector, or null.
mobj_t *P_GetPushThing(UINT32 s);

void T_Friction(thinker_t *thinker);
void T_Pusher(thinker_t *thinker);
// Pushes one object of a blockmap cell by the point pusher being run;
// false stops the walk of the cell.
boolean PIT_PushThing(mobj_t *thing);
