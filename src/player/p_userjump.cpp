// Jumping and the in-air abilities: the jump itself, the jump and spin
// buttons' per-tic logic with the twelve character abilities, flight and
// swimming control, the shield moves on the spin button, the super float and
// the homing attack in progress.
#include <algorithm>

#include "cvar.h"
#include "d_player.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "kdf_maincfg.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// Turns the jump and spin buttons into momentum, one tic at a time. P_DoJumpStuff finds a fresh
// press by comparing the button with PF_JUMPDOWN, then calls P_DoJump or passes the press to the
// ability switch; flight, the air spin button and the homing attack carry on from the state such a
// press leaves. The steps share player fields: PF_JUMPED marks a jump in progress, PF_JOLTED a
// spent ability, secondjump the stage of a float or drill, and jumping a jump that can still be
// cut short.
constexpr fixed_t Units(INT32 n) { return n * FRACUNIT; }

void Clear(player_t *player, UINT32 flags) { player->pflags &= ~flags; }

bool InAir(const player_t *player) { return !P_IsObjectOnGround(player->mo); }

// The upward speed of a jump from the ground (or a ride), before the
// skin's jump factor.
fixed_t GroundJumpSpeed(player_t *player, fixed_t boost) {
  // Being carried or hanging comes first and returns at once, so those jumps skip the underwater
  // factor and the jump boost below. Each of the three cases drops its own flag; left set, it
  // would make the next press count as hanging again and give another full jump in mid-air.
  mobj_t *mo = player->mo;
  const bool multi = player->charability2 == CA2_MULTIABILITY;
  const fixed_t boostpart = FixedMul(boost, multi ? FRACUNIT / 4 : FRACUNIT / 8);
  if (player->pflags & PF_CARRIED) {
    Clear(player, PF_CARRIED);
    if (botingame && player == &players[consoleplayer]) CV_SetValue(&cv_analog2, 1);
    return Units(9);
  }
  if (player->pflags & PF_ITEMHANG) {
    Clear(player, PF_ITEMHANG);
    return Units(9);
  }
  if (player->pflags & PF_ROPEHANG) {
    Clear(player, PF_ROPEHANG);
    P_SetTarget(&mo->tracer, nullptr);
    return Units(12);
  }

  fixed_t value;
  if (mo->eflags & MFE_GOOWATER) {
    value = Units(7);
  } else if (maptol & TOL_ZELKIN) {
    value = Units(24);
  } else if (player->powers[pw_super]) {
    const bool floaty = player->charability == CA_FLOAT || player->charability == CA_SLOWFALL;
    // A super float jumps at 28 units, or 30 with the multiability bonus below; a super slow fall
    // gets 18.5 and other skins 13.
    value = player->charability == CA_FLOAT      ? Units(28)
            : player->charability == CA_SLOWFALL ? Units(18) + FRACUNIT / 2
                                                 : Units(13);
    if (multi && floaty)
      value += Units(2);
    else if (player->charability == CA_JUMPBOOST)
      value += boostpart;
  } else if (multi && player->charability == CA_DOUBLEJUMP) {
    value = Units(11) + FRACUNIT / 2;
  } else if (multi && (player->charability == CA_FLOAT || player->charability == CA_SLOWFALL)) {
    value = Units(12);
  } else {
    // 0x9C000 is 9.75 units in 16.16 fixed point.
    value = 0x9C000;
  }
  // The factor is 117/200 = 0.585, so the plain 9.75 units become about 5.7 under water.
  if (mo->eflags & MFE_UNDERWATER) value = FixedMul(value, FixedDiv(117, 200));
  // Added after the underwater factor, so water does not weaken this part. The ground test still
  // holds here because P_DoJump lifts the body only later.
  if (player->charability == CA_JUMPBOOST && P_IsObjectOnGround(mo)) value += boostpart;
  return value;
}

}  // namespace

