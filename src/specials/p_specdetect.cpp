// Sector special detection. A sector special acts on a player in the
// sector, on its floor or ceiling, on or inside a 3D floor or polyobject
// whose control sector carries it, or touching a neighbour that allows it.
#include "p_specdetect.h"

#include <vector>

#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_polyobj.h"
#include "p_sectoraction.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

enum : INT32 { SECSPEC_FLOOR = 1, SECSPEC_CEILING = 2, SECSPEC_TOUCH = 4 };

INT32 Section(const sector_t *sec, INT32 section) { return (sec->special >> (4 * (section - 1))) & 15; }

bool Flipped(const mobj_t *mo) { return (mo->eflags & MFE_VERTICALFLIP) != 0; }

// Standing on a solid surface pair: on top when the control sector's
// special acts on floors, under the bottom (flipped) when on ceilings.
bool Standing(const mobj_t *mo, fixed_t top, fixed_t bottom, INT32 flags) {
  const bool floor = flags & SECSPEC_FLOOR, ceiling = flags & SECSPEC_CEILING;
  if (!floor && !ceiling) return true;
  if (Flipped(mo)) return ceiling && mo->z + mo->height == bottom;
  return floor && mo->z == top;
}

bool Inside(const mobj_t *mo, fixed_t top, fixed_t bottom) { return mo->z <= top && mo->z + mo->height >= bottom; }

sector_t *ControlSector(const ffloor_t *rover) { return rover->masterline ? rover->masterline->frontsector : nullptr; }

bool OnOrInFOF(const mobj_t *mo, const ffloor_t *rover, const sector_t *ctl, bool solid) {
  if (solid) return Standing(mo, *rover->topheight, *rover->bottomheight, ctl->specialflags);
  return Inside(mo, *rover->topheight, *rover->bottomheight);
}

// A polyobject's control sector is the back sector of its first line; a
// broken polyobject may have none.
sector_t *PolyControlSector(const polyobj_t *po) {
  return po->numPolyLines && po->lineList[0] ? po->lineList[0]->backsector : nullptr;
}

bool ReachesPolyobj(polyobj_t *po, mobj_t *mo, const sector_t *ctl) {
  if (P_MobjInsidePolyobj(po, mo)) return true;
  return (ctl->specialflags & SECSPEC_TOUCH) && P_MobjTouchingPolyobj(po, mo);
}

bool PolyHeightPasses(const polyobj_t *po, const mobj_t *mo, const sector_t *ctl) {
  if (!(po->flags & PO_HASHEIGHT)) return true;
  if (po->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES))
    return Standing(mo, ctl->ceilingheight, ctl->floorheight, ctl->specialflags);
  return Inside(mo, ctl->ceilingheight, ctl->floorheight);
}

// The sectors the object touches, taken before any special runs: specials
// move and relink the body, which rebuilds its node list.
std::vector<sector_t *> TouchedSectors(const mobj_t *mo) {
  std::vector<sector_t *> touched;
  for (const msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) touched.push_back(node->sector);
  return touched;
}

bool RunsAnywhereInSector(const sector_t *s) {
  const INT32 s1 = Section(s, 1), s2 = Section(s, 2), s4 = Section(s, 4);
  if (s1 == 2 || s1 == 8 || s1 == 10 || s1 == 12) return true;
  if (s2 == 2 || s2 == 4 || s2 == 6 || s2 == 7) return true;
  if (s4 == 1 || s4 == 5 || s4 == 6 || s4 == 8 || s4 == 9 || s4 == 10) return true;
  return s4 == 2 && !(G_IsSpecialStage(gamemap) && !useZelkinSS);
}

bool BodyStillIn(const mobj_t *mo, const sector_t *sec) { return mo->subsector && mo->subsector->sector == sec; }

// The first 3D floor of the sector whose control sector has the value in
// the section and that the player stands on or is inside; `needtouch`
// asks the control sector to allow touching too.
sector_t *FOFWithSpecial(const mobj_t *mo, const sector_t *sec, INT32 section, INT32 value, bool needtouch) {
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    sector_t *ctl = ControlSector(rover);
    if (!ctl || Section(ctl, section) != value || !(rover->flags & FOF_EXISTS)) continue;
    if (!OnOrInFOF(mo, rover, ctl, rover->flags & FOF_BLOCKPLAYER)) continue;
    if (needtouch && !(ctl->specialflags & SECSPEC_TOUCH)) continue;
    return ctl;
  }
  return nullptr;
}

}  // namespace

