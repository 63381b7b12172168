// The statistics pages: total play time and the combined records of the
// record-attack levels, then the emblems of every visited level.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "g_gamedata.h"
#include "g_state.h"
#include "m_cond.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_patch.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"
#include "z_zone.h"

// Shows two linked statistics pages, one with play time and summed records, one with a scrolling
// list of levels and extra emblems. M_Statistics must run first: it fills statsMapList with the
// zero-based numbers of visited levels, ends it with -1, and sets the scroll limit statsMax. The
// level page's drawer walks that list from statsLocation, which its key handler moves between 0
// and statsMax. Enter switches between the pages, and Escape goes back to the previous menu.
INT32 statsMapList[1035 + 1] = {-1};
INT32 statsLocation = 0;
INT32 statsMax = 0;

namespace {

menuitem_t SP_GameStatsMenu[] = {{MI_KEYHANDLER, nullptr, "", M_HandleGameStats, 0}};
menuitem_t SP_LevelStatsMenu[] = {{MI_KEYHANDLER, nullptr, "", M_HandleLevelStats, 0}};

// The level page has room for 15 rows, from y 76 to 188 in steps of 8. Two of them are taken off
// here for the blank row and the heading above the extra emblems, which statsMax does not count.
constexpr INT32 STATS_ROWS = 13;

}  // namespace

menu_t SP_GameStatsDef = {"M_STATS", 1, &SP_MainDef, SP_GameStatsMenu, M_DrawGameStats, 280, 185, 0, nullptr};
menu_t SP_LevelStatsDef = {"M_STATS", 1, &SP_MainDef, SP_LevelStatsMenu, M_DrawLevelStats, 280, 185, 0, nullptr};

void M_Statistics(INT32) {
  INT32 count = 0;
  for (INT32 i = 0; i < NUMMAPS; i++) {
    const mapheader_t *h = mapheaderinfo[i];
    if (!h || !h->levelname[0] || !(h->typeoflevel & TOL_SP) || (h->menuflags & LF2_HIDEINSTATS)) continue;
    if (!mapvisited[i]) continue;
    statsMapList[count++] = i;
  }
  // Written even when no level qualifies, since the drawer stops only at -1 or at the bottom of
  // the screen.
  statsMapList[count] = -1;
  statsLocation = 0;
  // With 20 maps and 5 extra emblems there are 27 rows, and the limit 20 + 5 - 13 = 12 shows rows
  // 12 to 26. A short list gives 0, so it does not scroll.
  statsMax = std::max(0, count + numextraemblems - STATS_ROWS);
  M_SetupNextMenu(&SP_GameStatsDef);
}

// Sums the record-attack levels, visited or not. A level without a record counts as unfinished in
// all three categories, while a record with score 5000 and time 0 adds to the score and is
// unfinished only for time.
combinedrecords_t M_CombinedRecords() {
  combinedrecords_t c{};
  for (INT32 i = 0; i < NUMMAPS; i++) {
    if (!mapheaderinfo[i] || !(mapheaderinfo[i]->menuflags & LF2_RECORDATTACK)) continue;
    const recorddata_t *r = mainrecords[i].get();
    if (!r) {
      c.unfinishedscore++, c.unfinishedtime++, c.unfinishedrings++;
      continue;
    }
    if (r->score) c.score += r->score;
    else c.unfinishedscore++;
    if (r->time) c.time += r->time;
    else c.unfinishedtime++;
    if (r->rings) c.rings += r->rings;
    else c.unfinishedrings++;
  }
  return c;
}

namespace {

void DrawPageNumber(INT32 page) {
  char text[16];
  std::snprintf(text, sizeof text, "PAGE %d OF 2", static_cast<int>(page));
  V_DrawCenteredString(BASEVIDWIDTH / 2, 24, V_YELLOWMAP, text);
}

void DrawCombinedLine(INT32 y, const char *label, const char *value, INT32 unfinished) {
  V_DrawString(32, y, V_YELLOWMAP, label);
  V_DrawRightAlignedString(288, y, 0, value);
  if (!unfinished) return;
  char text[32];
  std::snprintf(text, sizeof text, "(%d unfinished)", static_cast<int>(unfinished));
  V_DrawRightAlignedString(288, y + 8, V_REDMAP, text);
}

}  // namespace

