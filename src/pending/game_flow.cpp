// Stand-ins for game flow, saved games and records.
#include "g_game.h"
#include "g_saveslot.h"





#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_input.h"




#include "f_finale.h"



#include <cstdio>


#include "d_ticcmd.h"





// ---- Game flow used by start-up, the main loop and the frame drawer.
#include <cstring>

#include "console.h"
#include "m_cond.h"
#include "y_inter.h"





#include "f_finale.h"

// The title screen and the intro are not built yet: the title screen is an
// empty screen, and the intro goes straight to it.
void F_StartTitleScreen() { G_SetGamestate(GS_TITLESCREEN); }
void F_StartIntro() { F_StartTitleScreen(); }

// The full-screen states draw nothing yet.
void F_ContinueDrawer() {}
void F_TitleScreenDrawer() {}
// The title screen does not move yet.
void F_TitleScreenTicker(boolean) {}
void F_CreditDrawer() {}
void F_GameEvaluationDrawer() {}
void F_GameEndDrawer() {}
void F_IntroDrawer() {}
void F_CutsceneDrawer() {}
#include "cvar.h"


// The status overlay shows lives in the game types that count them.



// ---- What the level start needs of the game flow (until it lands): the
// records and switches at their start values; saves and ghosts are only
// noted.
#include <string>

#include "d_ticcmd.h"
#include "m_cond.h"
#include "p_setup.h"
#include "pending/calllog.h"
#include "g_level.h"
#include "g_state.h"



// ---- The story screens, the tally and the unlock triggers around the game
// ticker (until their modules land): nothing to tick, draw or answer, and a
// level's end goes straight on.
#include "y_inter.h"

void F_TitleDemoTicker() {}
void F_ContinueTicker() {}
void F_CreditTicker() {}
void F_GameEvaluationTicker() {}
void F_GameEndTicker() {}
void F_IntroTicker() {}
void F_CutsceneTicker() {}
boolean F_ContinueResponder(event_t *) { return false; }
boolean F_CreditResponder(event_t *) { return false; }
boolean F_IntroResponder(event_t *) { return false; }
boolean F_CutsceneResponder(event_t *) { return false; }
void F_StartGameEvaluation() { PendingCall("F_StartGameEvaluation"); }
void F_StartCredits() { PendingCall("F_StartCredits"); }
void F_StartContinue() { PendingCall("F_StartContinue"); }
// Without cutscenes a pre-level cutscene loads its level at once.
void F_StartCustomCutscene(INT32 cutscenenum, boolean precutscene, boolean resetplayer) {
  PendingCall("F_StartCustomCutscene " + std::to_string(cutscenenum));
  if (precutscene) G_DoLoadLevel(resetplayer);
}



