// The renderer's console variables and the on-change functions of the
// chase-camera switches and split screen. The chase-camera variables
// themselves (chasecam, chasecam2, cam_* and cam2_*) belong to the chase
// camera, which registers them.
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_netplayer.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "hardware/hw_main.h"
#include "i_video.h"
#include "p_camchase.h"
#include "r_main.h"
#include "v_video.h"

namespace {

// The null string ends a list, not the value beside it: 0 is a real choice in several of these
// tables.
const CV_PossibleValue_t homremoval_cons_t[] = {{0, "No"}, {1, "Yes"}, {2, "Flash"}, {0, nullptr}};
const CV_PossibleValue_t precipdensity_cons_t[] = {{0, "None"},  {1, "Light"}, {2, "Moderate"}, {4, "Heavy"},
                                                  {6, "Thick"}, {8, "V.Thick"}, {0, nullptr}};
// R_ForEachDrawable takes 0 as no limit. The others are whole map units that WithinDistance shifts
// left by 16, so a new entry has to stay below 32768 to fit a fixed_t.
const CV_PossibleValue_t drawdist_cons_t[] = {{256, "256"},   {512, "512"},   {768, "768"},   {1024, "1024"},
                                              {1536, "1536"}, {2048, "2048"}, {3072, "3072"}, {4096, "4096"},
                                              {6144, "6144"}, {8192, "8192"}, {0, "Infinite"}, {0, nullptr}};
const CV_PossibleValue_t translucenthud_cons_t[] = {{0, "MIN"}, {10, "MAX"}, {0, nullptr}};
// MIN and MAX mark the ends of a range rather than two choices; the default of 41 lies between 16
// and 56.
const CV_PossibleValue_t viewheight_cons_t[] = {{16, "MIN"}, {56, "MAX"}, {0, nullptr}};
const CV_PossibleValue_t grgamma_cons_t[] = {{1, "MIN"}, {255, "MAX"}, {0, nullptr}};
const CV_PossibleValue_t grsoftwarefog_cons_t[] = {{0, "Off"}, {1, "On"}, {2, "LightPlanes"}, {0, nullptr}};

}  // namespace

// Values that other code reads before registration start at their defaults.
consvar_t cv_gravity = {"gravity", "0.5", CV_CALL | CV_FLOAT, nullptr, Gravity_OnChange, FRACUNIT / 2};
// The last field is the number that matches the default string, here 1 for On. Where it is left
// out, as in cv_pelkocd, the value starts at 0, which is Off.
consvar_t cv_rultapickup = {"rultapickup", "On", CV_NETVAR, CV_OnOff, nullptr, 1};
consvar_t cv_pelkocd = {"pelkocd", "Off", CV_NETVAR, CV_OnOff};
consvar_t cv_allowmlook = {"allowmlook", "Yes", CV_NETVAR, CV_YesNo, nullptr, 1};
consvar_t cv_homremoval = {"homremoval", "No", CV_SAVE, homremoval_cons_t};
consvar_t cv_flipcam = {"flipcam", "No", CV_SAVE | CV_CALL | CV_NOINIT, CV_YesNo, SendWeaponPref};
// The second split-screen player's twin of "flipcam".
consvar_t cv_flipcam2 = {"flipcam2", "No", CV_SAVE | CV_CALL | CV_NOINIT, CV_YesNo, SendWeaponPref};

