// The monitor chain: breaking a monitor, the icon it releases, the power-up
// the icon hands to the player who broke it, and the 1-up monitor's face.
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "i_sound.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_things.h"
#include "s_sound.h"

namespace {

// Takes the monitor's face overlay (its tracer) away. Definition rows can
// hand it any tracer; a player's body is only let go, never removed, since
// its player would be left pointing at freed memory.
void RemoveFace(mobj_t *monitor) {
  if (!monitor->tracer) return;
  if (!monitor->tracer->player) P_RemoveMobj(monitor->tracer);
  P_SetTarget(&monitor->tracer, nullptr);
}

// The player who broke the monitor, or null (with a debug note).
player_t *PowerupPlayer(const mobj_t *icon) {
  if (!icon->target || !icon->target->player) {
    CONS_Debug(DBG_ACTIONS, "Powerup has no target.\n");
    return nullptr;
  }
  return icon->target->player;
}

// A plain shield: an unchanged kind keeps its orb; any other kind replaces
// the shield and its orb, keeping the stack bit.
void GiveShield(mobj_t *icon, const char *name, INT32 kind) {
  // The Lua hook is asked first, under the name of the calling action, so a script can take over
  // A_JumpShield without touching A_BombShield. A true answer ends the action before anything is
  // given.
  if (LUA_CallAction(name, icon)) return;
  player_t *player = PowerupPlayer(icon);
  if (!player) return;
  const UINT16 old = player->powers[pw_shield];
  // Only the bits under SH_NOSTACK are compared, so a player who holds the same kind together with
  // the stack bit counts as unchanged and gets no second orb. The sound further down plays in both
  // cases.
  if ((old & SH_NOSTACK) != kind) {
    player->powers[pw_shield] = static_cast<UINT16>((old & SH_STACK) | kind);
    P_SpawnShieldOrb(player);
  }
  P_ActionSound(player->mo, icon->info->seesound);
}

// Takes the object out of the map links and frees the node list left in the global sector_list,
// which is then cleared so that no later link call picks up freed nodes. The object is in no
// position list afterwards, so a caller has to follow with P_SetThingPosition.
void Unlink(mobj_t *mo) {
  P_UnsetThingPosition(mo);
  if (sector_list) {
    P_DelSeclist(sector_list);
    sector_list = nullptr;
  }
}

}  // namespace

