// Ceiling movers and crushers. Both kinds share one record and move the
// ceiling through T_MovePlane; crushing itself is the refit's business.
#include "p_ceiling.h"

#include "p_floor.h"
#include "p_floor_internal.h"
#include "p_specalloc.h"
#include "p_maputl.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// A mover is a thinker record tied to one sector through sec->ceilingthinker. EV_DoCeiling and
// EV_DoCrush walk the sectors that share the line's tag, skip those whose ceiling is taken, and
// set direction, speed and destination. T_MoveCeiling or T_CrushCeiling then runs the record and
// acts when T_MovePlane reports MOVE_PASTDEST: some kinds turn round, some end through EndCeiling,
// which frees the sector for another mover, and some keep going. The starting line is kept as an
// index and looked up on use, so its flags and its sectors' heights are read live.
constexpr fixed_t CEILSPEED = FRACUNIT;

fixed_t LineLength(const line_t *line) { return P_AproxDistance(line->dx, line->dy); }

// What a ceiling kind needs of its line: the kinds that read the front
// sector or side need a level line with one, the bouncing ones both sides.
bool LineServes(line_t *line, ceiling_e type) {
  // SetUpCeiling reads line->frontsector without a check, so this test has to pass before any
  // thinker is made. The first three kinds take their heights from the tagged sector's neighbours
  // and need nothing of the line but its tag.
  switch (type) {
    case raiseToHighest:
    case lowerToLowest:
    case instantRaise:
      return true;
    case bounceCeiling:
    case bounceCeilingCrush:
      return P_MoverLevelLine(line) && line->frontsector && line->backsector;
    default:
      return P_MoverLevelLine(line) && line->frontsector;
  }
}

// Writes only the height that matches the chosen direction, which is the one T_MoveCeiling will
// read. From 128 to 96 gives direction -1 and bottomheight 96; an equal height counts as upward.
void GoTo(moveceiling_t *ceiling, fixed_t dest, fixed_t from) {
  if (dest >= from) {
    ceiling->direction = 1;
    ceiling->topheight = dest;
  } else {
    ceiling->direction = -1;
    ceiling->bottomheight = dest;
  }
}

void SetUpCeiling(moveceiling_t *ceiling, line_t *line, sector_t *sec, ceiling_e type, bool firstsector) {
  // The kinds that LineServes lets through unchecked may have no front side; their offsets then
  // count as 0.
  const side_t *front = P_MoverFrontSide(line);
  const fixed_t xoffs = front ? front->textureoffset : 0;
  const fixed_t yoffs = front ? front->rowoffset : 0;
  switch (type) {
    case raiseToHighest:
      ceiling->topheight = P_FindHighestCeilingSurrounding(sec);
      ceiling->direction = 1;
      ceiling->speed = CEILSPEED;
      break;
    case lowerToLowest:
      ceiling->bottomheight = P_FindLowestCeilingSurrounding(sec);
      ceiling->direction = -1;
      ceiling->speed = 4 * CEILSPEED;
      break;
    case instantRaise:
      ceiling->topheight = P_FindHighestCeilingSurrounding(sec);
      ceiling->direction = 1;
      ceiling->speed = INSTANTSPEED;
      break;
    case moveCeilingByFrontSector:
      GoTo(ceiling, line->frontsector->ceilingheight, sec->ceilingheight);
      ceiling->speed = P_MoverSpeed(LineLength(line), 8);
      ceiling->texture = P_MoverArrivalCode(line, firstsector, line->frontsector->ceilingpic);
      break;
    case instantMoveCeilingByFrontSector:
      GoTo(ceiling, line->frontsector->ceilingheight, sec->ceilingheight);
      ceiling->speed = INSTANTSPEED;
      // The front flat goes in directly, so this kind changes the flat on arrival but has no
      // executor code to run.
      ceiling->texture = line->frontsector->ceilingpic;
      break;
    case moveCeilingByFrontTexture: {
      // Added in 64 bits and clamped, so a huge offset cannot overflow. A ceiling at 128 with an
      // offset of -32 goes down to 96.
      const fixed_t dest = P_MoverClampHeight(INT64{sec->ceilingheight} + yoffs);
      ceiling->speed = (line->flags & ML_NOCLIMB) ? INSTANTSPEED : P_MoverSpeed(xoffs, 8);
      if (yoffs > 0) {
        ceiling->direction = 1;
        ceiling->topheight = dest;
      } else {
        ceiling->direction = -1;
        ceiling->bottomheight = dest;
      }
      break;
    }
    case bounceCeiling:
    case bounceCeilingCrush:
      GoTo(ceiling, line->frontsector->ceilingheight, sec->ceilingheight);
      // The first leg heads for the front sector's ceiling, so the crushing kind starts with dx;
      // TurnBouncingCeiling picks dy for the way to the back.
      ceiling->speed = type == bounceCeiling ? P_MoverSpeed(LineLength(line), 4) : P_MoverSpeed(line->dx, 4);
      ceiling->origspeed = ceiling->speed;
      ceiling->texture = P_MoverLineIndex(line);
      // The x offset is the wait at each turn, the y offset the wait before the first move.
      ceiling->delay = P_MoverDelay(xoffs);
      ceiling->delaytimer = P_MoverDelay(yoffs);
      break;
  }
}

