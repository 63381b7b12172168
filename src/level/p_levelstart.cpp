// Starting a level: resetting the per-level state, freeing the previous
// level, loading the map, spawning its things and players, and the
// warm-up tics.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "m_fileio.h"
#include "m_misc.h"
#include "console.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "f_wipe.h"
#include "g_demo.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_ticcmd.h"
#include "g_saveslot.h"
#include "g_spawn.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "g_metal.h"
#include "g_ghost.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_main.h"
#include "hardware/hw_trick.h"
#include "hu_stuff.h"
#include "i_cdaudio.h"
#include "i_video.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_anim.h"
#include "p_boss.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_loadmap.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specsetup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_inter.h"
#include "r_data.h"
#include "r_main.h"
#include "r_sky.h"
#include "r_state.h"
#include "r_things.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

boolean levelloading = false;
INT32 sstimer = 0;
INT32 totalrings = 0;
boolean stagefailed = false;
tic_t countdowntimer = 0;
boolean countdowntimeup = false;
tic_t countdown = 0, countdown2 = 0;
UINT32 tokenbits = 0;
INT32 numstarposts = 0;
boolean circuitmap = false;
mobj_t *hunt1 = nullptr, *hunt2 = nullptr, *hunt3 = nullptr;
mobj_t *redflag = nullptr, *blueflag = nullptr;
mapthing_t *rflagpoint = nullptr, *bflagpoint = nullptr;

char maplumpname[9];
mapthing_t *playerstarts[MAXPLAYERS];
mapthing_t *deathmatchstarts[MAX_DM_STARTS];
INT32 numcoopstarts = 0, numdmstarts = 0, numredctfstarts = 0, numbluectfstarts = 0;
mobj_t *skyboxmo[2];
boolean skyVisible = false;

