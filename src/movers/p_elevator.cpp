// Elevators and rising platforms. Both move their planes through
// T_MovePlane; the whole block moves, so they write the block marker into
// ceilingspeed for the climbing code.
#include "p_elevator.h"

#include <algorithm>

#include "d_player.h"
#include "p_floor.h"
#include "p_floor_internal.h"
#include "p_specalloc.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

// Two kinds of thinker shift a sector's floor and ceiling together, keeping the gap between them.
// EV_DoElevator claims both planes of each free tagged sector, and T_MoveElevator carries them to
// the next stop, then lets go or, for the bouncing kind, picks a new leg through TurnBounce.
// P_AddOldAirbob makes a platform that lasts: T_RaiseSector asks StoodOn on each call whether a
// player is on it and heads for the raised or lowered position. The platform does not claim the
// sector's planes, so it gives way while another mover holds the ceiling.
constexpr fixed_t ELEVATORSPEED = FRACUNIT;
// The bouncing kind's cruising speed when the line gives none.
constexpr fixed_t BOUNCECRUISE = 3 * FRACUNIT;

// SetUpElevator and TurnBounce add this gap to floordest to get ceilingdest, so both planes travel
// the same distance.
fixed_t HeightOf(const sector_t *sec) {
  return P_MoverClampHeight(INT64{sec->ceilingheight} - sec->floorheight);
}

void SetUpElevator(moveelevator_t *elevator, line_t *line, sector_t *sec, elevator_e type, boolean customspeed) {
  switch (type) {
    case elevateUp:
      elevator->direction = 1;
      elevator->speed = ELEVATORSPEED;
      elevator->floordest = P_FindNextHighestFloor(sec, sec->floorheight);
      break;
    case elevateDown:
      elevator->direction = -1;
      elevator->speed = 2 * ELEVATORSPEED;
      elevator->floordest = P_FindNextLowestFloor(sec, sec->floorheight);
      break;
    case elevateBounce: {
      const side_t *front = P_MoverFrontSide(line);
      // basespeed is the cap EaseBounce works with: the line's length sets it, or it is 2 units.
      // BOUNCECRUISE comes in only when basespeed is 0.
      if (customspeed) {
        elevator->speed = P_MoverSpeed(P_AproxDistance(line->dx, line->dy), 4);
        elevator->basespeed = elevator->speed;
      } else {
        elevator->speed = elevator->basespeed = 2 * ELEVATORSPEED;
      }
      if (line->flags & ML_NOCLIMB) {
        elevator->direction = -1;
        elevator->floordest = P_FindNextLowestFloor(sec, sec->floorheight);
        elevator->wentdown = 0;
      } else {
        elevator->direction = 1;
        elevator->floordest = P_FindNextHighestFloor(sec, sec->floorheight);
        elevator->wentdown = 1;
      }
      // The starting heights are the near end of the first leg; EaseBounce measures from them as
      // well as from the destination.
      elevator->floorwas = sec->floorheight;
      elevator->ceilingwas = sec->ceilingheight;
      // The x offset is the wait after each turn, the y offset the wait before the first leg.
      // Without a front side both are 0.
      elevator->delay = front ? P_MoverDelay(front->textureoffset) : 0;
      elevator->delaytimer = front ? P_MoverDelay(front->rowoffset) : 0;
      break;
    }
    case elevateHighest:
      elevator->direction = 1;
      elevator->speed = ELEVATORSPEED;
      elevator->floordest = P_FindHighestFloorSurrounding(sec);
      break;
    case elevateDownFast:
      elevator->direction = -1;
      elevator->speed = 16 * ELEVATORSPEED;
      elevator->floordest = P_FindNextLowestFloor(sec, sec->floorheight);
      break;
  }
  // With the floor at 0, the ceiling at 64 and the next floor at 128, the ceiling's destination is
  // 192.
  elevator->ceilingdest = P_MoverClampHeight(INT64{elevator->floordest} + HeightOf(sec));
}

