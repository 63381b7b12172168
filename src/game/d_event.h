// Input events and the ring that carries them from the platform layer to
// the game.
#pragma once

#include "qtypes.h"

enum evtype_t : INT32 {
  ev_keydown = 0,    // a key, mouse button or joystick button went down
  ev_keyup = 1,      // it went up
  ev_console = 2,    // a character typed, for text entry in the console
  ev_mouse = 3,      // mouse motion for the first player
  ev_joystick = 4,   // joystick axes of the first player
  ev_mouse2 = 5,     // mouse motion for the second (split-screen) player
  ev_joystick2 = 6,  // joystick axes of the second player
};

struct event_t {
  INT32 type;   // an evtype_t value
  INT32 data1;  // key number; the character for ev_console; the axis pair 0..3 for joysticks
  INT32 data2;  // x movement or x axis value
  INT32 data3;  // y movement or y axis value
};

// A joystick axis value that means "did not change".
inline constexpr INT32 JOYAXIS_UNCHANGED = 2147483647;

inline constexpr INT32 MAXEVENTS = 128;

extern event_t events[MAXEVENTS];
extern INT32 eventhead;  // slot the next posted event goes into
extern INT32 eventtail;  // oldest event not yet processed

// Queues a copy of the event. A full ring is not detected: 128 posts
// between two drains make it read as empty again.
void D_PostEvent(const event_t *ev);

// Offers every queued event, oldest first, to the responder chain.
void D_ProcessEvents();

// The chain D_ProcessEvents offers each event to, in this order; the first
// responder that returns true eats the event. The game's result is not
// looked at. Tests replace entries to watch the chain.
using responder_t = boolean (*)(event_t *ev);
struct eventresponders_t {
  responder_t screenshot;  // screenshot and movie keys
  responder_t cheat;       // cheat sequences, only on the title screen with no game action pending
  responder_t menu;
  responder_t console;     // the console and key bindings
  responder_t game;
};
extern eventresponders_t eventresponders;
