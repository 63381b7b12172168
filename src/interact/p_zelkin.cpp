// The Zelkin flight mode around the flight itself: entering and leaving it,
// mares and axes, feeding the goal capsule, and the link score.
#include <algorithm>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_ticcmd.h"
#include "m_random.h"
#include "p_camchase.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_zelkin_internal.h"
#include "r_geometry.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

bool SpecialStage() { return G_IsSpecialStage(gamemap); }
bool Races() { return gametype == GT_COMPETITION || gametype == GT_RACE; }
bool InMode(const player_t *player) { return player->pflags & PF_ZELKINMODE; }
bool SinglePlayer() { return !netgame && !multiplayer; }

// Cleared both on entering and on leaving the mode, so that no jump, spin, glide or drill begun on
// one side carries over to the other.
constexpr UINT32 ABILITY_FLAGS = PF_ATTACKDOWN | PF_USEDOWN | PF_JUMPDOWN | PF_JUMPED | PF_SPINNING | PF_STARTDASH |
                                 PF_JOLTED | PF_GLIDING | PF_DRILLING;

// Health is rings plus one, so 26 means 25 rings. A missing body, or one with no health, counts as
// 0 instead of -1.
INT32 Rings(const player_t *player) { return player->mo ? std::max(player->mo->health - 1, 0) : 0; }

void EmptyRings(player_t *player) {
  // The count is kept on the player and on the body, and both must change together. Empty is 1,
  // because 0 would mean dead.
  player->health = 1;
  if (player->mo) player->mo->health = 1;
}

// The chase-camera distance of the player's view, when it is a local one.
void SetCameraDistance(player_t *player, const char *value) {
  if (splitscreen && player == &players[secondarydisplayplayer]) CV_Set(&cv_cam2_dist, value);
  else if (player == &players[displayplayer]) CV_Set(&cv_cam_dist, value);
}

void KeepMareRecord(player_t *player, UINT8 mare) {
  // Needs marescore and marebegunat as they were during the mare, so callers run it before
  // CloseMare and before the start time is renewed. The mare is stored counting from 1.
  if (SinglePlayer() && P_IsLocalPlayer(player))
    G_AddTempZelkinRecords(player->marescore, leveltime - player->marebegunat, static_cast<UINT8>(mare + 1));
}

void CloseMare(player_t *player) {
  player->lastmarescore = player->marescore;
  player->marescore = 0;
  EmptyRings(player);
}

// No capsule is left: the level ends for everyone.
void FinishLevel(player_t *entering) {
  P_SetTarget(&entering->mo->target, nullptr);
  // Summed before the loop below, in which CloseMare sets each player's health to 1.
  INT32 pool = 0;
  if (SpecialStage())
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) pool += std::max(players[i].health - 1, 0);

  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *p = &players[i];
    if (!playeringame[i] || !p->mo || p->spectator) continue;
    p->texttimer = 95;
    p->textvar = 4;
    p->lastmare = p->mare;
    if (!SpecialStage()) {
      p->finishedrings = static_cast<INT16>(Rings(p));
      P_AddPlayerScore(p, static_cast<UINT32>(Rings(p)) * 50);
    } else {
      p->finishedrings = static_cast<INT16>(pool);
      P_AddPlayerScore(entering, static_cast<UINT32>(pool) * 50);
    }
    // The score, the ring count and the record are all taken before CloseMare clears what they are
    // made from.
    KeepMareRecord(p, p->mare);
    CloseMare(p);
    P_DoPlayerExit(p);
  }
}

void EnterMare(player_t *player, UINT8 oldmare) {
  // The lowest open capsule still belongs to the mare the player was in, so rings, score and start
  // time are kept and only the text is shown.
  if (player->mare == oldmare) {
    player->textvar = 5;
    // The text ends around tic 110 of the map but lasts at least 40 tics: at tic 0 it gets 110, at
    // tic 60 it gets 50, from tic 70 on it gets 40.
    player->texttimer = timeinmap + 40 < 110 ? static_cast<UINT8>(110 - timeinmap) : 40;
    return;
  }
  // Rings left over from the old mare pay 50 points each, so 20 give 1000. CloseMare empties them
  // further down, which is why this comes first.
  P_AddPlayerScore(player, static_cast<UINT32>(Rings(player)) * 50);
  player->lastmare = oldmare;
  player->texttimer = 140;
  player->textvar = 4;
  player->finishedrings = static_cast<INT16>(Rings(player));
  KeepMareRecord(player, oldmare);
  CloseMare(player);
  player->marebegunat = leveltime;
}

}  // namespace