void A_RingBox(mobj_t *actor) {
  if (LUA_CallAction("A_RingBox", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  // The amount comes from the icon's definition row, so ring boxes of different worth can share
  // this action.
  P_GivePlayerRings(player, actor->info->reactiontime);
  P_ActionSound(player->mo, actor->info->seesound);
}

void A_AwardScore(mobj_t *actor) {
  if (LUA_CallAction("A_AwardScore", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  P_AddPlayerScore(player, static_cast<UINT32>(actor->info->reactiontime));
  P_ActionSound(player->mo, actor->info->seesound);
}

void A_Invincibility(mobj_t *actor) {
  if (LUA_CallAction("A_Invincibility", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  // The timer is set, not added to: a second pickup restarts the time instead of stacking it.
  player->powers[pw_invulnerability] = static_cast<UINT16>(invulntics + 1);
  // The power above is game state and has to be set on every machine, while the music below
  // belongs to the listener alone. A super player keeps the music already playing.
  if (!P_IsLocalPlayer(player) || player->powers[pw_super]) return;
  S_StopMusic();
  if (maptol & TOL_RETRO) {
    S_ChangeMusic(mus_minvnc, false);
    G_GhostAddColor(3);
  } else {
    S_ChangeMusic(mus_invinc, false);
  }
}

void A_SuperSneakers(mobj_t *actor) {
  if (LUA_CallAction("A_SuperSneakers", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  player->powers[pw_sneakers] = static_cast<UINT16>(sneakertics + 1);
  if (!P_IsLocalPlayer(player) || player->powers[pw_super]) return;
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  // The music can be sped up only when the backend answers a speed query.
  if (I_SetSongSpeed(0.0f) && header && (header->levelflags & LF_SPEEDMUSIC)) {
    // The level's own tune goes on at 1.4 times its speed. When the backend or the level header
    // does not allow that, the shoes tune replaces it.
    S_SpeedMusic(1.4f);
  } else {
    S_StopMusic();
    S_ChangeMusic(mus_shoes, false);
  }
}

void A_ExtraLife(mobj_t *actor) {
  if (LUA_CallAction("A_ExtraLife", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  if (actor->type == MT_1UPICO && !actor->tracer) actor->frame -= 2;  // no face shown
  // Ultimate mode gives neither a life nor rings, and returns before the jingle.
  if (ultimatemode) {
    S_StartSound(player->mo, sfx_lose);
    return;
  }
  // Lives are handed out in coop and competition only; other game types pay 100 rings instead. The
  // jingle follows either way.
  if (gametype == GT_COOP || gametype == GT_COMPETITION) P_GivePlayerLives(player, 1);
  else P_GivePlayerRings(player, 100);
  P_PlayLivesJingle(player);
}

void A_JumpShield(mobj_t *actor) { GiveShield(actor, "A_JumpShield", SH_JUMP); }
void A_RingShield(mobj_t *actor) { GiveShield(actor, "A_RingShield", SH_ATTRACT); }
void A_BombShield(mobj_t *actor) { GiveShield(actor, "A_BombShield", SH_BOMB); }
void A_PityShield(mobj_t *actor) { GiveShield(actor, "A_PityShield", SH_PITY); }

// Does the same shield swap as GiveShield, then resets both breathing timers. That second part
// also runs for a player who already has this shield, so the box still helps them.
void A_WaterShield(mobj_t *actor) {
  if (LUA_CallAction("A_WaterShield", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  const UINT16 old = player->powers[pw_shield];
  if ((old & SH_NOSTACK) != SH_ELEMENTAL) {
    player->powers[pw_shield] = static_cast<UINT16>((old & SH_STACK) | SH_ELEMENTAL);
    P_SpawnShieldOrb(player);
  }
  // Air again: stop the drowning countdown.
  if (player->powers[pw_underwater] && player->powers[pw_underwater] <= 12 * TICRATE + 1)
    P_RestoreMusic(player);
  // Cleared only after the test above, which needs the old value to tell whether the countdown,
  // the last 12 seconds plus one tic, had begun.
  player->powers[pw_underwater] = 0;
  if (player->powers[pw_spacetime] > 1) {
    player->powers[pw_spacetime] = 0;
    P_RestoreMusic(player);
  }
  P_ActionSound(player->mo, actor->info->seesound);
}

void A_ForceShield(mobj_t *actor) {
  if (LUA_CallAction("A_ForceShield", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  const UINT16 old = player->powers[pw_shield];
  // Written on every pickup, unlike in GiveShield: the low bits beside SH_FORCE go back to 1 even
  // if the player already has this shield.
  player->powers[pw_shield] = static_cast<UINT16>((old & SH_STACK) | SH_FORCE | 1);
  // Tests the SH_FORCE bit alone. Comparing whole values would spawn another orb whenever just the
  // low bits differed.
  if (!(old & SH_FORCE)) P_SpawnShieldOrb(player);
  P_ActionSound(player->mo, actor->info->seesound);
}

void A_GravityBox(mobj_t *actor) {
  if (LUA_CallAction("A_GravityBox", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  player->powers[pw_gravityboots] = static_cast<UINT16>(actor->info->reactiontime + 1);
  // This action plays activesound where the other power-ups here play seesound, so the icon's row
  // must fill that field.
  P_ActionSound(player->mo, actor->info->activesound);
}

void A_CustomPower(mobj_t *actor) {
  if (LUA_CallAction("A_CustomPower", actor)) return;
  const INT32 power = var1, value = var2;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  // Negative numbers are as far out of range as large ones.
  if (power < 0 || power >= NUMPOWERS - 1) {
    CONS_Debug(DBG_ACTIONS, "Power #%d out of range!\n", power);
    return;
  }
  const UINT16 old = player->powers[power];
  // The value is cut to 16 bits, so 65537 is stored as 1. For pw_shield this overwrites the whole
  // field, stack bit included.
  player->powers[power] = static_cast<UINT16>(value);
  P_ActionSound(player->mo, actor->info->seesound);
  // Compares what was stored, not var2, so a value that ends up the same after the cut spawns no
  // new orb.
  if (power == pw_shield && player->powers[power] != old) P_SpawnShieldOrb(player);
}

void A_GiveWeapon(mobj_t *actor) {
  if (LUA_CallAction("A_GiveWeapon", actor)) return;
  const INT32 weapons = var1;
  player_t *player = PowerupPlayer(actor);
  if (!player) return;
  // The number is a set of weapon flags, not an index. Twice RW_RAIL is the first value past all
  // combinations up to that flag: were the flag 32, 63 would pass and 64 would be refused.
  if (weapons >= RW_RAIL * 2 || weapons < 0) {
    CONS_Debug(DBG_ACTIONS, "Weapon #%d out of range!\n", weapons);
    return;
  }
  player->ringweapons |= weapons;
  P_ActionSound(player->mo, actor->info->seesound);
}

void A_MorvaxBox(mobj_t *actor) {
  if (LUA_CallAction("A_MorvaxBox", actor)) return;
  player_t *player = PowerupPlayer(actor);
  if (!player || !player->mo) return;
  // The icon is passed as both inflictor and source, so no other player is named as the cause of
  // the hit.
  P_DamageMobj(player->mo, actor, actor, 1);
}

// Finds the nearest eligible player and shows that player's face on the monitor, through an
// overlay held in the monitor's tracer.
void A_1upThinker(mobj_t *actor) {
  if (LUA_CallAction("A_1upThinker", actor)) return;
  INT32 closest = -1;
  fixed_t best = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    const player_t *p = &players[i];
    if (!playeringame[i] || !p->mo || p->bot || p->spectator) continue;
    // In single player a dead player still counts, so the face stays up.
    if ((netgame || multiplayer) && p->playerstate != PST_LIVE) continue;
    const fixed_t d = P_AproxDistance(WrapSub(actor->x, p->mo->x), WrapSub(actor->y, p->mo->y));
    // The negative index lets the first candidate in. The strict comparison leaves a tie with the
    // lower slot: distances 300, 200 and 200 in slots 0 to 2 choose slot 1.
    if (closest < 0 || d < best) {
      closest = i;
      best = d;
    }
  }

  skin_t *skin = closest >= 0 ? P_PlayerSkin(&players[closest]) : nullptr;
  if (closest < 0 || !P_SkinHasBoxFrame(skin)) {
    actor->frame = 0;
    RemoveFace(actor);
    return;
  }

  if (!actor->tracer) {
    mobj_t *face = P_SpawnMobj(actor->x, actor->y, actor->z, MT_OVERLAY);
    if (!face) return;
    P_SetTarget(&actor->tracer, face);
    P_SetTarget(&face->target, actor);
    // A false answer means the face was removed by the state change, so the tracer must be dropped
    // before the lines below write through it.
    if (!P_SetMobjState(face, static_cast<statenum_t>(actor->info->seestate))) {
      P_SetTarget(&actor->tracer, nullptr);
      return;
    }
  }
  // Refreshed on each call, because the overlay is reused when another player becomes the nearest.
  actor->tracer->color = players[closest].mo->color;
  actor->tracer->skin = skin;
}

namespace {

// The item inside the random monitor, chosen by the tv_ weights; -1 when
// every weight is 0.
INT32 RandomMonitorItem() {
  struct weight_t {
    const consvar_t *cv;
    mobjtype_t monitor;
  };
  const weight_t weights[] = {
      {&cv_superring, MT_SUPERRINGBOX}, {&cv_supersneakers, MT_SNEAKERTV}, {&cv_invincibility, MT_INV},
      {&cv_jumpshield, MT_WHITETV},     {&cv_watershield, MT_GREENTV},     {&cv_ringshield, MT_YELLOWTV},
      {&cv_forceshield, MT_BLUETV},     {&cv_bombshield, MT_BLACKTV},      {&cv_1up, MT_PRUP},
      {&cv_morvaxbox, MT_MORVAXBOX},    {&cv_teleporters, MT_MIXUPBOX},    {&cv_recycler, MT_RECYCLETV},
  };
  std::vector<mobjtype_t> list;
  // Each monitor enters the list once per point of weight, up to 9. Weights of 3 for rings, 1 for
  // sneakers and 0 elsewhere make four entries, so rings come up three times in four.
  for (const weight_t &w : weights)
    for (INT32 n = 0; n < w.cv->value && n < 9; n++) list.push_back(w.monitor);
  if (list.empty()) return -1;
  // Answers the chosen monitor's damage field, the item type that A_MonitorPop reads directly for
  // ordinary monitors.
  return mobjinfo[list[P_RandomKey(static_cast<INT32>(list.size()))]].damage;
}

}  // namespace

void A_MonitorPop(mobj_t *actor) {
  if (LUA_CallAction("A_MonitorPop", actor)) return;
  const boolean flipped = (actor->eflags & MFE_VERTICALFLIP) != 0;

  actor->health = 0;
  Unlink(actor);
  actor->flags &= ~MF_SOLID;
  actor->flags |= MF_NOCLIP;
  P_SetThingPosition(actor);

  // The definition rows chain the types: the monitor's speed names the remains, the remains' mass
  // names the explosion, and the monitor's damage names the item.
  const INT32 remainstype = actor->info->speed;
  if (!P_ActionTypeValid("A_MonitorPop", remainstype)) return;

  // The explosion.
  const INT32 explodetype = mobjinfo[remainstype].mass;
  if (P_ActionTypeValid("A_MonitorPop", explodetype)) {
    // A quarter of the height up, mirrored under reverse gravity. For a monitor 40 units high the
    // explosion's bottom sits at 10, or when flipped its top sits at 30.
    fixed_t z = WrapAdd(actor->z, actor->height / 4);
    if (flipped)
      z = WrapSub(WrapAdd(actor->z, 3 * (actor->height / 4)), FixedMul(mobjinfo[explodetype].height, actor->scale));
    mobj_t *boom = P_SpawnMobj(actor->x, actor->y, z, static_cast<mobjtype_t>(explodetype));
    if (boom) {
      if (flipped) {
        boom->eflags |= MFE_VERTICALFLIP;
        boom->flags2 |= MF2_OBJECTFLIP;
      }
      boom->destscale = actor->destscale;
      P_SetScale(boom, actor->scale);
    }
  }

  // The remains, which remember which monitor they were.
  fixed_t rz = actor->z;
  // Lines up the tops when flipped: a 40-unit monitor and 32-unit remains give an offset of 8. The
  // definition's height is unscaled, hence the multiply, while the monitor's own height is used as
  // it is.
  if (flipped) rz = WrapSub(WrapAdd(actor->z, actor->height), FixedMul(mobjinfo[remainstype].height, actor->scale));
  mobj_t *remains = P_SpawnMobj(actor->x, actor->y, rz, static_cast<mobjtype_t>(remainstype));
  if (!remains) {
    P_RemoveMobj(actor);
    return;
  }
  remains->type = actor->type;
  Unlink(remains);
  P_SetThingPosition(remains);
  remains->destscale = actor->destscale;
  P_SetScale(remains, actor->scale);
  remains->threshold = 68;
  remains->skin = nullptr;
  // Copied after the monitor lost MF_SOLID and gained MF_NOCLIP, so the remains do not block
  // either.
  remains->flags = actor->flags;
  remains->flags2 = actor->flags2;
  remains->fuse = actor->fuse;
  P_SetTarget(&tmthing, remains);
  P_ActionSound(remains, actor->info->deathsound);

  // The item.
  INT32 item;
  if (actor->type == MT_QUESTIONBOX) {
    item = RandomMonitorItem();
    if (item < 0) {
      CONS_Alert(CONS_WARNING, "All monitors turned off.\n");
      return;
    }
    remains->flags &= ~MF_AMBUSH;
  } else {
    item = actor->info->damage;
  }

  // Zero is caught before the type check so that an unset field gets its own message.
  if (item == 0) {
    CONS_Debug(DBG_ACTIONS, "Powerup item not defined in 'damage' field for A_MonitorPop\n");
  } else if (P_ActionTypeValid("A_MonitorPop", item)) {
    fixed_t iz = WrapAdd(actor->z, FixedMul(13 * FRACUNIT, actor->scale));
    if (flipped)
      iz = WrapSub(WrapAdd(actor->z, actor->height),
                   FixedMul(WrapAdd(mobjinfo[item].height, 13 * FRACUNIT), actor->scale));
    mobj_t *icon = P_SpawnMobj(actor->x, actor->y, iz, static_cast<mobjtype_t>(item));
    if (icon) {
      if (flipped) icon->eflags |= MFE_VERTICALFLIP;
      icon->destscale = actor->destscale;
      P_SetScale(icon, actor->scale);
      // Passes on whoever broke the monitor. PowerupPlayer reads this target later, and without it
      // the icon gives nothing.
      P_SetTarget(&icon->target, actor->target);

      if (item == MT_1UPICO && icon->target && icon->target->player) {
        RemoveFace(actor);
        player_t *player = icon->target->player;
        skin_t *skin = icon->target->skin;
        if (skin && P_SkinHasBoxFrame(skin)) {
          mobj_t *face = P_SpawnMobj(icon->x, icon->y, icon->z, MT_OVERLAY);
          if (face) {
            P_SetTarget(&face->target, icon);
            P_SetTarget(&icon->tracer, face);
            face->color = player->mo ? player->mo->color : 0;
            face->skin = P_PlayerSkin(player);
            P_SetMobjState(face, static_cast<statenum_t>(icon->info->seestate));
          }
        } else {
          icon->frame -= 2;
        }
      }
    }
  }

  // Comes last, since the steps above still read the monitor's position, scale, target and info.
  P_RemoveMobj(actor);
}
