// The touch rules of items, hazards and other specials, by object type.
#include <algorithm>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "g_state.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_random.h"
#include "p_elevator.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_specdetect.h"
#include "p_tick.h"
#include "p_touch_internal.h"
#include "p_user.h"
#include "p_zelkin_internal.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"
#include "sounds.h"
#include "p_enemy.h"

namespace {

using enum touchrule_t;

bool Bot(const player_t *player) { return player->bot != 0; }

// ---- Rings, coins and blue balls.

touchrule_t Ring(mobj_t *special, player_t *player, bool horizontalonly, bool link) {
  if (!P_CanPickupItem(player, false)) return done;
  special->momx = special->momy = 0;
  // Coins pass horizontalonly and keep their vertical momentum, while rings stop dead. Flung rings
  // and coins pass link as false, so picking them up adds nothing to the flight mode's score.
  if (!horizontalonly) special->momz = 0;
  P_GivePlayerRings(player, 1);
  if (link && P_LevelIs(TOL_ZELKIN)) P_DoZelkinScore(player);
  return commonend;
}

touchrule_t BlueBall(mobj_t *special, player_t *player) {
  if (!P_CanPickupItem(player, false)) return done;
  P_GivePlayerRings(player, 1);
  special->momx = special->momy = special->momz = 0;
  special->destscale = FixedMul(8 * FRACUNIT, special->scale);
  const INT32 deathstate = special->info->deathstate;
  // The growth to eight times the ball's scale is spread over the death state's length: 16 tics
  // give 524288 / 16 = 32768 a tic. A state outside the table, or one with zero or negative tics,
  // can't be divided by and takes the fixed speed instead.
  const INT32 tics = P_StateInTable(deathstate) ? states[deathstate].tics : 0;
  special->scalespeed = tics > 0 ? 8 * FRACUNIT / tics : 52428;
  if (P_LevelIs(TOL_ZELKIN)) P_DoZelkinScore(player);
  return commonend;
}

// ---- Tokens, emblems and emeralds. Their numbers are bits, OR'd in: a
// second item with a bit already held must not carry into the next one.

touchrule_t Token(mobj_t *special, player_t *player) {
  if (Bot(player)) return done;
  tokenlist |= static_cast<UINT32>(special->health);
  // With all seven emeralds already held, the token is paid out as 50 rings. The map's ring total
  // rises by the same 50, so the two stay in step.
  if ((emeralds & 0x7F) == 0x7F) {
    P_GivePlayerRings(player, 50);
    nummaprings += 50;
  } else {
    token++;
  }
  // The token's companion object goes with it, and the reference is dropped so that the dying
  // token doesn't keep pointing at a removed object.
  if (special->tracer) {
    P_RemoveMobj(special->tracer);
    P_SetTarget(&special->tracer, nullptr);
  }
  return commonend;
}

touchrule_t Emblem(mobj_t *special, player_t *player) {
  if (demoplayback || Bot(player)) return done;
  const INT32 number = special->health;
  // Emblem numbers start at 1, so number 1 is slot 0 of the table. A number outside the table
  // marks and saves nothing, but the object is still collected. The mark must come before the
  // unlock check, and both before the save, so that the saved data includes them.
  if (number >= 1 && number <= std::min(numemblems, MAXEMBLEMS)) {
    emblemlocations[number - 1].collected = true;
    M_UpdateUnlockablesAndExtraEmblems();
    G_SaveGameData();
  }
  return commonend;
}

touchrule_t Emerald(mobj_t *special, player_t *player) {
  if (Bot(player)) return done;
  // The type's speed field holds the emerald's bit, and the mask keeps it to the seven emerald
  // bits. A threshold of zero gives it to the shared set, any other value to this player alone.
  const UINT16 bit = static_cast<UINT16>(special->info->speed & 0x7F);
  if (special->threshold == 0) emeralds |= bit;
  else player->powers[pw_emeralds] |= bit;
  mobj_t *spawner = special->target;
  // The link between emerald and spawner is cut on both sides, so neither goes on pointing at the
  // other once the emerald dies.
  if (spawner && spawner->type == MT_EMERALDSPAWN) {
    P_SetTarget(&spawner->target, nullptr);
    spawner->threshold = 0;
    P_SetTarget(&special->target, nullptr);
  }
  return commonend;
}

touchrule_t HuntEmerald(mobj_t *special, player_t *player) {
  if (Bot(player)) return done;
  // Only the slot that holds this emerald is emptied. The hunt is over when all three are null, so
  // a slot that was never filled counts as found. Everyone playing then starts to exit, not just
  // the finder.
  for (mobj_t **hunt : {&hunt1, &hunt2, &hunt3})
    if (*hunt == special) *hunt = nullptr;
  if (!hunt1 && !hunt2 && !hunt3) {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && !players[i].spectator) players[i].exiting = 99;
    S_StartSound(nullptr, sfx_lvpass);
  }
  return commonend;
}

