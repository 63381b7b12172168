// State changes of a player's body: the twin of P_SetMobjState with super
// animations, the animation class, movement-scaled frame times, and the
// early end of the flashing time when the pain state is left at once.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_user.h"

namespace {

// Cycle tables, one per nesting level, kept between calls; every call
// clears the entries it set, so a table is all zero whenever it is free.
// A deque keeps the outer levels' tables in place while deeper ones are added.
std::deque<std::vector<INT32>> cycletables;
INT32 recursion = 0;

std::vector<INT32> &TableFor(INT32 depth) {
  if (static_cast<size_t>(depth) >= cycletables.size()) cycletables.resize(depth + 1);
  std::vector<INT32> &t = cycletables[depth];
  if (t.size() != static_cast<size_t>(NUMSTATES)) t.assign(NUMSTATES, 0);
  return t;
}

bool InRange(INT32 s, INT32 first, INT32 last) { return s >= first && s <= last; }

// The state a super form shows instead; S_NULL keeps the body as it is.
INT32 SuperState(const player_t *player, INT32 state) {
  switch (state) {
    case S_PLAY_STND: case S_PLAY_TAP1: case S_PLAY_TAP2: case S_PLAY_GASP: return S_PLAY_SUPERSTAND;
    case S_PLAY_SPRING: case S_PLAY_FALL1: return S_PLAY_SUPERWALK1;
    case S_PLAY_FALL2: return S_PLAY_SUPERWALK2;
    case S_PLAY_SPD1: case S_PLAY_SPD2: return S_PLAY_SUPERFLY1;
    case S_PLAY_SPD3: case S_PLAY_SPD4: return S_PLAY_SUPERFLY2;
    case S_PLAY_TEETER1: case S_PLAY_TEETER2: return S_PLAY_SUPERTEETER;
    default: break;
  }
  if (InRange(state, S_PLAY_RUN1, S_PLAY_RUN4)) return S_PLAY_SUPERWALK1;
  if (InRange(state, S_PLAY_RUN5, S_PLAY_RUN8)) return S_PLAY_SUPERWALK2;
  if (InRange(state, S_PLAY_ATK1, S_PLAY_ATK4)) return (player->charflags & SF_SUPERSPIN) ? state : S_NULL;
  return state;
}

INT32 AnimationClass(INT32 state) {
  switch (state) {
    case S_PLAY_STND: case S_PLAY_TAP1: case S_PLAY_TAP2: case S_PLAY_TEETER1: case S_PLAY_TEETER2:
    case S_PLAY_CARRY: case S_PLAY_SUPERSTAND: case S_PLAY_SUPERTEETER:
      return PA_IDLE;
    case S_PLAY_SUPERWALK1: case S_PLAY_SUPERWALK2: return PA_WALK;
    case S_PLAY_SUPERFLY1: case S_PLAY_SUPERFLY2: return PA_RUN;
    case S_PLAY_FALL1: case S_PLAY_FALL2: return PA_FALL;
    case S_PLAY_ABL1: case S_PLAY_ABL2: return PA_ABILITY;
    default: break;
  }
  if (InRange(state, S_PLAY_RUN1, S_PLAY_RUN8)) return PA_WALK;
  if (InRange(state, S_PLAY_SPD1, S_PLAY_SPD4)) return PA_RUN;
  if (InRange(state, S_PLAY_ATK1, S_PLAY_ATK4)) return PA_ROLL;
  return PA_ETC;
}

// Frame time scaled by how fast the body moves, for the moving classes.
void AdjustTics(mobj_t *mobj, player_t *player) {
  if (disableSpeedAdjust || (player->charflags & SF_NOSPEEDADJUST)) return;
  const fixed_t s = FixedDiv(player->speed, mobj->scale);
  const bool grounded = P_IsObjectOnGround(mobj) || player->powers[pw_super];
  switch (player->panim) {
    case PA_ROLL:
      mobj->tics = s <= 16 * FRACUNIT ? 2 : 1;
      break;
    case PA_FALL: {
      const fixed_t f = FixedDiv(static_cast<fixed_t>(std::min<INT64>(std::llabs(INT64{mobj->momz}), INT32_MAX)), mobj->scale);
      mobj->tics = f < 10 * FRACUNIT ? 4 : f < 20 * FRACUNIT ? 3 : f < 30 * FRACUNIT ? 2 : 1;
      break;
    }
    case PA_WALK:
      if (grounded) mobj->tics = s > 12 * FRACUNIT ? 2 : s > 6 * FRACUNIT ? 3 : 4;
      break;
    case PA_RUN:
      if (grounded) mobj->tics = s <= 52 * FRACUNIT ? 2 : 1;
      break;
    default:
      break;
  }
}

// Zeroes the table entries a call set, following the chain from its start.
void ClearChain(std::vector<INT32> &table, INT32 start) {
  for (INT32 s = start; P_NonNullStateInTable(s) && table[s];) {
    const INT32 next = table[s] - 1;
    table[s] = 0;
    s = next;
  }
}

// The zero-tic loop; false when the body was removed or S_NULL was met.
boolean RunStates(mobj_t *mobj, INT32 state, std::vector<INT32> &table) {
  player_t *player = mobj->player;
  for (;;) {
    if (!P_NonNullStateInTable(state)) {
      CONS_Alert(CONS_ERROR, "Cannot remove player mobj by setting its state to S_NULL.\n");
      return false;
    }
    state_t *st = &states[state];
    P_EnterStateRow(mobj, st);
    if (player) AdjustTics(mobj, player);

    if (st->action) {
      P_CallStateAction(mobj, st);
      if (P_MobjWasRemoved(mobj)) return false;
    }
    table[state] = st->nextstate + 1;
    if (mobj->tics != 0) return true;

    state = st->nextstate;
    if (P_NonNullStateInTable(state) && table[state]) {
      CONS_Alert(CONS_WARNING, "State cycle detected, exiting.\n");
      return true;
    }
  }
}

}  // namespace

boolean P_SetPlayerMobjState(mobj_t *mobj, statenum_t state) {
  player_t *player = mobj->player;

  if (player && player->powers[pw_super] && (player->charflags & SF_SUPERANIMS)) {
    const INT32 shown = SuperState(player, state);
    if (shown == S_NULL) return true;  // a super spin without its own frames keeps the body as it is
    if (shown != state) {
      P_SetPlayerMobjState(mobj, static_cast<statenum_t>(shown));
      return true;
    }
  } else if (player) {
    // Leaving the pain state on the very tic of the hit ends the flashing early.
    const INT32 pain = mobj->info->painstate;
    if (P_NonNullStateInTable(pain) && mobj->state == &states[pain] && player->powers[pw_flashing] == flashingtics &&
        state != pain) {
      player->powers[pw_flashing]--;
      P_DoPityCheck(player);
    }
  }

  if (player) player->panim = AnimationClass(state);

  const INT32 depth = recursion++;
  std::vector<INT32> &table = TableFor(depth);
  const boolean result = RunStates(mobj, state, table);
  --recursion;
  ClearChain(table, state);
  return result;
}
