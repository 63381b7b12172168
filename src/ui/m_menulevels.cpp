// Level lists: which maps a list shows (servers and map change by game
// type, level select, record and Zelkin attack), the level-select menus
// and their level pictures.
#include <cstdio>

#include "cvar.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_saveslot.h"
#include "m_cond.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_patch.h"
#include "v_video.h"
#include "w_wad.h"

INT32 levellistmode = LLM_CREATESERVER;
INT32 maplistoption = 0;

namespace {

menuitem_t SP_LevelSelectMenu[] = {
    {MI_STRING | MI_CVAR, nullptr, "Level", &cv_nextmap, 60},
    {MI_WHITESTRING, nullptr, "Start", M_LevelSelectWarp, 120},
};
menuitem_t SR_LevelSelectMenu[] = {
    {MI_STRING | MI_CVAR, nullptr, "Level", &cv_nextmap, 60},
    {MI_WHITESTRING, nullptr, "Start", M_LevelSelectWarp, 120},
};

// Listed in the attack lists: flagged for the list, unlocked, and visited
// unless the header says a visit is not needed.
bool AttackListed(const mapheader_t *h, INT32 mapnum, UINT8 flag) {
  if (!(h->menuflags & flag) || M_MapLocked(mapnum + 1)) return false;
  return (h->menuflags & LF2_NOVISITNEEDED) || mapvisited[mapnum];
}

void NoLevelsMessage() {
  M_StartMessage("No selectable levels found.\n", nullptr, MM_NOTHING);
}

// The unlockable a secrets-menu item stands for (its private number).
const unlockable_t *ItemUnlockable(INT32 choice) {
  // Item n (from 1) of the secrets menu shows the unlockable the menu
  // noted for it.
  if (choice < 1 || choice > static_cast<INT32>(sizeof skyRoomMenuTranslations)) return nullptr;
  const INT32 u = skyRoomMenuTranslations[choice - 1];
  return u < MAXUNLOCKABLES ? &unlockables[u] : nullptr;
}

}  // namespace

menu_t SP_LevelSelectDef = {nullptr, 2, &SP_LoadDef, SP_LevelSelectMenu, M_DrawServerMenu, 27, 40, 0, nullptr};
menu_t SR_LevelSelectDef = {nullptr, 2, &SR_MainDef, SR_LevelSelectMenu, M_DrawLevelSelectMenu, 40, 40, 0, nullptr};

boolean M_CanShowLevelInList(INT32 mapnum, INT32 gt) {
  if (!P_ValidMapIndex(mapnum)) return false;
  const mapheader_t *h = mapheaderinfo[mapnum];
  if (!h || !h->levelname[0]) return false;
  switch (levellistmode) {
    case LLM_CREATESERVER:
      if ((h->menuflags & LF2_HIDDEN) || M_MapLocked(mapnum + 1)) return false;
      return (h->typeoflevel & G_GametypeLevelBit(gt)) != 0;
    case LLM_LEVELSELECT: return h->levelselect == maplistoption && !M_MapLocked(mapnum + 1);
    case LLM_RECORDATTACK: return AttackListed(h, mapnum, LF2_RECORDATTACK);
    case LLM_ZELKINATTACK: return AttackListed(h, mapnum, LF2_ZELKINATTACK);
    default: return false;
  }
}

INT32 M_CountLevelsToShowInList() {
  INT32 count = 0;
  for (INT32 i = 0; i < NUMMAPS; i++)
    if (M_CanShowLevelInList(i, -1)) count++;
  return count;
}

boolean M_PrepareLevelSelect() {
  if (levellistmode == LLM_CREATESERVER) {
    Newgametype_OnChange();
    return true;
  }
  for (INT32 i = 0; i < NUMMAPS; i++)
    if (M_CanShowLevelInList(i, -1)) {
      CV_SetValue(&cv_nextmap, i + 1);
      return true;
    }
  CV_SetValue(&cv_nextmap, 1);
  return false;
}

void M_LoadGameLevelSelect(INT32) {
  levellistmode = LLM_LEVELSELECT;
  maplistoption = 1;
  if (!M_PrepareLevelSelect()) {
    NoLevelsMessage();
    return;
  }
  SP_LevelSelectDef.prevMenu = currentMenu;
  M_SetupNextMenu(&SP_LevelSelectDef);
}

void M_CustomLevelSelect(INT32 choice) {
  const unlockable_t *u = ItemUnlockable(choice);
  if (!u) return;
  levellistmode = LLM_LEVELSELECT;
  maplistoption = u->variable;
  if (!M_PrepareLevelSelect()) {
    NoLevelsMessage();
    return;
  }
  M_SetupNextMenu(&SR_LevelSelectDef);
}

void M_CustomWarp(INT32 choice) {
  const unlockable_t *u = ItemUnlockable(choice);
  if (!u) return;
  startmap = u->variable;
  M_SetupChoosePlayer();
}

void M_LevelSelectWarp(INT32) {
  const INT32 map = cv_nextmap.value;
  if (!M_IsStartableMap(map)) return;
  fromlevelselect = true;
  startmap = static_cast<INT16>(map);
  // A completed save goes on at the chosen level; without a slot to load
  // (playing without saving) the game starts there unsaved.
  if (currentMenu == &SP_LevelSelectDef && cursaveslot >= 0) {
    G_LoadGame(static_cast<UINT32>(cursaveslot), startmap);
    return;
  }
  cursaveslot = -1;
  M_SetupChoosePlayer();
}

void M_DrawLevelPicture(INT32 mapnum, INT32 x, INT32 y) {
  char name[16];
  std::snprintf(name, sizeof name, "%sP", G_BuildMapName(mapnum));
  patch_t *pic = M_CachePatch(W_CheckNumForName(name) != LUMPERROR ? name : "BLANKLVL");
  V_DrawFixedPatch((x - pic->width / 4) << FRACBITS, (y - pic->height / 4) << FRACBITS, FRACUNIT / 2, 0, pic,
                   nullptr);
}

void M_DrawLevelSelectMenu() {
  M_DrawGenericMenu();
  M_DrawLevelPicture(cv_nextmap.value, 240, 160);
}
