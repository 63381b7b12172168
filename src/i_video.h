// Video modes and the display.
#pragma once

#include "qtypes.h"

// Values of rendermode.
enum : INT32 {
  render_soft = 1,
  render_opengl = 2,
  render_none = 3,  // dedicated server, or after shut-down
};

// The renderer in use.
extern INT32 rendermode;

void I_ShutdownGraphics();
// Releases the mouse grab (while SDL's video subsystem runs).
void SDLforceUngrabMouse();

// Video start-up has run.
extern boolean graphics_started;
// Full-screen modes may be listed (set once the mode list was prepared).
extern boolean allow_fullscreen;

// Presents the finished frame (screen 0 in software mode).
void I_FinishUpdate();
// Sets the software screen's 256 colours.
struct RGBA_t;
void I_SetPalette(RGBA_t *palette);

// Switches to a mode of the current numbering and fills vid's mode fields.
INT32 VID_SetMode(INT32 modenum);
// The mode number for a size in the current numbering, or the nearest one.
INT32 VID_GetModeForSize(INT32 w, INT32 h);
// Rebuilds the list of modes for the window or full-screen setting.
void VID_PrepareModeList();
