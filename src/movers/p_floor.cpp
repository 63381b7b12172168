// Plane movement and floor movers. Every plane of the level moves through
// T_MovePlane, which steps it, asks the map code whether every object still
// fits and takes the step back when one does not.
#include "p_floor.h"

#include <algorithm>
#include <cstdlib>

#include "p_floor_internal.h"
#include "p_specalloc.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_lineexec.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"
#include "z_zone.h"

// ---- What the movers share.

line_t *P_MoverLevelLine(line_t *line) {
  if (!line || !lines || line < lines || line >= lines + numlines) return nullptr;
  return line;
}

INT32 P_MoverLineIndex(const line_t *line) {
  if (!line || !lines || line < lines || line >= lines + numlines) return -1;
  return static_cast<INT32>(line - lines);
}

line_t *P_MoverLineAt(INT32 index) { return index >= 0 && index < numlines ? &lines[index] : nullptr; }

side_t *P_MoverFrontSide(line_t *line) {
  if (!P_MoverLevelLine(line)) return nullptr;
  const UINT16 s = line->sidenum[0];
  return s != NO_SIDEDEF && s < numsides ? &sides[s] : nullptr;
}

fixed_t P_MoverSpeed(fixed_t length, INT32 divisor) {
  const fixed_t magnitude = length == INT32_MIN ? INT32_MAX : std::abs(length);
  return FixedDiv(magnitude, divisor * FRACUNIT);
}

INT32 P_MoverDelay(fixed_t offset) {
  const INT32 whole = offset >> FRACBITS;
  return whole == INT32_MIN ? INT32_MAX : std::abs(whole);
}

fixed_t P_MoverEasedSpeed(fixed_t distance, fixed_t basespeed) {
  const fixed_t factor = P_MoverClampHeight(INT64{FixedDiv(distance, 25 * FRACUNIT)} + FRACUNIT / 4);
  return FixedMul(factor, basespeed / 2);
}

fixed_t P_MoverClampHeight(INT64 height) {
  return static_cast<fixed_t>(std::clamp<INT64>(height, INT32_MIN, INT32_MAX));
}

fixed_t P_MoverNearer(fixed_t a, fixed_t b, fixed_t c) {
  const INT64 db = std::abs(INT64{a} - b), dc = std::abs(INT64{a} - c);
  return P_MoverClampHeight(std::min(db, dc));
}

INT32 P_MoverArrivalCode(line_t *line, boolean firstsector, INT32 flat) {
  const side_t *front = P_MoverFrontSide(line);
  if ((line->flags & ML_BLOCKMONSTERS) && firstsector && front && front->textureoffset > 0)
    return (front->textureoffset >> FRACBITS) - 32769;
  if (line->flags & ML_NOCLIMB) return flat;
  return -1;
}

void P_MoverRunArrivalExecutor(INT32 code) {
  if (code < -1) P_LinedefExecute(static_cast<INT16>(code - 32767), nullptr, nullptr);
}

// ---- Moving one plane one step.

