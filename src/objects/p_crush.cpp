// Refitting objects after a floor or ceiling moved: objects ride a moving
// floor, are pushed by a ceiling and are crushed when they no longer fit.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_user.h"
#include "r_state.h"

boolean nofit;
boolean crushchange;

namespace {

// The chase camera that follows this body, if one does.
camera_t *ChasingCamera(const mobj_t *thing) {
  if (!thing->player) return nullptr;
  if (splitscreen && camera2.chase && thing->player == &players[secondarydisplayplayer]) return &camera2;
  if (camera.chase && thing->player == &players[displayplayer]) return &camera;
  return nullptr;
}

void CrushDamage(mobj_t *thing) {
  if (netgame && thing->player && thing->player->spectator) {
    P_DamageMobj(thing, nullptr, nullptr, 42000);
    return;
  }
  // The crush is credited to a marker object. It has no state to run, so it
  // is removed again at once: one is made every tic a crusher holds an
  // object, and they must not pile up.
  mobj_t *crusher = P_SpawnMobj(thing->x, thing->y, thing->z, MT_NULL);
  if (crusher) crusher->threshold = 44;
  P_DamageMobj(thing, crusher, crusher, 10000);
  if (crusher && !P_MobjWasRemoved(crusher)) P_RemoveMobj(crusher);
}

}  // namespace

boolean PIT_ChangeSector(mobj_t *thing, boolean realcrush) {
  const fixed_t oldfloorz = thing->floorz;
  const boolean onfloor = P_IsObjectOnGround(thing);

  if (thing->flags & MF_NOCLIPHEIGHT) return true;

  P_CheckPosition(thing, thing->x, thing->y);
  if (P_MobjWasRemoved(thing)) return true;

  thing->floorz = tmfloorz;
  thing->ceilingz = tmceilingz;

  // A new floor far above the old one (a 3D floor appeared over the
  // object) leaves it where it is.
  if (INT64{thing->floorz} - oldfloorz > thing->height) return true;

  // The fit pass refits every object; the crush pass sees its first object
  // a second time, already refitted, and must not ride or push it again
  // (that would lose the floor's step in pmomz, or lift an object that a
  // 3D floor appeared over).
  const boolean flipped = (thing->eflags & MFE_VERTICALFLIP) != 0;
  if (realcrush) {
    // Already refitted.
  } else if (onfloor && !(thing->flags & MF_NOGRAVITY)) {
    thing->pmomz = flipped ? FixedWrap(INT64{tmceilingz} - thing->z - thing->height) : WrapSub(tmfloorz, thing->z);
    if (camera_t *cam = ChasingCamera(thing)) cam->z = WrapAdd(cam->z, thing->pmomz);
    thing->z = flipped ? WrapSub(thing->ceilingz, thing->height) : thing->floorz;
  } else if (!tmfloorthing && !onfloor) {
    if (!flipped && INT64{tmceilingz} < INT64{thing->z} + thing->height)
      thing->z = WrapSub(thing->ceilingz, thing->height);
    else if (flipped && thing->z < tmfloorz)
      thing->z = thing->floorz;
  }

  thing->eflags &= ~MFE_ONGROUND;

  const INT64 top = INT64{thing->z} + thing->height;
  if (INT64{thing->ceilingz} - thing->floorz < thing->height && thing->z >= thing->floorz &&
      (thing->flags & (MF_SHOOTABLE | MF_PUSHABLE)) && !(thing->flags & MF_NOCLIPHEIGHT)) {
    if (top > thing->ceilingz && thing->z <= thing->ceilingz) {
      if (thing->flags & MF_PUSHABLE) {
        nofit = true;
        return false;
      }
      if (!realcrush) return true;
      CrushDamage(thing);
      if (crushchange && !P_MobjWasRemoved(thing)) P_DamageMobj(thing, nullptr, nullptr, 1);
      return true;
    }
    if (realcrush && crushchange) P_DamageMobj(thing, nullptr, nullptr, 1);
  }
  return true;
}

namespace {

void ClearVisited(sector_t *sec) {
  for (msecnode_t *n = sec->touching_thinglist; n; n = n->sectornext) n->visited = false;
}

// The first node not yet visited, marked visited; the scan restarts at the
// head every time because refitting can add and remove nodes.
msecnode_t *NextUnvisited(sector_t *sec) {
  for (msecnode_t *n = sec->touching_thinglist; n; n = n->sectornext) {
    if (!n->visited) {
      n->visited = true;
      return n;
    }
  }
  return nullptr;
}

// The fit test over every object touching the sector; false when one did
// not fit.
boolean FitAll(sector_t *sec) {
  while (msecnode_t *n = NextUnvisited(sec)) {
    mobj_t *thing = n->thing;
    if (thing && !(thing->flags & MF_NOBLOCKMAP) && !PIT_ChangeSector(thing, false)) return false;
  }
  return true;
}

// The first object of the sector that can be crushed, or null.
mobj_t *FirstCrushable(sector_t *sec) {
  while (msecnode_t *n = NextUnvisited(sec)) {
    if (n->thing && !(n->thing->flags & MF_NOBLOCKMAP)) return n->thing;
  }
  return nullptr;
}

sector_t *AttachedSector(const sector_t *sector, size_t i) {
  const size_t num = sector->attached[i];
  return num < static_cast<size_t>(numsectors) ? &sectors[num] : nullptr;
}

void Touch(sector_t *sec) {
  ClearVisited(sec);
  sec->moved = true;
}

}  // namespace

boolean P_CheckSector(sector_t *sector, boolean crunch) {
  nofit = false;
  crushchange = crunch;

  // First pass: does everything still fit?
  for (size_t i = 0; sector->attached && i < sector->numattached; ++i) {
    sector_t *sec = AttachedSector(sector, i);
    if (!sec) continue;
    Touch(sec);
    P_RecalcPrecipInSector(sec);
    if (sector->attachedsolid[i] && !FitAll(sec)) {
      nofit = true;
      return nofit;
    }
  }
  Touch(sector);
  if (!FitAll(sector)) {
    nofit = true;
    return nofit;
  }

  // Second pass: crush one object, of the first solid attached sector that
  // has one, else of the sector itself.
  for (size_t i = 0; sector->attached && i < sector->numattached; ++i) {
    sector_t *sec = AttachedSector(sector, i);
    if (!sec) continue;
    Touch(sec);
    P_RecalcPrecipInSector(sec);
    if (!sector->attachedsolid[i]) continue;
    if (mobj_t *thing = FirstCrushable(sec)) {
      PIT_ChangeSector(thing, true);
      return nofit;
    }
  }
  Touch(sector);
  if (mobj_t *thing = FirstCrushable(sector)) PIT_ChangeSector(thing, true);
  return nofit;
}
