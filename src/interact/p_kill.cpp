// P_KillMobj and P_KillPlayer: what follows when an object's health runs
// out: scoring, the enemy chain, a player's death, drops and the death state.
#include <algorithm>

#include "am_map.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_metal.h"
#include "g_ticcmd.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_main.h"
#include "s_sound.h"
#include "sounds.h"
#include "p_enemy.h"

namespace {

// One row of a chain table: points and the popup's frame.
struct chainrow_t {
  UINT32 points;
  // An offset from the spawn state of MT_SCORE, not a sprite frame; the popup states must
  // therefore follow each other in the state table.
  INT32 frame;
};

// Points of the scoreadd-th enemy of a chain (scoreadd from 1).
chainrow_t ChainPoints(UINT8 scoreadd) {
  if (scoreadd <= 1) return {100, 0};
  if (scoreadd == 2) return {200, 1};
  if (scoreadd == 3) return {500, 2};
  // Kills 4 to 14 of a chain stay at 1000; the 15th and all later ones give 10000.
  if (scoreadd < 15) return {1000, 3};
  return {10000, 4};
}

// The Retro levels' chain; frame 10 (an extra life) gives no points.
constexpr INT32 EXTRA_LIFE_FRAME = 10;
// The caller passes at least 1. The ninth kill and each one after it in the same chain gives an
// extra life, or 10000 points while modeattacking is set.
chainrow_t RetroChainPoints(UINT8 scoreadd) {
  static constexpr chainrow_t rows[] = {{100, 0}, {200, 1}, {400, 5}, {800, 6}, {1000, 3},
                                        {2000, 7}, {4000, 8}, {8000, 9}};
  if (scoreadd >= 1 && scoreadd <= 8) return rows[scoreadd - 1];
  if (modeattacking) return {10000, 4};
  return {0, EXTRA_LIFE_FRAME};
}

// The score popup of an enemy kill.
void SpawnScorePopup(mobj_t *target, INT32 frame) {
  mobj_t *popup = P_SpawnMobj(target->x, target->y, target->z + target->height / 2, MT_SCORE);
  // Widened to INT64 so that the sum can't overflow before the check compares it with the state
  // table.
  if (popup) P_SetMobjStateChecked(popup, INT64{popup->info->spawnstate} + frame);
}

// Points for an enemy killed by a player outside the flight levels.
UINT32 EnemyChainScore(player_t *killer, mobj_t *target) {
  const bool grounded = killer->mo && P_IsObjectOnGround(killer->mo);
  // Standing on the ground without invulnerability ends the chain, and this kill counts as a plain
  // 100. An invulnerable player keeps building the chain on the ground too. For example, a third
  // kill in the air raises scoreadd from 2 to 3 and gives 500 points outside Retro levels.
  if (!killer->powers[pw_invulnerability] && grounded) {
    killer->scoreadd = 0;
    SpawnScorePopup(target, 0);
    return 100;
  }
  if (killer->scoreadd < 255) killer->scoreadd++;  // saturates: the top row holds
  const chainrow_t row = P_LevelIs(TOL_RETRO) ? RetroChainPoints(killer->scoreadd) : ChainPoints(killer->scoreadd);
  SpawnScorePopup(target, row.frame);
  // The row itself holds 0 points, so the life replaces the score instead of adding to it.
  if (row.frame == EXTRA_LIFE_FRAME) {
    P_GivePlayerLives(killer, 1);
    P_PlayLivesJingle(killer);
  }
  return row.points;
}

bool IsEnemy(const mobj_t *mo) { return (mo->flags & MF_ENEMY) && !(mo->flags & (MF_BOSS | MF_MISSILE)); }

// The killer's points.
void ScoreKill(player_t *killer, mobj_t *target, mobj_t *source) {
  // A monitor remembers who broke it in its target field and counts towards numboxes. It gives no
  // points by itself, but the function still runs on to the score call with 0.
  if (target->flags & MF_MONITOR) {
    P_SetTarget(&target->target, source);
    killer->numboxes++;
    if (cv_itemrespawn.value && gametype != GT_COOP && (modifiedgame || netgame || multiplayer))
      target->fuse = cv_itemrespawntime.value * TICRATE + 2;
  }
  UINT32 points = 0;
  // Flight levels count links instead of the enemy chain: each enemy lengthens the link, restarts
  // its timer and gives a flat 200, or 400 in bonus time. Bosses give nothing on this path.
  if (P_LevelIs(TOL_ZELKIN)) {
    if (IsEnemy(target)) {
      killer->linkcount++;
      killer->maxlink = std::max(killer->maxlink, killer->linkcount);
      killer->linktimer = 70;
      points = killer->bonustime ? 400 : 200;
    }
  } else if (target->flags & MF_BOSS) {
    points = 1000;
  } else if ((target->flags & MF_ENEMY) && !(target->flags & MF_MISSILE)) {
    points = EnemyChainScore(killer, target);
  }
  P_AddPlayerScore(killer, points);
}

// The animal a defeated enemy frees.
mobjtype_t FreedAnimal(const mobj_t *enemy) {
  // The console variable overrides every choice below, including those by enemy type.
  if (cv_pelkocd.value) return MT_SEED;
  switch (enemy->type) {
    case MT_BLUECREEPER: case MT_MEADOWFISH: case MT_AEROBOMBER: return MT_BIRD;
    case MT_REDCREEPER: case MT_GOLDBUZZ: case MT_SKIFF: case MT_SPIKEDISC: return MT_BUNNY;
    case MT_REDBUZZ: case MT_AEROGUNNER: case MT_CREEPERCOMMANDER: return MT_MOUSE;
    case MT_AQUABUZZ: return MT_REDBIRD;
    case MT_VULTURE: case MT_SPIKEORB: case MT_MINUS: case MT_YELLOWSHELL: return MT_CHICKEN;
    case MT_SHIELDGUARD: case MT_GSNAPPER: case MT_SPRINGSHELL: return MT_COW;
    default: break;
  }
  static constexpr mobjtype_t byNumber[] = {MT_BUNNY, MT_BIRD, MT_MOUSE, MT_COW, MT_CHICKEN};
  const INT32 editornum = enemy->info->editornum;
  // Enemies not listed above get a fixed animal from their editor number, so the same type frees
  // the same one each time: 102 % 5 is 2, a mouse. Negative numbers are handled apart because
  // their remainder could be a negative index.
  if (editornum > 0) return byNumber[editornum % 5];
  if (editornum < 0) return MT_BUNNY;
  // A draw of 255 would give 255 / 51 = 5, one past the table, so the index is held at 4.
  return byNumber[std::min(P_Random() / 51, 4)];
}

void FreeAnimal(mobj_t *target) {
  const mobjtype_t type = FreedAnimal(target);
  // The table height is unscaled, so it takes the enemy's scale before use. Subtracting half of it
  // centres the animal on the enemy: a 16-unit animal in a 32-unit enemy at normal scale starts 8
  // units above the enemy's bottom.
  const fixed_t half = FixedMul(mobjinfo[type].height / 2, target->scale);
  mobj_t *animal = P_SpawnMobj(target->x, target->y, target->z + target->height / 2 - half, type);
  if (!animal) return;
  animal->destscale = target->scale;
  P_SetScale(animal, target->scale);
}

// An air bubble: right where a player's body touching the buzz will be, so
// that it is breathed at once.
void DropAirBubble(mobj_t *target, mobj_t *inflictor) {
  fixed_t x = target->x, y = target->y, z = target->z;
  if (P_IsPlayerMobj(inflictor)) {
    // Both radii plus 8 units at the player's scale; the vertical test allows the same margin
    // above and below, so a body that has just bounced off still counts as touching.
    const fixed_t reach = target->radius + inflictor->radius + FixedMul(8 * FRACUNIT, inflictor->scale);
    const fixed_t margin = FixedMul(8 * FRACUNIT, inflictor->scale);
    const bool near = P_AproxDistance(inflictor->x - target->x, inflictor->y - target->y) <= reach;
    const bool overlaps = inflictor->z <= target->z + target->height + margin &&
                          target->z <= inflictor->z + inflictor->height + margin;
    if (near && overlaps) {
      // Adds one tic of the player's momentum and half the body's height, which puts the bubble at
      // the middle of where the body is heading. Without a touching player it appears at the buzz.
      x = inflictor->x + inflictor->momx;
      y = inflictor->y + inflictor->momy;
      z = inflictor->z + inflictor->momz + inflictor->height / 2;
    }
  }
  mobj_t *bubble = P_SpawnMobj(x, y, z, MT_EXTRALARGEBUBBLE);
  if (bubble) {
    bubble->destscale = target->scale;
    P_SetScale(bubble, target->scale);
  }
}

void DropSpring(mobj_t *shell) {
  // The spring appears at the shell's upper end as seen under its own gravity: the top normally,
  // the bottom when flipped.
  const bool flipped = shell->eflags & MFE_VERTICALFLIP;
  mobj_t *spring = P_SpawnMobj(shell->x, shell->y, flipped ? shell->z : shell->z + shell->height, MT_YELLOWSPRING);
  if (!spring) return;
  spring->destscale = shell->scale;
  P_SetScale(spring, shell->scale);
  if (shell->flags2 & MF2_OBJECTFLIP) spring->flags2 |= MF2_OBJECTFLIP;
}

// Runs before the death state is entered, because that step may remove the target whose position,
// scale and type are read here. MF_ENEMY can still be tested, since P_KillMobj leaves that flag
// set.
void Drops(mobj_t *target, mobj_t *inflictor) {
  if (!P_LevelIs(TOL_RETRO) && (target->flags & MF_ENEMY)) FreeAnimal(target);
  if (target->type == MT_PRISONTRAP) target->fuse = 70;
  // Relies on the weapon pickups standing together in the object type list; a type inserted
  // between these two would be treated as one of them. Their info->damage serves as the fuse time.
  if (target->type >= MT_BOUNCEPICKUP && target->type <= MT_GRENADEPICKUP) {
    P_SetObjectMomZ(target, FRACUNIT, false);
    target->fuse = target->info->damage;
  }
  if (target->type == MT_AQUABUZZ) DropAirBubble(target, inflictor);
  if (target->type == MT_YELLOWSHELL) DropSpring(target);
}

// A spike hit by something breaks into flying pieces. piece 1 is the spike.
void ThrowSpikePiece(mobj_t *piece, mobj_t *inflictor, INT32 n, fixed_t scale, bool flipped) {
  // Odd pieces fly to the left of the inflictor's heading and even ones to the right.
  const angle_t turn = (n == 1 || n == 3) ? ANGLE_90 : ANGLE_270;
  piece->angle = inflictor->angle + turn;
  // Replaces the whole flag set, which also drops the MF_NOGRAVITY given by P_KillMobj, so the
  // piece falls after its upward throw.
  piece->flags = MF_NOCLIP;
  const angle_t fa = piece->angle >> ANGLETOFINESHIFT;
  // The object is linked into the map by its position, so it must be unlinked before x and y
  // change and linked again afterwards.
  P_UnsetThingPosition(piece);
  piece->x += FixedMul(FixedMul(8 * FRACUNIT, scale), finecosine[fa]);
  piece->y += FixedMul(FixedMul(8 * FRACUNIT, scale), finesine[fa]);
  P_SetThingPosition(piece);
  // The first pair moves out slowly and high (2 and 7 units), the second faster and lower (4 and
  // 6), so the four pieces spread apart.
  P_Thrust(piece, piece->angle, FixedMul((n <= 2 ? 2 : 4) * FRACUNIT, scale));
  const fixed_t up = FixedMul((n <= 2 ? 7 : 6) * FRACUNIT, scale);
  piece->momz = flipped ? -up : up;
}

void BreakSpike(mobj_t *spike, mobj_t *inflictor) {
  // Everything the new pieces need is copied first, because entering the death state may remove
  // the spike.
  const fixed_t x = spike->x, y = spike->y, z = spike->z, scale = spike->scale;
  const bool flipped = spike->eflags & MFE_VERTICALFLIP;
  // The first pair starts 12 units towards the tip, the second pair at the spike's own z; a
  // flipped spike points down, so the offset is subtracted.
  const fixed_t lifted = flipped ? z - FixedMul(12 * FRACUNIT, scale) : z + FixedMul(12 * FRACUNIT, scale);
  const INT32 deathstate = spike->info->deathstate, xdeathstate = spike->info->xdeathstate;
  P_ActionSound(spike, spike->info->deathsound);
  if (!P_SetMobjStateOrRemove(spike, deathstate)) return;
  spike->health = 0;

  const auto newPiece = [&](fixed_t pz, INT32 state) -> mobj_t * {
    mobj_t *piece = P_SpawnMobj(x, y, pz, MT_SPIKE);
    if (!piece) return nullptr;
    P_SetMobjStateChecked(piece, state);
    piece->destscale = scale;
    P_SetScale(piece, scale);
    if (flipped) piece->eflags |= MFE_VERTICALFLIP;
    return piece;
  };
  spike->z = lifted;
  ThrowSpikePiece(spike, inflictor, 1, scale, flipped);
  if (mobj_t *p2 = newPiece(lifted, deathstate)) ThrowSpikePiece(p2, inflictor, 2, scale, flipped);
  // Without an xdeathstate the spike breaks into two pieces only.
  if (xdeathstate == S_NULL) return;
  if (mobj_t *p3 = newPiece(z, xdeathstate)) ThrowSpikePiece(p3, inflictor, 3, scale, flipped);
  if (mobj_t *p4 = newPiece(z, xdeathstate)) ThrowSpikePiece(p4, inflictor, 4, scale, flipped);
}

// The tag game types: a player who died by no player's hand.
void TagDeath(player_t *player, mobj_t *source) {
  // Someone who is already IT has nothing to lose here, and a death with a player's body as its
  // source is left alone.
  if ((player->pflags & PF_TAGIT) || P_IsPlayerMobj(source)) return;
  // Nothing counts during the hiding time. hidetime is in seconds: with 30, deaths count from
  // leveltime 30 * TICRATE on.
  if (static_cast<tic_t>(hidetime) * TICRATE > leveltime || player->spectator) return;
  const INT32 pnum = static_cast<INT32>(player - players);
  if (gametype == GT_HIDEANDSEEK) {
    player->pflags |= PF_TAGIT;
    CONS_Printf("%s is now IT!\n", player_names[pnum]);
  } else if (gametype == GT_TAG) {
    // A player already found is skipped, so dying again doesn't pay the IT players their 100
    // points twice.
    if (player->pflags & PF_TAGGED) return;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && (players[i].pflags & PF_TAGIT)) P_AddPlayerScore(&players[i], 100);
    player->pflags |= PF_TAGGED;
    CONS_Printf("%s was found!\n", player_names[pnum]);
  } else {
    return;
  }
  // Comes last so that the survivor check sees the flags just set.
  P_CheckSurvivors();
}

