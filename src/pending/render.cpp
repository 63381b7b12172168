// Stand-ins for the renderer's sprites, skins and masked drawing.

#include "v_video.h"

// The continue icon needs the skins' sprite frames, which are not loaded
// yet: nothing is drawn.
void V_DrawContinueIcon(INT32, INT32, INT32, INT32, UINT8) {}

#include "r_things.h"

// No skins are loaded yet.
skin_t skins[MAXSKINS] = {};
INT32 numskins = 0;

// Skins are not loaded yet: there is no skin to give.
void SetPlayerSkin(INT32, const char *) {}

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

// ---- Skins by name and number, until skins load: the loaded ones are
// searched; giving a skin only sets the player's skin number.
#include <strings.h>

#include "g_game.h"
INT32 R_SkinAvailable(const char *name) {
  for (INT32 i = 0; i < numskins; i++)
    if (strcasecmp(skins[i].name, name) == 0) return i;
  return -1;
}
void SetPlayerSkinByNum(INT32 playernum, INT32 skinnum) {
  if (playernum >= 0 && playernum < MAXPLAYERS && skinnum >= 0 && skinnum < numskins)
    players[playernum].skin = skinnum;
}
