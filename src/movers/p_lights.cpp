// Light thinkers. Each one owns its sector's lightthinker slot; the level
// it writes is the sector's signed 16-bit lightlevel.
#include "p_lights.h"

#include <algorithm>
#include <utility>

#include "m_random.h"
#include "p_specalloc.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_state.h"

namespace {

// Takes over the sector's light slot for a new record.
template <typename T>
T *NewLight(sector_t *sector, thinkfunc_t think) {
  P_RemoveLighting(sector);
  T *light = P_NewSpecialThinker<T>(think);
  light->sector = sector;
  sector->lightthinker = light;
  return light;
}

// The dark and bright levels of a pair of sectors, darker first.
std::pair<INT32, INT32> LevelRange(const sector_t *minsector, const sector_t *maxsector) {
  INT32 dark = minsector->lightlevel, bright = maxsector->lightlevel;
  if (dark > bright) std::swap(dark, bright);
  return {dark, bright};
}

// Moves a range apart by one level at each end, within 0..255.
void Widen(INT32 &dark, INT32 &bright) {
  if (dark > 0) dark--;
  if (bright <= 254) bright++;
}

// Counts a countdown one tic further. A countdown that started at or below
// zero wraps around after four billion tics instead of overflowing.
INT32 CountDown(INT32 counter) { return static_cast<INT32>(static_cast<UINT32>(counter) - 1u); }

// A time of zero or less would never count down to zero again and freeze
// the light: it lasts one tic.
INT32 AtLeastOneTic(INT32 time) { return std::max(time, 1); }

}  // namespace

void P_RemoveLighting(sector_t *sector) {
  if (!sector->lightthinker) return;
  P_RemoveThinker(static_cast<thinker_t *>(sector->lightthinker));
  sector->lightthinker = nullptr;
}

// ---- Fire flicker: drops a random 0-48 below the bright level now and then.

fireflicker_t *P_SpawnAdjustableFireFlicker(sector_t *minsector, sector_t *maxsector, INT32 length) {
  auto *flick = NewLight<fireflicker_t>(maxsector, T_FireFlicker);
  auto [dark, bright] = LevelRange(minsector, maxsector);
  if (dark == bright) Widen(dark, bright);
  flick->darklevel = dark;
  flick->brightlevel = bright;
  flick->counter = flick->period = length / 4;
  // A counter of 0 only comes back to 0 when it wraps: such a short line
  // gives a steady light, which its maps expect.
  if (flick->period == 0) flick->period = 1;
  return flick;
}

void T_FireFlicker(thinker_t *thinker) {
  auto *flick = reinterpret_cast<fireflicker_t *>(thinker);
  flick->counter = CountDown(flick->counter);
  if (flick->counter != 0) return;
  const INT32 amount = (P_Random() & 3) * 16;
  sector_t *sector = flick->sector;
  if (sector->lightlevel - amount < flick->darklevel)
    sector->lightlevel = static_cast<INT16>(flick->darklevel);
  else
    sector->lightlevel = static_cast<INT16>(flick->brightlevel - amount);
  flick->counter = flick->period;
}

// ---- Lightning: full light at once, back down by 4 a tic.

void P_SpawnLightningFlash(sector_t *sector) {
  INT32 restore = sector->lightlevel;
  // A flash that strikes during another fades back to the level before the
  // first, not to the first flash's brightness.
  if (auto *th = static_cast<thinker_t *>(sector->lightthinker); th && th->function == T_LightningFlash)
    restore = reinterpret_cast<lightningflash_t *>(th)->restorelevel;
  auto *flash = NewLight<lightningflash_t>(sector, T_LightningFlash);
  flash->flashlevel = 255;
  flash->restorelevel = restore;
  sector->lightlevel = 255;
}

void T_LightningFlash(thinker_t *thinker) {
  auto *flash = reinterpret_cast<lightningflash_t *>(thinker);
  sector_t *sector = flash->sector;
  sector->lightlevel = static_cast<INT16>(sector->lightlevel - 4);
  if (sector->lightlevel > flash->restorelevel) return;
  sector->lightlevel = static_cast<INT16>(flash->restorelevel);
  P_RemoveLighting(sector);
}

