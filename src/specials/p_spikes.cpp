// Spikes and stompers.
#include "p_spikes.h"

#include "d_player.h"
#include "info.h"
#include "p_floor.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_precip.h"
#include "p_specsearch.h"
#include "p_specalloc.h"
#include "p_specsetup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// Whether the spike planes of ref hurt the body now. A body moving away
// from a spike plane (up from a floor, down from a reversed ceiling) is not
// hurt by that sector at all this tic.
bool Spiked(const mobj_t *mo, const sector_t *ref, bool control) {
  const bool reversed = mo->eflags & MFE_VERTICALFLIP;
  const bool floor = ref->specialflags & SECSPEC_FLOOR, ceiling = ref->specialflags & SECSPEC_CEILING;
  if (floor && !reversed && mo->momz > 0) return false;
  if (ceiling && reversed && mo->momz < 0) return false;
  // A spike 3D floor hurts from its top (the control ceiling) and its
  // bottom (the control floor); a sector from its own floor and ceiling.
  const fixed_t floorplane = control ? ref->ceilingheight : ref->floorheight;
  const fixed_t ceilingplane = control ? ref->floorheight : ref->ceilingheight;
  return (floor && mo->z == floorplane) || (ceiling && INT64{mo->z} + mo->height == ceilingplane);
}

}  // namespace

void P_AddSpikeThinker(sector_t *sec, INT32 referrer) {
  auto *spikes = P_NewSpecialThinker<levelspecial_t>(T_SpikeSector);
  spikes->sector = sec;
  spikes->vars[0] = referrer;
}

void T_SpikeSector(thinker_t *thinker) {
  auto *spikes = reinterpret_cast<levelspecial_t *>(thinker);
  sector_t *sec = spikes->sector;
  if (spikes->vars[0] < 0 || spikes->vars[0] >= numsectors) return;
  const sector_t *ref = &sectors[spikes->vars[0]];
  for (msecnode_t *node = sec->touching_thinglist; node; node = node->sectornext) {
    mobj_t *mo = node->thing;
    if (!mo || !mo->player) continue;
    if (!Spiked(mo, ref, ref != sec)) continue;
    // The marker names the spikes as the cause; nothing else needs it
    // once the hit is settled.
    mobj_t *marker = P_SpawnMobj(mo->x, mo->y, mo->z, MT_NULL);
    if (marker) marker->threshold = MARKER_SPIKES;
    P_DamageMobj(mo, marker, marker, 1);
    if (marker && !P_MobjWasRemoved(marker)) P_RemoveMobj(marker);
    return;
  }
}

// ---- Stompers

namespace {

// How near (horizontally) a player must come before a stomper falls.
constexpr fixed_t STOMPREACH = 96 * FRACUNIT;
// Tics a stomper rests at the bottom.
constexpr INT32 STOMPREST = 35;
constexpr fixed_t RISESPEED = 2 * FRACUNIT, FALLSPEED = 10 * FRACUNIT;

bool PlayerNear(const sector_t *control, fixed_t x, fixed_t y) {
  bool near = false;
  P_ForEachMobj([&](const mobj_t *mo) {
    if (mo->type != MT_PLAYER || mo->health <= 0 || mo->z > control->ceilingheight) return true;
    near = P_AproxDistance(FixedWrap(INT64{x} - mo->x), FixedWrap(INT64{y} - mo->y)) <= STOMPREACH;
    return !near;
  });
  return near;
}

bool Moved(result_e r) { return r == MOVE_OK || r == MOVE_PASTDEST; }

// The landing sound: the front side's x offset names it with ML_EFFECT4.
sfxenum_t LandingSound(const line_t *line, const side_t *front) {
  if (!(line->flags & ML_EFFECT4) || !front) return sfx_stomper;
  const INT32 n = front->textureoffset >> FRACBITS;
  return S_ValidSound(n) ? static_cast<sfxenum_t>(n) : sfx_None;
}

}  // namespace

void T_StomperSector(thinker_t *thinker) {
  auto *stomp = reinterpret_cast<levelspecial_t *>(thinker);
  line_t *line = stomp->sourceline;
  sector_t *control = stomp->sector;
  INT32 *vars = stomp->vars;
  side_t *front = line->sidenum[0] != NO_SIDEDEF ? &sides[line->sidenum[0]] : nullptr;
  auto face = [front](bool falling) {
    if (front) front->midtexture = falling ? front->toptexture : front->bottomtexture;
  };

  // The rest after landing counts down to zero and stays there.
  if (vars[3] > 0) vars[3]--;
  if (vars[3] > 0) {
    face(false);
    return;
  }
  const INT32 s = P_FindSectorFromTag(static_cast<INT16>(vars[0]), -1);
  if (s < 0) return;
  sector_t *watched = &sectors[s];
  const fixed_t x = watched->soundorg.x, y = watched->soundorg.y;
  const bool custom = line->flags & ML_EFFECT5;
  fixed_t speed = 0;

  if (vars[2] > 0) {
    face(false);
    speed = custom ? line->dx / 8 : RISESPEED;
    const result_e floor = T_MovePlane(control, speed, vars[4], false, 0, 1);
    if (Moved(floor)) T_MovePlane(control, speed, vars[5], false, 1, 1);
    if (floor == MOVE_PASTDEST) vars[2] = 0;
  } else if (vars[2] == 0) {
    if (PlayerNear(control, x, y)) vars[2] = -1;
    control->floorspeed = control->ceilingspeed = 0;
  } else {
    face(true);
    speed = custom ? line->dy / 8 : FALLSPEED;
    const fixed_t height = FixedWrap(INT64{control->ceilingheight} - control->floorheight);
    const result_e floor =
        T_MovePlane(control, speed, P_FloorzAtPos(x, y, control->floorheight, height), false, 0, -1);
    if (Moved(floor)) {
      const fixed_t h = FixedWrap(INT64{control->ceilingheight} - control->floorheight);
      const fixed_t shorter = FixedWrap(INT64{h} - speed);
      const fixed_t dest = FixedWrap(INT64{P_FloorzAtPos(x, y, control->floorheight, shorter)} + h - speed / 2);
      T_MovePlane(control, speed, dest, false, 1, -1);
    }
    if (floor == MOVE_PASTDEST) {
      const sfxenum_t sound = LandingSound(line, front);
      if (sound != sfx_None) S_StartSound(&watched->soundorg, sound);
      vars[2] = 1;
      vars[3] = STOMPREST;
    }
  }
  if (vars[2] != 0) {
    control->ceilingspeed = BLOCKMOVESPEED;
    control->floorspeed = FixedWrap(INT64{speed} * vars[2]);
  }
  P_RecalcPrecipInSector(watched);
}