// The player's death as the body sees it.
void PlayerBodyDeath(mobj_t *target, mobj_t *source) {
  player_t *player = target->player;
  // Unlinking looks at MF_NOBLOCKMAP, so it must happen before that flag is set; otherwise the
  // body would stay in the blockmap chain.
  P_UnsetThingPosition(target);
  target->flags &= ~(MF_SOLID | MF_SHOOTABLE);
  target->flags |= MF_NOBLOCKMAP;
  P_SetThingPosition(target);

  // Bots, special stages and game types without lives don't use up a life.
  if (!player->bot && !G_IsSpecialStage(gamemap) && G_GametypeUsesLives()) {
    player->lives--;
    if (player->lives <= 0 && P_IsLocalPlayer(player) && player == &players[consoleplayer]) {
      S_StopMusic();
      S_ChangeMusic(mus_gmover, false);
    }
  }
  player->playerstate = PST_DEAD;
  if (player == &players[consoleplayer]) {
    AM_Stop();
    localaiming = 0;
  }
  if (player == &players[secondarydisplayplayer]) localaiming2 = 0;
  if (G_TagGametype()) TagDeath(player, source);
  if (P_IsPlayerMobj(source)) S_StartSound(source, static_cast<sfxenum_t>(sfx_victr1 + P_RandomKey(4)));
}

}  // namespace