// The bouncing kind slows near either end of its leg.
void EaseBounce(moveelevator_t *elevator) {
  const sector_t *sec = elevator->sector;
  const fixed_t d = elevator->direction == 1
                        ? P_MoverNearer(sec->ceilingheight, elevator->ceilingwas, elevator->ceilingdest)
                        : P_MoverNearer(sec->floorheight, elevator->floorwas, elevator->floordest);
  // The quarter unit gets the elevator moving when the distance is 0. At 25 units from the nearer
  // end this gives 1.25; with a basespeed of 2 that is multiplied by 1 and stays under the cap,
  // while 50 units give 2.25, cut to 2.
  fixed_t speed = P_MoverClampHeight(INT64{FixedDiv(d, 25 * FRACUNIT)} + FRACUNIT / 4);
  if (elevator->basespeed)
    speed = std::min(FixedMul(speed, elevator->basespeed / 2), elevator->basespeed);
  else
    speed = std::min(speed, BOUNCECRUISE);
  // A speed that rounds down to 0 would leave the elevator stuck, so it gets the smallest
  // fixed-point step.
  elevator->speed = speed > 0 ? speed : 1;
}

void TurnBounce(moveelevator_t *elevator) {
  sector_t *sec = elevator->sector;
  // Saved before the new leg overwrites them, as the old destination becomes the new starting end.
  // After a blocked move the elevator has not reached that height, but the next floor is still
  // looked for from where it stands.
  const fixed_t olddest = elevator->floordest, oldceil = elevator->ceilingdest;
  if (elevator->direction == 1) {
    elevator->wentup = 1;
    elevator->wentdown = 0;
    elevator->direction = -1;
    elevator->floordest = P_FindNextLowestFloor(sec, sec->floorheight);
  } else {
    elevator->wentup = 0;
    elevator->wentdown = 1;
    elevator->direction = 1;
    elevator->floordest = P_FindNextHighestFloor(sec, sec->floorheight);
  }
  // This value goes into floorspeed at the end of the current call; EaseBounce replaces it before
  // the next move.
  elevator->speed = elevator->basespeed ? elevator->basespeed : BOUNCECRUISE;
  elevator->floorwas = olddest;
  elevator->ceilingwas = oldceil;
  elevator->ceilingdest = P_MoverClampHeight(INT64{elevator->floordest} + HeightOf(sec));
  elevator->delaytimer = elevator->delay;
}

}  // namespace

INT32 EV_DoElevator(line_t *line, elevator_e elevtype, boolean customspeed) {
  if (!line) return 0;
  INT32 rtn = 0;
  for (INT32 secnum = P_FindSectorFromLineTag(line, -1); secnum >= 0;
       secnum = P_FindSectorFromLineTag(line, secnum)) {
    sector_t *sec = &sectors[secnum];
    // Both planes must be free, since the elevator takes both.
    if (sec->floorthinker || sec->ceilingthinker) continue;
    rtn = 1;
    auto *elevator = P_NewSpecialThinker<moveelevator_t>(T_MoveElevator);
    sec->floorthinker = elevator;
    sec->ceilingthinker = elevator;
    elevator->type = elevtype;
    elevator->crush = 1;
    elevator->sector = sec;
    // A line record of the caller's own is never kept.
    elevator->sourceline = P_MoverLevelLine(line);
    SetUpElevator(elevator, line, sec, elevtype, customspeed);
  }
  return rtn;
}

