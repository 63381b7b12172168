// Starting games and levels, and the choice of the map that follows a
// completed level.
#include "g_level.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "am_map.h"
#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "f_finale.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_saveslot.h"
#include "g_metal.h"
#include "g_demo.h"
#include "g_gametype.h"
#include "g_input.h"
#include "g_spawn.h"
#include "g_state.h"
#include "i_system.h"
#include "m_cheat.h"
#include "m_cond.h"
#include "m_menu.h"
#include "m_misc.h"
#include "m_random.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_main.h"
#include "r_things.h"
#include "s_sound.h"
#include "v_video.h"
#include "y_inter.h"
#include "z_zone.h"
#include "i_video.h"
#include "p_shields.h"
#include "p_precip.h"

namespace {

// Chooses the map that follows a completed level and brings games and levels up. At a level's end
// G_DoCompleted settles nextmap, then enters the intermission or skips past it. A new or loaded
// single-player game passes through G_DeferedInitNew, which requests its map with D_MapChange,
// while G_InitNew sets the level globals from the map header and then starts a cutscene or calls
// G_DoLoadLevel. Map names and gamemap count from one, but nextmap, prevmap, lastmap and the
// mapheaderinfo index count from zero, so the code converts by one between them.
constexpr INT16 NOMAP = -1;

boolean IsEndTarget(INT32 zerobased) { return zerobased >= ENDTARGET_FIRST && zerobased <= ENDTARGET_LAST; }

// The level-completed range check: a map or an end target.
void CheckNextMapRange() {
  if (!P_ValidMapIndex(nextmap) && !IsEndTarget(nextmap))
    I_Error("Followed map %d to invalid map %d\n", prevmap + 1, nextmap + 1);
}

// Follows the next-level chain from nextmap to the first map whose header
// allows the game type.
void FindCompatibleMap() {
  const UINT16 tol = G_TOLFlag(gametype);
  // Marks the indexes already passed, so a chain that loops ends the search instead of running
  // forever.
  std::vector<bool> visited(NUMMAPS + 5, false);
  const INT16 start = nextmap;
  INT16 cur = start;
  for (;;) {
    const mapheader_t *header = mapheaderinfo[cur];
    // One shared bit is enough here, unlike in ChooseRandomMap, which wants the whole mask.
    if (header && (header->typeoflevel & tol)) break;
    visited[cur] = true;
    INT32 follow = header ? header->nextlevel - 1 : NOMAP;
    // A missing header or a link that leaves the map range sends the walk back to its start. The
    // start is already marked by then, so the test below ends the loop there. Index 0 is taken
    // only when the start map has no lump.
    if (!header || !P_ValidMapIndex(follow)) {
      if (W_CheckNumForName(G_BuildMapName(start + 1)) == LUMPERROR) {
        CONS_Alert(CONS_ERROR, "Next map given (MAP %d) doesn't exist! Reverting to MAP01.\n", start + 1);
        cur = 0;
        break;
      }
      follow = start;
    }
    // With links from index 4 to 5, 5 to 6 and 6 back to 5, none of them compatible, index 5 comes
    // up a second time and is used.
    if (visited[follow]) {
      CONS_Alert(CONS_WARNING, "Can't find a compatible map after map %d; using map %d anyway\n", prevmap + 1,
                 follow + 1);
      cur = static_cast<INT16>(follow);
      break;
    }
    cur = static_cast<INT16>(follow);
  }
  nextmap = cur;
}

// Spends a co-op token on the first special stage whose emerald is missing.
boolean ChooseSpecialStage() {
  if (gametype != GT_COOP || token == 0) return false;
  // The token is spent before the search, so it is gone even when all seven emeralds are held and
  // no stage is chosen.
  token--;
  for (INT32 i = 0; i < 7; i++) {
    // With emeralds at binary 0000011 the loop stops at i = 2, and nextmap becomes sstage_start +
    // 1, the zero-based index of the third stage.
    if (!(emeralds & (1 << i))) {
      nextmap = static_cast<INT16>(sstage_start - 1 + i);
      return true;
    }
  }
  return false;
}

// Collects the maps that carry every bit of the game type's mask, leaving out the one just played
// and, unless the server is dedicated, the locked ones, then draws one of them. With no candidate
// left it falls back to index 0, which is MAP01.
void ChooseRandomMap() {
  const UINT16 tol = G_TOLFlag(gametype);
  std::vector<INT16> candidates;
  candidates.reserve(NUMMAPS);
  for (INT16 i = 0; i < NUMMAPS; i++) {
    const mapheader_t *header = mapheaderinfo[i];
    if (!header || (header->typeoflevel & tol) != tol || i == prevmap) continue;
    if (!dedicated && M_MapLocked(i + 1)) continue;
    candidates.push_back(i);
  }
  nextmap = candidates.empty() ? 0 : candidates[M_RandomKey(static_cast<INT32>(candidates.size()))];
}

// Lives and continues depend on netgame, multiplayer and ultimatemode, so these must already
// describe the new game when this runs. Every player slot is reset, whether in use or not.
void ResetPlayersForNewGame() {
  lastmap = 0;
  bluescore = redscore = 0;
  sstimer = 0;
  token = 0;
  tokenlist = 0;
  countdown2 = countdown = 0;
  constexpr UINT32 lost = PF_GODMODE | PF_NOCLIP | PF_INVIS | PF_STASIS | PF_JUMPSTASIS | PF_TAGGED | PF_TAGIT;
  for (player_t &p : players) {
    p.playerstate = PST_REBORN;
    p.starpostx = p.starposty = p.starpostz = 0;
    p.starpostnum = 0;
    p.starposttime = 0;
    p.starpostangle = 0;
    if (netgame || multiplayer) {
      p.lives = static_cast<INT8>(cv_startinglives.value);
      p.continues = 0;
    } else if (ultimatemode) {
      p.lives = 1;
      p.continues = 0;
    } else {
      p.lives = 3;
      p.continues = 1;
    }
    p.pflags &= ~lost;
    p.xtralife = 0;
    p.score = 0;
  }
  unlocktriggers = 0;
  CV_StealthSetValue(&cv_itemfinder, 0);
}

void AnnounceMap() {
  CONS_Printf("Map is now \"%s", G_BuildMapName(gamemap));
  if (char *title = G_BuildMapTitle(gamemap)) {
    CONS_Printf(": %s", title);
    Z_Free(title);
  }
  CONS_Printf("\"\n");
}

}  // namespace

