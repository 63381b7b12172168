// The text writer of the story screens: reveals a page a few characters a
// tic, at the speed and with the pauses written into the page itself.
#include <cstring>

#include "f_finale.h"
#include "g_game.h"

char cutscene_disptext[CUTSCENE_TEXTLEN + 1];
boolean cutscene_boostspeed = false;

namespace {

const UINT8 *basetext = reinterpret_cast<const UINT8 *>("");
size_t baseptr = 0;
size_t writeptr = 0;
INT32 textspeed = 9;
INT32 textcount = 0;
// The game tic of the last step, so that a second call in that tic writes
// nothing (catch-up tics each count: the writer runs on game time).
tic_t lasttextwrite = 0;
bool wrotebefore = false;

constexpr INT32 FIRST_DELAY = 17;

bool PageEnds(UINT8 c) { return c == '\0' || c == '#'; }

// Characters a step may reveal at the current speed.
INT32 Quota() { return textspeed <= 6 ? 8 - textspeed : 1; }

}  // namespace

void F_NewCutscene(const char *page) {
  basetext = reinterpret_cast<const UINT8 *>(page ? page : "");
  std::memset(cutscene_disptext, 0, sizeof cutscene_disptext);
  baseptr = writeptr = 0;
  textspeed = 9;
  textcount = FIRST_DELAY;
  wrotebefore = false;
  // A hurry left over from an earlier screen does not carry into a page.
  cutscene_boostspeed = false;
}

INT32 F_WriteText() {
  if (wrotebefore && lasttextwrite == gametic) return 1;
  wrotebefore = true;
  lasttextwrite = gametic;

  INT32 quota = 8;
  if (!cutscene_boostspeed) {
    if (--textcount >= 0) return 1;
    quota = Quota();
  }
  if (PageEnds(basetext[baseptr])) return 0;

  while (quota > 0) {
    const UINT8 c = basetext[baseptr];
    if (c >= 0xA0 && c <= 0xAF) {
      textspeed = c - 0xA0;
    } else if (c >= 0xB0 && c <= 0xD2) {
      textcount = c - 0xAF;
      quota = 0;
    } else {
      // Past the buffer the page goes on being read, but shows no more.
      if (writeptr < CUTSCENE_TEXTLEN) cutscene_disptext[writeptr++] = static_cast<char>(c);
      if (c < 0x80) quota--;
    }
    baseptr++;
    if (PageEnds(basetext[baseptr])) return 0;
  }

  if (textcount < 0) textcount = textspeed > 7 ? textspeed - 7 : 0;
  return 1;
}