touchrule_t FlingEmerald(mobj_t *special, player_t *player) {
  // Asking as for a weapon also refuses bots. A toss delay still running keeps the player from
  // picking the emerald up yet. The threshold holds the emerald bits and may carry several at
  // once: 0x05 gives two.
  if (!P_CanPickupItem(player, true) || player->tossdelay) return done;
  player->powers[pw_emeralds] |= static_cast<UINT16>(special->threshold & 0x7F);
  return commonend;
}

// ---- Hazards.

touchrule_t SpecialSpikeBall(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (!G_IsSpecialStage(gamemap) || useZelkinSS) {
    P_DamageMobj(toucher, special, special, 1);
    return done;
  }
  if (player->powers[pw_invulnerability] || player->powers[pw_flashing]) return done;
  if (player->powers[pw_super] && (player->powers[pw_emeralds] & 0x7F) != 0x7F) return done;
  if (!player->powers[pw_shield] && !Bot(player)) {
    P_PlayRingLossSound(toucher);
    // The loss is ten, but never below 1: 25 becomes 15, 12 becomes 2, and 11 or less becomes 1,
    // so this step alone can't kill. The player's copy of the health must be kept equal to the
    // body's.
    toucher->health = toucher->health <= 11 ? 1 : toucher->health - 10;
    player->health = toucher->health;
  } else {
    // Bots come here even without a shield, so they lose no health to the ball.
    P_RemoveShield(player);
    S_StartSound(toucher, sfx_shldls);
  }
  P_DoPlayerPain(player, special, nullptr);
  return done;
}

touchrule_t Mine(mobj_t *special) {
  const INT32 blast = special->info->mass;
  // The type's mass field names the object to spawn as the blast, so it is checked before the
  // cast. The toucher isn't damaged directly: harm comes from the radius attack. The state change
  // is last because it may remove the mine, which the earlier steps still use.
  if (P_ValidMobjType(blast))
    P_SpawnMobj(special->x, special->y, special->z, static_cast<mobjtype_t>(blast));
  P_RadiusAttack(special, special, special->info->damage);
  P_ActionSound(special, special->info->deathsound);
  P_SetMobjStateOrRemove(special, special->info->deathstate);
  return done;
}

touchrule_t WaterDrop(mobj_t *special, mobj_t *toucher) {
  // Only a drop still in its spawn state reacts, so the state change below makes it splash once
  // and not on each tic of contact.
  if (special->state != &states[special->info->spawnstate]) return done;
  special->momx = special->momy = special->momz = 0;
  special->flags |= MF_NOGRAVITY;
  special->z = toucher->z + toucher->height - FixedMul(8 * FRACUNIT, special->scale);
  // Both values are read first because the state change may remove the drop. The sound is then
  // picked from a run of consecutive numbers: a mass of 3 adds 0, 1 or 2. The floor of 1 keeps the
  // random range from being empty.
  const INT32 sound = special->info->deathsound, splashes = special->info->mass;
  P_SetMobjStateOrRemove(special, special->info->deathstate);
  if (!P_MobjWasRemoved(special)) P_ActionSound(special, INT64{sound} + P_RandomKey(std::max(splashes, 1)));
  return done;
}

touchrule_t MaceChain(mobj_t *special, mobj_t *toucher, player_t *player) {
  const bool rising = INT64{toucher->momz} * P_MobjFlip(toucher) > 0;
  if (rising || !(special->flags & MF_AMBUSH) || (player->pflags & (PF_ITEMHANG | PF_MACESPIN))) return done;
  // The toucher's feet may be no higher than the chain's middle, and its own middle no lower than
  // the chain's bottom. For a chain at z 100 and 20 high, and a body 48 high, feet from 76 to 110
  // can grab it.
  if (special->z + special->height / 2 < toucher->z || toucher->z + toucher->height / 2 < special->z) return done;
  if (player->powers[pw_flashing]) return done;
  // The reset comes before the tracer and the flag are set, so that it can't undo the new hold.
  P_ResetPlayer(player);
  P_SetTarget(&toucher->tracer, special);
  const mobj_t *hub = special->target;
  // The chain's target decides the kind of hold: these two hubs swing the player around, and any
  // other, or none, just lets the player hang.
  if (hub && (hub->type == MT_SPINMACEPOINT || hub->type == MT_HIDDEN_SLING)) {
    player->pflags |= PF_MACESPIN;
    S_StartSound(toucher, sfx_spin);
    P_SetPlayerMobjState(toucher, S_PLAY_ATK1);
  } else {
    player->pflags |= PF_ITEMHANG;
  }
  return done;
}