void T_MoveElevator(thinker_t *thinker) {
  auto *elevator = reinterpret_cast<moveelevator_t *>(thinker);
  sector_t *sec = elevator->sector;
  if (elevator->delaytimer) {
    elevator->delaytimer--;
    return;
  }
  if (elevator->type == elevateBounce) EaseBounce(elevator);

  const fixed_t oldfloor = sec->floorheight, oldceiling = sec->ceilingheight;
  const boolean crush = elevator->crush != 0;
  result_e res, second = MOVE_OK;
  // The leading step differs: going down the ceiling moves first, going up the floor does. Only
  // the first plane's result can report arrival.
  if (elevator->direction < 0) {
    res = T_MovePlane(sec, elevator->speed, elevator->ceilingdest, crush, 1, -1);
    second = T_MovePlane(sec, elevator->speed, elevator->floordest, crush, 0, -1);
  } else {
    res = T_MovePlane(sec, elevator->speed, elevator->floordest, crush, 0, 1);
    if (res != MOVE_CRUSHED) second = T_MovePlane(sec, elevator->speed, elevator->ceilingdest, crush, 1, 1);
  }
  // If either plane was blocked, both go back to their heights from before the call, so the gap is
  // not squeezed. The bouncing kind then turns round; the others end where they are.
  if (elevator->crush && (res == MOVE_CRUSHED || second == MOVE_CRUSHED)) {
    sec->floorheight = oldfloor;
    sec->ceilingheight = oldceiling;
    res = MOVE_CRUSHED;
  }

  if (res == MOVE_CRUSHED || res == MOVE_PASTDEST) {
    if (elevator->type != elevateBounce) {
      sec->floorthinker = nullptr;
      sec->ceilingthinker = nullptr;
      sec->floorspeed = 0;
      sec->ceilingspeed = 0;
      P_RemoveThinker(&elevator->thinker);
      return;
    }
    TurnBounce(elevator);
  }
  sec->floorspeed = FixedWrap(INT64{elevator->speed} * elevator->direction);
  sec->ceilingspeed = BLOCKMOVESPEED;
}

// ---- Rising platforms.

namespace {

// The platform's values, by what they hold.
enum raisevar_e {
  RAISE_REVERSE = 0,      // sinks while stood on and rises when left
  RAISE_SPINDASH = 1,     // only a player charging a spin dash counts
  RAISE_FULLSPEED = 2,
  RAISE_SPEED = 3,
  RAISE_FLOORUP = 4,      // raised position
  RAISE_CEILINGUP = 5,
  RAISE_FLOORDOWN = 6,    // lowered position
  RAISE_CEILINGDOWN = 7,
  RAISE_DIRECTION = 8,
};

bool StoodOn(const levelspecial_t *raise) {
  const sector_t *control = raise->sector;
  for (INT32 s = P_FindSectorFromLineTag(raise->sourceline, -1); s >= 0;
       s = P_FindSectorFromLineTag(raise->sourceline, s)) {
    for (const msecnode_t *node = sectors[s].touching_thinglist; node; node = node->sectornext) {
      const mobj_t *thing = node->thing;
      if (!thing || !thing->player || thing->player->spectator) continue;
      // An exact match with the platform's top: a player in the air above it, or standing at
      // another height in the same sector, does not count.
      if (thing->z != control->ceilingheight) continue;
      if (raise->vars[RAISE_SPINDASH] && !(thing->player->pflags & PF_STARTDASH)) continue;
      return true;
    }
  }
  return false;
}

}  // namespace

void P_AddOldAirbob(sector_t *sec, line_t *sourceline, boolean fixeddepth) {
  if (!sec || !sourceline) return;
  auto *raise = P_NewSpecialThinker<levelspecial_t>(T_RaiseSector);
  raise->sourceline = sourceline;
  raise->sector = sec;
  raise->vars[RAISE_REVERSE] = (sourceline->flags & ML_BLOCKMONSTERS) ? 1 : 0;
  raise->vars[RAISE_SPINDASH] = (sourceline->flags & ML_NOCLIMB) ? 1 : 0;
  raise->vars[RAISE_FULLSPEED] = raise->vars[RAISE_SPEED] = FRACUNIT;
  raise->vars[RAISE_CEILINGUP] = sec->ceilingheight;
  raise->vars[RAISE_FLOORUP] = sec->floorheight;
  // The sector's heights at this moment are the raised position. With a ceiling at 128, a floor at
  // 96 and the fixed depth of 16, the lowered position is 112 and 80.
  const fixed_t depth = fixeddepth ? 16 * FRACUNIT : P_AproxDistance(sourceline->dx, sourceline->dy);
  raise->vars[RAISE_CEILINGDOWN] = P_MoverClampHeight(INT64{sec->ceilingheight} - depth);
  raise->vars[RAISE_FLOORDOWN] =
      P_MoverClampHeight(INT64{raise->vars[RAISE_CEILINGDOWN]} - (INT64{sec->ceilingheight} - sec->floorheight));
}

