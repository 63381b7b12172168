// Teetering: a player standing still at the edge of a drop deeper than a
// step sways on the ledge. The sectors the body touches, the ground just
// around its feet and the solid polyobjects under it are examined in turn.
#include <algorithm>

#include "d_player.h"
#include "p_blockmap.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjwater.h"
#include "p_playerbody.h"
#include "p_polyobj.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_geometry.h"

namespace {

enum class footing_t { none, firm, drop };

struct teetertest_t {
  mobj_t *mo;
  fixed_t range;
  bool flipped;
};

// Whether a surface spanning [bottom, top] holds the body up: its top within
// range below the feet, and the body not below it unless the feet are near
// the floor. Flipped bodies mirror everything.
bool Firm(const teetertest_t &t, INT64 top, INT64 bottom, INT64 floor) {
  const mobj_t *mo = t.mo;
  const INT64 feet = mo->z, head = INT64{mo->z} + mo->height;
  if (!t.flipped)
    return top >= feet - t.range && (bottom <= head || feet - floor <= t.range);
  return bottom <= head + t.range && (top >= feet || floor - head <= t.range);
}

bool SolidForStanding(mobj_t *mo, ffloor_t *rover) {
  if ((rover->flags & FOF_EXISTS) && (rover->flags & FOF_BLOCKPLAYER)) return true;
  return (rover->flags & FOF_QUICKSAND) || P_CheckSolidLava(mo, rover);
}

// The 3D floors of one sector by the firmness rule: the last answer wins,
// and a firm floor ends the examination at once.
footing_t ExamineFloors(const teetertest_t &t, sector_t *sec) {
  footing_t answer = footing_t::none;
  for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!SolidForStanding(t.mo, rover)) continue;
    const INT64 top = *rover->topheight, bottom = *rover->bottomheight;
    if (!t.flipped ? top < sec->floorheight : bottom > sec->ceilingheight) continue;
    const INT64 floor = t.flipped ? sec->ceilingheight : sec->floorheight;
    if (Firm(t, top, bottom, floor)) return footing_t::firm;
    answer = footing_t::drop;
  }
  return answer;
}

bool SectorDrops(const teetertest_t &t, const sector_t *sec, INT64 reference) {
  if (!t.flipped) return sec->floorheight < reference - t.range;
  return sec->ceilingheight > reference + t.range;
}

// The sectors the body touches; *tested tells whether there were any.
bool TouchedSectors(const teetertest_t &t, bool *tested) {
  bool drop = false;
  for (msecnode_t *node = t.mo->touching_sectorlist; node; node = node->thingnext) {
    sector_t *sec = node->sector;
    *tested = true;
    const footing_t f = ExamineFloors(t, sec);
    if (f == footing_t::firm) drop = false;
    else if (f == footing_t::drop) drop = true;
    else if (!drop) drop = SectorDrops(t, sec, t.flipped ? INT64{t.mo->z} + t.mo->height : t.mo->z);
  }
  return drop;
}

// The ground just around the feet.
bool AroundTheFeet(const teetertest_t &t) {
  mobj_t *mo = t.mo;
  const fixed_t d = 5 * mo->scale;
  const fixed_t offsets[4][2] = {{d, d}, {-d, d}, {d, -d}, {-d, -d}};
  sector_t *secs[4];
  for (INT32 i = 0; i < 4; i++)
    secs[i] = R_PointInSubsector(FixedWrap(INT64{mo->x} + offsets[i][0]), FixedWrap(INT64{mo->y} + offsets[i][1]))
                  ->sector;
  for (sector_t *sec : secs) {
    if (!sec->ffloors) continue;
    const footing_t f = ExamineFloors(t, sec);
    if (f == footing_t::firm) return false;
    if (f == footing_t::drop) return true;
    break;
  }
  const INT64 reference = t.flipped ? mo->ceilingz : mo->floorz;
  return std::any_of(secs, secs + 4, [&](const sector_t *sec) { return SectorDrops(t, sec, reference); });
}

// The solid polyobjects under the body; the last one examined decides.
bool Polyobjects(const teetertest_t &t, bool drop) {
  mobj_t *mo = t.mo;
  if (!polyblocklinks || bmapwidth <= 0 || bmapheight <= 0) return drop;
  auto cell = [](INT64 v, INT64 origin, INT32 cells) {
    return static_cast<INT32>(std::clamp<INT64>((v - origin) >> MAPBLOCKSHIFT, 0, cells - 1));
  };
  const INT32 xl = cell(INT64{mo->x} - mo->radius, bmaporgx, bmapwidth);
  const INT32 xh = cell(INT64{mo->x} + mo->radius, bmaporgx, bmapwidth);
  const INT32 yl = cell(INT64{mo->y} - mo->radius, bmaporgy, bmapheight);
  const INT32 yh = cell(INT64{mo->y} + mo->radius, bmaporgy, bmapheight);
  validcount++;
  for (INT32 y = yl; y <= yh; y++) {
    for (INT32 x = xl; x <= xh; x++) {
      for (polymaplink_t *link = polyblocklinks[y * bmapwidth + x]; link; link = link->next) {
        polyobj_t *po = link->po;
        if (!po || po->validcount == validcount) continue;
        po->validcount = validcount;
        if (!(po->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES)) || !P_MobjInsidePolyobj(po, mo)) continue;
        INT64 top = INT32_MAX, bottom = INT32_MIN;
        if ((po->flags & PO_SOLIDPLANES) && po->numPolyLines && po->lineList[0]->backsector) {
          top = po->lineList[0]->backsector->ceilingheight;
          bottom = po->lineList[0]->backsector->floorheight;
        }
        if (!t.flipped ? top < mo->floorz : bottom > mo->ceilingz) continue;
        const INT64 floor = t.flipped ? mo->ceilingz : mo->floorz;
        if (Firm(t, top, bottom, floor)) {
          drop = false;
          break;
        }
        drop = true;
      }
    }
  }
  return drop;
}

bool Teetering(const mobj_t *mo) {
  return mo->state == &states[S_PLAY_TEETER1] || mo->state == &states[S_PLAY_TEETER2] ||
         mo->state == &states[S_PLAY_SUPERTEETER];
}

}  // namespace

void P_DoTeeter(player_t *player) {
  mobj_t *mo = player->mo;
  const bool moving = mo->momx || mo->momy || mo->momz;
  if (Teetering(mo) && moving) P_SetPlayerMobjState(mo, S_PLAY_STND);
  if (moving || ((mo->eflags & MFE_UNDERWATER) && (mo->eflags & MFE_GOOWATER)) || player->panim != PA_IDLE ||
      (player->pflags & (PF_CARRIED | PF_ROPEHANG | PF_ITEMHANG)))
    return;

  const teetertest_t t{mo, 24 * mo->scale, (mo->eflags & MFE_VERTICALFLIP) != 0};
  bool tested = false;
  bool drop = TouchedSectors(t, &tested);
  if (tested && !drop) drop = AroundTheFeet(t);
  drop = Polyobjects(t, drop);

  if (drop) {
    if (mo->state == &states[S_PLAY_STND] || mo->state == &states[S_PLAY_TAP1] ||
        mo->state == &states[S_PLAY_TAP2] || mo->state == &states[S_PLAY_SUPERSTAND])
      P_SetPlayerMobjState(mo, S_PLAY_TEETER1);
  } else if (Teetering(mo)) {
    P_SetPlayerMobjState(mo, S_PLAY_STND);
  }
}
