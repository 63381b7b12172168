// The status overlay: its item positions, pictures and start, and the
// frame entry that draws it for each shown player.
#include "st_stuff.h"

#include <cstdio>
#include <cstring>

#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "i_video.h"
#include "m_menu.h"
#include "r_things.h"
#include "screen.h"
#include "v_video.h"
#include "st_internal.h"
#include "st_pics.h"
#include "w_wad.h"
#include "z_zone.h"

// Holds the state the overlay's drawing code shares and draws the overlay for each shown player.
// ST_Drawer points stplyr at a player before drawing; SCY and STRINGY read it to choose the half
// of a split screen, so it must be set before either is used. The pictures sit under one zone tag
// and are freed together, after which both ST_LoadGraphics and ST_ReloadSkinFaceGraphics are
// needed to restore them. The table below is indexed by hudnum_t, so its rows must keep that
// enum's order.
hudinfo_t hudinfo[NUMHUDITEMS] = {
    {34, 176},  {16, 176},  {74, 184},  {38, 186},  {16, 42},   {220, 10},  {112, 42},  {288, 10},
    {16, 10},   {128, 10},  {17, 26},   {136, 10},  {88, 26},   {188, 10},  {88, 26},   {188, 10},
    {112, 26},  {212, 10},  {112, 26},  {136, 26},  {112, 56},  {288, 40},  {110, 93},  {160, 93},
    {124, 160}, {168, 176}, {130, 93},  {152, 168}, {152, 24},  {240, 160},
};

player_t *stplyr = nullptr;
boolean st_graphicsloaded = false;
INT32 st_borderpatchnum = -1;
boolean st_overlay = true;
INT32 st_palette = 0;

patch_t *sboscore, *sbotime, *sbocolon, *sboperio, *sborings, *rrings;
patch_t *sboover, *timeover, *stlivex, *stlivebk;
patch_t *ngrtimer, *getall, *timeup;
patch_t *race1, *race2, *race3, *racego;
patch_t *tagico, *rflagico, *bflagico, *rmatcico, *bmatcico, *gotrflag, *gotbflag, *nonicon;
patch_t *curweap, *ringind, *infnind, *autoind, *bnceind, *scatind, *grenind, *bombind, *railind;
patch_t *ngradeletters[7];
patch_t *faceprefix[MAXSKINS], *superprefix[MAXSKINS];
boolean facefreed[MAXSKINS];

namespace {

boolean st_stopped = true;

patch_t *Pic(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_HUDGFX)); }

}  // namespace

void ST_LoadGraphics() {
  st_borderpatchnum = W_CheckNumForName("MDWFLR01");
  struct Named {
    patch_t **pic;
    const char *name;
  };
  static constexpr Named PICS[] = {
      {&sboscore, "SBOSCORE"}, {&sbotime, "SBOTIME"},   {&sbocolon, "SBOCOLON"}, {&sboperio, "SBOPERIO"},
      {&sborings, "SBORINGS"}, {&rrings, "RRINGS"},     {&sboover, "SBOOVER"},   {&timeover, "TIMEOVER"},
      {&stlivex, "STLIVEX"},   {&stlivebk, "STLIVEBK"}, {&ngrtimer, "NGRTIMER"}, {&getall, "GETALL"},
      {&timeup, "TIMEUP"},     {&race1, "RACE1"},       {&race2, "RACE2"},       {&race3, "RACE3"},
      {&racego, "RACEGO"},     {&tagico, "TAGICO"},     {&rflagico, "RFLAGICO"}, {&bflagico, "BFLAGICO"},
      {&rmatcico, "RMATCICO"}, {&bmatcico, "BMATCICO"}, {&gotrflag, "GOTRFLAG"}, {&gotbflag, "GOTBFLAG"},
      {&nonicon, "NONICON"},   {&curweap, "CURWEAP"},   {&ringind, "RINGIND"},   {&infnind, "INFNIND"},
      {&autoind, "AUTOIND"},   {&bnceind, "BNCEIND"},   {&scatind, "SCATIND"},   {&grenind, "GRENIND"},
      {&bombind, "BOMBIND"},   {&railind, "RAILIND"},
  };
  for (const Named &n : PICS) *n.pic = Pic(n.name);
  for (INT32 g = 0; g < 7; g++) {
    char name[9];
    std::snprintf(name, sizeof name, "GRADE%d", static_cast<int>(g));
    ngradeletters[g] = Pic(name);
  }
  st_graphicsloaded = true;
}

// The life icons live under the HUD tag too: freeing it frees them.
void ST_UnloadGraphics() {
  // Only the face tables are cleared below. The other picture pointers keep their old addresses
  // until ST_LoadGraphics runs again, so check st_graphicsloaded before using them.
  Z_FreeTags(ZT_HUDGFX, ZT_HUDGFX);
  st_graphicsloaded = false;
  for (INT32 i = 0; i < MAXSKINS; i++) {
    faceprefix[i] = superprefix[i] = nullptr;
    facefreed[i] = true;
  }
}

