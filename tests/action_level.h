// A base data set level with players in it, for running state actions on
// real spawned objects. MAP01's open field (floor 0, ceiling 384, x and y
// 0..768, west wall at x = 0) is where the objects stand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "d_net.h"
#include "executor_log.h"
#include "d_player.h"
#include "p_mobjthink.h"
#include "r_geometry.h"
#include "g_game.h"
#include "info.h"
#include "level_harness.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_tick.h"

namespace actlevel {

inline constexpr fixed_t U = FRACUNIT;

// A counted reference held by the test, so that an object removed during a
// tic stays readable (P_MobjWasRemoved) until the test lets go of it.
class Held {
 public:
  explicit Held(mobj_t *mo) { P_SetTarget(&mo_, mo); }
  ~Held() { P_SetTarget(&mo_, nullptr); }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;
  mobj_t *get() const { return mo_; }
  mobj_t *operator->() const { return mo_; }

 private:
  mobj_t *mo_ = nullptr;
};

class ActionLevel : public levelharness::LevelTest {
 protected:
  // The live objects of the type, in thinker order.
  static std::vector<mobj_t *> OfType(mobjtype_t type) {
    std::vector<mobj_t *> out;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
        out.push_back(reinterpret_cast<mobj_t *>(th));
    return out;
  }
  void SetUp() override {
    P_MapEnd();  // actions run outside a tic leave tmthing set
    for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = false;
    netgame = multiplayer = false;
    LevelTest::SetUp();
    if (IsSkipped()) return;
    executors_.reset();
    executors_ = std::make_unique<executorlog::Recorder>();
    // Objects the level placed would take part in searches and pushes:
    // every test starts from an empty field.
    std::vector<mobj_t *> placed;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == P_MobjThinker) placed.push_back(reinterpret_cast<mobj_t *>(th));
    for (mobj_t *mo : placed) P_RemoveMobj(mo);
    P_SetRandSeed(0);
  }
  void TearDown() override {
    executors_.reset();
    P_MapEnd();
    for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = false;
    netgame = multiplayer = false;
  }
  // Runs game tics; actions called between tics leave tmthing set, which a
  // tic refuses to start with.
  static void Tics(INT32 n) {
    P_MapEnd();
    levelharness::RunTics(n);
  }
  // A fresh level inside a table-driven test.
  void Fresh() { SetUp(); }

  // A player in game whose body stands at (x, y) in map units.
  mobj_t *AddPlayer(INT32 slot, INT32 x, INT32 y, fixed_t z = ONFLOORZ) {
    mobj_t *body = levelharness::Spawn(MT_PLAYER, x, y, z);
    player_t &p = players[slot];
    playeringame[slot] = true;
    p.mo = body;
    p.playerstate = PST_LIVE;
    p.health = body->health = 1;
    // The actions' tests watch what the objects do, not the player's death:
    // hits on these players are refused.
    p.pflags |= PF_GODMODE;
    body->player = &p;
    return body;
  }

  // Calls an action the way a state row does.
  static void Act(actionf_p1 action, mobj_t *mo, INT32 v1 = 0, INT32 v2 = 0) {
    var1 = v1;
    var2 = v2;
    action(mo);
  }

  // The tags linedef executors were run for, in order.
  std::vector<INT32> Executors() const { return executors_ ? executors_->Tags() : std::vector<INT32>{}; }
  // Forgets the executor runs and mover starts seen so far.
  void ClearCalls() {
    if (executors_) executors_->Clear();
  }

 private:
  std::unique_ptr<executorlog::Recorder> executors_;
};

}  // namespace actlevel
