// The options menus: controls of two players, mouse, joystick, video modes
// with a timed test, sound, data, game and server options and the monitor
// mix.
#pragma once

#include "qtypes.h"

struct event_t;
struct menu_t;
struct menuitem_t;

extern menu_t OP_MainDef, OP_SoundOptionsDef, OP_OpenGLOptionsDef, OP_OpenGLColorDef, OP_VideoOptionsDef, OP_VideoModeDef, OP_MonitorToggleDef,
    OP_OpenGLFogDef, OP_EraseDataDef, OP_DataOptionsDef, OP_ScreenshotOptionsDef, OP_ServerOptionsDef,
    OP_ControlListDef, OP_P1ControlsDef, OP_P2ControlsDef, OP_MoveControlsDef, OP_MPControlsDef, OP_MiscControlsDef, OP_JoystickSetDef;

// The video options' rows; "3D Card Options..." shows in OpenGL mode only.
extern menuitem_t OP_VideoOptionsMenu[];
enum { op_video_opengl = 1 };

// The options menu, from the main or a pause menu.
void M_Options(INT32 choice);

// Looks up the variables the option rows step; a row whose variable is
// not registered is hidden.
void M_BindOptionVariables();

// ---- Controls ----

// The second player's bindings are being edited.
extern boolean setupcontrols_secondaryplayer;
// The control a rebinding question is for.
extern INT32 controltochange;
// The rebinding question's answer: the key event that binds.
void M_ChangecontrolResponse(event_t *ev);
void M_DrawControl();

// ---- Joysticks ----

// "None", then the names of joysticks 1-7 (at most 24 characters).
extern char joystickInfo[8][25];
void M_SetupJoystickMenu(INT32 choice);
void M_DrawJoystick();

// ---- Video modes ----

inline constexpr INT32 MAXMODEDESCS = 36;
struct modedesc_t {
  INT32 modenum;
  char desc[32];
  boolean goodratio;  // recommended: the size has the screen's aspect
};
extern modedesc_t modedescs[MAXMODEDESCS];
extern INT32 vidm_selected, vidm_nummodes, vidm_column_size;
// Rebuilds the list of modes the menu shows.
void M_BuildModeList();
void M_VideoModeMenu(INT32 choice);
void M_DrawVideoMode();
void M_HandleVideoMode(INT32 key);

// ---- OpenGL fog and colour ----

void M_OGL_DrawFogMenu();
void M_OGL_DrawColorMenu();
// One edit of the six fog-colour digits: a hexadecimal digit shifts them
// left and comes last, Backspace shifts them right behind a '0'.
void M_FogColorEdit(char (&digits)[7], INT32 key);
void M_HandleFogColor(INT32 key);

// ---- Erasing the game data ----

// 0 records, 1 secrets, 2 everything.
extern INT32 erasecontext;
void M_EraseDataResponse(INT32 ch);

void M_DrawMonitorToggles();

// F4 (sound options), F5 (video modes) and F7 (options) with no menu
// open: the menu opens as the options item would open it.
void M_OptionsShortcut(INT32 key);
