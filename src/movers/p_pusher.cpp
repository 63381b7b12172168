// Friction and pushers.
#include "p_pusher.h"

#include <algorithm>
#include <cstdlib>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "info.h"
#include "kdf_maincfg.h"
#include "p_blockmap.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_specalloc.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"

namespace {

// How much of a pushed player's conveyor momentum lasts to the next tic.
constexpr fixed_t CONVEYORFRICTION = 0xE800;

// Bits 8 to 11 of the special hold this value, so a special of 0x0300 gives 3, for which both
// tests below are true.
INT32 Section3(const sector_t &sec) { return (sec.special >> 8) & 15; }

bool FrictionActive(const sector_t &sec) { return Section3(sec) == 1 || Section3(sec) == 3; }
bool PushActive(const sector_t &sec) { return Section3(sec) == 2 || Section3(sec) == 3; }

// The decay is applied as the push is added, so a steady push does not build up without end: with
// 0xE800 / 0x10000 = 0.90625, cmomx settles near 9.7 times x. Objects without a player have no
// conveyor momentum and are skipped.
void AddConveyor(mobj_t *mo, fixed_t x, fixed_t y) {
  player_t *player = mo->player;
  if (!player) return;
  player->cmomx = FixedMul(WrapAdd(player->cmomx, x), CONVEYORFRICTION);
  player->cmomy = FixedMul(WrapAdd(player->cmomy, y), CONVEYORFRICTION);
}

// The point pusher whose cells are being walked.
pusher_t *tmpusher = nullptr;

}  // namespace

// ---- Friction

void Add_Friction(INT32 friction, INT32 movefactor, INT32 affectee, INT32 referrer) {
  auto *f = P_NewSpecialThinker<friction_t>(T_Friction);
  f->friction = friction;
  f->movefactor = movefactor;
  f->affectee = affectee;
  f->referrer = referrer;
  // A referrer of -1 means the affected sector itself carries the special and the surface; any
  // other value is the index of the sector that supplies both.
  f->fromfof = referrer != -1;
}

// The special is read anew on each run, so changing it switches the friction on or off without
// touching the thinker.
void T_Friction(thinker_t *thinker) {
  auto *f = reinterpret_cast<friction_t *>(thinker);
  sector_t &sec = sectors[f->affectee];
  const sector_t &ref = f->fromfof ? sectors[f->referrer] : sec;
  if (!FrictionActive(ref)) return;
  // A floor inside the sector is described by its control sector, whose ceiling height is the top
  // that objects stand on.
  const fixed_t surface = f->fromfof ? ref.ceilingheight : sec.floorheight;
  for (msecnode_t *node = sec.touching_thinglist; node; node = node->sectornext) {
    mobj_t *mo = node->thing;
    if (mo->flags & (MF_NOCLIP | MF_NOGRAVITY)) continue;
    if (mo->z != mo->floorz || mo->z != surface) continue;
    // An object still at ORIG_FRICTION takes any value, even a higher one; after that only a lower
    // one replaces it. Where several friction areas overlap, the most slippery wins, and its
    // movefactor comes along so the two stay a pair.
    if (mo->friction == ORIG_FRICTION || f->friction < mo->friction) {
      mo->friction = f->friction;
      mo->movefactor = f->movefactor;
    }
  }
}

// ---- Pushers

void Add_Pusher(INT32 type, fixed_t x_mag, fixed_t y_mag, mobj_t *source, INT32 affectee, INT32 referrer,
                INT32 exclusive, INT32 slider) {
  auto *p = P_NewSpecialThinker<pusher_t>(T_Pusher);
  p->type = type;
  p->xmag = x_mag >> FRACBITS;
  p->ymag = y_mag >> FRACBITS;
  p->magnitude = P_AproxDistance(p->xmag, p->ymag);
  // Vertical pushes are scaled to fixed point once, here, while xmag and ymag stay whole numbers
  // until PushInSector multiplies them by 512. Both give the same scale: 10 becomes 5120, or
  // 10/128 of a unit per tic. The range test depends on the order of the type values.
  if (type >= p_upcurrent && type <= p_downwind) p->magnitude = FixedWrap(INT64{p->magnitude} << 9);
  if (source) {
    // For p_push the source's angle is not a direction but the radius. The position is copied
    // below, so the centre of the push stays where the source stood at this moment.
    p->radius = type != p_push ? FixedWrap(INT64{p->magnitude} * 131072) : AngleFixed(source->angle);
    P_SetTarget(&p->source, source);
    p->x = source->x;
    p->y = source->y;
    p->z = source->z;
  }
  p->affectee = affectee;
  p->referrer = referrer;
  p->fromfof = referrer != -1;
  p->exclusive = exclusive != 0;
  p->slider = slider != 0;
}

