// The body's move around its axis in flight, and the hand-over from axis to
// axis where the flight path crosses a transfer point.
#include <vector>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_zelkin_internal.h"
#include "r_geometry.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// One of the two transfer points around the body, and whether it stands in
// for a missing one (the mare's highest).
struct transfer_t {
  mobj_t *point = nullptr;
  bool wrapped = false;
};

bool IsTransfer(const mobj_t *mo) { return mo->type == MT_AXISTRANSFER || mo->type == MT_AXISTRANSFERLINE; }

// The last transfer point of the mare with that number, except skip.
mobj_t *LastNumbered(const std::vector<mobj_t *> &points, INT32 number, const mobj_t *skip) {
  // There is no early exit, so of several points with this number the one latest in the list wins.
  // Null means that the mare has none, which Pick turns into a wrapped point.
  mobj_t *found = nullptr;
  for (mobj_t *p : points)
    if (p != skip && p->health == number) found = p;
  return found;
}

mobj_t *Highest(const std::vector<mobj_t *> &points) {
  // Ties keep the earlier point. The result is null only for an empty list, which
  // P_ZelkinTransferPoints rules out beforehand.
  mobj_t *best = nullptr;
  for (mobj_t *p : points)
    if (!best || p->health > best->health) best = p;
  return best;
}

transfer_t Pick(mobj_t *found, const std::vector<mobj_t *> &points) {
  if (found) return {found, false};
  return {Highest(points), true};
}

INT32 WholeDistance(const mobj_t *a, const mobj_t *b) { return P_AproxDistance(a->x - b->x, a->y - b->y) >> FRACBITS; }

// Whether this tic's move takes the body across the line from X to the point.
bool Crosses(const mobj_t *body, const mobj_t *x, const mobj_t *point) {
  // The side is tested before and after adding momx and momy, so this tic's momentum must already
  // be set when this runs.
  const divline_t line{x->x, x->y, point->x - x->x, point->y - x->y};
  return P_PointOnDivlineSide(body->x, body->y, &line) !=
         P_PointOnDivlineSide(body->x + body->momx, body->y + body->momy, &line);
}

// HandOver passes 1 or 2 for the first point and 3 or 4 for the second; the odd code of each pair
// is the line kind.
void NoAxis(INT32 code) { CONS_Debug(DBG_FLIGHT, "Unable to find an axis - error code #%d\n", code); }

void ShowBoundary(mobj_t *body, mobj_t *from, mobj_t *to) {
  if (from && to && (cv_debug & DBG_FLIGHT)) P_ShootLine(from, to, body->z);
}

void DebugCrossing() {
  if (!(cv_debug & DBG_FLIGHT)) return;
  HU_SetCEchoDuration(1);
  HU_DoCEcho("transfer!");
  HU_SetCEchoDuration(5);
  S_StartSound(nullptr, sfx_strpst);
}

// The hand-over at the examined point; numbers as the table of transfers
// gives them.
void HandOver(player_t *player, mobj_t *body, const transfer_t &t, bool isfirst, INT32 mare, INT32 n) {
  const INT32 k = t.point->health;
  const bool line = t.point->type == MT_AXISTRANSFERLINE;
  const bool transferring = player->pflags & PF_TRANSFERTOCLOSEST;

  // The axis that, joined to the point, forms the boundary to cross. At a line point it is the
  // current axis before a straight and the one being entered at its end: on axis 3, points 3 and 4
  // both give 3, while on a straight from 2 to 3, point 2 gives axis 1 and point 3 gives axis 3.
  INT32 xnum;
  if (isfirst) xnum = line ? (t.wrapped ? k - 2 : transferring ? k - 1 : k) : (t.wrapped ? 1 : k);
  else xnum = line ? (t.wrapped ? 1 : transferring ? k : k - 1) : (t.wrapped ? 1 : k);
  mobj_t *x = P_FindAxis(mare, xnum);
  if (!x && !isfirst) x = P_FindAxis(mare, 1);
  if (!x) {
    NoAxis(isfirst ? (line ? 1 : 2) : (line ? 3 : 4));
    return;
  }
  ShowBoundary(body, line ? x : t.point, line ? t.point : P_FindAxis(mare, k - 1));
  if (!Crosses(body, x, t.point)) return;
  DebugCrossing();

  const bool axiskonward = P_FindAxis(mare, k) && !t.wrapped;
  if (!line) {
    // From axis 3, crossing point 3 leads down to axis 2, and crossing point 4 leads up to axis 4,
    // or round to axis 1 if there is no axis 4.
    if (n >= k) P_TransferToAxis(player, k - 1);
    else if (isfirst) P_TransferToAxis(player, t.wrapped ? k - 1 : k);
    else P_TransferToAxis(player, axiskonward ? k : 1);
    return;
  }
  // A second crossing ends the straight: between points 2 and 3, leaving at 2 leads to axis 1 and
  // leaving at 3 to axis 3, if that exists.
  if (transferring) {
    player->pflags &= ~PF_TRANSFERTOCLOSEST;
    P_TransferToAxis(player, isfirst ? k - 1 : (axiskonward ? k : 1));
    return;
  }
  // From the next tic the body flies straight instead of circling. axis1 gets the lower number and
  // axis2 the higher, as the thrust runs from axis1 to axis2: crossing point 4 from axis 3 looks
  // for the pair 4 and 5, crossing point 3 for 2 and 3.
  player->pflags |= PF_TRANSFERTOCLOSEST;
  if (isfirst) {
    player->axis2 = t.point;
    player->axis1 = P_FindAxisTransfer(mare, k - 1, MT_AXISTRANSFERLINE);
  } else {
    player->axis1 = t.point;
    player->axis2 = P_FindAxisTransfer(mare, k + 1, MT_AXISTRANSFERLINE);
  }
}

}  // namespace

