// The sector as the eye sees it: fake-height substitution (water surfaces
// and fake floors) and the light list that 3D floors cast.
#include <cstring>

#include "d_player.h"
#include "g_game.h"
#include "d_net.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "r_bsp.h"
#include "r_main.h"
#include "r_sky.h"
#include "r_state.h"
#include "z_zone.h"

namespace {

// Works out how a sector looks from the viewer's position and how light falls through its 3D
// floors. R_FakeFlat returns either the sector itself or the caller's scratch copy, with heights,
// flats, light and colour map replaced from the control sector according to whether the eye is
// below, between or above the control heights. R_Prep3DFloors builds a light list ordered from the
// top down, and R_GetPlaneLight looks up the entry for a height in it, so the list has to be built
// first. Entries point at light levels instead of copying them.
extracolormap_t *ExtraColormap(INT32 n) {
  return (n >= 0 && static_cast<size_t>(n) < num_extra_colormaps) ? &extra_colormaps[n] : nullptr;
}

// Any value other than -1 is used as an index unchecked, so it must be a valid sector number.
INT32 LightOf(INT32 from, INT32 own) { return from != -1 ? sectors[from].lightlevel : own; }

// The subsector the fake-height view is judged from: the chase camera in
// use, else the view player's body; null when there is neither.
const subsector_t *ViewerSubsector() {
  if (!viewplayer) return nullptr;
  if (splitscreen && viewplayer == &players[secondarydisplayplayer] && camera2.chase) return camera2.subsector;
  if (camera.chase && viewplayer == &players[displayplayer]) return camera.subsector;
  // A removed body counts as none, so its subsector is not read.
  return (viewplayer->mo && !P_MobjWasRemoved(viewplayer->mo)) ? viewplayer->mo->subsector : nullptr;
}

void CopyFloorLook(sector_t *to, const sector_t *from) {
  to->floorpic = from->floorpic;
  to->floorxoffs = from->floorxoffs;
  to->flooryoffs = from->flooryoffs;
  to->floorangle = from->floorangle;
}

void CopyCeilingLook(sector_t *to, const sector_t *from) {
  to->ceilingpic = from->ceilingpic;
  to->ceilingxoffs = from->ceilingxoffs;
  to->ceilingyoffs = from->ceilingyoffs;
  to->ceilingangle = from->ceilingangle;
}

// The ceiling look of a sector shown as its floor look, and the reverse.
void FloorFromCeiling(sector_t *to, const sector_t *from) {
  to->floorpic = from->ceilingpic;
  to->floorxoffs = from->ceilingxoffs;
  to->flooryoffs = from->ceilingyoffs;
  to->floorangle = from->ceilingangle;
}

// Reads the floor look from the sector being changed, so that look must be in place before the
// call.
void CeilingFromFloor(sector_t *to) {
  to->ceilingpic = to->floorpic;
  to->ceilingxoffs = to->floorxoffs;
  to->ceilingyoffs = to->flooryoffs;
  to->ceilingangle = to->floorangle;
}

// Either pointer may be null; R_AddLine passes null for back sectors, whose plane lights it
// doesn't need.
void TakeControlLight(sector_t *copy, const sector_t *s, INT32 *floorlight, INT32 *ceilinglight) {
  copy->lightlevel = s->lightlevel;
  if (floorlight) *floorlight = LightOf(s->floorlightfrom, s->lightlevel);
  if (ceilinglight) *ceilinglight = LightOf(s->ceilinglightfrom, s->lightlevel);
}

// R_Prep3DFloors uses this test both to count and to pick surfaces. The two must agree, or the
// list would be sized for other floors than those put in it.
bool CastsShadow(const ffloor_t *rover) {
  return (rover->flags & FOF_EXISTS) && (!(rover->flags & FOF_NOSHADE) || (rover->flags & (FOF_CUTLEVEL | FOF_CUTSPRITES)));
}

}  // namespace

sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, INT32 *floorlightlevel, INT32 *ceilinglightlevel,
                     boolean back) {
  // Written first so that each return below leaves valid levels; the branches for a replaced view
  // overwrite them.
  if (floorlightlevel) *floorlightlevel = LightOf(sec->floorlightfrom, sec->lightlevel);
  if (ceilinglightlevel) *ceilinglightlevel = LightOf(sec->ceilinglightfrom, sec->lightlevel);

  // A sector with a colour map of its own is returned as it is, even when it also names a control
  // sector.
  if (sec->colormapnum != -1) {
    sec->extracolormap = ExtraColormap(sec->colormapnum);
    return sec;
  }
  if (sec->fakeheightsec == -1 || sec->fakeheightsec < 0 || sec->fakeheightsec >= numsectors) {
    sec->extracolormap = nullptr;
    return sec;
  }

  const sector_t *s = &sectors[sec->fakeheightsec];
  const subsector_t *viewersub = ViewerSubsector();
  if (!viewersub) return sec;
  const sector_t *viewersec = viewersub->sector;
  const INT32 heightsec = viewersec->fakeheightsec;
  const sector_t *h = (heightsec >= 0 && heightsec < numsectors) ? &sectors[heightsec] : nullptr;
  // h belongs to the sector the viewer is in, s to the sector being drawn. The two can differ, for
  // example when looking from one pool into another.
  const bool underwater = h && viewz <= h->floorheight;

  // The result lives in the caller's scratch sector and lasts only until that is filled again.
  // From here on sec itself is not changed.
  std::memcpy(static_cast<void *>(tempsec), sec, sizeof(sector_t));
  tempsec->floorheight = s->floorheight;
  tempsec->ceilingheight = s->ceilingheight;
  INT32 colormapnum = s->colormapnum;

  // Below the surface the real floor stays, and the ceiling sits one fixed-point step under the
  // control floor.
  if (underwater) {
    tempsec->floorheight = sec->floorheight;
    tempsec->ceilingheight = s->floorheight - 1;
  }

  if ((underwater && !back) || viewz <= s->floorheight) {
    CopyFloorLook(tempsec, s);
    if (underwater) {
      // With a sky ceiling in the control sector the floor is raised one step above the ceiling,
      // and both show the control floor's flat.
      if (s->ceilingpic == skyflatnum) {
        tempsec->floorheight = tempsec->ceilingheight + 1;
        CeilingFromFloor(tempsec);
      } else {
        CopyCeilingLook(tempsec, s);
      }
      colormapnum = s->colormapbelow;
    }
    TakeControlLight(tempsec, s, floorlightlevel, ceilinglightlevel);
  } else if (h && viewz >= h->ceilingheight && s->ceilingheight < sec->ceilingheight) {
    // Seen from above the control ceiling, that ceiling becomes the floor. With the control
    // ceiling at 128 and the real one at 256, the floor lies one fixed-point step above 128. The
    // ceiling returns to 256 unless the control floor is sky, in which case it stays at 128.
    tempsec->ceilingheight = s->ceilingheight;
    tempsec->floorheight = s->ceilingheight + 1;
    FloorFromCeiling(tempsec, s);
    CopyCeilingLook(tempsec, s);
    colormapnum = s->colormapabove;
    if (s->floorpic != skyflatnum) {
      tempsec->ceilingheight = sec->ceilingheight;
      CopyFloorLook(tempsec, s);
    }
    TakeControlLight(tempsec, s, floorlightlevel, ceilinglightlevel);
  }

  tempsec->extracolormap = ExtraColormap(colormapnum);
  return tempsec;
}

