// The column and span drawers and the view window. Every drawer takes its
// inputs from the dc_ and ds_ globals below and is called through one of
// the function pointers, which the screen set-up points at the 8-bit ones.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "screen.h"
#include "w_wad.h"

struct walllight_t;

// ---- The view window ----

// Where the view window lies in the screen, and its first pixel: pixel
// (x, y) of the view is topleft + y * vid.width + x.
extern INT32 viewwindowx, viewwindowy;
extern UINT8 *topleft;
// Row start of each view row; ylookup1 and ylookup2 are those of the first
// and second split-screen view, and the display copies the one in use into
// ylookup. columnofs is each view column's byte offset in a row.
extern UINT8 *ylookup[MAXVIDHEIGHT];
extern UINT8 *ylookup1[MAXVIDHEIGHT];
extern UINT8 *ylookup2[MAXVIDHEIGHT];
extern INT32 columnofs[MAXVIDWIDTH];

// The border lumps around a smaller view: top, bottom, left, right and the
// four corners (top-left, top-right, bottom-left, bottom-right).
enum : INT32 { BRDR_T, BRDR_B, BRDR_L, BRDR_R, BRDR_TL, BRDR_TR, BRDR_BL, BRDR_BR, NUMBRDR };
extern lumpnum_t viewborderlump[NUMBRDR];

void R_InitViewBuffer(INT32 width, INT32 height);
void R_InitViewBorder();
// Copies count bytes at offset from the background screen to screen 0.
void R_VideoErase(size_t offset, INT32 count);
// Splats are not drawn: nothing to clear.
void R_ClearLevelSplats();

// ---- Column drawer inputs ----

extern INT32 dc_x, dc_yl, dc_yh;
extern fixed_t dc_iscale, dc_texturemid;
extern UINT8 *dc_source;
extern UINT8 *dc_colormap;
extern UINT8 *dc_transmap;
extern UINT8 *dc_translation;
extern INT32 dc_texheight;  // 0: the column does not wrap
extern UINT8 dc_hires;      // every column starts at texture row 0
// The wall light list of the column being drawn (wall code).
extern walllight_t *dc_lightlist;
extern INT32 dc_numlights, dc_maxlights;

// ---- Span drawer inputs ----

extern INT32 ds_y, ds_x1, ds_x2;
extern fixed_t ds_xfrac, ds_yfrac, ds_xstep, ds_ystep;
extern UINT8 *ds_colormap;
extern UINT8 *ds_source;
extern UINT8 *ds_transmap;
// Flat addressing for the flat's size class (plane code).
extern UINT32 nflatmask, nflatxshift, nflatyshift, nflatshiftup;
// Rippling water: the background row offset and the texture offset.
extern INT32 bgofs;
extern fixed_t waterofs;

// ---- The drawers in use ----

extern void (*colfunc)();
extern void (*basecolfunc)();
extern void (*fuzzcolfunc)();
extern void (*transcolfunc)();
extern void (*shadecolfunc)();
extern void (*spanfunc)();
extern void (*basespanfunc)();
extern void (*splatfunc)();
extern void (*transtransfunc)();
extern void (*twosmultipatchfunc)();
extern void (*walldrawerfunc)();
// The drawer for wall columns: walldrawerfunc, or the shadowed drawer
// while a wall light list is active.
extern void (*wallcolfunc)();

// ---- The 8-bit drawers ----

void R_DrawColumn_8();
void R_Draw2sMultiPatchColumn_8();
void R_DrawTranslucentColumn_8();
void R_DrawTranslatedColumn_8();
void R_DrawTranslatedTranslucentColumn_8();
void R_DrawShadeColumn_8();
void R_DrawFogColumn_8();
void R_DrawColumnShadowed_8();

void R_DrawSpan_8();
void R_DrawSplat_8();
void R_DrawTranslucentSpan_8();
void R_DrawTranslucentWaterSpan_8();
void R_DrawFogSpan_8();
void R_DrawTranslucentSplat_8();
