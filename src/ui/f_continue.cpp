// The continue screen: shown when a single-player game runs out of lives
// while continues remain. It counts down eleven seconds; a key spends a
// continue and the level starts again a second later.
#include <algorithm>
#include <cstdio>

#include "console.h"
#include "d_event.h"
#include "d_netcmd.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_game.h"
#include "g_state.h"
#include "m_menu.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr UINT32 MUS_CONTSC = 1045;
constexpr INT32 CONTINUE_TICS = 11 * TICRATE;
// Keys in the first tics are not taken: a button still held from the
// last life must not spend a continue.
constexpr INT32 DEAF_TICS = 19;
constexpr INT32 MAX_ICONS = 20;

INT32 continuetime = 0;

boolean TakesContinue(INT32 key) {
  return key == 13 || key == 32 || key == 256 || key == 264 || key == 266;
}

}  // namespace

void F_StartContinue() {
  if (players[consoleplayer].continues <= 0) {
    Command_ExitGame_f();
    return;
  }
  F_EnterStoryScreen(GS_CONTINUING);
  keypressed = false;
  M_ClearMenus(true);
  S_ChangeMusic(MUS_CONTSC, false);
  S_StopSounds();
  timetonext = CONTINUE_TICS;
}

void F_ContinueTicker() {
  if (imcontinuing) {
    if (continuetime > 0 && --continuetime == 0) G_Continue();
    return;
  }
  if (timetonext >= 0) {
    timetonext--;
    if (timetonext == 0) Command_ExitGame_f();
  }
}

boolean F_ContinueResponder(event_t *ev) {
  if (keypressed) return true;
  if (timetonext > CONTINUE_TICS - DEAF_TICS || ev->type != ev_keydown) return false;
  if (imcontinuing || !TakesContinue(ev->data1)) return false;
  keypressed = true;
  imcontinuing = true;
  continuetime = TICRATE;
  S_StartSound(nullptr, sfx_itemup);
  return true;
}

void F_ContinueDrawer() {
  const player_t &p = players[consoleplayer];
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  V_DrawCenteredString(BASEVIDWIDTH / 2, 100, 0, "CONTINUE?");

  patch_t *pic = static_cast<patch_t *>(W_CachePatchName(imcontinuing ? "CONT2" : "CONT1", ZT_PURGABLE));
  V_DrawScaledPatch((BASEVIDWIDTH - pic->width) / 2, 32, 0, pic);

  const INT32 n = std::clamp<INT32>(p.continues, 0, MAX_ICONS);
  for (INT32 i = 0; i < n; i++) V_DrawContinueIcon(164 + 12 * i - 6 * n, 140, 0, p.skin, p.skincolor);

  char seconds[24];
  std::snprintf(seconds, sizeof seconds, "\x82*\x80 %02d \x82*\x80", timetonext / TICRATE);
  V_DrawCenteredString(BASEVIDWIDTH / 2, 168, 0, seconds);
}