void R_Prep3DFloors(sector_t *sector) {
  // One entry for the sector's own light, then one per shadow, or two where the shadow also ends
  // at the floor's bottom.
  INT32 count = 1;
  for (ffloor_t *rover = sector->ffloors; rover; rover = rover->next) {
    if (!CastsShadow(rover)) continue;
    count += (rover->flags & FOF_DOUBLESHADOW) ? 2 : 1;
  }

  // A list of the same length is reused, so that moving 3D floors do not
  // allocate every frame.
  if (sector->lightcount == count && sector->lightlist) {
    std::memset(sector->lightlist, 0, sizeof(lightentry_t) * static_cast<size_t>(count));
  } else {
    if (sector->lightlist) Z_Free(sector->lightlist);
    sector->lightlist = static_cast<lightentry_t *>(
        Z_Calloc(sizeof(lightentry_t) * static_cast<size_t>(count), ZT_LEVEL, nullptr));
    sector->lightcount = count;
  }

  lightentry_t *list = sector->lightlist;
  list[0].height = sector->ceilingheight + 1;
  list[0].lightlevel = &sector->lightlevel;
  list[0].extracolormap = sector->extracolormap;
  list[0].flags = 0;
  list[0].source = nullptr;

  // Index 0 is the sector's own light, which a bottom surface falls back to if its top has stored
  // no index.
  for (ffloor_t *rover = sector->ffloors; rover; rover = rover->next) rover->lightindex = 0;

  // Each round takes the highest surface strictly below the last one, so surfaces at equal height
  // share one entry. Tops at 128, 64 and 64 reserve four entries but fill three; the next round
  // finds nothing and lightcount is cut to 3.
  fixed_t limit = 0x7FFFFFFF;
  for (INT32 i = 1; i < count; i++) {
    ffloor_t *best = nullptr;
    fixed_t bestheight = INT32_MIN;
    for (ffloor_t *rover = sector->ffloors; rover; rover = rover->next) {
      if (!CastsShadow(rover)) continue;
      const fixed_t top = *rover->topheight;
      if (top < limit && (!best || top > bestheight)) best = rover, bestheight = top;
      if (rover->flags & FOF_DOUBLESHADOW) {
        const fixed_t bottom = *rover->bottomheight;
        if (bottom < limit && (!best || bottom > bestheight)) best = rover, bestheight = bottom;
      }
    }
    if (!best) {
      sector->lightcount = i;
      return;
    }

    lightentry_t &e = list[i];
    e.height = bestheight;
    e.source = best;
    e.flags = best->flags;
    sector_t *control = (best->controlsec >= 0 && best->controlsec < numsectors) ? &sectors[best->controlsec] : nullptr;
    extracolormap_t *controlmap = control ? ExtraColormap(control->colormapnum) : nullptr;
    if (control) control->extracolormap = controlmap;

    // Such a floor is listed only because it cuts, so the light from above passes through it
    // unchanged.
    if (best->flags & FOF_NOSHADE) {
      e.lightlevel = list[i - 1].lightlevel;
      e.extracolormap = list[i - 1].extracolormap;
    } else if (best->flags & FOF_COLORMAPONLY) {
      e.lightlevel = list[i - 1].lightlevel;
      e.extracolormap = controlmap;
    } else {
      e.lightlevel = best->toplight;
      e.extracolormap = controlmap;
    }
    // The shadow ends at the bottom. If the top is entry 2, it stores index 1, and the bottom
    // entry later takes the light and map of entry 1 again. This relies on the top coming first in
    // the descending order.
    if (best->flags & FOF_DOUBLESHADOW) {
      if (bestheight == *best->bottomheight) {
        e.lightlevel = list[best->lightindex].lightlevel;
        e.extracolormap = list[best->lightindex].extracolormap;
      } else {
        best->lightindex = i - 1;
      }
    }
    limit = bestheight;
  }
}

// Returns an index, or -1 for an empty list, which ListLight rules out beforehand. At exactly an
// entry's height the side decides: with heights 129, 64 and 32, a plane at 64 gets entry 0 from
// above and entry 1 as an underside.
INT32 R_GetPlaneLight(sector_t *sector, fixed_t planeheight, boolean underside) {
  if (sector->lightcount < 2) return sector->lightcount - 1;
  for (INT32 i = 0; i + 1 < sector->lightcount; i++) {
    const fixed_t below = sector->lightlist[i + 1].height;
    if (underside ? planeheight > below : planeheight >= below) return i;
  }
  return sector->lightcount - 1;
}
