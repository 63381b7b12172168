// The player setup of the multiplayer menu: name, colour and character of
// either local player, with the character's animated preview.
#include <cstdio>
#include <cstring>

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netplayer.h"
#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "info_enums.h"
#include "command.h"
#include "m_menu_internal.h"
#include "m_misc.h"
#include "m_multi.h"
#include "r_data.h"
#include "r_things.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Edits a local player's name, colour and skin in scratch variables and sends them as console
// commands once the menu is left. OpenSetup points setupm_cvname, setupm_cvskin and setupm_cvcolor
// at one player's variables and loads their values; the key handler then changes only the copies,
// and M_QuitMultiPlayerMenu queues the result. Drawing also moves the animation on, so the preview
// runs at the pace of drawn frames. Both players share this one menu and its copies, so OpenSetup
// must run before each use.
constexpr UINT16 KEYS = MI_STRING | MI_KEYHANDLER;  // 0x24
constexpr size_t MAXNAME = 20;
// Colours run from 1 to this number; 0 is not offered.
constexpr INT32 MAXCOLOR = 25;
// Frames a state that lasts for ever is shown before the next.
constexpr INT32 HELD_FRAMES = 15;

void M_HandleSetupMultiPlayer(INT32 key);
void M_DrawSetupMultiPlayerMenu();
boolean M_QuitMultiPlayerMenu();

// Row indexes of MP_PlayerSetupMenu, compared with itemOn, so the order here must match the table.
enum { setup_name = 0, setup_color, setup_player };
menuitem_t MP_PlayerSetupMenu[] = {
    {KEYS, nullptr, "Your name", M_HandleSetupMultiPlayer, 0},
    {KEYS, nullptr, "Your color", M_HandleSetupMultiPlayer, 16},
    {KEYS, nullptr, "Your player", M_HandleSetupMultiPlayer, 96},
};

// The variables being edited and the name as it was on entry.
consvar_t *setupm_cvname = &cv_playername;
consvar_t *setupm_cvskin = &cv_skin;
consvar_t *setupm_cvcolor = &cv_playercolor;
char setupm_oldname[MAXNAME + 1];

void StartPreview() {
  multi_state = &states[mobjinfo[MT_PLAYER].seestate];
  multi_tics = multi_state->tics;
}

// Cuts the stored name to 20 characters, replaces an unknown skin with 0 and a colour outside
// 1..25 with 1, so that the edit starts from values the drawing code can index.
void OpenSetup(consvar_t *name, consvar_t *skin, consvar_t *color, bool canchangeskin) {
  setupm_cvname = name;
  setupm_cvskin = skin;
  setupm_cvcolor = color;
  StartPreview();
  std::snprintf(setupm_name, sizeof setupm_name, "%s", name->string ? name->string : "");
  // Taken after the cut, so a long name that nobody touches compares equal on leaving and is not
  // overwritten with its short form.
  std::memcpy(setupm_oldname, setupm_name, sizeof setupm_oldname);
  const INT32 skinnum = R_SkinAvailable(skin->string ? skin->string : "");
  setupm_fakeskin = skinnum < 0 ? 0 : skinnum;
  setupm_fakecolor = color->value;
  if (setupm_fakecolor < 1 || setupm_fakecolor > MAXCOLOR) setupm_fakecolor = 1;
  // Set on each opening, because the other player's setup may have left the shared row greyed.
  MP_PlayerSetupMenu[setup_player].status = canchangeskin ? KEYS : MI_GREYED;
  MP_PlayerSetupDef.prevMenu = currentMenu;
  M_SetupNextMenu(&MP_PlayerSetupDef);
}

// A typed name takes printable characters only: a '"' would end the
// quotes of the command that sets it.
bool NameCharacter(INT32 key) { return key >= 32 && key < 127 && key != '"'; }

void M_HandleSetupMultiPlayer(INT32 key) {
  const size_t length = std::strlen(setupm_name);
  bool sound = false;
  switch (key) {
    case KEY_BACKSPACE:
      if (itemOn == setup_name && length) {
        setupm_name[length - 1] = '\0';
        sound = true;
      }
      break;
    case KEY_UPARROW:
      M_PrevOpt();
      sound = true;
      break;
    case KEY_DOWNARROW:
      M_NextOpt();
      sound = true;
      break;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW: {
      const INT32 step = key == KEY_LEFTARROW ? -1 : 1;
      if (itemOn == setup_color) {
        setupm_fakecolor += step;
        sound = true;
      } else if (itemOn == setup_player) {
        setupm_fakeskin += step;
        sound = true;
      }
      break;
    }
    case KEY_ESCAPE:
      if (currentMenu->prevMenu)
        M_SetupNextMenu(currentMenu->prevMenu);
      else
        M_ClearMenus(true);
      return;
    default:
      // At most index 19 is written, which leaves index 20 for the terminator.
      if (itemOn == setup_name && NameCharacter(key) && length < MAXNAME) {
        setupm_name[length] = static_cast<char>(key);
        setupm_name[length + 1] = '\0';
        sound = true;
      }
      break;
  }
  if (sound) S_StartSound(nullptr, sfx_menu1);
  // With no skins loaded, a count of 1 keeps the index at 0 instead of -1. Otherwise both values
  // wrap: with 3 skins, left from 0 gives -1 and then 2; right from colour 25 gives 26 and then 1.
  const INT32 count = numskins > 0 ? numskins : 1;
  if (setupm_fakeskin < 0) setupm_fakeskin = count - 1;
  if (setupm_fakeskin > count - 1) setupm_fakeskin = 0;
  if (setupm_fakecolor < 1) setupm_fakecolor = MAXCOLOR;
  if (setupm_fakecolor > MAXCOLOR) setupm_fakecolor = 1;
}