touchrule_t Tumbleweed(mobj_t *special, mobj_t *toucher) {
  if (!toucher->momx && !toucher->momy) return done;
  special->momx = toucher->momx;
  special->momy = toucher->momy;
  // A quarter of the horizontal speed becomes lift, plus an eighth of the toucher's own rise.
  // Running at 16 while rising at 8 gives 4 + 1 = 5; a falling toucher adds nothing.
  const fixed_t rising = INT64{toucher->momz} * P_MobjFlip(toucher) > 0 ? toucher->momz : 0;
  special->momz = P_AproxDistance(toucher->momx, toucher->momy) / 4 + rising / 8;
  P_SetMobjStateChecked(special, special->info->seestate);
  return done;
}

touchrule_t AirBubble(mobj_t *special, mobj_t *toucher, player_t *player) {
  if ((player->powers[pw_shield] & SH_NOSTACK) == SH_ELEMENTAL) return done;
  if (P_LevelIs(TOL_ZELKIN) || P_LevelIs(TOL_RETRO)) return done;
  // The bubble's bottom must lie in the middle third of the body, about where the face is. For a
  // body at z 0 and 48 high that is 16 to 32.
  if (special->z < toucher->z + toucher->height / 3 || special->z > toucher->z + 2 * (toucher->height / 3))
    return done;
  UINT16 &air = player->powers[pw_underwater];
  // The music test needs the old air value, so it must come before the refill. The refill only
  // ever raises the air, and is capped because the power is 16 bits wide.
  if (air >= 1 && air <= 421) P_RestoreMusic(player);
  if (air < underwatertics + 1) air = static_cast<UINT16>(std::min<tic_t>(underwatertics + 1, 65535));
  // A climbing player gets the air but keeps the climb, since the gasp state and the reset would
  // end it.
  if (!player->climbing) {
    P_SetPlayerMobjState(toucher, S_PLAY_GASP);
    P_ResetPlayer(player);
  }
  toucher->momx = toucher->momy = toucher->momz = 0;
  return commonend;
}

// ---- Ring weapons. The object's mass names its power; amounts add in int
// and are capped before they go back into the 16-bit power.

touchrule_t WeaponAmmo(mobj_t *special, player_t *player) {
  if (!P_CanPickupItem(player, true)) return done;
  const INT32 power = special->info->mass;
  if (P_IsWeaponPower(power)) {
    // A negative amount counts as zero. With 790 held, 20 picked up and a limit of 800, the sum
    // 810 is cut to 800. The item is used up even when the power is already full.
    const INT32 total = INT32{player->powers[power]} + std::max(special->health, 0);
    player->powers[power] = static_cast<UINT16>(std::min(total, P_WeaponAmmoLimit(power)));
  }
  return commonend;
}

touchrule_t WeaponPanel(mobj_t *special, player_t *player) {
  if (!P_CanPickupItem(player, true)) return done;
  const INT32 power = special->info->mass;
  if (P_IsWeaponPower(power)) {
    const INT32 total = INT32{player->powers[power]} + std::max(special->info->reactiontime, 0);
    player->powers[power] = static_cast<UINT16>(std::min(total, P_WeaponAmmoLimit(power)));
    // The first weapon power has no bit of its own, and the ones after it count up from bit 0:
    // FIRSTWEAPONPOWER + 1 sets 1, and FIRSTWEAPONPOWER + 3 sets 4.
    if (power > FIRSTWEAPONPOWER) player->ringweapons |= 1 << (power - FIRSTWEAPONPOWER - 1);
  }
  return commonend;
}

// ---- Retro items and the bosses' props.

touchrule_t FireFlower(mobj_t *toucher, player_t *player) {
  if (Bot(player)) return done;
  // The flag is OR'd in, so the bits of a shield already worn stay set.
  player->powers[pw_shield] |= SH_FIREFLOWER;
  toucher->color = 1;
  G_GhostAddColor(2);
  return commonend;
}