void M_DrawGameStats() {
  M_DrawMenuTitle();
  DrawPageNumber(1);
  char text[64];
  V_DrawString(32, 60, V_YELLOWMAP, "Total Play Time:");
  const UINT32 seconds = totalplaytime / TICRATE;
  // 7384 seconds come out as 2 hours, 3 minutes and 4 seconds.
  std::snprintf(text, sizeof text, "%i hours, %i minutes, %i seconds", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  V_DrawRightAlignedString(288, 70, 0, text);

  V_DrawCenteredString(BASEVIDWIDTH / 2, 90, 0, "* COMBINED RECORDS *");
  const combinedrecords_t c = M_CombinedRecords();
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(c.score));
  DrawCombinedLine(100, "SCORE:", text, c.unfinishedscore);
  const UINT64 secs = c.time / TICRATE;
  // The last field turns left-over tics into hundredths, multiplying first so that the integer
  // division does not give 0. At 35 tics a second, 7 tics become 20.
  std::snprintf(text, sizeof text, "%i:%02i:%02i.%02i", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60), static_cast<int>(c.time % TICRATE * 100 / TICRATE));
  DrawCombinedLine(120, "TIME:", text, c.unfinishedtime);
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(c.rings));
  DrawCombinedLine(140, "RINGS:", text, c.unfinishedrings);
}

namespace {

void Back() {
  if (currentMenu->prevMenu) M_SetupNextMenu(currentMenu->prevMenu);
  else M_ClearMenus(true);
}

}  // namespace

void M_HandleGameStats(INT32 key) {
  if (key == KEY_ENTER) {
    S_StartSound(nullptr, sfx_menu1);
    M_SetupNextMenu(&SP_LevelStatsDef);
  } else if (key == KEY_ESCAPE) {
    Back();
  }
}

void M_DrawLevelStats() {
  M_DrawMenuTitle();
  DrawPageNumber(2);
  INT32 extracollected = 0;
  for (INT32 i = 0; i < numextraemblems; i++) extracollected += extraemblems[i].collected ? 1 : 0;
  V_DrawScaledPatch(40, 44, 0, M_CachePatch("EMBLICON"));
  char text[64];
  std::snprintf(text, sizeof text, "x %d/%d", static_cast<int>(M_CountEmblems() + extracollected),
                static_cast<int>(numemblems + numextraemblems));
  V_DrawString(72, 48, 0, text);
  V_DrawString(20, 64, V_YELLOWMAP, "LEVEL NAME");
  V_DrawString(248, 64, V_YELLOWMAP, "EMBLEMS");

  // Both loops below use up the same skip count. With 10 maps and statsLocation 12, the maps take
  // 10, the blank row and the heading take 2, and drawing starts at the first extra emblem.
  INT32 y = 76, skip = statsLocation, i = 0;
  for (; statsMapList[i] != -1 && y < 192; i++) {
    if (skip > 0) {
      skip--;
      continue;
    }
    const mapheader_t *h = mapheaderinfo[statsMapList[i]];
    // The list holds zero-based indexes, while this call is given the number counted from 1.
    M_DrawMapEmblems(statsMapList[i] + 1, 292, y);
    if (h && h->actnum) std::snprintf(text, sizeof text, "%s %d", h->levelname, static_cast<int>(h->actnum));
    else std::snprintf(text, sizeof text, "%s", h ? h->levelname : "");
    V_DrawString(20, y, V_YELLOWMAP, text);
    y += 8;
  }
  // One empty row, the heading and the extra emblems; rows scrolled past
  // the maps are skipped here.
  for (INT32 extra = -2; extra < numextraemblems && y < 192; extra++) {
    if (skip > 0) {
      skip--;
      continue;
    }
    if (extra == -2) {
      y += 8;
      continue;
    }
    if (extra == -1) {
      V_DrawString(20, y, V_GREENMAP, "EXTRA EMBLEMS");
      y += 8;
      continue;
    }
    extraemblem_t *em = &extraemblems[extra];
    if (em->collected) {
      // A colour of 0 means the patch is drawn without a translation table.
      const UINT8 color = M_GetExtraEmblemColor(em);
      V_DrawFixedPatch(292 << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch(M_GetExtraEmblemPatch(em)),
                       color ? R_GetTranslationColormap(TC_DEFAULT, color, GTC_CACHE) : nullptr);
    } else {
      V_DrawFixedPatch(292 << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch("NEEDIT"), nullptr);
    }
    // One byte longer than the field and zeroed, so the copy is terminated even when the name
    // fills the field completely.
    char name[sizeof em->name + 1] = {};
    std::memcpy(name, em->name, sizeof em->name);
    V_DrawString(20, y, V_YELLOWMAP, name);
    y += 8;
  }
}

void M_HandleLevelStats(INT32 key) {
  INT32 step = 0;
  switch (key) {
    case KEY_ENTER:
      S_StartSound(nullptr, sfx_menu1);
      M_SetupNextMenu(&SP_GameStatsDef);
      return;
    case KEY_ESCAPE: Back(); return;
    case KEY_UPARROW: step = -1; break;
    case KEY_DOWNARROW: step = 1; break;
    // Left and right move by 15, the number of rows that fit on the page.
    case KEY_LEFTARROW: step = -15; break;
    case KEY_RIGHTARROW: step = 15; break;
    default: return;
  }
  S_StartSound(nullptr, sfx_menu1);
  // A step past either end stops there: from 5 with a limit of 12, right aims at 20 and lands on
  // 12.
  statsLocation = std::clamp(statsLocation + step, 0, statsMax);
}