// Sets the momentum first, then tests only the nearer of two transfer points against it. The
// body's target is its current axis; without one nothing happens.
void P_ZelkinTransferPoints(player_t *player, fixed_t xspeed, fixed_t radius) {
  mobj_t *body = player->mo;
  mobj_t *axis = body ? body->target : nullptr;
  if (!axis) return;
  const bool transferring = player->pflags & PF_TRANSFERTOCLOSEST;

  if (!transferring) {
    const UINT32 fa = player->angle_pos >> ANGLETOFINESHIFT;
    // The momentum is the gap between the body and its place on the circle at angle_pos, so one
    // move lands it there. The sum is taken in 64 bits before being narrowed.
    body->momx = FixedWrap(INT64{axis->x} + FixedMul(radius, finecosine[fa]) - body->x);
    body->momy = FixedWrap(INT64{axis->y} + FixedMul(radius, finesine[fa]) - body->y);
  } else if (player->axis1 && player->axis2) {
    P_InstaThrust(body, R_PointToAngle2(player->axis1->x, player->axis1->y, player->axis2->x, player->axis2->y),
                  xspeed / 10);
  }

  const INT32 mare = axis->threshold;
  std::vector<mobj_t *> points;
  for (mobj_t *mo : P_AxisObjects())
    if (IsTransfer(mo) && mo->threshold == mare) points.push_back(mo);
  // Past this check the list has at least one point, so Pick gives a non-null point for both t1
  // and t2.
  if (points.empty()) I_Error("Mare does not form a complete circuit!\n");

  transfer_t t1, t2;
  // On a circle the points carry the axis's own number and the next one up; on a straight they are
  // its two ends.
  if (!transferring || !player->axis1 || !player->axis2) {
    t1 = Pick(LastNumbered(points, axis->health, nullptr), points);
    t2 = Pick(LastNumbered(points, axis->health + 1, nullptr), points);
  } else {
    t1 = Pick(LastNumbered(points, player->axis1->health, nullptr), points);
    // Skipping t1's point keeps both ends from resolving to the same object when their numbers
    // match.
    t2 = Pick(LastNumbered(points, player->axis2->health, t1.point), points);
  }
  if (cv_debug && leveltime % TICRATE == 0) {
    CONS_Printf("Transfer1 : %d\n", t1.point->health);
    CONS_Printf("Transfer2 : %d\n", t2.point->health);
  }
  // Distances are compared in whole units, and a tie goes to t2.
  const bool first = WholeDistance(t1.point, body) < WholeDistance(t2.point, body);
  HandOver(player, body, first ? t1 : t2, first, mare, axis->health);
}

void P_ShootLine(mobj_t *source, mobj_t *dest, fixed_t height) {
  if (!source || !dest) return;
  // The missile takes its sound and speed from this shared table row and its aim from dest, so all
  // three are changed for the one spawn and put back before the early return below.
  mobjinfo_t &ring = mobjinfo[MT_REDRING];
  const INT32 seesound = ring.seesound, speed = ring.speed;
  const fixed_t destz = dest->z;
  ring.seesound = 0;
  ring.speed = 20 * FRACUNIT;
  dest->z = height;
  mobj_t *shot = P_SpawnMissile(source, dest, MT_REDRING);
  ring.seesound = seesound;
  ring.speed = speed;
  dest->z = destz;
  if (!shot || P_MobjWasRemoved(shot)) return;

  shot->flags2 |= MF2_DONTDRAW | MF2_RAILRING;
  shot->fuse = 3;
  shot->flags |= MF_NOCLIP | MF_NOCLIPHEIGHT | MF_NOBLOCKMAP;
  // The shot is moved by hand through 32 steps within this call, leaving a spark on each odd step,
  // 16 in all. It is unlinked and relinked around each x and y change so that its map links match
  // its position.
  for (INT32 i = 0; i < 32; i++) {
    P_UnsetThingPosition(shot);
    shot->x += shot->momx;
    shot->y += shot->momy;
    P_SetThingPosition(shot);
    shot->z += shot->momz;
    if (i & 1) P_SpawnMobj(shot->x, shot->y, shot->z, MT_SPARK);
  }
}