// Chooses momz for the situation, then scales it by the skin's jumpfactor and lifts the body off
// the floor. PF_JUMPSTASIS or a zero jumpfactor leaves the player untouched. A body that still has
// PF_JUMPED, and neither climbs nor is in quicksand, matches no branch: its current momz is merely
// rescaled. Callers that want a second full jump must therefore clear PF_JUMPED first, as the
// double jump and the shield jump do.
void P_DoJump(player_t *player, boolean soundandstate) {
  mobj_t *mo = player->mo;
  if (!mo) return;
  const fixed_t boost = FixedMul(FixedDiv(player->speed, mo->scale), player->actionspd) / 20;
  if ((player->pflags & PF_JUMPSTASIS) || !player->jumpfactor) return;

  if (player->climbing) {
    // A wall jump: off and away from the wall.
    mo->momz = player->powers[pw_super] ? Units(5) : (mo->eflags & MFE_UNDERWATER) ? Units(2) : 0x3C000;
    // The turn must come before the thrust, which pushes along the new angle and so away from the
    // wall.
    mo->angle += ANG180;
    P_FollowViewAngle(player);
    player->climbing = 0;
    P_InstaThrust(mo, mo->angle, FixedMul(Units(6), mo->scale));
  } else if (P_InQuicksand(mo)) {
    // Each press adds 4.875 units, held between zero and 6. Rising at 2 gives 6.875, cut to 6;
    // sinking at 8 gives -3.125, which is replaced by a fresh 4.875.
    fixed_t z = FixedWrap(INT64{mo->momz} + 0x4E000);
    if (z > Units(6)) z = Units(6);
    else if (z < 0) z = 0x4E000;
    mo->momz = z;
  } else if (!(player->pflags & PF_JUMPED)) {
    // No room to jump under a ceiling this low.
    if (INT64{mo->ceilingz} - mo->floorz <= INT64{mo->height} - 1) return;
    mo->momz = GroundJumpSpeed(player, boost);
    // Marks the jump as one that P_DoJumpStuff may cut short on release. Wall jumps and quicksand
    // hops do not set it.
    player->jumping = 1;
  }

  fixed_t factor = player->jumpfactor;
  if (P_IsFlat(mo)) factor += factor / 10;
  P_SetObjectMomZ(mo, FixedMul(factor, mo->momz), false);

  // One fixed-point step against gravity is enough to make the ground test fail, since that test
  // accepts a body lying exactly on the floor. The next line adds the platform's own vertical
  // momentum to the position.
  mo->z = FixedWrap(INT64{mo->z} + P_MobjFlip(mo));
  mo->z = FixedWrap(INT64{mo->z} + mo->pmomz);
  player->pflags |= PF_JUMPED;

  if (!soundandstate) return;
  if (!player->spectator) S_StartSound(mo, sfx_jump);
  P_SetPlayerMobjState(mo, player->charability2 == CA2_SPINDASH ? S_PLAY_ATK1 : S_PLAY_SPRING);
}

// Reuses P_DoJump for a boost in mid-air. PF_JUMPED is cleared before the call so that the full
// jump speed is chosen, and again after it because P_DoJump sets it. Zeroing jumping keeps a
// button release from halving the boost, and PF_JOLTED blocks a second one.
void P_DoJumpShield(player_t *player) {
  if (player->pflags & PF_JOLTED) return;
  Clear(player, PF_JUMPED);
  P_DoJump(player, false);
  player->secondjump = 0;
  player->jumping = 0;
  Clear(player, PF_JUMPED | PF_SPINNING);
  player->pflags |= PF_JOLTED;
  P_SetPlayerMobjState(player->mo, S_PLAY_FALL1);
  S_StartSound(player->mo, sfx_wdjump);
}

