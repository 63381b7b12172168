// The touch rules of the flight mode's objects: the drone, loop markers,
// bumpers, hoops, wings, power-ups and the goal capsule.
#include <algorithm>
#include <vector>

#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ticcmd.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_encircle.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_touch_internal.h"
#include "p_user.h"
#include "s_sound.h"
#include "sounds.h"
#include "v_video.h"
#include "p_enemy.h"

namespace {

using enum touchrule_t;

bool InMode(const player_t *player) { return player->pflags & PF_ZELKINMODE; }
bool SpecialStage() { return G_IsSpecialStage(gamemap); }

// The flying character that is drawn in place of the body.
void GiveFlyer(mobj_t *toucher) {
  mobj_t *flyer = P_SpawnMobj(toucher->x, toucher->y, toucher->z, MT_ZELKINCHAR);
  // The flyer hangs on the body's tracer. CarriesGotEmerald, P_ZelkinerizePlayer and
  // P_ZelkinMovement all look for it there.
  if (flyer) P_SetTarget(&toucher->tracer, flyer);
}

// In single player the drone remembers who flies from it.
void TakeDrone(mobj_t *drone, mobj_t *toucher) {
  if (!netgame && !multiplayer) P_SetTarget(&drone->tracer, toucher);
}

// Follows body to tracer to target, the chain that ShowNextEmerald builds when a special stage's
// capsule opens. Every link may be null, so each is tested before the next is read.
bool CarriesGotEmerald(const mobj_t *body) {
  const mobj_t *flyer = body ? body->tracer : nullptr;
  return flyer && flyer->target && flyer->target->type == MT_GOTEMERALD;
}

// The cases are tried in order: bonus time in a normal level, bonus time in a special stage, then
// a first entry. A player who flies without bonus time reaches the last test and is turned away,
// so a drone can't restart a running flight.
touchrule_t Drone(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (player->bot) return done;
  if (!SpecialStage() && player->bonustime && !player->exiting) {
    // Someone still flying keeps the flyer they have. P_ZelkinerizePlayer runs either way, since
    // it also moves the player on to the next mare and restarts the clock.
    if (!InMode(player)) {
      TakeDrone(special, toucher);
      GiveFlyer(toucher);
    }
    P_ZelkinerizePlayer(player, special->health);
    P_ActionSound(toucher, special->info->activesound);
    return done;
  }
  if (SpecialStage() && player->bonustime && !player->exiting) {
    // While a living player carries the emerald, only a carrier may use the drone. If nobody
    // living carries it, any player in bonus time may, so the stage can still be finished.
    bool anyone = false;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && players[i].mo && players[i].mo->health > 0 && CarriesGotEmerald(players[i].mo))
        anyone = true;
    if (CarriesGotEmerald(toucher) || !anyone) {
      P_ZelkinerizePlayer(player, special->health);
      P_GiveEmerald(false);
    }
    return done;
  }
  if ((SpecialStage() && player->exiting) || InMode(player)) return done;
  TakeDrone(special, toucher);
  S_StartSound(toucher, sfx_supert);
  // Must come before P_ZelkinerizePlayer, which starts the transformation state on the body's
  // tracer and skips that when there is no flyer.
  GiveFlyer(toucher);
  P_ZelkinerizePlayer(player, special->health);
  return done;
}

// ---- The encircle: a flight path closed into a loop.

struct point_t {
  fixed_t x, y, z;
};

point_t LoopCentre(const std::vector<mobj_t *> &markers, const mobj_t *dropped) {
  // Sums whole map units in 64 bits so that many markers can't overflow. The count starts at 1 for
  // the dropped marker itself, so the division is never by zero. Marker x values of 100 and 200
  // with the dropped one at 0 give 300 / 3 = 100.
  INT64 x = dropped->x >> FRACBITS, y = dropped->y >> FRACBITS, z = dropped->z >> FRACBITS, n = 1;
  for (const mobj_t *m : markers) {
    // The fuse holds the leveltime at which P_ZelkinMovement spawned the marker. A smaller one was
    // laid before the crossing point and is not part of the loop.
    if (m->fuse < dropped->fuse) continue;
    x += m->x >> FRACBITS;
    y += m->y >> FRACBITS;
    z += m->z >> FRACBITS;
    n++;
  }
  return {FixedWrap(x / n * FRACUNIT), FixedWrap(y / n * FRACUNIT), FixedWrap(z / n * FRACUNIT)};
}

