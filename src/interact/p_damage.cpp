// P_DamageMobj: whether a hit counts, what it costs and what follows, in a
// fixed order, and the pain reaction and shield hits it uses.
#include <algorithm>
#include <optional>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "g_metal.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_cheat.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_geometry.h"
#include "r_things.h"
#include "s_sound.h"
#include "sounds.h"
#include "p_enemy.h"

namespace {

// ShouldDamage answers.
constexpr UINT8 FORCE_HIT = 1, REFUSE_HIT = 2;

// Pop-up speeds of the pain reaction: 69/10 units per tic, and 10511/2600
// under water, both as the truncated 16.16 quotient.
constexpr fixed_t PAIN_POP_UP = 452198;
constexpr fixed_t PAIN_POP_UP_WATER = 264941;

fixed_t ScaleOf(const mobj_t *mo) { return mo ? mo->scale : FRACUNIT; }

// The knock-back speed by the inflictor's flags; protectedhit picks the
// second column (an invulnerable or blinking player).
fixed_t KnockbackSpeed(const mobj_t *inflictor, const mobj_t *source, const mobj_t *body,
                       bool protectedhit) {
  // The scatter flag is tested first and measures from the shooter, not from the projectile. At
  // normal scale a shooter 256 units away gives 128 - 64 = 64 units, and from 496 units on the
  // floor of 4 applies. The subtraction is done in 64 bits so that it cannot overflow.
  const fixed_t scale = ScaleOf(inflictor);
  const INT32 f2 = inflictor ? inflictor->flags2 : 0;
  if ((f2 & MF2_SCATTER) && source) {
    const fixed_t dist = P_AproxDistance(P_AproxDistance(source->x - body->x, source->y - body->y),
                                         source->z - body->z);
    const fixed_t speed = FixedWrap(INT64{FixedMul(128 * FRACUNIT, scale)} - dist / 4);
    return std::max(speed, FixedMul(4 * FRACUNIT, scale));
  }
  INT32 units = 4;
  // The combined case has to come first, since either single test below would also match it.
  if ((f2 & MF2_EXPLOSION) && (f2 & MF2_RAILRING)) units = protectedhit ? 28 : 38;
  else if (f2 & MF2_EXPLOSION) units = protectedhit ? 20 : 30;
  else if (f2 & MF2_RAILRING) units = protectedhit ? 16 : 45;
  return FixedMul(units * FRACUNIT, scale);
}

// One fixed-point unit off the floor, down under reversed gravity.
void NudgeOffFloor(mobj_t *body) { body->z += P_MobjFlip(body); }

// The count stops at 255.
void CountHit(player_t *player) {
  if (player->timeshit != 255) player->timeshit++;
}

// The team-match ring refund of a hit a teammate may not give.
boolean RefuseFriendlyHit(player_t *player, mobj_t *inflictor) {
  // The struck player gets one ring back unless fire did it, and a bounce ring is left one tic to
  // live. The constant false lets callers return this call directly as their refusal.
  if (!inflictor || !(inflictor->flags & MF_FIRE)) P_GivePlayerRings(player, 1);
  if (inflictor && (inflictor->flags2 & MF2_BOUNCERING)) inflictor->fuse = 1;
  return false;
}

bool SameTeam(const player_t *a, const player_t *b) { return a->ctfteam == b->ctfteam; }

// ---- The flight mode's hit.

boolean ZelkinHit(player_t *player, mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage,
                  bool forced) {
  // A false result is a refused hit and true a taken one. PlayerHit ends on either, so a hit in
  // flight never reaches the ring accounting or BodyPart and costs time or drill meter instead of
  // health.
  if (!forced) {
    if (target == source) return false;
    if (P_IsPlayerMobj(source) && !cv_friendlyfire.value) {
      if (gametype == GT_COOP) return false;
      if (G_GametypeHasTeams() && SameTeam(player, source->player)) return false;
    }
  }
  if (LUAh_MobjDamage(target, inflictor, source, damage) || P_MobjWasRemoved(target)) return true;
  // The hit counts as taken but costs nothing.
  if (player->powers[pw_flashing] || (player->pflags & PF_GODMODE)) return true;

  player->angle_pos = player->old_angle_pos;
  player->speed /= 5;
  // Turns the flight direction round and keeps it in 0 to 359: 270 becomes 90, and the added 360
  // brings a negative remainder back into range.
  player->flyangle = ((player->flyangle + 180) % 360 + 360) % 360;

  const tic_t before = player->zelkintime;
  if (gametype == GT_COMPETITION || gametype == GT_RACE) {
    player->drillmeter -= 100;
  } else {
    // A player's hit costs 20 seconds, any other 5. The comparison comes before the subtraction
    // because the time is unsigned and would wrap; the least left is 1, so 600 tics less 700 gives
    // 1.
    const tic_t cut = P_IsPlayerMobj(source) ? 700 : 175;
    player->zelkintime = player->zelkintime <= cut ? 1 : player->zelkintime - cut;
  }

  // In this state the flyer simply bounces back. Otherwise the momentum is rebuilt from the axis
  // radius and the previous angle.
  if (player->pflags & PF_TRANSFERTOCLOSEST) {
    target->momx = -target->momx;
    target->momy = -target->momy;
  } else if (target->target) {  // the axis; a body may lose it between tics
    const angle_t fa = player->old_angle_pos >> ANGLETOFINESHIFT;
    target->momx = FixedMul(finecosine[fa], target->target->radius);
    target->momy = FixedMul(finesine[fa], target->target->radius);
  }

  player->powers[pw_flashing] = static_cast<UINT16>(flashingtics);
  if (target->tracer) P_SetMobjState(target->tracer, S_ZELKINHURT1);
  S_StartSound(target, sfx_zlkhrt);
  // The music changes only on the hit that crosses the ten-second mark, for example 400 - 175 =
  // 225.
  if (before > 350 && player->zelkintime < 350) S_ChangeMusic(mus_drown, false);
  return true;
}

// ---- Tag and hide-and-seek: a hit from a player. False refuses the hit;
// true goes on with the main order.
bool TagHit(player_t *player, mobj_t *target, mobj_t *inflictor, mobj_t *source) {
  player_t *seeker = source->player;
  if (player->powers[pw_flashing] || player->powers[pw_invulnerability]) return false;
  // A player who is IT can be hit only by another who is IT, and only with friendly fire on.
  if ((player->pflags & PF_TAGIT) && !(cv_friendlyfire.value && (seeker->pflags & PF_TAGIT))) return false;
  // Nobody can be hit during the hiding time, which is in seconds: 30 covers the first 1050 tics.
  if (leveltime <= static_cast<tic_t>(hidetime) * TICRATE) return false;
  // Both are on the same side here, IT or not, so the hit is handled like one between teammates.
  if (!cv_friendlyfire.value && (player->pflags & PF_TAGIT) == (seeker->pflags & PF_TAGIT)) {
    RefuseFriendlyHit(player, inflictor);
    return false;
  }
  const INT32 pnum = static_cast<INT32>(player - players);
  // The flag is set before P_CheckSurvivors and before the pain reaction. P_DoPlayerPain takes 50
  // points in tag from players without these flags, so a player just caught does not pay them.
  if ((seeker->pflags & PF_TAGIT) && !(player->pflags & PF_TAGIT)) {
    P_AddPlayerScore(seeker, 100);
    P_HitDeathMessages(player, inflictor, source);
    if (gametype == GT_TAG) {
      player->pflags |= PF_TAGIT;
      CONS_Printf("%s is now IT!\n", player_names[pnum]);
    } else {
      player->pflags |= PF_TAGGED;
      CONS_Printf("%s was found!\n", player_names[pnum]);
    }
    P_CheckSurvivors();
  }
  P_DoPlayerPain(player, source, inflictor);
  if (player->powers[pw_shield]) {
    P_RemoveShield(player);
    S_StartSound(target, sfx_shldls);
  } else if (target->health < 2) {
    S_StartSound(target, static_cast<sfxenum_t>(sfx_altdi1 + P_RandomKey(4)));
    S_StartSound(source, static_cast<sfxenum_t>(sfx_victr1 + P_RandomKey(4)));
  } else {
    // The burst reads the body's health for its ring limit, so it has to run before the health is
    // set to 1 below.
    P_PlayRingLossSound(target);
    P_PlayerRingBurst(player, target->health - 1);
  }
  if (P_SuperHit(player, inflictor)) {
    player->health = std::max(player->health - 10, 2);
    target->health = player->health;
  } else {
    player->health = target->health = 1;
  }
  // P_DoPlayerPain has already set pw_flashing, so an ordinary hit next meets PlayerHit's branch
  // for blinking players and is not charged a second time.
  return true;
}

// Player against player (the source is a player's body). False refuses.
bool PlayerVersusPlayer(player_t *player, mobj_t *target, mobj_t *inflictor, mobj_t *source) {
  // The tests run from general to specific: self-hits, platform modes, tag with its own rules,
  // then teams. A hit that passes them all can raise the victim's pity.
  player_t *attacker = source->player;
  if (target == source) return false;
  if (!cv_friendlyfire.value && G_PlatformGametype()) return false;
  if (G_TagGametype()) return TagHit(player, target, inflictor, source);
  if (G_GametypeHasTeams() && !cv_friendlyfire.value && SameTeam(player, attacker))
    return RefuseFriendlyHit(player, inflictor);
  // Pity grows only when a vulnerable player is hit by someone with a higher score.
  if (!player->powers[pw_flashing] && !player->powers[pw_invulnerability] && !player->powers[pw_super] &&
      player->score < attacker->score)
    player->pity++;
  return true;
}

// The knock-back of a hit an invulnerable or blinking player shrugs off.
void ProtectedKnockback(player_t *player, mobj_t *body, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  // Costs no rings, shield or blinking time; only the push, the pain state and the hit count
  // follow.
  P_HurtFeedback(player, damage);
  NudgeOffFloor(body);
  P_SetObjectMomZ(body, (body->eflags & MFE_UNDERWATER) ? PAIN_POP_UP_WATER : PAIN_POP_UP, false);
  if (inflictor) {
    P_InstaThrust(body, R_PointToAngle2(inflictor->x, inflictor->y, body->x, body->y),
                  KnockbackSpeed(inflictor, source, body, true));
  } else {
    // With no inflictor the push opposes the body's own motion: moving at +5 along x, the angle
    // from x + 5 to x points along -x.
    P_InstaThrust(body, R_PointToAngle2(body->x + body->momx, body->y + body->momy, body->x, body->y),
                  FixedMul(4 * FRACUNIT, body->scale));
  }
  if (player->charflags & SF_SUPERANIMS) P_SetPlayerMobjState(body, S_PLAY_SUPERHIT);
  else P_SetPlayerMobjStateChecked(body, body->info->painstate);
  P_ResetPlayer(player);
  CountHit(player);
}

// Metal recordings: the recorded player loses nothing.
boolean MetalRecordingHit(player_t *player, mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  // The inflictor decides, and the source stands in when there is none. An enemy that touches the
  // recorded player dies itself, a missile is ignored, and anything else costs at most a shield.
  mobj_t *by = inflictor ? inflictor : source;
  if (by && (by->flags & MF_ENEMY)) {
    P_KillMobj(by, nullptr, target);
    return false;
  }
  if (by && (by->flags & MF_MISSILE)) return false;
  P_ShieldDamage(player, by, source, damage);
  return true;
}

// What a hit costs a vulnerable player: the damage after rings, shields and
// team rules, or -1 when a script took the hit.
INT32 VulnerableCost(player_t *player, mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage,
                     bool forced, bool superhit) {
  if (LUAh_MobjDamage(target, inflictor, source, damage)) return -1;
  // Everything goes on to the rings except an ordinary hit on a player with a shield or on a bot.
  // A bot is thus handled as if shielded even without one, and the cost is 0.
  if (!(superhit || (player->powers[pw_shield] == 0 && !player->bot))) {
    P_ShieldDamage(player, inflictor, source, damage);
    return 0;
  }
  // The damage passed in is replaced by all the rings: health 21 gives 20, which leaves exactly 1.
  // For a super hit this figure only feeds the feedback, as RingAccounting charges its own capped
  // cost.
  if (target->health > 1) {
    damage = target->health - 1;
    if (!superhit) {
      P_DoPlayerPain(player, source, inflictor);
      P_HurtFeedback(player, damage);
      if (P_SpikeSource(source)) S_StartSound(target, sfx_spkdth);
    }
    if (P_IsPlayerMobj(source) && !player->powers[pw_super] && !P_TeammateExempt(player, source))
      P_AddPlayerScore(source->player, 50);
    if (gametype == GT_CTF && player->gotflag) {
      // This clears gotflag, so the flag test in RingAccounting cannot throw a second flag for the
      // same hit.
      P_PlayerFlagBurst(player, false);
      if (P_IsPlayerMobj(source) && !P_TeammateExempt(player, source)) P_AddPlayerScore(source->player, 25);
    }
    P_PlayRingLossSound(target);
    return damage;
  }
  // With friendly fire on, a teammate's hit on a player without rings hurts but does not kill,
  // unless a script forced it.
  if (!forced && P_IsPlayerMobj(source) && G_GametypeHasTeams() && SameTeam(player, source->player) &&
      cv_friendlyfire.value) {
    P_ShieldDamage(player, inflictor, source, 0);
    return 0;
  }
  // Health is 1 here, so the returned 1 takes both the player's and the body's health to 0.
  P_KillPlayer(player, source, 1);
  return 1;
}

// The player's rings after the hit; false when a super hit only took a
// shield (the hit is then over).
bool RingAccounting(player_t *player, mobj_t *inflictor, mobj_t *source, INT32 damage, bool superhit) {
  if (superhit) {
    // The shield pays for the whole hit. Returning false makes PlayerHit answer Taken, so BodyPart
    // does not charge the body either.
    if (player->powers[pw_shield]) {
      P_RemoveShield(player);
      return false;
    }
    // Never goes below 2, which is one ring, so a super hit cannot kill. BodyPart applies the same
    // formula to the body, and the two must stay alike.
    player->health = std::max(player->health - P_SuperRingCost(player), 2);
    if (gametype == GT_CTF && player->gotflag) P_PlayerFlagBurst(player, false);
  } else {
    player->health = FixedWrap(INT64{player->health} - damage);
    // An instant kill brings no blinking and no burst, and a shield hit with cost 0 throws
    // nothing. The burst relies on the body's health still being undiminished, as BodyPart lowers
    // it only later.
    if (damage < DMG_INSTAKILL) {
      player->powers[pw_flashing] = static_cast<UINT16>(flashingtics);
      if (damage > 0) P_PlayerRingBurst(player, damage);
    }
    if (player->health < 0) player->health = 0;
  }
  P_HitDeathMessages(player, inflictor, source);
  P_HurtFeedback(player, damage);
  return true;
}

// P_DamageMobj returns false for Refused and true for Taken; GoOn alone leads to BodyPart and the
// loss of the body's health.
enum class Outcome { Refused, Taken, GoOn };

// The player's part of the order. damage and superhit are updated for the
// body's part that follows.
Outcome PlayerHit(player_t *player, mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 &damage,
                  bool forced, bool &superhit) {
  if (!forced) {
    if (player->exiting) return Outcome::Refused;
    // On flight levels, players who are neither flying nor falling out of flight can be hurt only
    // by a forced hit.
    if (P_LevelIs(TOL_ZELKIN) && !(player->pflags & (PF_ZELKINMODE | PF_ZELKINFALL))) return Outcome::Refused;
  }
  if (player->pflags & PF_ZELKINMODE)
    return ZelkinHit(player, target, inflictor, source, damage, forced) ? Outcome::Taken : Outcome::Refused;
  if (!forced && inflictor && (inflictor->flags & MF_FIRE)) {
    // The mask drops the stacking part, so an elemental shield stops fire whatever is stacked with
    // it.
    if ((player->powers[pw_shield] & SH_NOSTACK) == SH_ELEMENTAL) return Outcome::Refused;
    if (G_PlatformGametype() && P_IsPlayerMobj(source)) return Outcome::Refused;
  }
  // Sudden death turns any player's hit into an instant kill. It is decided before
  // PlayerVersusPlayer, which can still refuse a teammate's hit.
  if (source && source->type == MT_PLAYER &&
      (gametype == GT_MATCH || gametype == GT_TEAMMATCH || gametype == GT_CTF) && cv_suddendeath.value &&
      !player->powers[pw_flashing] && !player->powers[pw_invulnerability])
    damage = DMG_INSTAKILL;
  if (!forced && P_IsPlayerMobj(source) && !PlayerVersusPlayer(player, target, inflictor, source))
    return Outcome::Refused;
  if (!forced && (player->pflags & PF_GODMODE)) return Outcome::Refused;

  // An instant kill kills a super player too: the super hit's capped ring
  // cost would leave a body alive whose player has died.
  superhit = damage != DMG_INSTAKILL && P_SuperHit(player, inflictor);
  // After the kill the order goes on: RingAccounting and BodyPart subtract the same huge damage,
  // so the player's and the body's health both run out.
  if (damage == DMG_INSTAKILL) {
    P_KillPlayer(player, source, DMG_INSTAKILL);
  } else if (metalrecording) {
    return MetalRecordingHit(player, target, inflictor, source, damage) ? Outcome::Taken : Outcome::Refused;
  } else if (player->powers[pw_invulnerability] || player->powers[pw_flashing] ||
             (player->powers[pw_super] && !superhit)) {
    const bool superfire = inflictor && (inflictor->flags & MF_MISSILE) && (inflictor->flags2 & MF2_SUPERFIRE) &&
                           player->powers[pw_super];
    // A protected player normally refuses the hit. Super fire against a super player and forced
    // hits get through, but only as knock-back.
    if (!forced && !superfire) return Outcome::Refused;
    if (LUAh_MobjDamage(target, inflictor, source, damage)) return Outcome::Taken;
    ProtectedKnockback(player, target, inflictor, source, damage);
    return Outcome::Taken;
  } else {
    // The result replaces the caller's damage through the reference, so BodyPart subtracts exactly
    // what the player was charged.
    damage = VulnerableCost(player, target, inflictor, source, damage, forced, superhit);
    if (damage < 0) return Outcome::Taken;
  }
  return RingAccounting(player, inflictor, source, damage, superhit) ? Outcome::GoOn : Outcome::Taken;
}

// Reactions and hooks by kind of object; a result ends the call.
std::optional<boolean> ObjectReaction(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage,
                                      bool forced) {
  // A script that handled the hit or removed the target ends the call with true. It is asked only
  // after a branch's own refusals, and not here for players, whose hook runs in the player's part.
  const auto hooked = [&] {
    return LUAh_MobjDamage(target, inflictor, source, damage) || P_MobjWasRemoved(target);
  };
  if (target->type == MT_CREEPERCOMMANDER) {
    // A running fuse is the recoil of the previous hit. It is set to 17 below, which gives about
    // half a second without further hits.
    if (!forced && target->fuse) return false;
    if (hooked()) return true;
    if (target->health < 2) {
      target->flags |= MF_NOGRAVITY;
      target->fuse = 0;
    } else {
      P_ActionSound(target, target->info->painsound);
      target->flags2 |= MF2_FRET;
      target->fuse = 17;
    }
    target->momx = target->momy = target->momz = 0;
    P_InstaThrust(target, target->angle + ANGLE_180, FixedMul(5 * FRACUNIT, target->scale));
  } else if (target->flags & MF_BOSS) {
    // MF2_FRET marks a boss still recovering. It is set only when health is above 1.
    if (!forced && (target->flags2 & MF2_FRET)) return false;
    if (hooked()) return true;
    if (target->health > 1) target->flags2 |= MF2_FRET;
  } else if (target->flags & MF_ENEMY) {
    if (hooked()) return true;
  }
  // No result means the order goes on; the health is still untouched, as BodyPart subtracts it.
  return std::nullopt;
}

// Whether the source may break the monitor (only players that are no bots,
// by touch or by their own body).
bool MonitorBreakable(const mobj_t *inflictor, const mobj_t *source) {
  if (!P_IsPlayerMobj(source) || source->player->bot) return false;
  // A ring or other projectile as inflictor leaves the monitor whole, even when a player fired it.
  return !inflictor || P_IsPlayerMobj(inflictor);
}

bool TeamBoxRefused(const mobj_t *target, const mobj_t *source) {
  // A source that is no player counts as team 0, so both team boxes refuse it.
  const INT32 team = P_IsPlayerMobj(source) ? source->player->ctfteam : 0;
  if (target->type == MT_REDRINGBOX) return team != 1;
  if (target->type == MT_BLUERINGBOX) return team != 2;
  return false;
}

// The object's health and what follows it.
boolean BodyPart(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage, bool superhit) {
  // When one body strikes another, about 80 in 256 such hits also hurt the attacker. The nested
  // call runs before the target's health changes and names the target as both inflictor and
  // source.
  if (cv_killingdead.value && P_IsPlayerMobj(source) && P_IsPlayerMobj(inflictor) && P_Random() < 80)
    P_DamageMobj(source, target, target, 1);

  // Only PlayerHit sets superhit, so target->player is not null here. The other branch subtracts
  // in 64 bits to avoid signed overflow.
  if (superhit) target->health = std::max(target->health - P_SuperRingCost(target->player), 2);
  else target->health = FixedWrap(INT64{target->health} - damage);

  if (P_IsPlayerMobj(source)) G_GhostAddHit(target);

  if (target->health <= 0) {
    P_KillMobj(target, inflictor, source);
    return true;
  }
  if (!target->player) {
    // For this type, info->damage serves as the health threshold below which meleestate replaces
    // the pain state.
    if (target->type == MT_BOSSCRAFT2 && target->health < target->info->damage)
      P_SetMobjStateChecked(target, target->info->meleestate);
    else
      P_SetMobjStateChecked(target, target->info->painstate);
  } else if (!superhit) {
    // The pain state of a player was already set by the pain reaction, so only the reset is left.
    P_ResetPlayer(target->player);
  }

  target->reactiontime = 0;
  if (source && source != target) {
    P_SetTarget(&target->target, source);
    const INT32 see = target->info->seestate;
    // Only an object still in its spawn state is sent on to seestate, so a different pain state
    // set above stands.
    if (target->state == &states[target->info->spawnstate] && see != S_NULL) {
      if (!target->player) P_SetMobjStateChecked(target, see);
      else if (!superhit) P_SetPlayerMobjStateChecked(target, see);
    }
  }
  return true;
}

}  // namespace

