// Drawing the tally screens. The drawer only reads the tally record: every
// number and every award is decided by the ticker, so that a server that
// draws nothing reaches the same next level.
#include <algorithm>
#include <cstdio>

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_state.h"
#include "hardware/hw_main.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_data.h"
#include "r_things.h"
#include "screen.h"
#include "st_pics.h"
#include "st_stuff.h"
#include "v_video.h"
#include "y_inter_internal.h"
#include "z_zone.h"

namespace {

constexpr INT32 BLACK = 31;
constexpr UINT8 TEAM_BLUE_COLOR = 8;
constexpr UINT8 TEAM_RED_COLOR = 18;
constexpr INT32 ROW_HEIGHT = 16;

// A null patch is skipped, so a picture that is not there leaves a gap on the screen and nothing
// else.
void DrawAt(const hudinfo_t &at, INT32 flags, patch_t *patch) {
  if (patch) V_DrawScaledPatch(at.x, at.y, flags, patch);
}

// Positions come in whole pixels and are shifted into fixed point here; only the scale is
// fractional.
void DrawHalf(INT32 x, INT32 y, patch_t *patch, const UINT8 *colormap = nullptr) {
  if (patch) V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, patch, colormap);
}

// The life box and the player's recoloured face, at half size.
void DrawFace(INT32 x, INT32 y, const INT32 *skin, const UINT8 *color) {
  // The box goes down first so that the face lands on top of it, and it still shows when the skin
  // below is rejected.
  DrawHalf(x, y, stlivebk);
  // The tally record holds pointers into the player slots, so skin and colour are the ones the
  // player has now, not at set-up. The index is checked because it goes straight into faceprefix.
  if (!skin || *skin < 0 || *skin >= MAXSKINS) return;
  const UINT8 *colormap = color ? R_GetTranslationColormap(*skin, *color, GTC_CACHE) : nullptr;
  DrawHalf(x, y, faceprefix[*skin], colormap);
}

// The first background that applies wins: the level's picture, the tile, the last frame of the
// level, the wide picture, then the normal one. The black fill comes before all of them, and is
// left out when usebuffer asks for the level's last frame.
void DrawBackground() {
  if (!usebuffer) V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, BLACK);
  // Both flag and pointer are tested because Y_UnloadData clears the pointer but leaves the flag
  // set.
  if (useinterpic && interpic) {
    V_DrawScaledPatch(0, 0, 0, interpic);
  } else if (usetile && bgtile) {
    V_DrawPatchFill(bgtile);
  } else if (usebuffer && rendermode == render_opengl) {
    // The wide picture fits only a screen 400 unscaled pixels across, such as 1200 pixels at a
    // dupx of 3. Testing dupx first keeps the division from dividing by zero.
    HWR_DrawIntermissionBG();
  } else if (widebgpatch && rendermode == render_soft && vid.dupx && vid.width / vid.dupx == 400) {
    V_DrawScaledPatch(0, 0, V_SNAPTOLEFT, widebgpatch);
  } else if (bgpatch) {
    V_DrawScaledPatch(0, 0, 0, bgpatch);
  }
}

// A cv_timetic of 1 shows the bare tic count and returns, even in record attack. Otherwise minutes
// and seconds are drawn, and hundredths are added for a value of 2 or in record attack.
void DrawCoopTime(tic_t tics) {
  if (cv_timetic.value == 1) {
    V_DrawTallNum(hudinfo[HUD_SECONDS].x, hudinfo[HUD_SECONDS].y, V_SNAPTOLEFT, static_cast<INT32>(tics));
    return;
  }
  if (modeattacking || cv_timetic.value == 2) {
    V_DrawPaddedTallNum(hudinfo[HUD_TICS].x, hudinfo[HUD_TICS].y, V_SNAPTOLEFT,
                        static_cast<INT32>(G_TicsToCentiseconds(tics)), 2);
    DrawAt(hudinfo[HUD_TIMETICCOLON], V_SNAPTOLEFT, sboperio);
  }
  V_DrawPaddedTallNum(hudinfo[HUD_SECONDS].x, hudinfo[HUD_SECONDS].y, V_SNAPTOLEFT,
                      static_cast<INT32>(G_TicsToSeconds(tics)), 2);
  DrawAt(hudinfo[HUD_TIMECOLON], V_SNAPTOLEFT, sbocolon);
  V_DrawTallNum(hudinfo[HUD_MINUTES].x, hudinfo[HUD_MINUTES].y, V_SNAPTOLEFT,
                static_cast<INT32>(G_TicsToMinutes(tics, false)));
}

