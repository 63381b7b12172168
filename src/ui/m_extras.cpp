// The secrets menu and its goodies, the checklist of unlockables, the
// emblem hints of the current map and the emblems beside a map's name.
#include <cstdio>
#include <cstring>

#include "cvar.h"
#include "f_finale.h"
#include "g_game.h"
#include "g_saveslot.h"
#include "m_cond.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "r_data.h"
#include "r_patch.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"
#include "z_zone.h"

// Builds the secrets menu from the unlockables table, then draws the checklist, the current map's
// emblem hints and a map's emblem row from the same game data. M_SecretsMenu has to fill
// SR_MainMenu before SR_MainDef is shown, and this array keeps, for each filled row, the
// unlockable behind it: menu row n is entry n - 1. The sound test row shares the "soundtest"
// console variable between its key handler, which changes and plays it, and the menu drawer, which
// prints it. Both emblem drawers step through M_GetLevelEmblems and draw through DrawEmblem.
UINT8 skyRoomMenuTranslations[32] = {};

namespace {

constexpr INT32 SECRET_HEADER = 0, SECRET_LEVELSELECT = 1, SECRET_WARP = 2, SECRET_SOUNDTEST = 3,
                SECRET_CREDITS = 4;
constexpr INT32 SECRETITEMS = 32;

// Only row 0, the checklist link, is fixed; M_SecretsMenu rewrites the other rows each time it
// runs.
menuitem_t SR_MainMenu[1 + SECRETITEMS] = {
    {MI_STRING | MI_SUBMENU, nullptr, "Secrets Checklist", &SR_UnlockChecklistDef, 0},
};

menuitem_t SR_UnlockChecklistMenu[] = {
    {MI_STRING | MI_SUBMENU, nullptr, "NEXT", &SR_MainDef, 192},
};

// These indices must follow the row order of SR_EmblemHintMenu, since M_EmblemHints edits and
// selects rows by them.
enum { hint_radar = 0, hint_back };
menuitem_t SR_EmblemHintMenu[] = {
    {MI_LOCKED, nullptr, "Emblem Radar", nullptr, 10},
    {MI_WHITESTRING | MI_SUBMENU, nullptr, "Back", &SPauseDef, 20},
};

}  // namespace

menu_t SR_MainDef = {"M_SECRET", 1 + SECRETITEMS, &MainDef, SR_MainMenu, M_DrawSkyRoom, 60, 40, 0, nullptr};
menu_t SR_UnlockChecklistDef = {nullptr, 1, &SR_MainDef, SR_UnlockChecklistMenu, M_DrawChecklist, 280, 185,
                                0, nullptr};
menu_t SR_EmblemHintDef = {nullptr, 2, &SPauseDef, SR_EmblemHintMenu, M_DrawEmblemHints, 60, 150, 0, nullptr};

// ---- The secrets menu ----

void M_SecretsMenu(INT32) {
  // Every row is hidden first, so rows left over when the unlockables run out stay hidden and
  // nothing remains from an earlier opening.
  for (INT32 i = 1; i <= SECRETITEMS; i++) {
    SR_MainMenu[i] = menuitem_t{MI_HIDDEN, nullptr, nullptr, nullptr, 0};
    skyRoomMenuTranslations[i - 1] = 0;
  }
  bool placed[MAXUNLOCKABLES] = {};
  // A selection sort by height, one row per pass. With heights 20, 10, 20 in entries 0, 1, 2, rows
  // 1, 2, 3 receive entries 1, 0, 2.
  for (INT32 item = 1; item <= SECRETITEMS; item++) {
    // The lowest row not yet placed; of equal rows the first in the table.
    INT32 best = -1;
    for (INT32 u = 0; u < MAXUNLOCKABLES; u++) {
      // A zero height or a negative type keeps an unlockable off this menu.
      if (placed[u] || !unlockables[u].height || unlockables[u].type < 0) continue;
      if (best < 0 || unlockables[u].height < unlockables[best].height) best = u;
    }
    if (best < 0) break;
    placed[best] = true;
    const unlockable_t &u = unlockables[best];
    menuitem_t &mi = SR_MainMenu[item];
    // The row points at the table's own name instead of copying it, so the text follows any change
    // to the table.
    mi.text = u.name;
    mi.alphaKey = u.height;
    skyRoomMenuTranslations[item - 1] = static_cast<UINT8>(best);
    // Headings skip the unlocked test and are shown as such either way.
    if (u.type == SECRET_HEADER) {
      mi.status = MI_HEADING;
      continue;
    }
    // Locked is the default, so an unlocked entry whose type has no case below also stays
    // unselectable.
    mi.status = MI_LOCKED;
    if (!u.unlocked) continue;
    switch (u.type) {
      case SECRET_LEVELSELECT: mi = {MI_STRING | MI_CALL, nullptr, u.name, M_CustomLevelSelect, u.height}; break;
      case SECRET_WARP: mi = {MI_STRING | MI_CALL, nullptr, u.name, M_CustomWarp, u.height}; break;
      case SECRET_SOUNDTEST: mi = {MI_STRING | MI_KEYHANDLER, nullptr, u.name, M_HandleSoundTest, u.height}; break;
      case SECRET_CREDITS: mi = {MI_STRING | MI_CALL, nullptr, u.name, M_Credits, u.height}; break;
      default: break;
    }
  }
  M_SetupNextMenu(&SR_MainDef);
}

