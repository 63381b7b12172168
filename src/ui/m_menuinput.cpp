// The menu's event responder: keys, mouse and joystick become navigation
// and item actions while a menu is open, and a few function keys act
// while none is.
#include <cstring>
#include <string>

#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_input.h"
#include "hu_stuff.h"
#include "i_joy.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_extras.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "mserv.h"
#include "r_main.h"
#include "s_sound.h"
#include "sounds.h"
#include "v_video.h"

namespace {

// The tic after which the mouse and the joystick may move the cursor
// again, and the virtual pointer the mouse moves.
tic_t mousewait = 0, joywait = 0;
INT32 pmousex = 0, pmousey = 0, lastx = 0, lasty = 0;

constexpr INT32 NOKEY = -1;

void MenuSound() { S_StartSound(nullptr, sfx_menu1); }

// Buttons and hat directions act as the keys they stand for.
INT32 MapButton(INT32 key) {
  switch (key) {
    case KEY_MOUSE1:
    case KEY_JOY1:
    case KEY_JOY1 + 2: return KEY_ENTER;
    case KEY_MOUSE1 + 1:
    case KEY_JOY1 + 1: return KEY_BACKSPACE;
    case KEY_JOY1 + 3: return 'n';
    case KEY_HAT1: return KEY_UPARROW;
    case KEY_HAT1 + 1: return KEY_DOWNARROW;
    case KEY_HAT1 + 2: return KEY_LEFTARROW;
    case KEY_HAT1 + 3: return KEY_RIGHTARROW;
    default: return key;
  }
}

// The first joystick's stick moves the cursor a step at a time.
INT32 JoystickKey(const event_t *ev) {
  if (ev->data1 != 0 || I_GetTime() < joywait) return NOKEY;
  if (ev->data3 == -1 || ev->data3 == 1) {
    joywait = I_GetTime() + 5;
    return ev->data3 == -1 ? KEY_UPARROW : KEY_DOWNARROW;
  }
  if (ev->data2 == -1 || ev->data2 == 1) {
    joywait = I_GetTime() + 2;
    return ev->data2 == -1 ? KEY_LEFTARROW : KEY_RIGHTARROW;
  }
  return NOKEY;
}

// The mouse moves a virtual pointer; every 30 units it passes make a step.
INT32 MouseKey(const event_t *ev) {
  if (I_GetTime() < mousewait) return NOKEY;
  pmousey += ev->data3;
  pmousex += ev->data2;
  INT32 key = NOKEY;
  if (pmousey < lasty - 30) {
    key = KEY_DOWNARROW;
    lasty -= 30;
  } else if (pmousey > lasty + 30) {
    key = KEY_UPARROW;
    lasty += 30;
  } else if (pmousex < lastx - 30) {
    key = KEY_LEFTARROW;
    lastx -= 30;
  } else if (pmousex > lastx + 30) {
    key = KEY_RIGHTARROW;
    lastx += 30;
  }
  if (key != NOKEY) mousewait = I_GetTime() + 5;
  return key;
}

bool IsMotion(const event_t *ev) {
  return ev->type == ev_mouse || ev->type == ev_joystick || ev->type == ev_mouse2 || ev->type == ev_joystick2;
}

// The key an event stands for, or NOKEY when the menu does not use it.
INT32 EventKey(const event_t *ev) {
  if (ev->type == ev_keyup) {
    if (ev->data1 == KEY_LSHIFT || ev->data1 == KEY_RSHIFT) shiftdown = false;
    return NOKEY;
  }
  if (ev->type == ev_keydown) {
    if (ev->data1 == KEY_LSHIFT || ev->data1 == KEY_RSHIFT) shiftdown = true;
    return MapButton(ev->data1);
  }
  if (!menuactive) return NOKEY;
  if (ev->type == ev_joystick) return JoystickKey(ev);
  if (ev->type == ev_mouse) return MouseKey(ev);
  return NOKEY;
}

bool Refused() {
  if (dedicated || titledemo) return true;
  switch (gamestate) {
    case GS_INTRO:
    case GS_CUTSCENE:
    case GS_GAMEEND:
    case GS_CREDITS:
    case GS_EVALUATION: return true;
    default: return false;
  }
}

// The keys that work while no menu is open.
bool ClosedMenuKey(INT32 key) {
  switch (key) {
    case KEY_ESCAPE:
      if (chat_on) {
        HU_clearChatChars();
        chat_on = false;
      } else {
        M_StartControlPanel();
      }
      return true;
    case KEY_F1: M_HelpPages(); return true;
    case KEY_F4:
    case KEY_F5:
    case KEY_F7: M_OptionsShortcut(key); return true;
    // Kept from the game all the same.
    case KEY_F2:
    case KEY_F6: return true;
    case KEY_F3: CV_SetValue(&cv_showhud, !cv_showhud.value); return true;
    case KEY_F10: M_QuitQVR2(0); return true;
    case KEY_F11: CV_AddValue(&cv_usegamma, 1); return true;
    default: return false;
  }
}

bool MessageKey(const menuitem_t &item, const event_t *ev, INT32 key) {
  if (item.alphaKey == MM_EVENTHANDLER && item.itemaction.EventRoutine()) {
    if (!IsMotion(ev)) item.itemaction.EventRoutine()(const_cast<event_t *>(ev));
    return true;
  }
  if (key == KEY_SPACE || key == 'n' || key == 'y' || key == KEY_ESCAPE || key == KEY_ENTER) {
    // The box closes before its reply runs: a reply that opens a box of its
    // own (a copy that failed, a file saved) keeps that one on screen.
    const itemaction_t reply = item.itemaction;
    M_StopMessage(0);
    if (auto routine = reply.Routine()) routine(key);
  }
  return true;
}

// A text item takes typed characters and Backspace; true when the key was
// one of those.
bool TextEntryKey(consvar_t *cv, INT32 key) {
  std::string text = cv->string ? cv->string : "";
  if (key == KEY_BACKSPACE) {
    if (!text.empty()) {
      text.pop_back();
      CV_Set(cv, text.c_str());
    }
    return true;
  }
  if (!M_IsTypedCharacter(key)) return false;
  if (text.size() <= 30) {
    text += static_cast<char>(key);
    CV_Set(cv, text.c_str());
  }
  return true;
}

void EnterKey(const menuitem_t &item, void (*routine)(INT32)) {
  currentMenu->lastOn = itemOn;
  const UINT16 kind = item.status & MI_KINDMASK;
  menu_t *submenu = item.itemaction.Menu();
  if (kind == MI_SUBMENU ? !submenu : !routine) return;
  MenuSound();
  if ((kind == MI_CALL || kind == MI_SUBMENU) && (item.status & MI_NOTMODIFIED) && modifiedgame && !savemoddata) {
    M_StartMessage("This cannot be done in a modified game.\n\n(Press a key)\n", nullptr,
                   MM_NOTHING);
    return;
  }
  switch (kind) {
    case MI_CALL: routine(itemOn); break;
    case MI_ARROWS:
    case MI_CVAR: routine(1); break;
    case MI_SUBMENU: M_SetupNextMenu(submenu); break;
    default: break;
  }
}

void EscapeKey() {
  currentMenu->lastOn = itemOn;
  if (!currentMenu->prevMenu) {
    M_ClearMenus(true);
    return;
  }
  // Back from browsing servers: not in a game after all.
  if (!Playing() && netgame && multiplayer) {
    MSCloseUDPSocket();
    netgame = multiplayer = false;
  }
  M_SetupNextMenu(currentMenu->prevMenu);
}

}  // namespace

