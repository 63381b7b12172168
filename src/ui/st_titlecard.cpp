// The level title card: the title, "ZONE" and the act number slide in from
// the edges while the level starts and out again a few seconds later.
#include <cstdio>

#include "g_game.h"
#include "p_setup.h"
#include "p_tick.h"
#include "st_internal.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr tic_t FIRST_TIC = 3, LAST_TIC = 112;
constexpr INT32 TITLE_Y = 80, ZONE_Y = 104;

}  // namespace

titlecardpos_t ST_TitleCardPosition(tic_t tic) {
  // Sliding in: 12 units a tic towards the resting place; sliding out: 24.
  if (tic >= FIRST_TIC && tic <= 9) {
    const INT32 step = 12 * static_cast<INT32>(tic - FIRST_TIC);
    return {200 - step, step, 48 + step};
  }
  if (tic >= 108 && tic <= LAST_TIC) {
    const INT32 step = 24 * static_cast<INT32>(tic - 107);
    return {104 - step, 80 + step, 128 + step};
  }
  return {104, 80, 128};
}

void ST_drawLevelTitle() {
  if (!P_ValidMapNumber(gamemap)) return;
  const mapheader_t *header = mapheaderinfo[gamemap - 1];
  if (!header || !header->levelname[0]) return;
  if (timeinmap < FIRST_TIC || timeinmap > LAST_TIC) return;

  const titlecardpos_t pos = ST_TitleCardPosition(timeinmap);
  V_DrawLevelTitle(pos.titlex, TITLE_Y, 0, header->levelname);
  INT32 actx = pos.titlex + V_LevelNameWidth(header->levelname) + 4;
  // The act number stands on the baseline of the line it follows.
  INT32 baseline = TITLE_Y + V_LevelNameHeight(header->levelname);
  if (!(header->levelflags & LF_NOZONE)) {
    V_DrawLevelTitle(pos.zonex, ZONE_Y, 0, "ZONE");
    actx = pos.zonex + V_LevelNameWidth("ZONE") + 4;
    baseline = ZONE_Y + V_LevelNameHeight("ZONE");
  }
  if (header->actnum) {
    char name[9];
    std::snprintf(name, sizeof name, "TTL%.2d", header->actnum);
    if (W_LumpExists(name)) {
      auto *act = static_cast<patch_t *>(W_CachePatchName(name, ZT_HUDGFX));
      V_DrawScaledPatch(actx, baseline - act->height, 0, act);
    }
  }
  if (header->subtitle[0]) V_DrawCenteredString(160, pos.subtitley, V_ALLOWLOWERCASE, header->subtitle);
}
