// The ranking tables: one column for up to nine players, two columns for
// more, and red and blue columns for team game types.
#include "hu_scores.h"

#include <cstdio>
#include <string>

#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_things.h"
#include "st_pics.h"
#include "v_video.h"

namespace {

bool IsDead(const player_t &p) { return p.health <= 0; }

// The emerald pips; a super player's blink every 7 tics.
void DrawEntryEmeralds(INT32 x, INT32 y, const playersort_t &e) {
  const player_t &p = players[e.num];
  if (p.powers[pw_super] && !((leveltime / 7) & 1)) return;
  HU_DrawEmeralds(x, y, e.emeralds);
}

// The entry's life icon at half scale, its super icon while super, in the
// colour of the player's body (else the entry's); colour 0 is untranslated.
void DrawEntryFace(INT32 x, INT32 y, const playersort_t &e, INT32 flags) {
  const player_t &p = players[e.num];
  if (p.skin < 0 || p.skin >= MAXSKINS) return;
  patch_t *pic = p.powers[pw_super] ? superprefix[p.skin] : faceprefix[p.skin];
  if (!pic) return;
  const UINT8 *colormap = nullptr;
  if (e.color) {
    const INT32 color = p.mo ? p.mo->color : e.color;
    colormap = R_GetTranslationColormap(p.skin, static_cast<UINT8>(color), GTC_CACHE);
  }
  V_DrawFixedPatch(x << FRACBITS, (y - 4) << FRACBITS, FRACUNIT / 2, flags, pic, colormap);
}

std::string TimeText(tic_t t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%i:%02i.%02i", static_cast<int>(t / (60 * TICRATE)),
                static_cast<int>((t / TICRATE) % 60), static_cast<int>((t % TICRATE) * 100 / TICRATE));
  return buf;
}

// The ranked value as shown, and whether it may fade for a dead player.
std::string ValueText(const playersort_t &e, bool &fades) {
  const player_t &p = players[e.num];
  fades = true;
  if (gametype == GT_RACE) {
    if (circuitmap) {
      if (p.exiting) {
        fades = false;
        return TimeText(p.realtime);
      }
      return std::to_string(e.count);
    }
    return TimeText(e.count);
  }
  return std::to_string(e.count);
}

std::string Cut8(const char *name) { return std::string(name ? name : "").substr(0, 8); }

void DrawLines(bool dual) {
  V_DrawFill(1, 26, 318, 1, 0);
  if (!dual) return;
  V_DrawFill(160, 26, 1, 154, 0);
  V_DrawFill(1, 180, 318, 1, 0);
}

}  // namespace

void HU_DrawTabRankings(INT32 x, INT32 y, playersort_t *tab, INT32 scorelines, INT32 whiteplayer) {
  DrawLines(false);
  for (INT32 i = 0; i < scorelines && i < HU_MAXRANKINGS; i++) {
    const playersort_t &e = tab[i];
    if (e.num < 0 || e.num >= MAXPLAYERS || players[e.num].spectator) continue;
    const player_t &p = players[e.num];
    const bool dead = IsDead(p);
    const INT32 namecolour = e.num == whiteplayer ? V_YELLOWMAP : 0;
    V_DrawString(x + 20, y, V_ALLOWLOWERCASE | namecolour | (dead ? V_60TRANS : 0), e.name ? e.name : "");
    // The frame at the scale of the face it holds.
    if (stlivebk) V_DrawFixedPatch(x << FRACBITS, (y - 4) << FRACBITS, FRACUNIT / 2, dead ? V_80TRANS : 0, stlivebk, nullptr);
    DrawEntryFace(x, y, e, (dead && !p.powers[pw_super]) ? V_80TRANS : 0);
    DrawEntryEmeralds(x - 12, y + 2, e);
    if (G_GametypeUsesLives()) {
      char lives[16];
      std::snprintf(lives, sizeof lives, "%dx", p.lives);
      V_DrawRightAlignedString(x, y + 4, dead ? V_60TRANS : 0, lives);
    } else if (G_TagGametype() && (p.pflags & PF_TAGIT) && tagico) {
      V_DrawScaledPatch(x - 32, y - 4, dead ? V_60TRANS : 0, tagico);
    }
    bool fades;
    const std::string value = ValueText(e, fades);
    V_DrawRightAlignedString(x + 240, y, (dead && fades) ? V_60TRANS : 0, value.c_str());
    y += 16;
  }
}

