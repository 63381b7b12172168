// Screen wipes through fade-mask lumps. A mask is a small picture of
// palette indices; the red component of each index says how far that part
// of the screen has gone from the start picture (0) to the end picture (10).
#include "f_wipe.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "console.h"
#include "f_finale.h"
#include "hardware/hw_main.h"
#include "i_system.h"
#include "i_video.h"
#include "m_fixed.h"
#include "m_menu.h"
#include "m_screenshot.h"
#include "r_data.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"

UINT8 wipedefs[NUMWIPEDEFS] = {
    99,                                                // credits intermediate
    0,  255, 255, 0, 0, 99, 0, 0, 99, 99, 0, 0,        // to black
    0,  0,   0,   0, 0, 99, 0, 0, 99, 99, 0, 0,        // final
};

tic_t lastwipetic = 0;
boolean WipeInAction = false;

namespace {

inline constexpr INT32 WIPE_MAXFRAME = 99;
inline constexpr UINT8 WIPE_LEVELS = 10;  // level 10 is the end picture

// Screens 3 and 4 hold the start and end pictures; screen 0 is shown.
inline constexpr INT32 WIPE_START_SCREEN = 3;
inline constexpr INT32 WIPE_END_SCREEN = 4;

struct MaskSize {
  size_t length;
  INT32 width, height;
};
constexpr MaskSize mask_sizes[] = {
    {4000, 80, 50},
    {16000, 160, 100},
    {64000, 320, 200},
    {256000, 640, 400},
};

const MaskSize *FindMaskSize(size_t length) {
  for (const MaskSize &size : mask_sizes)
    if (size.length == length) return &size;
  return nullptr;
}

// The level of a mask colour: floor((red + 1) * 11 / 257), as the 16.16
// division of red + 1 by 257/11.
UINT8 MaskLevel(UINT8 red) {
  const fixed_t paldiv = FixedDiv(257 << FRACBITS, 11 << FRACBITS);
  return static_cast<UINT8>(FixedDiv((red + 1) << FRACBITS, paldiv) >> FRACBITS);
}

// One frame of the mask turned into levels. The palette is looked at
// again for every frame, since it may change while the wipe runs.
void ConvertMask(const UINT8 *mask, size_t length, std::vector<UINT8> &levels) {
  levels.resize(length);
  for (size_t i = 0; i < length; i++) {
    const UINT8 level = pLocalPalette != nullptr ? MaskLevel(pLocalPalette[mask[i]].red) : WIPE_LEVELS;
    levels[i] = level > WIPE_LEVELS ? WIPE_LEVELS : level;
  }
}

// Blends screen 0 between the start and end pictures by the mask levels.
void BlendFrame(const std::vector<UINT8> &levels, const MaskSize &size) {
  const fixed_t sx = FixedDiv(size.width << FRACBITS, vid.width << FRACBITS);
  const fixed_t sy = FixedDiv(size.height << FRACBITS, vid.height << FRACBITS);
  const UINT8 *start = screens[WIPE_START_SCREEN];
  const UINT8 *end = screens[WIPE_END_SCREEN];
  UINT8 *out = screens[0];

  for (INT32 y = 0; y < vid.height; y++) {
    const INT32 maskrow = static_cast<INT32>((static_cast<INT64>(sy) * y) >> FRACBITS) * size.width;
    for (INT32 x = 0; x < vid.width; x++) {
      const size_t at = static_cast<size_t>(y) * vid.width + x;
      if (start[at] == end[at]) continue;
      const UINT8 level = levels[maskrow + static_cast<INT32>((static_cast<INT64>(sx) * x) >> FRACBITS)];
      if (level == 0)
        out[at] = start[at];
      else if (level == WIPE_LEVELS)
        out[at] = end[at];
      else
        out[at] = transtables[(WIPE_LEVELS - level - 1) * TRANSTABLESIZE + (end[at] << 8) + start[at]];
    }
  }
}

// One mask frame per tic: waits for the tic after the last step. The wait
// sleeps in short steps whatever "cpusleep" says, so it never busies a core.
void WaitForWipeTic() {
  for (;;) {
    const tic_t now = I_GetTime();
    if (now != lastwipetic) {
      lastwipetic = now;
      return;
    }
    I_Sleep();
    SDL_Delay(1);
  }
}

void PresentWipeFrame(boolean drawmenu) {
  I_OsPolling();
  I_UpdateNoBlit();
  if (drawmenu) M_Drawer();
  I_FinishUpdate();
  if (moviemode) M_SaveFrame();
}

}  // namespace

void F_WipeStartScreen() {
  if (rendermode == render_opengl) {
    HWR_StartScreenWipe();
    return;
  }
  if (rendermode != render_soft || screens[WIPE_START_SCREEN] == nullptr) return;
  I_ReadScreen(screens[WIPE_START_SCREEN]);
}

void F_WipeEndScreen() {
  if (rendermode == render_opengl) {
    HWR_EndScreenWipe();
    return;
  }
  if (rendermode != render_soft || screens[WIPE_END_SCREEN] == nullptr) return;
  I_ReadScreen(screens[WIPE_END_SCREEN]);
  V_DrawBlock(0, 0, 0, vid.width, vid.height, screens[WIPE_START_SCREEN]);
}

void F_RunWipe(UINT8 wipetype, boolean drawmenu) {
  if (wipetype > WIPE_MAXTYPE) return;
  WipeInAction = true;

  std::vector<UINT8> mask, levels;
  for (INT32 frame = 0; frame <= WIPE_MAXFRAME; frame++) {
    char lumpname[9];
    std::snprintf(lumpname, sizeof lumpname, "FADE%.2u%.2u", static_cast<unsigned>(wipetype),
                  static_cast<unsigned>(frame));
    const lumpnum_t lump = W_CheckNumForName(lumpname);
    if (lump == LUMPERROR) break;

    const size_t length = W_LumpLength(lump);
    if (length == 0) break;
    const MaskSize *size = FindMaskSize(length);
    if (size == nullptr) {
      CONS_Alert(CONS_WARNING, "Fade mask lump %s of incorrect size, ignored\n", lumpname);
      break;
    }

    mask.resize(length);
    W_ReadLump(lump, mask.data());
    ConvertMask(mask.data(), length, levels);

    WaitForWipeTic();
    if (rendermode == render_opengl)
      HWR_DoScreenWipe();
    else if (rendermode == render_soft && screens[0] != nullptr)
      BlendFrame(levels, *size);
    PresentWipeFrame(drawmenu);
  }

  WipeInAction = false;
}
