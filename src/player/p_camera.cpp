// Collision of the chase cameras: a simpler position check, move and slide
// than those of objects. Cameras never step up, ignore objects, see the
// heights a sector borrows, and pass through sectors and 3D floors with the
// camera-pass special. Also the hoop touch test.
#include <cstdlib>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_user.h"
#include "p_setup.h"
#include "p_polyobj.h"
#include "r_geometry.h"
#include "r_state.h"

// Moves a camera through the map in checked steps and slides it along walls it hits.
// P_TryCameraMove has P_CheckCameraPosition gather the room at a spot in the shared tmfloorz and
// tmceilingz, and takes the new place if the camera fits. P_SlideCameraMove traces the momentum,
// moves up to the nearest blocking line and retries along it. The line callbacks receive no
// camera, so mapcampointer must be set before they run.
camera_t *mapcampointer = nullptr;

namespace {

const sector_t *HeightsOf(const sector_t *sec) {
  if (sec->heightsec >= 0 && sec->heightsec < numsectors) return &sectors[sec->heightsec];
  return sec;
}

void CameraFFloors(const sector_t *sec, const camera_t *cam) {
  const fixed_t z = cam->z;
  const fixed_t zt = WrapAdd(cam->z, cam->height);
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BLOCKOTHERS)) continue;
    // Drawing either the sides or the planes is enough for a floor to block here.
    if (!(rover->flags & (FOF_RENDERSIDES | FOF_RENDERPLANES))) continue;
    if (rover->controlsec >= 0 && rover->controlsec < numsectors && P_SectorIsCameraPass(&sectors[rover->controlsec]))
      continue;
    P_FitCheckToRange(z, zt, *rover->bottomheight, *rover->topheight);
  }
}

void CameraPolyobjs(fixed_t x, fixed_t y, const camera_t *cam) {
  const fixed_t z = cam->z;
  const fixed_t zt = WrapAdd(cam->z, cam->height);
  P_ForEachPolyobjInBox(tmbbox[BOXLEFT], tmbbox[BOXRIGHT], tmbbox[BOXBOTTOM], tmbbox[BOXTOP], [&](polyobj_t *po) {
    if (!P_PointInsidePolyobj(po, x, y)) return;
    const sector_t *polysec = po->numPolyLines > 0 && po->lineList[0] ? po->lineList[0]->backsector : nullptr;
    if (!polysec || P_SectorIsCameraPass(polysec)) return;
    // Without solid planes the polyobject blocks at any height.
    fixed_t top = INT32_MAX;
    fixed_t bottom = INT32_MIN;
    if (po->flags & PO_SOLIDPLANES) {
      top = polysec->ceilingheight;
      bottom = polysec->floorheight;
    }
    P_FitCheckToRange(z, zt, bottom, top);
  });
}

}  // namespace

boolean P_CheckCameraPosition(fixed_t x, fixed_t y, camera_t *thiscam) {
  tmx = x;
  tmy = y;
  P_SetBox(tmbbox, x, y, thiscam->radius);
  blockingline = nullptr;
  ceilingline = nullptr;
  mapcampointer = thiscam;

  const sector_t *sec = R_PointInSubsector(x, y)->sector;
  if (P_SectorIsCameraPass(sec)) {
    // The room becomes exactly the camera's own extent, which just passes the height tests in
    // P_TryCameraMove. Lines are not looked at, so walls do not stop a camera entering such a
    // sector.
    tmfloorz = tmdropoffz = thiscam->z;
    tmceilingz = WrapAdd(thiscam->z, thiscam->height);
    return true;
  }
  const sector_t *heights = HeightsOf(sec);
  // These heights go in first; 3D floors, polyobjects and lines then narrow them, and setting them
  // later would discard that.
  tmfloorz = tmdropoffz = heights->floorheight;
  tmceilingz = heights->ceilingheight;

  if (sec->ffloors) CameraFFloors(sec, thiscam);
  CameraPolyobjs(x, y, thiscam);

  // A line can lie in several blocks; the new count lets the iterator skip those already seen in
  // this check.
  ++validcount;
  const blockspan_t xs = P_BlockSpanX(tmbbox[BOXLEFT], tmbbox[BOXRIGHT]);
  const blockspan_t ys = P_BlockSpanY(tmbbox[BOXBOTTOM], tmbbox[BOXTOP]);
  for (INT32 bx = xs.first; bx <= xs.last; ++bx)
    for (INT32 by = ys.first; by <= ys.last; ++by)
      if (!P_BlockLinesIterator(bx, by, PIT_CheckCameraLine)) return false;
  return true;
}