namespace {

// Game type numbers that decide where the camera starts.
constexpr INT16 GAMETYPE_COMPETITION = 1, GAMETYPE_MATCH = 3, GAMETYPE_TEAM_MATCH = 4, GAMETYPE_TAG = 5,
                GAMETYPE_HIDE_AND_SEEK = 6;

const mapheader_t *CurrentHeader() {
  return gamemap >= 1 && gamemap <= NUMMAPS ? mapheaderinfo[gamemap - 1] : nullptr;
}

// Header texts are written by add-ons and reach the command buffer and the
// file system: only plain names pass. A name is letters, digits and the
// marks . _ - (no path separators, no "..", no quotes or command breaks).
bool IsPlainName(const char *name, size_t limit) {
  const size_t length = strnlen(name, limit);
  if (length == 0 || length == limit) return false;
  if (std::strstr(name, "..")) return false;
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

// The header's KDF lump and its script.
void RunHeaderScripts(const mapheader_t *header) {
  if (header->runkdf[0] != '#') {
    // Only a lump of the loaded files: a header never names a file to load.
    if (IsPlainName(header->runkdf, sizeof header->runkdf) && !std::strstr(header->runkdf, ".kdf"))
      P_RunKDF(header->runkdf);
    else
      CONS_Alert(CONS_WARNING, "Level header: \"%.32s\" is not a KDF lump name; not run.\n", header->runkdf);
  }
  if (!cv_runscripts.value || header->scriptname[0] == '#') return;
  if (header->levelflags & LF_SCRIPTISFILE) {
    if (!IsPlainName(header->scriptname, sizeof header->scriptname)) {
      CONS_Alert(CONS_WARNING, "Level header: \"%.32s\" is not a script file name; not run.\n", header->scriptname);
      return;
    }
    COM_BufAddText(va("exec \"%s\"\n", header->scriptname));
    COM_BufExecute();
    return;
  }
  char lumpname[9] = {};
  std::strncpy(lumpname, header->scriptname, 8);
  const lumpnum_t lump = W_CheckNumForName(lumpname);
  if (lump == LUMPERROR || W_LumpLength(lump) == 0) {
    CONS_Debug(DBG_SETUP, "KDF Error: script lump %s not found/not valid.\n", lumpname);
    return;
  }
  // The lump reaches every machine of a net game: it runs through the
  // level-script command set, after the first tic.
  std::string text(W_LumpLength(lump), '\0');
  W_ReadLump(lump, text.data());
  COM_QueueLevelScript(text.data(), text.size());
}

// A variable the user has not changed goes back to its default.
void ResetUnchanged(consvar_t &var) {
  if (!var.changed) CV_Set(&var, var.defaultvalue);
}

// Gives a local player the forced skin and, when its colour variable
// differs, the skin's preferred colour.
void ForceSkin(INT32 playernum, const char *name, consvar_t &colorvar) {
  SetPlayerSkin(playernum, name);
  player_t *p = &players[playernum];
  if (p->skin < 0 || p->skin >= numskins) return;
  const UINT8 color = skins[p->skin].prefcolor;
  if (colorvar.value != color) {
    CV_StealthSetValue(&colorvar, color);
    p->skincolor = color;
  }
}

// The header's forced character.
void ForceCharacter(const mapheader_t *header) {
  const char *name = header->forcecharacter;
  if (!name[0] || std::atoi(name) == 255) return;
  if (!IsPlainName(name, sizeof header->forcecharacter)) {
    CONS_Alert(CONS_WARNING, "Level header: \"%.16s\" is not a character name.\n", name);
    return;
  }
  if (netgame) {
    if (splitscreen) CV_Set(&cv_skin2, name);
    COM_BufAddText(va("skin \"%s\"\n", name));
    return;
  }
  if (splitscreen) ForceSkin(secondarydisplayplayer, name, cv_playercolor2);
  ForceSkin(consoleplayer, name, cv_playercolor);
}

// The chase camera is on where the game type runs on foot.
void SetChaseCamera() {
  if (dedicated) return;
  const bool chase = gametype == GT_COOP || gametype == GT_COMPETITION || gametype == GT_RACE || (maptol & TOL_2D);
  if (maptol & TOL_2D)
    CV_SetValue(&cv_cam_speed, 0);
  else
    ResetUnchanged(cv_cam_speed);
  for (consvar_t *var : {&cv_chasecam, &cv_chasecam2})
    if (!var->changed) CV_SetValue(var, chase);
}

// A black screen wiped in, with the level's title.
void ShowLoadingTitle(const mapheader_t *header) {
  // A run that draws nothing (a timing run, a dedicated host) does not wait
  // for the wipe's tics either.
  if (rendermode == render_none || nodrawers) return;
  F_WipeStartScreen();
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  F_WipeEndScreen();
  F_RunWipe(wipedefs[WIPE_LEVEL_TOBLACK], false);

  char title[64] = "";
  if (header) {
    char act[16] = "";
    if (header->actnum) std::snprintf(act, sizeof act, ", Act %d", static_cast<int>(header->actnum));
    std::snprintf(title, sizeof title, "%.*s%s%s", static_cast<int>(sizeof header->levelname), header->levelname,
                  (header->levelflags & LF_NOZONE) ? "" : " ZONE", act);
  }
  V_DrawSmallString(1, 191, V_ALLOWLOWERCASE, "Speeding off to...");
  V_DrawSmallString(1, 195, V_ALLOWLOWERCASE, title);
  I_UpdateNoVsync();
}

void FreeOldLevel() {
  LUA_InvalidateLevel();
  for (INT32 i = 0; i < numsectors; i++) {
    if (sectors[i].attached) Z_Free(sectors[i].attached);
    if (sectors[i].attachedsolid) Z_Free(sectors[i].attachedsolid);
    sectors[i].attached = nullptr;
    sectors[i].attachedsolid = nullptr;
  }
  R_FlushTranslationColormapCache();
  Z_FreeTags(ZT_LEVEL, 99);
  // The level's arrays went with the level memory.
  numsectors = numlines = numsides = numvertexes = numsegs = numsubsectors = numnodes = 0;
  // The cameras pointed into those arrays; they find their place again when
  // they next move.
  camera.subsector = camera2.subsector = nullptr;
  P_InitThinkers();
  P_InitCachedActions();
}

void SpawnPlayers() {
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    player_t *p = &players[i];
    p->pflags &= ~static_cast<UINT32>(PF_ZELKINMODE);
    p->pity = -1;
    p->mo = nullptr;
    if (G_PlatformGametype()) {
      if (p->starposttime) {
        G_SpawnPlayer(i, true);
        P_ClearStarPost(p->starpostnum);
      } else {
        G_SpawnPlayer(i, false);
      }
    } else {
      G_DoReborn(i);
    }
  }
}

void ChooseIt() {
  INT32 candidates[MAXPLAYERS];
  INT32 count = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !players[i].spectator) candidates[count++] = i;
  if (!count) {
    CONS_Printf("No player currently available to become IT. Awaiting available players.\n");
    return;
  }
  const INT32 it = candidates[P_RandomKey(count)];
  players[it].pflags |= PF_TAGIT;
  if (players[it].mo) P_RemoveMobj(players[it].mo);
  G_SpawnPlayer(it, false);
}

