// Every built-in state action, called from a definition author's row with
// edge values of var1 and var2, on ordinary objects of a real level, with
// and without a target and tracer, upright and flipped: nothing crashes or overflows (the test
// runs under the address and undefined-behaviour sanitizers), and every
// object's reference count still matches the counted pointers aimed at it.
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "action_level.h"
#include "p_map.h"
#include "p_mobjthink.h"
#include "p_tick.h"

namespace {

using levelharness::Spawn;

// Actions that the text leaves unsupported without a target.
bool NeedsTarget(const char *name) {
  return !std::strcmp(name, "A_CUSTOM3DROTATE") || !std::strcmp(name, "A_SPLITSHOT");
}

// The counted pointers aimed at each object, in one pass over the ring.
std::unordered_map<const mobj_t *, INT32> AllHolders() {
  std::unordered_map<const mobj_t *, INT32> n;
  if (tmthing) n[tmthing]++;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != P_MobjThinker && th->function != P_RemoveThinkerDelayed) continue;
    const mobj_t *o = reinterpret_cast<const mobj_t *>(th);
    for (const mobj_t *p : {o->target, o->tracer, o->hnext, o->hprev})
      if (p) n[p]++;
  }
  return n;
}

class Edges : public actlevel::ActionLevel {};

TEST_F(Edges, EveryActionSurvivesEdgeValues) {
  const std::pair<INT32, INT32> values[] = {
      {0, 0},          {1, 1},         {-1, -1},        {INT_MIN, INT_MAX},  {INT_MAX, INT_MIN},
      {65535, 65535},  {0x7FFF0000, 0x7FFF0000},        {NUMMOBJTYPES, NUMSTATES},
      {NUMSTATES, NUMMOBJTYPES},        {MT_PLAYER, 0}, {0, MT_PLAYER},      {-1, INT_MIN},
  };
  const mobjtype_t actors[] = {MT_BLUECREEPER, MT_BOSSCRAFT, MT_RING};
  INT32 calls = 0;
  for (const actionpointer_t *ap = actionpointers; ap->action; ap++) {
    SCOPED_TRACE(ap->name);
    Fresh();
    mobj_t *body = AddPlayer(0, 384, 200);
    for (mobjtype_t type : actors) {
      for (INT32 variant = 0; variant < 4; variant++) {
        const bool withtarget = variant & 1, flipped = variant & 2;
        if (!withtarget && NeedsTarget(ap->name)) continue;
        for (const auto &[v1, v2] : values) {
          actlevel::Held actor(Spawn(type, 384, 500, 64));
          if (flipped) {
            actor->eflags |= MFE_VERTICALFLIP;
            actor->flags2 |= MF2_OBJECTFLIP;
          }
          if (withtarget && !P_MobjWasRemoved(body)) {
            P_SetTarget(&actor->target, body);
            P_SetTarget(&actor->tracer, body);
          }
          P_MapEnd();
          actlevel::Held held(body);
          Act(ap->action, actor.get(), v1, v2);
          calls++;
          // A player's body is never taken away by a row: its player would
          // be left pointing at freed memory.
          if (P_MobjWasRemoved(body)) {
            ADD_FAILURE() << "the player's body was removed, type " << type << " var1 " << v1 << " var2 " << v2;
            body = AddPlayer(0, 384, 200);
          }
          if (!P_MobjWasRemoved(actor.get())) P_RemoveMobj(actor.get());
        }
      }
    }
    P_MapEnd();
    // Let removed objects go, then count.
    Tics(1);
    const auto holders = AllHolders();
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
      if (th->function != P_MobjThinker) continue;
      const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
      const auto it = holders.find(mo);
      EXPECT_EQ(mo->thinker.references, it == holders.end() ? 0 : it->second) << "object of type " << mo->type;
    }
  }
  EXPECT_GT(calls, 5000);
}

// Many actions remove the object they run on (A_CheckBuddy without a
// buddy, the state checks and jumps to a row of 0, A_MonitorPop, the
// followers without their leader...). Run on a player's body from a player
// row a definition changed, they remove the body through P_RemoveMobj; the
// player must then let go of it, or the next tic reads freed memory.
TEST_F(Edges, ActionsRunOnAPlayersBodyLeaveNoDanglingPlayer) {
  struct Case {
    actionf_p1 action;
    INT32 v1, v2;
  } const cases[] = {{A_CheckBuddy, 0, 0}, {A_RandomState, 0, 0}, {A_CheckHealth, 3, 0}, {A_Repeat, 3, 0}};
  for (const Case &c : cases) {
    Fresh();
    mobj_t *body = AddPlayer(0, 384, 200);
    actlevel::Held held(body);
    Act(c.action, body, c.v1, c.v2);
    EXPECT_TRUE(players[0].mo == nullptr || !P_MobjWasRemoved(players[0].mo));
  }
}

}  // namespace