boolean PIT_CheckCameraLine(line_t *ld) {
  if (!P_BoxStraddlesLine(tmbbox, ld)) return true;

  blockingline = ld;
  // A one-sided line stops a camera in front of it, but one already behind it may pass and so get
  // back out.
  if (!ld->backsector) return P_PointOnLineSide(mapcampointer->x, mapcampointer->y, ld) != 0;

  P_CameraLineOpening(ld);
  P_FitCheckToOpening(ld);
  return true;
}

namespace {

player_t *ViewedPlayer(const camera_t *cam) {
  return cam == &camera ? &players[displayplayer] : &players[secondarydisplayplayer];
}

void PlaceCamera(camera_t *cam, fixed_t x, fixed_t y, subsector_t *ss) {
  cam->x = x;
  cam->y = y;
  cam->subsector = ss;
}

}  // namespace

boolean P_TryCameraMove(fixed_t x, fixed_t y, camera_t *thiscam) {
  floatok = false;
  subsector_t *dest = R_PointInSubsector(x, y);

  const player_t *viewed = ViewedPlayer(thiscam);
  const boolean twod = (maptol & TOL_2D) || (viewed->mo && (viewed->mo->flags2 & MF2_TWOD));
  // No collision here: the camera goes straight to the destination, while its floor and ceiling
  // come from the sector it is leaving.
  if (twod || !players[displayplayer].mo) {
    const subsector_t *cur = thiscam->subsector ? thiscam->subsector : R_PointInSubsector(thiscam->x, thiscam->y);
    thiscam->floorz = cur->sector->floorheight;
    thiscam->ceilingz = cur->sector->ceilingheight;
    PlaceCamera(thiscam, x, y, dest);
    return true;
  }

  if (viewed->pflags & PF_NOCLIP) {
    floatok = true;
    thiscam->floorz = thiscam->z;
    thiscam->ceilingz = WrapAdd(thiscam->z, thiscam->height);
    PlaceCamera(thiscam, x, y, dest);
    return true;
  }

  // Long moves are cut to 32 units per axis so that thin walls are not jumped over: 80 units
  // become steps of 32, 32 and 16. The last step lands exactly on the goal, which ends the loop.
  constexpr INT64 maxstep = 32 * FRACUNIT;
  fixed_t tryx = thiscam->x;
  fixed_t tryy = thiscam->y;
  do {
    const INT64 dx = INT64{x} - tryx;
    const INT64 dy = INT64{y} - tryy;
    tryx = dx > maxstep ? WrapAdd(tryx, maxstep) : dx < -maxstep ? WrapSub(tryx, maxstep) : x;
    tryy = dy > maxstep ? WrapAdd(tryy, maxstep) : dy < -maxstep ? WrapSub(tryy, maxstep) : y;

    // A failed step refuses the whole move, and the camera's position is still untouched.
    if (!P_CheckCameraPosition(tryx, tryy, thiscam)) return false;
    if (INT64{tmceilingz} - tmfloorz < thiscam->height) return false;
    // Set as soon as the gap is high enough, even if the tests below refuse the move because of
    // the camera's present height.
    floatok = true;
    if (INT64{tmceilingz} - thiscam->z < thiscam->height) {
      // Squeezed by a ceiling: it may only settle on the floor where it is.
      if (dest == thiscam->subsector && tmceilingz >= thiscam->z) {
        thiscam->floorz = tmfloorz;
        thiscam->ceilingz = WrapAdd(tmfloorz, thiscam->height);
        PlaceCamera(thiscam, x, y, dest);
        return true;
      }
      return false;
    }
    // A floor 20 units above the camera's z is accepted, one 25 above is not; z itself is left
    // alone here.
    if (INT64{tmfloorz} - thiscam->z > 24 * FRACUNIT) return false;
  } while (tryx != x || tryy != y);

  thiscam->floorz = tmfloorz;
  thiscam->ceilingz = tmceilingz;
  PlaceCamera(thiscam, x, y, dest);
  return true;
}

