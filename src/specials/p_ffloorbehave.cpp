// Crumbling, floating and breaking 3D floors.
#include "p_ffloorbehave.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "d_netcmd.h"
#include "g_game.h"
#include "d_player.h"
#include "info.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_precip.h"
#include "p_specsearch.h"
#include "p_specalloc.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// Crumble thinker kinds: falls and stays down, or comes back.
constexpr INT32 CRUMBLE_STAYS = 3, CRUMBLE_RETURNS = 4;
// The tics a block waits after it is stepped on, and until it comes back.
constexpr INT32 CRUMBLE_WAIT = 35, CRUMBLE_AWAY = 525;
// It blinks during its last 224 tics away.
constexpr INT32 CRUMBLE_BLINK = -224;
// Marks a crumble thinker of a block that floats instead of falling.
constexpr INT32 FLOATING = 42;
// A block past this height has fallen out of the level.
constexpr fixed_t FALLOUT = 16384 * FRACUNIT;
// The long time a crumbling block's sound source stays after it fell.
constexpr INT32 CRUMBLESOUNDTICS = 3 * TICRATE;
// Tics a rock of a broken block lasts.
constexpr INT32 ROCKFUSE = 105;

// Frees the control sector's mover slots that this thinker holds, and only
// those: a crumble waiting on the floor slot outlives a bob on the ceiling.
void FreeSlots(sector_t *sec, const void *mover) {
  if (sec->floorthinker == mover) sec->floorthinker = nullptr;
  if (sec->ceilingthinker == mover) sec->ceilingthinker = nullptr;
  sec->floorspeed = sec->ceilingspeed = 0;
}

template <typename F>
void ForTagged(const line_t *line, F &&each) {
  if (!line) return;
  for (INT32 s = P_FindSectorFromTag(line->tag, -1); s >= 0; s = P_FindSectorFromTag(line->tag, s)) each(&sectors[s]);
}

// The crumbling floating 3D floors that this master line makes in sec.
template <typename F>
void ForCrumbleFloors(sector_t *sec, const line_t *master, F &&each) {
  for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_CRUMBLE) || !(rover->flags & FOF_FLOATBOB)) continue;
    if (rover->masterline != master) continue;
    each(rover);
  }
}

void RestoreAlpha(ffloor_t *rover, INT32 alpha) {
  rover->alpha = alpha;
  if (alpha == 255) rover->flags &= ~FOF_TRANSLUCENT;
}

bool Falling(const moveelevator_t *c) {
  return (c->direction == -1 && c->floordest == 0) || (c->direction == 1 && c->floordest == 1);
}

void Blink(moveelevator_t *c) {
  // At 0 the block has its alpha back and returns this tic: one more
  // toggle would leave it invisible where it rests.
  if (c->crush <= CRUMBLE_BLINK || c->crush == 0) return;
  const INT32 every = std::abs(c->crush) / 8 + 1;
  if (leveltime % static_cast<tic_t>(every) != 0) return;
  ForTagged(c->sourceline, [c](sector_t *sec) {
    ForCrumbleFloors(sec, c->sourceline, [c](ffloor_t *rover) {
      if (rover->flags & FOF_NORETURN) return;
      if (rover->alpha == c->basespeed) {
        rover->flags |= FOF_TRANSLUCENT;
        rover->alpha = 0;
      } else {
        RestoreAlpha(rover, c->basespeed);
      }
    });
  });
}

void Fall(moveelevator_t *c) {
  sector_t *sec = c->sector;
  sec->crumblephase = 3;
  if (c->wentup == FLOATING) return;
  c->speed = WrapAdd(c->speed, gravity);
  const bool down = c->direction == -1;
  const bool inlevel = down ? sec->ceilingheight >= -FALLOUT : sec->ceilingheight <= FALLOUT;
  if (inlevel) {
    const INT64 step = INT64{2} * c->speed * (down ? -1 : 1);
    T_MovePlane(sec, c->speed, FixedWrap(sec->ceilingheight + step), false, 1, c->direction);
    T_MovePlane(sec, c->speed, FixedWrap(sec->floorheight + step), false, 0, c->direction);
  }
  sec->ceilingspeed = BLOCKMOVESPEED;
  sec->floorspeed = FixedWrap(INT64{c->speed} * c->direction);
}

}  // namespace

