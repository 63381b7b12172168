// The per-tic effects of a player's powers: the end of invincibility,
// speed shoes and the extra-life jingle, air under water and in space with
// the drowning countdown, breathing bubbles, the pity shield, the shield
// orbs and the signs above heads.
#include <algorithm>

#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "i_video.h"
#include "m_random.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

// The air timer's marks, in tics left.
constexpr UINT16 DROWNING_MUSIC = 386;
// Lies 36 tics above DROWNING_MUSIC. GiveMusicBack restores the music below this mark and leaves
// it alone from here up.
constexpr UINT16 MUSIC_MAY_BE_DROWNING = 422;
// The index is the number shown, and the marks are 70 tics apart. The mark for 5 equals
// DROWNING_MUSIC, so that number appears on the tic the music changes.
constexpr UINT16 COUNTDOWN[] = {36, 106, 176, 246, 316, 386};  // the numbers 0 .. 5
// Warning sounds 175 tics apart, all before the countdown: the last comes 140 tics ahead of
// DROWNING_MUSIC.
constexpr UINT16 WARNINGS[] = {876, 701, 526};
constexpr INT32 DROWNING_CAUSE = 42;

// The drowning music plays while the timer is on its last stretch.
bool DrowningMusicOn(const player_t *player) {
  const UINT16 air = player->powers[pw_underwater];
  return air > 1 && air <= DROWNING_MUSIC;
}

// A map without a header counts as one where the super music may play.
bool NoSuperMusic() {
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  return header && (header->levelflags & LF_NOSSMUSIC);
}

// Where the display player looks from: the away-view object, the chase
// camera, or its body.
void DisplayViewer(fixed_t *x, fixed_t *y) {
  const player_t *viewer = &players[displayplayer];
  const mobj_t *eye = viewer->awayviewtics ? viewer->awayviewmobj : nullptr;
  if (!eye && !camera.chase) eye = viewer->mo;
  *x = eye ? eye->x : camera.x;
  *y = eye ? eye->y : camera.y;
}

void Sparkle(player_t *player) {
  mobj_t *mo = player->mo;
  fixed_t x = mo->x, y = mo->y;
  // The shift is worked out for one viewer only, so it is left out in splitscreen, where two views
  // share the same sparkle.
  if (!splitscreen && rendermode != render_soft) {
    // Moved toward the viewer so that the sparkle is drawn in front.
    fixed_t vx, vy;
    DisplayViewer(&vx, &vy);
    const angle_t toward = R_PointToAngle2(x, y, vx, vy);
    // One scaled unit toward the viewer. The sum is made in 64 bits and then wrapped, because a
    // fixed_t overflow would be undefined behaviour.
    x = FixedWrap(INT64{x} + P_ReturnThrustX(mo, toward, mo->scale));
    y = FixedWrap(INT64{y} + P_ReturnThrustY(mo, toward, mo->scale));
  }
  mobj_t *sparkle = P_SpawnMobj(x, y, mo->z, MT_IVSP);
  if (!sparkle) return;
  sparkle->destscale = mo->scale;
  P_SetScale(sparkle, mo->scale);
}

// The object's spawn state moved on by step, when the table has it.
void SetSpawnStatePlus(mobj_t *mo, INT32 step) {
  const INT32 state = mo->info->spawnstate + step;
  if (P_NonNullStateInTable(state)) P_SetMobjState(mo, static_cast<statenum_t>(state));
}

void CountdownNumber(player_t *player, INT32 number) {
  mobj_t *mo = player->mo;
  fixed_t z;
  if (mo->eflags & MFE_VERTICALFLIP)
    z = FixedWrap(INT64{mo->z} - FixedMul(8 * FRACUNIT - mobjinfo[MT_DROWNNUMBERS].height, mo->scale));
  else
    z = FixedWrap(INT64{mo->z} + mo->height + FixedMul(8 * FRACUNIT, mo->scale));
  mobj_t *shown = P_SpawnMobj(mo->x, mo->y, z, MT_DROWNNUMBERS);
  if (!shown) return;
  // Number 3 selects spawnstate + 3, so the states of the six numbers must follow one another in
  // the table.
  SetSpawnStatePlus(shown, number);
  P_SetTarget(&shown->target, mo);
  shown->threshold = 40;
  shown->destscale = mo->scale;
  P_SetScale(shown, mo->scale);
  S_StartSound(mo, sfx_dwnind);
}

// Matches the exact tic, so a number is spawned once as the timer passes: 176 gives 2, while 177
// and 175 give -1.
INT32 CountdownMark(UINT16 air) {
  for (INT32 n = 0; n < 6; n++)
    if (air == COUNTDOWN[n]) return n;
  return -1;
}

