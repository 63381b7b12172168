// Start-up and shut-down of the OpenGL renderer, its settings and
// statistics command, fog, the palette tint and the screen wipes.
#include <string>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "hardware/hw_md2.h"
#include "hardware/hw_trick.h"
#include "i_driver.h"
#include "i_video.h"
#include "m_bytes.h"
#include "r_main.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Declared ahead because the settings below name these handlers before their bodies appear.
void CV_grFov_OnChange();
void CV_grFogDensity_OnChange();
void CV_grFiltermode_OnChange();
void CV_granisotropic_OnChange();

const CV_PossibleValue_t grmd2_cons_t[] = {{0, "Off"}, {1, "On"}, {2, "Old"}, {0, nullptr}};
// The field of view is held in fixed point, so its limits and every comparison with it are scaled
// by FRACUNIT.
const CV_PossibleValue_t grfov_cons_t[] = {{0, "MIN"}, {179 * FRACUNIT, "MAX"}, {0, nullptr}};
const CV_PossibleValue_t grfiltermode_cons_t[] = {{0, "Nearest"},        {1, "Bilinear"},       {2, "Trilinear"},
                                                  {3, "Linear_Nearest"}, {4, "Nearest_Linear"}, {5, "Nearest_Mipmap"},
                                                  {0, nullptr}};
// The top is the card's limit once a surface is open.
CV_PossibleValue_t granisotropicmode_cons_t[] = {{1, "MIN"}, {16, "MAX"}, {0, nullptr}};

}  // namespace

consvar_t cv_grmd2 = {"gr_md2", "Off", 0, grmd2_cons_t};
consvar_t cv_grrounddown = {"gr_rounddown", "Off", 0, CV_OnOff};
consvar_t cv_grfov = {"gr_fov", "90", CV_FLOAT | CV_CALL, grfov_cons_t, CV_grFov_OnChange, 90 * FRACUNIT};
consvar_t cv_grfogdensity = {"gr_fogdensity", "150", CV_CALL | CV_NOINIT, CV_Unsigned, CV_grFogDensity_OnChange,
                             150};
consvar_t cv_grfiltermode = {"gr_filtermode", "Nearest", CV_CALL, grfiltermode_cons_t, CV_grFiltermode_OnChange};
consvar_t cv_granisotropicmode = {"gr_anisotropicmode", "1", CV_CALL, granisotropicmode_cons_t,
                                  CV_granisotropic_OnChange, 1};
consvar_t cv_grclipwalls = {"gr_clipwalls", "Off", 0, CV_OnOff};
consvar_t cv_gralpha = {"gr_alpha", "160", 0, CV_Unsigned, nullptr, 160};
consvar_t cv_grbeta = {"gr_beta", "0", 0, CV_Unsigned};

// Stays -1 until HWR_Startup has looked the flat up.
INT32 gr_waterflat = -1;
float HWRWipeCounter = 1.0f;

namespace {

// Set at the end of the first HWR_Startup and not cleared again, so settings and the console
// command are registered once however often a surface is opened.
bool startupdone = false;
// Crossfade steps run since the end picture was taken; the start picture's
// opacity falls by 0.05 a step.
constexpr INT32 WIPE_STEPS = 20;
// Counting whole steps and deriving the opacity from them lets the fade end at exactly 0, which
// repeatedly subtracting 0.05 from a float would not ensure.
INT32 wipestep = 0;

// Holds the field of view at 90 in net and multiplayer games unless cv_debug is set. The test
// against 90 also ends the recursion when CV_Set runs this handler again.
void CV_grFov_OnChange() {
  if ((netgame || multiplayer) && !cv_debug && cv_grfov.value != 90 * FRACUNIT) CV_Set(&cv_grfov, "90");
}

// A change made while the driver function is absent is not sent from here; HWR_FoggingOn sends the
// current density again when it turns fog on.
void CV_grFogDensity_OnChange() {
  if (hwdriver.SetSpecialState) hwdriver.SetSpecialState(SPECIAL_FOGDENSITY, cv_grfogdensity.value);
}

void CV_grFiltermode_OnChange() {
  if (hwdriver.SetSpecialState) hwdriver.SetSpecialState(SPECIAL_TEXTUREFILTER, cv_grfiltermode.value);
}

void CV_granisotropic_OnChange() {
  if (hwdriver.SetSpecialState) hwdriver.SetSpecialState(SPECIAL_ANISOTROPY, cv_granisotropicmode.value);
}

// Rounds down: 1023 bytes show as 0.
std::string Kilobytes(size_t bytes) { return std::to_string(bytes >> 10); }

// The strings from Kilobytes are temporaries that live until the end of each full CONS_Printf
// statement, so their c_str() pointers are valid during the call.
void Command_GrStats_f() {
  Z_CheckHeap(9875);
  CONS_Printf("Patch info headers: %7s kb\n", Kilobytes(Z_TagUsage(ZT_PATCHINFO)).c_str());
  CONS_Printf("3D Texture cache  : %7s kb\n", Kilobytes(Z_TagUsage(ZT_HWTEXCACHE)).c_str());
  CONS_Printf("Plane polygon     : %7s kb\n", Kilobytes(Z_TagUsage(ZT_PLANEPOLY)).c_str());
}

}  // namespace

