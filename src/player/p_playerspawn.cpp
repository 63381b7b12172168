// A player's body enters the level: a new body, placed on a start or at the
// last star post, and the view, camera and network told about it.
#include "cvar.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_spawn.h"
#include "g_ticcmd.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_playerbody.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specsetup.h"
#include "p_user.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_things.h"
#include "st_stuff.h"

namespace {

// Brings a player into the level in two steps: P_SpawnPlayer makes a body at the origin and ties
// it to the player's record, then P_MovePlayerToSpawn or P_MovePlayerToStarpost places it. The
// placing calls do nothing without a body, so it must be made first. Both take their limits from
// the sector's own floor and ceiling, and both end in P_AfterPlayerSpawn, which sets up the view,
// server message and camera from the final position and angle.
constexpr fixed_t Units(INT32 n) { return static_cast<fixed_t>(static_cast<UINT32>(n) << FRACBITS); }

bool ValidPlayer(INT32 playernum) { return playernum >= 0 && playernum < MAXPLAYERS; }

// Who spectates as the body is made, by gametype.
void SetSpectating(INT32 playernum, player_t *p) {
  if (G_GametypeHasSpectators()) {
    if (netgame) {
      // Only a jointime of 0 forces spectating here; later respawns keep the player's present
      // choice.
      if (p->jointime == 0) p->spectator = true;
    } else if (multiplayer && p->ctfteam == 0) {
      // Local multiplayer: players alternate between the teams.
      const bool red = playernum & 1;
      p->spectator = true;
      p->skincolor = red ? skincolor_redteam : skincolor_blueteam;
      // Player 0 goes to team 2 in blue and player 1 to team 1 in red.
      D_SendTeamChange(playernum, red ? 1 : 2, TEAM_SERVERSET);
    }
  } else {
    p->spectator = false;
  }

  // Runs after the choice above, so a player without a team ends up spectating in a team gametype.
  if (G_GametypeHasTeams()) {
    if (p->ctfteam == 0)
      p->spectator = true;
    else if (p->ctfteam == 1)
      p->skincolor = skincolor_redteam;
    else if (p->ctfteam == 2)
      p->skincolor = skincolor_blueteam;
  }
}

// Moves a body to (x, y, z) and relinks it there.
void Relink(mobj_t *mobj, fixed_t x, fixed_t y, fixed_t z) {
  // Unlinking comes first, while the body still has the coordinates it was linked with.
  P_UnsetThingPosition(mobj);
  mobj->x = x;
  mobj->y = y;
  mobj->z = z;
  P_SetThingPosition(mobj);
}

}  // namespace

void P_SpawnPlayer(INT32 playernum) {
  if (!ValidPlayer(playernum)) return;
  player_t *p = &players[playernum];
  // The rebirth comes before the record is read for team, colour, skin and health.
  if (p->playerstate == PST_REBORN) G_PlayerReborn(playernum);

  // Must come before the body is made, since it may change the skincolor copied to it below.
  SetSpectating(playernum, p);

  mobj_t *mobj = P_SpawnMobj(0, 0, 0, MT_PLAYER);
  if (!mobj) return;
  mobj->player = p;
  p->mo = mobj;
  mobj->angle = 0;
  mobj->color = p->skincolor;
  // A skin number out of range falls back to the first skin.
  mobj->skin = (p->skin >= 0 && p->skin < MAXSKINS) ? &skins[p->skin] : &skins[0];
  mobj->health = p->health;

  p->playerstate = PST_LIVE;
  p->bonustime = false;
  p->onconveyor = 0;
  p->awayviewtics = 0;
  p->realtime = leveltime;

  P_SetScale(mobj, mobj->destscale);
  P_FlashPal(p, 0, 0);
  P_DoPityCheck(p);
}

