// The renderer's view state, its start-up, and the projection and light
// tables rebuilt whenever the view size changes.
#include "r_main.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "am_map.h"
#include "cvar.h"
#include "d_net.h"
#include "hardware/hw_main.h"
#include "i_video.h"
#include "r_draw.h"
#include "r_plane.h"
#include "r_internal.h"
#include "r_masked.h"
#include "r_things.h"
#include "r_sky.h"
#include "st_stuff.h"

fixed_t viewx = 0, viewy = 0, viewz = 0;
angle_t viewangle = 0, aimingangle = 0;
fixed_t viewsin = 0, viewcos = 0;
sector_t *viewsector = nullptr;
player_t *viewplayer = nullptr;
mobj_t *viewmobj = nullptr;
boolean viewsky = true;
INT32 sscount = 0;

INT32 viewwidth = 0, viewheight = 0, scaledviewwidth = 0;
INT32 centerx = 0, centery = 0;
fixed_t centerxfrac = 0, centeryfrac = 0;
fixed_t projection = 0, projectiony = 0;

INT32 viewangletox[FINEANGLES / 2];
angle_t xtoviewangle[MAXVIDWIDTH + 1];
angle_t clipangle = 0, doubleclipangle = 0;
fixed_t *yslope = nullptr;
fixed_t distscale[MAXVIDWIDTH];
INT16 screenheightarray[MAXVIDWIDTH];

lighttable_t *zlight[LIGHTLEVELS][MAXLIGHTZ];
lighttable_t *scalelight[LIGHTLEVELS][MAXLIGHTSCALE];

INT32 framecount = 0;
boolean setsizeneeded = false;
UINT8 portalrender = 0;

INT32 postimgtype = 0, postimgtype2 = 0;
INT32 postimgparam = 0, postimgparam2 = 0;

namespace {

// The slope table covers every row any pitch up to the software limit can
// bring into view: entry j stands for view row j - yslopeorigin measured
// from the table's middle, as the classic table of 4 x viewheight rows
// does, but reaching as far as the steepest shear needs.
std::vector<fixed_t> yslopetab;
INT32 yslopeorigin = 0;  // index of classic entry 0
INT32 maxshear = 0;      // the largest |dy| the pitch limit allows

void BuildLightTable(lighttable_t **row, INT32 steps, INT32 band, auto &&distance) {
  for (INT32 j = 0; j < steps; j++) {
    const INT32 level = std::clamp((62 - 2 * band) - distance(j) / 2, 0, NUMCOLORMAPS - 1);
    row[j] = colormaps + level * 256;
  }
}

void InitZLight() {
  for (INT32 i = 0; i < LIGHTLEVELS; i++)
    BuildLightTable(zlight[i], MAXLIGHTZ, i, [](INT32 j) {
      return FixedDiv(160 * FRACUNIT, (j + 1) << LIGHTZSHIFT) >> LIGHTSCALESHIFT;
    });
}

void InitScaleLight() {
  for (INT32 i = 0; i < LIGHTLEVELS; i++)
    BuildLightTable(scalelight[i], MAXLIGHTSCALE, i, [](INT32 j) { return j * vid.width / std::max(viewwidth, 1); });
}

// Screen column of each fine angle of the half circle in front, and back.
void InitTextureMapping() {
  const fixed_t focallength = FixedDiv(centerxfrac, finetangent[FINEANGLES / 4 + FINEANGLES / 8]);
  for (INT32 i = 0; i < FINEANGLES / 2; i++) {
    const fixed_t t = finetangent[i];
    INT32 x;
    if (t > 2 * FRACUNIT) {
      x = -1;
    } else if (t < -2 * FRACUNIT) {
      x = viewwidth + 1;
    } else {
      x = static_cast<INT32>((INT64{centerxfrac} - FixedMul(t, focallength) + FRACUNIT - 1) >> FRACBITS);
      x = std::clamp(x, -1, viewwidth + 1);
    }
    viewangletox[i] = x;
  }
  for (INT32 x = 0; x <= viewwidth; x++) {
    INT32 i = 0;
    while (viewangletox[i] > x) i++;
    xtoviewangle[x] = (static_cast<angle_t>(i) << ANGLETOFINESHIFT) - ANGLE_90;
  }
  for (INT32 &x : viewangletox) {
    if (x == -1) x = 0;
    else if (x == viewwidth + 1) x = viewwidth;
  }
  clipangle = xtoviewangle[0];
  doubleclipangle = clipangle * 2;
}

void InitSlopes() {
  // The shear at the pitch limit, as R_SetupFrame computes it.
  const INT32 limit = static_cast<INT32>((static_cast<angle_t>(SOFTWARE_AIMING_LIMIT) >> ANGLETOFINESHIFT) + 2048);
  maxshear = static_cast<INT32>((INT64{finetangent[limit & (FINETANGENT_SIZE - 1)]} * 160) >> FRACBITS) * viewwidth / 320;
  maxshear = std::abs(maxshear) + 1;
  const INT32 first = -maxshear;                            // classic index of the first entry
  const INT32 last = 4 * viewheight + maxshear;             // one past the last
  yslopetab.assign(static_cast<size_t>(last - first), 0);
  yslopeorigin = -first;
  for (INT32 j = first; j < last; j++) {
    const fixed_t dy = static_cast<fixed_t>((INT64{j - 2 * viewheight} << FRACBITS) + FRACUNIT / 2);
    yslopetab[static_cast<size_t>(j - first)] = FixedDiv(centerx << FRACBITS, static_cast<fixed_t>(FixedAbs(dy)));
  }
  yslope = yslopetab.data() + yslopeorigin + viewheight * 3 / 2;
}

}  // namespace

