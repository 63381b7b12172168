// The evaluation after the credits (the emeralds held, the win counted,
// the extras unlocked) and the one-second game end before the title.
#include "console.h"
#include "d_main.h"
#include "d_net.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_saveslot.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_fixed.h"
#include "m_menu.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "tables.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Credits replayed from the extras menu carry this slot number.
constexpr INT16 SLOT_FROM_MENU = -2;
// The tic of the evaluation at which the win is counted and the extras
// list shows; the evaluation ends after twice as long.
constexpr INT32 PRIZE_TIC = 175;
constexpr INT32 EVALUATION_TICS = 350;
constexpr UINT16 ALL_EMERALDS = 0x7F;

void RecordTheWin() {
  timesBeaten++;
  if ((emeralds & ALL_EMERALDS) == ALL_EMERALDS) timesBeatenWithEmeralds++;
  if (ultimatemode) timesBeatenUltimate++;
  if (M_UpdateUnlockablesAndExtraEmblems()) S_StartSound(nullptr, sfx_ncitem);
  G_SaveGameData();
}

void DrawEmeraldRing() {
  eemeralds_start++;
  for (INT32 i = 0; i < 7; i++) {
    const angle_t a = FixedAngle((eemeralds_start + 50 * i) << FRACBITS);
    const INT32 fine = static_cast<INT32>(a >> ANGLETOFINESHIFT);
    const INT32 x = 160 + (FixedMul(48 << FRACBITS, finecosine[fine]) >> FRACBITS);
    const INT32 y = 100 + (FixedMul(48 << FRACBITS, finesine[fine]) >> FRACBITS);
    char name[9] = "GEMGA0";
    name[4] = static_cast<char>('A' + i);
    const INT32 flags = (emeralds & (1 << i)) ? 0 : INT32{V_80TRANS};
    V_DrawScaledPatch(x, y, flags, static_cast<patch_t *>(W_CachePatchName(name, ZT_PURGABLE)));
  }
  if (eemeralds_start > 359) eemeralds_start -= 360;
}

void DrawUnlockedList() {
  V_DrawString(8, 16, V_YELLOWMAP, "Unlocked:");
  if (netgame) {
    V_DrawString(8, 96, V_YELLOWMAP, "Prizes only\nawarded in\nsingle player!");
    return;
  }
  if (modifiedgame && !savemoddata) {
    V_DrawString(8, 96, V_YELLOWMAP, "Prizes not\nawarded in\nmodified games!");
    return;
  }
  INT32 y = 32;
  for (const unlockable_t &u : unlockables) {
    if (u.conditionset == 0 || u.type == 0 || u.nocecho) continue;
    if (u.unlocked) V_DrawString(8, y, 0, u.name);
    y += 8;
  }
}

}  // namespace

INT32 eemeralds_start = 0;

void F_StartGameEvaluation() {
  if (cursaveslot == SLOT_FROM_MENU) {
    F_StartGameEnd();
    return;
  }
  G_SetGamestate(GS_EVALUATION);
  M_ClearMenus(true);
  if (F_PrizesCount() && cursaveslot >= 0) G_SaveGame(static_cast<UINT32>(cursaveslot));
  F_EnterStoryScreen(GS_EVALUATION);
  finalecount = 0;
}

void F_GameEvaluationTicker() {
  finalecount++;
  // Counted on the tic, once, whether or not a frame shows it.
  if (finalecount == PRIZE_TIC && F_PrizesCount()) RecordTheWin();
  if (finalecount > EVALUATION_TICS) F_StartGameEnd();
}

void F_GameEvaluationDrawer() {
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  if ((emeralds & ALL_EMERALDS) == ALL_EMERALDS)
    V_DrawString(114, 16, 0, "GOT THEM ALL!");
  else
    V_DrawString(124, 16, 0, "TRY AGAIN!");
  DrawEmeraldRing();
  if (finalecount >= PRIZE_TIC) DrawUnlockedList();
}

void F_StartGameEnd() {
  F_EnterStoryScreen(GS_GAMEEND);
  S_StopMusic();
  M_ClearMenus(true);
  timetonext = TICRATE;
}

void F_GameEndTicker() {
  if (timetonext <= 0)
    D_StartTitle();
  else
    timetonext--;
}

void F_GameEndDrawer() {}
