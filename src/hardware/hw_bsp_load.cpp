// The loading screen of the polygon build: about fifty redraws per level
// show its progress without slowing it down.
#include <algorithm>
#include <cstdio>

#include "console.h"
#include "hardware/hw_bsp_internal.h"
#include "i_system.h"
#include "i_video.h"
#include "m_menu.h"
#include "screen.h"
#include "v_video.h"

loadprogress_t hwr_loadprogress;

void HWR_StartLoadingProgress(INT32 numleaves) {
  // A level of fewer than fifty leaves redraws at every leaf.
  hwr_loadprogress = {0, std::max(1, numleaves / 50), 0, 0};
}

void HWR_LeafDone() {
  loadprogress_t &p = hwr_loadprogress;
  if (p.step <= 0) p.step = 1;
  if (p.leaves++ % p.step != 0) return;
  p.redraws++;
  // Two per cent a redraw, which overshoots on levels whose leaf count is
  // not a multiple of the step: the figure stops at 100.
  p.percent = std::min(100, p.redraws * 2);
  HWR_DrawLoadingScreen(p.percent);
}

void HWR_DrawLoadingScreen(INT32 percent) {
  if (rendermode == render_none) return;
  I_OsPolling();
  CON_Drawer();
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  M_DrawTextBox(102, 92, 13, 1);
  V_DrawString(110, 100, V_YELLOWMAP, "Loading...");
  char figure[16];
  std::snprintf(figure, sizeof figure, "%d%%", static_cast<int>(percent));
  V_DrawRightAlignedString(210, 100, V_YELLOWMAP, figure);
  V_DrawCenteredString(BASEVIDWIDTH / 2, 40, V_YELLOWMAP, "OPENGL MODE IS INCOMPLETE AND MAY");
  V_DrawCenteredString(BASEVIDWIDTH / 2, 50, V_YELLOWMAP, "NOT DISPLAY SOME SURFACES.");
  V_DrawCenteredString(BASEVIDWIDTH / 2, 70, V_YELLOWMAP, "USE AT PELKO'S RISK.");
  I_UpdateNoVsync();
}
