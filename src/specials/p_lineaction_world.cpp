// Executor actions on the level itself: movers, lights, tags, textures and
// 3D floors.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "console.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_ffloorbehave.h"
#include "p_floor.h"
#include "p_lights.h"
#include "p_lineaction_internal.h"
#include "p_scroll.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"

namespace lineaction {

namespace {

// Ends a mover or light changer and clears the sector's slot for it.
void EndThinker(void **slot) {
  if (*slot) P_RemoveThinker(static_cast<thinker_t *>(*slot));
  *slot = nullptr;
}

void CopyLight(line_t *line) {
  const sector_t *from = line->frontsector;
  ForEachTagged(line, [from](sector_t *sec) {
    EndThinker(&sec->lightthinker);
    sec->lightlevel = from->lightlevel;
    sec->floorlightfrom = from->floorlightfrom;
    sec->ceilinglightfrom = from->ceilinglightfrom;
  });
}

// Starts an adjustable light in every tagged sector. `spawn` makes the
// effect for one sector and gives its dark and bright levels. With
// ML_NOCLIMB and a back sector the effect takes its bright level from the
// back sector, and the sector's own level is then kept within the range.
template <typename Spawn>
void AdjustableLights(line_t *line, Spawn spawn) {
  sector_t *from = line->backsector;
  const bool frombehind = (line->flags & ML_NOCLIMB) && from;
  ForEachTagged(line, [&](sector_t *sec) {
    const INT32 former = sec->lightlevel;
    if (frombehind) sec->lightlevel = from->lightlevel;
    const auto [dark, bright] = spawn(sec);
    if (frombehind) sec->lightlevel = static_cast<INT16>(former < dark ? dark : std::min(former, bright));
  });
}

template <typename Light>
std::pair<INT32, INT32> Range(const Light *light) {
  return {light->darklevel, light->brightlevel};
}

// The line's dx or dy in whole units, without sign; 64 bits, so the most
// negative value has a magnitude too.
INT32 WholeMagnitude(fixed_t value) { return static_cast<INT32>(std::llabs(INT64{value}) >> FRACBITS); }

void StartLight(line_t *line) {
  sector_t *front = line->frontsector;
  switch (line->special) {
    case 416:
      AdjustableLights(line, [&](sector_t *sec) {
        return Range(P_SpawnAdjustableFireFlicker(front, sec, LengthWhole(line)));
      });
      return;
    case 417:
      AdjustableLights(line, [&](sector_t *sec) {
        return Range(P_SpawnAdjustableGlowingLight(front, sec, LengthWhole(line)));
      });
      return;
    default: {
      const INT32 darktime = WholeMagnitude(line->dx), brighttime = WholeMagnitude(line->dy);
      const boolean instep = line->special == 419;
      AdjustableLights(line, [&](sector_t *sec) {
        return Range(P_SpawnAdjustableStrobeFlash(front, sec, darktime, brighttime, instep));
      });
      return;
    }
  }
}

// Sets the speed of every scroller that moves the floor, the ceiling or the
// carried objects of a sector tagged like the line; wall scrollers keep
// theirs.
void SetScrollSpeeds(const line_t *line) {
  constexpr fixed_t SCROLLFACTOR = 0x1800;  // 3/32
  const fixed_t dx = FixedMul(line->dx >> 5, SCROLLFACTOR);
  const fixed_t dy = FixedMul(line->dy >> 5, SCROLLFACTOR);
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != T_Scroll) continue;
    auto *scroller = reinterpret_cast<scroll_t *>(th);
    if (scroller->type == sc_side) continue;
    if (scroller->affectee < 0 || scroller->affectee >= numsectors) continue;
    if (sectors[scroller->affectee].tag != line->tag) continue;
    scroller->dx = dx;
    scroller->dy = dy;
  }
}

void RetagTaggedSectors(line_t *line) {
  // The whole set is found first: retagging changes what the search finds.
  std::vector<INT32> tagged;
  for (INT32 s = -1; (s = P_FindSectorFromLineTag(line, s)) >= 0;) tagged.push_back(s);
  for (INT32 s : tagged) P_ChangeSectorTag(static_cast<UINT32>(s), static_cast<INT16>(LengthWhole(line)));
}