void EncircleCatches(mobj_t *toucher, player_t *player, const point_t &c, fixed_t radius) {
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo == toucher || P_MobjWasRemoved(mo)) return;
    if (P_AproxDistance(P_AproxDistance(mo->x - c.x, mo->y - c.y), mo->z - c.z) > radius) return;
    if (mo->flags & MF_SHOOTABLE) {
      P_DamageMobj(mo, toucher, toucher, 1);
      // The damage may have removed the object, so this is asked again before its flags are read.
      // The state change below needs the same test.
      if (P_MobjWasRemoved(mo)) return;
    }
    const bool hidden = (mo->flags & MF_ZELKINITEM) && !(mo->flags & MF_SPECIAL) && mo->health > 0 &&
                        (!(mo->flags2 & MF2_STRONGBOX) || player->bonustime);
    if (hidden) {
      P_SetMobjStateChecked(mo, mo->info->seestate);
      if (P_MobjWasRemoved(mo)) return;
      // Dropping MF_ZELKINITEM makes the reveal happen once, and MF_SPECIAL makes the item
      // touchable. A revealed ring or wing goes on to the test below and is pulled in the same
      // pass.
      mo->flags = (mo->flags & ~MF_ZELKINITEM) | MF_SPECIAL;
      S_StartSound(toucher, sfx_hidden);
    }
    if (mo->type == MT_RING || mo->type == MT_ZELKINWING || mo->type == MT_COIN || mo->type == MT_BLUEBALL) {
      mo->flags |= MF_NOCLIP | MF_NOCLIPHEIGHT;
      mo->flags2 |= MF2_ZELKINPULL;
      P_SetTarget(&mo->tracer, toucher);
    }
  });
}

touchrule_t LoopHelper(mobj_t *special, mobj_t *toucher, player_t *player) {
  // Only the player's own, old enough markers close a loop; otherwise the trail just behind the
  // body would do it. With a body fuse of 1000, a marker of 964 counts and one of 965 does not.
  if (special->target != toucher || special->fuse >= toucher->fuse - 35) return done;
  std::vector<mobj_t *> markers;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo != special && mo->type == MT_ZELKINLOOPHELPER && mo->target == toucher) markers.push_back(mo);
  });
  const point_t c = LoopCentre(markers, special);
  // The older markers go as well, so the next loop starts from a fresh trail. LoopCentre has to
  // run first because it reads their positions.
  for (mobj_t *m : markers) P_RemoveMobj(m);
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == MT_ZELKINSPARKLE && mo->target == toucher) mo->tics = 1;
  });

  // The radius reaches from the centre to the crossing point, so it must be taken before that
  // marker is removed.
  fixed_t radius = P_AproxDistance(P_AproxDistance(special->x - c.x, special->y - c.y), special->z - c.z);
  if (player->powers[pw_zelkin_superloop]) radius = FixedWrap(INT64{radius} * 2);
  P_RemoveMobj(special);
  // Too small a loop has still used up its markers but catches nothing. The doubling comes first,
  // so a radius of 20 units passes with the super loop power, as 40.
  if (radius < 30 * FRACUNIT) return done;

  const bool super = player->powers[pw_zelkin_superloop];
  const INT32 look = super ? mobjinfo[MT_ZELKINSPARKLE].seestate : S_NULL;
  const statenum_t state = P_StateInTable(look) ? static_cast<statenum_t>(look) : S_NULL;
  for (INT32 i = 0; i < 16; i++)
    P_SpawnEncircle(c.x, c.y, c.z, radius, 16, MT_ZELKINSPARKLE, state, static_cast<angle_t>(i) * ANGLE_22h, false);
  S_StartSound(toucher, sfx_prloop);
  EncircleCatches(toucher, player, c, radius);
  return done;
}

// ---- Bumpers. The threshold picks a direction in steps of 30 degrees.

INT32 BumperAngle(INT32 threshold) {
  // Values below 1 are taken as plain degrees, the others as steps: 4 gives 119, 12 gives 359, and
  // 13 gives 389, which wraps to 29. Adding 360 before the second remainder keeps negative input
  // in 0 to 359.
  const INT32 degrees = threshold < 1 ? threshold : threshold * 30 - 1;
  return ((degrees % 360) + 360) % 360;
}

