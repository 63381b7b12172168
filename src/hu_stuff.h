// Heads-up text: chat, centred messages and the shift table of typed keys.
#pragma once

#include "qtypes.h"

void HU_DoCEcho(const char *msg);
void HU_SetCEchoFlags(INT32 flags);
void HU_SetCEchoDuration(INT32 seconds);

// Non-zero while the chat input line is open.
extern boolean chat_on;

// Shifted character of each key code 0..127; shiftxform points at the table
// in use.
extern const char *shiftxform;
extern const char english_shiftxform[128];