void MapMusicInNetGame(player_t *player) {
  if ((netgame || multiplayer) && P_IsLocalPlayer(player)) S_ChangeMusic(static_cast<UINT32>(mapmusic), true);
}

// The marker has to exist before the damage call, which receives it as both inflictor and source.
// If it cannot be spawned, the player still dies, only without the stated cause.
void Drown(player_t *player) {
  MapMusicInNetGame(player);
  mobj_t *mo = player->mo;
  mobj_t *marker = P_SpawnMobj(mo->x, mo->y, mo->z, MT_NULL);
  if (marker) marker->threshold = DROWNING_CAUSE;
  P_DamageMobj(mo, marker, marker, 10000);
  // The marker only names the cause for the obituary.
  if (marker && !P_MobjWasRemoved(marker)) P_RemoveMobj(marker);
}

// Only the low four bits of special are compared, so other bits may be set as well: 0x1C is
// airless too, since 0x1C & 0xF is 12.
bool AirlessSection(const sector_t *sec) { return (sec->special & 0xF) == 12; }

// Whether the body is still in airless space: its sector, or an airless
// 3D floor around its middle.
bool InSpace(const mobj_t *mo) {
  const sector_t *sec = mo->subsector->sector;
  if (AirlessSection(sec)) return true;
  // Only the lower half of the body is tested against 3D floors. With feet at 0 and height 48 the
  // middle is 24: an airless block from 20 to 100 counts, one from 30 to 100 does not.
  const INT64 middle = INT64{mo->z} + mo->height / 2;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    const sector_t *control = P_RoverControl(rover);
    if (!control || !AirlessSection(control)) continue;
    if (*rover->topheight >= mo->z && *rover->bottomheight <= middle) return true;
  }
  return false;
}

// An underwater timer of 0 passes too, which lets a player leaving space get the music back. At
// 422 or more the drowning music has not begun, so nothing is restarted.
void GiveMusicBack(player_t *player) {
  if (player->powers[pw_underwater] < MUSIC_MAY_BE_DROWNING) P_RestoreMusic(player);
}

// SH_FORCE is tested as a bit ahead of the switch, so it wins over the kind in the lower bits. No
// shield, or a kind without an orb, gives MT_NULL, and P_SpawnShieldOrb then does nothing.
mobjtype_t OrbType(INT32 shield) {
  if (shield & SH_FORCE) return MT_BLUEORB;
  switch (shield & SH_NOSTACK) {
    case SH_JUMP: return MT_WHITEORB;
    case SH_ATTRACT: return MT_YELLOWORB;
    case SH_ELEMENTAL: return MT_GREENORB;
    case SH_BOMB: return MT_BLACKORB;
    case SH_PITY: return MT_PITYORB;
    default: return MT_NULL;
  }
}

void Bubble(mobj_t *mo, fixed_t x, fixed_t y, fixed_t z, mobjtype_t type) {
  mobj_t *bubble = P_SpawnMobj(x, y, z, type);
  if (!bubble) return;
  bubble->threshold = 42;
  bubble->destscale = mo->scale;
  P_SetScale(bubble, mo->scale);
}

// Spawns two bubbles on opposite sides, one and a half radii out and two thirds up the body,
// measured from the top when flipped. The pair turns with the level time: at leveltime 10 the base
// angle is 2 * 45 = 90 degrees, putting the bubbles at 180 and 0.
void PropellerBubbles(player_t *player) {
  mobj_t *mo = player->mo;
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  const fixed_t third = FixedDiv(mo->height, 3 * FRACUNIT);
  const fixed_t z = flipped ? FixedWrap(INT64{mo->z} + mo->height - 2 * INT64{third}) : FixedWrap(INT64{mo->z} + 2 * INT64{third});
  const angle_t angle = static_cast<angle_t>(((leveltime % 45) % 8) * ANGLE_45);
  const fixed_t reach = FixedMul(mo->radius, 3 * FRACUNIT / 2);
  for (const angle_t side : {angle + ANGLE_90, angle - ANGLE_90}) {
    mobj_t *bubble = P_SpawnMobj(FixedWrap(INT64{mo->x} + P_ReturnThrustX(mo, side, reach)),
                                 FixedWrap(INT64{mo->y} + P_ReturnThrustY(mo, side, reach)), z, MT_SMALLBUBBLE);
    if (!bubble) continue;
    bubble->destscale = mo->scale;
    P_SetScale(bubble, mo->scale);
  }
}

}  // namespace

// A power of 1 is on its last tic, so the music returns just once. While the drowning music plays
// it has priority, and these endings leave it alone.
void P_CheckSneakerAndLivesTimer(player_t *player) {
  if (DrowningMusicOn(player)) return;
  if (player->powers[pw_extralife] == 1) P_RestoreMusic(player);
  if (player->powers[pw_sneakers] == 1) P_RestoreMusic(player);
}

