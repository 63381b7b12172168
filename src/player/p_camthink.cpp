// The chase camera's own move: its screen effect, its move by momentum and
// keeping it inside the level (resetting it when it is lost behind geometry).
#include "cvar.h"
#include "d_player.h"
#include "g_game.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_state.h"

namespace {

// Advances one chase camera by a tic. The screen effect is picked first, from the place held
// before the move; then x and y go through P_TryCameraMove, and z takes momz and is held between
// floorz and ceilingz. P_CheckCameraPosition leaves its heights in the shared tmfloorz and
// tmceilingz, which are copied into the camera at once. A true result ends the tic early, after a
// reset or, with resetcalled set, instead of another one. A flat view skips the height limits.
bool CameraFlat(const camera_t *thiscam) {
  if (maptol & TOL_2D) return true;
  const INT32 shown = thiscam == &camera2 ? secondarydisplayplayer : displayplayer;
  if (shown < 0 || shown >= MAXPLAYERS) return false;
  const mobj_t *body = players[shown].mo;
  return body && (body->flags2 & MF2_TWOD);
}

// The 3D floors of the camera's sector that hold its middle.
bool AroundMiddle(const ffloor_t *rover, fixed_t middle) {
  return (rover->flags & FOF_EXISTS) && *rover->topheight > middle && *rover->bottomheight <= middle;
}

bool HeatTagged(const sector_t *sec) { return P_FindSpecialLineFromTag(13, sec->tag, -1) >= 0; }

// The order of the tests is the priority: flip, then swimmable floor, then heat. When none applies
// the slot is not written and keeps its value.
void ScreenEffect(const player_t *player, const camera_t *thiscam) {
  INT32 &postimg = thiscam == &camera2 ? postimgtype2 : postimgtype;
  if ((player->pflags & PF_FLIPCAM) && player->mo && (player->mo->eflags & MFE_VERTICALFLIP)) {
    postimg = 3;
    return;
  }
  if (!thiscam->subsector) return;
  const sector_t *sec = thiscam->subsector->sector;
  const fixed_t middle = FixedWrap(INT64{thiscam->z} + thiscam->height / 2);
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if ((rover->flags & FOF_SWIMMABLE) && !(rover->flags & FOF_BLOCKOTHERS) && AroundMiddle(rover, middle)) {
      postimg = 1;
      return;
    }
  }
  bool heat = HeatTagged(sec);
  for (const ffloor_t *rover = sec->ffloors; rover && !heat; rover = rover->next)
    if (AroundMiddle(rover, middle)) heat = HeatTagged(&sectors[rover->controlsec]);
  if (heat) postimg = 4;
}

// Whether the player's body can be seen from the camera's place.
bool SeesBody(const camera_t *thiscam, mobj_t *body) {
  // P_CheckSight compares two bodies, so a temporary one stands in at the camera's place; it is
  // never linked into the level.
  mobj_t eye{};
  eye.x = thiscam->x;
  eye.y = thiscam->y;
  eye.z = thiscam->z;
  eye.height = thiscam->height;
  eye.radius = thiscam->radius;
  eye.subsector = thiscam->subsector ? thiscam->subsector : R_PointInSubsector(eye.x, eye.y);
  return P_CheckSight(&eye, body);
}

}  // namespace

boolean P_CameraThinker(player_t *player, camera_t *thiscam, boolean resetcalled) {
  const bool flat = CameraFlat(thiscam);
  ScreenEffect(player, thiscam);

  if (thiscam->momx || thiscam->momy) {
    if (!P_TryCameraMove(WrapAdd(thiscam->x, thiscam->momx), WrapAdd(thiscam->y, thiscam->momy), thiscam)) {
      // A blocked camera may slide only while it still sees the body, or under noclip or an
      // earlier reset; otherwise it is taken as lost.
      if (resetcalled || (player->pflags & PF_NOCLIP) || (player->mo && SeesBody(thiscam, player->mo))) {
        P_SlideCameraMove(thiscam);
        if (resetcalled) return true;
      } else {
        P_ResetCamera(player, thiscam);
        return true;
      }
    }
  }

  if (!flat) {
    // The result is ignored: the call is made for the heights at the place the move or slide
    // ended.
    P_CheckCameraPosition(thiscam->x, thiscam->y, thiscam);
    thiscam->floorz = tmfloorz;
    thiscam->ceilingz = tmceilingz;
  }
  thiscam->subsector = R_PointInSubsector(thiscam->x, thiscam->y);

  thiscam->z = WrapAdd(thiscam->z, thiscam->momz);
  if (flat) {
    thiscam->floorz = thiscam->z;
    thiscam->ceilingz = WrapAdd(thiscam->z, thiscam->height);
    return false;
  }

  const mobj_t *body = player->mo;
  if (!(player->pflags & PF_NOCLIP) && body) {
    if (thiscam->z < thiscam->floorz) {
      thiscam->z = thiscam->floorz;
      const consvar_t &height = thiscam == &camera2 ? cv_cam2_height : cv_cam_height;
      // At scale 1, a body at z 0 and 48 high with a camera height of 20 gives 0 + 48 + 36 = 84; a
      // floor above that resets the camera.
      const INT64 reach = INT64{body->z} + body->height + FixedMul(WrapAdd(height.value, 16 * FRACUNIT), body->scale);
      if (thiscam->floorz > reach) {
        if (!resetcalled) P_ResetCamera(player, thiscam);
        return true;
      }
    } else if (INT64{thiscam->z} + thiscam->height > thiscam->ceilingz) {
      if (thiscam->momz > 0) thiscam->momz = 0;
      thiscam->z = WrapSub(thiscam->ceilingz, thiscam->height);
      if (thiscam->ceilingz < INT64{body->z} - body->height) {
        if (!resetcalled) P_ResetCamera(player, thiscam);
        return true;
      }
    }
  }

  const INT64 room = INT64{thiscam->ceilingz} - thiscam->z;
  // In a gap lower than the camera the limits are moved to fit it: 10 units of room for a height
  // of 16 puts ceilingz at z + 16. Negative room is left alone.
  if (room < thiscam->height && room >= 0) {
    thiscam->floorz = thiscam->z;
    thiscam->ceilingz = WrapAdd(thiscam->z, thiscam->height);
  }
  return false;
}
