// The OpenGL view of a player: its set-up and the front-to-back walk of the
// BSP tree that finds the floors, ceilings and walls to draw.
// HWR_RenderPlayerView, HWR_SetViewSize and HWR_InitTextureMapping are
// declared with the renderer's other entry points in hw_main.h.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct seg_t;

// The view window of the 3D view (set by HWR_SetViewSize).
extern INT32 gr_centerx, gr_basecentery, gr_centery, gr_viewwindowy, gr_windowcenterx, gr_basewindowcentery,
    gr_windowcentery;
extern float gr_pspritexscale, gr_pspriteyscale;

// Screen column of each fine angle of the half circle in front, the view
// angle of each column (vid.width + 1 of them), and the half field of view
// (set by HWR_InitTextureMapping).
extern INT32 gr_viewangletox[FINEANGLES / 2];
angle_t HWR_XToViewAngle(INT32 x);
extern angle_t gr_clipangle;

// The field of view of a view in degrees: "gr_fov" plus the player's
// widening (both 16.16), kept within 1..179 (180 turns the view inside
// out, 0 divides by zero).
float HWR_FieldOfView(fixed_t grfov, fixed_t fovadd);

// The turns of the view the walk is made in for a pitch and field of view:
// always 0; with a pitch or a field of view over 90 degrees also 90 and
// 270, and 180 when the pitch is beyond 45 degrees either way. Returns
// how many were written to turns (at most 4).
INT32 HWR_WalkTurns(angle_t aiming, float fov, angle_t turns[4]);

// The fraction along seg v1..v2 (map units) where the view ray of screen
// column x meets it, or -1 when the ray runs parallel to it.
float HWR_ClipViewSegment(INT32 x, float v1x, float v1y, float v2x, float v2y);

// Whether there is an opaque 3D floor (not translucent, fog or
// plane-inverted) under an object at (x, y) whose bottom is at z and top
// at z + height: the height of the floor it stands over, raised to such a
// 3D floor's top when the object is nearer to its middle from below.
fixed_t HWR_OpaqueFloorAtPos(fixed_t x, fixed_t y, fixed_t z, fixed_t height);

// How many walks of the tree the last view made.
extern INT32 gr_walkcount;