// Registers the settings that do not wait for a surface; "gr_clipwalls", "gr_alpha" and "gr_beta"
// are left to HWR_Startup.
void HWR_AddCommands() {
  for (consvar_t *v : {&cv_grmd2, &cv_grrounddown, &cv_grfov, &cv_grfogdensity, &cv_grfiltermode,
                       &cv_granisotropicmode, &cv_grcorrecttricks, &cv_grsolvetjoin})
    CV_RegisterVar(v);
}

void HWR_Startup() {
  if (!startupdone) {
    CONS_Printf("HWR_Startup()\n");
    CV_RegisterVar(&cv_grclipwalls);
    CV_RegisterVar(&cv_gralpha);
    CV_RegisterVar(&cv_grbeta);
    COM_AddCommand("gr_stats", Command_GrStats_f);
    HWR_InitTextureCache();
    gr_waterflat = W_CheckNumForName("FWATER1");
    // WATER0 stands in when FWATER1 is not among the loaded lumps.
    if (gr_waterflat == LUMPERROR) gr_waterflat = W_GetNumForName("WATER0");
    HWR_InitMD2();
  }
  // Outside the first-time block because the render mode may differ from one call to the next.
  if (rendermode == render_opengl) textureformat = patchformat = GLFMT_RGBA;
  startupdone = true;
}

void HWR_Shutdown() {
  CONS_Printf("HWR_Shutdown()\n");
  HWR_FreeExtraSubsectors();
  HWR_FreePolyPool();
  HWR_FreeTextureCache();
}

// Entry 1 is the "MAX" row, which is why this table is not const. A limit below 1 is raised to 1
// so that the range never ends under its minimum.
void HWR_SetAnisotropyLimit(INT32 maximum) { granisotropicmode_cons_t[1].value = maximum > 1 ? maximum : 1; }

// Reads six hex digits, the first ending up highest, so "FF8000" becomes 0xFF8000, red on top as
// the driver expects. Characters after the sixth are ignored. The driver must already be loaded.
void HWR_FoggingOn() {
  const char *text = cv_grfogcolor.string ? cv_grfogcolor.string : "";
  UINT32 color = 0;
  bool shortText = false;
  for (INT32 i = 0; i < 6; i++) {
    if (!text[i]) {
      shortText = true;
      break;
    }
    color = color << 4 | static_cast<UINT32>(M_HexDigitOrZero(text[i]));
  }
  // A text of fewer than six characters is dropped whole and gives black, not a colour made from
  // the digits read so far.
  if (shortText) color = 0;
  hwdriver.SetSpecialState(SPECIAL_FOGCOLOR, static_cast<INT32>(color));
  hwdriver.SetSpecialState(SPECIAL_FOGDENSITY, cv_grfogdensity.value);
  hwdriver.SetSpecialState(SPECIAL_FOG, 1);
}

void HWR_SetPaletteColor(INT32 palcolor) {
  if (hwdriver.SetSpecialState) hwdriver.SetSpecialState(SPECIAL_PALETTECOLOR, palcolor);
}

INT32 HWR_GetTextureUsed() { return hwdriver.GetTextureUsed ? hwdriver.GetTextureUsed() : 0; }

// ---- Screen wipes ----

void HWR_StartScreenWipe() { hwdriver.StartScreenWipe(); }

// Rewinds the fade, so every wipe must pass through here before its first HWR_DoScreenWipe.
void HWR_EndScreenWipe() {
  wipestep = 0;
  HWRWipeCounter = 1.0f;
  hwdriver.EndScreenWipe();
}

// Draws first and lowers the opacity afterwards: the first call after HWR_EndScreenWipe uses 1.0,
// the second 0.95 and the twenty-first 0. Further calls stay at 0, since wipestep stops at
// WIPE_STEPS.
void HWR_DoScreenWipe() {
  hwdriver.DoScreenWipe(HWRWipeCounter);
  if (wipestep < WIPE_STEPS) wipestep++;
  HWRWipeCounter = static_cast<float>(WIPE_STEPS - wipestep) / WIPE_STEPS;
}
