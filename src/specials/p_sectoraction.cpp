// Sector special actions: hurting, draining rings, conveyors, speed pads,
// executor triggers and the capsule; section 4 lives in its own files.
#include "p_sectoraction.h"

#include <algorithm>
#include <vector>

#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ticcmd.h"
#include "kdf_maincfg.h"
#include "m_random.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_inter.h"
#include "p_lineexec.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_sectoraction_internal.h"
#include "p_setup.h"
#include "p_specdetect.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"

using sectoraction::Section;

namespace {

// The shield kind, without the bit that stacks a fire flower on it.
INT32 ShieldKind(const player_t *p) { return p->powers[pw_shield] & SH_NOSTACK; }

// Sector damage has neither an inflictor nor a source, hence the two nulls.
void Damage(player_t *p, INT32 damage) { P_DamageMobj(p->mo, nullptr, nullptr, damage); }

// A shield is spent first and saves the rings; otherwise up to 10 rings go. Health is rings plus
// one and stops at 1, so this cannot kill: 5 rings is health 6, and max(6 - 10, 1) leaves 1. With
// no shield and no rings nothing happens, not even the pain state.
void LoseRingsUnscattered(player_t *p) {
  mobj_t *mo = p->mo;
  if (p->powers[pw_invulnerability] || p->powers[pw_flashing] || p->powers[pw_super] || p->exiting || p->bot) return;
  if (p->powers[pw_shield]) {
    P_RemoveShield(p);
    S_StartSound(mo, sfx_shldls);
  } else if (mo->health > 1) {
    S_StartSound(mo, (maptol & TOL_RETRO) ? sfx_retro8 : static_cast<sfxenum_t>(sfx_altow1 + P_RandomKey(4)));
    mo->health = std::max(mo->health - 10, 1);
    // The player keeps a copy of the body's health, and the two must change together.
    p->health = mo->health;
  } else {
    return;
  }
  P_DoPlayerPain(p, nullptr, nullptr);
  if (gametype == GT_CTF && (p->gotflag & (GF_REDFLAG | GF_BLUEFLAG))) P_PlayerFlagBurst(p, false);
}

void RunSection1(player_t *p, const sector_t *s, const sector_t *rover) {
  mobj_t *mo = p->mo;
  // Without a 3D floor or polyobject, floor hazards hurt only a player who
  // stands on the floor.
  const auto reached = [&] { return rover || P_IsObjectOnGround(mo); };
  switch (Section(s, 1)) {
    case 1:
      if (reached()) Damage(p, 1);
      break;
    case 2:
      if (reached() && (p->powers[pw_underwater] || (p->pflags & PF_ZELKINMODE)) && ShieldKind(p) != SH_ELEMENTAL)
        Damage(p, 1);
      break;
    case 3:
      if (reached() && ShieldKind(p) != SH_ELEMENTAL) Damage(p, 1);
      break;
    case 4:
      if (reached() && ShieldKind(p) != SH_ATTRACT) Damage(p, 1);
      break;
    case 6:
    case 7:
      if (reached()) Damage(p, 10000);
      break;
    // Unlike 6 and 7, this one does not wait for the player to land.
    case 8: Damage(p, 10000); break;
    case 9:
    case 10:
      // Takes one ring every 17 tics, about two a second at 35 tics a second, and stops at health
      // 1, so the drain alone never kills.
      if (leveltime % 17 == 0 && mo->health > 1) {
        mo->health--;
        p->health--;
        S_StartSound(mo, sfx_itemup);
      }
      break;
    case 11: LoseRingsUnscattered(p); break;
    case 12:
      // Only a zero timer is set, so staying in the sector does not restart a countdown that is
      // already running.
      if (ShieldKind(p) != SH_ELEMENTAL && !p->powers[pw_spacetime])
        p->powers[pw_spacetime] = static_cast<UINT16>(spacetimetics + 1);
      break;
    default: break;
  }
}

// Whether every player who must be there touches the sector.
bool AllPlayersTouching(const sector_t *s) {
  // Absent players, bots and players without a body are not waited for, nor in coop are those out
  // of lives. The sector found must be this very one, under either of the two section 2 values
  // that need everybody.
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *other = &players[i];
    if (!playeringame[i] || other->bot || !other->mo) continue;
    if (gametype == GT_COOP && other->lives <= 0) continue;
    if (P_PlayerTouchingSectorSpecial(other, 2, 3) != s && P_PlayerTouchingSectorSpecial(other, 2, 2) != s)
      return false;
  }
  return true;
}

// The capsule's mover lines: records that live as long as the program, so
// that a mover keeping its line never points into a finished call.
line_t *CapsuleLine(INT16 tag) {
  // Only tags 680 to 682 are valid, as the tag picks the record: 681 gives index 1. Each call
  // wipes the record before reuse.
  static line_t records[3];
  line_t *line = &records[tag - 680];
  *line = line_t{};
  line->tag = tag;
  return line;
}

