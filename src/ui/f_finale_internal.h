// What the story screens share: the counters every screen reuses, the
// common start of a screen and the translation of pad and mouse buttons
// into the keys that skip a screen.
#pragma once

#include "g_game.h"
#include "qtypes.h"

struct event_t;

// Tics since the screen began (the title's and the evaluation's clock).
extern INT32 finalecount;
// Tics left in the current scene or pause.
extern INT32 timetonext;
// The picture timer of a cutscene; the scroll position of the title sky
// and of the credits.
extern INT32 animtimer;
// Tics since the scene's last change (cutscenes and the intro).
extern INT32 stoptimer;
// A key was accepted this tic.
extern boolean keypressed;
// The evaluation's emerald ring rotation in degrees (0..359); it turns a
// degree per frame and keeps its value from one evaluation to the next.
extern INT32 eemeralds_start;

// The start every story screen shares: the new state, no pending action,
// no dead-player view, not paused, the console closed and its HUD
// messages cleared.
void F_EnterStoryScreen(gamestate_t state);

// The key an event stands for on the story screens: mouse button 1 and
// pad buttons 1 and 3 are Enter, mouse button 2 and pad button 2 are
// Backspace, pad button 4 is 'n', the first hat is the arrow keys.
INT32 F_StoryKey(INT32 key);
// Escape, Enter, Space or Backspace, after that translation.
boolean F_IsSkipKey(INT32 key);

// Whether a screen's drawer may present wipes: a window draws.
boolean F_CanWipe();

// The game's prizes (the completion counts, unlocks, the saved slot)
// count: an unmodified game, or one whose add-ons may save, alone.
boolean F_PrizesCount();