void HU_DrawDualTabRankings(INT32 x, INT32 y, playersort_t *tab, INT32 scorelines, INT32 whiteplayer) {
  DrawLines(true);
  if (scorelines < 1) return;
  const INT32 top = 32;
  bool rightcolumn = false;
  for (INT32 i = 0; i < scorelines && i < HU_MAXRANKINGS; i++) {
    const playersort_t &e = tab[i];
    if (e.num < 0 || e.num >= MAXPLAYERS || players[e.num].spectator) continue;
    const player_t &p = players[e.num];
    const bool dead = IsDead(p);
    const INT32 namecolour = e.num == whiteplayer ? V_YELLOWMAP : 0;
    V_DrawString(x + 20, y, V_ALLOWLOWERCASE | namecolour | (dead ? V_50TRANS : 0), Cut8(e.name).c_str());
    if (G_GametypeUsesLives()) {
      char lives[16];
      std::snprintf(lives, sizeof lives, "%dx", p.lives);
      V_DrawRightAlignedString(x, y + 4, 0, lives);
    } else if (G_TagGametype() && (p.pflags & PF_TAGIT) && tagico) {
      V_DrawScaledPatch(x - 28, y - 4, 0, tagico);
    }
    DrawEntryEmeralds(x - 12, y + 2, e);
    DrawEntryFace(x, y, e, 0);
    bool fades;
    const std::string value = ValueText(e, fades);
    const INT32 right = gametype == GT_RACE ? x + 156 : x + 120;
    V_DrawRightAlignedThinString(right, y, (dead && fades) ? V_50TRANS : 0, value.c_str());
    y += 16;
    // Past the left column's last row the next entry starts the right
    // column, which takes every remaining entry: the 19th and 20th go below
    // its ninth row rather than off the right edge of the screen.
    if (y > 160 && !rightcolumn) {
      y = top;
      x += 160;
      rightcolumn = true;
    }
  }
}

void HU_DrawTeamTabRankings(playersort_t *tab, INT32 whiteplayer) {
  DrawLines(true);
  struct Side {
    INT32 facex, namex, valueright;
    INT32 rows;
  };
  Side blue{32, 52, 152, 0}, red{192, 212, 312, 0};
  // Every slot is walked: slots without a player are marked with num -1.
  for (INT32 i = 0; i < HU_MAXRANKINGS; i++) {
    const playersort_t &e = tab[i];
    if (e.num < 0 || e.num >= MAXPLAYERS || players[e.num].spectator) continue;
    Side *side = e.color == skincolor_blueteam ? &blue : e.color == skincolor_redteam ? &red : nullptr;
    if (!side || side->rows >= 9) continue;
    const INT32 y = 32 + 16 * side->rows++;
    const player_t &p = players[e.num];
    const bool dead = IsDead(p);
    const INT32 namecolour = e.num == whiteplayer ? V_YELLOWMAP : 0;
    V_DrawString(side->namex, y, V_ALLOWLOWERCASE | namecolour | (dead ? V_50TRANS : 0), Cut8(e.name).c_str());
    if (gametype == GT_CTF) {
      if ((p.gotflag & 1) && rflagico) V_DrawScaledPatch(side->facex - 28, y - 4, 0, rflagico);
      else if ((p.gotflag & 2) && bflagico) V_DrawScaledPatch(side->facex - 28, y - 4, 0, bflagico);
    }
    DrawEntryEmeralds(side->facex - 12, y + 2, e);
    DrawEntryFace(side->facex, y, e, 0);
    V_DrawRightAlignedThinString(side->valueright, y, dead ? V_50TRANS : 0, std::to_string(e.count).c_str());
  }
}
