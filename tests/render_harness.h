// Rendering a level of the base data set from a chosen eye, for the
// renderer's tests and its benchmark.
//
// How to use it:
//   renderharness::Start(datadir);          // once: data set, renderer start-up
//   renderharness::LoadMap(99);             // a level of the data set
//   renderharness::SetScreen(320, 200);     // a software screen (split: two views)
//   renderharness::Frame f = renderharness::Render({256, 256, 41, 90, 0});
//
// The eye is a chase camera placed exactly where the viewpoint says, so no
// object needs to be spawned; in split screen the second view uses the
// second camera and player.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "support/level_harness.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_demo.h"
#include "g_ticcmd.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_main.h"
#include "hardware/hw_trick.h"
#include "i_video.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_draw.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_sky.h"
#include "r_state.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace renderharness {

// An eye: position in map units (z is the eye height above 0), the view
// direction and the pitch in degrees (positive looks up).
struct Viewpoint {
  const char *name;
  INT32 x, y, z;
  INT32 angle, pitch;
};

using Frame = std::vector<UINT8>;

inline std::vector<UINT8> &ScreenStore() {
  static std::vector<UINT8> store;
  return store;
}

// Loads the data set (with the border graphics) and starts the renderer.
inline bool Start(const std::string &datadir, std::string *error = nullptr) {
  static int started = -1;
  if (started >= 0) return started == 1;
  started = 0;
  if (!levelharness::LoadLevel(datadir, 1, error)) return false;
  // The sprites of the items and the characters, for the views that show
  // objects; R_Init builds their definitions and skins.
  for (const char *file : {"player.dta", "rings.dta", "patch.dta"}) {
    if (W_LoadWadFile((datadir + file).c_str()) == LUMP_ABSENT) {
      if (error) *error = "cannot load " + datadir + file;
      return false;
    }
  }
  rendermode = render_soft;
  R_Init();
  started = 1;
  return true;
}

inline bool LoadMap(INT32 map, const std::string &datadir, std::string *error = nullptr) {
  return levelharness::LoadLevel(datadir, map, error);
}

// Loads a level as the game does in OpenGL mode: the loading screen stays
// off the window, then the polygons and the texture cache are prepared.
inline bool LoadMapForOpenGL(INT32 map, const std::string &datadir, std::string *error = nullptr) {
  rendermode = render_soft;
  const bool loaded = levelharness::LoadLevel(datadir, map, error);
  rendermode = render_opengl;
  if (!loaded) return false;
  HWR_CorrectSWTricks();
  HWR_CreatePlanePolygons(numnodes - 1);
  HWR_PrepLevelCache(static_cast<size_t>(numtextures));
  return true;
}

// A software screen of w x h, split in two views when split is set.
inline void SetScreen(INT32 w, INT32 h, bool split = false) {
  vid = viddef_t{};
  vid.width = w;
  vid.height = h;
  vid.rowbytes = w;
  vid.bpp = 1;
  ScreenStore().assign(static_cast<size_t>(w) * h * NUMSCREENS, 0);
  vid.buffer = ScreenStore().data();
  SCR_Recalc();
  colfunc = basecolfunc = walldrawerfunc = wallcolfunc = R_DrawColumn_8;
  fuzzcolfunc = R_DrawTranslucentColumn_8;
  transcolfunc = R_DrawTranslatedColumn_8;
  transtransfunc = R_DrawTranslatedTranslucentColumn_8;
  shadecolfunc = R_DrawShadeColumn_8;
  twosmultipatchfunc = R_Draw2sMultiPatchColumn_8;
  spanfunc = basespanfunc = R_DrawSpan_8;
  splatfunc = R_DrawSplat_8;
  splitscreen = split;
  R_ExecuteSetViewSize();
  R_SetupSkyDraw();
}

inline void PlaceCamera(camera_t &cam, const Viewpoint &vp) {
  cam.x = vp.x * FRACUNIT;
  cam.y = vp.y * FRACUNIT;
  cam.z = vp.z * FRACUNIT;
  cam.height = 0;
  cam.angle = FixedAngle(vp.angle * FRACUNIT);
  cam.aiming = FixedAngle(vp.pitch * FRACUNIT);
  cam.subsector = R_PointInSubsector(cam.x, cam.y);
  cam.chase = true;
  // The local player aims where its camera looks.
  (&cam == &camera2 ? localaiming2 : localaiming) = static_cast<INT32>(cam.aiming);
}

// The first two players alive, in the game, seen through chase cameras.
inline void PreparePlayers() {
  consoleplayer = displayplayer = 0;
  secondarydisplayplayer = 1;
  demoplayback = false;
  for (INT32 i = 0; i < 2; i++) {
    players[i].playerstate = PST_LIVE;
    players[i].spectator = false;
    players[i].awayviewtics = 0;
    playeringame[i] = true;
  }
  cv_chasecam.value = cv_chasecam2.value = 1;
}

// Renders one frame (both views in split screen, the second from `second`)
// with homremoval in the given mode; timeinmap picks the Flash colour.
inline Frame Render(const Viewpoint &vp, INT32 homremoval = 0, tic_t time = 0, const Viewpoint *second = nullptr) {
  PreparePlayers();
  cv_homremoval.value = homremoval;
  timeinmap = time;
  PlaceCamera(camera, vp);

  viewwindowy = 0;
  for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup1[i];
  topleft = screens[0] + viewwindowy * vid.width + viewwindowx;
  R_RenderPlayerView(&players[0]);
  if (splitscreen) {
    PlaceCamera(camera2, second ? *second : vp);
    viewwindowy = vid.height / 2;
    for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup2[i];
    topleft = screens[0] + viewwindowy * vid.width + viewwindowx;
    R_RenderPlayerView(&players[1]);
    viewwindowy = 0;
    for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup1[i];
  }
  return Frame(screens[0], screens[0] + static_cast<size_t>(vid.width) * vid.height);
}

}  // namespace renderharness
