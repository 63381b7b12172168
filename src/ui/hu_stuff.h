// Heads-up text: chat, centred messages and the shift table of typed keys.
#pragma once

#include "qtypes.h"

void HU_DoCEcho(const char *msg);
void HU_SetCEchoFlags(INT32 flags);
void HU_SetCEchoDuration(INT32 seconds);

// Non-zero while the chat input line is open.
extern boolean chat_on;

// Shifted character of each key code 0..127; shiftxform points at the table
// in use.
extern const char *shiftxform;
extern const char english_shiftxform[128];

struct patch_t;

// The patch fonts, one glyph per character; a missing glyph is null.
inline constexpr INT32 HU_FONTSTART = 31;  // the first character of hu_font and tny_font
inline constexpr INT32 HU_FONTEND = 126;
inline constexpr INT32 HU_FONTSIZE = HU_FONTEND - HU_FONTSTART + 1;
inline constexpr INT32 LT_FONTSTART = 33;  // '!': the first character of lt_font and cred_font
inline constexpr INT32 LT_FONTEND = 90;    // 'Z'
inline constexpr INT32 LT_FONTSIZE = LT_FONTEND - LT_FONTSTART + 1;
inline constexpr INT32 CRED_FONTSTART = LT_FONTSTART;
inline constexpr INT32 CRED_FONTEND = LT_FONTEND;
inline constexpr INT32 CRED_FONTSIZE = LT_FONTSIZE;

extern patch_t *hu_font[HU_FONTSIZE];
extern patch_t *tny_font[HU_FONTSIZE];
extern patch_t *lt_font[LT_FONTSIZE];
extern patch_t *cred_font[CRED_FONTSIZE];
extern patch_t *tallnum[10];
extern patch_t *tallminus;
// The Zelkin mode's digits, 0..9.
extern patch_t *zknnum[10];
// The crosshair of each style 1..3, at index style - 1.
inline constexpr INT32 HU_CROSSHAIRS = 3;
extern patch_t *crosshair[HU_CROSSHAIRS];
extern patch_t *emblemicon;
extern patch_t *tokenicon;
// Emerald i (0..6) at full and at tiny size.
extern patch_t *emeraldpics[7];
extern patch_t *tinyemeraldpics[7];

// Heads-up start-up (chat commands, fonts).
void HU_Init();
struct event_t;
// Takes chat keys before the game sees them; true when the event was used.
boolean HU_Responder(event_t *ev);
// Per game tic: the cursor blink and the scores key.
void HU_Ticker();
// The scores overlay is shown.
extern boolean hu_showscores;
// The client is repairing its game state: "Resynching..." is shown.
extern boolean hu_resynching;
// Closes the chat line and forgets what was typed.
void HU_clearChatChars();
// The emerald bits (bit i = emerald i) as tiny pictures around (x, y).
void HU_DrawEmeralds(INT32 x, INT32 y, INT32 pemeralds);
// Repaints the border rows that console or chat text uncovered.
void HU_Erase();
// Draws chat, the centred message and score tables.
void HU_Drawer();
struct player_t;
// The player in front of the viewer, found by the name probe, for showing names.
extern player_t *seenplayer;

// Restarts the heads-up display for the console player.
void HU_Start();
// Hides the centre message.
void HU_ClearCEcho();
// Loads the HUD's graphics (again, after a file was added).
void HU_LoadGraphics();

// The results of the record-attack replay playing: time (0xFFFFFFFF
// none), score and rings.
extern UINT32 hu_demotime;
extern UINT32 hu_demoscore;
extern UINT16 hu_demorings;
// The replay overlay: whose replay plays and its recorded score, time and
// rings (shown while the scores key is held during playback).
void HU_DrawDemoInfo();
