// Section 4 of sector specials: star posts, the level end, flag bases,
// fans, super transformation, forced spin and the race finish line.
#include <cstdlib>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "hu_stuff.h"
#include "info.h"
#include "kdf_maincfg.h"
#include "m_misc.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerbody.h"
#include "p_sectoraction.h"
#include "p_sectoraction_internal.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_state.h"
#include "s_sound.h"

using sectoraction::Section;

namespace {

// Needs all seven low bits of emeralds set: 0x3F fails, while 0xFF passes because the mask drops
// higher bits.
bool AllEmeralds() { return (emeralds & 0x7F) == 0x7F; }

// P_SetupSignExit uses this to pass over signs that have already left their spawn state, so they
// are not turned towards another player.
bool InSpawnState(const mobj_t *mo) { return mo->state == &states[mo->info->spawnstate]; }

void SpinSign(mobj_t *sign, player_t *player) {
  P_SetTarget(&sign->target, player->mo);
  P_SetMobjState(sign, S_SIGN1);
  // A state change can remove the object, so this test has to come before sign->info is read.
  if (!P_MobjWasRemoved(sign) && sign->info->seesound) S_StartSound(sign, static_cast<sfxenum_t>(sign->info->seesound));
}

void LevelEnd(player_t *p, sector_t *s) {
  if (p->bot) return;
  // Shortens the remaining time to 6 and never lengthens it: 100 becomes 6, while 4 stays 4.
  if (G_IsSpecialStage(gamemap) && !useZelkinSS && sstimer > 6) sstimer = 6;
  P_DoPlayerExit(p);
  P_SetupSignExit(p);
  if (gametype != GT_COOP) return;
  // A start of -1 searches from the beginning, so the first line with special 2 and the sector's
  // tag supplies the settings below. Without one, the exit goes ahead with no override.
  const INT32 linenum = P_FindSpecialLineFromTag(2, s->tag, -1);
  if (linenum < 0) return;
  const line_t *line = &lines[linenum];
  const bool ceiling = (line->flags & ML_BLOCKMONSTERS) && AllEmeralds();
  // The front sector's height serves as a map number. The shift drops the 16 fraction bits, so a
  // floor at 12 units gives 12. The ceiling is read only when the line has its flag and all the
  // emeralds are held.
  nextmapoverride = static_cast<INT16>((ceiling ? line->frontsector->ceilingheight : line->frontsector->floorheight) >> 16);
  if (line->flags & ML_NOCLIMB) skipstats = 1;
  // The sidedef number is checked before it indexes sides, as a line may have no front side.
  if (multiplayer && (line->flags & ML_EFFECT4) && line->sidenum[0] != NO_SIDEDEF) {
    const INT32 type = sides[line->sidenum[0]].textureoffset >> 16;
    // An offset outside 0 to 7 leaves nextmapgametype as it was.
    if (type >= 0 && type <= 7) nextmapgametype = type;
  }
}

void FlagBase(player_t *p, bool redbase) {
  if (gametype != GT_CTF || !P_IsObjectOnGround(p->mo)) return;
  const INT32 team = redbase ? 1 : 2;
  const UINT16 carried = redbase ? GF_BLUEFLAG : GF_REDFLAG;
  // A capture needs three things at once: the player belongs to this base's team, carries the
  // other team's flag, and their own flag stands at home.
  if (p->ctfteam != team || !(p->gotflag & carried) || !P_IsFlagAtBase(redbase ? MT_REDFLAG : MT_BLUEFLAG)) return;
  HU_SetCEchoFlags(0);
  HU_SetCEchoDuration(5);
  const INT32 pnum = static_cast<INT32>(p - players);
  HU_DoCEcho(va(redbase ? "%s\\captured the blue flag.\\\\\\\\" : "%s\\captured the red flag.\\\\\\\\",
                player_names[pnum]));
  const INT32 myteam = players[consoleplayer].ctfteam;
  // Team 1 or 2 hears the win or the loss; a local player with team 0 hears neither.
  if (myteam == team)
    S_StartSound(nullptr, sfx_flgcap);
  else if (myteam != 0)
    S_StartSound(nullptr, sfx_lose);
  mobj_t *flag = P_SpawnMobj(p->mo->x, p->mo->y, p->mo->z, redbase ? MT_BLUEFLAG : MT_REDFLAG);
  // The captured flag reappears at the player as a temporary object. It loses MF_SPECIAL, so
  // touching it does not pick it up, and its fuse is one second long. The spawn point ties it to
  // its own team's base.
  if (flag) {
    flag->flags &= ~MF_SPECIAL;
    flag->fuse = TICRATE;
    flag->flags2 |= MF2_JUSTATTACKED;
    flag->spawnpoint = redbase ? bflagpoint : rflagpoint;
  }
  // Clears only the captured flag's bit. The cast brings the inverted mask back to 16 bits, since
  // ~ works on a promoted int.
  p->gotflag &= static_cast<UINT16>(~carried);
  if (redbase)
    redscore++;
  else
    bluescore++;
  P_AddPlayerScore(p, 250);
}

void Fan(player_t *p) {
  mobj_t *mo = p->mo;
  const fixed_t lift = mobjinfo[MT_FAN].mass;
  // Each run adds a quarter of the lift, and the sum is capped at the full lift. With a lift of 8
  // units, a speed of 3 becomes 5, and 7 becomes 8 rather than 9.
  mo->momz = std::min(mo->momz + lift / 4, lift);
  P_ResetPlayer(p);
  if (p->panim != PA_FALL) P_SetPlayerMobjState(mo, S_PLAY_FALL1);
}

void ForcedSpin(player_t *p) {
  mobj_t *mo = p->mo;
  // The test for PF_SPINNING keeps the state change, sound and push below from repeating on every
  // run while the player is already rolling.
  if ((p->pflags & PF_SPINNING) || !P_IsObjectOnGround(mo) || p->charability2 != CA2_SPINDASH) return;
  p->pflags |= PF_SPINNING;
  P_SetPlayerMobjState(mo, S_PLAY_ATK1);
  S_StartSound(mo, sfx_spin);
  const fixed_t slow = FixedMul(5 * FRACUNIT, mo->scale);
  // Both axes must be slow for the push to apply. At normal scale, speeds of 4 and 3 get it, while
  // 4 and 6 keep their own momentum.
  if (std::abs(p->rmomx) < slow && std::abs(p->rmomy) < slow)
    P_InstaThrust(mo, mo->angle, FixedMul(10 * FRACUNIT, mo->scale));
}

void RaceFinishLine(player_t *p) {
  if (gametype != GT_RACE || p->exiting) return;
  const INT32 pnum = static_cast<INT32>(p - players);
  // The lap counts only if the last star post reached is the level's final one.
  if (p->starpostnum == numstarposts) {
    p->laps++;
    if (p->pflags & PF_ZELKINMODE) p->drillmeter += 960;
    // The lap was already added above, so in a four-lap race the first completed lap leaves laps
    // at 1 and announces lap 2.
    if (p->laps >= static_cast<UINT8>(cv_numlaps.value))
      CONS_Printf("%s has finished the race.\n", player_names[pnum]);
    else
      CONS_Printf("%s started lap %u\n", player_names[pnum], static_cast<UINT32>(p->laps) + 1);
    // Clearing the star post progress makes the next lap start from nothing. Staying on the line
    // then no longer matches a nonzero post count, and zero also skips the missed-post branch.
    p->starpostnum = 0;
    p->starposttime = 0;
    p->starpostangle = 0;
    p->starpostx = p->starposty = p->starpostz = 0;
    P_ResetStarposts();
    S_StartSound(p->mo, sfx_strpst);
  } else if (p->starpostnum) {
    // A star post was missed.
    if (!p->tossdelay) S_StartSound(p->mo, sfx_lose);
    // Renewed on each run, so the losing sound does not repeat while the player stays on the line.
    p->tossdelay = 3;
  }
  if (p->laps >= static_cast<UINT8>(cv_numlaps.value)) {
    if (P_IsLocalPlayer(p)) {
      HU_SetCEchoFlags(0);
      HU_SetCEchoDuration(5);
      HU_DoCEcho("FINISHED!");
    }
    P_DoPlayerExit(p);
  }
}

}  // namespace

