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
// The one-second pause after the evaluation, before the title screen.
void F_StartGameEnd();
void F_StartContinue();
void F_StartCustomCutscene(INT32 cutscenenum, boolean precutscene, boolean resetplayer);

// The title sky, scrolled by speed / 16 pixels per tic on the title.
void F_SkyScroll(INT32 scrollspeed);

// The attract replays: the number of the last one played (0: none yet).
extern INT32 curDemo;
// Tics before the title may play an attract replay, and idle tics left.
extern tic_t demoDelayLeft, demoIdleLeft;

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

// ---- The text writer: a page revealed as if typed ----
//
// A byte 0xA0..0xAF sets the speed (0..15), 0xB0..0xD2 pauses 1..35 tics;
// neither is shown. '#' or the string's end ends the page. Other bytes
// from 0x80 (colour codes) are copied but take no time.

// The part of the page revealed so far.
extern char cutscene_disptext[CUTSCENE_TEXTLEN + 1];
// Whether the writer writes eight characters this tic (a held spin button).
extern boolean cutscene_boostspeed;

// Starts a page (kept by the caller while it is written): speed 9, the
// first character shows on the 18th tic.
void F_NewCutscene(const char *basetext);
// One tic of writing: 0 once the page is complete, else 1. A second call
// in the same game tic writes nothing.
INT32 F_WriteText();

// Ends the cutscene that plays: the level it stood before loads, or the
// game goes on to what follows it.
void F_EndCutScene();
