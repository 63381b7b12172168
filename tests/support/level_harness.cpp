// Loads a level of the base data set and runs objects in it.
#include "level_harness.h"

#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "i_video.h"
#include "m_random.h"
#include "p_map.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_state.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace levelharness {

namespace {

// The WAD files stay loaded for the whole process; loading them twice would
// add their lumps twice.
bool LoadDataSet(const std::string &datadir, std::string *error) {
  static int loaded = -1;  // -1 not tried, 0 failed, 1 loaded
  if (loaded == 1) return true;
  if (loaded == 0) {
    if (error) *error = "the base data set is not built in " + datadir;
    return false;
  }
  loaded = 0;
  Z_Init();
  for (const char *name : {"qvr2.wad", "zones.dta"}) {
    if (W_LoadWadFile((datadir + name).c_str()) == LUMP_ABSENT) {
      if (error) *error = "cannot load " + datadir + name;
      return false;
    }
  }
  rendermode = render_soft;
  V_SetPaletteLump("PLAYPAL");
  R_LoadTextures();
  R_InitColormaps();
  R_InitTranslationTables();
  loaded = 1;
  return true;
}

}  // namespace

bool LoadLevel(const std::string &datadir, INT32 map, std::string *error) {
  if (!LoadDataSet(datadir, error)) return false;
  P_MapEnd();
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    playeringame[i] = false;
    players[i] = player_t{};
  }
  netgame = multiplayer = false;
  gamemap = static_cast<INT16>(map);
  P_AllocMapHeader(static_cast<INT16>(map - 1));
  P_SetRandSeed(0);
  // The loading title's wipe waits for real tics, which a test's stopped
  // clock never gives: load the way a timing run does, drawing nothing.
  const boolean drawing = nodrawers;
  nodrawers = true;
  const boolean setup = P_SetupLevel(false);
  nodrawers = drawing;
  if (!setup) {
    if (error) *error = "level " + std::to_string(map) + " does not load";
    return false;
  }
  leveltime = 0;
  P_SetRandSeed(0);
  return true;
}

mobj_t *SpawnFixed(mobjtype_t type, fixed_t x, fixed_t y, fixed_t z) { return P_SpawnMobj(x, y, z, type); }

mobj_t *Spawn(mobjtype_t type, INT32 x, INT32 y, fixed_t z) {
  if (z != ONFLOORZ && z != ONCEILINGZ) z *= FRACUNIT;
  return SpawnFixed(type, x * FRACUNIT, y * FRACUNIT, z);
}

void RunTics(INT32 n) {
  for (INT32 i = 0; i < n; i++) {
    P_MapEnd();
    P_Ticker(true);
  }
}

std::size_t CountObjects() {
  std::size_t n = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker) n++;
  return n;
}

std::size_t CountObjects(mobjtype_t type) {
  std::size_t n = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type) n++;
  return n;
}

mobjinfo_t PlainBlockInfo() {
  mobjinfo_t info{};
  info.spawnstate = S_INVISIBLE;
  info.spawnhealth = 1;
  info.radius = 8 * FRACUNIT;
  info.height = 32 * FRACUNIT;
  return info;
}

}  // namespace levelharness