touchrule_t Shell(mobj_t *special, mobj_t *toucher) {
  // Only a shell at rest can be kicked. It takes the kicker's facing as its direction and keeps
  // the kicker as its target.
  if (special->state != &states[S_SHELL]) return done;
  special->angle = toucher->angle;
  P_InstaThrust(special, special->angle, FixedMul(special->info->speed, special->scale));
  S_StartSound(toucher, sfx_retro2);
  P_SetMobjState(special, S_SHELL1);
  P_SetTarget(&special->target, toucher);
  special->threshold = 52;
  return done;
}

touchrule_t Axe(player_t *player) {
  if (Bot(player)) return done;
  // The elevator code takes its target sector from a line's tag, so a blank line on the stack
  // stands for a real trigger. It lives only for the call.
  line_t trigger{};
  trigger.tag = 649;
  EV_DoElevator(&trigger, static_cast<elevator_e>(6), false);
  if (mobj_t *turtle = P_FirstMobjOfType(MT_TURTLE)) turtle->momz = 5 * FRACUNIT;
  return commonend;
}

touchrule_t Pogo(mobj_t *special, mobj_t *toucher) {
  mobj_t *boss = special->target;
  // The pogo strikes only while its boss is alive and falling by its own gravity; at rest or
  // rising it does nothing.
  if (!boss || boss->health <= 0 || INT64{boss->momz} * P_MobjFlip(boss) >= 0) return done;
  P_DamageMobj(toucher, special, boss, 1);
  // The damage call can lead to either object being removed, so each is checked again before it is
  // touched. The boss is the source of the damage and the pogo the inflictor.
  if (!P_MobjWasRemoved(boss)) {
    boss->flags |= MF_NOGRAVITY;
    boss->momx = boss->momy = boss->momz = 0;
    P_SetMobjStateChecked(boss, mobjinfo[MT_BOSSCRAFT2_POGO].raisestate);
    P_ActionSound(boss, mobjinfo[MT_BOSSCRAFT2_POGO].activesound);
  }
  if (!P_MobjWasRemoved(special)) P_RemoveMobj(special);
  return done;
}

// Sends the toucher away along the angle, keeping its horizontal speed.
void Reflect(mobj_t *special, mobj_t *toucher, player_t *player, angle_t angle) {
  // The horizontal speed is measured before either component is overwritten, since both new ones
  // are built from it.
  const fixed_t speed = P_AproxDistance(toucher->momx, toucher->momy);
  toucher->momx = P_ReturnThrustX(special, angle, speed);
  toucher->momy = P_ReturnThrustY(special, angle, speed);
  toucher->momz = -toucher->momz;
  // A glide would carry the player on in the old direction, so it ends here along with the jump
  // flag.
  if (player->pflags & PF_GLIDING) {
    player->pflags &= ~(PF_GLIDING | PF_JUMPED);
    P_SetPlayerMobjState(toucher, S_PLAY_FALL1);
  }
  P_ActionSound(toucher, special->info->painsound);
}

touchrule_t FakeMobile(mobj_t *special, mobj_t *toucher, player_t *player) {
  const fixed_t behind = P_AproxDistance(toucher->x - toucher->momx - special->x, toucher->y - toucher->momy - special->y);
  const fixed_t here = P_AproxDistance(toucher->x - special->x, toucher->y - special->y);
  fixed_t x = toucher->x, y = toucher->y;
  // If the toucher was nearer a tic ago, it is moving outward, and the angle is taken from its
  // next position. With the centre at 0, x at 10 and momx 4, the old distance 6 is less than 10,
  // so the point used is 14.
  if (behind < here) {
    x += toucher->momx;
    y += toucher->momy;
  }
  Reflect(special, toucher, player, R_PointToAngle2(special->x, special->y, x, y));
  return done;
}

touchrule_t GuardShield(mobj_t *special, mobj_t *toucher, player_t *player) {
  // The subtraction wraps around, so the front half is both ends of the angle range. Facing 10
  // degrees with the toucher at 350 gives 340, which is in front and bounces off. Contact from
  // behind breaks the shield, but only for an attacking player.
  const angle_t towards = R_PointToAngle2(special->x, special->y, toucher->x, toucher->y) - special->angle;
  if (towards <= ANGLE_90 || towards >= ANGLE_270) {
    Reflect(special, toucher, player, special->angle);
    return done;
  }
  if (!P_PlayerAttacking(player)) return done;
  toucher->momx = -toucher->momx / 2;
  toucher->momy = -toucher->momy / 2;
  toucher->momz = -toucher->momz;
  return commonend;
}