void DrawCoop() {
  const y_coopdata_t &coop = data.coop;
  DrawAt(hudinfo[HUD_SCORE], V_SNAPTOLEFT, sboscore);
  V_DrawTallNum(hudinfo[HUD_SCORENUM].x, hudinfo[HUD_SCORENUM].y, V_SNAPTOLEFT, static_cast<INT32>(coop.score));
  DrawAt(hudinfo[HUD_TIME], V_SNAPTOLEFT, sbotime);
  DrawCoopTime(coop.tics);

  V_DrawLevelTitle(coop.line1x, 49, 0, coop.line1);
  V_DrawLevelTitle(coop.line2x, 51 + V_LevelNameHeight(coop.line2), 0, coop.line2);
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  // Set-up loads an act patch even for a level with no act number, so the header decides whether
  // it is drawn, not the pointer.
  if (header && header->actnum && coop.actpatch) V_DrawScaledPatch(244, 57, 0, coop.actpatch);

  if (coop.totalpatch) V_DrawScaledPatch(152, 150, 0, coop.totalpatch);
  V_DrawTallNum(252, 151, 0, static_cast<INT32>(coop.total));

  // The rows are spaced by the tall digits; without them, as the number
  // drawer, there is nothing to line up.
  if (!tallnum[0]) return;
  // Rows are laid out from the bottom up, starting just above the total. With digits 11 high the
  // step is 11 + 5 = 16, so slot 3 sits at 133, slot 2 at 116, slot 1 at 99 and slot 0 at 82.
  const INT32 step = tallnum[0]->height + tallnum[0]->height / 2;
  INT32 y = 149 - step;
  for (INT32 slot = 3; slot >= 0; slot--) {
    const tallybonus_t &bonus = coop.bonuses[slot];
    if (bonus.display) {
      if (coop.bonuspatches[slot]) V_DrawScaledPatch(152, y, 0, coop.bonuspatches[slot]);
      V_DrawTallNum(252, y + 1, 0, bonus.points);
    }
    // The position moves up for a hidden bonus too, so a slot keeps its place whatever the others
    // show.
    y -= step + 1;
  }
}

void DrawSpecialStage() {
  const y_stagedata_t &stage = data.stage;
  // A failed stage leaves the first line empty; the second then stands alone, half its own height
  // further down.
  if (stage.line1[0]) {
    V_DrawLevelTitle(stage.line1x, 24, 0, stage.line1);
    V_DrawLevelTitle(stage.line2x, 26 + V_LevelNameHeight(stage.line2), 0, stage.line2);
  } else {
    V_DrawLevelTitle(stage.line2x, 26 + V_LevelNameHeight(stage.line2) / 2, 0, stage.line2);
  }
  // Emeralds are drawn on odd tics only, which makes them flicker. Bit i of the mask is the
  // emerald in column i, from x 80 to 224.
  if (intertic & 1)
    for (INT32 i = 0; i < 7; i++)
      if ((emeralds & (1 << i)) && emeraldpics[i]) V_DrawScaledPatch(80 + 24 * i, 74, 0, emeraldpics[i]);

  if (stage.bonuspatch) V_DrawScaledPatch(152, 108, 0, stage.bonuspatch);
  V_DrawTallNum(252, 109, 0, stage.bonus.points);
  if (stage.scorepatch) V_DrawScaledPatch(152, 124, 0, stage.scorepatch);
  V_DrawTallNum(252, 125, 0, static_cast<INT32>(stage.score));

  if (multiplayer) return;
  if (stage.continuepatch) V_DrawScaledPatch(152, 150, 0, stage.continuepatch);
  // The low seven bits count the icons and the top bit marks one earned in this stage: 0x83 is
  // three icons, the last of them new.
  const INT32 icons = stage.continues & 0x7F;
  const boolean earned = (stage.continues & 0x80) != 0;
  for (INT32 i = 0; i < icons; i++) {
    // The continue earned here stays hidden while counting, then blinks.
    if (i == icons - 1 && earned && (endtic == -1 || intertic % 20 < 10)) continue;
    // Icons run from right to left, 12 pixels apart, so the newest is the leftmost; a full row of
    // eight ends at x 162.
    V_DrawContinueIcon(246 - 12 * i, 162, 0, stage.skinof ? *stage.skinof : 0, stage.colorof ? *stage.colorof : 0);
  }
}