void P_CheckInvincibilityTimer(player_t *player) {
  mobj_t *mo = player->mo;
  UINT16 *pw = player->powers;
  const bool retro = maptol & TOL_RETRO;
  if (pw[pw_invulnerability]) {
    // Retro maps cycle the body's colour every tic unless the player is super; otherwise a sparkle
    // appears every fifth tic.
    if (retro && !pw[pw_super])
      mo->color = static_cast<UINT8>(leveltime % MAXSKINCOLORS);
    else if (leveltime % 5 == 0)
      Sparkle(player);
  }
  // Requires both a movement key and real momentum, so neither pushing against a wall nor drifting
  // without input leaves sparks.
  if (pw[pw_super] && leveltime % TICRATE == 0 && (player->cmd.forwardmove || player->cmd.sidemove) &&
      (mo->momx || mo->momy))
    P_SpawnMobj(mo->x, mo->y, mo->z, MT_SUPERSPARK);

  // Everything below happens only on the last tic of invincibility.
  if (pw[pw_invulnerability] != 1) return;
  if (!pw[pw_super]) {
    if (retro) {
      const bool fireflower = pw[pw_shield] & SH_FIREFLOWER;
      // The colour cycling above has overwritten the body's colour, so it must be set back here.
      mo->color = fireflower ? 1 : player->skincolor;
      if (demorecording) G_GhostAddColor(fireflower ? 2 : 0);
    }
    P_SpawnShieldOrb(player);
  }
  // The current music stays if it is the drowning music, or if the player is super on a level that
  // allows the super music.
  if (DrowningMusicOn(player) || (pw[pw_super] && !NoSuperMusic())) return;
  P_RestoreMusic(player);
}

// The order matters: numbers and death are judged on the timers as they arrived, then timers that
// no longer apply are cleared, so the music and warnings below react only to air that is still
// running out.
void P_CheckUnderwaterAndSpaceTimer(player_t *player) {
  mobj_t *mo = player->mo;
  UINT16 *pw = player->powers;

  // CountdownMark gives -1 for no mark, so the larger result is the one to show: 176 under water
  // and 0 in space yield 2.
  const INT32 number = std::max(CountdownMark(pw[pw_underwater]), CountdownMark(pw[pw_spacetime]));
  if (number >= 0) CountdownNumber(player, number);

  // Death comes at 1 because 0 already means that the timer is off.
  if (pw[pw_underwater] == 1) {
    Drown(player);
  } else if (pw[pw_spacetime] == 1) {
    MapMusicInNetGame(player);
    P_DamageMobj(mo, nullptr, nullptr, 10000);
  }
  // The damage may have removed the body, and the checks below read its flags and sector.
  if (P_BodyGone(player)) return;
  mo = player->mo;

  if (!(mo->eflags & MFE_UNDERWATER) && pw[pw_underwater]) {
    GiveMusicBack(player);
    pw[pw_underwater] = 0;
  }
  if (pw[pw_spacetime] > 1 && !InSpace(mo)) {
    GiveMusicBack(player);
    pw[pw_spacetime] = 0;
  }

  if (P_IsLocalPlayer(player) && !player->bot) {
    // Only the console player switches the music, on the exact tic. The second splitscreen player
    // gets just the warning sounds below.
    if (pw[pw_underwater] == DROWNING_MUSIC && player == &players[consoleplayer]) {
      S_StopMusic();
      S_ChangeMusic(mus_drown, false);
    }
    for (const UINT16 mark : WARNINGS)
      if (pw[pw_underwater] == mark) S_StartSound(nullptr, sfx_wtrdng);
  }

  // A player who has finished the level stops running out of air. An underwater timer at exactly 1
  // is left as it is.
  if (player->exiting) {
    if (pw[pw_underwater] > 1) pw[pw_underwater] = 0;
    pw[pw_spacetime] = 0;
  }
}

void P_DoBubbleBreath(player_t *player) {
  mobj_t *mo = player->mo;
  if (!(mo->eflags & MFE_UNDERWATER) || P_ShieldKind(player) == SH_ELEMENTAL || player->spectator) return;
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  // Dividing by 1.25 puts the mouth at four fifths of the height: 38.4 units up a body of 48.
  const fixed_t mouth = FixedDiv(mo->height, 5 * FRACUNIT / 4);
  const fixed_t z = flipped ? FixedWrap(INT64{mo->z} + mo->height - mouth) : FixedWrap(INT64{mo->z} + mouth);
  // The second draw happens only if the first fails. P_Random is the game's shared sequence, so
  // adding or reordering draws changes the results that follow in net games and demos.
  if (!(P_Random() & 0xF))
    Bubble(mo, mo->x, mo->y, z, MT_SMALLBUBBLE);
  else if (P_Random() % 96 == 0)
    Bubble(mo, mo->x, mo->y, z, MT_MEDIUMBUBBLE);

  if (player->powers[pw_rultafly] && player->charability != CA_SWIM && (leveltime & 1)) PropellerBubbles(player);
}

