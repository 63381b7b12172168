// Stand-ins for the OpenGL renderer.
#include "hardware/hw_main.h"

// No kept frame of the level to show behind the tally yet.
void HWR_DrawIntermissionBG() {}

#include "console.h"
#include "hardware/hw_md2.h"

// No model list is read yet: skins and sprites have no models.
void HWR_InitMD2() { CONS_Printf("InitMD2()...\n"); }
void HWR_AddPlayerMD2(INT32) {}
void HWR_AddSpriteMD2(size_t) {}
