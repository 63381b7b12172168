// Stand-ins for the renderer selection and 2D drawing.

#include "r_main.h"
#include "r_segs.h"

// The wall code sets these for the wall being stored.
fixed_t rw_distance = 0;
angle_t rw_normalangle = 0;

boolean setsizeneeded = false;
void R_SetViewSize() { setsizeneeded = true; }

#include "r_draw.h"

INT32 viewwindowy = 0;

// The column and span drawers are not built yet: they draw nothing.
void R_DrawColumn_8() {}
void R_DrawShadeColumn_8() {}
void R_DrawTranslucentColumn_8() {}
void R_DrawTranslatedColumn_8() {}
void R_DrawTranslatedTranslucentColumn_8() {}
void R_Draw2sMultiPatchColumn_8() {}
void R_DrawSpan_8() {}
void R_DrawSplat_8() {}

void (*colfunc)() = nullptr;
void (*basecolfunc)() = nullptr;
void (*fuzzcolfunc)() = nullptr;
void (*transcolfunc)() = nullptr;
void (*shadecolfunc)() = nullptr;
void (*spanfunc)() = nullptr;
void (*basespanfunc)() = nullptr;
void (*splatfunc)() = nullptr;
void (*transtransfunc)() = nullptr;
void (*twosmultipatchfunc)() = nullptr;
void (*walldrawerfunc)() = nullptr;

#include "v_video.h"

// The continue icon needs the skins' sprite frames, which are not loaded
// yet: nothing is drawn.
void V_DrawContinueIcon(INT32, INT32, INT32, INT32, UINT8) {}

#include "r_things.h"

// No skins are loaded yet.
skin_t skins[MAXSKINS] = {};
INT32 numskins = 0;

#include "r_sky.h"

// The sky drawer is not built yet: nothing to prepare.
void R_SetupSkyDraw() {}

INT32 postimgtype = 0, postimgtype2 = 0;

// Skins are not loaded yet: there is no skin to give.
void SetPlayerSkin(INT32, const char *) {}

// ---- The renderer's set-up and the player views (until the renderer lands).
#include "cvar.h"
#include "r_things.h"

consvar_t cv_renderview = {"renderview", "On", 0, CV_OnOff, nullptr, 1};
consvar_t cv_showhud = {"showhud", "Yes", CV_SAVE, CV_YesNo, nullptr, 1};
INT32 postimgparam = 0, postimgparam2 = 0;

INT32 viewwindowx = 0;
INT32 viewheight = 0;
UINT8 *topleft = nullptr;
UINT8 *ylookup[MAXVIDHEIGHT];
UINT8 *ylookup1[MAXVIDHEIGHT];
UINT8 *ylookup2[MAXVIDHEIGHT];
INT32 objectsdrawn = 0;
INT32 usebuffer = 0;

void R_RegisterEngineStuff() {
  CV_RegisterVar(&cv_renderview);
  CV_RegisterVar(&cv_showhud);
}
// No textures, flats or sprites to set up yet.
void R_Init() {}
void R_ExecuteSetViewSize() { setsizeneeded = false; }
// The level view is not drawn yet.
void R_RenderPlayerView(player_t *) {}
#include "cvar.h"

// Carrying stays off until the renderer's settings are registered.
consvar_t cv_rultapickup = {"rultapickup", "Off"};

// ---- The renderer's game settings at their defaults.
#include "cvar.h"
consvar_t cv_precipdensity = {"precipdensity", "Moderate", 0, nullptr, nullptr, 2};
consvar_t cv_viewheight = {"viewheight", "41", 0, nullptr, nullptr, 41};
// ---- Sprites and skins of an added file: not loaded yet, only noted.
#include <string>

#include "pending/calllog.h"

// No sprite definitions are built yet.
spritedef_t *sprites = nullptr;
size_t numsprites = 0;

void R_AddSpriteDefs(UINT16 wadnum) { PendingCall("R_AddSpriteDefs " + std::to_string(wadnum)); }
void R_AddSkins(UINT16 wadnum) { PendingCall("R_AddSkins " + std::to_string(wadnum)); }

#include "g_game.h"
// No skins are loaded yet: the number is only kept.
void SetPlayerSkinByNum(INT32 playernum, INT32 skinnum) {
  if (playernum >= 0 && playernum < MAXPLAYERS && skinnum >= 0 && skinnum < MAXSKINS) players[playernum].skin = skinnum;
}
// The views are not split yet.
void SplitScreen_OnChange() {}