void P_PlayerOnSpecial3DFloor(player_t *player, sector_t *sector) {
  mobj_t *mo = player->mo;
  const bool own = BodyStillIn(mo, sector);
  for (ffloor_t *rover = sector->ffloors; rover; rover = rover->next) {
    sector_t *ctl = ControlSector(rover);
    if (!ctl || !ctl->special || !(rover->flags & FOF_EXISTS)) continue;
    if (!OnOrInFOF(mo, rover, ctl, rover->flags & FOF_BLOCKPLAYER)) continue;
    if (own || (ctl->specialflags & SECSPEC_TOUCH)) P_ProcessSpecialSector(player, ctl, sector);
    if (!player->mo) return;  // the special took the body away
  }
  if (!mo->subsector) return;
  for (polyobj_t *po = mo->subsector->polyList; po; po = po->subsectorLink.next) {
    if (po->flags & PO_NOTOUCHSPECIAL) continue;
    sector_t *ctl = PolyControlSector(po);
    if (!ctl || !ctl->special || !ReachesPolyobj(po, mo, ctl)) continue;
    if (PolyHeightPasses(po, mo, ctl)) P_ProcessSpecialSector(player, ctl, sector);
    if (!player->mo) return;
  }
}

void P_RunSpecialSectorCheck(player_t *player, sector_t *s) {
  if (!s->special || Section(s, 2) == 9) return;
  if (RunsAnywhereInSector(s)) {
    P_ProcessSpecialSector(player, s, nullptr);
    return;
  }
  const mobj_t *mo = player->mo;
  const bool onfloor = mo->z == s->floorheight, onceiling = mo->z + mo->height == s->ceilingheight;
  const bool floor = s->specialflags & SECSPEC_FLOOR, ceiling = s->specialflags & SECSPEC_CEILING;
  bool runs;
  if (floor && ceiling)
    runs = onfloor || onceiling;
  else if (floor)
    runs = onfloor;
  else if (ceiling)
    runs = onceiling;
  else
    runs = true;
  if (runs) P_ProcessSpecialSector(player, s, nullptr);
}

void P_PlayerInSpecialSector(player_t *player) {
  mobj_t *mo = player->mo;
  if (!mo || !mo->subsector) return;
  sector_t *own = mo->subsector->sector;
  const std::vector<sector_t *> touched = TouchedSectors(mo);
  P_PlayerOnSpecial3DFloor(player, own);
  if (!player->mo) return;
  if (BodyStillIn(player->mo, own)) P_RunSpecialSectorCheck(player, own);
  for (sector_t *t : touched) {
    if (!player->mo || !player->mo->subsector) return;
    if (t == own) continue;
    P_PlayerOnSpecial3DFloor(player, t);
    if (!(t->specialflags & SECSPEC_TOUCH)) return;
    if (player->mo && BodyStillIn(player->mo, t)) P_RunSpecialSectorCheck(player, t);
  }
}

sector_t *P_PlayerTouchingSectorSpecial(player_t *player, INT32 section, INT32 value) {
  const mobj_t *mo = player->mo;
  if (!mo || !mo->subsector) return nullptr;
  sector_t *own = mo->subsector->sector;
  if (Section(own, section) == value) return own;
  if (sector_t *ctl = FOFWithSpecial(mo, own, section, value, false)) return ctl;
  for (const msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) {
    sector_t *t = node->sector;
    const bool isown = t == own;
    if (Section(t, section) == value && (isown || (t->specialflags & SECSPEC_TOUCH))) return t;
    if (sector_t *ctl = FOFWithSpecial(mo, t, section, value, !isown)) return ctl;
  }
  return nullptr;
}

sector_t *P_ThingOnSpecial3DFloor(mobj_t *mo) {
  if (!mo->subsector) return nullptr;
  for (const ffloor_t *rover = mo->subsector->sector->ffloors; rover; rover = rover->next) {
    sector_t *ctl = ControlSector(rover);
    if (!ctl || !ctl->special || !(rover->flags & FOF_EXISTS)) continue;
    const bool solid = ((rover->flags & FOF_BLOCKPLAYER) && mo->player) || ((rover->flags & FOF_BLOCKOTHERS) && !mo->player);
    if (OnOrInFOF(mo, rover, ctl, solid)) return ctl;
  }
  return nullptr;
}
