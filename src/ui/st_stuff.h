// The in-level status overlay.
#pragma once

#include "qtypes.h"

void ST_Init();
// Draws the overlay for the shown players.
void ST_Drawer(boolean refresh);

// Restarts the overlay for the console player.
void ST_Start();
// Drop and reload the overlay's graphics after a file was added.
void ST_UnloadGraphics();
void ST_LoadGraphics();
void ST_ReloadSkinFaceGraphics();
// Loads the life icons of one skin (face and super face lump names).
void ST_LoadFaceGraphics(const char *facestr, const char *superstr, INT32 skinnum);

// The overlay is drawn over the level view ("showhud").
extern boolean st_overlay;
// The palette shown: 0 normal, else a flash; -1 shows it again next frame.
extern INT32 st_palette;
// Shows the drawn player's flash palette, or the normal one.
void ST_doPaletteStuff();

struct player_t;
// The two players are on one side: chat's team messages reach them both.
boolean ST_SameTeam(player_t *a, player_t *b);

// ---- HUD item positions ----

// One item's position in the 320 x 200 virtual screen.
struct hudinfo_t {
  INT32 x, y;
};

// The HUD items; a SPLIT row replaces its plain row while the screen is split.
enum hudnum_t : INT32 {
  HUD_LIVESNAME, HUD_LIVESPIC, HUD_LIVESNUM, HUD_LIVESX, HUD_RINGS, HUD_RINGSSPLIT, HUD_RINGSNUM,
  HUD_RINGSNUMSPLIT, HUD_SCORE, HUD_SCORENUM, HUD_TIME, HUD_TIMESPLIT, HUD_MINUTES, HUD_MINUTESSPLIT,
  HUD_TIMECOLON, HUD_TIMECOLONSPLIT, HUD_SECONDS, HUD_SECONDSSPLIT, HUD_TIMETICCOLON, HUD_TICS,
  HUD_SS_TOTALRINGS, HUD_SS_TOTALRINGS_SPLIT, HUD_GETRINGS, HUD_GETRINGSNUM, HUD_TIMELEFT, HUD_TIMELEFTNUM,
  HUD_TIMEUP, HUD_HUNTPICS, HUD_GRAVBOOTSICO, HUD_LAP,
  NUMHUDITEMS
};

extern hudinfo_t hudinfo[NUMHUDITEMS];

// The player whose overlay is being drawn.
extern player_t *stplyr;
// The overlay's pictures are loaded.
extern boolean st_graphicsloaded;
// The flat that fills the border around a smaller view ("MDWFLR01").
extern INT32 st_borderpatchnum;

// Screen pixels of virtual coordinates for the overlay being drawn: SCY
// halves and, for the second view, moves into the lower half.
INT32 SCX(INT32 x);
INT32 SCZ(INT32 y);
INT32 SCY(INT32 y);
INT32 STRINGY(INT32 y);

void ST_Ticker();
// Draws the overlay of stplyr.
void ST_overlayDrawer();
void ST_changeDemoView();
