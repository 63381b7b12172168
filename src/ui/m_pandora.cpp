// Pandora's box, the cheat menu of single player, and the help pages F1
// opens.
#include <algorithm>
#include <cstdio>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "i_system.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "p_shields.h"
#include "r_patch.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Lets the player edit counts in a cheat menu and page through full-screen help images.
// M_PandorasBox loads the player's rings, lives and continues into dummy variables, the menu rows
// change those, and M_ExitPandorasBox turns the differences into console commands. Destroying
// robots takes three steps: a question, a flag set by its answer, and M_ExtrasTicker acting on the
// flag. The help pages keep their position in itemOn, and PageKind decides how, or whether, a lump
// can be drawn.
void M_GetAllEmeralds(INT32 choice);
void M_DestroyRobots(INT32 choice);
void M_UltimateCheat(INT32 choice);

constexpr UINT16 VAR = MI_STRING | MI_CVAR;
constexpr UINT16 CALL = MI_STRING | MI_CALL;

menuitem_t SR_PandoraMenu[] = {
    {VAR, nullptr, "Rings", &cv_dummyrings, 20},
    {VAR, nullptr, "Lives", &cv_dummylives, 30},
    {VAR, nullptr, "Continues", &cv_dummycontinues, 40},
    {VAR, nullptr, "Gravity", nullptr, 60},
    {VAR, nullptr, "Throw Rings", nullptr, 70},
    {CALL, nullptr, "Get All Emeralds", M_GetAllEmeralds, 90},
    {CALL, nullptr, "Destroy All Robots", M_DestroyRobots, 100},
    {CALL, nullptr, "Ultimate Cheat", M_UltimateCheat, 130},
};
// Positions of the two rows whose variables are looked up when the box opens. They must follow the
// order of SR_PandoraMenu, counted from 0.
enum { pandora_gravity = 3, pandora_ringslinger };

// The ring count the box compares with: the rings carried, at most what
// "dummyrings" can hold.
INT32 PlayerRings() { return std::clamp(players[consoleplayer].health - 1, 0, 9999); }

bool destroyrobotsnow = false;

}  // namespace

// The row count 8 is written by hand and has to grow with SR_PandoraMenu.
menu_t SR_PandoraDef = {"M_PANDRA", 8, &SPauseDef, SR_PandoraMenu, M_DrawGenericMenu, 60, 40, 0, M_ExitPandorasBox};

void M_PandorasBox(INT32) {
  CV_StealthSetValue(&cv_dummyrings, PlayerRings());
  CV_StealthSetValue(&cv_dummylives, players[consoleplayer].lives);
  CV_StealthSetValue(&cv_dummycontinues, players[consoleplayer].continues);
  // Repeated at each opening: a variable that is not found hides its row and clears the action,
  // and one found later brings the row back.
  for (auto [item, name] : {std::pair{pandora_gravity, "gravity"}, std::pair{pandora_ringslinger, "ringslinger"}}) {
    consvar_t *cv = CV_FindVar(name);
    SR_PandoraMenu[item].itemaction = cv ? itemaction_t(cv) : itemaction_t();
    SR_PandoraMenu[item].status = cv ? VAR : MI_HIDDEN;
  }
  M_SetupNextMenu(&SR_PandoraDef);
}

// Leaving without edits executes nothing, as each command needs a value that differs from the
// player's. The longest, "setcontinues" with an 11-character number, takes 25 of the 32 bytes.
boolean M_ExitPandorasBox() {
  char command[32];
  const player_t &p = players[consoleplayer];
  if (cv_dummyrings.value != PlayerRings()) {
    std::snprintf(command, sizeof command, "setrings %d", static_cast<int>(cv_dummyrings.value));
    COM_ImmedExecute(command);
  }
  if (cv_dummylives.value != p.lives) {
    std::snprintf(command, sizeof command, "setlives %d", static_cast<int>(cv_dummylives.value));
    COM_ImmedExecute(command);
  }
  if (cv_dummycontinues.value != p.continues) {
    std::snprintf(command, sizeof command, "setcontinues %d", static_cast<int>(cv_dummycontinues.value));
    COM_ImmedExecute(command);
  }
  return true;
}

namespace {

void M_GetAllEmeralds(INT32) {
  // 127 sets the low seven bits, one for each emerald.
  emeralds = 127;
  M_StartMessage("You now have all 7 emeralds.\nUse them wisely.\nWith great power comes great ring drain.\n",
                 nullptr, MM_NOTHING);
  G_SetGameModified(multiplayer);
}

void M_DestroyRobots(INT32) {
  M_StartMessage("Do you want to destroy all\nrobots in the current level?\n\n(Press 'Y' to confirm)\n",
                 M_DestroyRobotsResponse, MM_YESNO);
}

// The row's whole effect is to call I_Quit, with no question asked first.
void M_UltimateCheat(INT32) { I_Quit(); }

}  // namespace

