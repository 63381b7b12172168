// The save-slot screen: what each of the 31 slot files holds, the five
// bars around the chosen slot with its summary below, and its keys
// (choose, delete, start or load).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "d_player.h"
#include "g_game.h"
#include "g_saveslot.h"
#include "hu_stuff.h"
#include "m_fileio.h"
#include "m_menu_internal.h"
#include "m_misc.h"
#include "p_setup.h"
#include "r_data.h"
#include "r_things.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "st_pics.h"
#include "v_video.h"

// What the slot files held when M_ReadSaveStrings last ran. The drawing and the keys work from
// this copy and do not open the files, so it must be read again after a file changes.
saveinfo_t savegameinfo[MAXSAVEGAMES];
// Used directly as an index into savegameinfo, so it must stay within 0 to MAXSAVEGAMES - 1. The
// arrow keys wrap it and M_ForceSaveSlotSelected refuses values outside.
INT32 saveSlotSelected = 0;
boolean ultimate_selectable = false;

namespace {

// The bars scroll a few rows after a move: -3..3, 0 at rest.
INT32 menumovedir = 0;

// The whole screen is one item, whose handler receives the keys; the slots are not menu rows and
// the usual row movement does not apply to them.
menuitem_t SP_LoadGameMenu[] = {{MI_KEYHANDLER, nullptr, "", M_HandleLoadSave, 0}};

// The slot file's bytes, or nothing when it cannot be read; a file larger
// than any slot is not read at all.
bool ReadSlotFile(const std::string &name, std::vector<UINT8> *data) {
  // The overload with an error code reports a failure here instead of throwing an exception out of
  // the menu.
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  if (error || size > SAVEGAME_MAXFILESIZE) return false;
  FileHandle f(std::fopen(name.c_str(), "rb"));
  if (!f) return false;
  data->resize(static_cast<size_t>(size));
  // A short read counts as a failure. An empty file passes with zero bytes and is left for the
  // version check to judge.
  return std::fread(data->data(), 1, data->size(), f.get()) == data->size();
}

// Expects a slot that G_ParseSaveSlot accepted: the map number and the skins are used as indexes
// here without a further check.
void FillSummary(saveinfo_t *info, const saveslot_t &slot) {
  const INT32 map = slot.mapword & ~SAVEGAME_COMPLETEBIT;
  // The complete bit is kept in gamemap, because Completed tests it later; only the local map
  // number has it removed.
  info->gamemap = static_cast<INT16>(slot.mapword);
  // Map numbers start at 1 and the table at 0. A map without a header leaves the level name and
  // act as saveinfo_t set them up.
  if (const mapheader_t *h = mapheaderinfo[map - 1]) {
    std::snprintf(info->levelname, sizeof info->levelname, "%s", h->levelname);
    info->actnum = h->actnum;
  }
  info->numemeralds = static_cast<UINT8>(slot.emeralds);
  info->skincolor = slot.skincolor;
  info->skinnum = slot.skin;
  info->lives = slot.lives;
  info->continues = slot.continues;
  info->botskin = slot.botskin;
  info->botcolor = slot.botcolor;
  // The bot's skin is stored one higher than its index so that 0 can mean no bot: a stored 1 names
  // skins[0].
  if (slot.botskin)
    std::snprintf(info->playername, sizeof info->playername, "%s & %s", skins[slot.skin].name,
                  skins[slot.botskin - 1].name);
  else
    std::snprintf(info->playername, sizeof info->playername, "%s", skins[slot.skin].name);
}

}  // namespace

menu_t SP_LoadDef = {"M_PICKG", 1, &SP_MainDef, SP_LoadGameMenu, M_DrawLoad, 68, 46, 0, nullptr};

saveinfo_t M_ReadSaveSlot(INT32 slot) {
  saveinfo_t info;
  const std::string name = G_SaveSlotFileName(static_cast<UINT32>(slot));
  if (!FIL_FileExists(name.c_str())) return info;
  // Set before any check, so that each early return below reports a corrupt slot. A missing file
  // has already returned with the untouched defaults.
  info.status = slotstatus_t::corrupt;
  std::vector<UINT8> data;
  if (!ReadSlotFile(name, &data) || !G_SaveSlotVersionMatches(data.data(), data.size())) return info;
  saveslot_t parsed;
  // The parser gets only the bytes after the version text. The version check has to come first,
  // since with fewer than SAVEGAME_VERSIONSIZE bytes this subtraction would wrap round.
  if (G_ParseSaveSlot(data.data() + SAVEGAME_VERSIONSIZE, data.size() - SAVEGAME_VERSIONSIZE, &parsed) !=
      SaveSlotStatus::ok)
    return info;
  info.status = slotstatus_t::ok;
  FillSummary(&info, parsed);
  return info;
}

void M_ReadSaveStrings() {
  for (INT32 slot = 0; slot < MAXSAVEGAMES; slot++) savegameinfo[slot] = M_ReadSaveSlot(slot);
}

