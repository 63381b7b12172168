// Zoom tubes and rope hangs: sector specials that hand the player's body
// to a sequence of waypoints.
#include <cstdlib>

#include "console.h"
#include "d_player.h"
#include "info.h"
#include "p_mapthing.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_sectoraction_internal.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"

namespace sectoraction {

namespace {

// A waypoint sequence's speed and number, from the parameter line's shape.
struct TubeParams {
  // Kept so that callers can read the line's flags, which change how the ride starts.
  const line_t *line;
  fixed_t speed;
  INT32 sequence;
};

// Fills out only on success; on false its fields are unset and must not be read.
bool FindParams(const sector_t *s, INT16 special, TubeParams *out) {
  const INT32 linenum = P_FindSpecialLineFromTag(special, s->tag, -1);
  if (linenum < 0) {
    CONS_Debug(DBG_ACTIONS, "ERROR: Sector special %d missing line special #%d.\n", s->special, special);
    return false;
  }
  out->line = &lines[linenum];
  // Only the line's extents matter, not the way it points. A dx of -256 units gives a speed of 32
  // units, and a dy of 3 units selects sequence 3.
  out->speed = std::abs(out->line->dx) / 8;
  out->sequence = std::abs(out->line->dy) >> 16;
  return true;
}

// The tracer can point at other kinds of object, hence the type test. Both start functions use
// this to leave a player already on a waypoint ride alone.
bool OnAWaypoint(const mobj_t *mo) { return mo->tracer && mo->tracer->type == MT_TUBEWAYPOINT; }

// Compares addresses within the states table, so S_PLAY_ATK1 to S_PLAY_ATK4 must stay consecutive.
bool InSpinAttackState(const mobj_t *mo) {
  return mo->state >= &states[S_PLAY_ATK1] && mo->state <= &states[S_PLAY_ATK4];
}

// Approximate, so it suits comparing distances rather than measuring them.
fixed_t Distance3D(const mobj_t *mo, fixed_t x, fixed_t y, fixed_t z) {
  return P_AproxDistance(P_AproxDistance(x - mo->x, y - mo->y), z - mo->z);
}

// The point of the segment from `a` to `b` nearest the object, at `z`.
vertex_t ClosestOnSegment(const mobj_t *mo, const mobj_t *a, const mobj_t *b, fixed_t z) {
  vertex_t result{a->x, a->y, z};
  if (a->x == b->x && a->y == b->y) return result;  // no direction to project on
  vertex_t v1{a->x, a->y, 0}, v2{b->x, b->y, 0};
  // P_ClosestPointOnLine takes a line_t, so a temporary one is built on the stack with just its
  // ends and extents filled in.
  line_t segment{};
  segment.v1 = &v1;
  segment.v2 = &v2;
  segment.dx = b->x - a->x;
  segment.dy = b->y - a->y;
  P_ClosestPointOnLine(mo->x, mo->y, &segment, &result);
  // Set after the projection, so the height is the caller's z and not an interpolated one.
  result.z = z;
  return result;
}

}  // namespace

void StartZoomTube(player_t *p, sector_t *s, bool backward) {
  mobj_t *mo = p->mo;
  if (OnAWaypoint(mo)) return;
  TubeParams params;
  if (!FindParams(s, 3, &params)) return;
  fixed_t speed = params.speed;
  mobj_t *waypoint;
  // Forward rides start at waypoint 0. Backward ones start at the highest waypoint, with the speed
  // negated to carry the direction.
  if (backward) {
    waypoint = P_HighestTubeWaypoint(params.sequence);
    if (!waypoint) {
      CONS_Debug(DBG_ACTIONS, "ERROR: LAST WAYPOINT IN SEQUENCE %d NOT FOUND.\n", params.sequence);
      return;
    }
    speed = -speed;
  } else {
    waypoint = P_FindTubeWaypoint(params.sequence, 0);
    if (!waypoint) {
      CONS_Debug(DBG_ACTIONS, "ERROR: FIRST WAYPOINT IN SEQUENCE %d NOT FOUND.\n", params.sequence);
      return;
    }
  }
  CONS_Debug(DBG_ACTIONS, "Waypoint %d found in sequence %d - speed = %d\n", waypoint->health, params.sequence, speed);
  // Angles wrap as unsigned values: a bearing of 10 degrees seen by a player facing 350 gives 20,
  // which is ahead. A waypoint more than 90 degrees to either side is refused unless the line has
  // ML_EFFECT4.
  const angle_t facing = R_PointToAngle2(mo->x, mo->y, waypoint->x, waypoint->y) - mo->angle;
  if (facing > ANGLE_90 && facing < ANGLE_270 && !(params.line->flags & ML_EFFECT4)) return;
  P_SetTarget(&mo->tracer, waypoint);
  p->speed = speed;
  p->pflags |= PF_SPINNING;
  p->pflags &= ~PF_JUMPED;
  if (!backward) {
    p->climbing = 0;
    p->pflags &= ~PF_GLIDING;
  }
  // A player already in an attack state keeps its animation, and the spin sound is not played
  // again.
  if (!InSpinAttackState(mo)) {
    P_SetPlayerMobjState(mo, S_PLAY_ATK1);
    S_StartSound(mo, sfx_spin);
  }
}

void StartRopeHang(player_t *p, sector_t *s) {
  mobj_t *mo = p->mo;
  // A player who is rising, holding use or leaving the level does not grab the rope.
  if (OnAWaypoint(mo) || mo->momz > 0 || (p->cmd.buttons & BT_USE) || p->exiting) return;
  if (mo->state == &states[mo->info->painstate] && !(p->pflags & PF_SLIDING)) return;
  TubeParams params;
  if (!FindParams(s, 11, &params)) return;

  mobj_t *last = P_HighestTubeWaypoint(params.sequence);
  mobj_t *mid = nullptr;
  fixed_t middist = 0;
  P_ForEachMobj([&](mobj_t *wp) {
    if (wp->type != MT_TUBEWAYPOINT || wp->threshold != params.sequence) return;
    const fixed_t d = Distance3D(mo, wp->x, wp->y, wp->z);
    // On equal distances the waypoint visited later wins.
    if (!mid || d <= middist) {
      mid = wp;
      middist = d;
    }
  });
  if (!mid || !last) {
    CONS_Debug(DBG_ACTIONS, "ERROR: WAYPOINT(S) IN SEQUENCE %d NOT FOUND.\n", params.sequence);
    return;
  }
  // The sequence is treated as a loop. With waypoints 0 to 4, a nearest of 0 has neighbours 4 and
  // 1, and a nearest of 4 has 3 and 0.
  mobj_t *prev = P_FindTubeWaypoint(params.sequence, mid->health == 0 ? last->health : mid->health - 1);
  mobj_t *next = P_FindTubeWaypoint(params.sequence, mid == last ? 0 : mid->health + 1);
  CONS_Debug(DBG_ACTIONS, "WaypointMid: %d; WaypointLow: %d; WaypointHigh: %d\n", mid->health,
             prev ? prev->health : -1, next ? next->health : -1);

  // The two candidates lie on the segments before and after the nearest waypoint. Each takes the
  // height of its segment's far end: mid for a, next for b.
  const vertex_t a = prev ? ClosestOnSegment(mo, prev, mid, mid->z) : vertex_t{};
  const vertex_t b = next ? ClosestOnSegment(mo, mid, next, next->z) : vertex_t{};

  // The body must be unlinked while its old coordinates still stand; P_SetThingPosition links it
  // again once x, y and z are final.
  P_UnsetThingPosition(mo);
  P_ResetPlayer(p);
  mo->momx = mo->momy = mo->momz = 0;
  mobj_t *target = nullptr;
  if (params.line->flags & ML_EFFECT1) {
    // With ML_EFFECT1 the player joins whichever segment is nearer and heads for that segment's
    // far end.
    const bool useA = Distance3D(mo, a.x, a.y, a.z) < Distance3D(mo, b.x, b.y, b.z);
    const vertex_t &point = useA ? a : b;
    mo->x = point.x;
    mo->y = point.y;
    // Puts the top of the body at the rope: a rope at 200 and a height of 48 place the feet at
    // 152.
    mo->z = point.z - P_GetPlayerHeight(p);
    target = useA ? mid : next;
  } else if (next) {
    // Without ML_EFFECT1 the segment after the nearest waypoint is preferred, even if the one
    // before it is closer.
    mo->x = b.x;
    mo->y = b.y;
    mo->z = b.z - P_GetPlayerHeight(p);
    target = next;
  } else if (prev) {
    mo->x = a.x;
    mo->y = a.y;
    mo->z = a.z - P_GetPlayerHeight(p);
    target = mid;
  }
  last->flags |= MF_SLIDEME;
  P_SetTarget(&mo->tracer, target);
  // ML_NOCLIMB starts the hang at rest instead of at the line's speed.
  p->speed = (params.line->flags & ML_NOCLIMB) ? 0 : params.speed;
  p->pflags |= PF_ROPEHANG;
  S_StartSound(mo, static_cast<sfxenum_t>(232));
  p->pflags &= ~(PF_JUMPED | PF_GLIDING | PF_SLIDING);
  p->climbing = 0;
  P_SetThingPosition(mo);
  P_SetPlayerMobjState(mo, S_PLAY_CARRY);
}

}  // namespace sectoraction
