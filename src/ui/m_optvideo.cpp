// The video options: the mode list with its timed test, the OpenGL fog and
// colour menus, and the random monitor mix of the server options.
#include <cstdio>
#include <cstring>

#include "cvar.h"
#include "i_video.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"

// Runs the video option pages and the monitor mix page, with menu_t definitions joining row tables
// to drawers and key handlers. M_VideoModeMenu builds the mode list before opening its page;
// M_DrawVideoMode and M_HandleVideoMode then share modedescs, vidm_selected and vidm_column_size.
// Choosing another mode files a request in setmodeneeded and starts vidm_testingmode, and while
// that is above zero the handler reacts to Enter and Escape alone. The fog colour row edits a copy
// of its variable's text and hands the result to CV_Set.
modedesc_t modedescs[MAXMODEDESCS] = {};
INT32 vidm_selected = 0;
INT32 vidm_nummodes = 0;
INT32 vidm_column_size = 0;

namespace {

constexpr UINT16 SUB = MI_STRING | MI_SUBMENU;
constexpr UINT16 CALL = MI_STRING | MI_CALL;
constexpr UINT16 VAR = MI_STRING | MI_CVAR;
constexpr UINT16 SLIDER = MI_STRING | MI_CVAR | MI_CV_SLIDER;

// Deduces the row count from the array type at compile time, so a row added to a table reaches its
// menu_t without a second edit. The parameter is a reference to an array because a pointer would
// have lost the length.
template <size_t N>
constexpr INT16 Count(const menuitem_t (&)[N]) {
  return static_cast<INT16>(N);
}

// The seconds a new mode is tried before the old one comes back.
constexpr INT32 VIDEOTEST_TICS = 525;

}  // namespace

// op_video_opengl in the header is an index into this table, so "3D Card Options..." has to stay
// the second row.
menuitem_t OP_VideoOptionsMenu[] = {
    {CALL, nullptr, "Video Modes...", M_VideoModeMenu, 10},
    {SUB, nullptr, "3D Card Options...", &OP_OpenGLOptionsDef, 20},
    {VAR, nullptr, "Fullscreen", nullptr, 30},
    {SLIDER, nullptr, "Brightness", nullptr, 50},
    {VAR, nullptr, "Draw Distance", nullptr, 60},
    {VAR, nullptr, "Zelkin Draw Dist", nullptr, 70},
    {VAR, nullptr, "Precip Draw Dist", nullptr, 80},
    {VAR, nullptr, "Precip Density", nullptr, 90},
    {VAR, nullptr, "Show FPS", nullptr, 110},
    {VAR, nullptr, "Clear Before Redraw", nullptr, 120},
    {VAR, nullptr, "Vertical Sync", nullptr, 130},
};

namespace {

// One row without text that only receives keys. The visible list comes from modedescs, and
// vidm_selected, not itemOn, marks the chosen mode.
menuitem_t OP_VideoModeMenu[] = {
    {MI_KEYHANDLER, nullptr, "", M_HandleVideoMode, 0},
};

menuitem_t OP_OpenGLOptionsMenu[] = {
    {VAR, nullptr, "Field of view", nullptr, 10},
    {VAR, nullptr, "Quality", nullptr, 20},
    {VAR, nullptr, "Texture Filter", nullptr, 30},
    {VAR, nullptr, "Anisotropic", nullptr, 40},
    {SUB, nullptr, "Fog...", &OP_OpenGLFogDef, 80},
    {SUB, nullptr, "Gamma...", &OP_OpenGLColorDef, 90},
};

// Index of "Fog color" in the table below. M_OGL_DrawFogMenu uses it to place the digits and to
// test whether the cursor is on that row, so it must change when the rows are reordered.
enum { fog_colour = 1 };
menuitem_t OP_OpenGLFogMenu[] = {
    {VAR, nullptr, "Fog", nullptr, 10},
    {MI_STRING | MI_KEYHANDLER, nullptr, "Fog color", M_HandleFogColor, 20},
    {VAR, nullptr, "Fog density", nullptr, 30},
    {VAR, nullptr, "Software Fog", nullptr, 40},
};

menuitem_t OP_OpenGLColorMenu[] = {
    {SLIDER, nullptr, "red", nullptr, 10},
    {SLIDER, nullptr, "green", nullptr, 20},
    {SLIDER, nullptr, "blue", nullptr, 30},
};

}  // namespace