touchrule_t Bumper(mobj_t *special, mobj_t *toucher, player_t *player) {
  // A hit sets bumpertime to 17, and the next one counts only when it is down to 7 or less. A body
  // still overlapping the bumper is therefore not thrown again at once.
  if (player->exiting || player->bumpertime > 7) return done;
  P_ActionSound(toucher, special->info->seesound);
  player->bumpertime = 17;
  if (InMode(player)) {
    // In flight only direction and speed are set. P_ZelkinMovement turns them into motion, and
    // Steer ignores the stick while bumpertime lasts.
    player->flyangle = BumperAngle(special->threshold);
    player->speed = FixedMul(special->info->speed, special->scale);
    toucher->z = special->z + special->height / 4;
    return done;
  }
  // The map links depend on x and y, so the body is unlinked before they change and linked again
  // after. The height needs no relinking.
  P_UnsetThingPosition(toucher);
  toucher->x = special->x;
  toucher->y = special->y;
  P_SetThingPosition(toucher);
  toucher->z = special->z + special->height / 4;

  // The square root of the product is the geometric mean of both scales: scales of 4 and 1 throw
  // twice as hard as 1 and 1.
  const fixed_t v = FixedMul(special->info->speed / 75, FixedSqrt(FixedMul(toucher->scale, special->scale)));
  const INT32 degrees = special->threshold < 1 ? 0 : BumperAngle(special->threshold);
  const angle_t d = FixedAngle(degrees * FRACUNIT);
  const UINT32 fa = d >> ANGLETOFINESHIFT;
  P_InstaThrust(toucher, special->angle, FixedMul(finecosine[fa], v) / 10);
  toucher->momz = FixedMul(finesine[fa], v) / 11;
  toucher->angle = special->angle;
  if (player == &players[consoleplayer]) localangle = toucher->angle;
  else if (splitscreen && player == &players[secondarydisplayplayer]) localangle2 = toucher->angle;
  P_ResetPlayer(player);
  P_SetPlayerMobjState(toucher, S_PLAY_FALL1);
  return done;
}

// ---- Hoops.

void GrowDrillMeter(player_t *player) {
  if (!SpecialStage()) {
    player_t *who = player->bot ? &players[consoleplayer] : player;
    // May go beyond the limit here; P_ZelkinMovement cuts the meter to MAX_DRILL_METER at its next
    // tic.
    who->drillmeter += 17;
    return;
  }
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && InMode(&players[i])) players[i].drillmeter += 17;
}

touchrule_t Hoop(mobj_t *special, mobj_t *toucher, player_t *player) {
  mobj_t *head = special;
  // A touch may hit any piece of the chain, so the walk first goes back to its head. The guard
  // ends it should the links form a ring.
  for (INT32 guard = 0; head->hprev && guard < 4096; guard++) head = head->hprev;
  INT32 index = 0, seen = 0;
  std::vector<mobj_t *> points;
  // A broken chain must not loop for ever.
  for (mobj_t *piece = head; piece && seen < 4096; piece = piece->hnext, seen++) {
    if (piece->type == MT_HOOP) {
      piece->movedir = index++;
      piece->fuse = 11;
      if (mobj_t *centre = piece->target) {
        piece->extravalue1 = centre->extravalue1;
        piece->extravalue2 = centre->extravalue2;
        centre->threshold = 4242;
      }
    } else {
      // Removal waits until the walk is over, because the loop still needs this piece's hnext.
      points.push_back(piece);
    }
  }
  for (mobj_t *p : points)
    if (!P_MobjWasRemoved(p)) P_RemoveMobj(p);

  P_DoZelkinScore(player);
  GrowDrillMeter(player);
  const INT32 links = player->linkcount;
  // Read after P_DoZelkinScore, which can raise the count: 5 links still play the first sound, 6
  // the second and 11 the third.
  S_StartSound(toucher, links <= 5 ? sfx_hoop1 : links <= 10 ? sfx_hoop2 : sfx_hoop3);
  return done;
}

touchrule_t Wing(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (SpecialStage() && useZelkinSS) {
    P_ActionSound(toucher, special->info->painsound);
    player->totalring++;
  } else {
    P_ActionSound(toucher, special->info->deathsound);
  }
  P_DoZelkinScore(player);
  P_KillMobj(special, nullptr, toucher);  // its sound has played
  return done;
}

// ---- Power-ups of the mode.

UINT16 PowerAmount(INT64 amount) { return static_cast<UINT16>(std::clamp<INT64>(amount, 0, 65535)); }

