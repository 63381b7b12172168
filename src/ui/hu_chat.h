// Chat: the console commands that send messages, the typed chat line and
// the receiver of the net command that carries them.
#pragma once

#include <cstddef>
#include <span>

#include "qtypes.h"

// XD_SAY's payload: target, flags, then the text and its terminator.
inline constexpr size_t HU_MAXMSGLEN = 251;
inline constexpr UINT8 HU_SAYTARGET_ALL = 0;
inline constexpr UINT8 HU_SAYTARGET_TEAM = 255;
inline constexpr UINT8 HU_SAYFLAG_SERVER = 1;  // sent by a dedicated server
inline constexpr UINT8 HU_SAYFLAG_CSAY = 2;    // shown as the centred echo

// The open chat line is team talk.
extern boolean teamtalk;
// The visible chat line.
inline constexpr size_t HU_MAXCHATLINE = 223;
extern char w_chat[HU_MAXCHATLINE + 1];
// Cursor blink counter, 0..7.
extern INT32 hu_tick;

// Registers "say", "sayto", "sayteam" and "csay".
void HU_RegisterChatCommands();
// Handler of XD_SAY.
void Got_Saycmd(UINT8 **p, const UINT8 *end, INT32 playernum);
// The same reading only the given bytes; returns the bytes the command took,
// or 0 when it was cut short.
size_t HU_ReceiveSay(std::span<const UINT8> payload, INT32 playernum);
// Queues a typed character; Enter sends the queued line.
void HU_queueChatChar(char c);
// Draws the open chat line at the top of the screen.
void HU_DrawChat();