// Serves the first entry and each later mare alike. It resets the body, starts the clock, then
// asks P_TransferToNextMare for an axis; success leads to EnterMare, failure to FinishLevel.
void P_ZelkinerizePlayer(player_t *player, INT32 seconds) {
  if (!player || player->bot || !player->mo) return;
  mobj_t *body = player->mo;
  player->pflags &= ~ABILITY_FLAGS;
  player->homing = 0;
  player->speed = 0;
  player->climbing = 0;
  player->secondjump = 0;
  body->fuse = 0;
  player->powers[pw_shield] = 0;
  // The hidden body does the moving without gravity while the flyer on its tracer is what gets
  // drawn. P_DeZelkinerizePlayer undoes both flags.
  body->flags |= MF_NOGRAVITY;
  body->flags2 |= MF2_DONTDRAW;
  SetCameraDistance(player, "320");

  // A drone of no time gives none (an unsigned count must not wrap into a
  // near-endless flight).
  player->startedtime = player->zelkintime = seconds > 0 ? static_cast<tic_t>(seconds) * TICRATE : 0;
  player->bonustime = false;
  P_RestoreMusic(player);
  // While the flyer is in this transformation, CountTime holds the clock and P_ZelkinMovement
  // holds the body still.
  if (body->tracer) P_SetMobjState(body->tracer, S_SUPERTRANS1);
  // Raises a low meter but never lowers a fuller one: outside races 100 becomes 800, while 1200
  // stays.
  player->drillmeter = std::max(player->drillmeter, Races() ? 960 : 800);

  // Has to be saved here, as P_TransferToNextMare overwrites player->mare and EnterMare compares
  // the two.
  const UINT8 oldmare = player->mare;
  if (!P_TransferToNextMare(player)) FinishLevel(player);
  else EnterMare(player, oldmare);
  player->pflags |= PF_ZELKINMODE;
}

// Safe to call with a null player and works for one without a body. Callers must not use the flyer
// afterwards, because it is removed here.
void P_DeZelkinerizePlayer(player_t *player) {
  if (!player) return;
  mobj_t *body = player->mo;
  player->powers[pw_underwater] = 0;
  player->secondjump = 0;
  player->jumping = 0;
  player->homing = 0;
  player->climbing = 0;
  player->speed = 0;
  player->pflags &= ~(ABILITY_FLAGS | PF_ZELKINMODE | PF_TRANSFERTOCLOSEST);
  player->axis1 = player->axis2 = nullptr;
  if (body) {
    body->fuse = 0;
    P_SetTarget(&body->target, nullptr);
    body->flags &= ~MF_NOGRAVITY;
    body->flags2 &= ~MF2_DONTDRAW;
  }

  const bool second = splitscreen && player == &players[secondarydisplayplayer];
  const bool analog = second ? cv_analog2.value : cv_analog.value;
  SetCameraDistance(player, analog ? "192" : (second ? cv_cam2_dist.defaultvalue : cv_cam_dist.defaultvalue));
  if (player == &players[consoleplayer]) localaiming = 0;
  else if (second) localaiming2 = 0;

  player->marescore = 0;
  if (body) {
    if (body->tracer) {
      P_RemoveMobj(body->tracer);
      // Clears the body's reference as well, so that nothing follows it to the removed flyer.
      P_SetTarget(&body->tracer, nullptr);
    }
    P_SetPlayerMobjState(body, S_PLAY_FALL1);
  }
  player->pflags |= PF_ZELKINFALL;

  // In a special stage one player's fall ends it for all. The others get a single tic, which
  // CountTime takes to 0 and so brings them here too. This player's mode flag is already cleared,
  // so the loop passes over them.
  if (SpecialStage()) {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && InMode(&players[i])) players[i].zelkintime = 1;
    player->exiting = 105;
    stagefailed = true;
  }
  mobj_t *drone = P_FirstMobjOfType(MT_ZELKINDRONE);
  // MF_AMBUSH on the first drone found makes leaving the flight deadly.
  if (body && drone && (drone->flags & MF_AMBUSH)) P_DamageMobj(body, nullptr, nullptr, DMG_INSTAKILL);
  P_RestoreMusic(player);
}

