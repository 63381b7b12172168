// Stand-ins for the sector specials and moving geometry.
#include "p_precip.h"
#include "p_spec.h"
#include "pending/specials.h"
#include "r_defs.h"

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

// Flat animations are not set up yet: every level flat stays as it is.
void P_SetupLevelFlatAnims() {}

// No specials run yet.
void P_UpdateSpecials() {}
void P_SpawnSpecials(INT32) {}
void P_InitPicAnims() {}
void T_Friction(thinker_t *) {}
void T_Pusher(thinker_t *) {}

#include "p_maputl.h"

// Parameter lines: none is found until the specials land, except lines of the specials a test lists in
// pending_searchedspecials, found in line order. The teleport leaves the
// body unlinked for its caller to link again; nobody is moved yet.

#include "r_state.h"

std::vector<INT16> pending_searchedspecials;

INT32 P_FindSpecialLineFromTag(INT16 special, INT16 tag, INT32 start) {
  bool listed = false;
  for (INT16 s : pending_searchedspecials) listed = listed || s == special;
  if (!listed) return -1;
  for (INT32 i = start < 0 ? 0 : start + 1; i < numlines; i++)
    if (lines[i].special == special && (tag == -1 || lines[i].tag == tag)) return i;
  return -1;
}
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

// No breakable 3D floors and no reversed gravity until the specials set
// their levels up.
boolean CheckForBustableBlocks = false;
boolean CheckForQuicksand = false, CheckForBouncySector = false;
boolean CheckForReverseGravity = false;
void EV_CrumbleChain(sector_t *, ffloor_t *) {}

// Bobbing and Retro-block floors, the weather and the floors that react to
// bodies: none set up; the weather only changes its kind.
#include "p_mobj.h"
boolean CheckForFloatBob = false;
boolean CheckForRetroBlocks = false;
void P_SwitchWeather(INT32 weathernum) { curWeather = static_cast<precipitation_t>(weathernum); }
INT32 EV_StartCrumble(sector_t *, ffloor_t *, boolean, player_t *, fixed_t, boolean) { return 0; }
void EV_BounceSector(sector_t *, fixed_t, line_t *) {}
void EV_RetroBlock(sector_t *, sector_t *, fixed_t, mobj_t *) {}
boolean P_MobjInsidePolyobj(polyobj_t *, mobj_t *) { return false; }
boolean P_MobjTouchingPolyobj(polyobj_t *, mobj_t *) { return false; }

// ---- The searches, movers, lights and teleport the linedef executors
// start, until their modules land: the searches scan the sectors in
// order, the movers and lights are only noted, the teleport places the
// object at once.
#include "p_map.h"

INT32 P_FindSectorFromTag(INT16 tag, INT32 start) {
  for (INT32 i = start + 1; i < numsectors; i++)
    if (tag == -1 || sectors[i].tag == tag) return i;
  return -1;
}
INT32 P_FindSectorFromLineTag(line_t *line, INT32 start) { return P_FindSectorFromTag(line->tag, start); }
void P_ChangeSectorTag(UINT32 sector, INT16 newtag) { sectors[sector].tag = newtag; }
INT32 EV_DoFloor(line_t *line, floor_e type) {
  pending_specialcalls.push_back({'f', line ? line->tag : 0, type, nullptr});
  return 0;
}
INT32 EV_DoCrush(line_t *line, ceiling_e type) {
  pending_specialcalls.push_back({'k', line ? line->tag : 0, type, nullptr});
  return 0;
}
void P_FadeLight(INT16 tag, INT32 destvalue, INT32 speed) {
  pending_specialcalls.push_back({'L', tag, destvalue * 1000 + speed, nullptr});
}
boolean P_Teleport(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, boolean, boolean) {
  P_TeleportMove(thing, x, y, z);
  thing->angle = angle;
  return true;
}