// True lets the trace go on past the line; false ends it at a line that blocks.
boolean PTR_SlideCameraTraverse(intercept_t *in) {
  line_t *li = in->crossed.line;
  const camera_t *cam = mapcampointer;
  if (!li->backsector) {
    if (P_PointOnLineSide(cam->x, cam->y, li)) return true;
  } else {
    P_CameraLineOpening(li);
    // The camera never steps up.
    if (openrange >= cam->height && INT64{opentop} - cam->z >= cam->height && openbottom <= cam->z) return true;
  }
  if (in->fraction < bestslidefrac) {
    // The former best hit moves to second place before it is overwritten.
    secondslidefrac = bestslidefrac;
    secondslideline = bestslideline;
    bestslidefrac = in->fraction;
    bestslideline = li;
  }
  return false;
}

void P_SlideCameraMove(camera_t *thiscam) {
  bestslideline = nullptr;
  for (INT32 attempt = 0; attempt < 2; ++attempt) {
    mapcampointer = thiscam;
    P_SlideTraces(thiscam->x, thiscam->y, thiscam->radius, thiscam->momx, thiscam->momy, thiscam->momx,
                  thiscam->momy, PTR_SlideCameraTraverse);

    // The value just past a full move means no line was hit, so y alone is tried here and x alone
    // after the loop.
    if (bestslidefrac == FRACUNIT + 1) {
      if (P_TryCameraMove(thiscam->x, WrapAdd(thiscam->y, thiscam->momy), thiscam)) return;
      break;
    }
    // Stops 1/32 of the move short of the wall. A hit at 0x8000 moves 0x7800, and the line below
    // leaves 0x8000, half the momentum, for the slide.
    bestslidefrac -= 0x800;
    if (bestslidefrac > 0 && !P_TryCameraMove(WrapAdd(thiscam->x, FixedMul(thiscam->momx, bestslidefrac)),
                                              WrapAdd(thiscam->y, FixedMul(thiscam->momy, bestslidefrac)), thiscam))
      break;

    bestslidefrac = 0xF800 - bestslidefrac;
    if (bestslidefrac > FRACUNIT) bestslidefrac = FRACUNIT;
    if (bestslidefrac <= 0) return;

    tmxmove = FixedMul(thiscam->momx, bestslidefrac);
    tmymove = FixedMul(thiscam->momy, bestslidefrac);
    // Takes tmxmove and tmymove and turns them along the wall. Storing them as momentum drops the
    // part going into the wall, and the second attempt starts from that.
    P_HitSlideLine(bestslideline, thiscam->x, thiscam->y);
    thiscam->momx = tmxmove;
    thiscam->momy = tmymove;
    if (P_TryCameraMove(WrapAdd(thiscam->x, tmxmove), WrapAdd(thiscam->y, tmymove), thiscam)) return;
  }
  // Last resort after a failed try or two walls. If this fails too, the camera stays where it is.
  P_TryCameraMove(WrapAdd(thiscam->x, thiscam->momx), thiscam->y, thiscam);
}

void P_CheckHoopPosition(mobj_t *hoopthing, fixed_t x, fixed_t y, fixed_t z) {
  constexpr INT64 reach = 24 * FRACUNIT;
  // Goes by slot number and stops at the first player in reach, so one call touches the hoop for
  // at most one player.
  for (INT32 i = 0; i < MAXPLAYERS; ++i) {
    if (!playeringame[i] || !players[i].mo || players[i].spectator) continue;
    const mobj_t *body = players[i].mo;
    if (std::abs(INT64{body->x} - x) >= reach || std::abs(INT64{body->y} - y) >= reach) continue;
    // Strictly between 52 and 4 units below the hoop's point.
    if (std::abs(INT64{body->z} - z + 28 * FRACUNIT) >= reach) continue;
    P_TouchSpecialThing(hoopthing, players[i].mo, false);
    return;
  }
}