void P_KillMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source) {
  if (!target) return;
  // Remembers the shell or fireball as the tracer; a target under MF2_ZELKINPULL loses it again a
  // few lines below.
  if (inflictor && (inflictor->type == MT_FIREBALL || inflictor->type == MT_SHELL))
    P_SetTarget(&target->tracer, inflictor);
  // Cuts the remaining special stage time to 6 when a player dies; a timer already at 6 or less is
  // not raised.
  if (!useZelkinSS && G_IsSpecialStage(gamemap) && target->player && sstimer > 6) sstimer = 6;

  if (target->flags & (MF_ENEMY | MF_BOSS)) target->momx = target->momy = target->momz = 0;
  // Player bodies and monitors keep their gravity and clipping; everything else stays where it
  // died until its death state or drops change that.
  if (target->type != MT_PLAYER && !(target->flags & MF_MONITOR))
    target->flags |= MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT;
  // Must come before the flags2 line below, which clears the bit tested here.
  if (target->flags2 & MF2_ZELKINPULL) P_SetTarget(&target->tracer, nullptr);
  target->flags &= ~(MF_SPECIAL | MF_SHOOTABLE | MF_FLOAT);
  target->flags2 &= ~(MF2_RAMFLY | MF2_ZELKINPULL);
  target->health = 0;

  // A hook that returns true takes over the death: no score, drops or death state follow. Health
  // and flags have already changed by then. The second test is needed because the hook may have
  // removed the target.
  if (LUAh_MobjDeath(target, inflictor, source) || P_MobjWasRemoved(target)) return;

  if (target->player && !target->player->spectator) {
    // A death during a metal recording only ends the recording; no life is lost and no death state
    // is entered here.
    if (metalrecording) {
      G_StopMetalRecording();
      return;
    }
    target->flags2 &= ~MF2_DONTDRAW;
    const bool byNobody = !inflictor && !source;
    // In this match scoring mode, dying by one's own hand or by a hazard costs 50 points. The
    // score is unsigned, so it is floored instead of wrapping: 120 becomes 70, 30 becomes 0.
    if (gametype == GT_MATCH && cv_match_scoring.value == 0 &&
        (source == target || byNobody || (source && !source->player))) {
      UINT32 &score = target->player->score;
      score = score > 50 ? score - 50 : 0;
    }
  }

  if (P_IsPlayerMobj(source)) ScoreKill(source->player, target, source);
  if (target->player) PlayerBodyDeath(target, source);
  Drops(target, inflictor);

  // The pieces take their direction from the inflictor, so a spike killed without one goes through
  // the ordinary death state below.
  if (target->type == MT_SPIKE && inflictor && target->info->deathstate != S_NULL) {
    BreakSpike(target, inflictor);
    return;
  }
  // S_NULL means different things here: a player's body keeps its current state, while any other
  // object disappears.
  if (target->player) P_SetPlayerMobjStateChecked(target, target->info->deathstate);
  else P_SetMobjStateOrRemove(target, target->info->deathstate);
}