void M_DestroyRobotsResponse(INT32 key) {
  if (key != 'y' && key != KEY_ENTER) return;
  // The objects go between tics: the responder may run while the thinker
  // list is being walked by whoever delivered the event.
  destroyrobotsnow = true;
  G_SetGameModified(multiplayer);
}

void M_ExtrasTicker() {
  if (!destroyrobotsnow) return;
  // Cleared before the call, so one confirmation leads to one P_DestroyRobots, and several answers
  // between two tics count as one.
  destroyrobotsnow = false;
  P_DestroyRobots();
}

// ---- Help pages ----

namespace {

// The text of a row is a lump name, not a label: M_DrawImageDef loads the page by it.
menuitem_t MISC_HelpMenu[] = {
    {MI_KEYHANDLER, nullptr, "HELPN01", M_HandleImageDef, 0}, {MI_KEYHANDLER, nullptr, "HELPN02", M_HandleImageDef, 0},
    {MI_KEYHANDLER, nullptr, "HELPN03", M_HandleImageDef, 0}, {MI_KEYHANDLER, nullptr, "HELPM01", M_HandleImageDef, 0},
    {MI_KEYHANDLER, nullptr, "HELPM02", M_HandleImageDef, 0},
};

constexpr size_t RAWPAGE_SIZE = 320 * 200;

// The page last complained about, so that the log gets one line.
const char *complainedabout = nullptr;

}  // namespace

menu_t MISC_HelpDef = {nullptr, 5, nullptr, MISC_HelpMenu, M_DrawImageDef, 0, 0, 0, nullptr};

namespace {

enum class pagekind_t { unusable, patch, raw };

// A patch when its third byte is non-zero (and then only when its columns
// are sound), else a raw page when it holds 320 x 200 pixels.
pagekind_t PageKind(const char *lumpname, lumpnum_t *lumpout) {
  const lumpnum_t lump = W_CheckNumForName(lumpname);
  if (lump == LUMPERROR) return pagekind_t::unusable;
  *lumpout = lump;
  const size_t size = W_LumpLength(lump);
  const auto *data = static_cast<const UINT8 *>(W_CacheLumpNum(lump, ZT_LOCKEDCACHE));
  if (!data) return pagekind_t::unusable;
  // The size test comes first so that a tiny lump is not read past its end. A non-zero third byte
  // settles the matter: if the columns are unsound, the lump is not tried as a raw page.
  if (size >= 3 && data[2] != 0)
    return ViewPatch(data, size).AllColumnsSound() ? pagekind_t::patch : pagekind_t::unusable;
  return size >= RAWPAGE_SIZE ? pagekind_t::raw : pagekind_t::unusable;
}

}  // namespace

boolean M_ImagePageUsable(const char *lumpname) {
  lumpnum_t lump = LUMPERROR;
  return PageKind(lumpname, &lump) != pagekind_t::unusable;
}

void M_HelpPages() {
  M_StartControlPanel();
  // The panel may not have opened, and then the current menu must stay as it is.
  if (!menuactive) return;
  currentMenu = &MISC_HelpDef;
  itemOn = 0;
}

void M_DrawImageDef() {
  const char *name = currentMenu->menuitems[itemOn].text;
  lumpnum_t lump = LUMPERROR;
  switch (PageKind(name, &lump)) {
    case pagekind_t::unusable:
      // Compares addresses, which works because the names come from the menu table. The warning is
      // not repeated on every frame, but it returns after another bad page has been shown.
      if (complainedabout != name) CONS_Alert(CONS_WARNING, "The help page %s cannot be shown\n", name);
      complainedabout = name;
      break;
    case pagekind_t::patch: {
      auto *patch = static_cast<patch_t *>(W_CacheLumpNum(lump, ZT_LOCKEDCACHE));
      // Pages wider than the base screen are drawn at half scale, so a 640-pixel page fills 320.
      if (patch->width > BASEVIDWIDTH) V_DrawFixedPatch(0, 0, FRACUNIT / 2, 0, patch, nullptr);
      else V_DrawScaledPatch(0, 0, 0, patch);
      break;
    }
    case pagekind_t::raw: V_DrawScaledPic(0, 0, 0, lump); break;
  }
  if (currentMenu->numitems > 1) {
    char text[32];
    std::snprintf(text, sizeof text, "PAGE %d of %hd", itemOn + 1, currentMenu->numitems);
    V_DrawString(0, 192, V_TRANSLUCENT, text);
  }
}

void M_HandleImageDef(INT32 key) {
  switch (key) {
    case KEY_ENTER:
    case KEY_ESCAPE: M_ClearMenus(true); return;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW:
      if (currentMenu->numitems <= 1) return;
      S_StartSound(nullptr, sfx_menu1);
      // Wraps at both ends: with 5 pages, right from index 4 goes to 0, and left from 0 goes to 4.
      if (key == KEY_RIGHTARROW) itemOn = static_cast<INT16>(itemOn + 1 >= currentMenu->numitems ? 0 : itemOn + 1);
      else itemOn = static_cast<INT16>(itemOn <= 0 ? currentMenu->numitems - 1 : itemOn - 1);
      return;
    default: return;
  }
}