// ---- Crumbling

INT32 EV_StartCrumble(sector_t *sec, ffloor_t *rover, boolean floating, player_t *player, fixed_t origalpha,
                      boolean crumblereturn) {
  if (sec->floorthinker || sec->crumblephase > 1) return 0;
  auto *c = P_NewSpecialThinker<moveelevator_t>(T_StartCrumble);
  sec->floorthinker = c;
  c->type = crumblereturn ? CRUMBLE_RETURNS : CRUMBLE_STAYS;
  c->sector = sec;
  c->speed = 0;
  const bool reversed = player && player->mo && (player->mo->eflags & MFE_VERTICALFLIP);
  c->direction = reversed ? 1 : -1;
  c->floordest = reversed ? 1 : 0;
  c->floorwas = sec->floorheight;
  c->ceilingwas = sec->ceilingheight;
  c->crush = CRUMBLE_WAIT;
  c->player = player;
  c->basespeed = origalpha;
  c->sourceline = rover->masterline;
  if (floating) c->wentup = FLOATING;
  sec->crumblephase = 2;

  // The sound sources go once the block has fallen: a level full of
  // crumbling blocks must not gather them.
  const fixed_t z = reversed ? sec->floorheight : sec->ceilingheight;
  ForTagged(rover->masterline, [z](sector_t *target) {
    mobj_t *source = P_SpawnMobj(target->soundorg.x, target->soundorg.y, z, MT_CRUMBLEOBJ);
    if (source) source->fuse = CRUMBLE_WAIT + CRUMBLESOUNDTICS;
  });
  return 1;
}

void T_StartCrumble(thinker_t *thinker) {
  auto *c = reinterpret_cast<moveelevator_t *>(thinker);
  sector_t *sec = c->sector;
  line_t *master = c->sourceline;
  if (c->type == CRUMBLE_STAYS && !Falling(c)) {
    sec->floorspeed = sec->ceilingspeed = 0;
    return;
  }
  if (c->crush > 0) {
    if (--c->crush > 0) {
      sec->floorspeed = sec->ceilingspeed = 0;
      return;
    }
    c->crush = -CRUMBLE_AWAY;
  } else if (c->crush < 0 && ++c->crush == 0) {
    ForTagged(master, [c](sector_t *target) {
      ForCrumbleFloors(target, c->sourceline, [c](ffloor_t *rover) { RestoreAlpha(rover, c->basespeed); });
    });
    c->direction = c->floordest == 1 ? -1 : 1;
    sec->floorspeed = sec->ceilingspeed = 0;
    return;
  }
  Blink(c);
  if (c->crush == -1 || c->crush == -2) sec->crumblephase = 4;

  if (Falling(c)) {
    Fall(c);
  } else {
    sec->crumblephase = 1;
    sec->floorheight = c->floorwas;
    sec->ceilingheight = c->ceilingwas;
    FreeSlots(sec, c);
    sec->lightsdirty = true;
    P_RemoveThinker(&c->thinker);
  }
  ForTagged(master, [](sector_t *target) {
    target->lightsdirty = true;
    P_RecalcPrecipInSector(target);
  });
}

// ---- Floating and bobbing

fixed_t P_SectorCheckWater(sector_t *sec, sector_t *sec2) {
  // A floor near the bottom of the range must not wrap to the top, or every
  // block there would float as if under water.
  fixed_t water = static_cast<fixed_t>(std::max<INT64>(INT64{sec->floorheight} - 512 * FRACUNIT, INT32_MIN));
  const INT64 centre = (INT64{sec2->floorheight} + sec2->ceilingheight) / 2;
  const INT64 halfheight = (INT64{sec2->ceilingheight} - sec2->floorheight) / 2;
  for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_SWIMMABLE)) continue;
    if (rover->flags & (FOF_BLOCKPLAYER | FOF_BLOCKOTHERS)) continue;
    if (centre < *rover->bottomheight) continue;
    if (*rover->topheight < sec->floorheight + halfheight) continue;
    water = std::max(water, *rover->topheight);
  }
  return water;
}