consvar_t cv_precipdensity = {"precipdensity", "Moderate", CV_SAVE, precipdensity_cons_t, nullptr, 2};
consvar_t cv_drawdist = {"drawdist", "Infinite", CV_SAVE, drawdist_cons_t};
// Takes the place of cv_drawdist in R_ForEachDrawable on maps whose typeoflevel has TOL_ZELKIN.
consvar_t cv_drawdist_zelkin = {"drawdist_zelkin", "2048", CV_SAVE, drawdist_cons_t, nullptr, 2048};
// Limits weather drops only. At 0 they are walked even when the display player has no body to
// measure from.
consvar_t cv_drawdist_precip = {"drawdist_precip", "1024", CV_SAVE, drawdist_cons_t, nullptr, 1024};
consvar_t cv_shadow = {"shadow", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_offsetshadows = {"offsetshadows", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_skybox = {"skybox", "On", CV_SAVE, CV_OnOff, nullptr, 1};

consvar_t cv_renderview = {"renderview", "On", 0, CV_OnOff, nullptr, 1};
consvar_t cv_showhud = {"showhud", "Yes", CV_CALL, CV_YesNo, R_SetViewSize, 1};
consvar_t cv_translucenthud = {"translucenthud", "10", CV_SAVE, translucenthud_cons_t, nullptr, 10};
consvar_t cv_viewheight = {"viewheight", "41", 0, viewheight_cons_t, nullptr, 41};

consvar_t cv_grgammablue = {"gr_gammablue", "127", CV_SAVE | CV_CALL, grgamma_cons_t, CV_Gammaxxx_ONChange, 127};
consvar_t cv_grgammagreen = {"gr_gammagreen", "127", CV_SAVE | CV_CALL, grgamma_cons_t, CV_Gammaxxx_ONChange, 127};
consvar_t cv_grgammared = {"gr_gammared", "127", CV_SAVE | CV_CALL, grgamma_cons_t, CV_Gammaxxx_ONChange, 127};
consvar_t cv_grfovchange = {"gr_fovchange", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_grfog = {"gr_fog", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_groldcardcompatibility = {"gr_oldcardcompatibility", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_grfogcolor = {"gr_fogcolor", "AAAAAA", CV_SAVE};
consvar_t cv_grsoftwarefog = {"gr_softwarefog", "Off", CV_SAVE, grsoftwarefog_cons_t};
consvar_t cv_grstaticlighting = {"gr_staticlighting", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_grdynamiclighting = {"gr_dynamiclighting", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_grcoronas = {"gr_coronas", "On", CV_SAVE, CV_OnOff, nullptr, 1};
// The starting number is in 16.16, so the string 1 pairs with FRACUNIT, as 0.5 pairs with FRACUNIT
// / 2 in cv_gravity.
consvar_t cv_grcoronasize = {"gr_coronasize", "1", CV_SAVE | CV_FLOAT, nullptr, nullptr, FRACUNIT};

// Registers the first group on a dedicated server too, and the second only on other machines.
// rendermode has to be settled before the call, as it decides whether the OpenGL commands are
// added.
void R_RegisterEngineStuff() {
  for (consvar_t *v : {&cv_gravity, &cv_rultapickup, &cv_pelkocd, &cv_allowmlook, &cv_homremoval, &cv_flipcam,
                       &cv_flipcam2})
    CV_RegisterVar(v);
  if (dedicated) return;

  // The chase-camera variables are registered by this list as well.
  for (consvar_t *v : {&cv_precipdensity, &cv_drawdist, &cv_drawdist_zelkin, &cv_drawdist_precip, &cv_chasecam,
                       &cv_chasecam2, &cv_shadow, &cv_offsetshadows, &cv_skybox, &cv_cam_dist, &cv_cam2_dist,
                       &cv_cam_still, &cv_cam2_still, &cv_cam_height, &cv_cam2_height, &cv_cam_speed,
                       &cv_cam2_speed, &cv_cam_rotate, &cv_cam2_rotate, &cv_cam_rotspeed, &cv_cam2_rotspeed,
                       &cv_renderview, &cv_showhud, &cv_translucenthud,
                       &cv_viewheight, &cv_grgammablue, &cv_grgammagreen, &cv_grgammared, &cv_grfovchange, &cv_grfog,
                       &cv_groldcardcompatibility, &cv_grfogcolor, &cv_grsoftwarefog, &cv_grstaticlighting,
                       &cv_grdynamiclighting, &cv_grcoronas, &cv_grcoronasize})
    CV_RegisterVar(v);
  if (rendermode == render_opengl) HWR_AddCommands();
}

// Analog control needs both the chase camera and the cv_useranalog preference. The preference
// itself is not changed, so switching the camera off gives 0 and switching it on again brings back
// 1 if the preference is set.
void ChaseCam_OnChange() { CV_SetValue(&cv_analog, (cv_chasecam.value && cv_useranalog.value) ? 1 : 0); }

void ChaseCam2_OnChange() {
  // While a bot is in the game, cv_analog2 keeps its value.
  if (botingame) return;
  CV_SetValue(&cv_analog2, (cv_chasecam2.value && cv_useranalog2.value) ? 1 : 0);
}

void SplitScreen_OnChange() {
  // In a netgame without cv_debug, a split screen is switched back off and nothing else runs: no
  // resize and no second player.
  if (!cv_debug && netgame) {
    if (splitscreen) {
      CONS_Alert(CONS_NOTICE, "Splitscreen not supported in netplay, sorry!\n");
      splitscreen = false;
    }
    return;
  }
  R_ExecuteSetViewSize();

  // Here no player is added or removed. The second view goes to the lowest-numbered other player:
  // with consoleplayer 0 and players 0, 2 and 3 in the game it picks 2. With nobody else, it stays
  // on consoleplayer.
  if (demoplayback || botingame) {
    secondarydisplayplayer = consoleplayer;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (playeringame[i] && i != consoleplayer) {
        secondarydisplayplayer = i;
        break;
      }
    }
    return;
  }
  if (splitscreen) CL_AddSplitscreenPlayer();
  else CL_RemoveSplitscreenPlayer();
  // Outside a netgame the server's multiplayer flag follows the split screen; in a netgame, which
  // gets this far only with cv_debug set, the flag is left alone.
  if (server && !netgame) multiplayer = splitscreen;
}