void DrawRankingHeaders(INT32 numberx, INT32 namex, INT32 valuex, const char *value) {
  V_DrawCenteredString(numberx, 32, V_YELLOWMAP, "#");
  V_DrawString(namex, 32, V_YELLOWMAP, "NAME");
  V_DrawRightAlignedString(valuex, 32, V_YELLOWMAP, value);
}

// One minute, five seconds and 20 hundredths reads "1:05.20".
void FormatTime(char *out, size_t size, UINT32 tics) {
  std::snprintf(out, size, "%i:%02i.%02i", static_cast<INT32>(G_TicsToMinutes(tics, true)),
                static_cast<INT32>(G_TicsToSeconds(tics)), static_cast<INT32>(G_TicsToCentiseconds(tics)));
}

void DrawMatchOrRace() {
  const y_matchdata_t &m = data.match;
  const boolean race = intertype == int_race;
  // One column holds nine rows, from y 48 to 176. The count includes spectators, so ten entries
  // give two columns even when fewer rows are drawn.
  const boolean twocolumns = m.numplayers > 9;
  if (m.result) V_DrawScaledPatch(112, 2, 0, m.result);
  V_DrawCenteredString(160, 20, 0, m.levelstring);
  V_DrawFill(4, 42, 312, 1, 0);
  const char *valuename = race ? "TIME" : "SCORE";
  if (twocolumns) {
    V_DrawFill(160, 32, 1, 152, 0);
    DrawRankingHeaders(10, 40, 156, valuename);
    DrawRankingHeaders(170, 200, 316, valuename);
  } else {
    DrawRankingHeaders(10, 40, 316, valuename);
  }

  // Names are cut shorter in two columns so that they stay clear of the right-aligned value.
  const INT32 namelength = !twocolumns ? 21 : race ? 7 : 8;
  INT32 x = 4, y = 48, facex = 20, rank = 0;
  for (INT32 i = 0; i < m.numplayers; i++) {
    // Skipped before the rank is raised, so a spectator uses up neither a number nor a row.
    if (m.spectators[i]) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%d", ++rank);
    V_DrawCenteredString(x + 6, y, 0, text);
    const INT32 num = m.playernums[i];
    // Someone who left after the ranking was made keeps the rank number and the row, but the rest
    // of the row stays blank.
    if (num >= 0 && num < MAXPLAYERS && playeringame[num]) {
      DrawFace(facex, y - 4, m.skinsof[i], m.colors[i]);
      std::snprintf(text, sizeof text, "%.*s", namelength, m.names[i] ? m.names[i] : "");
      V_DrawString(x + 36, y, V_ALLOWLOWERCASE, text);
      const INT32 valuex = x + (twocolumns ? 152 : 312);
      if (race) {
        // The flag is read from the player slot, since the record holds only the time.
        if (players[num].pflags & PF_TIMEOVER)
          std::snprintf(text, sizeof text, "DNF");
        else
          FormatTime(text, sizeof text, m.scores[i]);
      } else {
        std::snprintf(text, sizeof text, twocolumns ? "%i" : "%u", m.scores[i]);
      }
      V_DrawRightAlignedString(valuex, y, 0, text);
    }
    y += ROW_HEIGHT;
    // After the row at 176 the list goes on at the top of the right-hand column, with text and
    // faces moved 160 pixels across.
    if (y > 176) {
      y = 48;
      x += 160;
      facex += 160;
    }
  }
}

