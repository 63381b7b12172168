// Scrollers. Offsets and momenta add with wrap-around: a texture scrolls
// for hours, and its offset runs round rather than overflowing.
#include "p_scroll.h"

#include "d_player.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_specalloc.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

// How much of a pushed player's conveyor momentum lasts to the next tic.
constexpr fixed_t CARRYFRICTION = 0xE800;

// Specials 100 to 299 mark a line that makes a 3D floor; 300 is already outside.
bool IsFFloorLine(const line_t *line) { return line->special >= 100 && line->special < 300; }

// Adds the push to the object's momentum. A player also keeps a damped conveyor share: from rest,
// a push of 1 unit leaves 0.90625 (0xE800 / 0x10000) in cmomx. A push of zero clears that share.
void Carry(mobj_t *mo, fixed_t dx, fixed_t dy, boolean exclusive) {
  mo->momx = WrapAdd(mo->momx, dx);
  mo->momy = WrapAdd(mo->momy, dy);
  if (player_t *player = mo->player) {
    if (dx || dy) {
      player->cmomx = FixedMul(WrapAdd(player->cmomx, dx), CARRYFRICTION);
      player->cmomy = FixedMul(WrapAdd(player->cmomy, dy), CARRYFRICTION);
    } else {
      player->cmomx = player->cmomy = 0;
    }
  }
  // From here on Carriable turns the object down, so no later scroller adds to this push while the
  // flag is set.
  if (exclusive) mo->flags2 |= MF2_PUSHED;
}

bool Carriable(const mobj_t *mo) {
  return !(mo->flags2 & MF2_PUSHED) && !(mo->flags & (MF_NOCLIP | MF_NOGRAVITY));
}

// Carries what rests on the control sector's plane at height h: through its
// 3D floors in the sectors they stand in, or, when it makes none, in the
// control sector itself.
void CarryObjects(const scroll_t *s, fixed_t dx, fixed_t dy) {
  sector_t *control = &sectors[s->affectee];
  const bool floor = s->type == sc_carry;
  const fixed_t h = floor ? control->floorheight : control->ceilingheight;
  bool hasffloors = false;
  for (size_t i = 0; i < control->linecount; i++) {
    line_t *line = control->lines[i];
    if (!IsFFloorLine(line)) continue;
    hasffloors = true;
    // The search starts at -1 and resumes from the last sector found; a negative result ends it.
    for (INT32 t = P_FindSectorFromLineTag(line, -1); t >= 0; t = P_FindSectorFromLineTag(line, t)) {
      for (msecnode_t *node = sectors[t].touching_thinglist; node; node = node->sectornext) {
        mobj_t *mo = node->thing;
        if (!Carriable(mo)) continue;
        // The control floor is the 3D floor's underside, so there the object's top must meet it;
        // the control ceiling is its upper side, where the feet must. Only an exact match counts
        // as contact.
        if (floor ? WrapAdd(mo->z, mo->height) == h : mo->z == h) Carry(mo, dx, dy, s->exclusive);
      }
    }
  }
  if (hasffloors) return;
  for (msecnode_t *node = control->touching_thinglist; node; node = node->sectornext) {
    mobj_t *mo = node->thing;
    if (!Carriable(mo)) continue;
    if (floor ? mo->z <= h : mo->z >= h) Carry(mo, dx, dy, s->exclusive);
  }
}

}  // namespace

void Add_Scroller(INT32 type, fixed_t dx, fixed_t dy, INT32 control, INT32 affectee, INT32 accel, INT32 exclusive) {
  auto *s = P_NewSpecialThinker<scroll_t>(T_Scroll);
  s->type = type;
  s->dx = dx;
  s->dy = dy;
  s->accelerate = accel != 0;
  s->exclusive = exclusive != 0;
  s->control = control;
  // Seeded with the present height, so the first tic measures only movement since creation.
  if (control != -1) s->lastheight = WrapAdd(sectors[control].floorheight, sectors[control].ceilingheight);
  s->affectee = affectee;
}

void T_Scroll(thinker_t *thinker) {
  auto *s = reinterpret_cast<scroll_t *>(thinker);
  fixed_t dx = s->dx, dy = s->dy;
  if (s->control != -1) {
    const sector_t &control = sectors[s->control];
    const fixed_t height = WrapAdd(control.floorheight, control.ceilingheight);
    // One sum covers both planes, so a floor rising 4 while the ceiling drops 4 gives no change.
    const fixed_t delta = FixedWrap(INT64{height} - s->lastheight);
    s->lastheight = height;
    // A speed of 0.5 with a plane raised 2 units scrolls by 1; a still control sector gives 0.
    dx = FixedMul(dx, delta);
    dy = FixedMul(dy, delta);
  }
  // The sum outlives the control's movement: scrolling goes on at the speed reached until an
  // opposite move takes it away.
  if (s->accelerate) {
    dx = s->accdx = WrapAdd(s->accdx, dx);
    dy = s->accdy = WrapAdd(s->accdy, dy);
  }
  // Carriers go on even at zero, because Carry must then clear the players' conveyor momentum.
  if (!dx && !dy && s->type <= sc_ceiling) return;
  switch (s->type) {
    case sc_side: {
      side_t &side = sides[s->affectee];
      side.textureoffset = WrapAdd(side.textureoffset, dx);
      side.rowoffset = WrapAdd(side.rowoffset, dy);
      break;
    }
    case sc_floor: {
      sector_t &sec = sectors[s->affectee];
      sec.floorxoffs = WrapAdd(sec.floorxoffs, dx);
      sec.flooryoffs = WrapAdd(sec.flooryoffs, dy);
      break;
    }
    case sc_ceiling: {
      sector_t &sec = sectors[s->affectee];
      sec.ceilingxoffs = WrapAdd(sec.ceilingxoffs, dx);
      sec.ceilingyoffs = WrapAdd(sec.ceilingyoffs, dy);
      break;
    }
    case sc_carry:
    case sc_carry_ceiling: CarryObjects(s, dx, dy); break;
    default: break;
  }
}