void T_RaiseSector(thinker_t *thinker) {
  auto *raise = reinterpret_cast<levelspecial_t *>(thinker);
  sector_t *sec = raise->sector;
  INT32 *vars = raise->vars;
  // Another mover on the ceiling has precedence; the platform resumes once ceilingthinker is null
  // again.
  if (sec->crumblephase > 2 || sec->ceilingthinker) return;

  const bool stoodon = StoodOn(raise);
  vars[RAISE_SPEED] = stoodon ? vars[RAISE_FULLSPEED] : vars[RAISE_FULLSPEED] / 2;
  // With RAISE_REVERSE set, being stood on lowers the platform and leaving it raises it. Without
  // it the two are swapped: it rises under a player and sinks when left.
  const bool lower = stoodon == (vars[RAISE_REVERSE] == 1);
  const fixed_t ceilingdest = lower ? vars[RAISE_CEILINGDOWN] : vars[RAISE_CEILINGUP];
  const fixed_t floordest = lower ? vars[RAISE_FLOORDOWN] : vars[RAISE_FLOORUP];

  // At or past the destination the ceiling snaps to it and the floor is placed by the current gap,
  // which removes any overshoot. The thinker stays, so the platform sets off again when StoodOn
  // changes.
  if (lower ? sec->ceilingheight <= ceilingdest : sec->ceilingheight >= ceilingdest) {
    const INT64 height = INT64{sec->ceilingheight} - sec->floorheight;
    sec->ceilingheight = ceilingdest;
    sec->floorheight = P_MoverClampHeight(ceilingdest - height);
    sec->floorspeed = 0;
    sec->ceilingspeed = 0;
    return;
  }

  const INT32 direction = lower ? -1 : 1;
  vars[RAISE_DIRECTION] = direction;
  const fixed_t e = P_MoverNearer(sec->ceilingheight, vars[RAISE_CEILINGUP], vars[RAISE_CEILINGDOWN]);
  // The speed ramps up over the first thirty-second of the travel and down over the last. With 64
  // units of travel the range is 2, so 1 unit from an end gives half speed.
  const fixed_t range = P_MoverClampHeight((INT64{vars[RAISE_CEILINGUP]} - vars[RAISE_CEILINGDOWN]) / 32);
  fixed_t speed = FixedMul(vars[RAISE_SPEED], FixedDiv(e, range));
  // The lower bound of a sixteenth lets the platform leave an end, where the distance and so the
  // speed would be 0.
  speed = std::clamp(speed, vars[RAISE_SPEED] / 16, vars[RAISE_SPEED]);

  const result_e res = T_MovePlane(sec, speed, ceilingdest, false, 1, direction);
  // The floor follows only if the ceiling was not blocked.
  if (res == MOVE_OK || res == MOVE_PASTDEST) T_MovePlane(sec, speed, floordest, false, 0, direction);

  sec->ceilingspeed = BLOCKMOVESPEED;
  sec->floorspeed = FixedWrap(INT64{speed} * direction);
  // The platform shows in the tagged sectors, not in its own, so precipitation is worked out again
  // there, after the planes have moved.
  for (INT32 s = P_FindSectorFromLineTag(raise->sourceline, -1); s >= 0;
       s = P_FindSectorFromLineTag(raise->sourceline, s))
    P_RecalcPrecipInSector(&sectors[s]);
}