// ---- Mares and axes.

mobj_t *P_FirstMobjOfType(mobjtype_t type) {
  mobj_t *found = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == type) found = mo;
    // The walk goes on while the callback returns true, so it ends at the first match.
    return !found;
  });
  return found;
}

std::vector<mobj_t *> P_AxisObjects() {
  std::vector<mobj_t *> found;
  P_ForEachMobj([&](mobj_t *mo) {
    if (!(mo->flags2 & MF2_AXIS)) return false;  // the axis objects lead the list
    found.push_back(mo);
    return true;
  });
  return found;
}

fixed_t P_AxisDistance(const mobj_t *axis, fixed_t x, fixed_t y) {
  // Subtracted in 64 bits. With a radius of 256, a point 300 units from the centre gives 44 and
  // one at 200 gives -56. Callers compare the signed value, so -56 ranks before 0.
  return FixedWrap(INT64{R_PointToDist2(axis->x, axis->y, x, y)} - axis->radius);
}

UINT8 P_FindLowestMare() {
  if (Races()) return 0;
  // 255 doubles as the answer for no capsule left, which makes 254 the highest usable mare. A
  // capsule whose health is used up no longer counts, and that is what moves the players on.
  INT32 lowest = 255;
  P_ForEachMobj([&](const mobj_t *mo) {
    if (mo->type == MT_GOALCAPSULE && mo->health > 0) lowest = std::min(lowest, std::clamp(mo->threshold, 0, 255));
  });
  return static_cast<UINT8>(lowest);
}

boolean P_TransferToNextMare(player_t *player) {
  const UINT8 mare = P_FindLowestMare();
  CONS_Debug(DBG_FLIGHT, "Mare is %d\n", mare);
  if (mare == 255 || !player->mo) return false;
  // Set before the axis search, so the player's mare has changed even when no axis is found and
  // the result is false.
  player->mare = mare;
  mobj_t *body = player->mo;
  mobj_t *pick = nullptr;
  fixed_t pickdist = 0;
  for (mobj_t *axis : P_AxisObjects()) {
    if (axis->type != MT_AXIS || axis->threshold != mare) continue;
    const fixed_t dist = P_AxisDistance(axis, body->x, body->y);
    // An axis carries its number in health. The first one of the mare is taken, and a later one
    // replaces it only if it has both a lower number and a shorter distance: after axis 2 at 100
    // units, axis 0 at 300 is passed over.
    if (!pick || (axis->health < pick->health && dist < pickdist)) {
      pick = axis;
      pickdist = dist;
    }
  }
  if (!pick) return false;
  P_SetTarget(&body->target, pick);
  return true;
}

// On axis objects threshold is the mare and health the axis number, not hit points. The first
// match in list order wins.
mobj_t *P_FindAxis(INT32 mare, INT32 axisnum) {
  for (mobj_t *mo : P_AxisObjects())
    if (mo->type == MT_AXIS && mo->threshold == mare && mo->health == axisnum) return mo;
  return nullptr;
}

mobj_t *P_FindAxisTransfer(INT32 mare, INT32 axisnum, INT32 type) {
  for (mobj_t *mo : P_AxisObjects())
    if (mo->type == type && mo->threshold == mare && mo->health == axisnum) return mo;
  return nullptr;
}

void P_TransferToAxis(player_t *player, INT32 axisnum) {
  CONS_Debug(DBG_FLIGHT, "Transferring to axis %d\nLeveltime: %u...\n", axisnum, leveltime);
  mobj_t *body = player->mo;
  if (!body) return;
  mobj_t *best = nullptr;
  fixed_t bestdist = 0;
  for (mobj_t *axis : P_AxisObjects()) {
    if (axis->type != MT_AXIS || axis->threshold != player->mare || axis->health != axisnum) continue;
    const fixed_t dist = P_AxisDistance(axis, body->x, body->y);
    // Several axes may share a number; the one whose circle is nearest is taken.
    if (!best || dist < bestdist) {
      best = axis;
      bestdist = dist;
    }
  }
  if (!best) CONS_Debug(DBG_FLIGHT, "ERROR: Specified axis point to transfer to not found!\n%d\n", axisnum);
  // With no match this clears the target. P_ZelkinMovement then stops the tic early and picks the
  // nearest axis on the next one.
  P_SetTarget(&body->target, best);
}

