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

// Presents the finished frame.
void I_FinishUpdate();