namespace {

// An object hangs from the ceiling when it spawns there and is not flipped,
// or is flipped and does not.
bool Hangs(const mobj_t *mo) {
  return ((mo->flags & MF_SPAWNCEILING) != 0) != ((mo->eflags & MFE_VERTICALFLIP) != 0);
}

bool RidesPlanes(const mobj_t *mo) {
  if (mo->momx || mo->momy || mo->momz) return false;
  return mo->type == MT_GOOP || mo->type == MT_SPINFIRE || mo->type == MT_SPIKE;
}

// Goop, fire and spikes resting on a plane that moved are put back on it;
// the objects that physics carries find their planes themselves.
void ReattachScenery(sector_t *visited, bool viacontrol, bool quicksand) {
  for (mobj_t *mo = visited->thinglist; mo; mo = mo->snext) {
    const bool hangs = Hangs(mo);
    bool candidate;
    if (quicksand)
      candidate = mo->z > visited->floorheight && mo->z < visited->ceilingheight;
    else if (hangs)
      candidate = INT64{mo->z} + mo->height != (viacontrol ? visited->floorheight : visited->ceilingheight);
    else
      candidate = mo->z != (viacontrol ? visited->ceilingheight : visited->floorheight);
    if (!candidate || !RidesPlanes(mo)) continue;

    const sector_t *own = mo->subsector ? mo->subsector->sector : visited;
    if (!hangs) {
      if (viacontrol && !quicksand) {
        mo->z = mo->floorz;
      } else {
        mo->floorz = own->floorheight;
        mo->z = mo->floorz;
      }
    } else if (viacontrol && !quicksand) {
      mo->z = mo->ceilingz - mo->height;
    } else {
      mo->ceilingz = own->ceilingheight;
      mo->z = mo->ceilingz - mo->height;
    }
  }
}

void ReattachAfterMove(sector_t *sector) {
  if (!sector->tagline) {
    ReattachScenery(sector, false, false);
    return;
  }
  for (INT32 s = P_FindSectorFromLineTag(sector->tagline, -1); s >= 0;
       s = P_FindSectorFromLineTag(sector->tagline, s)) {
    sector_t *visited = &sectors[s];
    bool quicksand = false;
    for (const ffloor_t *rover = visited->ffloors; rover; rover = rover->next)
      quicksand = quicksand || (rover->flags & FOF_QUICKSAND);
    ReattachScenery(visited, true, quicksand);
  }
}

// A 3D-floor control sector: its planes carry the objects standing on the
// 3D floor in every sector it is shown in.
bool HasAttachments(const sector_t *sector) { return sector->numattached > 0; }

// Sets the plane, refits the objects and, when one did not fit and the
// move may not squash it, puts the plane back. True when it was put back.
bool StepPlane(sector_t *sector, fixed_t *plane, fixed_t to, boolean crush, bool undoonnofit) {
  const fixed_t last = *plane;
  *plane = to;
  if (P_CheckSector(sector, crush) && undoonnofit) {
    *plane = last;
    P_CheckSector(sector, crush);
    return true;
  }
  return false;
}

}  // namespace

result_e T_MovePlane(sector_t *sector, fixed_t speed, fixed_t dest, boolean crush, INT32 floorOrCeiling,
                     INT32 direction) {
  sector->lightsdirty = true;
  const bool attached = HasAttachments(sector);

  // The heights are compared in 64 bits: an instant mover's step added to
  // a height, or a destination far from it, would overflow 32.
  if (floorOrCeiling == 0) {
    fixed_t *floor = &sector->floorheight;
    if (direction == -1) {
      // A floor going down never squashes anything in an ordinary sector.
      if (INT64{*floor} - speed < dest) {
        StepPlane(sector, floor, dest, crush, attached);
        return MOVE_PASTDEST;
      }
      if (StepPlane(sector, floor, *floor - speed, crush, attached)) return MOVE_CRUSHED;
    } else if (direction == 1) {
      dest = std::min(dest, sector->ceilingheight);
      if (INT64{*floor} + speed > dest) {
        StepPlane(sector, floor, dest, crush, true);
        return MOVE_PASTDEST;
      }
      if (StepPlane(sector, floor, *floor + speed, crush, true)) return MOVE_CRUSHED;
    }
  } else if (floorOrCeiling == 1) {
    fixed_t *ceiling = &sector->ceilingheight;
    if (direction == -1) {
      dest = std::max(dest, sector->floorheight);
      if (INT64{*ceiling} - speed < dest) {
        StepPlane(sector, ceiling, dest, crush, true);
        return MOVE_PASTDEST;
      }
      if (StepPlane(sector, ceiling, *ceiling - speed, crush, true)) return MOVE_CRUSHED;
    } else if (direction == 1) {
      if (INT64{*ceiling} + speed > dest) {
        StepPlane(sector, ceiling, dest, crush, attached);
        return MOVE_PASTDEST;
      }
      if (StepPlane(sector, ceiling, *ceiling + speed, crush, attached)) return MOVE_CRUSHED;
    }
  }

  ReattachAfterMove(sector);
  return MOVE_OK;
}

// ---- Floor movers.

