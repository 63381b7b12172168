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