touchrule_t Goop(mobj_t *special, mobj_t *toucher, player_t *player) {
  // A player in pain or flashing is let out of the goop instead of being held again.
  if (toucher->state == &states[S_PLAY_PAIN] || player->powers[pw_flashing]) {
    player->powers[pw_ingoop] = 0;
    return done;
  }
  toucher->momx = toucher->momy = 0;
  if (toucher->momz) special->momz = toucher->momz;
  player->powers[pw_ingoop] = 2;
  if (player->pflags & PF_ITEMHANG) {
    // The tracer is let go together with the hang flag, so the player isn't left tied to a chain
    // while stuck.
    P_SetTarget(&toucher->tracer, nullptr);
    player->pflags &= ~PF_ITEMHANG;
  }
  P_ResetPlayer(player);
  mobj_t *boss = special->target;
  if (boss && boss->state == &states[S_DARKPOD_SHOOT1]) {
    // The random number is drawn only when the boss has less than 3 health. Swapping the two tests
    // would draw more often and shift the results of later draws.
    if (boss->health < 3 && (P_Random() & 1)) P_SetMobjStateChecked(boss, boss->info->missilestate);
    else P_SetMobjStateChecked(boss, boss->info->raisestate);
  }
  return done;
}

// ---- Capture the flag.

touchrule_t Flag(mobj_t *special, player_t *player) {
  const bool red = special->type == MT_REDFLAG;
  const INT32 team = red ? 1 : 2;
  const char *colour = red ? "red" : "blue";
  // A fuse of 1 means the flag is already on its way home, so a second touch in that tic must not
  // return or take it again.
  if (Bot(player) || player->powers[pw_flashing] || player->tossdelay || !special->spawnpoint || special->fuse == 1)
    return done;
  const INT32 pnum = static_cast<INT32>(player - players);

  if (player->ctfteam == team) {
    const mapthing_t *home = special->spawnpoint;
    // Home is compared in whole map units, so a flag a fraction of a unit off its spawn point
    // still counts as being at home.
    if ((special->x >> FRACBITS) == home->x && (special->y >> FRACBITS) == home->y) return done;
    special->flags2 |= MF2_JUSTATTACKED;
    special->fuse = 1;  // home next tic
    // The return is announced only when the player stands outside the base: the sector special is
    // 3 for team 1 and 4 for team 2. The flag goes home either way.
    if (!P_PlayerTouchingSectorSpecial(player, 4, player->ctfteam + 2)) {
      CONS_Printf("%s returned the %s flag to base.\n", player_names[pnum], colour);
      if (players[consoleplayer].ctfteam == player->ctfteam) S_StartSound(nullptr, sfx_hoop1);
    }
    return done;
  }
  if (player->ctfteam == 0 || player->powers[pw_super]) return done;

  player->gotflag |= red ? GF_REDFLAG : GF_BLUEFLAG;
  CONS_Printf("%s picked up the %s flag!\n", player_names[pnum], colour);
  // The global pointer is dropped before the common end kills the flag, so it doesn't keep
  // pointing at a dead object.
  if (red) redflag = nullptr;
  else blueflag = nullptr;
  player->pflags &= ~PF_GLIDING;
  player->climbing = 0;
  if (player->powers[pw_rultafly]) player->powers[pw_rultafly] = 1;
  return commonend;
}

// ---- Star posts: the number is the post's health.

void StarPostForEveryone(mobj_t *special, player_t *player, mobj_t *toucher) {
  // In a netgame race each machine lights the posts only for its own player. Post states can
  // therefore differ between machines, and shared game logic must not depend on them.
  const bool mineonly = netgame && circuitmap;
  const bool show = !mineonly || player == &players[consoleplayer];
  P_ForEachMobj([&](mobj_t *post) {
    if (post == special || post->type != MT_STARPOST || post->health != special->health) return;
    if (show) P_SetMobjStateChecked(post, post->info->painstate);
  });
  P_ActionSound(toucher, special->info->painsound);
  if (show) P_SetMobjStateChecked(special, special->info->painstate);
}

