// Video modes and the display: the window or full screen, the mode list and
// its numbering, frame presentation and the palette; the mouse and the
// translation of SDL's events into engine events.
#pragma once

#include "qtypes.h"

struct RGBA_t;
struct consvar_t;

// Values of rendermode.
enum : INT32 {
  render_soft = 1,
  render_opengl = 2,
  render_none = 3,  // dedicated server, or after shut-down
};

// The program's title and version, as the window caption shows them.
inline constexpr const char *VIDEO_CAPTION = "QVR2 v2.1.8";

// The renderer in use.
extern INT32 rendermode;

// Video start-up has run.
extern boolean graphics_started;
// Full-screen modes may be listed (set once the mode list was prepared).
extern boolean allow_fullscreen;
// -win and -nomouse.
extern INT32 disable_fullscreen;
extern INT32 disable_mouse;
// The window was uncovered: the next plain present redraws it whole.
extern INT32 exposevideo;
// Size of the window or screen in pixels.
extern UINT16 realwidth, realheight;
// Full-screen modes SDL offers (-1: any size) and the first one offered.
extern INT32 numVidModes;
extern INT32 firstEntry;

// Windowed sizes, largest first: mode numbers 0..26 when not in full screen.
inline constexpr INT32 MAXWINMODES = 27;
struct windowedmode_t {
  INT32 width, height;
};
extern const windowedmode_t windowedModes[MAXWINMODES];

// The largest size offered: full-screen modes beyond it are skipped.
inline constexpr INT32 MAXMODEWIDTH = 1920;
inline constexpr INT32 MAXMODEHEIGHT = 1200;

extern consvar_t cv_vidwait;  // "vid_wait"
extern consvar_t cv_stretch;  // "stretch"

void I_StartupGraphics();
void I_ShutdownGraphics();

// Presents the finished frame (screen 0 in software mode).
void I_FinishUpdate();
// Presents without converting the software screen.
void I_UpdateNoBlit();
// I_FinishUpdate without waiting for the vertical blank.
void I_UpdateNoVsync();
// Copies the software screen 0 into dest (vid.rowbytes per row).
void I_ReadScreen(UINT8 *dest);
// Sets the software screen's 256 colours.
void I_SetPalette(RGBA_t *palette);

INT32 VID_NumModes();
// "WxH" of a mode of the current numbering; null outside it.
const char *VID_GetModeName(INT32 modenum);
// Switches to a mode of the current numbering and fills vid's mode fields;
// returns 1, or 0 when no display has started.
INT32 VID_SetMode(INT32 modenum);
// The mode number for a size in the current numbering, or the nearest one.
INT32 VID_GetModeForSize(INT32 w, INT32 h);
// Rebuilds the list of modes for the window or full-screen setting.
void VID_PrepareModeList();
// Index of the first size of a full-screen list (w, h pairs, largest first)
// that fits within MAXMODEWIDTH x MAXMODEHEIGHT; count when none does.
INT32 VID_FirstModeWithinLimits(const INT32 (*sizes)[2], INT32 count);

// Sets the surface again at the current size after a resize request, with
// the palette; false when no surface results.
boolean I_ResetVideoSurface();
// Tells SDL to ignore window-resize events.
void SDLWMSet();
// No direct access to the screen memory on this platform: null.
UINT8 *SDLGetDirect();

// ---- Input (the SDL event translation).
// A quit request was passed on to the quit question.
extern INT32 sdlquit;
// Drains SDL's event queue into engine events.
void I_GetEvent();
// Re-centres the pointer after a mode switch or focus gain.
void I_StartupMouse();
// Releases the mouse grab when SDL reports one.
void SDLdoUngrabMouse();
// Releases the mouse grab (while SDL's video subsystem runs).
void SDLforceUngrabMouse();
