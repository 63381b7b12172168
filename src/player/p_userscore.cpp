// Score, rings and lives with the extra lives they earn, the emeralds, and
// the super form: who may turn super, the change itself, the ring drain
// and the return to normal; and the music that fits a player's powers.
#include <algorithm>
#include <string>

#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "s_sound.h"

// The team scores start at 0.
UINT32 redscore = 0, bluescore = 0;

namespace {

constexpr UINT32 MAX_SCORE = 999999990;
constexpr INT64 SCORE_PER_LIFE = 50000;
constexpr INT32 MAX_HEALTH = 10000;
// Colour modes of the ghost recording.
constexpr INT32 GHOST_NORMAL = 0, GHOST_SUPER = 1, GHOST_FIRE_FLOWER = 2;
constexpr UINT16 ALL_EMERALDS = 127;

// The sum comes in as 64 bits so that it cannot wrap before it is clamped: 999999900 plus 500 is
// 1000000400 and becomes 999999990, which fits a UINT32.
UINT32 CappedScore(INT64 sum) { return static_cast<UINT32>(std::clamp<INT64>(sum, 0, MAX_SCORE)); }

const mapheader_t *LevelHeader() {
  return P_MapHeaderOf(gamemap);
}

// A map without a header counts as having none of the flags set.
bool LevelFlag(UINT8 flag) {
  const mapheader_t *header = LevelHeader();
  return header && (header->levelflags & flag);
}

// Bots score and collect for the player they follow.
player_t *Scorer(player_t *player) { return player->bot ? &players[consoleplayer] : player; }

// In a multiplayer special stage the amount goes to each playing player with PF_ZELKINMODE,
// whoever earned it, and the early return leaves out the continue. Otherwise it goes to the given
// player alone.
void AddMareScore(player_t *player, UINT32 amount) {
  if ((netgame || multiplayer) && G_IsSpecialStage(gamemap)) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      player_t *p = &players[i];
      if (playeringame[i] && (p->pflags & PF_ZELKINMODE)) p->marescore = CappedScore(INT64{p->marescore} + amount);
    }
    return;
  }
  const UINT32 before = player->marescore;
  player->marescore = CappedScore(INT64{before} + amount);
  // Comparing the score before and after awards the continue on the crossing only: going from
  // 49900 to 50100 gives one, and later additions start above the mark and give none.
  if (!netgame && !multiplayer && !ultimatemode && G_IsSpecialStage(gamemap) && before < SCORE_PER_LIFE &&
      player->marescore >= SCORE_PER_LIFE) {
    player->continues = static_cast<INT8>(std::min<INT32>(player->continues + 1, INT8_MAX));
    player->gotcontinue = 1;
    if (P_IsLocalPlayer(player)) S_StartSound(nullptr, sfx_flgcap);
  }
}

// Two separate ways to stay super: the shared emeralds also need a skin with SF_SUPER, while a
// full set in the player's own pw_emeralds is enough for any skin.
bool SuperSkinOrMatchEmeralds(const player_t *player) {
  return (emeralds == ALL_EMERALDS && (player->charflags & SF_SUPER)) || player->powers[pw_emeralds] == ALL_EMERALDS;
}

// The fire flower's colour comes before the skin colour, and a ghost recording is told the same
// choice so that playback can match.
void RestoreColor(player_t *player) {
  const bool fireflower = player->powers[pw_shield] & SH_FIREFLOWER;
  player->mo->color = fireflower ? 1 : player->skincolor;
  if (demorecording) G_GhostAddColor(fireflower ? GHOST_FIRE_FLOWER : GHOST_NORMAL);
}

// The centred message of a change of form; the name is text, never a
// format.
void SuperMessage(const player_t *player, const char *what) {
  HU_SetCEchoFlags(0);
  HU_SetCEchoDuration(5);
  // The pointer difference is the player's index, so player must point into the players array.
  const std::string text = std::string(player_names[player - players]) + "\\" + what + "\\\\";
  HU_DoCEcho(text.c_str());
}

// Runs through five colours from a base chosen by skin, each shown for two tics. At leveltime 13
// with skin 1, 13 / 2 is 6, 6 % 5 is 1, and the colour is 32.
void SuperColor(player_t *player) {
  const INT32 base = player->skin == 1 ? 31 : player->skin == 2 ? 36 : 26;
  player->mo->color = static_cast<UINT8>((leveltime / 2) % 5 + base);
  if (demorecording) G_GhostAddColor(GHOST_SUPER);
}