void ST_LoadFaceGraphics(const char *facestr, const char *superstr, INT32 skinnum) {
  if (skinnum < 0 || skinnum >= MAXSKINS) return;
  // A skin naming an icon no file holds shows none, rather than stopping.
  // The names are lump names of up to eight characters, terminated only
  // when shorter.
  const auto face = [](const char *field) -> patch_t * {
    // Copying at most 8 characters into 9 zeroed bytes leaves the last byte zero, so a full
    // eight-character name is still terminated.
    char name[9] = {};
    std::strncpy(name, field, 8);
    return W_CheckNumForName(name) == LUMPERROR ? nullptr : Pic(name);
  };
  faceprefix[skinnum] = face(facestr);
  superprefix[skinnum] = face(superstr);
  facefreed[skinnum] = false;
}

void ST_ReloadSkinFaceGraphics() {
  for (INT32 i = 0; i < numskins; i++) ST_LoadFaceGraphics(skins[i].face, skins[i].superface, i);
}

void ST_Init() {
  for (INT32 i = 0; i < MAXSKINS; i++) {
    // The skins the renderer added during start-up have loaded theirs.
    if (!faceprefix[i]) facefreed[i] = true;
  }
  if (dedicated) return;
  ST_LoadGraphics();
}

void ST_Start() {
  if (st_stopped) {
    V_SetPalette(0);
    st_stopped = false;
  }
  st_palette = -1;  // shown again by the next frame
  stplyr = &players[displayplayer];
}

// The palette of the frame: the normal one while the game stands still,
// else the drawn player's flash, if one runs.
void ST_doPaletteStuff() {
  INT32 palette = 0;
  // An open menu suppresses the flash only outside a netgame. Flash numbers above 13 are held at
  // 13.
  if (!paused && !(menuactive && !netgame) && stplyr && stplyr->flashcount)
    palette = stplyr->flashpal < 13 ? stplyr->flashpal : 13;
  if (palette == st_palette) return;
  st_palette = palette;
  if (rendermode == render_opengl) {
    V_SetPalette(0);  // the flash is the OpenGL renderer's own screen tint
  } else if (rendermode != render_none) {
    LoadMapPalette();
    // One palette colours the whole screen, so a flash for one player would tint both views of a
    // split screen.
    if (!splitscreen) V_SetPalette(palette);
  }
}

void ST_Ticker() {}

void ST_changeDemoView() { ST_Start(); }

patch_t *ST_HudPic(const char *name) {
  if (W_CheckNumForName(name) == LUMPERROR) return nullptr;
  return Pic(name);
}

// The product is taken in 64 bits because a coordinate times a fixed-point scale can exceed 32
// bits before the shift. At a scale of 2.5, x = 16 gives 40.
INT32 SCX(INT32 x) { return static_cast<INT32>((static_cast<INT64>(x) * vid.fdupx) >> FRACBITS); }
INT32 SCZ(INT32 y) { return static_cast<INT32>((static_cast<INT64>(y) * vid.fdupy) >> FRACBITS); }

// On a screen 400 pixels high at scale 2, y = 176 becomes 352; when split, it is 176 in the first
// view and 376 in the second.
INT32 SCY(INT32 y) {
  INT32 sy = SCZ(y);
  if (splitscreen) {
    sy /= 2;
    if (stplyr != &players[displayplayer]) sy += vid.height / 2;
  }
  return sy;
}

// Works like SCY but stays in virtual units, where half of the 200 lines is 100: y = 160 gives 80
// in the first view and 180 in the second.
INT32 STRINGY(INT32 y) {
  if (!splitscreen) return y;
  return stplyr == &players[displayplayer] ? y / 2 : y / 2 + 100;
}

void ST_Drawer(boolean refresh) {
  stplyr = &players[displayplayer];
  if (st_graphicsloaded) ST_drawSeenames();
  // Must come before stplyr moves to the second player, since the palette follows the first.
  if (refresh || rendermode == render_soft) ST_doPaletteStuff();
  if (!st_graphicsloaded) return;
  ST_overlayDrawer();
  if (splitscreen) {
    // stplyr stays on the second player after the return, until the next ST_Drawer or ST_Start
    // sets it again.
    stplyr = &players[secondarydisplayplayer];
    ST_overlayDrawer();
  }
}

// The order of the tests matters: two spectators are together in any gametype, so they are matched
// before ctfteam or PF_TAGIT is compared. In ringslinger gametypes with neither teams nor tag, two
// players are never on one side unless both are spectators.
boolean ST_SameTeam(player_t *a, player_t *b) {
  if (!G_RingSlingerGametype()) return true;
  if (a->spectator && b->spectator) return true;
  if (G_GametypeHasTeams()) return a->ctfteam == b->ctfteam;
  if (G_TagGametype()) return ((a->pflags & PF_TAGIT) != 0) == ((b->pflags & PF_TAGIT) != 0);
  return false;
}