// ---- The goal capsule.

namespace {

// Toward the point by at most 2 units per tic on each axis; true when there.
bool HomeIn(mobj_t *body, fixed_t x, fixed_t y, fixed_t z) {
  constexpr fixed_t step = 2 * FRACUNIT;
  bool there = true;
  // Within one step the coordinate snaps to the goal and its momentum stops; further off only the
  // momentum is set. From 5 units away that leaves 3, then 1, and the third call arrives.
  const auto axis = [&](fixed_t at, fixed_t want, fixed_t &mom, fixed_t &pos) {
    const INT64 d = INT64{want} - at;
    if (d >= -step && d <= step) {
      pos = want;
      mom = 0;
    } else {
      mom = d > 0 ? step : -step;
      there = false;
    }
  };
  fixed_t nx = body->x, ny = body->y, nz = body->z;
  axis(body->x, x, body->momx, nx);
  axis(body->y, y, body->momy, ny);
  axis(body->z, z, body->momz, nz);
  // All three coordinates are worked out first, so the body is relinked at most once, and only
  // when x or y changed.
  if (nx != body->x || ny != body->y) {
    P_UnsetThingPosition(body);
    body->x = nx;
    body->y = ny;
    P_SetThingPosition(body);
  }
  body->z = nz;
  return there;
}

void PoolRingsInto(player_t *player) {
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *other = &players[i];
    if (!playeringame[i] || other == player || !other->mo || other->mo->health <= 1) continue;
    P_GivePlayerRings(player, other->mo->health - 1);
    other->mo->health = other->health = 1;
  }
}

void FeedPuff(mobj_t *capsule) {
  // Separate statements fix the order of the random draws. Written as arguments of one call, their
  // order would be left to the compiler.
  const fixed_t z = capsule->z + capsule->height / 2 + (P_SignedRandom() / 2) * FRACUNIT;
  const fixed_t y = capsule->y + (P_SignedRandom() / 2) * FRACUNIT;
  const fixed_t x = capsule->x + (P_SignedRandom() / 2) * FRACUNIT;
  P_SpawnMobj(x, y, z, MT_EXPLODE);
  S_StartSound(capsule, sfx_pop);
}

void ShowNextEmerald(player_t *player) {
  mobj_t *body = player->mo;
  mobj_t *gem = P_SpawnMobj(body->x, body->y, body->z + body->info->height, MT_GOTEMERALD);
  if (!gem) return;
  P_SetTarget(&gem->target, body);
  // Seven emerald states follow the type's melee state; a number past them
  // would show some other type's state.
  const INT32 next = P_GetNextEmerald();
  if (next >= 0 && next < 7) P_SetMobjStateChecked(gem, INT64{gem->info->meleestate} + next);
  // Links the gem to the flyer, where CarriesGotEmerald looks when a player returns to the drone.
  if (body->tracer) P_SetTarget(&body->tracer->target, gem);
}

void OpenCapsule(player_t *player, mobj_t *capsule) {
  capsule->flags &= ~MF_NOGRAVITY;
  capsule->momz = 5 * FRACUNIT;
  // Ends the feeding as CapsuleBeingFed sees it, so the flight clock may run again.
  capsule->reactiontime = 0;
  capsule->extravalue1 = -1;

  if (!player->exiting) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      player_t *p = &players[i];
      if (!playeringame[i] || p->mare != player->mare) continue;
      p->bonustime = true;
      p->texttimer = 140;
      p->textvar = 1;
      p->finishedtime = p->zelkintime;
      // Pays 100 points for each full second left: at 35 tics a second, 1100 tics are 31 seconds
      // and give 3100.
      if (!SpecialStage()) P_AddPlayerScore(p, (p->finishedtime / TICRATE) * 100);
      P_FlashPal(p, 1, 8);
    }
  }
  const fixed_t mid = capsule->z + capsule->height / 2;
  if (!SpecialStage()) {
    for (INT32 i = 0; i < 16; i++) P_SpawnMobj(capsule->x, capsule->y, mid, MT_BIRD);
  } else {
    ShowNextEmerald(player);
    // The feeder alone is paid, by the shortest time among those flying. The starting value stays
    // only if nobody flies, and then nothing is paid.
    tic_t lowest = UINT32_MAX;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && InMode(&players[i])) lowest = std::min(lowest, players[i].finishedtime);
    if (lowest != UINT32_MAX) P_AddPlayerScore(player, (lowest / TICRATE) * 100);
  }
  // Everyone of this mare lets go of the capsule, so P_DoZelkinCapsule returns at its null test
  // from now on.
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && players[i].mare == player->mare) P_SetTarget(&players[i].capsule, nullptr);
  S_StartSound(nullptr, sfx_ngdone);
}

