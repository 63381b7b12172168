// One rendered view: the eye of each pass (skybox, main, line portals) and
// the order of the passes.
#include <algorithm>

#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_demo.h"
#include "g_ticcmd.h"
#include "i_video.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_bsp.h"
#include "r_draw.h"
#include "r_geometry.h"
#include "r_internal.h"
#include "r_main.h"
#include "r_plane.h"
#include "r_segs.h"
#include "r_state.h"
#include "r_masked.h"
#include "r_things.h"
#include "v_video.h"
#include "z_zone.h"

queuedportal_t *portal_base = nullptr, *portal_cap = nullptr;
INT32 portalclipstart = 0, portalclipend = MAXVIDWIDTH - 1;

namespace {

// Whether each view met the sky last frame: the two split-screen views see
// different places, so one view's sky must not decide the other's skybox.
boolean viewskyvisible[2];

// A live object, or null: the view never follows a removed one.
mobj_t *LiveObject(mobj_t *mo) { return (mo && !P_MobjWasRemoved(mo)) ? mo : nullptr; }

// The away-view object while its timer runs and the object still lives.
mobj_t *AwayViewObject(const player_t *player) {
  return player->awayviewtics ? LiveObject(player->awayviewmobj) : nullptr;
}

// A 64-bit sum held to the 32-bit range of a map coordinate.
fixed_t ClampFixed(INT64 v) { return static_cast<fixed_t>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); }

bool ChaseForced(const player_t *player) {
  return player->climbing || (player->pflags & PF_ZELKINMODE) || player->playerstate == PST_DEAD;
}

// Turns the chase camera on or off as its switch and the player's state ask.
void UpdateChase(player_t *player, camera_t *thiscam, bool forced) {
  if (!forced && player->spectator) {
    thiscam->chase = false;
    return;
  }
  if ((cv_chasecam.value || forced) && !player->spectator && thiscam == &camera && !camera.chase) {
    P_ResetCamera(player, &camera);
    camera.chase = true;
  } else if ((cv_chasecam2.value || forced) && !player->spectator && thiscam == &camera2 && !camera2.chase) {
    P_ResetCamera(player, &camera2);
    camera2.chase = true;
  } else if (!forced) {
    if (!cv_chasecam.value && thiscam == &camera) camera.chase = false;
    if (!cv_chasecam2.value && thiscam == &camera2) camera2.chase = false;
  }
}

// The player's own look, with the local prediction of the console player
// and the second split-screen player.
void PlayerLook(const player_t *player, angle_t *angle, angle_t *aiming) {
  *aiming = player->aiming;
  *angle = player->mo ? player->mo->angle : *angle;
  if (demoplayback || player->playerstate == PST_DEAD) return;
  if (player == &players[consoleplayer]) {
    *angle = localangle;
    *aiming = static_cast<angle_t>(localaiming);
  } else if (player == &players[secondarydisplayplayer]) {
    *angle = localangle2;
    *aiming = static_cast<angle_t>(localaiming2);
  }
}

// The vertical shear for looking up and down, and the sines of the view.
void FinishViewSetup() {
  viewsin = finesine[viewangle >> ANGLETOFINESHIFT];
  viewcos = finecosine[viewangle >> ANGLETOFINESHIFT];
  sscount = 0;

  INT32 dy = 0;
  if (rendermode == render_soft) {
    INT32 pitch = static_cast<INT32>(aimingangle);
    G_SoftwareClipAimingPitch(&pitch);
    aimingangle = static_cast<angle_t>(pitch);
    const INT32 fine = static_cast<INT32>(((aimingangle >> ANGLETOFINESHIFT) + 2048) & FINEMASK);
    dy = static_cast<INT32>((INT64{finetangent[std::min(fine, FINETANGENT_SIZE - 1)]} * 160) >> FRACBITS) *
         viewwidth / 320;
    dy = R_ClampShear(dy);
    R_SetSlopeShear(dy);
  }
  centery = viewheight / 2 + dy;
  centeryfrac = centery << FRACBITS;
}

sector_t *SectorAt(const subsector_t *sub) {
  return sub ? sub->sector : R_PointInSubsector(viewx, viewy)->sector;
}

void FreePortalQueue() {
  while (portal_base) {
    queuedportal_t *next = portal_base->next;
    Z_Free(portal_base);
    portal_base = next;
  }
  portal_cap = nullptr;
}