mobj_t *P_GetPushThing(UINT32 s) {
  // The index is unsigned, so a -1 passed in becomes a huge number and is turned away here too.
  if (s >= static_cast<UINT32>(numsectors)) return nullptr;
  for (mobj_t *mo = sectors[s].thinglist; mo; mo = mo->snext)
    if (mo->type == MT_PUSH || mo->type == MT_PULL) return mo;
  return nullptr;
}

// Block iterator callback: it takes its pusher from tmpusher, so it may run only while
// PushAroundPoint has that set.
boolean PIT_PushThing(mobj_t *thing) {
  pusher_t *p = tmpusher;
  if (thing->flags2 & MF2_PUSHED) return false;
  player_t *player = thing->player;
  if (player && (player->pflags & PF_ROPEHANG)) return false;
  mobj_t *source = p->source;
  const bool pushable =
      player && (!(thing->flags & (MF_NOCLIP | MF_NOGRAVITY)) || (player->pflags & PF_ZELKINMODE));
  if (pushable && source) {
    // The source's health serves as a set of option bits: 2 measures distance without height, 1
    // pushes along all three axes.
    const INT32 options = source->health;
    const fixed_t dx = FixedWrap(INT64{p->x} - thing->x), dy = FixedWrap(INT64{p->y} - thing->y);
    const fixed_t dz = FixedWrap(INT64{p->z} - thing->z);
    fixed_t dist;
    if (options & 2) {
      dist = P_AproxDistance(dx, dy);
    } else {
      if (INT64{thing->z} < INT64{p->z} - p->radius || INT64{thing->z} > INT64{p->z} + p->radius) return false;
      dist = P_AproxDistance(P_AproxDistance(dx, dy), dz);
    }
    // The push fades by one for every two units of distance. With magnitude 100 at 120 units it is
    // (100 - 60) << 8 = 10240, about 0.16 of a unit per tic; from 200 units on it is zero or less
    // and nothing is pushed.
    const INT64 speed = (INT64{p->magnitude} - (dist >> 17)) << 8;
    // An object at the very source has no direction to be pushed in; the
    // division by its distance would saturate the push.
    if (dist > 0 && speed > 0 && P_CheckSight(thing, source)) {
      const fixed_t sp = FixedWrap(speed);
      // dx, dy and dz point from the object to the source, so a positive sign pulls and a negative
      // one pushes away.
      const fixed_t sign = source->type == MT_PUSH ? -1 : 1;
      auto along = [&](fixed_t d) { return FixedWrap(INT64{FixedMul(FixedDiv(d, dist), sp)} * sign); };
      fixed_t px = 0, py = 0, pz = 0;
      if (player->pflags & PF_ZELKINMODE) {
        if (options & 1) px = along(dx);
        if (options & 2) py = along(dy);
        pz = along(dz);
      } else if (options & 1) {
        px = along(dx);
        py = along(dy);
        pz = along(dz);
      } else {
        // Without option 1 the push is purely horizontal, and its full speed goes into x and y
        // however far apart the heights are.
        angle_t angle = R_PointToAngle2(thing->x, thing->y, p->x, p->y);
        if (source->type == MT_PUSH) angle += ANGLE_180;
        px = FixedMul(sp, finecosine[angle >> ANGLETOFINESHIFT]);
        py = FixedMul(sp, finesine[angle >> ANGLETOFINESHIFT]);
      }
      thing->momx = WrapAdd(thing->momx, px);
      thing->momy = WrapAdd(thing->momy, py);
      thing->momz = WrapAdd(thing->momz, pz);
      AddConveyor(thing, px, py);
    }
  }
  if (p->exclusive) thing->flags2 |= MF2_PUSHED;
  return true;
}