// The length is checked first, so the fixed indexes below stay inside the text. The prefix matches
// in either case, so "map01" and "MAP01" both give 1.
INT32 G_MapNumberOfName(const char *mapname) {
  if (!mapname || std::strlen(mapname) != 5) return 0;
  for (INT32 i = 0; i < 3; i++)
    if (std::toupper(static_cast<unsigned char>(mapname[i])) != "MAP"[i]) return 0;
  const INT32 map = M_MapNumber(mapname[3], mapname[4]);
  return map >= FIRSTMAP && map <= LASTMAP ? map : 0;
}

void G_DoCompleted() {
  gameaction = GA_NONE;
  tokenlist = 0;

  if (metalplayback) G_StopMetalDemo();
  // Stopping a recording ends the program, so nothing below runs in that case.
  if (metalrecording) G_StopMetalRecording();

  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    G_ClearLevelState(&players[i]);
  }

  AM_Stop();
  S_StopSounds();

  prevmap = static_cast<INT16>(gamemap - 1);
  const mapheader_t *header = mapheaderinfo[prevmap];
  if (nextmapoverride)
    nextmap = static_cast<INT16>(nextmapoverride - 1);
  else
    nextmap = static_cast<INT16>((header ? header->nextlevel : 0) - 1);

  const boolean special = G_IsSpecialStage(gamemap);
  // Remembers where normal play continues. If MAP04 leads to MAP05, lastmap is 4, and a special
  // stage played in between returns to index 4.
  if (!special) lastmap = nextmap;

  if (token == 0 && !special && P_ValidMapIndex(nextmap)) FindCompatibleMap();

  CheckNextMapRange();

  // A race or competition that reaches an end target goes on at spstage_start instead.
  if (IsEndTarget(nextmap) && (gametype == GT_COMPETITION || gametype == GT_RACE))
    nextmap = static_cast<INT16>(spstage_start - 1);

  // This runs after a special stage too, so a further token can lead straight to another stage;
  // without one, play returns to lastmap.
  const boolean tostage = ChooseSpecialStage();
  if (special && !tostage) nextmap = lastmap;
  // The main configuration's stage numbers and a saved last map can point
  // anywhere: check again before the number indexes anything.
  CheckNextMapRange();

  automapactive = false;

  if (gametype != GT_COOP) {
    // 0 replays the same map, 2 draws a random one, and other values keep the choice made above.
    if (cv_advancemap.value == 0)
      nextmap = prevmap;
    else if (cv_advancemap.value == 2)
      ChooseRandomMap();
  }

  if (P_ValidMapIndex(nextmap) && !mapheaderinfo[nextmap]) P_AllocMapHeader(nextmap);

  if (skipstats) {
    G_AfterIntermission();
  } else {
    G_SetGamestate(GS_INTERMISSION);
    Y_StartIntermission();
  }
}