void P_DoPityCheck(player_t *player) {
  if (player->spectator) return;
  if (gametype != GT_MATCH && gametype != GT_TEAMMATCH && gametype != GT_CTF) return;
  // Pity must reach 3. A player who already has a shield keeps the pity count until the shield is
  // gone.
  if (player->pity <= 2 || player->powers[pw_shield]) return;
  if (player->mo) S_StartSound(player->mo, static_cast<sfxenum_t>(mobjinfo[MT_PITYSHIELDICO].seesound));
  player->pity = 0;
  // Must be set before P_SpawnShieldOrb, which picks the orb from this power.
  player->powers[pw_shield] = SH_PITY;
  P_SpawnShieldOrb(player);
}

void P_SpawnShieldOrb(player_t *player) {
  mobj_t *body = player->mo;
  if (!body || P_MobjWasRemoved(body)) return;
  const mobjtype_t type = OrbType(player->powers[pw_shield]);
  if (type == MT_NULL) return;

  // An orb of the kind already shown gives way to the new one.
  P_ForEachMobj([&](mobj_t *mo) {
    // Only orbs of the same type that target this body are removed, so other players' orbs stay.
    if (mo->type == type && mo->target == body) P_RemoveMobj(mo);
  });

  mobj_t *orb = P_SpawnMobj(body->x, body->y, body->z, type);
  if (!orb) return;
  P_SetTarget(&orb->target, body);
  // The orb's info entry keeps its colour in painchance.
  orb->color = static_cast<UINT8>(orb->info->painchance);
  // Up to three overlays are layered on the orb, one for each of these info fields that holds a
  // real state. They target the orb rather than the body.
  for (const INT32 state : {orb->info->seestate, orb->info->meleestate, orb->info->missilestate}) {
    if (!P_NonNullStateInTable(state)) continue;
    mobj_t *overlay = P_SpawnMobj(orb->x, orb->y, orb->z, MT_OVERLAY);
    if (!overlay) continue;
    P_SetTarget(&overlay->target, orb);
    P_SetMobjState(overlay, static_cast<statenum_t>(state));
  }
}

void P_DoPlayerHeadSigns(player_t *player) {
  mobj_t *mo = player->mo;
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  if (G_TagGametype()) {
    // True when the player is none of the local viewpoints, so nobody has a tag sign hanging over
    // their own view.
    const bool seen = player != &players[consoleplayer] && player != &players[secondarydisplayplayer] &&
                      player != &players[displayplayer];
    if ((player->pflags & PF_TAGIT) && seen) {
      const fixed_t z = flipped ? FixedWrap(INT64{mo->z} - mobjinfo[MT_TAG].height) : FixedWrap(INT64{mo->z} + mo->height);
      mobj_t *sign = P_SpawnMobj(mo->x, mo->y, z, MT_TAG);
      if (sign && flipped) {
        sign->eflags |= MFE_VERTICALFLIP;
        sign->flags2 |= MF2_OBJECTFLIP;
      }
    }
  } else if (gametype == GT_CTF && (player->gotflag & (GF_REDFLAG | GF_BLUEFLAG))) {
    // Outside splitscreen the console player gets no sign for a flag they carry themselves.
    if (!splitscreen && player == &players[consoleplayer]) return;
    const mobjtype_t type = (player->gotflag & GF_REDFLAG) ? MT_GOTFLAG : MT_GOTFLAG2;
    // Uses the full standing height, so the sign does not sink when the body shrinks in a spin. A
    // 48 unit player at normal scale has it 64 units above the feet.
    const INT64 above = INT64{P_GetPlayerHeight(player)} + FixedMul(16 * FRACUNIT, mo->scale);
    const fixed_t z = flipped ? FixedWrap(INT64{mo->z} + mo->height - above - mobjinfo[type].height + mo->momz)
                              : FixedWrap(INT64{mo->z} + above + mo->momz);
    // The momentum is added so that the sign appears where the body is heading, not where it
    // stands.
    mobj_t *sign = P_SpawnMobj(FixedWrap(INT64{mo->x} + mo->momx), FixedWrap(INT64{mo->y} + mo->momy), z, type);
    if (sign && flipped) {
      sign->eflags |= MFE_VERTICALFLIP;
      sign->flags2 |= MF2_OBJECTFLIP;
    }
  }
}