namespace {

bool IsBubble(mobjtype_t type) {
  return type == MT_SMALLBUBBLE || type == MT_MEDIUMBUBBLE || type == MT_EXTRALARGEBUBBLE;
}
bool IsTumbleweed(mobjtype_t type) { return type == MT_BIGTUMBLEWEED || type == MT_LITTLETUMBLEWEED; }

bool Eligible(const mobj_t *mo) {
  if (mo->flags2 & MF2_PUSHED) return false;
  // Bubbles are the exception among objects without clipping or gravity: they still drift with the
  // push.
  if (mo->flags & (MF_NOCLIP | MF_NOGRAVITY)) return IsBubble(mo->type);
  if (!(mo->flags & MF_PUSHABLE) && mo->type != MT_PLAYER && !IsBubble(mo->type) && !IsTumbleweed(mo->type))
    return false;
  if (const player_t *player = mo->player) {
    if (player->pflags & PF_ROPEHANG) return false;
    // A player just hurt keeps the knockback for the first quarter of the flashing time: if
    // flashingtics were 40, values from 31 to 40 would be exempt while the pain state lasts.
    const tic_t flashing = player->powers[pw_flashing];
    if (mo->state == &states[mo->info->painstate] && flashing > flashingtics * 3 / 4 && flashing <= flashingtics)
      return false;
  }
  return true;
}

// Where an object is against the pushing area: in it at all, touching its
// surface, and inside it.
struct Placing {
  bool counts = false, touching = false, inside = false;
};

// With an area from 0 to 64 and an upright object 48 high, z = 10 is inside only, z = 30 is both
// inside and touching (middle 54, top 78), and z = 40 is touching only. Above 64 it no longer
// counts. Flipped objects are measured against the bottom instead. The 64-bit sums keep extreme
// heights from wrapping.
Placing PlaceInFFloor(const mobj_t *mo, const sector_t &ref) {
  const INT64 z = mo->z, top = INT64{mo->z} + mo->height, middle = INT64{mo->z} + mo->height / 2;
  Placing at;
  if (mo->eflags & MFE_VERTICALFLIP) {
    at.counts = ref.floorheight <= top && ref.ceilingheight >= middle;
    at.touching = z < ref.floorheight;
    at.inside = middle > ref.floorheight;
  } else {
    at.counts = z <= ref.ceilingheight && ref.floorheight <= middle;
    at.touching = top > ref.ceilingheight;
    at.inside = middle < ref.ceilingheight;
  }
  return at;
}

void SlidePlayer(mobj_t *mo, fixed_t xs, fixed_t ys) {
  player_t *player = mo->player;
  // The jump flag is saved first so that it outlasts P_ResetPlayer.
  const bool jumped = player->pflags & PF_JUMPED;
  P_ResetPlayer(player);
  if (jumped) player->pflags |= PF_JUMPED;
  player->pflags |= PF_SLIDING;
  P_SetMobjState(mo, static_cast<statenum_t>(mo->info->painstate));
  const angle_t angle = R_PointToAngle2(0, 0, xs, ys);
  mo->angle = angle;
  // The local view turns toward the push along the shorter arc, an
  // eighth of the way each tic.
  auto turn = [angle](angle_t &local) { local += static_cast<angle_t>(static_cast<INT32>(angle - local) / 8); };
  const INT32 num = static_cast<INT32>(player - players);
  if (num == consoleplayer) turn(localangle);
  if (splitscreen && num == secondarydisplayplayer) turn(localangle2);
}

// Pushes one object touching the sector of a wind, current or draft;
// false when the thinker must stop for this tic.
bool PushInSector(pusher_t *p, mobj_t *mo) {
  if (!Eligible(mo)) return true;
  const sector_t &sec = sectors[p->affectee];
  Placing at;
  if (p->fromfof) {
    const sector_t &ref = sectors[p->referrer];
    // The referrer is the same for every object on the list, so stopping the whole walk here skips
    // nobody who could have been pushed.
    if (!PushActive(ref)) return false;
    at = PlaceInFFloor(mo, ref);
    if (!at.counts) return true;
  } else {
    at.counts = true;
    // In a plain sector the two states exclude each other: on the floor is touching, off it is
    // inside. A current therefore moves only what rests on the floor, while wind moves both.
    at.touching = mo->z == sec.floorheight;
    at.inside = !at.touching;
    if (at.inside && p->type == p_current) return true;
  }
  bool pushed = false;
  fixed_t xs = 0, ys = 0;
  switch (p->type) {
    case p_wind:
      // Touching is tested before inside, so an object that is both gets the half-strength wind.
      if (at.touching) {
        xs = p->xmag / 2, ys = p->ymag / 2, pushed = true;
      } else if (at.inside) {
        xs = p->xmag, ys = p->ymag, pushed = true;
      }
      break;
    case p_current: xs = p->xmag, ys = p->ymag, pushed = true; break;
    case p_upcurrent: mo->momz = WrapAdd(mo->momz, p->magnitude), pushed = true; break;
    case p_downcurrent: mo->momz = FixedWrap(INT64{mo->momz} - p->magnitude), pushed = true; break;
    case p_upwind:
    case p_downwind: {
      fixed_t amount = 0;
      if (at.touching) {
        amount = p->magnitude / 2, pushed = true;
      } else if (at.inside) {
        amount = p->magnitude, pushed = true;
      }
      mo->momz = FixedWrap(INT64{mo->momz} + (p->type == p_upwind ? amount : -INT64{amount}));
      break;
    }
    default: break;
  }
  if (p->type == p_wind || p->type == p_current) {
    const fixed_t px = FixedWrap(INT64{xs} * 512), py = FixedWrap(INT64{ys} * 512);
    mo->momx = WrapAdd(mo->momx, px);
    mo->momy = WrapAdd(mo->momy, py);
    AddConveyor(mo, px, py);
    // Tumbleweeds also gain a quarter of the horizontal push as lift, which makes them hop.
    if (IsTumbleweed(mo->type)) mo->momz = WrapAdd(mo->momz, P_AproxDistance(px, py) / 4);
  }
  // Leaving before the exclusive mark keeps an object that got no push open to other pushers.
  if (!pushed) return true;
  if (p->slider && mo->player) SlidePlayer(mo, FixedWrap(INT64{xs} * 512), FixedWrap(INT64{ys} * 512));
  if (p->exclusive) mo->flags2 |= MF2_PUSHED;
  return true;
}

// The right shift rounds down, so a point just before the blockmap's origin gives -1, not 0; the
// caller clamps such indices.
INT32 BlockOf(INT64 coord, fixed_t origin) { return static_cast<INT32>((coord - origin) >> MAPBLOCKSHIFT); }

void PushAroundPoint(pusher_t *p) {
  tmpusher = p;
  // The extra 32 units bring in blocks holding objects whose centre lies slightly beyond the
  // radius. The blocks form a square, so the real limit is the distance falloff in PIT_PushThing.
  const INT64 reach = INT64{p->radius} + 32 * FRACUNIT;
  const INT32 xl = BlockOf(INT64{p->x} - reach, bmaporgx), xh = BlockOf(INT64{p->x} + reach, bmaporgx);
  const INT32 yl = BlockOf(INT64{p->y} - reach, bmaporgy), yh = BlockOf(INT64{p->y} + reach, bmaporgy);
  for (INT32 bx = std::max(xl, 0); bx <= std::min(xh, bmapwidth - 1); bx++)
    for (INT32 by = std::max(yl, 0); by <= std::min(yh, bmapheight - 1); by++) P_BlockThingsIterator(bx, by, PIT_PushThing);
  tmpusher = nullptr;
}

}  // namespace

void T_Pusher(thinker_t *thinker) {
  auto *p = reinterpret_cast<pusher_t *>(thinker);
  // The sector holding the special is tested, but the objects walked below are always those of the
  // affected sector. A point pusher uses neither list and can reach past its own sector through
  // the blockmap.
  const sector_t &area = sectors[p->fromfof ? p->referrer : p->affectee];
  if (!PushActive(area)) return;
  if (p->type == p_push) {
    PushAroundPoint(p);
    return;
  }
  for (msecnode_t *node = sectors[p->affectee].touching_thinglist; node; node = node->sectornext)
    if (!PushInSector(p, node->thing)) return;
}
