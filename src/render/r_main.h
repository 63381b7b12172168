// The software renderer's view state, its start-up, the projection tables
// rebuilt on every view-size change, and the order of one rendered view.
#pragma once

#include "r_data.h"
#include "r_defs.h"
#include "screen.h"

struct consvar_t;
struct player_t;
struct mobj_t;
struct camera_t;

// ---- The view being drawn ----

// Eye position and direction.
extern fixed_t viewx, viewy, viewz;
extern angle_t viewangle;
// Vertical look angle, clamped for the software renderer.
extern angle_t aimingangle;
extern fixed_t viewsin, viewcos;
extern sector_t *viewsector;
extern player_t *viewplayer;
// The object the view is taken from; null for a chase camera.
extern mobj_t *viewmobj;
// Sky planes are drawn as sky in this pass (false in a main pass with a
// skybox). skyVisible (level set-up's) tells that a sky plane was met but
// left undrawn in the last main pass.
extern boolean viewsky;
extern INT32 sscount;

// ---- The projection ----

extern INT32 viewwidth, viewheight, scaledviewwidth;
extern INT32 centerx, centery;
extern fixed_t centerxfrac, centeryfrac;
// Horizontal and vertical projection scale (both centerxfrac).
extern fixed_t projection, projectiony;

// Screen column of each fine angle of the half circle in front, and the
// view-relative angle of each column.
extern INT32 viewangletox[FINEANGLES / 2];
extern angle_t xtoviewangle[MAXVIDWIDTH + 1];
// Half the field of view, and twice that.
extern angle_t clipangle, doubleclipangle;
// Plane distance per view row for the current pitch.
extern fixed_t *yslope;
// 1 / cos of each column's view angle.
extern fixed_t distscale[MAXVIDWIDTH];
// viewheight in every column: the full-height clip for masked drawing.
extern INT16 screenheightarray[MAXVIDWIDTH];

// ---- Light tables ----

inline constexpr INT32 LIGHTLEVELS = 32;
inline constexpr INT32 LIGHTSEGSHIFT = 3;
inline constexpr INT32 MAXLIGHTSCALE = 48;
inline constexpr INT32 LIGHTSCALESHIFT = 12;
inline constexpr INT32 MAXLIGHTZ = 128;
inline constexpr INT32 LIGHTZSHIFT = 20;
// Plane lights by light band and distance; wall and sprite lights by light
// band and scale.
extern lighttable_t *zlight[LIGHTLEVELS][MAXLIGHTZ];
extern lighttable_t *scalelight[LIGHTLEVELS][MAXLIGHTSCALE];

// ---- Frame counters ----

// Main passes drawn since start-up; validcount (map utilities') is raised
// once per pass.
extern INT32 framecount;
// A view-size change is pending; the display applies it before the next frame.
extern boolean setsizeneeded;
// Number of the pass being drawn: 0 main, n a portal queued in pass n - 1.
extern UINT8 portalrender;

// A line portal queued for a pass after the main one.
struct queuedportal_t {
  INT32 line1, line2;  // the line seen, and its partner
  UINT8 pass;
  INT32 first, last;  // the columns the seen line spans
  queuedportal_t *next;
};
extern queuedportal_t *portal_base, *portal_cap;
// The columns the current pass may draw sprites in: the whole view, or the
// columns of the portal a portal pass shows.
extern INT32 portalclipstart, portalclipend;

// ---- Console variables ----

extern consvar_t cv_gravity, cv_rultapickup, cv_pelkocd, cv_allowmlook, cv_homremoval, cv_flipcam;
extern consvar_t cv_precipdensity, cv_drawdist, cv_drawdist_zelkin, cv_drawdist_precip;
extern consvar_t cv_shadow, cv_offsetshadows, cv_skybox;
extern consvar_t cv_renderview, cv_showhud, cv_translucenthud, cv_viewheight;
extern consvar_t cv_grgammablue, cv_grgammagreen, cv_grgammared, cv_grfovchange, cv_grfog;
extern consvar_t cv_groldcardcompatibility, cv_grfogcolor, cv_grsoftwarefog, cv_grstaticlighting;
extern consvar_t cv_grdynamiclighting, cv_grcoronas, cv_grcoronasize;

// "flipcam2": the second camera flips with a player whose gravity flips.
extern consvar_t cv_flipcam2;
// The post-processing effect and parameter of each view for this frame.
extern INT32 postimgtype, postimgtype2;
extern INT32 postimgparam, postimgparam2;

// ---- Interfaces ----

void R_Init();
void R_SetViewSize();
void R_ExecuteSetViewSize();
void R_SetupFrame(player_t *player, boolean skybox);
void R_SkyboxFrame(player_t *player);
void R_RenderPlayerView(player_t *player);
void R_AddPortal(INT32 line1, INT32 line2);
void R_RegisterEngineStuff();

// On-change functions of the chase-camera switches and of split screen.
void ChaseCam_OnChange();
void ChaseCam2_OnChange();
void SplitScreen_OnChange();

// The camera a view of this player uses: camera2 for the second split-screen
// player, else camera.
camera_t *R_ViewCamera(const player_t *player);