// The map's saved replays as ghosts in record attack.
void AddGhosts() {
  const std::string folder = std::string(qvr2home) + "/replay/" + timeattackfolder + "/" + maplumpname;
  struct GhostKind {
    consvar_t &var;
    const char *suffix;
  };
  const GhostKind kinds[] = {{cv_ghost_bestscore, "score-best"},
                             {cv_ghost_besttime, "time-best"},
                             {cv_ghost_bestrings, "rings-best"},
                             {cv_ghost_last, "last"}};
  auto addIfPresent = [](std::string path) {
    if (FIL_FileExists(path.c_str())) G_AddGhost(path.data());
  };
  for (const GhostKind &kind : kinds) {
    if (!kind.var.value) continue;
    for (INT32 j = 0; j < numskins; j++) {
      // "Show" is the console player's own skin only.
      if (kind.var.value == 1 && j != players[consoleplayer].skin) continue;
      // A skin's name becomes part of a path only when it names no other place.
      if (!G_IsSafePathPart(skins[j].name)) continue;
      addIfPresent(folder + "-" + skins[j].name + "-" + kind.suffix + ".lmp");
    }
  }
  if (cv_ghost_guest.value) addIfPresent(folder + "-guest.lmp");
}

void PlaceCamera() {
  if (dedicated) return;
  const mobj_t *mo = players[displayplayer].mo;
  if (mo && (server || addedtogame)) {
    camera.x = mo->x;
    camera.y = mo->y;
    camera.z = mo->z;
    camera.angle = mo->angle;
  } else {
    const bool dm = gametype == GAMETYPE_MATCH || gametype == GAMETYPE_TEAM_MATCH || gametype == GAMETYPE_TAG ||
                    gametype == GAMETYPE_HIDE_AND_SEEK;
    const mapthing_t *start = dm ? (numdmstarts ? deathmatchstarts[0] : nullptr) : playerstarts[0];
    if (start) {
      camera.x = static_cast<fixed_t>(static_cast<UINT32>(start->x) << FRACBITS);
      camera.y = static_cast<fixed_t>(static_cast<UINT32>(start->y) << FRACBITS);
      camera.z = static_cast<fixed_t>(static_cast<UINT32>(start->z) << FRACBITS);
      camera.angle = FixedAngle(static_cast<fixed_t>(static_cast<UINT32>(start->angle) << FRACBITS));
    }
  }
  for (consvar_t *var : {&cv_cam_height, &cv_cam_dist, &cv_cam_rotate, &cv_cam2_height, &cv_cam2_dist, &cv_cam2_rotate})
    ResetUnchanged(*var);
  for (consvar_t *var : {&cv_analog, &cv_analog2})
    if (!var->changed) CV_SetValue(var, 0);
  if (rendermode == render_opengl) CV_Set(&cv_grfov, cv_grfov.defaultvalue);
  displayplayer = consoleplayer;
}