// Ends the form when the rings are gone or the level is being finished. The order matters:
// pw_super must be 0 before P_RestoreMusic, which would otherwise choose the super music again.
void EndSuper(player_t *player) {
  mobj_t *mo = player->mo;
  player->powers[pw_emeralds] = 0;
  P_SpawnGhostMobj(mo);
  player->powers[pw_super] = 0;
  RestoreColor(player);
  if (gametype != GT_COOP) player->powers[pw_flashing] = static_cast<UINT16>(flashingtics - 1);
  // A body with no health keeps its state and its health; setting 1 here would bring it back to
  // life.
  if (mo->health > 0) {
    if (player->pflags & (PF_JUMPED | PF_SPINNING))
      P_SetPlayerMobjState(mo, S_PLAY_ATK1);
    else if (player->panim == PA_RUN)
      P_SetPlayerMobjState(mo, S_PLAY_SPD1);
    else if (player->panim == PA_WALK)
      P_SetPlayerMobjState(mo, S_PLAY_RUN1);
    else
      P_SetPlayerMobjState(mo, S_PLAY_STND);
    // A player who is finishing the level keeps the rings that are left.
    if (!player->exiting) player->health = mo->health = 1;
  }
  if (gametype != GT_COOP) {
    S_StartSound(nullptr, sfx_pwdown);
    SuperMessage(player, "is no longer super.");
  }
  P_RestoreMusic(player);
  P_SpawnShieldOrb(player);
}

}  // namespace

// In a TOL_ZELKIN level the amount goes to the mare score; in co-op that is all, while other game
// types add it to the ordinary score as well.
void P_AddPlayerScore(player_t *player, UINT32 amount) {
  player = Scorer(player);
  if (gamestate == GS_LEVEL && (maptol & TOL_ZELKIN)) {
    AddMareScore(player, amount);
    if (gametype == GT_COOP) return;
  }

  const UINT32 oldscore = player->score;
  player->score = CappedScore(INT64{oldscore} + amount);

  // Only what the cap let through counts toward lives.
  if (!ultimatemode && !modeattacking && player->score > oldscore &&
      (gametype == GT_COOP || gametype == GT_COMPETITION)) {
    // Integer division counts the multiples of 50000 passed, so one large award can give several
    // lives: from 49000 to 151000 is 3 - 0 = 3.
    const INT64 lives = player->score / SCORE_PER_LIFE - oldscore / SCORE_PER_LIFE;
    if (lives > 0) {
      P_GivePlayerLives(player, static_cast<INT32>(lives));
      P_PlayLivesJingle(player);
    }
  }

  // The team receives the full amount even when the player's own score is capped, and its total
  // stops at UINT32_MAX instead of wrapping.
  if (gametype == GT_TEAMMATCH) {
    if (player->ctfteam == 1) redscore = static_cast<UINT32>(std::min<INT64>(INT64{redscore} + amount, UINT32_MAX));
    else if (player->ctfteam == 2) bluescore = static_cast<UINT32>(std::min<INT64>(INT64{bluescore} + amount, UINT32_MAX));
  }
}

void P_GivePlayerRings(player_t *player, INT32 num_rings) {
  player = Scorer(player);
  mobj_t *mo = player->mo;
  if (!mo || P_MobjWasRemoved(mo)) return;

  // num_rings may be negative; the lower bound of 1 means that taking rings away cannot kill. If
  // the clamp changes the result, player->health copies the body's value: 9990 plus 20 gives 10000
  // for both. If not, player->health moves by the same amount from its own value.
  const INT64 wanted = INT64{mo->health} + num_rings;
  mo->health = static_cast<INT32>(std::clamp<INT64>(wanted, 1, MAX_HEALTH));
  player->health = wanted == mo->health ? static_cast<INT32>(std::clamp<INT64>(INT64{player->health} + num_rings,
                                                                               INT32_MIN, INT32_MAX))
                                        : mo->health;
  if (!(useZelkinSS && G_IsSpecialStage(gamemap)))
    player->totalring = static_cast<INT16>(std::clamp<INT64>(INT64{player->totalring} + num_rings, INT16_MIN, INT16_MAX));

  // The ring total is already updated here; only the extra lives are withheld in these modes.
  if (ultimatemode || modeattacking || G_IsSpecialStage(gamemap) || !G_GametypeUsesLives()) return;
  INT32 earned = 0;
  // xtralife remembers how many hundreds have been paid for, so losing rings and collecting them
  // again does not pay twice. With xtralife 0 and health 250, the tests against 100 and 200 pass
  // and the one against 300 fails, giving two lives.
  while (player->xtralife < maxXtraLife && player->health > 100 * (player->xtralife + 1)) {
    player->xtralife++;
    earned++;
  }
  if (earned) {
    P_GivePlayerLives(player, earned);
    P_PlayLivesJingle(player);
  }
}

