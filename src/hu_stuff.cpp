// The heads-up text layer: start-up, the per-tic update and the drawer
// that puts the chat line and the centred echo over the game.
#include "hu_stuff.h"

#include "am_map.h"
#include "d_main.h"
#include "d_net.h"
#include "g_game.h"
#include "g_input.h"
#include "hu_cecho.h"
#include "hu_chat.h"
#include "v_video.h"

// HU_Ticker sets this afresh on every pass that is not dedicated, so it follows the held key
// rather than toggling.
boolean hu_showscores = false;
namespace {

boolean headsupactive = false;
player_t *plr = nullptr;

}  // namespace

void HU_Init() {
  HU_RegisterChatCommands();
  RegisterNetXCmd(XD_SAY, Got_Saycmd);
  shiftxform = english_shiftxform;
  HU_LoadGraphics();
}

void HU_Start() {
  headsupactive = true;
  plr = &players[consoleplayer];
}

void HU_Ticker() {
  if (dedicated) return;
  hu_tick = (hu_tick + 1) & 7;
  constexpr INT32 gc_scores = 33;
  // Two keys can share the control. Zero counts as unbound, and the range test must come before
  // the key is used as an index into gamekeydown.
  const INT32 key0 = gamecontrol[gc_scores][0], key1 = gamecontrol[gc_scores][1];
  const boolean held = (key0 > 0 && key0 < NUMINPUTS && gamekeydown[key0]) ||
                       (key1 > 0 && key1 < NUMINPUTS && gamekeydown[key1]);
  hu_showscores = held ? !chat_on : false;
}

void HU_Drawer() {
  if (chat_on) HU_DrawChat();
  if (cechotimer) HU_DrawCEcho();
}

// Bit i of pemeralds puts gem i, at half size, on SPOTS[i]: bits 0 to 5 ring the point and bit 6
// sits on it. 0x41 thus draws one gem six units above the centre and one in the centre.
void HU_DrawEmeralds(INT32 x, INT32 y, INT32 pemeralds) {
  struct Spot {
    INT32 dx, dy;
  };
  static constexpr Spot SPOTS[7] = {{0, -6}, {4, -3}, {4, 3}, {0, 6}, {-4, 3}, {-4, -3}, {0, 0}};
  for (INT32 i = 0; i < 7; i++)
    if ((pemeralds & (1 << i)) && tinyemeraldpics[i])
      V_DrawFixedPatch((x + SPOTS[i].dx) << FRACBITS, (y + SPOTS[i].dy) << FRACBITS, FRACUNIT / 2, 0,
                       tinyemeraldpics[i], nullptr);
}