void M_LoadGame(INT32) {
  M_ReadSaveStrings();
  M_SetupNextMenu(&SP_LoadDef);
}

// ---- Drawing ----

namespace {

bool Completed(const saveinfo_t &info) { return info.gamemap & SAVEGAME_COMPLETEBIT; }

const char *UnsavedTitle() { return ultimate_selectable ? "ULTIMATE MODE" : "PLAY WITHOUT SAVING"; }

// One bar's text.
void DrawBarText(INT32 slot, INT32 y) {
  const INT32 x = SP_LoadDef.x;
  // The slot for playing without saving shows a title and no number, whatever savegameinfo holds
  // for it.
  if (slot == NOSAVESLOT) {
    V_DrawCenteredString(x + 92, y, V_ORANGEMAP, UnsavedTitle());
    return;
  }
  const saveinfo_t &info = savegameinfo[slot];
  switch (info.status) {
    case slotstatus_t::empty: V_DrawString(x - 6, y, V_TRANSLUCENT, "NO DATA"); break;
    case slotstatus_t::corrupt: V_DrawString(x - 6, y, V_REDMAP, "CORRUPT SAVE FILE"); break;
    case slotstatus_t::ok:
      if (Completed(info)) V_DrawString(x - 6, y, V_GREENMAP, "CLEAR!");
      else V_DrawString(x - 6, y, 0, info.levelname);
      break;
  }
  // Slots count from 0 inside and from 1 on the screen, so slot 0 is labelled "1".
  V_DrawRightAlignedString(x + 192, y, 0, va("%d", slot + 1));
}

void DrawLines(const char *const (&lines)[4]) {
  const INT32 centre = SP_LoadDef.x + 92;
  // The first row is a heading, set 12 above the next one, while the others are 8 apart.
  constexpr INT32 rows[4] = {144, 156, 164, 172};
  for (INT32 i = 0; i < 4; i++) V_DrawCenteredString(centre, rows[i], 0, lines[i]);
}

void DrawLifeIcon(const saveinfo_t &info, INT32 x, INT32 y) {
  if (stlivebk) V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, stlivebk, nullptr);
  // A save may name a skin number outside the loaded ones. The background is then drawn without a
  // face.
  if (info.skinnum >= numskins) return;
  const UINT8 *colormap = info.skincolor ? R_GetTranslationColormap(info.skinnum, info.skincolor, GTC_CACHE) : nullptr;
  char face[9] = {};
  // Picture names have at most 8 characters. The precision stops the copy there even if the skin's
  // field has no terminator, and the ninth byte holds one.
  std::snprintf(face, sizeof face, "%.8s", skins[info.skinnum].face);
  if (face[0]) V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, 0, M_CachePatch(face), colormap);
}

void DrawSummary() {
  const INT32 x = SP_LoadDef.x;
  M_DrawTextBox(x - 12, 144, 24, 4);
  if (saveSlotSelected == NOSAVESLOT) {
    if (ultimate_selectable)
      DrawLines({UnsavedTitle(), "NO RINGS, NO ONE-UPS,", "NO CONTINUES, ONE LIFE,", "FINAL DESTINATION."});
    else
      DrawLines({UnsavedTitle(), "THIS GAME WILL NOT BE", "SAVED, BUT YOU CAN STILL", "GET EMBLEMS AND SECRETS."});
    return;
  }
  const saveinfo_t &info = savegameinfo[saveSlotSelected];
  switch (info.status) {
    case slotstatus_t::empty: V_DrawCenteredString(x + 92, 160, 0, "NO DATA"); return;
    case slotstatus_t::corrupt:
      DrawLines({"CORRUPT SAVE FILE", "THIS SAVE FILE", "CAN NOT BE LOADED.", "DELETE USING BACKSPACE."});
      return;
    case slotstatus_t::ok: break;
  }
  DrawLifeIcon(info, x, 152);
  V_DrawString(x + 36, 152, 0, info.playername);
  if (Completed(info)) V_DrawString(x + 36, 160, V_GREENMAP, "CLEAR!");
  else V_DrawString(x + 36, 160, 0, info.levelname);
  if (stlivex) V_DrawScaledPatch(x + 36, 175, 0, stlivex);
  V_DrawRightAlignedString(x + 64, 172, 0, va("%d", info.lives));
  if (info.skinnum < numskins) V_DrawContinueIcon(x + 82, 182, 0, info.skinnum, info.skincolor);
  if (stlivex) V_DrawScaledPatch(x + 92, 175, 0, stlivex);
  V_DrawRightAlignedString(x + 120, 172, 0, va("%d", info.continues));
  INT32 pipx = x + 128;
  // Each bit of numemeralds is one emerald. The position moves on only after a picture is drawn,
  // so missing ones leave no gap: value 5, bits 0 and 2, puts its pictures at x + 128 and x + 136.
  for (INT32 e = 0; e < 7; e++) {
    if (!(info.numemeralds & (1 << e)) || !tinyemeraldpics[e]) continue;
    V_DrawScaledPatch(pipx, 172, 0, tinyemeraldpics[e]);
    pipx += 8;
  }
}

}  // namespace

