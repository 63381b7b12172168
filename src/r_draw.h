// The column and span drawers and the view window.
#pragma once

#include "qtypes.h"

// Screen row of the top of the 3D view window.
extern INT32 viewwindowy;

// The drawers in use, chosen by the screen set-up for the screen depth.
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

// The 8-bit drawers.
void R_DrawColumn_8();
void R_DrawShadeColumn_8();
void R_DrawTranslucentColumn_8();
void R_DrawTranslatedColumn_8();
void R_DrawTranslatedTranslucentColumn_8();
void R_Draw2sMultiPatchColumn_8();
void R_DrawSpan_8();
void R_DrawSplat_8();

#include "screen.h"

// Screen column of the left of the view window, and the view's height.
extern INT32 viewwindowx;
extern INT32 viewheight;
// The first pixel of the view.
extern UINT8 *topleft;
// Row start of each view row; ylookup1 and ylookup2 are those of the first
// and second split-screen view.
extern UINT8 *ylookup[MAXVIDHEIGHT];
extern UINT8 *ylookup1[MAXVIDHEIGHT];
extern UINT8 *ylookup2[MAXVIDHEIGHT];