void G_DeferedInitNew(boolean pultmode, const char *mapname, INT32 pickedchar, boolean SSSG, boolean FLS) {
  paused = false;
  if (demoplayback) COM_BufAddText("stopdemo\n");

  SV_StartSinglePlayerServer();

  if (pickedchar < 0 || pickedchar >= MAXSKINS) pickedchar = 0;
  UINT8 color;
  // P_LoadGame fills savedata before it calls this, and a parsed slot has at least one life, so a
  // positive count marks a loaded game. Only a new game applies SSSG to the split screen.
  if (savedata.lives > 0) {
    botskin = savedata.botskin;
    botcolor = savedata.botcolor;
    botingame = botskin != 0;
    // A saved color of 0 counts as none and gives way to the skin's preferred color.
    color = savedata.skincolor ? savedata.skincolor : skins[pickedchar].prefcolor;
  } else {
    if (splitscreen != SSSG) {
      splitscreen = SSSG;
      SplitScreen_OnChange();
    }
    color = skins[pickedchar].prefcolor;
  }

  SetPlayerSkinByNum(consoleplayer, pickedchar);
  CV_StealthSet(&cv_skin, skins[pickedchar].name);
  CV_StealthSetValue(&cv_playercolor, color);

  // Without a map name only the server, skin and color are set up, and no map change is requested.
  if (mapname) {
    const INT32 map = G_MapNumberOfName(mapname);
    if (!map) {
      CONS_Alert(CONS_ERROR, "%s is not a map name\n", mapname);
      return;
    }
    D_MapChange(map, gametype, pultmode, true, 1, false, FLS);
  }
}

void G_InitNew(boolean pultmode, const char *mapname, boolean resetplayers, boolean skipprecutscene) {
  if (paused) {
    paused = false;
    S_ResumeSound();
  }
  if (netgame || multiplayer) pultmode = false;
  // Demos and net games keep the seed they already have, since a fresh local one would break
  // playback or differ between machines.
  if (!demoplayback && !netgame) P_SetRandSeed(M_RandomizedSeed());

  if (resetplayers) {
    // Lives are counted with the ultimate mode this game will have.
    const boolean ultimatewas = ultimatemode;
    // ResetPlayersForNewGame reads the global, so it holds the new value just for that call. The
    // lasting assignment comes further down, once the map name has been accepted.
    ultimatemode = pultmode != 0;
    ResetPlayersForNewGame();
    ultimatemode = ultimatewas;
  }

  // A name that is not "MAP" and a code of 1..1035 names no map, whoever
  // sent it.
  const INT32 map = G_MapNumberOfName(mapname);
  // A null name already gives map 0, so the lump lookup is not reached with it.
  if (!map || W_CheckNumForName(mapname) == LUMPERROR)
    I_Error("Internal game map '%s' not found\n", mapname ? mapname : "");

  gamemap = static_cast<INT16>(map);
  // The header is read right below, so it has to exist first.
  if (!mapheaderinfo[gamemap - 1]) P_AllocMapHeader(static_cast<INT16>(gamemap - 1));
  const mapheader_t *header = mapheaderinfo[gamemap - 1];

  maptol = header->typeoflevel;
  globalweather = static_cast<precipitation_t>(header->weather);
  imcontinuing = false;
  ultimatemode = pultmode != 0;
  mapmusic = INT32_MIN;  // read again from the header at the next reborn
  playerdeadview = false;
  automapactive = false;

  // precutscenenum counts from one and 0 means no cutscene, hence the subtraction. resetplayers is
  // handed on along either path.
  if (!skipprecutscene && header->precutscenenum && !modeattacking)
    F_StartCustomCutscene(header->precutscenenum - 1, true, resetplayers);
  else
    G_DoLoadLevel(resetplayers);

  if (netgame) AnnounceMap();
}

void G_DoLoadLevel(boolean resetplayers) {
  OP_ResetObjectplace();
  levelstarttic = gametic;

  // Changes the remembered state so that it no longer equals the GS_LEVEL set below, even when one
  // level follows another.
  if (wipegamestate == GS_LEVEL) wipegamestate = -1;
  // Must come before the state changes, because the test reads the old gamestate.
  if (gamestate == GS_INTERMISSION) Y_EndIntermission();

  G_SetGamestate(GS_LEVEL);

  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    // With resetplayers even empty slots are marked for rebirth; otherwise only dead players in
    // the game are, and living ones keep their state.
    if (resetplayers || (playeringame[i] && players[i].playerstate == PST_DEAD))
      players[i].playerstate = PST_REBORN;
  }

  // A failed setup leaves the game here, before the cameras or displayplayer are touched.
  if (!P_SetupLevel(false)) {
    Command_ExitGame_f();
    return;
  }

  if (!resetplayers) P_FindEmerald();

  displayplayer = consoleplayer;
  // With a split screen or a bot the second view keeps its own player.
  if (!splitscreen && !botingame) secondarydisplayplayer = consoleplayer;
  gameaction = GA_NONE;

  if (camera.chase) P_ResetCamera(&players[displayplayer], &camera);
  if (splitscreen && camera2.chase) P_ResetCamera(&players[secondarydisplayplayer], &camera2);

  // Keys held while the level loaded would otherwise still act on its first tics.
  G_ClearHeldInput();
  CON_ClearHUD();
}