// Midpoint coordinate of a line, halved toward zero, without overflow.
fixed_t HalfSum(fixed_t a, fixed_t b) { return static_cast<fixed_t>((INT64{a} + b) / 2); }

// The planes of the main pass are drawn again by every portal pass, so a
// portal pass leaves sky planes to the skybox exactly as the main pass
// does; otherwise the plain sky would cover the skybox all over the view.
void RenderPortals(player_t *player, bool skybox) {
  if (portal_base) R_KeepClipSegs();
  while (portal_base) {
    queuedportal_t *portal = portal_base;
    CONS_Debug(DBG_RENDER, "Rendering portal from line %d to %d\n", portal->line1, portal->line2);
    portalrender = portal->pass;
    R_SetupFrame(player, skybox);
    validcount++;
    R_PortalClipSegs(portal->first, portal->last);
    portalclipstart = portal->first;
    portalclipend = portal->last;
    const line_t &from = lines[portal->line1];
    const line_t &to = lines[portal->line2];
    viewx = ClampFixed(INT64{viewx} + HalfSum(to.v1->x, to.v2->x) - HalfSum(from.v1->x, from.v2->x));
    viewy = ClampFixed(INT64{viewy} + HalfSum(to.v1->y, to.v2->y) - HalfSum(from.v1->y, from.v2->y));
    R_RenderBSPNode(numnodes - 1);
    R_DrawPlanes();
    R_DrawMasked();
    portal_base = portal->next;
    if (!portal_base) portal_cap = nullptr;
    Z_Free(portal);
  }
  portalclipstart = 0;
  portalclipend = MAXVIDWIDTH - 1;
}

}  // namespace

camera_t *R_ViewCamera(const player_t *player) {
  if (splitscreen && player == &players[secondarydisplayplayer] && player != &players[consoleplayer]) return &camera2;
  return &camera;
}

void R_SetupFrame(player_t *player, boolean skybox) {
  camera_t *thiscam = R_ViewCamera(player);
  const bool forced = ChaseForced(player);
  UpdateChase(player, thiscam, forced);
  viewsky = !skybox;

  const bool chasing = !player->spectator && (forced || (cv_chasecam.value && thiscam == &camera) ||
                                              (cv_chasecam2.value && thiscam == &camera2));
  bool fromcamera = false;
  if (mobj_t *away = AwayViewObject(player)) {
    viewmobj = away;
    viewz = ClampFixed(INT64{away->z} + 20 * FRACUNIT);
    aimingangle = player->awayviewaiming;
    viewangle = away->angle;
  } else if (chasing) {
    viewmobj = nullptr;
    fromcamera = true;
    viewz = ClampFixed(INT64{thiscam->z} + (thiscam->height >> 1));
    aimingangle = thiscam->aiming;
    viewangle = thiscam->angle;
  } else {
    viewz = player->viewz;
    viewmobj = LiveObject(player->mo);
    PlayerLook(player, &viewangle, &aimingangle);
    // A player without a body is seen from the camera's place.
    fromcamera = viewmobj == nullptr;
  }
  viewz = ClampFixed(INT64{viewz} + quake.z);
  viewplayer = player;

  const fixed_t x = fromcamera ? thiscam->x : viewmobj->x;
  const fixed_t y = fromcamera ? thiscam->y : viewmobj->y;
  viewx = ClampFixed(INT64{x} + quake.x);
  viewy = ClampFixed(INT64{y} + quake.y);
  viewsector = SectorAt(fromcamera ? thiscam->subsector : viewmobj->subsector);
  FinishViewSetup();
}