void DrawTeamIcon(INT32 centrex, patch_t *icon, UINT32 score) {
  // At half size the icon is half as wide, so a quarter of its full width centres it: 32 pixels
  // draw as 16 and start 8 left of the centre.
  if (icon) DrawHalf(centrex - icon->width / 4, 2, icon);
  char text[16];
  std::snprintf(text, sizeof text, "%u", score);
  V_DrawCenteredString(centrex, 16, 0, text);
}

void DrawTeams() {
  const y_matchdata_t &m = data.match;
  DrawTeamIcon(128, m.bluepatch, bluescore);
  DrawTeamIcon(192, m.redpatch, redscore);
  V_DrawCenteredString(160, 24, 0, m.levelstring);
  V_DrawFill(4, 42, 312, 1, 0);
  V_DrawFill(160, 32, 1, 152, 0);
  DrawRankingHeaders(10, 40, 156, "SCORE");
  DrawRankingHeaders(170, 200, 316, "SCORE");

  // One walk through the ranking fills both columns. Each side has its own counter, so a rank is
  // the place within the team and the order by score carries over.
  INT32 listed[2] = {0, 0};
  for (INT32 i = 0; i < m.numplayers; i++) {
    const INT32 num = m.playernums[i];
    if (num < 0 || num >= MAXPLAYERS || !playeringame[num] || m.spectators[i] || !m.colors[i]) continue;
    // The side comes from the player's present skin colour, not from a team field; a player in
    // another colour is not listed.
    const INT32 side = *m.colors[i] == TEAM_BLUE_COLOR ? 0 : *m.colors[i] == TEAM_RED_COLOR ? 1 : -1;
    // A full side only skips its own further players; the walk goes on because the other side may
    // still have room. The tenth row is at 16 * 10 + 32 = 192.
    if (side < 0 || listed[side] >= 10) continue;
    const INT32 n = ++listed[side];
    const INT32 y = ROW_HEIGHT * n + 32, shift = 160 * side;
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    V_DrawCenteredString(10 + shift, y, 0, text);
    DrawFace(20 + shift, y - 4, m.skinsof[i], m.colors[i]);
    std::snprintf(text, sizeof text, "%.8s", m.names[i] ? m.names[i] : "");
    V_DrawString(40 + shift, y, V_ALLOWLOWERCASE, text);
    std::snprintf(text, sizeof text, "%u", m.scores[i]);
    V_DrawRightAlignedString(156 + shift, y, 0, text);
  }
}

// Bit 31 only picks the colour; the callers mask it off before printing. A value of 0x80000005
// shows as a yellow 5.
INT32 WonColour(UINT32 value) { return (value & CATEGORY_WON) ? static_cast<INT32>(V_YELLOWMAP) : 0; }

void DrawCompetitionValue(INT32 x, INT32 y, UINT32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value & ~CATEGORY_WON);
  V_DrawRightAlignedThinString(x, y, V_MONOSPACE | WonColour(value), text);
}