// The players' own analog choice, and none in 2D levels.
void SetAnalog() {
  if (cv_useranalog.value) CV_SetValue(&cv_analog, 1);
  if ((splitscreen && cv_useranalog2.value) || botingame) CV_SetValue(&cv_analog2, 1);
  if (maptol & TOL_2D) {
    CV_SetValue(&cv_cam_dist, 320);
    CV_SetValue(&cv_analog2, 0);
    CV_SetValue(&cv_analog, 0);
  }
}

bool SinglePlayer() { return !netgame && !multiplayer; }
bool MayRecord() { return !modifiedgame || savemoddata; }

// The automatic save when a level of the saved game starts.
void AutoSave(const mapheader_t *header) {
  if (!SinglePlayer() || demoplayback || demorecording || metalrecording || modeattacking) return;
  if (players[consoleplayer].lives <= 0 || !MayRecord() || cursaveslot < 0 || ultimatemode) return;
  if (!header || (header->menuflags & LF2_HIDDEN) || G_IsSpecialStage(gamemap) || gamemap == lastmapsaved) return;
  if (header->actnum >= 2 && !gamecomplete) return;
  G_SaveGame(static_cast<UINT32>(cursaveslot));
}

// A loaded save's values, applied once.
void RestoreSaveData() {
  if (savedata.lives <= 0) return;
  player_t *p = &players[consoleplayer];
  p->score = static_cast<UINT32>(savedata.score);
  p->lives = static_cast<INT8>(savedata.lives);
  p->continues = static_cast<INT8>(savedata.continues);
  botskin = savedata.botskin;
  botcolor = savedata.botcolor;
  botingame = botskin != 0;
  emeralds = savedata.emeralds;
  savedata.lives = 0;
}

}  // namespace

void P_LevelInitStuff() {
  const mapheader_t *header = CurrentHeader();
  leveltime = 0;
  P_ResetLevelEndChecks();
  localaiming = localaiming2 = 0;
  tokenbits = 0;
  runemeraldmanager = false;
  nummaprings = 0;
  numstarposts = 0;
  timeinmap = 0;
  totalrings = 0;
  stagefailed = false;
  countdowntimeup = false;
  circuitmap = false;
  hunt1 = hunt2 = hunt3 = nullptr;
  blueflag = redflag = nullptr;
  bflagpoint = rflagpoint = nullptr;
  countdowntimer = header ? static_cast<tic_t>(header->countdowntime) * TICRATE : 0;
  ntemprecords = {};
  quake = {};

  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *p = &players[i];
    if ((netgame || multiplayer) && (gametype == GAMETYPE_COMPETITION || p->lives <= 0))
      p->lives = static_cast<INT8>(cv_startinglives.value);
    countdown = countdown2 = 0;
    p->pflags &= ~static_cast<UINT32>(PF_TIMEOVER);
    p->health = 1;
    p->aiming = 0;
    p->realtime = 0;
    p->exiting = 0;
    p->deadtimer = 0;
    p->totalring = 0;
    p->xtralife = 0;
    p->numboxes = 0;
    p->gotcontinue = false;
    p->flyangle = p->anotherflyangle = 0;
    p->linktimer = 0;
    p->linkcount = 0;
    p->marebegunat = p->startedtime = 0;
    p->marescore = 0;
    p->lastmare = 0;
    p->maxlink = 0;
    p->textvar = 0;
    p->losstime = 0;
    p->zelkintime = 0;
    // The special mode's further per-level counters.
    p->bumpertime = p->drilltimer = 0;
    p->drilldelay = 0;
    p->finishedtime = 0;
    p->finishedrings = 0;
    p->lastmarescore = 0;
    p->texttimer = 0;
    P_SetTarget(&p->capsule, nullptr);
    p->drillmeter = 800;
    P_ResetPlayer(p);
    p->pflags &= ~static_cast<UINT32>(PF_TRANSFERTOCLOSEST);
    p->mo = nullptr;
    p->axis1 = p->axis2 = nullptr;
  }
}