// Returns whether the hit counted. General refusals and the script's answer come first, then the
// object's or player's own rules, and the body's health last, so an early return leaves that
// health to whichever step ended the call.
boolean P_DamageMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  if (!target || objectplacing || target->health <= 0) return false;

  if (netgame) {
    const bool spectator = target->player && target->player->spectator;
    // In a netgame this special damage is the only kind that reaches a spectator, and it becomes
    // an instant kill.
    if (damage == DMG_SPECTATORCRUSH && spectator) damage = DMG_INSTAKILL;
    else if (spectator) return false;
    if (P_IsPlayerMobj(source) && source->player->spectator) return false;
  }

  bool forced = false;
  if (!metalrecording) {
    const UINT8 answer = LUAh_ShouldDamage(target, inflictor, source, damage);
    // Checked before the target is read again, because the script may have removed it.
    if (P_MobjWasRemoved(target)) return answer == FORCE_HIT;
    if (answer == REFUSE_HIT) return false;
    // A forced hit skips most of the refusals below, but not the dead-target and spectator tests
    // above.
    forced = answer == FORCE_HIT;
  }

  if (!forced) {
    if (!(target->flags & MF_SHOOTABLE)) return false;
    if (target->type == MT_BLACKMORVAX) return false;
    if ((target->flags & MF_MONITOR) && !MonitorBreakable(inflictor, source)) return false;
  }
  if (target->flags2 & MF2_RAMFLY) target->momx = target->momy = target->momz = 0;
  if (!forced && TeamBoxRefused(target, source)) return false;

  // This tests whether there is an answer, not its value: a contained false also ends the call.
  if (const auto done = ObjectReaction(target, inflictor, source, damage, forced)) return *done;

  bool superhit = false;
  if (player_t *player = target->player) {
    switch (PlayerHit(player, target, inflictor, source, damage, forced, superhit)) {
      case Outcome::Refused: return false;
      case Outcome::Taken: return true;
      case Outcome::GoOn: break;
    }
  }
  return BodyPart(target, inflictor, source, damage, superhit);
}

