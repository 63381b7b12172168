// Stand-ins for the sector specials and moving geometry.
#include "p_precip.h"
#include "p_spec.h"
#include "pending/specials.h"
#include "r_defs.h"
#include "r_state.h"

std::vector<specialcall_t> pending_specialcalls;

INT32 EV_DoElevator(line_t *line, elevator_e elevtype, boolean) {
  pending_specialcalls.push_back({'e', line ? line->tag : 0, elevtype, nullptr});
  return 0;
}

INT32 EV_DoCeiling(line_t *line, ceiling_e type) {
  pending_specialcalls.push_back({'c', line ? line->tag : 0, type, nullptr});
  return 0;
}

void P_SpawnLightningFlash(sector_t *) { pending_specialcalls.push_back({'l', 0, 0, nullptr}); }
// Stand-ins for sector specials and moving geometry.
#include "p_spec.h"

// No friction or pushers act yet.
void T_Friction(thinker_t *) {}
void T_Pusher(thinker_t *) {}

#include "p_maputl.h"

// The teleporter monitor's move leaves the body unlinked for its caller to
// link again; nobody is moved yet.
void P_MixUp(mobj_t *thing, fixed_t, fixed_t, fixed_t, angle_t, INT16, INT16, INT16, INT32, tic_t, angle_t, INT32) {
  P_UnsetThingPosition(thing);
}

// Stand-ins for the sector specials and polyobjects.
#include "p_spec.h"


#include "p_maputl.h"
#include "p_polyobj.h"

// The containment tests of polyobjects, which the collision code needs
// whole; they move to the polyobject module when it lands.
boolean P_PointInsidePolyobj(polyobj_t *po, fixed_t x, fixed_t y) {
  for (size_t i = 0; i < po->numPolyLines; ++i)
    if (P_PointOnLineSide(x, y, po->lineList[i]) == 0) return false;
  return true;
}

boolean P_BBoxInsidePolyobj(polyobj_t *po, fixed_t *bbox) {
  for (size_t i = 0; i < po->numPolyLines; ++i)
    if (P_BoxOnLineSide(bbox, po->lineList[i]) == 0) return false;
  return true;
}

// No breakable 3D floors until the 3D floors set their levels up.
boolean CheckForBustableBlocks = false;
void EV_CrumbleChain(sector_t *, ffloor_t *) {}

// Bobbing and Retro-block floors and the floors that react to bodies: none
// set up.
#include "p_mobj.h"
boolean CheckForFloatBob = false;
boolean CheckForRetroBlocks = false;
boolean CheckForQuicksand = false;
INT32 EV_StartCrumble(sector_t *, ffloor_t *, boolean, player_t *, fixed_t, boolean) { return 0; }
void EV_BounceSector(sector_t *, fixed_t, line_t *) {}
void EV_RetroBlock(sector_t *, sector_t *, fixed_t, mobj_t *) {}
boolean P_MobjInsidePolyobj(polyobj_t *, mobj_t *) { return false; }
boolean P_MobjTouchingPolyobj(polyobj_t *, mobj_t *) { return false; }

// ---- What the level special set-up starts, until the movers, lights,
// scrollers, 3D floors, polyobjects and triggers land: the movers and 3D
// floors are only recorded for the callers' tests; nothing else happens.
std::vector<fakefloorcall_t> pending_fakefloorcalls;

INT32 EV_DoFloor(line_t *line, floor_e floortype) {
  pending_specialcalls.push_back({'f', line ? line->tag : 0, static_cast<INT32>(floortype), nullptr});
  return 0;
}
INT32 EV_DoContinuousFall(sector_t *, sector_t *, fixed_t, boolean) {
  pending_specialcalls.push_back({'v', 0, 0, nullptr});
  return 1;
}
INT32 EV_DoCrush(line_t *line, ceiling_e type) {
  pending_specialcalls.push_back({'k', line ? line->tag : 0, type, nullptr});
  return 0;
}

void P_AddSpikeThinker(sector_t *, INT32) {}
void T_SpikeSector(thinker_t *) {}
std::vector<scrollcall_t> pending_scrollcalls;
void Add_Scroller(INT32 type, fixed_t dx, fixed_t dy, INT32 control, INT32 affectee, INT32 accel, INT32 exclusive) {
  pending_scrollcalls.push_back({type, dx, dy, control, affectee, accel, exclusive});
}
void Add_Friction(INT32, INT32, INT32, INT32) {}
void Add_Pusher(INT32, fixed_t, fixed_t, mobj_t *, INT32, INT32, INT32, INT32) {}
mobj_t *P_GetPushThing(UINT32) { return nullptr; }
void Add_MasterDisappearer(tic_t, tic_t, tic_t, INT32, INT32) {}

glow_t *P_SpawnAdjustableGlowingLight(sector_t *, sector_t *, INT32) { return nullptr; }
fireflicker_t *P_SpawnAdjustableFireFlicker(sector_t *, sector_t *, INT32) { return nullptr; }
strobe_t *P_SpawnAdjustableStrobeFlash(sector_t *, sector_t *, INT32, INT32, boolean) { return nullptr; }

void Polyobj_InitLevel() {}
INT32 EV_DoPolyObjFlag(line_t *) { return 0; }

ffloor_t *P_AddFakeFloor(sector_t *sec, sector_t *sec2, line_t *master, UINT32 flags,
                         sectorthinkers_t *secthinkers) {
  const INT32 control = static_cast<INT32>(sec2 - sectors);
  fakefloorcall_t call{static_cast<INT32>(sec - sectors), control, static_cast<INT32>(master - lines), flags, {}};
  if (secthinkers)
    call.controlthinkers.assign(secthinkers[control].thinkers,
                                secthinkers[control].thinkers + secthinkers[control].count);
  pending_fakefloorcalls.push_back(call);
  return nullptr;
}
void P_AddOldAirbob(sector_t *, line_t *, boolean) {}

void T_EachTimeThinker(thinker_t *) {}
void T_NoEnemiesSector(thinker_t *) {}
void T_CameraScanner(thinker_t *) {}
void T_RaiseSector(thinker_t *) {}
void T_StomperSector(thinker_t *) {}
void T_LaserFlash(thinker_t *) {}

#include "p_map.h"

void P_FadeLight(INT16 tag, INT32 destvalue, INT32 speed) {
  pending_specialcalls.push_back({'L', tag, destvalue * 1000 + speed, nullptr});
}
boolean P_Teleport(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, boolean, boolean) {
  P_TeleportMove(thing, x, y, z);
  thing->angle = angle;
  return true;
}