boolean P_SetupLevel(boolean fromnetsave) {
  const mapheader_t *header = CurrentHeader();
  levelloading = true;
  maptol = header ? header->typeoflevel : 0;
  CON_Drawer();
  I_FinishUpdate();

  if (rendermode == render_opengl) HWR_SetPaletteColor(0);
  else if (rendermode != render_none) V_SetPaletteLump("PLAYPAL");

  P_Initsecnode();
  if (netgame || multiplayer) {
    botskin = 0;
    cv_debug = 0;
  }
  if (metalplayback) G_StopMetalDemo();
  HU_ClearCEcho();

  COM_ClearLevelScripts();  // what the last level queued is not this one's
  if (header) RunHeaderScripts(header);
  P_LevelInitStuff();
  postimgtype = postimgtype2 = 0;
  if (header) ForceCharacter(header);
  SetChaseCamera();

  players[consoleplayer].viewz = 1;
  S_StopSounds();
  S_ClearSfx();
  S_Start();

  ShowLoadingTitle(header);

  // A boss may have rewired state rows during the old level; the new one
  // (and a player joining it) must start from the table as shipped.
  P_RestoreBossStateRows();
  FreeOldLevel();
  G_ClearGhosts();

  std::snprintf(maplumpname, sizeof maplumpname, "%s", G_BuildMapName(gamemap));
  lastloadedmaplumpnum = W_GetNumForName(maplumpname);

  const UINT16 palette = header ? header->palette : 0xFFFF;
  R_ReInitColormaps(palette);
  CON_ReSetupBackColormap(palette);
  P_InitPicAnims();
  P_SetupLevelSky(header ? header->skynum : 1, true);
  P_MakeMapMD5(lastloadedmaplumpnum, mapmd5);

  P_LoadLevelGeometry(lastloadedmaplumpnum);

  numbluectfstarts = numredctfstarts = numdmstarts = 0;
  for (auto &start : playerstarts) start = nullptr;
  skyboxmo[0] = skyboxmo[1] = nullptr;

  P_MapStart();
  P_LoadThings(lastloadedmaplumpnum + 1);
  P_SpawnSecretItems(!fromnetsave);

  numcoopstarts = 0;
  while (numcoopstarts < MAXPLAYERS && playerstarts[numcoopstarts]) numcoopstarts++;

  P_SpawnSpecials(fromnetsave);
  if (!fromnetsave) P_SpawnPrecipitation();
  globalweather = static_cast<precipitation_t>(header ? header->weather : 0);

  if (rendermode == render_opengl) {
    HWR_CorrectSWTricks();
    HWR_CreatePlanePolygons(numnodes - 1);
  }

  SpawnPlayers();
  if (modeattacking == 1 && !demoplayback) AddGhosts();

  if (G_TagGametype())
    ChooseIt();
  else if (gametype == GT_RACE && server && cv_usemapnumlaps.value && header)
    CV_StealthSetValue(&cv_numlaps, header->numlaps);

  PlaceCamera();
  SetAnalog();

  iquehead = iquetail = 0;
  I_PlayCD(static_cast<UINT8>(gamemap), false);
  if (rendermode == render_opengl) HWR_PrepLevelCache(numtextures);
  P_MapEnd();
  if (rendermode != render_none) V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  if (precache || dedicated) R_PrecacheLevel();

  nextmapoverride = 0;
  nextmapgametype = -1;
  skipstats = false;
  if (SinglePlayer() && MayRecord() && gamemap >= 1 && gamemap <= NUMMAPS) mapvisited[gamemap - 1] |= MV_VISITED;

  levelloading = false;
  P_RunCachedActions();

  AutoSave(header);
  RestoreSaveData();
  skyVisible = true;

  if (!fromnetsave) {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) G_CopyTiccmd(&players[i].cmd, &netcmds[gametic % BACKUPTICS][i], 1);
    P_PreTicker(2);
    LUAh_MapLoad();
  }
  return true;
}