void GivePowerUp(player_t *p, mobj_t *special) {
  const INT32 amount = special->info->speed;
  switch (special->type) {
    case MT_ZELKINSUPERLOOP: p->powers[pw_zelkin_superloop] = PowerAmount(amount); break;
    case MT_ZELKINDRILLREFILL: p->drillmeter = amount; break;
    case MT_ZELKINHELPER:
      p->powers[pw_zelkin_helper] = PowerAmount(amount);
      if (p->mo) {
        mobj_t *helper = P_SpawnMobj(p->mo->x, p->mo->y, p->mo->z + mobjinfo[MT_PLAYER].height, MT_ZELKOPIANHELPER);
        if (helper) P_SetTarget(&helper->target, p->mo);
      }
      break;
    case MT_ZELKINEXTRATIME:
      // Both times grow by the same amount, so their difference, the time flown so far, stays as
      // it was. A negative amount counts as 0, since the fields are unsigned.
      p->zelkintime += static_cast<tic_t>(std::max(amount, 0));
      p->startedtime += static_cast<tic_t>(std::max(amount, 0));
      P_RestoreMusic(p);
      break;
    case MT_ZELKINLINKFREEZE:
      p->linktimer = 70;
      // A special stage adds to what is left, other levels replace it: with 100 left, an amount of
      // 350 gives 450 or 350.
      p->powers[pw_zelkin_linkfreeze] =
          PowerAmount(SpecialStage() ? INT64{p->powers[pw_zelkin_linkfreeze]} + amount : amount);
      break;
    default: break;
  }
}

const char *PowerUpName(mobjtype_t type) {
  switch (type) {
    case MT_ZELKINSUPERLOOP: return "Super Encircle";
    case MT_ZELKINDRILLREFILL: return "Drill Refill";
    case MT_ZELKINHELPER: return "Zelkopian Helper";
    case MT_ZELKINEXTRATIME: return "Extra Time";
    default: return "Link Freeze";
  }
}

touchrule_t PowerUp(mobj_t *special, player_t *player) {
  if (player->bot || !InMode(player)) return done;
  if (!SpecialStage()) {
    GivePowerUp(player, special);
  } else {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && InMode(&players[i])) GivePowerUp(&players[i], special);
    P_ActionSound(nullptr, special->info->deathsound);
  }
  if (player == &players[displayplayer] || SpecialStage()) {
    char text[64];
    snprintf(text, sizeof text, "\\\\\\\\\\\\\\\\%s", PowerUpName(special->type));
    HU_SetCEchoFlags(V_AUTOFADEOUT);
    HU_SetCEchoDuration(4);
    HU_DoCEcho(text);
  }
  return commonend;
}

// ---- The goal capsule.

touchrule_t GoalCapsule(mobj_t *special, mobj_t *toucher, player_t *player) {
  if (player->bot) return done;
  if (InMode(player) && !toucher->target) return done;
  if (player->mare != special->threshold) return done;
  // Runs before the ring test below, so a player with no rings can still feed the capsule with
  // those of the others. Health is rings plus one: 51 hands over 50 and leaves 1.
  if (SpecialStage() && !player->exiting) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      player_t *other = &players[i];
      if (!playeringame[i] || other == player || !other->mo || other->mo->health <= 1) continue;
      P_GivePlayerRings(player, other->mo->health - 1);
      other->mo->health = other->health = 1;
    }
  }
  if (toucher->health < 2 || player->exiting) return done;
  P_SetTarget(&player->capsule, special);
  // The player's number plus one, so that player 0 is not mistaken for nobody. While it is nonzero
  // CapsuleBeingFed stops the clock; OpenCapsule sets it back to 0.
  special->reactiontime = static_cast<INT32>(player - players) + 1;
  P_SetTarget(&special->target, nullptr);
  player->texttimer = 0;
  return done;
}

}  // namespace

touchrule_t P_TouchZelkinRule(mobj_t *special, mobj_t *toucher, player_t *player) {
  switch (special->type) {
    case MT_ZELKINDRONE: return Drone(special, toucher, player);
    case MT_ZELKINLOOPHELPER: return LoopHelper(special, toucher, player);
    case MT_ZELKINBUMPER: return Bumper(special, toucher, player);
    case MT_HOOPCOLLIDE: return Hoop(special, toucher, player);
    case MT_ZELKINWING: return Wing(special, toucher, player);
    case MT_ZELKINSUPERLOOP:
    case MT_ZELKINDRILLREFILL:
    case MT_ZELKINHELPER:
    case MT_ZELKINEXTRATIME:
    case MT_ZELKINLINKFREEZE: return PowerUp(special, player);
    case MT_GOALCAPSULE: return GoalCapsule(special, toucher, player);
    default: return norule;
  }
}