void T_FloatSector(thinker_t *thinker) {
  auto *fs = reinterpret_cast<levelspecial_t *>(thinker);
  sector_t *control = fs->sector;
  const INT64 centre = (INT64{control->ceilingheight} + control->floorheight) / 2;
  const INT32 s = P_FindSectorFromTag(static_cast<INT16>(fs->vars[0]), -1);
  if (s < 0) return;
  sector_t *sec = &sectors[s];
  const fixed_t water = P_SectorCheckWater(sec, control);
  if (centre == water) return;
  if (control->floorheight == sec->floorheight && centre > water) return;     // resting on the ground
  if (control->ceilingheight == sec->ceilingheight && centre < water) return;  // pressed to the ceiling
  if (control->crumblephase == 0 || control->crumblephase > 2) EV_BounceSector(control, FRACUNIT, fs->sourceline);
  P_RecalcPrecipInSector(sec);
}

INT32 EV_BounceSector(sector_t *sec, fixed_t momz, line_t *sourceline) {
  if (sec->ceilingthinker) return 0;
  auto *bob = P_NewSpecialThinker<levelspecial_t>(T_BounceBlob);
  sec->ceilingthinker = bob;
  bob->sector = sec;
  bob->vars[0] = momz / 2;
  bob->vars[1] = FRACUNIT;
  bob->vars[2] = 1;
  bob->sourceline = sourceline;
  return 1;
}

namespace {

// Ends a bob with the block set where it is.
void StopBob(levelspecial_t *bob) {
  sector_t *control = bob->sector;
  FreeSlots(control, bob);
  control->lightsdirty = true;
  P_RemoveThinker(&bob->thinker);
}

constexpr fixed_t SPLASHSPEED = 6 * FRACUNIT;

// One tic of a bob against the water of one sector showing the block;
// false when the bob has ended.
bool BobIn(levelspecial_t *bob, sector_t *sec) {
  sector_t *control = bob->sector;
  INT32 *vars = bob->vars;
  const fixed_t half = FixedWrap(std::abs(INT64{control->ceilingheight} - control->floorheight) / 2);
  sec->lightsdirty = true;
  const fixed_t water = P_SectorCheckWater(sec, control);
  const fixed_t ground = P_FloorzAtPos(sec->soundorg.x, sec->soundorg.y, control->floorheight,
                                       FixedWrap(INT64{control->ceilingheight} - control->floorheight));
  if (water > INT64{control->ceilingheight} - half && control->ceilingheight >= sec->ceilingheight) {
    control->ceilingheight = sec->ceilingheight;
    control->floorheight = FixedWrap(INT64{sec->ceilingheight} - 2 * INT64{half});
    P_RecalcPrecipInSector(sec);
    StopBob(bob);
    return false;
  }
  if (water < INT64{control->floorheight} + half && control->floorheight <= ground) {
    control->floorheight = ground;
    control->ceilingheight = FixedWrap(INT64{ground} + 2 * INT64{half});
    P_RecalcPrecipInSector(sec);
    StopBob(bob);
    return false;
  }
  vars[3] = WrapAdd(water, half);
  vars[4] = FixedWrap(INT64{water} - half);

  const fixed_t step = vars[0] / 2;
  T_MovePlane(control, step, FixedWrap(INT64{control->ceilingheight} - 70 * FRACUNIT), false, 1, -1);
  T_MovePlane(control, step, FixedWrap(INT64{control->floorheight} - 70 * FRACUNIT), false, 0, -1);
  control->floorspeed = FixedWrap(-INT64{step});
  control->ceilingspeed = BLOCKMOVESPEED;

  const bool below = control->ceilingheight < vars[3];
  if ((below && vars[2] == 0) || (control->ceilingheight > vars[3] && vars[2] == 1)) {
    vars[0] -= std::abs(INT64{vars[0]}) <= SPLASHSPEED ? vars[0] / 3 : vars[0] / 2;
    vars[2] = !vars[2];
    if (std::abs(INT64{vars[0]}) > SPLASHSPEED) {
      sec->soundorg.z = control->floorheight;
      S_StartSound(&sec->soundorg, sfx_splash);
    }
  }
  vars[0] = below ? FixedWrap(INT64{vars[0]} - vars[1]) : WrapAdd(vars[0], gravity);

  bool settled = false;
  if (std::abs(INT64{vars[0]}) <= 2 * FRACUNIT && std::abs(INT64{control->ceilingheight} - vars[3]) <= FRACUNIT / 4) {
    control->floorheight = vars[4];
    control->ceilingheight = vars[3];
    StopBob(bob);
    settled = true;
  }
  if (vars[1] > 0) vars[1]--;
  P_RecalcPrecipInSector(sec);
  return !settled;
}

}  // namespace