// Tries the things touching the player's sector first and falls back to the whole level. Only a
// sign still in its spawn state counts as found, so a sector whose signs have all left it also
// leads to the wider search.
void P_SetupSignExit(player_t *player) {
  bool found = false;
  for (const msecnode_t *node = player->mo->subsector->sector->touchinglist; node; node = node->sectornext) {
    mobj_t *thing = node->thing;
    if (!thing || thing->type != MT_SIGN || !InSpawnState(thing)) continue;
    SpinSign(thing, player);
    found = true;
  }
  if (found) return;
  P_ForEachMobj([&](mobj_t *thing) {
    if (thing->type == MT_SIGN && InSpawnState(thing)) SpinSign(thing, player);
  });
}

boolean P_IsFlagAtBase(mobjtype_t flag) {
  const INT32 base = flag == MT_REDFLAG ? 3 : 4;
  bool atbase = false;
  // The callback returns true to go on and false to stop, so the search ends at the first flag
  // found at its base.
  P_ForEachMobj([&](const mobj_t *mo) {
    if (mo->type != flag || !mo->subsector) return true;
    const sector_t *sec = mo->subsector->sector;
    atbase = Section(sec, 4) == base;
    for (const ffloor_t *rover = sec->ffloors; rover && !atbase; rover = rover->next) {
      if (!(rover->flags & FOF_EXISTS)) continue;
      // A base may also be marked on a 3D floor's control sector. The flag's z must then lie
      // between that floor's bottom and top, both included.
      if (Section(&sectors[rover->controlsec], 4) != base) continue;
      atbase = mo->z >= *rover->bottomheight && mo->z <= *rover->topheight;
    }
    return !atbase;
  });
  return atbase;
}

void sectoraction::RunSection4(player_t *p, sector_t *s, sector_t *) {
  // Section 4 is the top four bits of a 16-bit special: 0x3000 selects case 3, the red base.
  // Values 3 and 4 must agree with the ones P_IsFlagAtBase looks for.
  switch (Section(s, 4)) {
    case 1:
      // The subtraction turns the sector pointer into its index. A sector without a star post
      // object does nothing.
      if (mobj_t *post = P_GetObjectTypeInSectorNum(MT_STARPOST, static_cast<size_t>(s - sectors)))
        P_TouchSpecialThing(post, p->mo, false);
      break;
    case 2: LevelEnd(p, s); break;
    case 3: FlagBase(p, true); break;
    case 4: FlagBase(p, false); break;
    case 5: Fan(p); break;
    case 6:
      if (p->mo->health > 0 && !p->bot && (p->charflags & SF_SUPER) && !p->powers[pw_super] && AllEmeralds())
        P_DoSuperTransformation(p, true);
      break;
    case 7: ForcedSpin(p); break;
    case 8: StartZoomTube(p, s, false); break;
    case 9: StartZoomTube(p, s, true); break;
    case 10: RaceFinishLine(p); break;
    case 11: StartRopeHang(p, s); break;
    default: break;
  }
}
