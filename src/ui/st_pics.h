// The status overlay's pictures, loaded by ST_LoadGraphics (internal to
// the st_ modules and the score tables).
#pragma once

#include "r_patch.h"

extern patch_t *sboscore, *sbotime, *sbocolon, *sboperio, *sborings, *rrings;
extern patch_t *sboover, *timeover, *stlivex, *stlivebk;
extern patch_t *ngrtimer, *getall, *timeup;
extern patch_t *race1, *race2, *race3, *racego;
extern patch_t *tagico, *rflagico, *bflagico, *rmatcico, *bmatcico, *gotrflag, *gotbflag, *nonicon;
// The weapon selector and the rings of the match display: red, infinity,
// automatic, bounce, scatter, grenade, explosion and rail.
extern patch_t *curweap, *ringind, *infnind, *autoind, *bnceind, *scatind, *grenind, *bombind, *railind;
// The Zelkin grade letters, 0 (F) to 6 (S).
extern patch_t *ngradeletters[7];
// The life icons of each skin, normal and super; a freed face is not loaded.
extern patch_t *faceprefix[], *superprefix[];
extern boolean facefreed[];
