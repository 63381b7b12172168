// Position checks and movement of objects through the level: the check
// state of the last position check, moves, contact rules, sliding and
// bouncing, blast damage, camera collision, line of sight and crushing.
#pragma once

#include "p_blockmap.h"
#include "p_camera.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "r_defs.h"

struct camera_t;
struct player_t;

// How high an object steps up or down by itself, at scale 1.
inline constexpr fixed_t MAXSTEPMOVE = 24 * FRACUNIT;

// The box of a square of half-width r around (x, y): top, bottom, left, right.
inline void P_SetBox(fixed_t *box, fixed_t x, fixed_t y, fixed_t r) {
  box[BOXTOP] = WrapAdd(y, r);
  box[BOXBOTTOM] = WrapSub(y, r);
  box[BOXLEFT] = WrapSub(x, r);
  box[BOXRIGHT] = WrapAdd(x, r);
}

// ---- Check state: the result of the last P_CheckPosition.
extern mobj_t *tmthing;  // counted reference
extern INT32 tmflags;
extern fixed_t tmx, tmy;
extern fixed_t tmbbox[4];
extern fixed_t tmfloorz, tmceilingz, tmdropoffz;
extern mobj_t *tmfloorthing;
extern mobj_t *tmhitthing;
extern boolean tmsprung;
extern boolean floatok;
extern line_t *blockingline;
extern line_t *ceilingline;
extern mobj_t *stand;
extern fixed_t standx, standy;
// The last check searched every line in reach of its box and none crosses
// the box or belongs to a polyobject.
extern boolean tmnolines;

// The visit stamp of lines, polyobjects and sectors.
extern INT32 validcount;

// Takes the opening of the line last measured (opentop, openbottom,
// lowfloor) into the check state; the line becomes ceilingline when it
// lowers the ceiling.
void P_FitCheckToOpening(line_t *ld);

// Takes a solid range bottom..top (a 3D floor or a polyobject) into the
// check state for an object spanning z..zt: the range is floor to it when
// its middle is above the range's middle, else ceiling.
void P_FitCheckToRange(fixed_t z, fixed_t zt, fixed_t bottom, fixed_t top);

// Calls visit(po) once for each polyobject linked into a blockmap cell that
// the box from (left, bottom) to (right, top) touches.
template <class Visit>
void P_ForEachPolyobjInBox(fixed_t left, fixed_t right, fixed_t bottom, fixed_t top, Visit visit) {
  if (!polyblocklinks) return;
  ++validcount;
  const blockspan_t xs = P_BlockSpanX(left, right);
  const blockspan_t ys = P_BlockSpanY(bottom, top);
  for (INT32 by = ys.first; by <= ys.last; ++by) {
    for (INT32 bx = xs.first; bx <= xs.last; ++bx) {
      for (polymaplink_t *plink = polyblocklinks[by * bmapwidth + bx]; plink; plink = plink->next) {
        polyobj_t *po = plink->po;
        if (!po || po->validcount == validcount) continue;
        po->validcount = validcount;
        visit(po);
      }
    }
  }
}

void P_MapStart();
void P_MapEnd();
boolean P_CheckPosition(mobj_t *thing, fixed_t x, fixed_t y);
boolean PIT_CheckLine(line_t *ld);
boolean PIT_CheckThing(mobj_t *thing);
// Whether PIT_CheckThing, meeting the mover of the check itself, does
// nothing but clear tmsprung and let it pass: true for every mover but
// the few whose rules come before the one that passes the mover itself.
boolean P_MoverPassesItself(const mobj_t *mover);
boolean P_TryMove(mobj_t *thing, fixed_t x, fixed_t y, boolean allowdropoff);
boolean P_SceneryTryMove(mobj_t *thing, fixed_t x, fixed_t y);
boolean P_TeleportMove(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z);
fixed_t P_FloorzAtPos(fixed_t x, fixed_t y, fixed_t z, fixed_t height);
boolean PIT_PushableMoved(mobj_t *thing);
void P_DoSpring(mobj_t *spring, mobj_t *object);

// ---- Sliding, bouncing and blast damage.
extern mobj_t *slidemo;
extern fixed_t bestslidefrac, secondslidefrac;
extern line_t *bestslideline, *secondslideline;
extern fixed_t tmxmove, tmymove;
extern mobj_t *bombspot, *bombsource;
extern fixed_t bombdamage;

// The three slide traces from the lead and trail corners of a square of
// half-width r at (x, y), whose corners are chosen by the signs of signx and
// signy, along (mx, my); they leave the nearest blocking line in
// bestslideline and bestslidefrac.
void P_SlideTraces(fixed_t x, fixed_t y, fixed_t r, fixed_t signx, fixed_t signy, fixed_t mx, fixed_t my,
                   traverser_t trav);
// Projects (tmxmove, tmymove) on the line, seen from (x, y).
void P_HitSlideLine(const line_t *ld, fixed_t x, fixed_t y);
void P_SlideMove(mobj_t *mo);
void P_BounceMove(mobj_t *mo);
boolean PTR_SlideTraverse(intercept_t *in);
void P_RadiusAttack(mobj_t *spot, mobj_t *source, fixed_t damagedist);
boolean PIT_RadiusAttack(mobj_t *thing);

// ---- Line of sight.
extern INT32 sightcounts[2];
boolean P_CheckSight(mobj_t *t1, mobj_t *t2);
// 0 front, 1 back, 2 on the line; the line may be a divline or a BSP node.
INT32 P_DivlineSide(fixed_t x, fixed_t y, const divline_t *node);
INT32 P_DivlineSide(fixed_t x, fixed_t y, const node_t *node);

// ---- Sector height changes and crushing.
extern boolean nofit;
extern boolean crushchange;
boolean P_CheckSector(sector_t *sector, boolean crunch);
boolean PIT_ChangeSector(mobj_t *thing, boolean realcrush);
