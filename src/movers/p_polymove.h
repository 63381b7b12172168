// Polyobject movers: the thinkers that move, turn, open and close, ride
// and wave polyobjects, and the starters that the linedef executors and the
// level set-up call. A thinker names its polyobject by id, never by
// pointer, so that it survives being archived.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"
#include "tables.h"

struct line_t;
struct polyobj_t;

// One degree as an angle: a whole-number speed of 8 turns a degree a tic.
inline constexpr INT64 POLY_DEGREE = 11930465;

struct polyobjmove_t {
  thinker_t thinker;
  INT32 id;
  fixed_t speed;  // units a tic; a shortened last step keeps the sign
  fixed_t momx, momy;
  fixed_t distance;  // left to go
  INT32 angle;       // fine angle of the direction
};

struct polyobjrotate_t {
  thinker_t thinker;
  INT32 id;
  INT32 speed;     // angle a tic; positive turns counter-clockwise
  INT32 distance;  // angle left; -1 turns forever
};

struct polydoorslide_t {
  thinker_t thinker;
  INT32 id;
  INT32 delay;
  INT32 delaycount;
  fixed_t initspeed, speed;
  fixed_t initdistance, distance;
  UINT32 initangle, angle, backangle;  // fine angles
  fixed_t momx, momy;
  UINT8 closing;
};

struct polydoorswing_t {
  thinker_t thinker;
  INT32 id;
  INT32 delay;
  INT32 delaycount;
  INT32 initspeed, speed;
  INT32 initdistance, distance;
  UINT8 closing;
};

struct polyobjwaypoint_t {
  thinker_t thinker;
  INT32 id;
  fixed_t speed;  // units a tic along the path
  INT32 sequence;
  INT32 pointnum;   // the waypoint it heads for
  INT32 direction;  // +1 towards higher numbers, -1 towards lower
  UINT8 returns;    // at the end, turn round
  UINT8 wraps;      // at the end, go on at the other end
  UINT8 loops;      // turning round or going on happens every time
  UINT8 stopping;   // stop at the waypoint now targeted
  fixed_t diffx, diffy, diffz;
};

struct polyobjflag_t {
  thinker_t thinker;
  INT32 id;
  INT32 step;       // fine-angle advance a vertex
  INT32 amplitude;  // whole units
  INT32 phase;      // fine angle, 0..8191
  INT32 direction;  // fine angle of the waving direction
};

// The parameter records the executors fill in.
struct polymovedata_t {
  INT32 id;
  fixed_t distance;
  fixed_t speed;
  angle_t angle;
  boolean force;  // start even when another thinker drives it
};

struct polyrotdata_t {
  INT32 id;
  INT32 direction;  // -1 or +1
  INT32 speed;      // degrees times 8 a tic
  INT32 distance;   // whole degrees; 360 forever, 0 a single step
  boolean force;
};

enum : INT32 { POLY_DOOR_SLIDE = 0, POLY_DOOR_SWING = 1 };

struct polydoordata_t {
  INT32 id;
  INT32 kind;        // POLY_DOOR_SLIDE or POLY_DOOR_SWING
  INT32 speed;       // sliding: units a tic (fixed); swinging: degrees times 8 a tic
  angle_t angle;     // sliding only
  INT32 distance;    // sliding: fixed; swinging: whole degrees
  INT32 delay;       // tics
};

struct polywaypointdata_t {
  INT32 id;
  INT32 sequence;
  fixed_t speed;
  UINT8 startbackwards;
  UINT8 turnround;
  UINT8 wraparound;
  UINT8 repeat;
};

// The starters: true when a thinker was started for the named polyobject.
boolean EV_DoPolyObjMove(const polymovedata_t *pmdata);
boolean EV_DoPolyObjRotate(const polyrotdata_t *prdata);
boolean EV_DoPolyDoor(const polydoordata_t *doordata);
boolean EV_DoPolyObjWaypoint(const polywaypointdata_t *pwdata);
// Starts waving the polyobject whose id is the line's tag.
INT32 EV_DoPolyObjFlag(line_t *line);

// Make the door thinker of one polyobject and of each of its children.
void Polyobj_doSlideDoor(polyobj_t *po, const polydoordata_t *doordata);
void Polyobj_doSwingDoor(polyobj_t *po, const polydoordata_t *doordata);

void T_PolyObjMove(thinker_t *thinker);
void T_PolyObjRotate(thinker_t *thinker);
void T_PolyDoorSlide(thinker_t *thinker);
void T_PolyDoorSwing(thinker_t *thinker);
void T_PolyObjWaypoint(thinker_t *thinker);
void T_PolyObjFlag(thinker_t *thinker);