namespace {

consvar_t *SoundTestVar() { return CV_FindVar("soundtest"); }

}  // namespace

void M_DrawSkyRoom() {
  M_DrawGenericMenu();
  for (INT32 i = 1; i < currentMenu->numitems; i++) {
    const menuitem_t &item = currentMenu->menuitems[i];
    // The sound test is the only row built with this status, so the status finds it wherever
    // sorting put it.
    if (item.status != (MI_STRING | MI_KEYHANDLER)) continue;
    if (!item.alphaKey) break;
    const consvar_t *cv = SoundTestVar();
    if (!cv) break;
    const INT32 y = currentMenu->y + (item.alphaKey & 0xFF);
    V_DrawRightAlignedString(BASEVIDWIDTH - currentMenu->x, y, V_YELLOWMAP, cv->string ? cv->string : "");
    // Rows without a name are not sounds a player can pick.
    if (cv->value > 0 && cv->value < NUMSFX && S_sfx[cv->value].name)
      V_DrawRightAlignedString(BASEVIDWIDTH - currentMenu->x, y + 8, V_YELLOWMAP, S_sfx[cv->value].name);
    break;
  }
}

void M_HandleSoundTest(INT32 key) {
  // May be null when the variable is not registered; each use below checks for that, and leaving
  // or moving still works.
  consvar_t *cv = SoundTestVar();
  switch (key) {
    case KEY_BACKSPACE:
    case KEY_ESCAPE:
      if (currentMenu->prevMenu) M_SetupNextMenu(currentMenu->prevMenu);
      else M_ClearMenus(true);
      break;
    case KEY_ENTER:
      S_StopSounds();
      if (cv && cv->value > 0 && cv->value < NUMSFX && S_sfx[cv->value].name)
        S_StartSound(nullptr, static_cast<sfxenum_t>(cv->value));
      break;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW: {
      if (!cv) break;
      // Steps over the rows without a name.
      const INT32 step = key == KEY_RIGHTARROW ? 1 : -1;
      INT32 value = cv->value;
      // The count bounds the search, which wraps at both ends: left from 0 tries NUMSFX - 1, then
      // lower rows until one has a name. Value 0 is accepted without a name, so it remains
      // reachable as the "no sound" position.
      for (INT32 tries = 0; tries < NUMSFX; tries++) {
        value += step;
        if (value < 0) value = NUMSFX - 1;
        if (value >= NUMSFX) value = 0;
        if (value == 0 || S_sfx[value].name) break;
      }
      CV_SetValue(cv, value);
      break;
    }
    // This row receives its keys here, so moving the cursor off it has to be done by hand.
    case KEY_UPARROW:
      S_StartSound(nullptr, sfx_menu1);
      M_PrevOpt();
      break;
    case KEY_DOWNARROW:
      S_StartSound(nullptr, sfx_menu1);
      M_NextOpt();
      break;
    default: break;
  }
}

void M_Credits(INT32) {
  cursaveslot = -2;
  M_ClearMenus(true);
  F_StartCredits();
}

// ---- The checklist ----

INT32 M_ChecklistEntries(INT32 (&entries)[CHECKLIST_ROWS]) {
  // Stops at CHECKLIST_ROWS so the caller's array cannot overflow; only the first count entries
  // are written.
  INT32 count = 0;
  for (INT32 u = 0; u < MAXUNLOCKABLES && count < CHECKLIST_ROWS; u++) {
    const unlockable_t &un = unlockables[u];
    // Without a condition set in 1..MAXCONDITIONSETS an entry is left out, as are nameless ones
    // and those marked nochecklist.
    if (!un.name[0] || un.nochecklist || !un.conditionset || un.conditionset > MAXCONDITIONSETS) continue;
    entries[count++] = u;
  }
  return count;
}