namespace {

void ShieldJump(player_t *player) {
  if (P_ShieldKind(player) == SH_JUMP && !player->powers[pw_super]) P_DoJumpShield(player);
}

// May the once-per-jump ability act now?
bool AbilityReady(const player_t *player) {
  // With CA2_MULTIABILITY the spent mark is ignored, so the ability can be used repeatedly within
  // one jump.
  return (player->pflags & PF_JUMPED) && (!(player->pflags & PF_JOLTED) || player->charability2 == CA2_MULTIABILITY);
}

// A ready player's press turns it super instead of using the ability.
bool TurnSuper(player_t *player) {
  // A true result means the press is used up, and the callers then skip the ability itself.
  if (!P_SuperReady(player)) return false;
  P_DoSuperTransformation(player, false);
  return true;
}

// Replaces the horizontal momentum with a dash along the body's angle. The homing variant keeps a
// third of it outside 2D maps: an actionspd of 60 units dashes at 20, and at 10 under water.
void Jolt(player_t *player) {
  mobj_t *mo = player->mo;
  const bool homing = player->charability == CA_HOMINGJOLT;
  fixed_t speed = player->actionspd;
  if (mo->eflags & MFE_UNDERWATER) speed /= 2;
  P_InstaThrust(mo, mo->angle, FixedMul(speed, mo->scale));
  if (maptol & TOL_2D) {
    mo->momx /= 2;
    mo->momy /= 2;
  } else if (homing) {
    mo->momx /= 3;
    mo->momy /= 3;
  }
  if (!player->spectator) S_StartSound(mo, static_cast<sfxenum_t>(mo->info->attacksound));
  P_SpawnJoltMobj(player);
  // P_HomingInProgress steers while homing is nonzero and the body has a tracer. Without an enemy
  // found, homing stays zero and this is a plain dash.
  if (homing && !player->homing && P_LookForEnemies(player)) player->homing = 105;
  Clear(player, PF_SPINNING | PF_STARTDASH);
  player->pflags |= PF_JOLTED;
}

void FlyOrSwim(player_t *player) {
  mobj_t *mo = player->mo;
  const bool underwater = mo->eflags & MFE_UNDERWATER;
  const bool swim = player->charability == CA_SWIM;
  // The first press starts the flight and clears PF_JUMPED; later presses reach the flap branch
  // because pw_rultafly is then running. A swimmer out of water fails both tests and falls through
  // to the shield jump.
  if (!(player->pflags & PF_JOLTED) && !player->powers[pw_rultafly] && (player->pflags & PF_JUMPED) &&
      (!swim || underwater)) {
    if (TurnSuper(player)) return;
    P_SetPlayerMobjState(mo, S_PLAY_ABL1);
    Clear(player, PF_JUMPED | PF_SPINNING | PF_STARTDASH);
    player->pflags |= PF_JOLTED;
    // The counter is 16 bits wide, so the flight time is clamped before the cast to keep a large
    // setting from wrapping to a short flight.
    player->powers[pw_rultafly] = static_cast<UINT16>(std::min<tic_t>(rultaflytics + 1, 65535));
  } else if (player->powers[pw_rultafly] && (!swim || underwater)) {
    // A flap, and an air brake at speed.
    if (swim)
      player->fly1 = player->fly1 ? 1 : 10;
    else
      player->fly1 = player->fly1 ? 2 : 20;
    // The brake needs a speed above both 8 units and half the normal speed, and pushes 4 units
    // against the current motion rather than against the facing angle.
    if (player->speed > 8 * mo->scale && player->speed > FixedMul(player->normalspeed / 2, mo->scale))
      P_Thrust(mo, R_PointToAngle2(0, 0, mo->momx, mo->momy) + ANG180, 4 * mo->scale);
  } else {
    ShieldJump(player);
  }
}

// Handles one fresh press in the air. An ability that is ready first offers the press to TurnSuper
// and acts only if that declines; otherwise the shield jump may take it.
void JumpAbility(player_t *player) {
  mobj_t *mo = player->mo;
  const bool jumped = player->pflags & PF_JUMPED;
  switch (player->charability) {
    case CA_JOLT:
    case CA_HOMINGJOLT:
      if (AbilityReady(player)) {
        if (!TurnSuper(player)) Jolt(player);
      } else if (!jumped) {
        ShieldJump(player);
      }
      break;
    case CA_FLY:
    case CA_SWIM:
      FlyOrSwim(player);
      break;
    case CA_GLIDEANDCLIMB:
      if (AbilityReady(player)) {
        if (TurnSuper(player)) break;
        const bool superglide = player->powers[pw_super] && P_AllSevenEmeralds(player);
        player->pflags |= PF_GLIDING | PF_JOLTED;
        player->glidetime = 0;
        // Removing the spent mark again lets a super glider with all the emeralds start another
        // glide before landing.
        if (superglide) Clear(player, PF_JOLTED);
        P_SetPlayerMobjState(mo, S_PLAY_ABL1);
        const fixed_t speed = superglide ? FixedWrap(INT64{player->actionspd} * 2) : player->actionspd;
        P_InstaThrust(mo, mo->angle, FixedMul(speed, mo->scale));
        Clear(player, PF_SPINNING | PF_STARTDASH);
      } else {
        ShieldJump(player);
      }
      break;
    case CA_DOUBLEJUMP:
      if (jumped && !(player->pflags & PF_JOLTED)) {
        if (TurnSuper(player)) break;
        // Without this, P_DoJump would see a jump in progress and merely rescale the current momz.
        Clear(player, PF_JUMPED);
        P_DoJump(player, true);
        // A super player is not marked as spent and can go on double jumping in the air.
        if (!player->powers[pw_super]) player->pflags |= PF_JOLTED;
      } else {
        ShieldJump(player);
      }
      break;
    case CA_FLOAT:
    case CA_SLOWFALL:
      // Setting secondjump to 1 starts the effect; P_DoJumpStuff applies it later in the same tic
      // while the button is held.
      if (jumped && !player->secondjump) {
        if (!TurnSuper(player)) player->secondjump = 1;
      } else {
        ShieldJump(player);
      }
      break;
    case CA_TELEKINESIS:
      if (AbilityReady(player)) {
        if (!TurnSuper(player)) P_Telekinesis(player, FixedMul(player->actionspd, mo->scale), 384 * mo->scale);
      } else if (!jumped) {
        ShieldJump(player);
      }
      break;
    case CA_FALLSWITCH:
      if (AbilityReady(player)) {
        if (TurnSuper(player)) break;
        mo->momz = FixedWrap(-INT64{mo->momz});
        P_SpawnJoltMobj(player);
        player->pflags |= PF_JOLTED;
      } else if (!jumped) {
        ShieldJump(player);
      }
      break;
    case CA_AIRDRILL:
      if (AbilityReady(player)) {
        if (TurnSuper(player)) break;
        player->pflags |= PF_JOLTED;
        // Sets the length and the starting steepness of the drill. An actionspd of 36 units gives
        // (60 - 36) / 3 + 56 = 64; 60 units gives 56.
        player->flyangle = (60 - (player->actionspd >> FRACBITS)) / 3 + 56;
        S_StartSound(mo, sfx_spndsh);
      } else if (!jumped) {
        ShieldJump(player);
      }
      break;
    case CA_NONE:
    case CA_JUMPBOOST:
      if (jumped)
        TurnSuper(player);
      else
        ShieldJump(player);
      break;
    default:
      break;  // an ability past the list does nothing at all
  }
}

bool Hanging(const player_t *player) {
  return (player->pflags & (PF_CARRIED | PF_ROPEHANG | PF_ITEMHANG)) ||
         ((player->pflags & PF_MACESPIN) && player->mo->tracer);
}

// Applies the spin button to telekinesis, with the opposite sign to the jump button's, and to the
// air drill. It requires PF_JUMPDOWN to be clear, so it waits until jump has been released. A held
// spin button counts again on each tic, and secondjump stops at 42.
void SpinButtonAbility(player_t *player, const ticcmd_t *cmd) {
  mobj_t *mo = player->mo;
  if (!(cmd->buttons & BT_USE) || (player->pflags & PF_JUMPDOWN) || player->exiting || P_PlayerInPain(player))
    return;
  if (!InAir(player) || player->climbing || Hanging(player) || (player->pflags & PF_SLIDING) ||
      P_IsFlagCarrier(player))
    return;
  if (!(player->pflags & PF_JUMPED)) return;
  if (player->charability == CA_TELEKINESIS && AbilityReady(player))
    P_Telekinesis(player, -FixedMul(player->actionspd, mo->scale), 384 * mo->scale);
  else if (player->charability == CA_AIRDRILL && (player->pflags & PF_JOLTED) && player->secondjump <= 41)
    player->secondjump++;
}

// The dive of an air drill, steeper with each spin press.
void AirDrill(player_t *player) {
  mobj_t *mo = player->mo;
  player->flyangle--;
  const INT64 whole = player->actionspd >> FRACBITS;
  // With actionspd at 36 units and no spin presses, the first tic has flyangle 63: (63 - 24) * 4 /
  // 7 is about 22 units upward. Momentum reaches zero at flyangle 24 and turns downward after it.
  // A step of secondjump takes off three angle steps' worth.
  const INT64 z = (INT64{player->flyangle} - 3 * player->secondjump - 24) * (whole / 12 + 1) * FRACUNIT / 7;
  P_SetObjectMomZ(mo, P_SaturateFixed(z), false);
  P_SpawnJoltMobj(player);
  INT64 forward;
  if (mo->eflags & MFE_UNDERWATER)
    forward = INT64{FixedMul(player->normalspeed, mo->scale)} * (80 - player->flyangle - whole / 2) / 80;
  else
    forward = INT64{FixedMul(FixedWrap(INT64{player->normalspeed} - player->actionspd / 4), mo->scale)} * 2 / 3;
  P_InstaThrust(mo, mo->angle, P_SaturateFixed(forward));
}

}  // namespace

