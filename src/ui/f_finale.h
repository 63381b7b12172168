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

// ---- KDF cutscenes ----

inline constexpr INT32 MAXCUTSCENES = 128;
inline constexpr INT32 MAXSCENES = 128;
inline constexpr INT32 MAXCUTSCENEPICS = 8;

// One scene of a cutscene: up to eight pictures shown in turn, a page of
// text for the text writer, music and the fade into the next scene.
struct scene_t {
  UINT8 numpics;
  char picname[MAXCUTSCENEPICS][8];  // not terminated when 8 long; empty ends the pictures
  UINT8 pichires[MAXCUTSCENEPICS];   // drawn at half size
  char *text;                        // zone string, ended by '#' or its NUL
  UINT16 xcoord[MAXCUTSCENEPICS];
  UINT16 ycoord[MAXCUTSCENEPICS];
  UINT16 picduration[MAXCUTSCENEPICS];  // tics; 0: the picture stays
  UINT16 musicslot;                     // 0: none
  UINT8 musicloop;
  UINT16 textxpos, textypos;
  UINT8 fadecolor;  // palette index; 0: no fade colour
  UINT8 fadeinid, fadeoutid;  // wipe types
};

struct cutscene_t {
  scene_t scene[MAXSCENES];
  INT32 numscenes;
};

// The cutscenes, numbered from 0; null until a definition makes one.
extern cutscene_t *cutscenes[MAXCUTSCENES];

// The text writer's page buffer holds this many characters and its NUL:
// no scene's text is longer.
inline constexpr size_t CUTSCENE_TEXTLEN = 1023;
