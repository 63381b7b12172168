// Screenshots and movies: PNG screenshots with text about the game, and
// movies as an animated PNG, an animated GIF or a series of screenshots.
#pragma once

#include "qtypes.h"

struct event_t;
struct consvar_t;

// A screenshot is taken after the next frame.
extern INT32 takescreenshot;
// 0 off, 1 animated PNG, 2 GIF, 3 screenshot series.
extern INT32 moviemode;
enum : INT32 { MM_OFF = 0, MM_APNG = 1, MM_GIF = 2, MM_SCREENSHOT = 3 };

extern consvar_t cv_screenshot_option, cv_screenshot_folder, cv_moviemode;
extern consvar_t cv_zlib_level, cv_zlib_memory, cv_zlib_strategy, cv_zlib_window_bits;
extern consvar_t cv_zlib_levela, cv_zlib_memorya, cv_zlib_strategya, cv_zlib_window_bitsa;
extern consvar_t cv_apng_delay;

// Screenshot and movie keys; true when the event was eaten.
boolean M_ScreenshotResponder(event_t *ev);
// Asks for a screenshot after the next frame.
void M_ScreenShot();
// Takes the screenshot now.
void M_DoScreenShot();
void M_StartMovie();
void M_StopMovie();
// Records the frame just drawn while a movie runs (at most one per tic).
void M_SaveFrame();

// Writes one PNG: 8-bit rows through the 256 RGB colours of `palette`, or
// RGB rows when `palette` is null. False (with nothing left behind) on any
// failure.
boolean M_SavePNG(const char *filename, const void *data, INT32 width, INT32 height, const UINT8 *palette);

// The first free name "qvr2XXXX.ext" in the folder, or null when all 10000
// are taken. Valid until the next call.
const char *Newsnapshotfile(const char *pathname, const char *ext);