void P_GivePlayerLives(player_t *player, INT32 numlives) {
  // Giving nothing changes nothing, not even an empty life count.
  if (numlives == 0) return;
  // A negative number takes lives away but leaves at least one.
  player->lives = static_cast<INT8>(std::clamp<INT64>(INT64{player->lives} + numlives, 1, 99));
}

// A null player means that everyone hears it; for a given player it is heard only where that
// player is local.
void P_PlayLivesJingle(player_t *player) {
  if (player && !P_IsLocalPlayer(player)) return;
  if (use1upSound) {
    S_StartSound(nullptr, sfx_oneup);
  } else if (maptol & TOL_RETRO) {
    S_StartSound(nullptr, sfx_retroa);
  } else {
    // While pw_extralife is above 1, P_RestoreMusic leaves the jingle alone. The value is capped
    // to fit the 16-bit power.
    if (player) player->powers[pw_extralife] = static_cast<UINT16>(std::min<tic_t>(extralifetics + 1, 65535));
    S_StopMusic();
    S_ChangeMusic(mus_xtlife, false);
  }
}

// ---- Emeralds

INT32 P_GetNextEmerald() {
  // Here the emerald belongs to the stage: its distance from sstage_start, held to 0 to 6. Maps
  // outside the range give 0.
  if (useZelkinSS) {
    if (gamemap >= sstage_start && gamemap <= sstage_end) return std::clamp<INT32>(gamemap - sstage_start, 0, 6);
    return 0;
  }
  // The lowest missing one of the first six is next: with emeralds at 5, bits 0 and 2 are set and
  // the result is 1. The result is 6 once those six are held, whether or not the seventh is.
  for (INT32 i = 0; i < 6; i++)
    if (!(emeralds & (1 << i))) return i;
  return 6;
}

void P_GiveEmerald(boolean spawnObj) {
  S_StartSound(nullptr, sfx_cgot);
  // The number must be taken before the bit is set, or the next emerald would be returned and
  // shown instead.
  const INT32 em = P_GetNextEmerald();
  emeralds |= static_cast<UINT16>(1 << em);
  if (!spawnObj) return;
  // The spawn state plus the emerald's number picks the picture, so the seven states must follow
  // one another in the table.
  const INT32 state = mobjinfo[MT_GOTEMERALD].spawnstate + em;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    mobj_t *body = players[i].mo;
    if (!playeringame[i] || !body || P_MobjWasRemoved(body)) continue;
    mobj_t *shown = P_SpawnMobj(body->x, body->y, FixedWrap(INT64{body->z} + body->info->height), MT_GOTEMERALD);
    if (shown && P_NonNullStateInTable(state)) P_SetMobjState(shown, static_cast<statenum_t>(state));
  }
}

void P_FindEmerald() {
  // The slots have to be emptied first, because the search fills the first null one and would
  // otherwise keep old targets.
  P_SetTarget(&hunt1, nullptr);
  P_SetTarget(&hunt2, nullptr);
  P_SetTarget(&hunt3, nullptr);
  P_ForEachMobj([](mobj_t *mo) {
    if (mo->type != MT_EMERHUNT) return true;
    if (!hunt1) P_SetTarget(&hunt1, mo);
    else if (!hunt2) P_SetTarget(&hunt2, mo);
    else if (!hunt3) P_SetTarget(&hunt3, mo);
    else return false;
    return true;
  });
}

// ---- Super form

