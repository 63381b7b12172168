// Message boxes: a text the user must acknowledge, shown as a menu of its
// own over the menu (or the entry menu) it was opened from.
#include <algorithm>
#include <cstdio>
#include <string>

#include "d_event.h"
#include "d_net.h"
#include "i_system.h"
#include "m_menu_internal.h"

menuitem_t MessageMenu[1] = {};
menu_t MessageDef = {nullptr, 1, nullptr, MessageMenu, M_DrawMessageMenu, 0, 0, 0, nullptr};
messagesize_t messagesize = {0, 0};

namespace {

// The text of the box shown; each new message replaces it.
std::string messagetext;

void StartMessage(const char *string, itemaction_t routine, menumessagetype_t itemtype) {
  std::string text = string ? string : "";
  // Kick reasons and master-server texts come from outside: the packet
  // dump gets them as they are, never as a format.
  if (debugfile) {
    std::fputs(text.c_str(), debugfile);
    std::fflush(debugfile);
  }
  // The log keeps what the player was told (a headless client shows no
  // box): why a join was refused, a kick, a replay that cannot be played.
  I_OutputMsg("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  M_WrapMessage(text.data());
  messagetext = std::move(text);

  M_StartControlPanel();
  MessageDef.prevMenu = currentMenu == &MessageDef ? &MainDef : currentMenu;

  menuitem_t &item = MessageMenu[0];
  item.status = MI_MSGHANDLER;
  item.text = messagetext.c_str();
  item.alphaKey = static_cast<UINT16>(itemtype);
  item.itemaction = (itemtype == MM_NOTHING || routine.kind() == itemaction_t::NONE) ? itemaction_t(M_StopMessage)
                                                                                      : routine;

  messagesize = M_MeasureMessage(messagetext.c_str());
  MessageDef.x = static_cast<INT16>((304 - messagesize.width * 8) / 2);
  MessageDef.y = static_cast<INT16>((200 - 8 * messagesize.lines) / 2);
  MessageDef.lastOn = 0;

  currentMenu = &MessageDef;
  itemOn = 0;
}

}  // namespace

void M_WrapMessage(char *text) {
  constexpr INT32 SCREENWIDTH = 319;
  size_t blank = 0;       // the last blank of the line; 0 when none (or only at the very start)
  INT32 width = 0;        // of the line so far: 8 a character, 4 a blank
  INT32 widthtoblank = 0; // of the line up to and with that blank
  for (size_t i = 0; text[i]; i++) {
    if (text[i] == '\n') {
      width = 0;
      blank = 0;
      continue;
    }
    if (text[i] == ' ') {
      width += 4;
      blank = i;
      widthtoblank = width;
    } else {
      width += 8;
    }
    // The new line holds what came after the blank, and only that.
    if (width > SCREENWIDTH && blank > 0) {
      text[blank] = '\n';
      width -= widthtoblank;
      blank = 0;
    }
  }
}

messagesize_t M_MeasureMessage(const char *text) {
  INT32 lines = 1, longest = 0, length = 0;
  for (const char *c = text; *c; c++) {
    if (*c == '\n') {
      longest = std::max(longest, length);
      length = 0;
      lines++;
    } else {
      length++;
    }
  }
  longest = std::max(longest, length);
  return {std::min(lines, MESSAGE_MAXLINES), std::min(longest, MESSAGE_MAXWIDTH)};
}

void M_StartMessage(const char *string, void (*routine)(INT32), menumessagetype_t itemtype) {
  StartMessage(string, routine ? itemaction_t(routine) : itemaction_t(), itemtype);
}

void M_StartMessage(const char *string, void (*routine)(event_t *), menumessagetype_t itemtype) {
  StartMessage(string, routine ? itemaction_t(routine) : itemaction_t(), itemtype);
}

void M_StartMessage(const char *string, std::nullptr_t, menumessagetype_t itemtype) {
  StartMessage(string, itemaction_t(), itemtype);
}

void M_StopMessage(INT32) {
  if (menuactive) M_SetupNextMenu(MessageDef.prevMenu);
}