bool Hurting(const mobj_t *flyer) {
  return flyer->state >= &states[S_ZELKINHURT1] && flyer->state <= &states[S_ZELKINHURT32];
}

}  // namespace

// One tic of feeding: pull the body to the capsule, then move one ring over, then open the capsule
// once it wants no more.
void P_DoZelkinCapsule(player_t *player) {
  mobj_t *body = player->mo;
  mobj_t *capsule = player->capsule;
  if (!body || !capsule) return;
  if (P_MobjWasRemoved(capsule)) {
    P_SetTarget(&player->capsule, nullptr);
    return;
  }
  // Set only when the flyer is not yet in these states, otherwise the animation would start over
  // every tic.
  if (InMode(player) && body->tracer && !Hurting(body->tracer)) P_SetMobjState(body->tracer, S_ZELKINHURT1);

  if (!HomeIn(body, capsule->x, capsule->y, capsule->z + capsule->height / 3)) {
    // Starting from -1, the first ring fed brings the count to 0, so puffs come with rings 1, 6,
    // 11 and so on.
    capsule->extravalue1 = -1;
    return;
  }
  // Repeated every tic and before the empty test, so the feeder can go on with rings the others
  // pick up meanwhile.
  if (SpecialStage()) PoolRingsInto(player);

  if (body->health < 2) {
    S_StartSound(body, sfx_lose);
    player->texttimer = 140;
    player->textvar = 3;
    capsule->reactiontime = 0;
    capsule->extravalue1 = -1;
    return;
  }
  if (capsule->health > 0) {
    player->health--;
    body->health--;
    capsule->health--;
    capsule->extravalue1++;
    if (capsule->extravalue1 % 5 == 0) FeedPuff(capsule);
  }
  // A capsule with no rings wanted opens at once.
  if (capsule->health <= 0) OpenCapsule(player, capsule);
}

void P_DoZelkinScore(player_t *player) {
  if (!player || player->exiting || !player->mo) return;
  mobj_t *body = player->mo;
  mobj_t *popup = P_SpawnMobj(body->x, body->y, body->z + body->height / 2, MT_ZELKINSCORE);
  // A bot's catches count for the console player, in links as well as in points.
  player_t *scorer = player->bot ? &players[consoleplayer] : player;

  const auto link = [](player_t *p) {
    p->linkcount++;
    p->maxlink = std::max(p->maxlink, p->linkcount);
    p->linktimer = 70;
  };
  if (!SpecialStage()) {
    link(scorer);
  } else {
    // In a special stage the links are shared: one catch raises the count and renews the link time
    // of every player in the game.
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) link(&players[i]);
  }

  const INT32 n = std::max(scorer->linkcount, 1);
  const bool bonus = scorer->bonustime;
  // Link 3 pays 30, link 10 and all later ones 100. Bonus time doubles that, so link 3 pays 60.
  const UINT32 points = n < 10 ? 10u * n : 100u;
  P_AddPlayerScore(scorer, bonus ? points * 2 : points);
  if (!popup) return;
  const INT32 base = bonus ? popup->info->xdeathstate : popup->info->spawnstate;
  // The popup's states stand in a row, one per link count: link 1 shows the base state and links
  // from 10 on show the ninth after it.
  P_SetMobjStateChecked(popup, INT64{base} + std::min(n, 10) - 1);
  if (P_MobjWasRemoved(popup)) return;
  popup->momz = FRACUNIT;
  popup->fuse = 105;
  popup->destscale = 2 * FRACUNIT;
  popup->scalespeed = 2621;
}
