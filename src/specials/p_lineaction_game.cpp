// Executor actions on the game around the level: music, sounds, scripts,
// sky, weather, earthquakes, unlocks, Metal races, hooks and chained
// executors.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_metal.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_cond.h"
#include "m_random.h"
#include "p_lineaction_internal.h"
#include "p_lineexec.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_setup.h"
#include "p_user.h"
#include "p_weather.h"
#include "r_defs.h"
#include "s_sound.h"
#include "sounds.h"
#include "w_wad.h"

namespace lineaction {

namespace {

// Runs the executor actions that reach beyond the level's geometry, taking their parameters from
// the line's side textures, offsets, length and flags. GameAction picks the helper by special.
// Music, sky and weather change whoever the activator is when ML_NOCLIMB is set, and otherwise
// just for a local player, which IsLocalActivator decides. Two of the actions lead back into the
// executor system by running a tag's executors.
bool IsLocalActivator(const mobj_t *mo) { return mo && mo->player && P_IsLocalPlayer(mo->player); }

void ChangeMusic(const line_t *line, mobj_t *mo) {
  if (!(line->flags & ML_NOCLIMB) && !IsLocalActivator(mo)) return;
  const side_t *front = Front(line);
  if (!front) return;
  // The top texture fills the low 16 bits and the bottom texture the high ones: 5 and 2 give
  // 0x00020005. The UINT16 cast keeps a negative top value from spilling into the high half.
  UINT32 music = static_cast<UINT16>(front->toptexture) | (static_cast<UINT32>(front->bottomtexture) << 16);
  if (!(line->flags & ML_BLOCKMONSTERS)) music |= 0x80000000u;
  mapmusic = static_cast<INT32>(music);
  const UINT32 number = music & 0xFFFF;
  // The range test looks at the low half alone. A number outside it stops the music, but mapmusic
  // has already taken the new value.
  if (number >= 1 && number <= 1050)
    S_ChangeMusic(music, !(line->flags & ML_NOCLIMB));
  else
    S_StopMusic();
}

// Whether the activator is in a sector with the line's tag, or inside a 3D
// floor of its sector whose control sector has it.
bool ActivatorInTaggedPlace(const line_t *line, const mobj_t *mo) {
  const sector_t *sec = mo->subsector->sector;
  if (sec->tag == line->tag) return true;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    // Touching counts as inside: an object standing at z 64 on a floor whose top is 64 passes.
    if (mo->z > *rover->topheight || mo->z + mo->height < *rover->bottomheight) continue;
    if (sectors[rover->controlsec].tag == line->tag) return true;
  }
  return false;
}

void PlaySound(const line_t *line, mobj_t *mo) {
  const side_t *front = Front(line);
  if (!front) return;
  const INT32 sound = front->toptexture;
  const bool valid = S_ValidSound(sound);
  const auto sfx = static_cast<sfxenum_t>(sound);
  if (line->tag && (line->flags & ML_EFFECT5)) {
    // There is no return here, so the flags further down can still start a sound besides those in
    // the tagged sectors.
    if (valid) ForEachTagged(line, [sfx](sector_t *sec) { S_StartSound(&sec->soundorg, sfx); });
  } else if (line->tag && mo && !ActivatorInTaggedPlace(line, mo)) {
    return;
  }
  if (!valid) return;
  if (line->flags & ML_NOCLIMB) {
    // Without a sound origin the effect is tied to no place, so this test limits it to machines
    // that display the activator.
    if (mo && (mo == players[displayplayer].mo || mo == players[secondarydisplayplayer].mo))
      S_StartSound(nullptr, sfx);
  } else if (line->flags & ML_EFFECT4) {
    S_StartSound(nullptr, sfx);
  } else if (line->flags & ML_BLOCKMONSTERS) {
    // The calling line's sector is preferred as the source; the activator's sector stands in when
    // there is no such line.
    if (triplinecaller)
      S_StartSound(&triplinecaller->soundorg, sfx);
    else if (mo)
      S_StartSound(&mo->subsector->sector->soundorg, sfx);
  } else if (mo) {
    S_StartSound(mo, sfx);
  }
}

// The level's script lump runs through the restricted level-script command
// set, after the tic.
void RunScriptLump(const line_t *line) {
  if (!cv_runscripts.value) return;
  const INT32 number = Whole(FrontX(line));
  const char *mapname = G_BuildMapName(gamemap);
  char name[9];
  // Three letters, two from the map name and three digits fill the eight characters of a lump
  // name. For a map name ending in 01 and an offset of 7 this gives SCR01007; a number outside
  // 0-999 becomes 000, which keeps the width.
  std::snprintf(name, sizeof name, "SCR%.2s%03d", mapname + 3, number >= 0 && number <= 999 ? number : 0);
  const lumpnum_t lump = W_CheckNumForName(name);
  const size_t length = lump == LUMPERROR ? 0 : W_LumpLength(lump);
  if (!length) {
    CONS_Debug(DBG_SETUP, "KDF Error: script lump %s not found/not valid.\n", name);
    return;
  }
  std::string text(length, '\0');
  W_ReadLump(lump, text.data());
  COM_QueueLevelScript(text.data(), text.size());
}

void ChangeSky(const line_t *line, mobj_t *mo) {
  const boolean global = (line->flags & ML_NOCLIMB) != 0;
  if (IsLocalActivator(mo) || global) P_SetupLevelSky(Whole(FrontX(line)), global);
}

void ChangeWeather(const line_t *line, mobj_t *mo) {
  if (line->flags & ML_NOCLIMB) {
    // The UINT8 cast keeps the low byte, so an offset of 259 selects weather 3.
    globalweather = static_cast<precipitation_t>(static_cast<UINT8>(Whole(FrontX(line))));
    P_SwitchWeather(globalweather);
  } else if (IsLocalActivator(mo)) {
    P_SwitchWeather(Whole(FrontX(line)));
  }
}

void UnlockTrigger(line_t *line) {
  const bool maysave = !modifiedgame || savemoddata;
  if (maysave && !netgame && !multiplayer) {
    const INT32 number = Whole(FrontX(line));
    // The bound keeps the shift below within the 32 bits of the mask.
    if (number >= 0 && number <= 31) {
      unlocktriggers |= 1u << number;
      if (M_UpdateUnlockablesAndExtraEmblems()) {
        S_StartSound(nullptr, sfx_ncitem);
        G_SaveGameData();
      }
    } else {
      CONS_Debug(DBG_ACTIONS, "Unlockable trigger (sidedef %hu): bad trigger ID %d\n", line->sidenum[0], number);
    }
  }
  // The special is cleared even when nothing was unlocked, in a netgame or with a bad number for
  // instance, so the line acts once per level load.
  line->special = 0;
}

void StartQuake(const line_t *line) {
  // An offset of 0 means the default, here 8 units of intensity and below a radius of 512.
  quake.intensity = FrontX(line) ? FrontX(line) : 8 * FRACUNIT;
  quake.radius = FrontY(line) ? FrontY(line) : 512 * FRACUNIT;
  quake.time = static_cast<UINT16>(LengthWhole(line));
  quake.epicenter = nullptr;
}

void ExecuteRandomTag(const line_t *line, mobj_t *mo) {
  const INT32 a = Whole(FrontX(line)), b = Whole(FrontY(line));
  // Sorting the offsets lets them be given in either order: 12 and 5 draw from the same range as 5
  // and 12.
  P_LinedefExecute(static_cast<INT16>(P_RandomRange(std::min(a, b), std::max(a, b))), mo, nullptr);
}

}  // namespace

bool GameAction(line_t *line, mobj_t *mo) {
  switch (line->special) {
    case 413: ChangeMusic(line, mo); return true;
    case 414: PlaySound(line, mo); return true;
    case 415: RunScriptLump(line); return true;
    case 423: ChangeSky(line, mo); return true;
    case 424: ChangeWeather(line, mo); return true;
    case 440:
      if (!metalrecording && !metalplayback) G_DoPlayMetal();
      return true;
    case 441: UnlockTrigger(line); return true;
    case 443:
      if (line->text) LUAh_LinedefExecute(line, mo);
      return true;
    case 444: StartQuake(line); return true;
    case 450: P_LinedefExecute(line->tag, mo, nullptr); return true;
    case 451: ExecuteRandomTag(line, mo); return true;
    // The last family asked: a special that none of them handles, such as 406, ends here without
    // effect.
    default: return false;
  }
}

}  // namespace lineaction