menu_t OP_VideoOptionsDef = {"M_VIDEO", Count(OP_VideoOptionsMenu), &OP_MainDef, OP_VideoOptionsMenu,
                             M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_VideoModeDef = {"M_VIDEO", Count(OP_VideoModeMenu), &OP_VideoOptionsDef, OP_VideoModeMenu,
                          M_DrawVideoMode, 48, 26, 0, nullptr};
menu_t OP_OpenGLOptionsDef = {"M_VIDEO", Count(OP_OpenGLOptionsMenu), &OP_VideoOptionsDef, OP_OpenGLOptionsMenu,
                              M_DrawGenericMenu, 30, 30, 0, nullptr};
menu_t OP_OpenGLFogDef = {"M_VIDEO", Count(OP_OpenGLFogMenu), &OP_OpenGLOptionsDef, OP_OpenGLFogMenu,
                          M_OGL_DrawFogMenu, 60, 40, 0, nullptr};
menu_t OP_OpenGLColorDef = {"M_VIDEO", Count(OP_OpenGLColorMenu), &OP_OpenGLOptionsDef, OP_OpenGLColorMenu,
                            M_OGL_DrawColorMenu, 60, 40, 0, nullptr};

// ---- The mode list ----

namespace {

// Reads a size such as "640x400": %u takes 640, %*c swallows the separator without counting as a
// result, and the second %u takes 400, hence the 2. On false the width may already be written, so
// the outputs count only on true.
bool SizeOfName(const char *name, unsigned *width, unsigned *height) {
  return name && std::sscanf(name, "%u%*c%u", width, height) == 2;
}

bool AspectCorrect(const char *name) {
  unsigned w = 0, h = 0;
  return SizeOfName(name, &w, &h) && SCR_IsAspectCorrect(static_cast<INT32>(w), static_cast<INT32>(h));
}

}  // namespace

// Starts from an empty list on each call and folds modes with equal names into one row. Row
// numbers and mode numbers therefore differ, and switching has to go through the row's modenum.
// The scan ends early once all 36 rows are filled.
void M_BuildModeList() {
  VID_PrepareModeList();
  vidm_nummodes = 0;
  vidm_selected = 0;
  const INT32 count = VID_NumModes();
  for (INT32 mode = 0; mode < count && vidm_nummodes < MAXMODEDESCS; mode++) {
    const char *name = VID_GetModeName(mode);
    if (!name) continue;
    // Ends equal to vidm_nummodes when no earlier row has this name. If modes 3 and 7 share a
    // name, the row keeps the place mode 3 gave it while its modenum becomes 7.
    INT32 listed = 0;
    while (listed < vidm_nummodes && std::strcmp(modedescs[listed].desc, name) != 0) listed++;
    if (listed < vidm_nummodes) {
      // A later mode of the same size takes the row, unless the row holds
      // mode 0.
      if (modedescs[listed].modenum != 0) modedescs[listed].modenum = mode;
      // Puts the cursor on the current mode's row even when that mode is a repeat whose number the
      // row did not take.
      if (mode == vid.modenum) vidm_selected = listed;
      continue;
    }
    modedesc_t &desc = modedescs[vidm_nummodes];
    desc.modenum = mode;
    std::snprintf(desc.desc, sizeof desc.desc, "%s", name);
    desc.goodratio = AspectCorrect(name);
    if (mode == vid.modenum) vidm_selected = vidm_nummodes;
    vidm_nummodes++;
  }
  // Rounds up so that three columns hold every row: 7 modes give 3 rows a column and 36 give 12.
  // An empty list gives 0, which must not be used as a divisor.
  vidm_column_size = (vidm_nummodes + 2) / 3;
}

void M_VideoModeMenu(INT32) {
  M_BuildModeList();
  if (vidm_nummodes == 0) {
    M_StartMessage("No video modes are available.\n\n(Press a key)\n", nullptr, MM_NOTHING);
    return;
  }
  M_SetupNextMenu(&OP_VideoModeDef);
}

namespace {

// Gives a colour byte, not draw flags: %c places it inside the line just before the size, so the
// words ahead of it keep the line's own colour.
INT32 SizeColour(INT32 width, INT32 height) { return SCR_IsAspectCorrect(width, height) ? 0x83 : 0x80; }

void CentredOld(INT32 y, INT32 flags, const char *text) {
  V_DrawCenteredString(BASEVIDWIDTH / 2, y, flags | V_OLDSPACING, text);
}

}  // namespace

void M_DrawVideoMode() {
  M_DrawMenuTitle();
  const INT32 x = currentMenu->x, y = currentMenu->y;
  V_DrawCenteredString(BASEVIDWIDTH / 2, y, V_YELLOWMAP, "Choose mode, reselect to change default");
  // The column size is a divisor from here on, so an empty list gets the heading only.
  if (vidm_column_size <= 0) return;
  for (INT32 i = 0; i < vidm_nummodes; i++) {
    // The list fills column by column. With 3 rows a column, entry 7 falls in column 2, row 1, and
    // is drawn at x 41 + 182 = 223.
    const INT32 column = i / vidm_column_size, row = i % vidm_column_size;
    INT32 flags = 0;
    // The cursor's yellow wins over the green of a recommended mode.
    if (i == vidm_selected) flags = V_YELLOWMAP;
    else if (modedescs[i].goodratio) flags = V_GREENMAP;
    V_DrawString(41 + 91 * column, y + 14 + 8 * row, flags, modedescs[i].desc);
  }
  const INT32 column = vidm_selected / vidm_column_size, row = vidm_selected % vidm_column_size;
  V_DrawScaledPatch(23 + 91 * column, y + 14 + 8 * row, 0, M_CachePatch("M_CURSOR"));
  (void)x;

  char line[64];
  if (vidm_testingmode > 0) {
    std::snprintf(line, sizeof line, "Previewing mode %c%dx%d", SizeColour(vid.width, vid.height), vid.width,
                  vid.height);
    CentredOld(y + 116, 0, line);
    CentredOld(y + 138, 0, "Press ENTER again to keep this mode");
    const INT32 seconds = vidm_testingmode / TICRATE;
    // The division drops the second in progress, so one is added back. During the last second the
    // quotient is 0 and the text reads "Wait 1 second", which is why the plural depends on the
    // quotient and not on the number shown.
    std::snprintf(line, sizeof line, "Wait %d second%s", seconds + 1, seconds ? "s" : "");
    CentredOld(y + 150, 0, line);
    CentredOld(y + 158, 0, "or press ESC to return");
    return;
  }
  std::snprintf(line, sizeof line, "Current mode is %c%dx%d", SizeColour(vid.width, vid.height), vid.width,
                vid.height);
  CentredOld(y + 116, 0, line);
  std::snprintf(line, sizeof line, "Default mode is %c%dx%d",
                SizeColour(cv_scr_width.value, cv_scr_height.value), cv_scr_width.value, cv_scr_height.value);
  CentredOld(y + 124, 0, line);
  CentredOld(y + 138, V_GREENMAP, "Green modes are recommended.");
  CentredOld(y + 150, V_YELLOWMAP, "Other modes may have visual errors.");
  CentredOld(y + 158, V_YELLOWMAP, "Use at own risk.");
}

void M_HandleVideoMode(INT32 key) {
  // Returns for every key, so during a test the cursor cannot move and no second mode can be
  // picked. Enter just stops the countdown, which leaves the new mode in place; Escape also
  // requests the mode saved in vidm_previousmode.
  if (vidm_testingmode > 0) {
    if (key == KEY_ENTER) {
      S_StartSound(nullptr, sfx_menu1);
      vidm_testingmode = 0;
    } else if (key == KEY_ESCAPE) {
      vidm_testingmode = 0;
      setmodeneeded = vidm_previousmode + 1;
    }
    return;
  }
  // Without rows the code below would divide by a column size of 0 and read a row that was never
  // filled, so leaving is the only action offered.
  if (vidm_nummodes <= 0) {
    if (key == KEY_ESCAPE || key == KEY_BACKSPACE) M_SetupNextMenu(currentMenu->prevMenu);
    return;
  }
  const INT32 columns = vidm_column_size;
  switch (key) {
    case KEY_DOWNARROW:
      S_StartSound(nullptr, sfx_menu1);
      vidm_selected = vidm_selected + 1 >= vidm_nummodes ? 0 : vidm_selected + 1;
      break;
    case KEY_UPARROW:
      S_StartSound(nullptr, sfx_menu1);
      vidm_selected = vidm_selected <= 0 ? vidm_nummodes - 1 : vidm_selected - 1;
      break;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW: {
      S_StartSound(nullptr, sfx_menu1);
      INT32 column = vidm_selected / columns;
      const INT32 row = vidm_selected % columns;
      // Wraps around three columns. Adding 2 moves one column left without a negative operand for
      // %, so column 0 goes to 2.
      column = key == KEY_LEFTARROW ? (column + 2) % 3 : (column + 1) % 3;
      vidm_selected = column * columns + row;
      // The last column may be shorter than the others. With 7 modes in columns of 3, going right
      // from entry 5 aims at 2 * 3 + 2 = 8 and lands on 6, the last entry.
      if (vidm_selected >= vidm_nummodes) vidm_selected = vidm_nummodes - 1;
      break;
    }
    case KEY_ENTER:
      S_StartSound(nullptr, sfx_menu1);
      // Choosing the mode already in use starts no test but makes it the default. Any other mode
      // is tried only if no earlier request is still pending.
      if (modedescs[vidm_selected].modenum == vid.modenum) {
        SCR_SetDefaultMode();
      } else if (!setmodeneeded) {
        vidm_testingmode = VIDEOTEST_TICS;
        vidm_previousmode = vid.modenum;
        // Requests carry the mode number plus one, so mode 0 can be asked for while 0 in
        // setmodeneeded still means that nothing is pending.
        setmodeneeded = modedescs[vidm_selected].modenum + 1;
      }
      break;
    case KEY_ESCAPE:
      if (currentMenu->prevMenu) M_SetupNextMenu(currentMenu->prevMenu);
      else M_ClearMenus(true);
      break;
    default: break;
  }
}

// ---- OpenGL fog and colour ----

void M_OGL_DrawFogMenu() {
  M_DrawGenericMenu();
  const consvar_t *cv = CV_FindVar("gr_fogcolor");
  const INT32 y = currentMenu->y + OP_OpenGLFogMenu[fog_colour].alphaKey;
  if (cv && cv->string) V_DrawRightAlignedString(BASEVIDWIDTH - currentMenu->x, y, V_YELLOWMAP, cv->string);
  if (itemOn == fog_colour && cursorAnimCounter <= 3) V_DrawCharacter(BASEVIDWIDTH - currentMenu->x, y, '_', false);
}

void M_OGL_DrawColorMenu() {
  M_DrawGenericMenu();
  V_DrawString(currentMenu->x, currentMenu->y + currentMenu->menuitems[0].alphaKey - 10, V_YELLOWMAP,
               "Gamma correction");
}

// Works in place on six digits: from "123456" the key a gives "23456a" and Backspace gives
// "012345". The shifts need memmove because source and target overlap.
void M_FogColorEdit(char (&digits)[7], INT32 key) {
  const bool hex = (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
  if (hex) {
    std::memmove(digits, digits + 1, 5);
    digits[5] = static_cast<char>(key);
  } else if (key == KEY_BACKSPACE) {
    std::memmove(digits + 1, digits, 5);
    digits[0] = '0';
  }
  digits[6] = '\0';
}

void M_HandleFogColor(INT32 key) {
  consvar_t *cv = CV_FindVar("gr_fogcolor");
  switch (key) {
    case KEY_DOWNARROW:
      S_StartSound(nullptr, sfx_menu1);
      M_NextOpt();
      return;
    case KEY_UPARROW:
      S_StartSound(nullptr, sfx_menu1);
      M_PrevOpt();
      return;
    case KEY_ESCAPE:
      if (currentMenu->prevMenu) M_SetupNextMenu(currentMenu->prevMenu);
      else M_ClearMenus(true);
      return;
    default: break;
  }
  // Tested here as well as in M_FogColorEdit, so that an unrelated key neither plays the sound nor
  // sets the variable again.
  const bool hex = (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
  if (!cv || (!hex && key != KEY_BACKSPACE)) return;
  // A copy of six digits, a shorter text padded on the left with zeros:
  // the variable's own text is never written in place.
  char digits[7] = "000000";
  const char *text = cv->string ? cv->string : "";
  const size_t length = std::strlen(text);
  // "abc" becomes "000abc", and a text longer than six keeps its last six characters. Both copies
  // stop at index 5, which leaves the terminator alone.
  if (length >= 6) std::memcpy(digits, text + length - 6, 6);
  else std::memcpy(digits + 6 - length, text, length);
  S_StartSound(nullptr, sfx_menu1);
  M_FogColorEdit(digits, key);
  CV_Set(cv, digits);
}

// ---- The monitor mix ----

void M_DrawMonitorToggles() {
  M_DrawGenericMenu();
  const INT32 x = currentMenu->x;
  // The shares need the total of all rows before the first can be drawn, so one pass adds up the
  // values and notes any variable off its default, and a second pass draws.
  INT32 sum = 0;
  bool cheating = false;
  for (INT32 i = 0; i < currentMenu->numitems; i++) {
    const consvar_t *cv = currentMenu->menuitems[i].itemaction.Cvar();
    if (!cv) continue;
    sum += cv->value;
    if (!CV_IsSetToDefault(cv)) cheating = true;
  }
  for (INT32 i = 0; i < currentMenu->numitems; i++) {
    const menuitem_t &item = currentMenu->menuitems[i];
    const consvar_t *cv = item.itemaction.Cvar();
    if (!cv) continue;
    const INT32 y = currentMenu->y + item.alphaKey;
    M_DrawSlider(x + 20, y, cv);
    char share[16];
    // Catches a zero total before the division. Shares are rounded down, so three rows of value 1
    // show 33% each and the column need not add up to 100.
    if (cv->value == 0 || sum == 0) std::snprintf(share, sizeof share, "None");
    else std::snprintf(share, sizeof share, "%3d%%", cv->value * 100 / sum);
    V_DrawRightAlignedString(312, y, V_OLDSPACING | (i == itemOn ? static_cast<INT32>(V_YELLOWMAP) : 0), share);
  }
  if (cheating) V_DrawCenteredString(BASEVIDWIDTH / 2, currentMenu->y, V_REDMAP, "* MODIFIED, CHEATS ENABLED *");
}
