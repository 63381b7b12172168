// The screen: the current video mode, the scale factors that map the
// virtual 320 x 200 frame onto it, mode changes between frames, the 8-bit
// drawer selection, the CPU features in use and the frame counter.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct consvar_t;

// The virtual frame every 2D position is given in.
inline constexpr INT32 BASEVIDWIDTH = 320;
inline constexpr INT32 BASEVIDHEIGHT = 200;

// The largest screen; it sizes the renderer's per-column and per-row tables.
inline constexpr INT32 MAXVIDWIDTH = 1920;
inline constexpr INT32 MAXVIDHEIGHT = 1200;

struct viddef_t {
  INT32 modenum;         // current mode number
  UINT8 *buffer;         // the five software screen buffers, one after another
  INT32 rowbytes;        // bytes per row
  INT32 width, height;   // size in pixels
  INT32 recalc;          // set after a mode change; the display calls SCR_Recalc
  UINT8 *direct;         // the displayed frame buffer, when the video layer gives one
  INT32 dupx, dupy;      // integer scale of the 320 x 200 frame
  fixed_t fdupx, fdupy;  // exact scales as 16.16
  INT32 bpp;             // bytes per pixel
  fixed_t baseratio;
  UINT8 smalldupx, smalldupy;  // scale of V_SMALLSCALEPATCH
  UINT8 meddupx, meddupy;      // scale of V_MEDSCALEPATCH
  fixed_t fsmalldupx, fsmalldupy, fmeddupx, fmeddupy;
};

extern viddef_t vid;

// 0: no change pending; n: switch to mode n - 1 before the next frame.
extern INT32 setmodeneeded;
// Mirrors vid.bpp.
extern UINT8 scr_bpp;

// CPU features the drawers may use, set once at start-up.
extern INT32 R_486, R_586, R_MMX, R_3DNow, R_MMXExt, R_SSE, R_SSE2, R_ASM;

// Frames shown in each tic of the last second, and the last tic counted.
extern UINT8 fpsgraph[TICRATE];
extern tic_t lasttic;

extern consvar_t cv_scr_width, cv_scr_height, cv_scr_depth, cv_fullscreen, cv_ticrate;

void SCR_Startup();
void SCR_CheckDefaultMode();
void SCR_SetMode();
void SCR_Recalc();
void SCR_SetDefaultMode();
void SCR_ChangeFullscreen();
boolean SCR_IsAspectCorrect(INT32 width, INT32 height);
void SCR_DisplayTicRate();
