// Heads-up text: chat and centred messages.
#pragma once

#include "qtypes.h"

void HU_DoCEcho(const char *msg);
void HU_SetCEchoFlags(INT32 flags);
void HU_SetCEchoDuration(INT32 seconds);