// ---- Strobe: dark for darktime tics, bright for brighttime tics.

strobeflash_t *P_SpawnAdjustableStrobeFlash(sector_t *minsector, sector_t *maxsector, INT32 darktime,
                                            INT32 brighttime, boolean inFTR) {
  auto *strobe = NewLight<strobeflash_t>(maxsector, T_StrobeFlash);
  auto [dark, bright] = LevelRange(minsector, maxsector);
  if (dark == bright) dark = 0;
  strobe->darklevel = dark;
  strobe->brightlevel = bright;
  strobe->darktime = darktime;
  strobe->brighttime = brighttime;
  strobe->counter = inFTR ? 1 : (P_Random() & 7) + 1;
  return strobe;
}

void T_StrobeFlash(thinker_t *thinker) {
  auto *strobe = reinterpret_cast<strobeflash_t *>(thinker);
  strobe->counter = CountDown(strobe->counter);
  if (strobe->counter != 0) return;
  sector_t *sector = strobe->sector;
  if (sector->lightlevel == strobe->darklevel) {
    sector->lightlevel = static_cast<INT16>(strobe->brightlevel);
    strobe->counter = AtLeastOneTic(strobe->brighttime);
  } else {
    sector->lightlevel = static_cast<INT16>(strobe->darklevel);
    strobe->counter = AtLeastOneTic(strobe->darktime);
  }
}

// ---- Glow: up and down between the two levels by step a tic.

glow_t *P_SpawnAdjustableGlowingLight(sector_t *minsector, sector_t *maxsector, INT32 length) {
  auto *glow = NewLight<glow_t>(maxsector, T_Glow);
  auto [dark, bright] = LevelRange(minsector, maxsector);
  INT32 step = std::min(length / 4, (bright - dark) / 2);
  while (step <= 0) {
    Widen(dark, bright);
    step = (bright - dark) / 2;
  }
  glow->darklevel = dark;
  glow->brightlevel = bright;
  glow->direction = 1;
  glow->step = step;
  return glow;
}

void T_Glow(thinker_t *thinker) {
  auto *glow = reinterpret_cast<glow_t *>(thinker);
  sector_t *sector = glow->sector;
  const INT16 step = static_cast<INT16>(glow->step);
  // The level turns one step before it would pass a limit.
  if (glow->direction == -1) {
    sector->lightlevel = static_cast<INT16>(sector->lightlevel - step);
    if (sector->lightlevel <= glow->darklevel) {
      sector->lightlevel = static_cast<INT16>(sector->lightlevel + step);
      glow->direction = 1;
    }
  } else if (glow->direction == 1) {
    sector->lightlevel = static_cast<INT16>(sector->lightlevel + step);
    if (sector->lightlevel >= glow->brightlevel) {
      sector->lightlevel = static_cast<INT16>(sector->lightlevel - step);
      glow->direction = -1;
    }
  }
}

// ---- Fade: toward one level, then done.

void P_FadeLight(INT16 tag, INT32 destvalue, INT32 speed) {
  for (INT32 s = P_FindSectorFromTag(tag, -1); s >= 0; s = P_FindSectorFromTag(tag, s)) {
    auto *fade = NewLight<lightfade_t>(&sectors[s], T_LightFade);
    fade->destlevel = destvalue;
    fade->step = speed;
  }
}

void T_LightFade(thinker_t *thinker) {
  auto *fade = reinterpret_cast<lightfade_t *>(thinker);
  sector_t *sector = fade->sector;
  const INT64 level = sector->lightlevel, dest = fade->destlevel, step = fade->step;
  if (level < dest && level + step < dest) {
    sector->lightlevel = static_cast<INT16>(level + step);
  } else if (level > dest && dest < level - step) {
    sector->lightlevel = static_cast<INT16>(level - step);
  } else {
    sector->lightlevel = static_cast<INT16>(dest);
    P_RemoveLighting(sector);
  }
}
