// Story screens: the counters they share, their common start and the keys
// that skip them; the cutscenes that the definitions of a level pack make.
#include "f_finale.h"

#include "console.h"
#include "d_main.h"
#include "f_finale_internal.h"
#include "g_demo.h"
#include "g_input.h"
#include "i_joy.h"
#include "i_video.h"

cutscene_t *cutscenes[MAXCUTSCENES];

INT32 finalecount = 0;
INT32 timetonext = 0;
INT32 animtimer = 0;
INT32 stoptimer = 0;
boolean keypressed = false;

void F_EnterStoryScreen(gamestate_t state) {
  G_SetGamestate(state);
  gameaction = GA_NONE;
  playerdeadview = false;
  paused = false;
  CON_ToggleOff();
  CON_ClearHUD();
}

namespace {

inline constexpr INT32 KEY_BACKSPACE = 8;
inline constexpr INT32 KEY_ENTER = 13;
inline constexpr INT32 KEY_ESCAPE = 27;
inline constexpr INT32 KEY_SPACE = 32;
inline constexpr INT32 KEY_MOUSE2 = 257;
// The arrow keys, in the hat's order: up, down, left, right.
inline constexpr INT32 ARROWS[4] = {230, 238, 233, 235};

}  // namespace

INT32 F_StoryKey(INT32 key) {
  switch (key) {
    case KEY_MOUSE1:
    case KEY_JOY1:
    case KEY_JOY1 + 2: return KEY_ENTER;
    case KEY_MOUSE2:
    case KEY_JOY1 + 1: return KEY_BACKSPACE;
    case KEY_JOY1 + 3: return 'n';
    default: break;
  }
  if (key >= KEY_HAT1 && key < KEY_HAT1 + 4) return ARROWS[key - KEY_HAT1];
  return key;
}

boolean F_IsSkipKey(INT32 key) {
  return key == KEY_ESCAPE || key == KEY_ENTER || key == KEY_SPACE || key == KEY_BACKSPACE;
}

boolean F_CanWipe() { return rendermode != render_none && !dedicated && !nodrawers; }