// The pain reaction itself: pop-up, knock-back, pain state and blinking. It takes no rings or
// shield; callers do that around it.
void P_DoPlayerPain(player_t *player, mobj_t *source, mobj_t *inflictor) {
  mobj_t *body = player->mo;
  if (!body) return;
  NudgeOffFloor(body);
  P_SetObjectMomZ(body, (body->eflags & MFE_UNDERWATER) ? PAIN_POP_UP_WATER : PAIN_POP_UP, false);

  if (inflictor) {
    // Both positions are taken back by one tic of motion. A missile now at 10 that moves 60 per
    // tic started from -50, so it still pushes a resting body at 0 forwards although it has passed
    // the centre.
    const angle_t dir = R_PointToAngle2(inflictor->x - inflictor->momx, inflictor->y - inflictor->momy,
                                        body->x - body->momx, body->y - body->momy);
    P_InstaThrust(body, dir, KnockbackSpeed(inflictor, source, body, false));
  } else {
    const angle_t dir = R_PointToAngle2(body->x + body->momx, body->y + body->momy, body->x, body->y);
    P_InstaThrust(body, dir, FixedMul(4 * FRACUNIT, body->scale));
  }

  // Lets go of what the body was hanging from.
  if (player->pflags & PF_ROPEHANG) P_SetTarget(&body->tracer, nullptr);
  if (gametype == GT_TAG && !(player->pflags & (PF_TAGGED | PF_TAGIT)))
    player->score = player->score > 50 ? player->score - 50 : 0;

  P_ResetPlayer(player);
  P_SetPlayerMobjStateChecked(body, body->info->painstate);
  player->powers[pw_flashing] = static_cast<UINT16>(flashingtics);
  CountHit(player);
}

