// Post-processing of the OpenGL view and the tally's background.
#include "hardware/hw_post.h"

#include <cmath>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "hardware/hw_defs.h"
#include "hardware/hw_main.h"
#include "i_driver.h"
#include "r_main.h"

namespace {

// Frames drawn with a warp so far: the wave's phase.
INT32 warpstart = 0;

void Flash(const player_t *player) {
  glsurface_t surface{{255, 255, 255, 192}};
  if (player->flashpal == 4) surface.color = {255, 127, 127, 192};
  const glvertex_t quad[4] = {{-4.0f, -4.0f, 4.0f, 0, 0},
                              {4.0f, -4.0f, 4.0f, 0, 0},
                              {4.0f, 4.0f, 4.0f, 0, 0},
                              {-4.0f, 4.0f, 4.0f, 0, 0}};
  hwdriver.DrawPolygon(&surface, quad, 4,
                       POLY_ADDITIVE | POLY_NOALPHATEST | POLY_NODEPTHTEST | POLY_MODULATED | POLY_NOTEXTURE);
}

}  // namespace

boolean HWR_WarpGrid(INT32 effect, INT32 start, float points[10][10][2]) {
  float period, step, divisor;
  if (effect == 1) {
    period = 16.0f, step = 20.0f, divisor = 20.0f;
  } else if (effect == 4) {
    period = 4.0f, step = 10.0f, divisor = 30.0f;
  } else {
    return false;
  }
  for (INT32 i = 0; i < 10; i++)
    for (INT32 j = 0; j < 10; j++) {
      points[i][j][0] = std::sin((j * step + start) / period) / divisor + i - 4.5f;
      points[i][j][1] = j - 4.5f;
    }
  return true;
}

boolean HWR_LevelEnding() {
  if (gameaction == GA_EXITLEVEL) return true;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && players[i].exiting) return true;
  return false;
}

void HWR_DoPostProcessor(player_t *player) {
  if (player->flashcount) Flash(player);
  const bool intermission = gamestate == GS_INTERMISSION;
  // The screen copy is costly at large sizes: it is taken only for a warp
  // and for the frame the tally may show.
  const INT32 effect = player == &players[secondarydisplayplayer] && splitscreen ? postimgtype2 : postimgtype;
  float points[10][10][2];
  if (!splitscreen && HWR_WarpGrid(effect, warpstart, points) && hwdriver.PostImgRedraw) {
    warpstart++;
    if (hwdriver.MakeScreenTexture) hwdriver.MakeScreenTexture();
    hwdriver.PostImgRedraw(points);
  }
  if (!intermission && HWR_LevelEnding() && hwdriver.MakeScreenTexture) hwdriver.MakeScreenTexture();
}

void HWR_DrawIntermissionBG() {
  if (hwdriver.DrawIntermissionBG) hwdriver.DrawIntermissionBG();
}
