// Screen modes, the scale factors of the virtual 320 x 200 frame, the 8-bit
// drawer selection, CPU features and the frame counter.
#include "screen.h"

#include <algorithm>
#include <cstdlib>

#include "am_map.h"
#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "f_finale.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "m_misc.h"
#include "r_draw.h"
#include "r_main.h"
#include "v_video.h"

// Keeps the current video mode and what is derived from it. Start-up, the default mode lookup and
// the fullscreen option only leave a request in setmodeneeded; SCR_SetMode later carries it out at
// a point where switching is allowed. SCR_Recalc then rebuilds the scale factors in vid and the
// state that hangs on them. The frame counter stands apart, with its own ring of per-tic marks.
viddef_t vid{};
INT32 setmodeneeded = 0;
UINT8 scr_bpp = 1;

INT32 R_486 = 0, R_586 = 0, R_MMX = 0, R_3DNow = 0, R_MMXExt = 0, R_SSE = 0, R_SSE2 = 0, R_ASM = 1;

// A ring indexed by tic modulo TICRATE; a slot holds 1 if a frame was shown in that tic, else 0.
UINT8 fpsgraph[TICRATE];
tic_t lasttic = 0;

namespace {

// The entry with the null name ends the list.
const CV_PossibleValue_t scr_depth_cons_t[] = {
    {8, "8 bits"}, {16, "16 bits"}, {24, "24 bits"}, {32, "32 bits"}, {0, nullptr}};

}  // namespace

consvar_t cv_scr_width = {"scr_width", "1280", CV_SAVE, CV_Unsigned};
consvar_t cv_scr_height = {"scr_height", "800", CV_SAVE, CV_Unsigned};
consvar_t cv_scr_depth = {"scr_depth", "16 bits", CV_SAVE, scr_depth_cons_t};
consvar_t cv_fullscreen = {"fullscreen", "Yes", CV_SAVE | CV_CALL, CV_YesNo, SCR_ChangeFullscreen};
consvar_t cv_ticrate = {"showfps", "No", 0, CV_YesNo};

// ---- Start-up ----

namespace {

// Without CPU info, or with an empty feature word, the flags keep their initial values.
void DetectCPU() {
  const UINT32 *info = M_CheckParm("-NOCPUID") ? nullptr : I_CPUInfo();
  if (!info || !*info) return;
  const UINT32 features = *info;
  R_486 = 1;
  R_586 = (features & CPU_RDTSC) ? 1 : 0;
  R_MMX = (features & CPU_MMX) ? 1 : 0;
  R_3DNow = (features & CPU_3DNOW) ? 1 : 0;
  R_MMXExt = (features & CPU_MMXEXT) ? 1 : 0;
  R_SSE = (features & CPU_SSE) ? 1 : 0;
  R_SSE2 = (features & CPU_SSE2) ? 1 : 0;
  // Printed before the command line options apply, so it shows what was detected, not what will be
  // used.
  CONS_Printf("CPU Info: 486: %i, 586: %i, MMX: %i, 3DNow: %i, MMXExt: %i, SSE2: %i\n", R_486, R_586, R_MMX,
              R_3DNow, R_MMXExt, R_SSE2);
}

void ApplyCPUOptions() {
  struct Option {
    const char *name;
    INT32 *flag;
    INT32 value;
  };
  // In this order, so that a later option wins.
  static const Option options[] = {
      {"-noASM", &R_ASM, 0}, {"-486", &R_486, 1},       {"-586", &R_586, 1},  {"-MMX", &R_MMX, 1},
      {"-3DNow", &R_3DNow, 1}, {"-MMXExt", &R_MMXExt, 1}, {"-SSE", &R_SSE, 1}, {"-noSSE", &R_SSE, 0},
      {"-SSE2", &R_SSE2, 1},
  };
  // Options override detection in both directions; with both -SSE and -noSSE given, R_SSE ends as
  // 0.
  for (const Option &o : options) {
    if (M_CheckParm(o.name)) *o.flag = o.value;
  }
}

// The scale factors of the virtual frame for the current mode.
void ComputeScale() {
  // The software screens hold one byte per pixel whatever depth was asked.
  if (rendermode != render_opengl) vid.bpp = 1;
  scr_bpp = static_cast<UINT8>(vid.bpp);

  // The smaller whole factor, so that the scaled frame fits both ways: 1366 x 768 gives min(4, 3)
  // = 3.
  const INT32 dup = std::min(vid.width / BASEVIDWIDTH, vid.height / BASEVIDHEIGHT);
  vid.dupx = vid.dupy = dup;

  // The sizes are taken as 16-bit numbers.
  vid.fdupx = static_cast<fixed_t>(INT64{static_cast<INT16>(vid.width)} * FRACUNIT / BASEVIDWIDTH);
  vid.fdupy = static_cast<fixed_t>(INT64{static_cast<INT16>(vid.height)} * FRACUNIT / BASEVIDHEIGHT);
  // The software renderer uses one scale for both axes: 1366 x 768 gives about 4.27 and 3.84, so
  // both become 3.84.
  if (rendermode != render_opengl && rendermode != render_none) vid.fdupx = vid.fdupy = std::min(vid.fdupx, vid.fdupy);
  vid.baseratio = FRACUNIT;

  // Integer division first, then one added, so these never drop to 0: a dupx of 4 gives 3 here and
  // 2 for the small scale.
  vid.meddupx = static_cast<UINT8>(vid.dupx / 2 + 1);
  vid.meddupy = static_cast<UINT8>(vid.dupy / 2 + 1);
  vid.smalldupx = static_cast<UINT8>(vid.dupx / 3 + 1);
  vid.smalldupy = static_cast<UINT8>(vid.dupy / 3 + 1);
  vid.fmeddupx = vid.meddupx * FRACUNIT;
  vid.fmeddupy = vid.meddupy * FRACUNIT;
  vid.fsmalldupx = vid.smalldupx * FRACUNIT;
  vid.fsmalldupy = vid.smalldupy * FRACUNIT;
}

}  // namespace