// The hit that a shield absorbs, also used for bots and teammates without one. The damage goes
// only to the feedback; no rings are taken.
void P_ShieldDamage(player_t *player, mobj_t *inflictor, mobj_t *source, INT32 damage) {
  mobj_t *body = player->mo;
  P_DoPlayerPain(player, source, inflictor);
  P_RemoveShield(player);
  P_HurtFeedback(player, damage);
  if (body) S_StartSound(body, P_SpikeSource(source) ? sfx_spkdth : sfx_shldls);

  if (gametype == GT_CTF && player->gotflag) {
    P_PlayerFlagBurst(player, false);
    if (P_IsPlayerMobj(source) && !P_TeammateExempt(player, source)) P_AddPlayerScore(source->player, 25);
  }
  // Comes on top of the 25 for a flag carrier, so such a hit earns 75, or 50 under match scoring
  // 1.
  if (!player->powers[pw_super] && P_IsPlayerMobj(source) && !P_TeammateExempt(player, source))
    P_AddPlayerScore(source->player, cv_match_scoring.value == 1 ? 25 : 50);
}

void P_RemoveShield(player_t *player) {
  UINT16 &shield = player->powers[pw_shield];
  // The low byte counts spare hits: a force shield with 2 there goes to 1, then 0, and loses
  // SH_FORCE on the third hit. Bits stacked with it stay for later hits.
  if (shield & SH_FORCE) {
    if (shield & 0xFF) shield--;
    else shield &= ~SH_FORCE;
    return;
  }
  switch (shield & SH_NOSTACK) {
    // No main shield is left, so this hit takes the stacked part too. The body returns to its skin
    // colour unless the player is super.
    case SH_NONE:
      shield = 0;
      if (!player->powers[pw_super] && player->mo) {
        player->mo->color = player->skincolor;
        G_GhostAddColor(0);
      }
      break;
    case SH_BOMB:
      P_BlackOw(player);
      player->pflags |= PF_JUMPDOWN;
      break;
    default:
      // Only the main shield goes; the stacked part survives until the next hit.
      shield &= SH_STACK;
      break;
  }
}