void StopMovers(line_t *line) {
  ForEachTagged(line, [](sector_t *sec) {
    if (sec->floorthinker && sec->floorthinker == sec->ceilingthinker) {
      P_RemoveThinker(static_cast<thinker_t *>(sec->floorthinker));
      sec->floorthinker = sec->ceilingthinker = nullptr;
      sec->floorspeed = sec->ceilingspeed = 0;
      return;
    }
    if (sec->floorthinker) {
      EndThinker(&sec->floorthinker);
      sec->floorspeed = 0;
    }
    if (sec->ceilingthinker) {
      EndThinker(&sec->ceilingthinker);
      sec->ceilingspeed = 0;
    }
  });
}

void CopyTextures(const line_t *line) {
  const side_t *from = Front(line);
  if (!from) return;
  const bool onlyset = line->flags & ML_NOCLIMB;
  auto copy = [onlyset](INT32 &to, INT32 value) {
    if (!onlyset || value) to = value;
  };
  for (INT32 i = 0; i < numlines; i++) {
    line_t *target = &lines[i];
    if (target->tag != line->tag || target->special == 439) continue;
    for (side_t *side : {Front(target), Back(target)}) {
      if (!side) continue;
      copy(side->toptexture, from->toptexture);
      copy(side->midtexture, from->midtexture);
      copy(side->bottomtexture, from->bottomtexture);
    }
  }
}

// The 3D floor a 436 or 445 line names: the first one in each sector with
// the front x tag whose control sector has the front y tag. Runs `action`
// on each one found; stops at the first sector that has none.
template <typename Action>
void ForNamedFOFs(const line_t *line, Action action) {
  const INT16 sectag = static_cast<INT16>(Whole(FrontX(line)));
  const INT16 ctltag = static_cast<INT16>(Whole(FrontY(line)));
  for (INT32 s = -1; (s = P_FindSectorFromTag(sectag, s)) >= 0;) {
    sector_t *sec = &sectors[s];
    if (!sec->ffloors) {
      CONS_Debug(DBG_ACTIONS, "Line type %d Executor: Target sector #%d has no FOFs.\n", line->special, s);
      return;
    }
    ffloor_t *found = nullptr;
    for (ffloor_t *rover = sec->ffloors; rover && !found; rover = rover->next)
      if (rover->masterline && rover->masterline->frontsector->tag == ctltag) found = rover;
    if (!found) {
      CONS_Debug(DBG_ACTIONS, "Line type %d Executor: Can't find a FOF control sector with tag %d\n", line->special,
                 ctltag);
      return;
    }
    action(sec, found);
  }
}

}  // namespace

bool WorldAction(line_t *line, mobj_t *) {
  switch (line->special) {
    case 400: EV_DoFloor(line, static_cast<floor_e>(4)); return true;
    case 401: EV_DoCeiling(line, static_cast<ceiling_e>(11)); return true;
    case 402: CopyLight(line); return true;
    case 403: EV_DoFloor(line, static_cast<floor_e>(3)); return true;
    case 404: EV_DoCeiling(line, static_cast<ceiling_e>(10)); return true;
    case 405: EV_DoFloor(line, static_cast<floor_e>(5)); return true;
    case 407: EV_DoCeiling(line, static_cast<ceiling_e>(12)); return true;
    case 409: RetagTaggedSectors(line); return true;
    case 410:
      P_ChangeSectorTag(static_cast<UINT32>(line->frontsector - sectors), static_cast<INT16>(LengthWhole(line)));
      return true;
    case 411: StopMovers(line); return true;
    case 416:
    case 417:
    case 418:
    case 419: StartLight(line); return true;
    case 420: P_FadeLight(line->tag, line->frontsector->lightlevel, LengthWhole(line)); return true;
    case 421: ForEachTagged(line, [](sector_t *sec) { EndThinker(&sec->lightthinker); }); return true;
    case 428: EV_DoElevator(line, static_cast<elevator_e>(3), true); return true;
    case 429: EV_DoCrush(line, static_cast<ceiling_e>(8)); return true;
    case 430: EV_DoFloor(line, static_cast<floor_e>(8)); return true;
    case 431: EV_DoCrush(line, static_cast<ceiling_e>(9)); return true;
    case 435: SetScrollSpeeds(line); return true;
    case 436: ForNamedFOFs(line, [](sector_t *sec, ffloor_t *rover) { EV_CrumbleChain(sec, rover); }); return true;
    case 439: CopyTextures(line); return true;
    case 445: {
      const bool on = line->flags & ML_NOCLIMB;
      ForNamedFOFs(line, [on](sector_t *, ffloor_t *rover) {
        if (on)
          rover->flags |= FOF_EXISTS;
        else
          rover->flags &= ~FOF_EXISTS;
      });
      return true;
    }
    default: return false;
  }
}

}  // namespace lineaction
