// Story screens and screen wipes.
#pragma once

#include "qtypes.h"

// True while a screen wipe runs.
extern boolean WipeInAction;

// Enter the title screen / start the intro.
void F_StartTitleScreen();
void F_StartIntro();
// The full-screen states' drawers.
void F_ContinueDrawer();
void F_TitleScreenDrawer();
void F_CreditDrawer();
void F_GameEvaluationDrawer();
void F_GameEndDrawer();
void F_IntroDrawer();
void F_CutsceneDrawer();

struct event_t;
// The story screens' tickers (the title screen's given run) and responders.
void F_TitleDemoTicker();
void F_TitleScreenTicker(boolean run);
void F_ContinueTicker();
void F_CreditTicker();
void F_GameEvaluationTicker();
void F_GameEndTicker();
void F_IntroTicker();
void F_CutsceneTicker();
boolean F_ContinueResponder(event_t *ev);
boolean F_CreditResponder(event_t *ev);
boolean F_IntroResponder(event_t *ev);
boolean F_CutsceneResponder(event_t *ev);
// Starts the evaluation after the credits, the continue screen, and a KDF
// cutscene (numbered from 0; a pre-level cutscene loads the level when it
// ends).
void F_StartGameEvaluation();
// Starts the credits after the last level.
void F_StartCredits();
void F_StartContinue();
void F_StartCustomCutscene(INT32 cutscenenum, boolean precutscene, boolean resetplayer);