void P_MovePlayerToSpawn(INT32 playernum, mapthing_t *mthing) {
  if (!ValidPlayer(playernum)) return;
  mobj_t *mobj = players[playernum].mo;
  if (!mobj) return;

  fixed_t x = 0, y = 0;
  angle_t angle = 0;
  // Without a start the body goes to the map's origin at angle 0, and its height of 0 is fitted to
  // the sector there.
  if (mthing) {
    x = Units(mthing->x);
    y = Units(mthing->y);
    angle = FixedAngle(Units(mthing->angle));
  }
  const sector_t *sec = R_PointInSubsector(x, y)->sector;
  const fixed_t floor = sec->floorheight, ceiling = sec->ceilingheight;
  const fixed_t bodyheight = mobjinfo[MT_PLAYER].height;

  fixed_t z = 0;
  if (mthing) {
    const fixed_t units = Units(mthing->options >> ZSHIFT);
    // Exactly one of the two flags hangs the body from the ceiling; both together put it back on
    // the floor.
    const bool hang = static_cast<bool>(mthing->options & MTF_AMBUSH) != static_cast<bool>(mthing->options & MTF_OBJECTFLIP);
    // With a ceiling at 256, a body 48 high and an offset of 32, a hanging start gives z 176.
    z = hang ? FixedWrap(INT64{ceiling} - bodyheight - units) : FixedWrap(INT64{floor} + units);
    if (mthing->options & MTF_OBJECTFLIP) mobj->flags2 |= MF2_OBJECTFLIP;
  }
  if (z < floor)
    z = floor;
  else if (INT64{z} > INT64{ceiling} - bodyheight)
    z = FixedWrap(INT64{ceiling} - bodyheight);

  mobj->floorz = floor;
  mobj->ceilingz = ceiling;
  Relink(mobj, x, y, z);
  if (mobj->z == mobj->floorz) mobj->eflags |= MFE_ONGROUND;
  mobj->angle = angle;

  P_AfterPlayerSpawn(playernum);
}

void P_MovePlayerToStarpost(INT32 playernum) {
  if (!ValidPlayer(playernum)) return;
  player_t *p = &players[playernum];
  mobj_t *mobj = p->mo;
  if (!mobj) return;

  // Star post coordinates are kept in whole units and scaled up here.
  Relink(mobj, Units(p->starpostx), Units(p->starposty), Units(p->starpostz));
  const sector_t *sec = mobj->subsector->sector;
  const fixed_t bodyheight = mobjinfo[MT_PLAYER].height;
  if (mobj->z < sec->floorheight) {
    mobj->z = sec->floorheight;
    mobj->eflags |= MFE_ONGROUND;
  } else {
    if (INT64{mobj->z} > INT64{sec->ceilingheight} - bodyheight) mobj->z = FixedWrap(INT64{sec->ceilingheight} - bodyheight);
    if (mobj->z == sec->floorheight) mobj->eflags |= MFE_ONGROUND;
  }
  mobj->floorz = sec->floorheight;
  mobj->ceilingz = sec->ceilingheight;
  mobj->angle = p->starpostangle;

  P_AfterPlayerSpawn(playernum);
  // The clock goes back to the star post's time only in a solo game; in the others all players
  // share leveltime.
  if (!netgame && !multiplayer) leveltime = p->starposttime;
}

void P_AfterPlayerSpawn(INT32 playernum) {
  if (!ValidPlayer(playernum)) return;
  player_t *p = &players[playernum];
  mobj_t *mobj = p->mo;
  if (!mobj) return;

  if (playernum == consoleplayer)
    localangle = mobj->angle;
  else if (splitscreen && playernum == secondarydisplayplayer)
    localangle2 = mobj->angle;

  p->viewheight = Units(cv_viewheight.value);
  // Under reversed gravity the eyes are measured down from the top: for a body 48 high at z 0 and
  // a view height of 41, viewz is 7 instead of 41.
  if (mobj->eflags & MFE_VERTICALFLIP)
    p->viewz = FixedWrap(INT64{mobj->z} + mobj->height - p->viewheight);
  else
    p->viewz = FixedWrap(INT64{mobj->z} + p->viewheight);

  P_SetPlayerMobjState(mobj, S_PLAY_STND);
  p->pflags &= ~PF_SPINNING;

  if (playernum == consoleplayer) {
    ST_Start();
    HU_Start();
  }
  SV_SpawnPlayer(playernum, mobj->x, mobj->y, mobj->angle);

  // The camera is reset last of the view, once the body is in its final place, and only for a
  // player shown on this screen.
  if (cv_chasecam.value && displayplayer == playernum) P_ResetCamera(p, &camera);
  if (cv_chasecam2.value && splitscreen && secondarydisplayplayer == playernum) P_ResetCamera(p, &camera2);

  if (CheckForReverseGravity) P_CheckGravity(mobj, false);
}