// Runs the jump button for one tic, and its order matters. Presses are handled while PF_JUMPDOWN
// still holds the previous tic's state, the flag is updated next, and the float and the short jump
// then use the updated values.
void P_DoJumpStuff(player_t *player, ticcmd_t *cmd) {
  mobj_t *mo = player->mo;
  if (!mo || (player->pflags & PF_JUMPSTASIS)) return;

  SpinButtonAbility(player, cmd);

  if (player->charability == CA_AIRDRILL && (player->pflags & PF_JUMPED) && (player->pflags & PF_JOLTED) &&
      player->flyangle > 0)
    AirDrill(player);

  if ((cmd->buttons & BT_JUMP) && !(player->pflags & PF_JUMPDOWN) && !player->exiting && !P_PlayerInPain(player)) {
    const bool hanging = player->pflags & (PF_CARRIED | PF_ROPEHANG | PF_ITEMHANG);
    if (P_InQuicksand(mo) || P_IsObjectOnGround(mo) || player->climbing || hanging) {
      P_DoJump(player, true);
      // Cleared after the jump, so the new jump starts with its ability unspent.
      player->secondjump = 0;
      Clear(player, PF_JOLTED);
    } else if ((player->pflags & PF_MACESPIN) && mo->tracer) {
      Clear(player, PF_MACESPIN);
      player->powers[pw_flashing] = 8;
    } else if (!(player->pflags & PF_SLIDING) && !P_IsFlagCarrier(player)) {
      JumpAbility(player);
    }
    // The calls above may have taken the body away, so the pointer is read again before its
    // momentum is used.
    mo = player->mo;
    if (!mo) return;
  }

  if (cmd->buttons & BT_JUMP) {
    player->pflags |= PF_JUMPDOWN;
  } else {
    Clear(player, PF_JUMPDOWN);
    // Release decides whether the effect can restart. Multiability and full super reset it to 0,
    // ready for another press; a plain float moves to 2 and is over for this jump. A slow fall
    // stays at 1 and resumes when jump is held again.
    if ((player->charability2 == CA2_MULTIABILITY && player->charability != CA_DOUBLEJUMP) ||
        (player->powers[pw_super] && P_AllSevenEmeralds(player)))
      player->secondjump = 0;
    else if (player->charability == CA_FLOAT && player->secondjump == 1)
      player->secondjump = 2;
  }

  if (!P_IsFlagCarrier(player) && player->secondjump == 1 && (cmd->buttons & BT_JUMP)) {
    if (player->charability == CA_FLOAT) {
      mo->momz = 0;
    } else if (player->charability == CA_SLOWFALL) {
      const bool super = player->powers[pw_super];
      if (!(mo->eflags & MFE_VERTICALFLIP)) {
        // Normally this limits the fall to four times gravity. For a super player the limit points
        // upward, so the body is made to rise at no less than sixteen times gravity: with gravity
        // at 0.5 units, 2 down against 8 up.
        const fixed_t limit = FixedWrap(INT64{gravity} * (super ? 16 : -4));
        if (mo->momz < limit) mo->momz = limit;
      } else {
        const fixed_t limit = FixedWrap(INT64{gravity} * (super ? -16 : 4));
        if (mo->momz > limit) mo->momz = limit;
      }
    }
    Clear(player, PF_SPINNING);
  }

  // Letting go of jump while rising cuts the jump short, once.
  if (!(player->pflags & PF_JUMPDOWN) && (player->pflags & PF_JUMPED) && INT64{P_MobjFlip(mo)} * mo->momz > 0 &&
      player->jumping == 1) {
    mo->momz >>= 1;
    player->jumping = 0;
  }
}