// Sends the name only if it was edited, but the colour every time and the skin whenever its index
// is valid. Trailing spaces are removed before the name is queued.
boolean M_QuitMultiPlayerMenu() {
  if (std::strcmp(setupm_name, setupm_oldname)) {
    size_t length = std::strlen(setupm_name);
    while (length && setupm_name[length - 1] == ' ') setupm_name[--length] = '\0';
    M_QueueQuotedCommand(setupm_cvname->name, setupm_name);
  }
  if (setupm_fakeskin >= 0 && setupm_fakeskin < numskins)
    M_QueueQuotedCommand(setupm_cvskin->name, skins[setupm_fakeskin].name);
  // The colour is a plain integer, so it goes out without the quoting the two strings need.
  COM_BufAddText(va("%s %d\n", setupm_cvcolor->name, setupm_fakecolor));
  return true;
}

// Moves the preview one tic along its state chain.
void AdvancePreview() {
  if (!multi_state) StartPreview();
  // -1 marks a state without end; it is turned into a countdown here because StartPreview stores
  // the raw tics.
  if (multi_tics == -1) multi_tics = HELD_FRAMES;
  if (--multi_tics > 0) return;
  // States of zero tics are passed through within the same frame; the limit of 16 keeps a ring of
  // such states from hanging the menu.
  for (INT32 guard = 0; guard < 16; guard++) {
    const statenum_t next = multi_state->nextstate;
    // State 0 or an index outside the table ends the chain, and the preview starts over.
    if (next <= 0 || next >= NUMSTATES) {
      StartPreview();
      return;
    }
    multi_state = &states[next];
    multi_tics = multi_state->tics;
    if (multi_tics != 0) break;
  }
  if (multi_tics == -1) multi_tics = HELD_FRAMES;
}

void DrawPreview(INT32 x, INT32 y) {
  if (setupm_fakeskin < 0 || setupm_fakeskin >= numskins || !multi_state) return;
  const skin_t &skin = skins[setupm_fakeskin];
  const size_t frame = multi_state->frame & FF_FRAMEMASK;
  // A skin without the frame (or without any sprite) shows nothing.
  if (!skin.spritedef.spriteframes || frame >= skin.spritedef.numframes) return;
  const spriteframe_t &sf = skin.spritedef.spriteframes[frame];
  const lumpnum_t lump = sf.lumppat[0];
  if (lump == LUMPERROR) return;
  const fixed_t scale = (skin.flags & SF_HIRES) && skin.highresscale ? skin.highresscale : FRACUNIT;
  const UINT8 *colormap =
      R_GetTranslationColormap(setupm_fakeskin, static_cast<UINT8>(setupm_fakecolor), GTC_CACHE);
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, scale, (sf.flip & 1) ? static_cast<INT32>(V_FLIP) : 0,
                   static_cast<patch_t *>(W_CachePatchNum(lump, ZT_HUDGFX)), colormap);
}

void M_DrawSetupMultiPlayerMenu() {
  const INT32 x = MP_PlayerSetupDef.x, y = MP_PlayerSetupDef.y;
  M_DrawGenericMenu();
  M_DrawTextBox(x + 90, y - 8, 21, 1);
  V_DrawString(x + 98, y, V_ALLOWLOWERCASE, setupm_name);
  if (itemOn == setup_name && cursorAnimCounter <= 3)
    V_DrawCharacter(x + 98 + V_StringWidth(setupm_name, V_ALLOWLOWERCASE), y, '_', false);
  const bool canchange = (MP_PlayerSetupMenu[setup_player].status & MI_KINDMASK) != MI_SPACE;
  if (setupm_fakeskin >= 0 && setupm_fakeskin < numskins)
    V_DrawString(x + 90, y + 96, canchange ? 0 : static_cast<INT32>(V_TRANSLUCENT), skins[setupm_fakeskin].realname);
  if (setupm_fakecolor >= 1 && setupm_fakecolor <= MAXCOLOR)
    V_DrawString(208, 72, V_YELLOWMAP | V_ALLOWLOWERCASE, Color_Names[setupm_fakecolor]);
  M_DrawTextBox(x + 90, y + 8, 8, 9);
  AdvancePreview();
  DrawPreview(x + 130, y + 76);
}

}  // namespace

menu_t MP_PlayerSetupDef = {"M_SPLAYR", 3, &MP_MainDef, MP_PlayerSetupMenu, M_DrawSetupMultiPlayerMenu, 27, 40, 0,
                            M_QuitMultiPlayerMenu};

char setupm_name[MAXNAME + 1];
INT32 setupm_fakeskin = 0;
INT32 setupm_fakecolor = 1;
const state_t *multi_state = nullptr;
INT32 multi_tics = 0;

void M_SetupMultiPlayer(INT32) {
  OpenSetup(&cv_playername, &cv_skin, &cv_playercolor, CanChangeSkin(consoleplayer));
}

void M_SetupMultiPlayer2(INT32) {
  // Without split screen the second player's skin is free to change, and CanChangeSkin is not
  // asked.
  OpenSetup(&cv_playername2, &cv_skin2, &cv_playercolor2, !splitscreen || CanChangeSkin(secondarydisplayplayer));
}