void R_SkyboxFrame(player_t *player) {
  camera_t *thiscam = R_ViewCamera(player);
  mobj_t *const point = skyboxmo[0];
  viewsky = true;
  viewmobj = point;

  mobj_t *away = AwayViewObject(player);
  if (away) {
    aimingangle = player->awayviewaiming;
    viewangle = away->angle;
  } else if (thiscam->chase) {
    aimingangle = thiscam->aiming;
    viewangle = thiscam->angle;
  } else {
    PlayerLook(player, &viewangle, &aimingangle);
  }
  viewangle += point->angle;

  viewplayer = player;
  INT64 x = point->x, y = point->y;
  INT64 z = point->spawnpoint ? INT64{point->spawnpoint->angle} << FRACBITS : 0;
  x += quake.x;
  y += quake.y;
  z += quake.z;

  const mapheader_t *header = P_MapHeaderOf(gamemap);
  // The viewer whose place moves the skybox eye: the away-view object, the
  // chase camera, or the player's body.
  const mobj_t *body = LiveObject(player->mo);
  const bool turned = away || thiscam->chase;
  const bool haveviewer = away || thiscam->chase || body;
  if (header && haveviewer) {
    const INT64 vx = away ? away->x : thiscam->chase ? thiscam->x : body->x;
    const INT64 vy = away ? away->y : thiscam->chase ? thiscam->y : body->y;
    const INT64 vz = away ? away->z : thiscam->chase ? thiscam->z : player->viewz;
    if (const mobj_t *centre = skyboxmo[1]) {
      auto scaled = [](INT64 viewer, INT64 centrepos, INT64 s) -> INT64 {
        if (s > 0) return (viewer - centrepos) / s;
        if (s < 0) return (centrepos - viewer) * s;
        return 0;
      };
      const INT64 dx = scaled(vx, centre->x, header->skybox_scalex);
      const INT64 dy = scaled(vy, centre->y, header->skybox_scaley);
      if (turned) {
        const angle_t a = point->angle;
        if (a == 0) {
          x += dx, y += dy;
        } else if (a == ANGLE_90) {
          x -= dy, y += dx;
        } else if (a == ANGLE_180) {
          x -= dx, y -= dy;
        } else if (a == ANGLE_270) {
          x += dy, y -= dx;
        } else {
          const INT64 c = finecosine[a >> ANGLETOFINESHIFT], s = finesine[a >> ANGLETOFINESHIFT];
          x += (dx * c - dy * s) >> FRACBITS;
          y += (dx * s + dy * c) >> FRACBITS;
        }
      } else {
        x += dx;
        y += dy;
      }
    }
    const INT64 sz = header->skybox_scalez;
    if (sz > 0) z += vz / sz;
    else if (sz < 0) z -= sz * vz;
  }
  viewx = ClampFixed(x);
  viewy = ClampFixed(y);
  viewz = ClampFixed(z);

  viewsector = SectorAt(point->subsector);
  FinishViewSetup();
}

void R_AddPortal(INT32 line1, INT32 line2) {
  auto *portal = static_cast<queuedportal_t *>(Z_Calloc(sizeof(queuedportal_t), ZT_LEVEL, nullptr));
  portal->line1 = line1;
  portal->line2 = line2;
  portal->pass = static_cast<UINT8>(portalrender + 1);
  if (portal_cap) portal_cap->next = portal;
  else portal_base = portal;
  portal_cap = portal;
}

void R_RenderPlayerView(player_t *player) {
  renderstats = renderstats_t{};
  if (cv_homremoval.value && player == &players[displayplayer]) {
    const INT32 color = cv_homremoval.value == 1 ? 31 : static_cast<INT32>((timeinmap & 15) + 128);
    V_DrawFill(0, 0, vid.width, vid.height, color);
  }

  portalrender = 0;
  FreePortalQueue();
  const INT32 view = (splitscreen && player == &players[secondarydisplayplayer]) ? 1 : 0;
  skyVisible = viewskyvisible[view];

  const bool skybox = skyboxmo[0] && cv_skybox.value;
  if (skybox && skyVisible) {
    R_SkyboxFrame(player);
    R_ClearClipSegs();
    R_ClearDrawSegs();
    R_ClearPlanes();
    R_ClearSprites();
    R_RenderBSPNode(numnodes - 1);
    R_DrawPlanes();
    R_DrawMasked();
  }

  R_SetupFrame(player, skybox);
  validcount++;
  skyVisible = false;
  framecount++;
  R_ClearClipSegs();
  R_ClearDrawSegs();
  R_ClearPlanes();
  R_ClearSprites();
  NetUpdate();
  R_RenderBSPNode(numnodes - 1);
  R_DrawPlanes();
  R_DrawMasked();

  // Sky seen through a portal asks for the skybox pass as well.
  RenderPortals(player, skybox);
  viewskyvisible[view] = skyVisible;
  NetUpdate();
}