void OpenCapsule(player_t *p, sector_t *s) {
  // A mover already at work in the sector blocks a second opening.
  if (s->floorthinker || s->ceilingthinker) return;
  // Killing a trap may remove others: take the list first.
  std::vector<mobj_t *> traps;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type != MT_PRISONTRAP) return;
    // The slot starts as null because P_SetTarget releases whatever reference it held before. The
    // counted reference keeps a trap readable even if killing an earlier one removes it, which the
    // check in the next loop depends on.
    traps.push_back(nullptr);
    P_SetTarget(&traps.back(), mo);
  });
  for (mobj_t *&trap : traps) {
    if (!P_MobjWasRemoved(trap)) P_KillMobj(trap, nullptr, p->mo);
    P_SetTarget(&trap, nullptr);
  }
  // With its special gone the sector cannot open the capsule again once the movers have finished.
  s->special = 0;
  EV_DoElevator(CapsuleLine(680), static_cast<elevator_e>(1), false);
  EV_DoFloor(CapsuleLine(681), static_cast<floor_e>(1));
  EV_DoCeiling(CapsuleLine(682), static_cast<ceiling_e>(3));
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) P_DoPlayerExit(&players[i]);
}

// Values 2 and 3 wait for all players and then fall through to the shared call. The emerald and
// mare conditions of 6 and 7 are not tested here: the sector goes along as caller, and
// P_LinedefExecute checks them for each trigger line.
void RunSection2(player_t *p, sector_t *s) {
  switch (Section(s, 2)) {
    case 2:
    case 3:
      if (!AllPlayersTouching(s)) return;
      [[fallthrough]];
    case 4:
    case 5:
    case 6:
    case 7:
      if (!p->bot) P_LinedefExecute(s->tag, p->mo, s);
      break;
    case 9:
      if (!p->bot) OpenCapsule(p, s);
      break;
    default: break;
  }
}

void SpeedPad(player_t *p, sector_t *s, sector_t *rover) {
  // The pad sets this timer to 11 when it fires, so it cannot fire again until the timer has run
  // down. A value above 16 does not block it.
  if (p->powers[pw_flashing] != 0 && p->powers[pw_flashing] <= 16) return;
  const INT32 linenum = P_FindSpecialLineFromTag(4, s->tag, -1);
  if (linenum < 0) return;
  const line_t *pad = &lines[linenum];
  mobj_t *mo = p->mo;
  const angle_t angle = R_PointToAngle2(pad->v1->x, pad->v1->y, pad->v2->x, pad->v2->y);
  const fixed_t speed = P_AproxDistance(pad->dx, pad->dy);
  mo->angle = angle;
  if (p == &players[consoleplayer]) localangle = angle;
  if (p == &players[secondarydisplayplayer]) localangle2 = angle;
  if (!(pad->flags & ML_EFFECT4)) {
    const sector_t *origin = rover ? rover : s;
    // The body must be unlinked before x and y change and linked again afterwards, or the position
    // lists would still file it under its old place.
    P_UnsetThingPosition(mo);
    mo->x = origin->soundorg.x;
    mo->y = origin->soundorg.y;
    P_SetThingPosition(mo);
  }
  P_InstaThrust(mo, angle, speed);
  if (Section(s, 3) == 6 && p->charability2 == CA2_SPINDASH) {
    p->pflags |= PF_SPINNING;
    P_SetPlayerMobjState(mo, S_PLAY_ATK1);
  }
  p->powers[pw_flashing] = 11;
  S_StartSound(mo, sfx_spdpad);
}

}  // namespace

// Walks the list in sector order and returns the first match; null means either no such object or
// a sector number out of range.
mobj_t *P_GetObjectTypeInSectorNum(mobjtype_t type, size_t s) {
  if (s >= static_cast<size_t>(numsectors)) return nullptr;
  for (mobj_t *mo = sectors[s].thinglist; mo; mo = mo->snext)
    if (mo->type == type) return mo;
  return nullptr;
}

// The sections run in a fixed order, and the body is checked again after the first two because
// their effects may take it away. section3 is read up front, so a capsule opening in section 2,
// which clears the special, does not alter the choice made here.
void P_ProcessSpecialSector(player_t *player, sector_t *sector, sector_t *roversector) {
  if (player->spectator || player->playerstate == PST_DEAD || !player->mo) return;
  const INT32 section3 = Section(sector, 3);
  if (section3 == 2 || section3 == 4) player->onconveyor = section3;
  RunSection1(player, sector, roversector);
  if (!player->mo) return;
  RunSection2(player, sector);
  if (!player->mo) return;
  if (section3 == 5 || section3 == 6) SpeedPad(player, sector, roversector);
  sectoraction::RunSection4(player, sector, roversector);
}
