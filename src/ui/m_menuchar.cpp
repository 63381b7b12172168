// Starting a new game: the start map, character select (the strip of
// character pictures with the notes beside it) and the choice that starts
// the game.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "cvar.h"
#include "m_misc.h"
#include "d_clisrv.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_saveslot.h"
#include "g_level.h"
#include "m_menu_internal.h"
#include "p_setup.h"
#include "r_patch.h"
#include "r_things.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

INT16 startmap = 1;
boolean fromlevelselect = false;

namespace {

// The picture strip's scroll position (16.16, 128 pixels an entry).
fixed_t char_scroll = 0;
// The current entry's notes wrapped to the box; built when drawn.
char *char_notes = nullptr;

constexpr INT32 ENTRYHEIGHT = 128;
constexpr INT32 MUSIC_CHARACTERSELECT = 1047;

}  // namespace

menu_t SP_PlayerDef = {"M_PICKP", MAXCHARACTERSLOTS, &SP_MainDef, PlayerMenu, M_DrawSetupChoosePlayerMenu,
                       24,        32,               0,           nullptr};

boolean M_IsStartableMap(INT32 mapnum) {
  return P_MapHeaderOf(mapnum) &&
         W_CheckNumForName(G_BuildMapName(mapnum)) != LUMPERROR;
}

void M_ClearCharacterNotes() {
  Z_Free(char_notes);
  char_notes = nullptr;
}

void M_NewGame() {
  fromlevelselect = false;
  startmap = spstage_start;
  CV_SetValue(&cv_newgametype, 0);
  M_SetupChoosePlayer();
}

void M_SetupChoosePlayer() {
  if (!M_IsStartableMap(startmap)) {
    M_StartMessage(va("The level this game starts on (%d)\ncannot be found.\n\n(Press a key)\n", startmap),
                   nullptr, MM_NOTHING);
    return;
  }
  if (mapheaderinfo[startmap - 1]->forcecharacter[0]) {
    M_ChoosePlayer(0);
    return;
  }
  if (!Playing()) {
    S_StopMusic();
    S_ChangeMusic(MUSIC_CHARACTERSELECT, true);
  }
  SP_PlayerDef.prevMenu = currentMenu;
  M_SetupNextMenu(&SP_PlayerDef);
  char_scroll = itemOn * ENTRYHEIGHT * FRACUNIT;
  M_ClearCharacterNotes();
}

namespace {

// The entry's player and companion skins ("player&companion"), as skin
// numbers; the companion is -1 when there is none or it is not loaded.
bool EntrySkins(INT32 choice, const char *forced, INT32 *skin, INT32 *companion) {
  const std::string names = description[choice].skinname;
  const size_t amp = names.find('&');
  *skin = R_SkinAvailable(forced[0] ? forced : names.substr(0, amp).c_str());
  *companion = amp == std::string::npos ? -1 : R_SkinAvailable(names.substr(amp + 1).c_str());
  return *skin >= 0;
}

}  // namespace

void M_ChoosePlayer(INT32 choice) {
  if (choice < 0 || choice >= MAXCHARACTERSLOTS || !M_IsStartableMap(startmap)) return;
  const char *forced = mapheaderinfo[startmap - 1]->forcecharacter;
  INT32 skinnum = -1, companion = -1;
  if (!EntrySkins(choice, forced, &skinnum, &companion)) {
    M_StartMessage(va("The character \"%s\" is not loaded.\n\n(Press a key)\n",
                      forced[0] ? forced : description[choice].skinname),
                   nullptr, MM_NOTHING);
    return;
  }
  const boolean ultmode =
      ultimate_selectable && SP_PlayerDef.prevMenu == &SP_LoadDef && saveSlotSelected == NOSAVESLOT;

  if (!forced[0]) {
    // The chosen picture in the middle of the strip once more, for the
    // screen the wipe starts from.
    char_scroll = choice * ENTRYHEIGHT * FRACUNIT;
    if (currentMenu == &SP_PlayerDef) M_DrawSetupChoosePlayerMenu();
  }
  M_ClearMenus(true);

  botingame = companion >= 0;
  botskin = static_cast<UINT8>(companion >= 0 ? companion + 1 : 0);
  botcolor = companion >= 0 ? skins[companion].prefcolor : 0;

  if (startmap != spstage_start) cursaveslot = -1;
  lastmapsaved = 0;
  gamecomplete = false;

  G_DeferedInitNew(ultmode, G_BuildMapName(startmap), skinnum, false, fromlevelselect);
  COM_BufAddText("dummyconsvar 1\n");
}