moveceiling_t *NewCeiling(sector_t *sec, INT32 type, line_t *line, thinkfunc_t func) {
  auto *ceiling = P_NewSpecialThinker<moveceiling_t>(func);
  // Claims the ceiling: both EV_ functions pass over a sector while this is set.
  sec->ceilingthinker = ceiling;
  ceiling->sector = sec;
  ceiling->type = type;
  ceiling->tag = static_cast<UINT16>(sec->tag);
  ceiling->sourceline = P_MoverLineIndex(line);
  // Must not be left at 0, which T_MoveCeiling would take for a flat number to set on arrival.
  ceiling->texture = -1;
  return ceiling;
}

// The record is given up here, so callers return at once and touch neither it nor the sector's
// speed afterwards.
void EndCeiling(moveceiling_t *ceiling) {
  ceiling->sector->ceilingthinker = nullptr;
  ceiling->sector->ceilingspeed = 0;
  P_RemoveThinker(&ceiling->thinker);
}

// The bouncing ceilings turn round at either end: to the front sector's
// ceiling unless they are there, else to the back sector's.
void TurnBouncingCeiling(moveceiling_t *ceiling, const line_t *line) {
  // The end just reached is told by the stored destination. With the front at 128 and the back at
  // 64, arriving at 128 makes tofront false, so the next leg goes down to 64.
  const fixed_t current = ceiling->direction == 1 ? ceiling->topheight : ceiling->bottomheight;
  const bool tofront = current != line->frontsector->ceilingheight;
  const fixed_t dest = tofront ? line->frontsector->ceilingheight : line->backsector->ceilingheight;
  if (dest < ceiling->sector->ceilingheight) {
    ceiling->direction = -1;
    ceiling->bottomheight = dest;
  } else {
    ceiling->direction = 1;
    ceiling->topheight = dest;
  }
  if (ceiling->type == bounceCeilingCrush) {
    ceiling->speed = P_MoverSpeed(tofront ? line->dx : line->dy, 4);
    ceiling->origspeed = ceiling->speed;
  }
  ceiling->delaytimer = ceiling->delay;
}

}  // namespace