// ---- Flying and swimming

void P_FlyAndSwim(player_t *player) {
  mobj_t *mo = player->mo;
  if (player->pflags & PF_STASIS) return;
  if (player->charability != CA_FLY && !(player->charability == CA_SWIM && (mo->eflags & MFE_UNDERWATER))) return;
  const fixed_t a = player->actionspd / 100;
  const INT64 flipmomz = INT64{P_MobjFlip(mo)} * mo->momz;

  if (player->powers[pw_rultafly]) {
    if (player->charability2 == CA2_MULTIABILITY) {
      if (player->cmd.buttons & BT_JUMP) P_SetObjectMomZ(mo, a / 4, true);
    } else if (player->fly1) {
      if (flipmomz < INT64{FixedMul(5 * a, mo->scale)}) P_SetObjectMomZ(mo, a / 2, true);
      player->fly1--;
    }
    if (player->charability == CA_FLY && player->bot != 1 && !player->spectator && leveltime % 10 == 0)
      S_StartSound(mo, sfx_putput);
    // The momentum is read afresh here, because a flap in this tic may already have changed it.
    if ((player->cmd.buttons & BT_USE) && INT64{P_MobjFlip(mo)} * mo->momz > -INT64{FixedMul(5 * a, mo->scale)})
      P_SetObjectMomZ(mo, -a / 2, true);
  } else {
    if (player->panim == PA_ABILITY) P_SetPlayerMobjState(mo, S_PLAY_SPC4);
    if (player->charability == CA_FLY && mo->state >= &states[S_PLAY_SPC1] && mo->state <= &states[S_PLAY_SPC4] &&
        !player->spectator && leveltime % 10 == 0)
      S_StartSound(mo, sfx_pudpud);
  }
}

