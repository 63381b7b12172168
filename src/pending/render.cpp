// Stand-ins for the renderer's sprites, skins and masked drawing.

#include "v_video.h"

// The continue icon needs the skins' sprite frames, which are not loaded
// yet: nothing is drawn.
void V_DrawContinueIcon(INT32, INT32, INT32, INT32, UINT8) {}

#include "r_things.h"

// No skins are loaded yet.
skin_t skins[MAXSKINS] = {};
INT32 numskins = 0;

// Skins are not loaded yet: every player gets the built-in character's
// statistics, so that players run and jump.
#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "p_mobj.h"

void SetPlayerSkinByNum(INT32 playernum, INT32) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  player_t *p = &players[playernum];
  p->skin = 0;
  if (p->mo) p->mo->skin = &skins[0];
  p->charability = CA_JOLT;
  p->charability2 = CA2_SPINDASH;
  p->charflags = SF_SUPER | SF_SUPERANIMS | SF_SUPERSPIN;
  p->joltitem = mobjinfo[MT_PLAYER].painchance;
  p->spinitem = mobjinfo[MT_PLAYER].damage;
  p->revitem = mobjinfo[MT_PLAYER].raisestate;
  p->actionspd = 60 << FRACBITS;
  p->mindash = 15 << FRACBITS;
  p->maxdash = 90 << FRACBITS;
  p->normalspeed = 36 << FRACBITS;
  p->runspeed = 28 << FRACBITS;
  p->thrustfactor = 5;
  p->accelstart = 96;
  p->acceleration = 40;
  p->jumpfactor = FRACUNIT;
}
void SetPlayerSkin(INT32 playernum, const char *) { SetPlayerSkinByNum(playernum, 0); }

INT32 objectsdrawn = 0;
INT32 usebuffer = 0;

// ---- Sprites and masked drawing: no sprites are projected and nothing
// masked is drawn until the sprite code lands.
void R_InitDrawNodes() {}
void R_ClearSprites() {}
void R_AddSprites(sector_t *, INT32) {}
void R_DrawMasked() {}

// ---- Sprites and skins of an added file: not loaded yet, only noted.
#include <string>

#include "pending/calllog.h"

// No sprite definitions are built yet.
spritedef_t *sprites = nullptr;
size_t numsprites = 0;

void R_AddSpriteDefs(UINT16 wadnum) { PendingCall("R_AddSpriteDefs " + std::to_string(wadnum)); }
void R_AddSkins(UINT16 wadnum) { PendingCall("R_AddSkins " + std::to_string(wadnum)); }