namespace {

constexpr fixed_t FLOORSPEED = 4 * FRACUNIT;

INT32 DirectionTo(fixed_t dest, fixed_t from) { return dest >= from ? 1 : -1; }

// The line's length (an approximation, as the movers have always used).
fixed_t LineLength(const line_t *line) { return P_AproxDistance(line->dx, line->dy); }

// What a floor kind needs of its line: the movers that read the front
// sector or side need a level line with one, the bouncing ones both sides.
bool LineServes(line_t *line, floor_e type) {
  switch (type) {
    case raiseFloorToNearestFast:
    case instantLowerFloor:
      return true;
    case bounceFloor:
    case bounceFloorCrush:
      return P_MoverLevelLine(line) && line->frontsector && line->backsector;
    default:
      return P_MoverLevelLine(line) && line->frontsector;
  }
}

void SetUpFloor(movefloor_t *floor, line_t *line, sector_t *sec, floor_e type, bool firstsector) {
  const side_t *front = P_MoverFrontSide(line);
  const fixed_t xoffs = front ? front->textureoffset : 0;
  const fixed_t yoffs = front ? front->rowoffset : 0;
  switch (type) {
    case raiseFloorToNearestFast:
      // Down toward a higher floor: the first step puts it there.
      floor->direction = -1;
      floor->speed = FLOORSPEED;
      floor->destheight = P_FindNextHighestFloor(sec, sec->floorheight);
      break;
    case instantLowerFloor:
      floor->direction = -1;
      floor->speed = INSTANTSPEED;
      floor->destheight = P_FindLowestFloorSurrounding(sec);
      break;
    case moveFloorByFrontSector:
      floor->destheight = line->frontsector->floorheight;
      floor->direction = DirectionTo(floor->destheight, sec->floorheight);
      floor->speed = P_MoverSpeed(LineLength(line), 8);
      floor->texture = P_MoverArrivalCode(line, firstsector, line->frontsector->floorpic);
      break;
    case instantMoveFloorByFrontSector:
      floor->destheight = line->frontsector->floorheight;
      floor->direction = DirectionTo(floor->destheight, sec->floorheight);
      floor->speed = INSTANTSPEED;
      floor->texture = (line->flags & ML_NOCLIMB) ? -1 : line->frontsector->floorpic;
      break;
    case moveFloorByFrontTexture:
      floor->speed = (line->flags & ML_NOCLIMB) ? INSTANTSPEED : P_MoverSpeed(xoffs, 8);
      floor->destheight = P_MoverClampHeight(INT64{sec->floorheight} + yoffs);
      floor->direction = floor->destheight > sec->floorheight ? 1 : -1;
      break;
    case bounceFloor:
    case bounceFloorCrush:
    case crushFloorOnce:
      floor->destheight = type == crushFloorOnce ? line->frontsector->ceilingheight : line->frontsector->floorheight;
      floor->direction = DirectionTo(floor->destheight, sec->floorheight);
      floor->speed = type == bounceFloor ? P_MoverSpeed(LineLength(line), 4) : P_MoverSpeed(line->dx, 4);
      floor->basespeed = floor->speed;
      floor->delay = P_MoverDelay(xoffs);
      floor->delaytimer = P_MoverDelay(yoffs);
      floor->texture = P_MoverLineIndex(line);
      break;
  }
}

void EndFloor(movefloor_t *floor) {
  floor->sector->floorthinker = nullptr;
  floor->sector->floorspeed = 0;
  P_RemoveThinker(&floor->thinker);
}

// The bouncing floors turn round at either end: to the front sector's
// floor unless they are there, else to the back sector's.
void TurnBouncingFloor(movefloor_t *floor, const line_t *line) {
  sector_t *sec = floor->sector;
  const bool tofront = floor->destheight != line->frontsector->floorheight;
  floor->destheight = tofront ? line->frontsector->floorheight : line->backsector->floorheight;
  floor->direction = DirectionTo(floor->destheight, sec->floorheight);
  if (floor->type == bounceFloorCrush) {
    floor->speed = P_MoverSpeed(tofront ? line->dx : line->dy, 4);
    floor->basespeed = floor->speed;
  }
  sec->floorspeed = FixedWrap(INT64{floor->speed} * floor->direction);
  floor->delaytimer = floor->delay;
}

}  // namespace

