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
#include "g_metal.h"
#include "kdf_maincfg.h"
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
#include "player_fixture.h"
#include "player_level.h"
#include "r_things.h"

namespace interfix {

inline constexpr fixed_t U = FRACUNIT;

using playertest::ObjectsOf;

// The player set-up is the player tests' own; these tests add the names
// that messages print and the flags a damage or touch rule reads.
class InterTest : public playertest::OnProvingGround {
 protected:
  void SetUp() override { Load(playerlevel::MAP); }

  void Load(INT16 map, INT16 x = playerlevel::START_X, INT16 y = playerlevel::START_Y) {
    LoadMap(map, x, y);
    if (IsSkipped() || HasFatalFailure()) return;
    Name(0);
  }
  void BeforePlayers() override {
    objectplacing = false;
    metalrecording = false;
    flashingtics = 105;
  }

  // A player of the game standing at (x, y) with no rings.
  player_t *AddPlayer(INT32 n, INT16 x, INT16 y) {
    player_t *pl = OnProvingGround::AddPlayer(n, x, y);
    Name(n);
    return pl;
  }

  void Name(INT32 n) { snprintf(player_names[n], sizeof player_names[n], "Player%d", n + 1); }

  void SetRings(player_t *pl, INT32 rings) { pl->health = pl->mo->health = rings + 1; }

  // An enemy of the hall next to the player.
  mobj_t *Enemy(mobjtype_t type = MT_BLUECREEPER) {
    return levelharness::Spawn(type, playerlevel::START_X + 64, playerlevel::START_Y);
  }
};

}  // namespace interfix
