// One player on the player proving ground (MAP96) for the tests of score,
// powers, rides and abilities: the built-in character standing at a spot
// the test names, in a single-player co-operative game.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "level_harness.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "player_level.h"
#include "r_things.h"

namespace playertest {

inline constexpr fixed_t U = FRACUNIT;

inline ticcmd_t Cmd(INT8 forward = 0, INT8 side = 0, UINT16 buttons = 0, INT16 angleturn = 0) {
  return ticcmd_t{forward, side, angleturn, 0, buttons};
}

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

class OnProvingGround : public ::testing::Test {
 protected:
  void SetUp() override { Load(playerlevel::START_X, playerlevel::START_Y); }
  void TearDown() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    gametype = GT_COOP;
    netgame = multiplayer = splitscreen = false;
    emeralds = 0;
    modeattacking = 0;
    ultimatemode = false;
  }

  void Load(INT32 x, INT32 y, INT16 angle = 0) { LoadMap(playerlevel::MAP, x, y, angle); }

  // Any level of the data set, the one player standing at (x, y).
  void LoadMap(INT16 map, INT32 x, INT32 y, INT16 angle = 0) {
    std::string error;
    if (!levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", map, &error)) GTEST_SKIP() << error;
    gametype = GT_COOP;
    netgame = multiplayer = splitscreen = false;
    consoleplayer = displayplayer = secondarydisplayplayer = 0;
    leveltime = 1000;  // well past any start countdown
    BeforePlayers();
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      playeringame[i] = false;
      players[i] = player_t{};
    }
    p = AddPlayer(0, x, y, angle);
    ASSERT_NE(p->mo, nullptr);
    body = p->mo;
  }

  // What a fixture sets between the level's load and the players' spawn.
  virtual void BeforePlayers() {}

  player_t *AddPlayer(INT32 num, INT32 x, INT32 y, INT16 angle = 0) {
    playeringame[num] = true;
    players[num] = player_t{};
    player_t *player = &players[num];
    player->health = 1;
    player->lives = 3;
    // The built-in character is skin 0 once the sprite definitions are built.
    R_InitSprites();
    SetPlayerSkinByNum(num, 0);
    P_SpawnPlayer(num);
    starts.push_back(mapthing_t{static_cast<INT16>(x), static_cast<INT16>(y), angle, 1, 0, 0, 0, nullptr});
    P_MovePlayerToSpawn(num, &starts.back());
    return player;
  }

  // The player's own tic alone (no object moves), as the ticker runs it.
  void Think(const ticcmd_t &cmd, player_t *who = nullptr) {
    player_t *player = who ? who : p;
    player->cmd = cmd;
    P_MapStart();
    P_PlayerThink(player);
    P_MapEnd();
  }
  // Whole game tics with the same ticcmd.
  void Tics(const ticcmd_t &cmd, INT32 n = 1) {
    for (INT32 i = 0; i < n; i++) {
      p->cmd = cmd;
      levelharness::RunTics(1);
    }
  }

  player_t *p = nullptr;
  mobj_t *body = nullptr;
  std::deque<mapthing_t> starts;
};

}  // namespace playertest
