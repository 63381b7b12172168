// Story screens and screen wipes.
#pragma once

#include "qtypes.h"

// True while a screen wipe runs.
extern boolean WipeInAction;

// Enter the title screen / start the intro.
void F_StartTitleScreen();
void F_StartIntro();
// The title screen's per-tic work; run is false while a tic is only drawn.
void F_TitleScreenTicker(boolean run);
// The full-screen states' drawers.
void F_ContinueDrawer();
void F_TitleScreenDrawer();
void F_CreditDrawer();
void F_GameEvaluationDrawer();
void F_GameEndDrawer();
void F_IntroDrawer();
void F_CutsceneDrawer();