INT32 EV_DoCeiling(line_t *line, ceiling_e type) {
  if (!line || !LineServes(line, type)) return 0;
  INT32 rtn = 0;
  bool firstsector = true;
  for (INT32 secnum = P_FindSectorFromLineTag(line, -1); secnum >= 0;
       secnum = P_FindSectorFromLineTag(line, secnum)) {
    sector_t *sec = &sectors[secnum];
    // T_MoveCeiling does not release lowerToLowest and instantRaise on arrival, so their sectors
    // go on being skipped here.
    if (sec->ceilingthinker) continue;
    rtn = 1;
    moveceiling_t *ceiling = NewCeiling(sec, type, line, T_MoveCeiling);
    ceiling->crush = false;
    SetUpCeiling(ceiling, line, sec, type, firstsector);
    // Cleared only once a mover has been made; sectors skipped above do not use up the first
    // place.
    firstsector = false;
  }
  return rtn;
}

void T_MoveCeiling(thinker_t *thinker) {
  auto *ceiling = reinterpret_cast<moveceiling_t *>(thinker);
  sector_t *sec = ceiling->sector;
  if (ceiling->delaytimer) {
    ceiling->delaytimer--;
    return;
  }

  // A stopped ceiling moves nowhere and arrives nowhere.
  result_e res = MOVE_OK;
  if (ceiling->direction == -1)
    res = T_MovePlane(sec, ceiling->speed, ceiling->bottomheight, ceiling->crush, 1, -1);
  else if (ceiling->direction == 1)
    res = T_MovePlane(sec, ceiling->speed, ceiling->topheight, false, 1, 1);

  const line_t *source = P_MoverLineAt(ceiling->sourceline);
  if (ceiling->type == bounceCeiling && source && source->frontsector && source->backsector) {
    // Runs after the move, so the eased speed takes effect on the next call.
    const fixed_t d = P_MoverNearer(sec->ceilingheight, source->frontsector->ceilingheight,
                                    source->backsector->ceilingheight);
    ceiling->speed = P_MoverEasedSpeed(d, ceiling->origspeed);
  }

  if (res == MOVE_PASTDEST) {
    switch (ceiling->type) {
      case raiseToHighest:
      case moveCeilingByFrontTexture:
        EndCeiling(ceiling);
        return;
      case moveCeilingByFrontSector:
      case instantMoveCeilingByFrontSector:
        // The executor code sits in the same field as the flat, as a number below -1, so the flat
        // test that follows ignores it.
        if (ceiling->type == moveCeilingByFrontSector) P_MoverRunArrivalExecutor(ceiling->texture);
        if (ceiling->texture >= 0) sec->ceilingpic = ceiling->texture;
        EndCeiling(ceiling);
        return;
      case bounceCeiling:
      case bounceCeilingCrush:
        if (!source || !source->frontsector || !source->backsector) {
          EndCeiling(ceiling);
          return;
        }
        TurnBouncingCeiling(ceiling, source);
        break;
      default:
        // The others keep the ceiling for the rest of the level, trying
        // the same move every tic.
        break;
    }
  }
  sec->ceilingspeed = FixedWrap(INT64{ceiling->speed} * ceiling->direction);
}

// ---- Crushers.

namespace {

bool LineHasEffect4(INT32 index) {
  const line_t *line = P_MoverLineAt(index);
  return line && (line->flags & ML_EFFECT4);
}

// With a basespeed of 4 units the crusher falls at 8 and rises at 2; ML_EFFECT4 on the line makes
// both 4.
fixed_t DownSpeed(const moveceiling_t *c) {
  return LineHasEffect4(c->sourceline) ? c->basespeed : P_MoverClampHeight(2 * INT64{c->basespeed});
}
fixed_t UpSpeed(const moveceiling_t *c) {
  return LineHasEffect4(c->sourceline) ? c->basespeed : c->basespeed / 2;
}

}  // namespace