// ---- The spin button in the air

void P_AirSpinButton(player_t *player) {
  mobj_t *mo = player->mo;
  if (!(player->cmd.buttons & BT_USE) || !(player->pflags & PF_JUMPED)) return;
  if (!(player->pflags & PF_USEDOWN) && !P_PlayerInPain(player) && !player->climbing &&
      !(player->pflags & (PF_JOLTED | PF_GLIDING | PF_SLIDING)) && InAir(player)) {
    if (P_ShieldKind(player) == SH_JUMP && !player->powers[pw_super]) {
      P_DoJumpShield(player);
    } else if (player->powers[pw_super] && P_AllSevenEmeralds(player) && player->charability == CA_FLY) {
      P_DoJumpShield(player);
      // Must follow the shield jump, since it doubles the momentum that the jump has just set.
      mo->momz = FixedWrap(INT64{mo->momz} * 2);
    }
    if (P_ShieldKind(player) == SH_BOMB && !player->powers[pw_super] && !player->powers[pw_invulnerability])
      P_BlackOw(player);
  }
  // Zeroing momz on each tic cancels the fall, so the player hovers while the button is held and
  // speed stays above 5 units. A rising player is left alone until the climb ends.
  if ((player->charflags & SF_SUPER) && player->powers[pw_super] && player->speed > 5 * mo->scale &&
      INT64{P_MobjFlip(mo)} * mo->momz <= 0) {
    if (player->panim == PA_ROLL || mo->state == &states[S_PLAY_PAIN]) P_SetPlayerMobjState(mo, S_PLAY_SUPERWALK1);
    mo->momz = 0;
    Clear(player, PF_SPINNING);
    player->jumping = 0;
  }
}

// ---- The homing attack in progress

void P_HomingInProgress(player_t *player) {
  mobj_t *mo = player->mo;
  if (player->charability != CA_HOMINGJOLT) {
    player->homing = 0;
    return;
  }
  if (player->homing && mo->tracer) {
    mobj_t *target = mo->tracer;
    P_SpawnJoltMobj(player);
    P_HomingAttack(mo, target);
    // A dead or fretting target ends the chase: the player stops, bounces up 10 units (about 6.35
    // under water), and recoils from a fretting one at an eighth of player->speed, which still
    // holds the value from before the momentum was zeroed.
    if (target->health <= 0 || (target->flags2 & MF2_FRET)) {
      P_SetObjectMomZ(mo, (mo->eflags & MFE_UNDERWATER) ? 415971 : Units(10), false);
      player->homing = 0;
      mo->momx = mo->momy = 0;
      if (target->flags2 & MF2_FRET) P_InstaThrust(mo, mo->angle, -(player->speed / 8));
      // Hitting anything but a boss gives the dash back, so hits can be chained.
      if (!(target->flags & MF_BOSS)) Clear(player, PF_JOLTED);
    }
  }
  if (!(player->pflags & PF_JUMPED)) player->homing = 0;
}
