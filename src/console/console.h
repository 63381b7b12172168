// The console: the program's text window and its universal output channel.
//
// It keeps a ring of text lines with inline colour codes, slides down over
// the screen when opened, takes typed command lines (with history and name
// completion) for the command buffer, runs the command text bound to a key
// while it is closed, and shows the newest lines over the game for a few
// seconds ("HUD lines").
#pragma once

#include "qtypes.h"

struct event_t;
struct consvar_t;

enum alerttype_t : INT32 { CONS_NOTICE = 0, CONS_WARNING = 1, CONS_ERROR = 2 };

// Output, callable from anywhere at any time. Before CON_Init the text still
// reaches the network debug file and the log. A message is cut at 8191
// characters.
void CONS_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void CONS_Alert(alerttype_t level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void CONS_Debug(INT32 debugflags, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Prints the text and waits for Enter where a key can be pressed at all.
void CONS_Error(const char *msg);
// Writes text to the log only (printable ASCII and line feeds).
void CON_LogMessage(const char *msg);

// Debug flag bits tested by CONS_Debug against cv_debug.
enum : INT32 {
  DBG_SCREENSHOTS = 8,
  DBG_RENDER = 8,  // both renderers
  DBG_GAMELOGIC = 0x10,  // goal posts and other game rules
  DBG_FLIGHT = 32,       // the flight mode's axes and hoops
  DBG_POLYOBJ = 0x40,    // polyobject set-up and movers
  DBG_ACTIONS = 128,
  DBG_NETPLAY = 256,     // the packet layer and the tic exchange
  DBG_SETUP = 0x400,
  DBG_LUA = 0x800,       // script hooks and fields
};

// The development debug flag word (set by the devmode command).
extern INT32 cv_debug;

// Text colour bytes inside printed and drawn text (0x80 + colour number).
inline constexpr char COLOR_WHITE = '\x80';
inline constexpr char COLOR_PURPLE = '\x81';
inline constexpr char COLOR_YELLOW = '\x82';
inline constexpr char COLOR_GREEN = '\x83';
inline constexpr char COLOR_BLUE = '\x84';
inline constexpr char COLOR_RED = '\x85';
inline constexpr char COLOR_GRAY = '\x86';
inline constexpr char COLOR_ORANGE = '\x87';

// Driving.
void CON_Init();
boolean CON_Responder(event_t *ev);
void CON_Ticker();
void CON_Drawer();
boolean CON_Ready();
void CON_ToggleOff();
void CON_ClearHUD();
void CON_ReSetupBackColormap(UINT16 num);
// Recomputes the text scale and width; re-wraps the text when the width
// changed. Run by CON_Init and by CON_Drawer when con_recalc is set.
void CON_RecalcSize();

// Display state read (and partly written) by other modules.
extern boolean con_started;   // prints go into the ring
extern boolean con_startup;   // start-up mode: every print is shown at once
extern boolean con_forcepic;  // draw the CONSBACK picture whatever con_backpic says
extern boolean con_recalc;    // recompute the size at the next draw
extern boolean con_hudupdate; // the text changed; the border may need a repaint
extern boolean consoleready;  // the console takes keys
extern boolean consoletoggle; // open or close at the next tic
extern INT32 con_curlines;    // current height in screen pixels; 0 = closed
extern INT32 con_destlines;   // height the console slides toward
extern INT32 con_clipviewtop; // last 3D-view row hidden under an opaque console, or -1
extern INT32 con_clearlines;  // screen rows covered by console text
extern INT32 con_scalefactor; // screen pixels per font pixel
extern INT32 con_tick;        // cursor blink counter, 0..7

// The text ring.
inline constexpr size_t CON_BUFFERSIZE = 16384;
inline constexpr UINT32 CON_COLORSPARE = 11;  // bytes per line reserved for colour codes
extern char con_buffer[CON_BUFFERSIZE];
extern UINT32 con_width;      // bytes per stored line: visible columns + 11
extern UINT32 con_totallines; // CON_BUFFERSIZE / con_width
extern UINT32 con_cy;         // number of the current line (only grows)
extern UINT32 con_cx;         // byte position in the current line
extern UINT32 con_scrollup;   // lines the view is scrolled back

// HUD lines over the game.
inline constexpr INT32 MAXHUDLINES = 20;
extern INT32 con_hudlines;
extern INT32 con_hudtime[MAXHUDLINES];

// The input line and its history.
inline constexpr INT32 CON_MAXPROMPTCHARS = 256;
inline constexpr INT32 CON_INPUTLINES = 32;
inline constexpr size_t CON_COMPLETIONSIZE = 80;
extern char inputlines[CON_INPUTLINES][CON_MAXPROMPTCHARS];
extern INT32 inputline;
extern INT32 inputhist;
extern INT32 input_cx;

// Key bindings: one zone copy of command text per key code, or NULL.
inline constexpr INT32 NUMBINDKEYS = 484;
extern char *bindtable[NUMBINDKEYS];
// The "bind" command: bind <keyname> [<command>].
void CONS_Bind_f();

// Colour maps of the text colours and of the console background tints.
extern UINT8 *purplemap, *yellowmap, *lgreenmap, *bluemap, *redmap, *graymap, *orangemap;
extern UINT8 *cwhitemap, *corangemap, *cbluemap, *cgreenmap, *cgraymap, *credmap;

// The console's own settings.
extern consvar_t cons_msgtimeout, cons_hudlines, cons_speed, cons_height, cons_backpic,
    cons_backcolor;