boolean M_IsTypedCharacter(INT32 key) { return key >= 32 && key <= 126; }

INT32 M_ShiftedKey(INT32 key) {
  if (!shiftdown || !M_IsTypedCharacter(key)) return key;
  const INT32 shifted = static_cast<UINT8>(shiftxform[key]);
  return M_IsTypedCharacter(shifted) ? shifted : key;
}

boolean M_Responder(event_t *ev) {
  if (Refused()) return false;
  INT32 key = EventKey(ev);
  if (key == NOKEY) return false;

  if (!menuactive) return ClosedMenuKey(key);

  const menuitem_t &item = currentMenu->menuitems[itemOn];
  const UINT16 kind = item.status & MI_KINDMASK;
  void (*routine)(INT32) = item.itemaction.Routine();

  if (kind == MI_KEYHANDLER && routine) {
    routine(M_ShiftedKey(key));
    return true;
  }
  if (item.status == MI_MSGHANDLER) return MessageKey(item, ev, key);
  if (kind == MI_CVAR) {
    consvar_t *cv = item.itemaction.Cvar();
    routine = cv ? M_ChangeCvar : nullptr;
    if (cv && (item.status & MI_CVARTYPEMASK) == MI_CV_STRING) {
      if (TextEntryKey(cv, M_ShiftedKey(key))) return true;
      routine = nullptr;
    }
  }

  switch (key) {
    case KEY_BACKSPACE:
      if (item.status != MI_CONTROLSTRING) return false;
      G_ClearControlKeys(setupcontrols, item.alphaKey);
      return true;
    case KEY_ENTER: EnterKey(item, routine); return true;
    case KEY_ESCAPE: EscapeKey(); return true;
    case KEY_UPARROW:
    case KEY_DOWNARROW:
      if (key == KEY_UPARROW) M_PrevOpt();
      else M_NextOpt();
      MenuSound();
      if (currentMenu == &SP_PlayerDef) M_ClearCharacterNotes();
      return true;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW:
      if ((kind == MI_ARROWS || kind == MI_CVAR) && routine) {
        MenuSound();
        routine(key == KEY_RIGHTARROW ? 1 : 0);
      }
      return true;
    default: return true;
  }
}