INT32 EV_DoCrush(line_t *line, ceiling_e type) {
  // A crusher's pace comes from its line's length: it needs a level line.
  if (!P_MoverLevelLine(line) || !line->v1 || !line->v2) return 0;
  INT32 rtn = 0;
  for (INT32 secnum = P_FindSectorFromLineTag(line, -1); secnum >= 0;
       secnum = P_FindSectorFromLineTag(line, secnum)) {
    sector_t *sec = &sectors[secnum];
    if (sec->ceilingthinker) continue;
    rtn = 1;
    moveceiling_t *crusher = NewCeiling(sec, type, line, T_CrushCeiling);
    crusher->crush = true;
    if (line->flags & ML_EFFECT4)
      crusher->basespeed = P_MoverSpeed(line->dx, 4);
    else
      crusher->basespeed = R_PointToDist2(line->v2->x, line->v2->y, line->v1->x, line->v1->y) / 16;

    const INT64 floor = sec->floorheight;
    switch (type) {
      case crushAndRaise:
      case crushCeilOnce:
        crusher->direction = -1;
        crusher->topheight = sec->ceilingheight;
        // Stops one unit above the floor instead of closing the sector.
        crusher->bottomheight = P_MoverClampHeight(floor + FRACUNIT);
        break;
      case raiseAndCrush:
        crusher->direction = 1;
        crusher->topheight = P_FindHighestCeilingSurrounding(sec);
        crusher->bottomheight = P_MoverClampHeight(floor + FRACUNIT);
        break;
      case crushBothOnce:
        crusher->direction = -1;
        crusher->topheight = sec->ceilingheight;
        // Halfway between the planes: floor 0 and ceiling 128 meet at 64.
        crusher->bottomheight = P_MoverClampHeight(floor + (INT64{sec->ceilingheight} - floor) / 2);
        break;
    }
    // A crusher that starts upward makes its first rise at the full basespeed; later rises use
    // UpSpeed.
    crusher->speed = crusher->direction == 1 ? crusher->basespeed : DownSpeed(crusher);
  }
  return rtn;
}

void T_CrushCeiling(thinker_t *thinker) {
  auto *crusher = reinterpret_cast<moveceiling_t *>(thinker);
  sector_t *sec = crusher->sector;

  if (crusher->direction == -1) {
    // The floor rises to the meeting height first and its result is dropped; the ceiling's result
    // alone decides the turn.
    if (crusher->type == crushBothOnce)
      T_MovePlane(sec, crusher->speed, crusher->bottomheight, crusher->crush, 0, 1);
    const result_e res = T_MovePlane(sec, crusher->speed, crusher->bottomheight, crusher->crush, 1, -1);
    // Only arrival turns the crusher. When something blocks it, direction and speed stay as they
    // are and it pushes again on the next call.
    if (res == MOVE_PASTDEST) {
      sec->soundorigin.z = sec->floorheight;
      S_StartSound(&sec->soundorigin, sfx_pstop);
      crusher->speed = UpSpeed(crusher);
      crusher->direction = 1;
    }
  } else if (crusher->direction == 1) {
    if (crusher->type == crushBothOnce) {
      // Back down to where the floor started: bottom - (top - bottom).
      const fixed_t floordest = P_MoverClampHeight(2 * INT64{crusher->bottomheight} - crusher->topheight);
      T_MovePlane(sec, crusher->speed, floordest, false, 0, -1);
    }
    const result_e res = T_MovePlane(sec, crusher->speed, crusher->topheight, false, 1, 1);
    if (res == MOVE_PASTDEST) {
      crusher->direction = -1;
      crusher->speed = DownSpeed(crusher);
      if (crusher->type == crushCeilOnce || crusher->type == crushBothOnce) {
        // EndCeiling clears only the ceiling's speed, so the floor's has to be cleared here.
        if (crusher->type == crushBothOnce) sec->floorspeed = 0;
        EndCeiling(crusher);
        return;
      }
    }
  }

  // The floor mirrors the ceiling, hence the opposite sign.
  if (crusher->type == crushBothOnce)
    sec->floorspeed = FixedWrap(-INT64{crusher->direction} * crusher->speed);
  sec->ceilingspeed = FixedWrap(INT64{crusher->speed} * crusher->direction);
}
