// Rain and snow: thousands of reduced objects that only fall and animate,
// and the weather effects of a tic (lightning, the rain loop, thunder).
//
// Drop placement and the rolls of weather that has no strikes use the
// unsynchronised generator: they change nothing the peers must agree on.
// Storm rolls use the synchronised one, so every peer flashes on the same tic.
#include "cvar.h"
#include "d_main.h"
#include "g_game.h"
#include "m_menu.h"
#include "m_random.h"
#include "p_blockmap.h"
#include "p_lights.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_weather.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_sky.h"
#include "r_state.h"
#include "s_sound.h"
#include "z_zone.h"

precipitation_t curWeather = PRECIP_NONE;
precipitation_t globalweather = PRECIP_NONE;

namespace {

precipmobj_t *AsDrop(thinker_t *thinker) { return reinterpret_cast<precipmobj_t *>(thinker); }

fixed_t WholeUnits(INT32 n) { return static_cast<fixed_t>(static_cast<UINT32>(n) << FRACBITS); }

// A sector's "death pit" specials: falling into it never ends on a floor.
bool IsPitSector(const sector_t *sec) {
  const INT32 section1 = sec->special & 15;
  return section1 == 6 || section1 == 7;
}

bool SkyCeiling(const sector_t *sec) { return sec->ceilingpic == skyflatnum; }

// Drops wanted in one blockmap cell at a given density setting.
void SpawnCellDrops(INT32 cell, INT32 density) {
  const fixed_t cornerx = FixedWrap(INT64{bmaporgx} + INT64{cell % bmapwidth} * 128 * FRACUNIT);
  const fixed_t cornery = FixedWrap(INT64{bmaporgy} + INT64{cell / bmapwidth} * 128 * FRACUNIT);
  for (INT32 j = 0; j < density; ++j) {
    // Eighths of a unit inside the 128-unit cell.
    const fixed_t x = FixedWrap(INT64{cornerx} + (M_RandomKey(1024) << (FRACBITS - 3)));
    const fixed_t y = FixedWrap(INT64{cornery} + (M_RandomKey(1024) << (FRACBITS - 3)));
    subsector_t *ss = R_IsPointInSubsector(x, y);
    if (!ss) return;  // outside the map: the rest of the cell is skipped
    const sector_t *sec = ss->sector;
    if (INT64{sec->floorheight} > INT64{sec->ceilingheight} - 32 * FRACUNIT) continue;

    if (curWeather == PRECIP_SNOW) {
      if (!(maptol & TOL_ZELKIN) && !SkyCeiling(sec)) continue;
      precipmobj_t *flake = P_SpawnPrecipMobj(x, y, sec->ceilingheight, MT_SNOWFLAKE);
      flake->thinker.function = P_SnowThinker;
      const INT32 look = M_Random();
      if (look < 64)
        P_SetPrecipMobjState(flake, S_SNOW3);
      else if (look < 144)
        P_SetPrecipMobjState(flake, S_SNOW2);
      flake->z = WholeUnits(M_RandomRange(flake->floorz >> FRACBITS, flake->ceilingz >> FRACBITS));
    } else {
      if (!SkyCeiling(sec)) continue;
      precipmobj_t *drop = P_SpawnPrecipMobj(x, y, sec->ceilingheight, MT_RAIN);
      drop->thinker.function = P_RainThinker;
      drop->z = WholeUnits(M_RandomRange(drop->floorz >> FRACBITS, drop->ceilingz >> FRACBITS));
    }
  }
}

bool SoundIsOn() { return !sound_disabled && !nosound; }

}  // namespace

INT32 P_PrecipitationVolume(const mobj_t *body) {
  if (SkyCeiling(body->subsector->sector)) return 255;
  fixed_t closest = 2048 * FRACUNIT;
  bool found = false;
  for (INT32 dx = -1024; dx <= 1024; dx += 64) {
    for (INT32 dy = -1024; dy <= 1024; dy += 64) {
      const fixed_t x = FixedWrap(INT64{body->x} + INT64{dx} * FRACUNIT);
      const fixed_t y = FixedWrap(INT64{body->y} + INT64{dy} * FRACUNIT);
      const subsector_t *ss = R_PointInSubsector(x, y);
      if (!ss || !SkyCeiling(ss->sector)) continue;
      const fixed_t d = S_CalculateSoundDistance(body->x, body->y, body->z, x, y, body->z);
      if (d < closest) {
        closest = d;
        found = true;
      }
    }
  }
  if (!found) return 0;
  const INT32 volume = 255 - (closest >> 18);
  return volume < 0 ? 0 : (volume > 255 ? 255 : volume);
}

precipmobj_t *P_SpawnPrecipMobj(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type) {
  const mobjinfo_t *info = &mobjinfo[type];
  auto *mobj = static_cast<precipmobj_t *>(Z_Calloc(sizeof(precipmobj_t), ZT_LEVEL, nullptr));
  mobj->x = x;
  mobj->y = y;
  mobj->flags = info->flags;

  const INT32 spawn = P_NonNullStateInTable(info->spawnstate) ? info->spawnstate : S_NULL;
  P_EnterStateRow(mobj, &states[spawn]);

  P_SetPrecipitationThingPosition(mobj);

  const sector_t *sec = mobj->subsector->sector;
  mobj->floorz = sec->floorheight;
  mobj->ceilingz = sec->ceilingheight;
  mobj->z = z;
  mobj->thinker.function = P_NullPrecipThinker;
  mobj->momz = info->speed;
  P_AddThinker(&mobj->thinker);

  CalculatePrecipFloor(mobj);

  if (mobj->floorz != sec->floorheight)
    mobj->precipflags |= PCF_FOF;
  else if (IsPitSector(sec) || sec->floorpic == skyflatnum)
    mobj->precipflags |= PCF_PIT;
  return mobj;
}