// ---- Force feedback.

void P_ForceFeed(const player_t *player, INT32 attack, INT32 fade, tic_t duration, INT32 period) {
  // The braces zero the fields not set here. Start and End are filled in by P_RampConstant, and a
  // period of 9 gives a magnitude of 90.
  ffeffect_t effect{};
  effect.ForceX = effect.ForceY = 1;
  effect.player = player;
  effect.Duration = duration * 2;
  effect.Gain = 25000;
  effect.Magnitude = period * 10;
  P_RampConstant(&effect, attack, fade);
}

namespace {
// Only the players at this machine feel anything: the console player on the first device and, in
// split screen, the second player on the other. Effects for anyone else are dropped.
void HandToPlatform(const ffeffect_t &effect) {
  if (!effect.player) return;
  if (effect.player == &players[consoleplayer]) I_Tactile(0, &effect);
  else if (splitscreen && effect.player == &players[secondarydisplayplayer]) I_Tactile2(0, &effect);
}
}  // namespace

void P_RampConstant(const ffeffect_t *effect, INT32 start, INT32 end) {
  if (!effect) return;
  // Works on a copy, since the caller's effect is const and may be used again.
  ffeffect_t ramp = *effect;
  ramp.Start = start;
  ramp.End = end;
  HandToPlatform(ramp);
}

void P_ForceConstant(const ffeffect_t *effect) {
  if (effect) HandToPlatform(*effect);
}
