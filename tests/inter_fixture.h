// A player standing in the hall of the player proving ground (MAP96), with
// the built-in character, for the damage, death, touch and burst tests.
// Objects are spawned where a case needs them; what a rule did is read back
// from health, states, flags and the objects it left.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "level_harness.h"
#include "m_cheat.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "player_level.h"
#include "r_things.h"

namespace interfix {

inline constexpr fixed_t U = FRACUNIT;

// The objects of one type now in the level, in thinker order.
inline std::vector<mobj_t *> ObjectsOf(mobjtype_t type) {
  std::vector<mobj_t *> found;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_MobjThinker) continue;
    mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    if (mo->type == type) found.push_back(mo);
  }
  return found;
}

class InterTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(playerlevel::MAP); }

  void Load(INT16 map, INT16 x = playerlevel::START_X, INT16 y = playerlevel::START_Y) {
    std::string error;
    if (!levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", map, &error)) GTEST_SKIP() << error;
    gametype = GT_COOP;
    netgame = multiplayer = splitscreen = false;
    consoleplayer = displayplayer = secondarydisplayplayer = 0;
    leveltime = 1000;
    objectplacing = false;
    metalrecording = false;
    flashingtics = 105;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    p = AddPlayer(0, x, y);
    body = p->mo;
  }

  // A player of the game standing at (x, y) with no rings.
  player_t *AddPlayer(INT32 n, INT16 x, INT16 y) {
    playeringame[n] = true;
    players[n] = player_t{};
    player_t *pl = &players[n];
    pl->health = 1;
    pl->lives = 3;
    R_InitSprites();
    SetPlayerSkinByNum(n, 0);
    P_SpawnPlayer(n);
    starts.push_back(mapthing_t{x, y, 0, 1, 0, 0, 0, nullptr});
    P_MovePlayerToSpawn(n, &starts.back());
    snprintf(player_names[n], sizeof player_names[n], "Player%d", n + 1);
    return pl;
  }

  void TearDown() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    gametype = GT_COOP;
    netgame = multiplayer = splitscreen = false;
  }

  void SetRings(player_t *pl, INT32 rings) { pl->health = pl->mo->health = rings + 1; }

  // An enemy of the hall next to the player.
  mobj_t *Enemy(mobjtype_t type = MT_BLUECREEPER) {
    return levelharness::Spawn(type, playerlevel::START_X + 64, playerlevel::START_Y);
  }

  player_t *p = nullptr;
  mobj_t *body = nullptr;
  std::deque<mapthing_t> starts;
};

}  // namespace interfix