void M_DrawLoad() {
  M_DrawMenuTitle();
  V_DrawCenteredString(BASEVIDWIDTH / 2, 40, 0, "Press backspace to delete a save.");

  const INT32 x = SP_LoadDef.x;
  for (INT32 row = 0; row < 5; row++) {
    // Row 2 is the chosen slot, with two neighbours on either side. Adding MAXSAVEGAMES keeps the
    // remainder from going negative: with slot 0 chosen, row 0 shows slot MAXSAVEGAMES - 2.
    const INT32 slot = (saveSlotSelected + row - 2 + MAXSAVEGAMES) % MAXSAVEGAMES;
    const INT32 y = SP_LoadDef.y + 16 + row * 16 + 4 * menumovedir;
    M_DrawSaveLoadBorder(x, y);
    DrawBarText(slot, y);
  }
  patch_t *cursor = M_CachePatch("M_CURSOR");
  V_DrawScaledPatch(32, SP_LoadDef.y + 47, 0, cursor);
  V_DrawScaledPatch(274, SP_LoadDef.y + 47, 0, cursor);

  DrawSummary();

  // The scroll advances once per drawn frame, after the drawing. A move down sets 1, so the bars
  // are drawn 4, 8 and 12 pixels lower, and then the count reaches 4 and returns to rest.
  if (menumovedir) {
    menumovedir += menumovedir > 0 ? 1 : -1;
    if (std::abs(menumovedir) >= 4) menumovedir = 0;
  }
}

// ---- Keys ----

namespace {

void M_SaveGameDeleteResponse(INT32 key) {
  if (key != 'y' && key != KEY_ENTER) return;
  // The result is not looked at. The files are read again straight after, so the screen shows what
  // is really there even if the removal failed.
  std::remove(G_SaveSlotFileName(static_cast<UINT32>(saveSlotSelected)).c_str());
  M_ReadSaveStrings();
}

// The corrupt slot is refused before cursaveslot changes. Otherwise that variable is set first,
// with -1 for a game without a slot, and then an empty slot starts a new game, a completed one
// opens the level select and any other is loaded.
void ChooseSlot() {
  const INT32 slot = saveSlotSelected;
  const saveinfo_t &info = savegameinfo[slot];
  if (slot != NOSAVESLOT && info.status == slotstatus_t::corrupt) return;
  if (slot == NOSAVESLOT) {
    cursaveslot = -1;
    M_NewGame();
    return;
  }
  cursaveslot = static_cast<INT16>(slot);
  if (info.status == slotstatus_t::empty) M_NewGame();
  else if (Completed(info)) M_LoadGameLevelSelect(0);
  else G_LoadGame(static_cast<UINT32>(slot), 0);
}

}  // namespace

void M_HandleLoadSave(INT32 key) {
  switch (key) {
    case KEY_UPARROW:
    case KEY_DOWNARROW:
      // One step up is written as MAXSAVEGAMES - 1 steps down, so the sum stays positive and slot
      // 0 wraps to the last one.
      saveSlotSelected = (saveSlotSelected + (key == KEY_UPARROW ? MAXSAVEGAMES - 1 : 1)) % MAXSAVEGAMES;
      menumovedir = key == KEY_UPARROW ? -1 : 1;
      S_StartSound(nullptr, sfx_menu1);
      break;
    case KEY_BACKSPACE:
      S_StartSound(nullptr, sfx_menu1);
      // Only a slot with a file can be deleted; a corrupt one counts, as this is the way to free
      // it.
      if (saveSlotSelected != NOSAVESLOT && savegameinfo[saveSlotSelected].status != slotstatus_t::empty)
        M_StartMessage("Are you sure you want to delete\nthis save game?\n\n(Press 'Y' to confirm)\n",
                       M_SaveGameDeleteResponse, MM_YESNO);
      break;
    case KEY_ENTER:
      S_StartSound(nullptr, sfx_menu1);
      ChooseSlot();
      break;
    case KEY_ESCAPE:
      if (currentMenu->prevMenu) M_SetupNextMenu(currentMenu->prevMenu);
      else M_ClearMenus(true);
      break;
    default: break;
  }
}

void M_ForceSaveSlotSelected(INT32 slot) {
  if (slot == saveSlotSelected || slot < 0 || slot >= MAXSAVEGAMES) return;
  // The bars scroll the shorter way round the ring. Going from slot 0 to the last one looks like a
  // move down, but the distance is over half the ring, so the direction is turned to -1.
  menumovedir = slot > saveSlotSelected ? 1 : -1;
  if (std::abs(slot - saveSlotSelected) > MAXSAVEGAMES / 2) menumovedir = -menumovedir;
  saveSlotSelected = slot;
}
