// The screen a joining client shows while it waits: the title screen faded
// behind a box, the state of the connection in words, and below it either
// the progress of a file download or a running light that shows the loop
// is alive.
#include <cstring>

#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netfil.h"
#include "f_finale.h"
#include "i_video.h"
#include "i_system.h"
#include "m_menu.h"
#include "m_misc.h"
#include "m_screenshot.h"
#include "v_video.h"

namespace {

inline constexpr INT32 BAR_X = 32;
inline constexpr INT32 BAR_Y = 176;
inline constexpr INT32 BAR_WIDTH = 256;
inline constexpr INT32 BAR_HEIGHT = 8;
inline constexpr INT32 TEXT_Y = 144;
inline constexpr INT32 SMALLTEXT = V_20TRANS | V_MONOSPACE;

// The download speed, right-aligned at the bar's end.
void DrawSpeed() {
  V_DrawRightAlignedString(BAR_X + BAR_WIDTH, BAR_Y, SMALLTEXT, va("%3.1fK/s ", static_cast<double>(getbps) / 1024));
}

// Sixteen cells whose colours run round a ramp of 16 from `base`, one step
// every four tics.
void DrawRunningLight(UINT8 base) {
  const tic_t step = I_GetTime() / 4;
  for (INT32 cell = 0; cell < 16; cell++) {
    // Unsigned arithmetic wraps by a multiple of 16, so the modulo holds
    // before the clock has run four tics per cell.
    const UINT32 shade = (step - static_cast<UINT32>(cell)) % 16;
    V_DrawFill(BAR_X + cell * 16, BAR_Y, 16, BAR_HEIGHT, static_cast<INT32>(base + shade));
  }
}

void DrawFileDownload() {
  Net_GetNetStat();
  const fileneeded_t &file = fileneeded[lastfilenum >= 0 && lastfilenum < MAX_WADFILES_NEEDED ? lastfilenum : 0];
  INT32 done = 0;
  if (file.totalsize && file.totalsize != 0xFFFFFFFF) {
    const UINT64 part = static_cast<UINT64>(file.currentsize) * BAR_WIDTH / file.totalsize;
    done = part > BAR_WIDTH ? BAR_WIDTH : static_cast<INT32>(part);
  }
  V_DrawFill(BAR_X, BAR_Y, BAR_WIDTH, BAR_HEIGHT, 175);
  V_DrawFill(BAR_X, BAR_Y, done, BAR_HEIGHT, 160);

  // The name arrives from the server: shown without its directory, cut to
  // what the line holds, and only ever as an argument.
  char name[FILENEEDED_NAME + 1];
  std::memcpy(name, file.filename, FILENEEDED_NAME);
  name[FILENEEDED_NAME] = '\0';
  nameonly(name);
  name[31] = '\0';
  V_DrawCenteredString(160, TEXT_Y, 0, va("Downloading \"%s\"", name));
  V_DrawString(BAR_X, BAR_Y, SMALLTEXT, va(" %4uK/%4uK", file.currentsize / 1024, file.totalsize / 1024));
  DrawSpeed();
}

void DrawConnectionStep() {
  DrawRunningLight(cl_mode == CL_SEARCHING ? 128 : 160);
  switch (cl_mode) {
    case CL_SEARCHING:
    case CL_DOWNLOADFILES:
      V_DrawCenteredString(160, TEXT_Y, 0, "Connecting to server...");
      break;
    case CL_ASKJOIN:
    case CL_WAITJOINRESPONSE:
      V_DrawCenteredString(160, TEXT_Y, 0, "Requesting to join...");
      break;
    case CL_DOWNLOADSAVEGAME:
      V_DrawCenteredString(160, TEXT_Y, 0, "Downloading game state...");
      V_DrawString(BAR_X, BAR_Y, SMALLTEXT, va(" %4uK", fileneeded[0].currentsize / 1024));
      DrawSpeed();
      break;
    default:
      break;
  }
}

}  // namespace

void CL_DrawWaitingScreen() {
  if (rendermode == render_none || dedicated) return;
  F_TitleScreenTicker(true);
  F_TitleScreenDrawer();
  V_DrawFadeScreen();
  M_DrawTextBox(24, 168, 32, 1);
  V_DrawCenteredString(160, 152, V_YELLOWMAP, "Press ESC to abort");
  if (cl_mode == CL_DOWNLOADFILES)
    DrawFileDownload();
  else
    DrawConnectionStep();
  I_UpdateNoVsync();
  if (moviemode) M_SaveFrame();
}