void R_SetSlopeShear(INT32 dy) {
  dy = std::clamp(dy, -maxshear + 1, maxshear - 1);
  yslope = yslopetab.data() + yslopeorigin + (viewheight * 3 / 2 - dy);
}

INT32 R_ClampShear(INT32 dy) { return std::clamp(dy, -maxshear + 1, maxshear - 1); }

void R_Init() {
  R_InitData();
  R_InitViewBorder();
  R_SetViewSize();
  R_InitPlanes();
  InitZLight();
  R_InitTranslationTables();
  R_InitDrawNodes();
  framecount = 0;
}

void R_SetViewSize() { setsizeneeded = true; }

void R_ExecuteSetViewSize() {
  setsizeneeded = false;
  if (rendermode == render_none) return;

  st_overlay = cv_showhud.value;
  scaledviewwidth = viewwidth = std::min(vid.width, MAXVIDWIDTH);
  viewheight = std::min(vid.height, MAXVIDHEIGHT);
  if (splitscreen) viewheight >>= 1;

  centerx = viewwidth / 2;
  centery = viewheight / 2;
  centerxfrac = centerx << FRACBITS;
  centeryfrac = centery << FRACBITS;
  projection = projectiony = centerxfrac;
  R_InitViewBuffer(viewwidth, viewheight);

  InitTextureMapping();
  if (rendermode == render_opengl) HWR_InitTextureMapping();

  for (INT32 x = 0; x < viewwidth; x++) screenheightarray[x] = static_cast<INT16>(viewheight);
  R_SetSkyScale();

  if (rendermode == render_soft) InitSlopes();

  for (INT32 x = 0; x < viewwidth; x++) {
    const fixed_t c = finecosine[xtoviewangle[x] >> ANGLETOFINESHIFT];
    distscale[x] = FixedDiv(FRACUNIT, static_cast<fixed_t>(FixedAbs(c)));
  }

  std::memset(scalelight, 0xFF, sizeof scalelight);
  if (colormaps) InitScaleLight();

  if (rendermode == render_opengl) HWR_SetViewSize();
  am_recalc = true;
}