// ---- Drawing ----

namespace {

// The picture of an entry: its own, or the character picture of the first
// skin it names (skin 0's when no skin has that name).
patch_t *EntryPicture(INT32 entry) {
  char name[9] = {};
  std::snprintf(name, sizeof name, "%.8s", description[entry].picname);
  if (!name[0]) {
    const std::string skinname = description[entry].skinname;
    INT32 skin = R_SkinAvailable(skinname.substr(0, skinname.find('&')).c_str());
    if (skin < 0) skin = 0;
    std::snprintf(name, sizeof name, "%.8s", skins[skin].charsel);
  }
  return M_CachePatch(name);
}

bool Shown(INT32 entry) { return PlayerMenu[entry].status != MI_HIDDEN; }

// The next (dir 1) or previous (dir -1) shown entry, wrapping; -1 when
// there is none but the one given.
INT32 NeighbourEntry(INT32 entry, INT32 dir) {
  for (INT32 i = 1; i < MAXCHARACTERSLOTS; i++) {
    const INT32 e = (entry + dir * i + MAXCHARACTERSLOTS) % MAXCHARACTERSLOTS;
    if (Shown(e)) return e;
  }
  return -1;
}

// Rows first..limit of an entry's picture, the first of them at y.
void DrawEntryRows(INT32 entry, INT32 y, INT32 first, INT32 limit) {
  if (entry < 0 || limit <= first) return;
  patch_t *pic = EntryPicture(entry);
  const fixed_t scale = pic->width >= 256 ? FRACUNIT / 2 : FRACUNIT;
  const INT32 scaledfirst = scale == FRACUNIT ? first : first * 2;
  const INT32 scaledlimit = scale == FRACUNIT ? limit : limit * 2;
  V_DrawCroppedPatch(8 << FRACBITS, y << FRACBITS, scale, 0, pic, 0, scaledfirst, pic->width, scaledlimit);
}

void MoveScroll() {
  const fixed_t target = itemOn * ENTRYHEIGHT * FRACUNIT;
  const fixed_t distance = target - char_scroll;
  const fixed_t away = std::abs(distance);
  const fixed_t dir = distance < 0 ? -1 : 1;
  if (away > 256 * FRACUNIT) char_scroll = target;
  else if (away > 128 * FRACUNIT) char_scroll += dir * 48 * FRACUNIT;
  else if (away > 16 * FRACUNIT) char_scroll += dir * 16 * FRACUNIT;
  else char_scroll = target;
}

// The strip seen through the window from y 32 to 192.
void DrawStrip() {
  const INT32 position = (char_scroll >> FRACBITS) + 16;
  INT32 entry = position / ENTRYHEIGHT;
  const INT32 o = position % ENTRYHEIGHT;
  if (entry < 0 || entry >= MAXCHARACTERSLOTS) return;
  if (!Shown(entry)) entry = NeighbourEntry(entry, 1);
  if (entry < 0) return;
  if (o > 32) {
    DrawEntryRows(entry, 32, o - 32, ENTRYHEIGHT);
  } else {
    DrawEntryRows(entry, 64 - o, 0, ENTRYHEIGHT);
    const INT32 previous = NeighbourEntry(entry, -1);
    if (previous != entry) DrawEntryRows(previous, 32, ENTRYHEIGHT - (32 - o), ENTRYHEIGHT);
  }
  const INT32 next = NeighbourEntry(entry, 1);
  if (next != entry) DrawEntryRows(next, 192 - o, 0, o);
}

}  // namespace

void M_DrawSetupChoosePlayerMenu() {
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  M_DrawTextBox(0, 24, 16, 20);
  MoveScroll();
  DrawStrip();
  M_DrawMenuTitle();
  M_DrawTextBox(136, 24, 21, 20);
  if (itemOn < 0 || itemOn >= MAXCHARACTERSLOTS) return;
  if (!char_notes) char_notes = V_WordWrap(0, 168, V_ALLOWLOWERCASE, description[itemOn].notes);
  V_DrawString(146, 33, V_ALLOWLOWERCASE, char_notes);
}