INT32 EV_DoFloor(line_t *line, floor_e floortype) {
  if (!line || !LineServes(line, floortype)) return 0;
  INT32 rtn = 0;
  bool firstsector = true;
  for (INT32 secnum = P_FindSectorFromLineTag(line, -1); secnum >= 0;
       secnum = P_FindSectorFromLineTag(line, secnum)) {
    sector_t *sec = &sectors[secnum];
    if (sec->floorthinker) continue;
    rtn = 1;
    auto *floor = P_NewSpecialThinker<movefloor_t>(T_MoveFloor);
    sec->floorthinker = floor;
    floor->type = floortype;
    floor->crush = false;
    floor->sector = sec;
    SetUpFloor(floor, line, sec, floortype, firstsector);
    firstsector = false;
  }
  return rtn;
}

void T_MoveFloor(thinker_t *thinker) {
  auto *floor = reinterpret_cast<movefloor_t *>(thinker);
  sector_t *sec = floor->sector;
  if (floor->delaytimer) {
    floor->delaytimer--;
    return;
  }

  const result_e res = T_MovePlane(sec, floor->speed, floor->destheight, floor->crush, 0, floor->direction);

  const line_t *source = P_MoverLineAt(floor->texture);
  if (floor->type == bounceFloor && source && source->frontsector && source->backsector) {
    const fixed_t d = P_MoverNearer(sec->floorheight, source->frontsector->floorheight,
                                    source->backsector->floorheight);
    floor->speed = P_MoverEasedSpeed(d, floor->basespeed);
  }

  if (res != MOVE_PASTDEST) {
    sec->floorspeed = FixedWrap(INT64{floor->speed} * floor->direction);
    P_RecalcPrecipInSector(sec);
    return;
  }

  switch (floor->type) {
    case moveFloorByFrontSector:
      P_MoverRunArrivalExecutor(floor->texture);
      if (floor->texture >= 0) sec->floorpic = floor->texture;
      EndFloor(floor);
      break;
    case instantMoveFloorByFrontSector:
      if (floor->texture >= 0) sec->floorpic = floor->texture;
      EndFloor(floor);
      break;
    case bounceFloor:
    case bounceFloorCrush:
      if (source && source->frontsector && source->backsector)
        TurnBouncingFloor(floor, source);
      else
        EndFloor(floor);
      break;
    case crushFloorOnce:
      if (floor->direction == 1 && source && source->frontsector) {
        floor->direction = -1;
        floor->destheight = source->frontsector->floorheight;
        sec->soundorigin.z = sec->floorheight;
        S_StartSound(&sec->soundorigin, sfx_pstop);
      } else {
        EndFloor(floor);
      }
      break;
    default:
      EndFloor(floor);
      break;
  }
  P_RecalcPrecipInSector(sec);
}

// ---- The endlessly falling block.

INT32 EV_DoContinuousFall(sector_t *sec, sector_t *backsector, fixed_t spd, boolean backwards) {
  // It holds both of the sector's mover slots, as a restored game links
  // them: a client that joins refuses exactly the movers the server does.
  if (!sec || sec->floorthinker || sec->ceilingthinker) return 0;
  auto *faller = P_NewSpecialThinker<levelspecial_t>(T_ContinuousFalling);
  sec->floorthinker = faller;
  sec->ceilingthinker = faller;
  faller->sector = sec;
  faller->vars[0] = spd;
  faller->vars[2] = sec->floorheight;
  faller->vars[3] = sec->ceilingheight;
  const sector_t *reference = backsector ? backsector : sec;
  faller->vars[1] = backwards ? 1 : -1;
  faller->vars[4] = faller->vars[5] = backwards ? reference->ceilingheight : reference->floorheight;
  return 1;
}

void T_ContinuousFalling(thinker_t *thinker) {
  auto *faller = reinterpret_cast<levelspecial_t *>(thinker);
  sector_t *sec = faller->sector;
  const INT64 step = INT64{faller->vars[0]} * faller->vars[1];
  sec->ceilingheight = P_MoverClampHeight(sec->ceilingheight + step);
  sec->floorheight = P_MoverClampHeight(sec->floorheight + step);
  P_CheckSector(sec, false);

  const bool restart = faller->vars[1] < 0 ? sec->ceilingheight <= faller->vars[5] : sec->floorheight >= faller->vars[4];
  if (restart) {
    sec->ceilingheight = faller->vars[3];
    sec->floorheight = faller->vars[2];
  }
  sec->floorspeed = P_MoverClampHeight(step);
  sec->ceilingspeed = BLOCKMOVESPEED;
  sec->lightsdirty = true;
}