void DrawCompetition() {
  const y_competitiondata_t &c = data.competition;
  V_DrawCenteredString(160, 8, 0, c.levelstring);
  V_DrawFill(4, 42, 312, 1, 0);
  V_DrawCenteredString(10, 32, V_YELLOWMAP, "#");
  V_DrawString(40, 32, V_YELLOWMAP, "NAME");
  V_DrawRightAlignedString(164, 32, V_YELLOWMAP, "TIME");
  V_DrawThinString(172, 32, V_YELLOWMAP, "RING");
  V_DrawThinString(195, 24, V_YELLOWMAP, "TOTAL");
  V_DrawThinString(200, 32, V_YELLOWMAP, "RING");
  V_DrawThinString(227, 24, V_YELLOWMAP, "ITEM");
  V_DrawThinString(233, 32, V_YELLOWMAP, "BOX");
  V_DrawRightAlignedString(292, 32, V_YELLOWMAP, "SCORE");
  V_DrawRightAlignedString(316, 32, V_YELLOWMAP, "PT");

  // The record is sorted by points, so the nine rows that fit are the nine best.
  for (INT32 i = 0; i < std::min(c.numplayers, 9); i++) {
    const INT32 y = 48 + ROW_HEIGHT * i;
    char text[40];
    std::snprintf(text, sizeof text, "%d", i + 1);
    V_DrawCenteredString(10, y, 0, text);
    const INT32 num = c.playernums[i];
    if (num >= 0 && num < MAXPLAYERS && playeringame[num]) {
      DrawFace(20, 44 + ROW_HEIGHT * i, c.skinsof[i], c.colors[i]);
      V_DrawString(40, y, V_ALLOWLOWERCASE, c.names[i]);
    }
    // The status below is drawn even for a player who has left, so the index is clamped to keep
    // this reference inside the array.
    const player_t &p = players[std::clamp(num, 0, MAXPLAYERS - 1)];
    // Time over is tested first and so hides a game over; the time itself is shown only when
    // neither applies.
    if (p.pflags & PF_TIMEOVER)
      std::snprintf(text, sizeof text, "Time Over");
    else if (p.lives <= 0)
      std::snprintf(text, sizeof text, "Game Over");
    else
      FormatTime(text, sizeof text, c.times[i] & ~CATEGORY_WON);
    V_DrawRightAlignedThinString(164, y, WonColour(c.times[i]), text);
    DrawCompetitionValue(192, y, c.rings[i]);
    DrawCompetitionValue(220, y, c.totalrings[i]);
    DrawCompetitionValue(248, y, c.monitors[i]);
    DrawCompetitionValue(292, y, c.scores[i]);
    std::snprintf(text, sizeof text, "%d", static_cast<INT32>(c.points[i]));
    V_DrawRightAlignedString(316, y, V_YELLOWMAP, text);
  }
}

// Hands a tally patch back to the lump cache and forgets it.
void Release(patch_t *&patch) {
  // The tag is changed only under the software renderer, but the pointer is cleared under each of
  // them. As the caller's own pointer is cleared, releasing it twice does no harm.
  if (patch && rendermode == render_soft) Z_ChangeTag(patch, ZT_LOCKEDCACHE);
  patch = nullptr;
}

}  // namespace

void Y_IntermissionDrawer() {
  // The two Zelkin kinds have no case below: set-up turns them into the co-op and special-stage
  // kinds, and until then only the background and the messages appear.
  if (intertype == int_none || rendermode == render_none) return;
  DrawBackground();
  switch (intertype) {
    case int_coop: DrawCoop(); break;
    case int_specialstage: DrawSpecialStage(); break;
    case int_match:
    case int_race: DrawMatchOrRace(); break;
    case int_teammatch:
    case int_ctf: DrawTeams(); break;
    case int_competition: DrawCompetition(); break;
    default: break;
  }
  // The division rounds down, so the last second reads 0. A timer of 0 means no limit and prints
  // nothing.
  if (timer) {
    char text[40];
    std::snprintf(text, sizeof text, "start in %d seconds", timer / TICRATE);
    V_DrawCenteredString(160, 188, V_YELLOWMAP, text);
  }
  // Shown during even seconds and hidden during odd ones, so it blinks once every two seconds.
  if (cv_scrambleonchange.value && cv_teamscramble.value && (intertic / TICRATE) % 2 == 0)
    V_DrawCenteredString(160, 100, V_YELLOWMAP, "Teams will be scrambled next round!");
}

void Y_UnloadData() {
  Release(bgpatch);
  Release(widebgpatch);
  Release(bgtile);
  Release(interpic);
  // The kind selects which variant's patches are released, so this has to run before intertype is
  // changed or cleared.
  switch (intertype) {
    case int_coop:
      Release(data.coop.actpatch);
      Release(data.coop.totalpatch);
      // Taken by reference so that the array entries themselves are cleared, not copies of them.
      for (patch_t *&p : data.coop.bonuspatches) Release(p);
      break;
    case int_specialstage:
      Release(data.stage.bonuspatch);
      Release(data.stage.scorepatch);
      Release(data.stage.continuepatch);
      break;
    case int_match:
    case int_race: Release(data.match.result); break;
    default:
      // The team icons belong to the heads-up display: forgotten, not released.
      data.match.bluepatch = data.match.redpatch = nullptr;
      break;
  }
}