namespace {

void DrawWrapped(INT32 x, INT32 y, INT32 width, INT32 flags, const char *text) {
  // The wrapped text is a separate allocation that is released after drawing; if there is none,
  // the unwrapped text is drawn.
  char *wrapped = V_WordWrap(x, width, flags, text);
  V_DrawString(x, y, flags, wrapped ? wrapped : text);
  Z_Free(wrapped);
}

}  // namespace

void M_DrawChecklist() {
  INT32 entries[CHECKLIST_ROWS];
  const INT32 count = M_ChecklistEntries(entries);
  INT32 y = 8;
  for (INT32 i = 0; i < count; i++, y += 24) {
    const unlockable_t &un = unlockables[entries[i]];
    // One byte longer than the fields and zeroed, so a name or objective that fills its whole
    // field still ends in a null.
    char name[sizeof un.name + 1] = {}, objective[sizeof un.objective + 1] = {};
    std::memcpy(name, un.name, sizeof un.name);
    std::memcpy(objective, un.objective, sizeof un.objective);
    V_DrawString(8, y, V_RETURN8, name);
    DrawWrapped(160, y, 292 - 160, V_RETURN8, objective);
    V_DrawString(308, y, V_YELLOWMAP, un.unlocked ? "Y" : "N");
  }
  M_DrawGenericMenu();
}

// ---- Emblems ----

void M_EmblemHints(INT32) {
  SR_EmblemHintMenu[hint_radar].status = M_SecretUnlocked(SECRET_ITEMFINDER) ? MI_STRING | MI_CVAR : MI_LOCKED;
  consvar_t *radar = CV_FindVar("itemfinder");
  SR_EmblemHintMenu[hint_radar].itemaction = radar ? itemaction_t(radar) : itemaction_t();
  // Overrides the status chosen above: an MI_CVAR row without a variable would have nothing to act
  // on.
  if (!radar) SR_EmblemHintMenu[hint_radar].status = MI_LOCKED;
  M_SetupNextMenu(&SR_EmblemHintDef);
  // Back is selectable whether or not the radar row is locked.
  itemOn = hint_back;
}

namespace {

const UINT8 *EmblemColormap(UINT8 color) {
  // Colour 0 means no translation, and the patch is drawn in its own colours.
  return color ? R_GetTranslationColormap(TC_DEFAULT, color, GTC_CACHE) : nullptr;
}

void DrawEmblem(INT32 x, INT32 y, emblem_t *em) {
  // Positions are whole pixels shifted to fixed point, and the patch is drawn at half size.
  if (em->collected)
    V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch(M_GetEmblemPatch(em)),
                     EmblemColormap(M_GetEmblemColor(em)));
  else
    V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch("NEEDIT"), nullptr);
}

}  // namespace

void M_DrawEmblemHints() {
  INT32 y = 0, shown = 0;
  // A map number starts the search and -1 continues it, so nothing in the body may start another
  // one. Skipped types do not count towards the five; the fifth hint starts at y = 112, above the
  // menu at 150.
  for (emblem_t *em = M_GetLevelEmblems(gamemap); em && shown < 5; em = M_GetLevelEmblems(-1)) {
    if (em->type != ET_GLOBAL && em->type != ET_SKIN) continue;
    DrawEmblem(12, y + 12, em);
    char hint[sizeof em->hint + 1] = {};
    std::memcpy(hint, em->hint, sizeof em->hint);
    const INT32 flags = V_RETURN8 | V_ALLOWLOWERCASE | (em->collected ? static_cast<INT32>(V_GREENMAP) : 0);
    DrawWrapped(40, y + 8, 308 - 40, flags, hint[0] ? hint : "No hints available.");
    y += 28;
    shown++;
  }
  if (!shown) V_DrawCenteredString(BASEVIDWIDTH / 2, 48, V_YELLOWMAP, "No hidden emblems on this map.");
  M_DrawGenericMenu();
}

void M_DrawMapEmblems(INT32 mapnum, INT32 x, INT32 y) {
  auto group = [](UINT8 type) {
    // Relies on the score to rings types being consecutive in the enum.
    if (type >= ET_SCORE && type <= ET_RINGS) return 1;
    if (type == ET_NGRADE || type == ET_NTIME) return 2;
    return 0;
  };
  INT32 lastgroup = -1;
  for (emblem_t *em = M_GetLevelEmblems(mapnum); em; em = M_GetLevelEmblems(-1)) {
    const INT32 g = group(em->type);
    // Emblems run leftwards, 12 pixels apart, with 4 more between groups. From x = 300, ET_SCORE,
    // ET_RINGS and ET_NGRADE land at 300, 288 and 272. The starting -1 keeps the first emblem from
    // being shifted.
    if (lastgroup >= 0 && g != lastgroup) x -= 4;
    lastgroup = g;
    DrawEmblem(x, y, em);
    x -= 12;
  }
}
