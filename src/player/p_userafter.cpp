// The player's after-think, run once every object has moved: the ring
// weapon chosen with the weapon buttons, the animation the flags call for,
// the rides on a carrier, the view and the hiding of spectators.
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_main.h"
#include "s_sound.h"

namespace {

// Settles one player's record, body and view at the end of a tic. P_PlayerAfterThink is the way
// in: a dead player gets just the chase camera, a live one goes through weapon, animation, rides
// and view in that order. The view comes last so that it is taken from where the rides leave the
// body, and the body is tested again after them because it may be gone. Weapon choice has two
// steps, the buttons first and then a correction in ChooseWeapon that replaces a weapon the player
// does not have.
constexpr INT32 WEAPONS = 7;  // 0 the normal ring, 1 .. 6 the panels

struct weaponneed_t {
  INT32 panel;
  powertype_t ammo;
};
// Indexed by weapon number, so the order of the rows also decides what the number buttons select.
constexpr weaponneed_t WEAPON_NEEDS[WEAPONS] = {
    {0, pw_infinityring},  // never asked: the normal ring needs nothing
    {RW_AUTO, pw_automaticring},   {RW_BOUNCE, pw_bouncering},     {RW_SCATTER, pw_scatterring},
    {RW_GRENADE, pw_grenadering},  {RW_EXPLODE, pw_explosionring}, {RW_RAIL, pw_railring},
};

bool Available(const player_t *player, INT32 weapon) {
  if (weapon <= 0 || weapon >= WEAPONS) return weapon == 0;
  const weaponneed_t &need = WEAPON_NEEDS[weapon];
  // Panel and ammunition are both needed: a panel whose power is at 0 counts as missing.
  return (player->ringweapons & need.panel) && player->powers[need.ammo] > 0;
}

// Weapon-previous steps down past every weapon that is not there.
INT32 PreviousAvailable(const player_t *player, INT32 weapon) {
  while (weapon > 0 && !Available(player, weapon)) weapon--;
  return weapon;
}

// One change a press: the buttons pick the next or previous weapon or a
// weapon by number.
void PressWeaponButtons(player_t *player) {
  const UINT16 buttons = player->cmd.buttons;
  // The flag is read once for all three kinds of button, so when several are pressed in one tic a
  // later one works on the earlier choice or replaces it.
  if (!(player->pflags & PF_WPNDOWN)) {
    if (buttons & BT_WEAPONNEXT) {
      // May land on a missing weapon; ChooseWeapon then walks on upward.
      player->currentweapon = (player->currentweapon + 1) % WEAPONS;
      player->pflags |= PF_WPNDOWN;
    }
    if (buttons & BT_WEAPONPREV) {
      const INT32 lower = player->currentweapon > 0 ? player->currentweapon - 1 : WEAPONS - 1;
      // Resolved here, since ChooseWeapon only searches upward: stepping down from 5 to a missing
      // 4 would end at 5 again.
      player->currentweapon = PreviousAvailable(player, lower);
      player->pflags |= PF_WPNDOWN;
    }
    const INT32 number = buttons & BT_WEAPONMASK;
    if (number == 1) {
      player->currentweapon = 0;
      player->pflags |= PF_WPNDOWN;
    } else if (number >= 2 && number <= WEAPONS && Available(player, number - 1)) {
      player->currentweapon = number - 1;
      player->pflags |= PF_WPNDOWN;
    }
  }
  // Every weapon button must be up before another press counts.
  if (!(buttons & (BT_WEAPONNEXT | BT_WEAPONPREV | BT_WEAPONMASK))) player->pflags &= ~static_cast<UINT32>(PF_WPNDOWN);
}

void ChooseWeapon(player_t *player) {
  const INT32 before = player->currentweapon;
  PressWeaponButtons(player);
  // A weapon that is not there gives way to the next one up, and past the
  // last to the normal ring.
  INT32 weapon = player->currentweapon;
  if (weapon < 0 || weapon >= WEAPONS) weapon = 0;
  while (weapon > 0 && !Available(player, weapon)) weapon = weapon + 1 < WEAPONS ? weapon + 1 : 0;
  if (weapon && player->health <= 1 && player->powers[pw_infinityring] > 0) weapon = 0;
  player->currentweapon = weapon;
  // Falling back from an empty weapon with no button held makes no sound.
  if (P_IsLocalPlayer(player) && (player->pflags & PF_WPNDOWN) && weapon != before) S_StartSound(nullptr, sfx_wepchg);
}

void FixAnimation(player_t *player) {
  mobj_t *mo = player->mo;
  const bool inpain = mo->state == &states[mo->info->painstate];
  if (player->pflags & PF_GLIDING) {
    if (player->panim != PA_ABILITY) P_SetPlayerMobjState(mo, S_PLAY_ABL1);
  } else if (player->pflags & PF_SLIDING) {
    P_SetPlayerMobjState(mo, static_cast<statenum_t>(mo->info->painstate));
  } else if ((player->pflags & PF_JUMPED) && player->charability2 == CA2_SPINDASH &&
             ((!player->powers[pw_super] && player->panim != PA_ROLL) || inpain)) {
    // A super player is left alone here unless its body is in the pain state.
    P_SetPlayerMobjState(mo, S_PLAY_ATK1);
  }
}

// Any player but the second of a split screen gets the first camera, so the result counts only
// where ViewsThisMachine holds.
camera_t *ViewCamera(const player_t *player) {
  return splitscreen && player == &players[secondarydisplayplayer] ? &camera2 : &camera;
}

bool ViewsThisMachine(const player_t *player) {
  return player == &players[displayplayer] || (splitscreen && player == &players[secondarydisplayplayer]);
}

void SetView(player_t *player) {
  camera_t *cam = ViewCamera(player);
  mobj_t *mo = player->mo;
  if (cam->chase) {
    player->deltaviewheight = 0;
    // The setting is in whole units: 40 at half scale puts the view 20 units up from the feet, or
    // down from the top of a flipped body.
    player->viewheight = FixedMul(cv_viewheight.value << FRACBITS, mo->scale);
    player->viewz = (mo->eflags & MFE_VERTICALFLIP) ? FixedWrap(INT64{mo->z} + mo->height - player->viewheight)
                                                   : FixedWrap(INT64{mo->z} + player->viewheight);
    if (server || addedtogame) P_MoveChaseCamera(player, cam, false);
    return;
  }
  P_CalcHeight(player);
  const INT32 effect = P_ViewEffect(player);
  if (splitscreen && player == &players[secondarydisplayplayer])
    postimgtype2 = effect;
  else
    postimgtype = effect;
}

}  // namespace

void P_PlayerAfterThink(player_t *player) {
  if (player->playerstate == PST_DEAD) {
    camera_t *cam = ViewCamera(player);
    if (ViewsThisMachine(player) && cam->chase && player->mo) P_MoveChaseCamera(player, cam, false);
    return;
  }
  if (P_BodyGone(player)) return;
  mobj_t *mo = player->mo;

  if (player->pflags & PF_ZELKINMODE) {
    player->powers[pw_gravityboots] = 0;
    mo->eflags &= ~MFE_VERTICALFLIP;
  }
  ChooseWeapon(player);
  FixAnimation(player);

  P_RideCarrier(player);
  if (P_BodyGone(player)) return;
  P_HangFromObject(player);
  P_SpinOnMace(player);
  if (P_BodyGone(player)) return;

  if (ViewsThisMachine(player)) SetView(player);

  if ((netgame || multiplayer) && player->spectator) {
    mo->flags2 |= MF2_DONTDRAW;
    mo->flags |= MF_NOGRAVITY;
  }
}
