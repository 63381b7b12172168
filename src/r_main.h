// The software renderer's view state and its set-up.
#pragma once

#include "r_defs.h"

// Eye position and direction of the view being drawn.
extern fixed_t viewx, viewy, viewz;
extern angle_t viewangle;

// Horizontal and vertical projection scale (both centerxfrac).
extern fixed_t projection, projectiony;

// A view-size change is pending; the display applies it before the next frame.
extern boolean setsizeneeded;
void R_SetViewSize();

struct consvar_t;
// "translucenthud": the level the HUD translucency flags of the patch
// drawer resolve to (0 invisible .. 10 opaque).
extern consvar_t cv_translucenthud;

// The post-processing effect of each view for the current frame.
extern INT32 postimgtype, postimgtype2;

struct player_t;

// "renderview" and "showhud".
extern consvar_t cv_renderview;
extern consvar_t cv_showhud;
// The post-processing effect and parameter of each view for this frame.
extern INT32 postimgparam, postimgparam2;

// Registers the game, camera and renderer variables.
void R_RegisterEngineStuff();
// Renderer start-up: textures, flats, sprites, tables.
void R_Init();
// Applies a pending view size.
void R_ExecuteSetViewSize();
// Renders the player's view at viewwindowx, viewwindowy.
void R_RenderPlayerView(player_t *player);
// "rultapickup": a flying player may carry another.
extern consvar_t cv_rultapickup;

// Drops per blockmap cell ("precipdensity") and the eye height in whole
// units ("viewheight").
extern consvar_t cv_precipdensity;
extern consvar_t cv_viewheight;

// Sets up the views after split screen was turned on or off.
void SplitScreen_OnChange();