boolean P_SuperReady(player_t *player) {
  // Both flags are required, hence the comparison with the whole mask. P_DoSuperStuff keeps
  // PF_SUPERREADY up to date.
  const UINT32 need = PF_SUPERREADY | PF_JUMPED;
  if ((player->pflags & need) != need) return false;
  const UINT16 *pw = player->powers;
  if (pw[pw_super] || pw[pw_invulnerability] || pw[pw_rultafly] || (pw[pw_shield] & SH_NOSTACK)) return false;
  if (maptol & TOL_ZELKIN) return false;
  return (player->charflags & SF_SUPER) || P_AllSevenEmeralds(player);
}

void P_DoSuperTransformation(player_t *player, boolean giverings) {
  mobj_t *mo = player->mo;
  const bool supermusic = !LevelFlag(LF_NOSSMUSIC);
  player->powers[pw_super] = 1;
  if (supermusic && P_IsLocalPlayer(player)) {
    S_StopMusic();
    S_ChangeMusic(mus_supers, true);
  }
  S_StartSound(nullptr, sfx_supert);
  P_SetPlayerMobjState(mo, S_PLAY_SUPERTRANS1);
  mo->momx >>= 1;
  mo->momy >>= 1;
  mo->momz >>= 1;
  // With 51 health the form lasts 50 drains, since P_DoSuperStuff takes one at a time and ends it
  // at 1.
  if (giverings) player->health = mo->health = 51;
  if (supermusic) {
    // A jingle still counting would make P_RestoreMusic return before it reached the super music.
    player->powers[pw_extralife] = 0;
    player->powers[pw_invulnerability] = 0;
  }
  player->powers[pw_sneakers] = 0;
  if (gametype != GT_COOP) SuperMessage(player, "is now super.");
  P_PlayerFlagBurst(player, false);
}

// Expects to run once per tic. PF_SUPERREADY is refreshed even for players who are not super,
// since P_SuperReady depends on it.
void P_DoSuperStuff(player_t *player) {
  mobj_t *mo = player->mo;
  const bool allseven = emeralds == ALL_EMERALDS || player->powers[pw_emeralds] == ALL_EMERALDS;
  if (allseven && player->health > 50)
    player->pflags |= PF_SUPERREADY;
  else
    player->pflags &= ~static_cast<UINT32>(PF_SUPERREADY);

  if (!player->powers[pw_super]) return;

  // Losing the emeralds ends the form at once without EndSuper, so health is left as it is and no
  // flashing time is given.
  if (!SuperSkinOrMatchEmeralds(player)) {
    player->powers[pw_super] = 0;
    P_SetPlayerMobjState(mo, S_PLAY_STND);
    P_RestoreMusic(player);
    P_SpawnShieldOrb(player);
    RestoreColor(player);
    if (gametype != GT_COOP) SuperMessage(player, "is no longer super.");
    return;
  }

  // The drain follows the level clock, not the moment of the change, so the first ring may go at
  // once or almost a full TICRATE later.
  if (leveltime % TICRATE == 0 && !player->exiting) {
    player->health--;
    mo->health--;
  }
  // Coloured before the end test, so that on the last tic the colour set by RestoreColor is the
  // one that stays.
  SuperColor(player);
  if (player->health <= 1 || player->exiting) EndSuper(player);
}

// ---- Music

void P_RestoreMusic(player_t *player) {
  if (!P_IsLocalPlayer(player) || player->powers[pw_extralife] > 1) return;
  // The speed is reset before choosing, or a tune that follows sped-up level music would inherit
  // its speed.
  S_SpeedMusic(1.0f);
  const UINT16 *pw = player->powers;
  if (pw[pw_super] && !LevelFlag(LF_NOSSMUSIC)) {
    S_ChangeMusic(mus_supers, true);
  } else if (pw[pw_invulnerability] > 1) {
    S_ChangeMusic((maptol & TOL_RETRO) ? mus_minvnc : mus_invinc, false);
  } else if (pw[pw_sneakers] > 1 && !pw[pw_super] && !LevelFlag(LF_SPEEDMUSIC)) {
    S_ChangeMusic(mus_shoes, true);
  } else {
    // Reached with sneakers only on levels with LF_SPEEDMUSIC, where the level's own music plays
    // at 1.4 times its speed instead of giving way to another tune.
    if (pw[pw_sneakers] > 1 && !pw[pw_super]) S_SpeedMusic(1.4f);
    S_ChangeMusic(static_cast<UINT32>(mapmusic), true);
  }
}
