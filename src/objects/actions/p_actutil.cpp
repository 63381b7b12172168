// Helpers shared by the state actions: sounds and table rows named by
// definition data, and running another row's action.
#include "console.h"
#include "p_enemy.h"
#include "s_sound.h"

void P_ActionSound(const void *origin, INT64 sfx) {
  if (!S_ValidSound(sfx)) return;
  S_StartSound(origin, static_cast<sfxenum_t>(sfx));
}

boolean P_ActionTypeValid(const char *action, INT32 type) {
  if (P_MobjTypeInTable(type)) return true;
  if (cv_debug) CONS_Alert(CONS_WARNING, "%s: object type %d out of range\n", action, type);
  return false;
}

boolean P_ActionStateValid(const char *action, INT32 state) {
  if (P_StateInTable(state)) return true;
  if (cv_debug) CONS_Alert(CONS_WARNING, "%s: state %d out of range\n", action, state);
  return false;
}

namespace {
// How many row actions are running inside one another right now.
INT32 actionnesting = 0;
}  // namespace

boolean P_RunStateAction(mobj_t *mobj, statenum_t state, INT32 v1, INT32 v2) {
  if (!P_StateInTable(state)) return false;
  state_t *row = &states[state];
  var1 = v1;
  var2 = v2;
  astate = row;
  if (!row->action) return true;
  if (actionnesting >= MAXACTIONNESTING) {
    if (cv_debug) CONS_Alert(CONS_WARNING, "State actions nest too deeply; state %d skipped\n", state);
    return false;
  }
  actionnesting++;
  row->action(mobj);
  actionnesting--;
  return true;
}

#include "d_player.h"
#include "r_things.h"

skin_t *P_PlayerSkin(const player_t *player) {
  if (!player || player->skin < 0 || player->skin >= MAXSKINS) return nullptr;
  return &skins[player->skin];
}

boolean P_SkinHasBoxFrame(const skin_t *skin) {
  return skin && skin->spritedef.numframes > (states[S_PLAY_BOX1].frame & FF_FRAMEMASK);
}