void P_KillPlayer(player_t *player, mobj_t *source, INT32 damage) {
  // The body may be null, so each block that uses it tests it first.
  mobj_t *body = player->mo;
  player->pflags &= ~(PF_CARRIED | PF_SLIDING | PF_ROPEHANG | PF_ITEMHANG | PF_MACESPIN | PF_ZELKINMODE);
  // The bursts must run before the emerald powers are cleared below. Health counts one more than
  // the rings held, so a health of 21 throws 20.
  if (source && (gametype == GT_MATCH || gametype == GT_TEAMMATCH || gametype == GT_CTF)) {
    P_PlayerRingBurst(player, player->health - 1);
    P_PlayerEmeraldBurst(player, false);
  }
  player->powers[pw_shield] = 0;
  player->powers[pw_emeralds] = 0;
  if (body) {
    body->color = player->skincolor;
    body->momx = body->momy = body->momz = 0;
    // A player whose underwater timer has reached 1 gets no upward throw; other deaths pop the
    // body up by 14 units.
    P_SetObjectMomZ(body, player->powers[pw_underwater] == 1 ? 0 : 14 * FRACUNIT, false);
  }
  P_HurtFeedback(player, damage);
  P_ResetPlayer(player);

  if (body) {
    if (P_SpikeSource(source)) S_StartSound(body, sfx_spkdth);
    else if (P_MarkerSource(source, MARKER_DROWNED)) S_StartSound(body, sfx_drown);
    else S_StartSound(body, static_cast<sfxenum_t>(sfx_altdi1 + P_RandomKey(4)));
    P_SetPlayerMobjStateChecked(body, body->info->deathstate);
  }

  // The 25 points for stopping a flag carrier come on top of the kill below, so an opponent who
  // isn't super is worth 125 in all.
  if (gametype == GT_CTF && player->gotflag) {
    P_PlayerFlagBurst(player, false);
    if (P_IsPlayerMobj(source) && !P_TeammateExempt(player, source)) P_AddPlayerScore(source->player, 25);
  }
  // Has to read pw_super before the next block clears it; killing a super player doesn't give
  // these 100 points.
  if (!player->powers[pw_super] && P_IsPlayerMobj(source) && !P_TeammateExempt(player, source))
    P_AddPlayerScore(source->player, 100);

  if (gametype != GT_COOP && player->powers[pw_super]) {
    player->powers[pw_super] = 0;
    // With no object as its origin, the sound isn't tied to the body's place in the level.
    S_StartSound(nullptr, sfx_pwdown);
    char text[80];
    snprintf(text, sizeof text, "%s\\is no longer super.\\\\\\\\", player_names[player - players]);
    HU_SetCEchoFlags(0);
    HU_SetCEchoDuration(5);
    HU_DoCEcho(text);
  }
}