void SCR_Startup() {
  DetectCPU();
  ApplyCPUOptions();
  M_SetupMemcpy();

  // A dedicated server has no screen, so it skips the scales, the palette and these console
  // variables.
  if (dedicated) {
    V_Init();
    return;
  }

  vid.modenum = 0;
  ComputeScale();
  V_Init();
  CV_RegisterVar(&cv_ticrate);
  CV_RegisterVar(&cv_constextsize);
  V_SetPalette(0);
}

void SCR_CheckDefaultMode() {
  if (dedicated) return;

  INT32 width = 0, height = 0;
  if (M_CheckParm("-width") && M_IsNextParm()) width = std::atoi(M_GetNextParm());
  if (M_CheckParm("-height") && M_IsNextParm()) height = std::atoi(M_GetNextParm());

  // Both sizes must be given and non-zero; -width alone, or text that atoi reads as 0, falls back
  // to the saved values.
  if (width && height) {
    CONS_Printf("Using resolution: %d x %d\n", width, height);
  } else {
    width = cv_scr_width.value;
    height = cv_scr_height.value;
    CONS_Printf("Default resolution: %d x %d (%d bits)\n", width, height, cv_scr_depth.value);
  }
  // Stored plus one, because 0 means that no change is pending.
  setmodeneeded = VID_GetModeForSize(width, height) + 1;
}

namespace {

void SetDrawers8() {
  spanfunc = basespanfunc = R_DrawSpan_8;
  splatfunc = R_DrawSplat_8;
  transcolfunc = R_DrawTranslatedColumn_8;
  transtransfunc = R_DrawTranslatedTranslucentColumn_8;
  colfunc = basecolfunc = walldrawerfunc = R_DrawColumn_8;
  shadecolfunc = R_DrawShadeColumn_8;
  fuzzcolfunc = R_DrawTranslucentColumn_8;
  twosmultipatchfunc = R_Draw2sMultiPatchColumn_8;
}

}  // namespace

void SCR_SetMode() {
  // During a wipe the request stays in setmodeneeded and is taken up by a later call.
  if (dedicated || WipeInAction || !setmodeneeded) return;
  VID_SetMode(setmodeneeded - 1);
  V_SetPalette(0);
  setmodeneeded = 0;
  SetDrawers8();
}

void SCR_Recalc() {
  if (dedicated) return;
  ComputeScale();
  if (automapactive) AM_Stop();
  V_Init();
  R_SetViewSize();
  con_recalc = true;
  am_recalc = true;
}

// Stores the mode in use as the saved default; bytes become bits, so a bpp of 1 is saved as 8.
void SCR_SetDefaultMode() {
  CV_SetValue(&cv_scr_width, vid.width);
  CV_SetValue(&cv_scr_height, vid.height);
  CV_SetValue(&cv_scr_depth, vid.bpp * 8);
}

// Runs whenever cv_fullscreen changes, and asks for the current size again so that the mode is set
// anew.
void SCR_ChangeFullscreen() {
  if (!allow_fullscreen || !graphics_started) return;
  VID_PrepareModeList();
  setmodeneeded = VID_GetModeForSize(vid.width, vid.height) + 1;
}

boolean SCR_IsAspectCorrect(INT32 width, INT32 height) {
  // True only for equal whole multiples: 1280 x 800 passes with 4 and 4, 640 x 600 fails with 2
  // and 3.
  return width % BASEVIDWIDTH == 0 && height % BASEVIDHEIGHT == 0 &&
         width / BASEVIDWIDTH == height / BASEVIDHEIGHT;
}

// ---- Frame counter ----

void SCR_DisplayTicRate() {
  const tic_t ontic = I_GetTime();
  // The tics since the last frame showed nothing; at most the 34 before this one.
  if (ontic > lasttic + 1) {
    // From lasttic 100 to ontic 104 the gap is 3, clearing tics 103, 102 and 101. The cap stops a
    // long pause from clearing a slot twice.
    const tic_t gap = std::min<tic_t>(ontic - lasttic - 1, TICRATE - 1);
    for (tic_t k = 1; k <= gap; ++k) fpsgraph[(ontic - k) % TICRATE] = 0;
  }
  // Set rather than incremented, so several frames within one tic count once and the total cannot
  // pass TICRATE.
  fpsgraph[ontic % TICRATE] = 1;

  INT32 count = 0;
  for (UINT8 shown : fpsgraph) count += shown ? 1 : 0;

  INT32 color = 0;
  if (count <= TICRATE / 2) color = V_REDMAP;
  else if (count == TICRATE) color = V_GREENMAP;

  // V_NOSCALESTART takes screen pixels, so the offsets from the corner are scaled by hand.
  V_DrawString(vid.width - vid.dupx * 24, vid.height - vid.dupy * 16, V_NOSCALESTART | V_YELLOWMAP, "FPS");
  V_DrawString(vid.width - vid.dupx * 40, vid.height - vid.dupy * 8, V_NOSCALESTART | color,
               va("%02d/%02u", count, static_cast<unsigned>(TICRATE)));
  lasttic = ontic;
}
