// The input event ring and its drain through the responder chain.
#include "d_event.h"

#include "console.h"
#include "g_game.h"
#include "g_input.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "m_screenshot.h"

event_t events[MAXEVENTS];
INT32 eventhead = 0;
INT32 eventtail = 0;

eventresponders_t eventresponders = {M_ScreenshotResponder, cht_Responder, M_Responder, CON_Responder,
                                     G_Responder};

void D_PostEvent(const event_t *ev) {
  events[eventhead] = *ev;
  eventhead = (eventhead + 1) & (MAXEVENTS - 1);
}

namespace {

// True when one of the responders before the game ate the event.
boolean EatenBeforeGame(event_t *ev) {
  if (eventresponders.screenshot(ev)) return true;
  if (gameaction == GA_NONE && gamestate == GS_TITLESCREEN && eventresponders.cheat(ev)) return true;
  if (eventresponders.menu(ev)) return true;
  return eventresponders.console(ev);
}

}  // namespace

void D_ProcessEvents() {
  // eventhead is read again after every event, so events that a responder
  // posts are drained in this same pass.
  for (; eventtail != eventhead; eventtail = (eventtail + 1) & (MAXEVENTS - 1)) {
    event_t *ev = &events[eventtail];
    if (EatenBeforeGame(ev)) continue;
    eventresponders.game(ev);
  }
}