void CalculatePrecipFloor(precipmobj_t *mobj) {
  const sector_t *sec = mobj->subsector->sector;
  fixed_t floor = sec->floorheight;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS)) continue;
    if (!(rover->flags & (FOF_BLOCKOTHERS | FOF_SWIMMABLE))) continue;
    if (*rover->topheight > floor) floor = *rover->topheight;
  }
  mobj->floorz = floor;
}

void P_RecalcPrecipInSector(sector_t *sector) {
  if (!sector) return;
  sector->moved = true;
  for (precipsecnode_t *node = sector->touching_preciplist; node; node = node->sectornext)
    if (node->thing) CalculatePrecipFloor(node->thing);
}

void P_RemovePrecipMobj(precipmobj_t *mobj) {
  // Unlinking hands the drop's touching-sector list over for a relink;
  // nothing relinks a removed drop, so the list is freed here.
  P_UnsetPrecipThingPosition(mobj);
  if (precipsector_list) {
    P_DelPrecipSeclist(precipsector_list);
    precipsector_list = nullptr;
  }
  if (mobj->touching_sectorlist) {
    P_DelPrecipSeclist(mobj->touching_sectorlist);
    mobj->touching_sectorlist = nullptr;
  }
  P_RemoveThinker(&mobj->thinker);
}

boolean P_SetPrecipMobjState(precipmobj_t *mobj, statenum_t state) {
  // A state number outside the table ends the drop like S_NULL.
  if (!P_NonNullStateInTable(state)) {
    P_RemovePrecipMobj(mobj);
    return false;
  }
  P_EnterStateRow(mobj, &states[state]);
  return true;
}

void P_NullPrecipThinker(thinker_t *) {}

void P_SnowThinker(thinker_t *thinker) {
  precipmobj_t *mo = AsDrop(thinker);
  mo->z = FixedWrap(INT64{mo->z} + mo->momz);
  if (mo->z <= mo->floorz) mo->z = mo->ceilingz;
}

void P_RainThinker(thinker_t *thinker) {
  precipmobj_t *mo = AsDrop(thinker);
  if (mo->state != &states[S_RAIN1]) {
    // Splashing: run the splash frames, then go back to the top.
    if (mo->tics <= 0) return;
    if (--mo->tics != 0) return;
    if (!P_SetPrecipMobjState(mo, static_cast<statenum_t>(mo->state->nextstate))) return;
    if (mo->state == &states[S_RAINRETURN]) {
      mo->z = mo->ceilingz;
      P_SetPrecipMobjState(mo, S_RAIN1);
    }
    return;
  }

  mo->z = FixedWrap(INT64{mo->z} + mo->momz);
  if (mo->z > mo->floorz) return;
  if (mo->precipflags & PCF_PIT) {
    mo->z = mo->ceilingz;
    return;
  }
  mo->z = mo->floorz;
  P_SetPrecipMobjState(mo, S_SPLASH1);
}

void P_SpawnPrecipitation() {
  if (dedicated || !cv_precipdensity.value || curWeather == PRECIP_NONE) return;

  const INT32 cells = bmapwidth * bmapheight;
  for (INT32 i = 0; i < cells; ++i) SpawnCellDrops(i, cv_precipdensity.value);

  // Hidden weather still gets its drops: spawned as rain, then hidden.
  if (curWeather == PRECIP_BLANK || curWeather == PRECIP_STORM_NORAIN) {
    const precipitation_t wanted = curWeather;
    curWeather = PRECIP_RAIN;
    P_SwitchWeather(wanted);
  }
}

void P_PrecipitationEffects() {
  INT32 roll = 0x7FFF;  // odd tics: nothing can strike
  if (!(leveltime & 1)) {
    if (globalweather == PRECIP_STORM || globalweather == PRECIP_STORM_NORAIN)
      roll = P_RandomKey(8192);
    else
      roll = M_RandomKey(8192);
  }

  bool lightning = false, thunder = false, rain = false;
  switch (curWeather) {
    case PRECIP_STORM: lightning = thunder = rain = true; break;
    case PRECIP_STORM_NORAIN: lightning = thunder = true; break;
    case PRECIP_STORM_NOSTRIKES: thunder = rain = true; break;
    case PRECIP_RAIN: rain = true; break;
    default: return;
  }

  const bool strike = lightning && roll < 70;
  if (strike) {
    for (INT32 i = 0; i < numsectors; ++i)
      if (SkyCeiling(&sectors[i])) P_SpawnLightningFlash(&sectors[i]);
  }

  if (displayplayer < 0 || displayplayer >= MAXPLAYERS || !playeringame[displayplayer]) return;
  mobj_t *body = players[displayplayer].mo;
  if (!body || !body->subsector || !SoundIsOn()) return;
  const INT32 volume = P_PrecipitationVolume(body);

  if (rain && (leveltime == 0 || leveltime % 80 == 1)) S_StartSoundAtVolume(body, sfx_rainin, volume);

  if (!thunder) return;
  if (strike && volume > 0) {
    S_StartSoundAtVolume(body, static_cast<sfxenum_t>(sfx_litng1 + M_RandomKey(4)), volume);
  } else if (roll < 20) {
    S_StartSoundAtVolume(body, static_cast<sfxenum_t>(sfx_athun1 + M_RandomKey(2)), volume < 80 ? 80 : volume);
  }
}
