// Stand-ins for the OpenGL renderer.
#include "hardware/hw_main.h"

#include "i_driver.h"
#include "screen.h"

// No OpenGL view yet: the view window covers the screen and shows black.
INT32 gr_viewwidth = 0, gr_viewheight = 0, gr_viewwindowx = 0, gr_baseviewwindowy = 0;
void HWR_RenderPlayerView(INT32 viewnumber, player_t *) {
  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (viewnumber == 0 && hwdriver.ClearBuffer) hwdriver.ClearBuffer(true, true, black);
}
void HWR_InitTextureMapping() {}
void HWR_SetViewSize() {
  gr_viewwidth = vid.width;
  gr_viewheight = vid.height;
  gr_viewwindowx = 0;
  gr_baseviewwindowy = 0;
}

// No kept frame of the level to show behind the tally yet.
void HWR_DrawIntermissionBG() {}

#include "console.h"
#include "hardware/hw_md2.h"

// No model list is read yet: skins and sprites have no models.
void HWR_InitMD2() { CONS_Printf("InitMD2()...\n"); }
void HWR_AddPlayerMD2(INT32) {}
void HWR_AddSpriteMD2(size_t) {}