void T_BounceBlob(thinker_t *thinker) {
  auto *bob = reinterpret_cast<levelspecial_t *>(thinker);
  sector_t *control = bob->sector;
  const INT32 phase = control->crumblephase;
  if (phase == 1 || phase == 2 || phase == 4) {
    control->crumblephase = 1;
    FreeSlots(control, bob);
    P_RemoveThinker(&bob->thinker);
    return;
  }
  if (!bob->sourceline) return;
  const INT16 tag = bob->sourceline->tag;
  for (INT32 s = P_FindSectorFromTag(tag, -1); s >= 0; s = P_FindSectorFromTag(tag, s))
    if (!BobIn(bob, &sectors[s])) return;
}

// ---- Breaking

namespace {

// Rocks made so far in the tic counted.
INT32 rockcount = 0;
tic_t rocktic = 0;

mobjtype_t RockType(const ffloor_t *rover) {
  const sector_t *front = rover->masterline ? rover->masterline->frontsector : nullptr;
  const INT32 kind = front ? (front->special >> 8) & 15 : 0;
  if (kind >= 8) return static_cast<mobjtype_t>(MT_ROCKCRUMBLE1 + (kind - 7));
  return MT_ROCKCRUMBLE1;
}

}  // namespace

void EV_CrumbleChain(sector_t *sec, ffloor_t *rover) {
  sec->soundorg.z = sec->floorheight;
  S_StartSound(&sec->soundorg, sfx_crumbl);

  if (rocktic != leveltime) {
    rocktic = leveltime;
    rockcount = 0;
  }
  if (sec->linecount > 0) {
    // The sector's extent from the first vertex of each of its lines.
    INT64 left = sec->lines[0]->v1->x, right = left, bottom = sec->lines[0]->v1->y, top = bottom;
    for (size_t i = 1; i < sec->linecount; i++) {
      const vertex_t *v = sec->lines[i]->v1;
      left = std::min<INT64>(left, v->x), right = std::max<INT64>(right, v->x);
      bottom = std::min<INT64>(bottom, v->y), top = std::max<INT64>(top, v->y);
    }
    const mobjtype_t type = RockType(rover);
    constexpr INT64 GRID = 32 * FRACUNIT, HALFGRID = 16 * FRACUNIT;
    const INT64 ftop = *rover->topheight, fbottom = *rover->bottomheight;
    for (INT64 x = left + HALFGRID; x < right && rockcount < MAXCRUMBLEROCKS; x += GRID) {
      for (INT64 y = top - HALFGRID; y > bottom && rockcount < MAXCRUMBLEROCKS; y -= GRID) {
        const fixed_t fx = static_cast<fixed_t>(x), fy = static_cast<fixed_t>(y);
        if (R_PointInSubsector(fx, fy)->sector != sec) continue;
        for (INT64 z = ftop - HALFGRID; z > fbottom && rockcount < MAXCRUMBLEROCKS; z -= GRID) {
          mobj_t *rock = P_SpawnMobj(fx, fy, static_cast<fixed_t>(z), type);
          rockcount++;
          if (rock) rock->fuse = ROCKFUSE;
        }
      }
    }
  }
  rover->flags &= ~FOF_EXISTS;
  if (rover->controlsec >= 0 && rover->controlsec < numsectors) sectors[rover->controlsec].lightsdirty = true;
  sec->lightsdirty = true;
}