touchrule_t StarPost(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (Bot(player)) return done;
  const INT32 number = special->health;
  // In a race, posts must be taken in order: after post 2, post 3 is accepted and post 4 refused.
  // Each refused touch sets the delay again, so the sound plays once and not on every tic of
  // contact.
  if (circuitmap && number > player->starpostnum + 1) {
    if (!player->tossdelay) S_StartSound(toucher, sfx_lose);
    player->tossdelay = 3;
    return done;
  }
  if (number > 90) {
    CONS_Debug(DBG_ACTIONS, "Bad Starpost Number!\n");
    return done;
  }
  // The same or an earlier post changes nothing, so the saved respawn point only moves forward.
  if (number <= player->starpostnum) return done;

  player->starposttime = leveltime;
  // The position is kept in whole map units. The height is the post's and not the toucher's, so a
  // player who jumps into it isn't saved in mid-air.
  player->starpostx = static_cast<INT16>(toucher->x >> FRACBITS);
  player->starposty = static_cast<INT16>(toucher->y >> FRACBITS);
  player->starpostz = static_cast<INT16>(special->z >> FRACBITS);
  player->starpostangle = special->angle;
  player->starpostnum = number;
  // This puts every post up to this number, the touched one included, into the passed state. It
  // must run before the next call, which puts the posts of this number into their fresh state; the
  // other way round that would be lost.
  P_ClearStarPost(number);
  StarPostForEveryone(special, player, toucher);
  return done;
}

}  // namespace

touchrule_t P_TouchItemRule(mobj_t *special, mobj_t *toucher, player_t *player) {
  const mobjtype_t type = special->type;
  // These range tests rely on the order of the object types: a type inserted between the two ends
  // would get the same rule.
  if (type >= MT_BOUNCERING && type <= MT_GRENADERING) return WeaponAmmo(special, player);
  if (type >= MT_BOUNCEPICKUP && type <= MT_GRENADEPICKUP) return WeaponPanel(special, player);
  if (type >= MT_EMERALD1 && type <= MT_EMERALD7) return Emerald(special, player);
  switch (type) {
    case MT_RING: return Ring(special, player, false, true);
    case MT_FLINGRING: return Ring(special, player, false, false);
    // For the wrong team the answer is done and not norule, because norule would let the caller
    // collect the ring anyway.
    case MT_REDTEAMRING: return player->ctfteam == 1 ? Ring(special, player, false, true) : done;
    case MT_BLUETEAMRING: return player->ctfteam == 2 ? Ring(special, player, false, true) : done;
    case MT_COIN: return Ring(special, player, true, true);
    case MT_FLINGCOIN: return Ring(special, player, true, false);
    case MT_BLUEBALL: return BlueBall(special, player);
    case MT_EMMY: return Token(special, player);
    case MT_REDFLAG:
    case MT_BLUEFLAG: return Flag(special, player);
    case MT_EMBLEM: return Emblem(special, player);
    case MT_EMERHUNT: return HuntEmerald(special, player);
    case MT_FLINGEMERALD: return FlingEmerald(special, player);
    case MT_SPECIALSPIKEBALL: return SpecialSpikeBall(special, toucher, player);
    case MT_STARPOST: return StarPost(special, toucher, player);
    case MT_BIGMINE:
    case MT_BIGAIRMINE: return Mine(special);
    case MT_WATERDROP: return WaterDrop(special, toucher);
    case MT_SMALLMACECHAIN:
    case MT_BIGMACECHAIN: return MaceChain(special, toucher, player);
    case MT_BIGTUMBLEWEED:
    case MT_LITTLETUMBLEWEED: return Tumbleweed(special, toucher);
    case MT_EXTRALARGEBUBBLE: return AirBubble(special, toucher, player);
    case MT_FIREFLOWER: return FireFlower(toucher, player);
    case MT_SHELL: return Shell(special, toucher);
    case MT_AXE: return Axe(player);
    case MT_BOSSCRAFT2_POGO: return Pogo(special, toucher);
    case MT_FAKEMOBILE: return FakeMobile(special, toucher, player);
    case MT_GUARDSHIELD: return GuardShield(special, toucher, player);
    case MT_BLACKMORVAX_GOOPFIRE: return Goop(special, toucher, player);
    default: return P_TouchZelkinRule(special, toucher, player);
  }
}

void P_ClearStarPost(INT32 postnum) {
  P_ForEachMobj([&](mobj_t *post) {
    // The test takes in all lower numbers, so posts that a player skipped show as passed too.
    if (post->type == MT_STARPOST && post->health <= postnum) P_SetMobjStateChecked(post, post->info->seestate);
  });
}

void P_ResetStarposts() {
  P_ForEachMobj([](mobj_t *post) {
    if (post->type == MT_STARPOST) P_SetMobjStateChecked(post, post->info->spawnstate);
  });
}
