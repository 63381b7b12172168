// The centred echo of "cecho", "csay", the game and object placement.
#include "hu_cecho.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console.h"
#include "hu_stuff.h"
#include "v_video.h"

// Keeps one message, which a new one overwrites. HU_DoCEcho copies the duration into the timer, so
// a duration must be set before the message, while the flags are read afresh at each draw.
char cechotext[HU_CECHOSIZE];
INT32 cechotimer = 0;
INT32 cechoduration = 5 * TICRATE;
INT32 cechoflags = 0;

void HU_SetCEchoDuration(INT32 seconds) { cechoduration = seconds * TICRATE; }

void HU_SetCEchoFlags(INT32 flags) { cechoflags = flags & ~0xFF; }

void HU_ClearCEcho() { cechotimer = 0; }

void HU_DoCEcho(const char *msg) {
  CON_LogMessage(msg);
  CON_LogMessage("\n");
  // Room is left for the closing backslash and the terminator.
  const size_t len = strnlen(msg, HU_CECHOSIZE - 2);
  std::memcpy(cechotext, msg, len);
  // HU_DrawCEcho prints a line only on reaching its backslash, so without this one the last line
  // would be lost.
  cechotext[len] = '\\';
  cechotext[len + 1] = 0;
  cechotimer = cechoduration;
}

void HU_DrawCEcho() {
  const bool return8 = (cechoflags & V_RETURN8) != 0;
  const INT32 lines = static_cast<INT32>(std::count(cechotext, cechotext + std::strlen(cechotext), '\\'));
  const INT32 step = return8 ? 8 : 12;
  // Centres the block around 96: three lines at step 12 start at 84. At that step 17 lines start
  // at 0 and 18 are refused.
  INT32 y = 96 - (lines - 1) * (step / 2);
  if (y < 0) {
    CONS_Alert(CONS_WARNING, "CEcho contained too many lines, not displaying\n");
    cechotimer = 0;
    return;
  }
  INT32 flags = cechoflags;
  if (flags & V_AUTOFADEOUT) {
    // Fades over the last draws, never below the message's own level: with 3 left the level is at
    // least 7.
    const INT32 fade = std::max<INT32>((flags & V_ALPHAMASK) >> V_ALPHASHIFT, 10 - cechotimer);
    flags = (flags & ~V_ALPHAMASK) | (std::clamp(fade, 0, 15) << V_ALPHASHIFT);
  }
  std::string line;
  for (const char *c = cechotext; *c; c++) {
    if (*c != '\\') {
      line += *c;
      continue;
    }
    V_DrawCenteredString(160, y, flags, line.c_str());
    line.clear();
    y += step;
  }
  cechotimer--;
}
