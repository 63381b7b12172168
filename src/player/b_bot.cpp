// The follower bot: runs after its leader, jumps over what keeps blocking
// it, copies the leader's spin dash and hanging, and respawns beside the
// leader when it falls behind.
#include "b_bot.h"

#include <cstdlib>

#include "d_player.h"
#include "d_ticcmd.h"
#include "cvar.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "info.h"
#include "lua_script.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_geometry.h"
#include "tables.h"
#include "p_playerspawn.h"
#include "p_playerbody.h"

namespace {

// One bot slot exists, so its memory of the last tics is shared.
boolean blocked = false, lastblocked = false, lastforward = false;

constexpr fixed_t UNITS(INT32 n) { return n * FRACUNIT; }

boolean IsTwoD(const mobj_t *mo) { return (maptol & TOL_2D) || (mo->flags2 & MF2_TWOD); }

// The size of a signed angle difference in whole degrees.
INT32 WholeDegrees(angle_t a) { return static_cast<INT32>(static_cast<UINT64>(a) * 360 / (UINT64{1} << 32)); }

// Steers a bot that hangs. If the leader hangs too, the bot copies its push and turns by the angle
// between them; if not, it jumps off once the leader is over 512 scaled units away.
void FollowHanging(player_t *player, const player_t *leader, mobj_t *bot, mobj_t *lead, ticcmd_t *cmd) {
  if ((leader->cmd.buttons & BT_JUMP) && (leader->pflags & (PF_ITEMHANG | PF_MACESPIN | PF_JUMPED)))
    cmd->buttons |= BT_JUMP;
  if (leader->pflags & (PF_ITEMHANG | PF_MACESPIN)) {
    cmd->forwardmove = leader->cmd.forwardmove;
    const angle_t diff = bot->angle - lead->angle;
    // The turn field has 16 bits, so only the upper half of the 32-bit difference is kept:
    // 0x10000000 gives 0x1000.
    const INT32 size = std::abs(static_cast<INT32>(diff) >> 16);
    cmd->angleturn = static_cast<INT16>(bot->angle <= lead->angle ? size : -size);
    return;
  }
  const fixed_t d = P_AproxDistance(lead->x - bot->x, lead->y - bot->y);
  if (d > FixedMul(UNITS(512), bot->scale)) cmd->buttons |= BT_JUMP;
  (void)player;
}

void Follow(player_t *player, const player_t *leader, mobj_t *bot, mobj_t *lead, ticcmd_t *cmd) {
  const fixed_t d = P_AproxDistance(lead->x - bot->x, lead->y - bot->y);
  // While charging a spin dash the bot lines up with the leader's own facing; otherwise it turns
  // towards the leader's position.
  const angle_t wanted =
      (player->pflags & PF_STARTDASH) ? lead->angle : R_PointToAngle2(bot->x, bot->y, lead->x, lead->y);
  const angle_t diff = bot->angle - wanted;
  const boolean turnleft = static_cast<INT32>(diff) < 0;
  // A negative difference reads as nearly a full turn, hence the subtraction: 0xE0000000 is 315
  // degrees, so 45 to the left. Under 10 degrees counts as facing and stops the turning.
  const INT32 degrees = turnleft ? 360 - WholeDegrees(diff) : WholeDegrees(diff);
  const boolean facing = degrees < 10;
  const boolean left = !facing && turnleft;
  const boolean right = !facing && !turnleft;

  // The gap keeps the bot from running into the leader: with radii of 16 units each it stops
  // pushing forward below 96. The sum is 64-bit so that large radii cannot overflow.
  const boolean forward = facing && INT64{d} >= 3 * (INT64{bot->radius} + lead->radius);

  boolean jump = false;
  const UINT32 jumpbits = player->pflags & (PF_JUMPED | PF_JUMPDOWN);
  // A new jump needs two tics in a row of pushing forward while blocked. A running jump is held
  // while the way stays blocked or the leader's floor is higher. With just one of the two bits
  // set, the button is released.
  if (!jumpbits)
    jump = forward && lastforward && blocked && lastblocked;
  else if (jumpbits == (PF_JUMPED | PF_JUMPDOWN))
    jump = (lastforward && blocked) || lead->floorz > bot->floorz;

  const boolean slow = P_AproxDistance(bot->momx, bot->momy) <= 131071;
  // Starting a charge needs a slow bot that is not pushing forward; after that it holds until the
  // leader lets go, which releases both dashes.
  const boolean spin =
      (leader->pflags & PF_STARTDASH) && ((player->pflags & PF_STARTDASH) || (slow && !forward));

  B_KeysToTiccmd(bot, cmd, forward, false, left, right, false, false, jump, spin);
  lastforward = forward;
  // Save the report before clearing it: B_MoveBlocked has to set it again before the next call for
  // the block to count as lasting.
  lastblocked = blocked;
  blocked = false;
}

}  // namespace

void B_MoveBlocked(player_t *) { blocked = true; }

// Fills in one tic of input. A dead bot only presses jump, once B_CheckRespawn agrees. Scripts
// come next, and a true result from either hook leaves the command as it stands, before the
// built-in following runs.
void B_BuildTiccmd(player_t *player, ticcmd_t *cmd) {
  mobj_t *bot = player->mo;
  if (!bot) return;
  if (player->playerstate == PST_DEAD) {
    if (B_CheckRespawn(player)) cmd->buttons |= BT_JUMP;
    return;
  }
  CV_SetValue(&cv_analog2, 0);

  if (LUAh_BotTiccmd(player, cmd)) return;
  // The console player is the leader, and would otherwise follow itself.
  if (player == &players[consoleplayer]) return;
  const player_t *leader = &players[consoleplayer];
  mobj_t *lead = leader->mo;
  if (!lead || lead->health <= 0) return;
  if (LUAh_BotAI(lead, bot, cmd)) return;

  if (player->pflags & (PF_ITEMHANG | PF_MACESPIN)) {
    FollowHanging(player, leader, bot, lead, cmd);
    return;
  }
  Follow(player, leader, bot, lead, cmd);
}

// Turns key states into command values, adding to what the command already holds, so opposite
// strafe keys cancel out. Buttons are only set here, never cleared.
void B_KeysToTiccmd(mobj_t *mo, ticcmd_t *cmd, boolean forward, boolean backward, boolean left, boolean right,
                    boolean strafeleft, boolean straferight, boolean jump, boolean spin) {
  auto addside = [cmd](INT32 v) { cmd->sidemove = static_cast<INT8>(cmd->sidemove + v); };
  if (!IsTwoD(mo)) {
    if (forward) cmd->forwardmove = static_cast<INT8>(cmd->forwardmove + MAXPLMOVE);
    if (backward) cmd->forwardmove = static_cast<INT8>(cmd->forwardmove - MAXPLMOVE);
    if (left) cmd->angleturn = static_cast<INT16>(cmd->angleturn + FASTTURNSPEED);
    if (right) cmd->angleturn = static_cast<INT16>(cmd->angleturn - FASTTURNSPEED);
    if (strafeleft) addside(-MAXPLMOVE);
    if (straferight) addside(MAXPLMOVE);
  } else if (players[consoleplayer].climbing || (mo->player && (mo->player->pflags & PF_GLIDING))) {
    if (forward) cmd->forwardmove = static_cast<INT8>(cmd->forwardmove + MAXPLMOVE);
    if (backward) cmd->forwardmove = static_cast<INT8>(cmd->forwardmove - MAXPLMOVE);
    if (left || strafeleft) addside(-MAXPLMOVE);
    if (right || straferight) addside(MAXPLMOVE);
  } else {
    // Forward is along the facing; turning or backing goes against it.
    const boolean facesright = mo->angle - ANGLE_90 > ANGLE_180;
    if (forward)
      addside(facesright ? MAXPLMOVE : -MAXPLMOVE);
    else if (left || right || backward)
      addside(facesright ? -MAXPLMOVE : MAXPLMOVE);
    if (strafeleft) addside(-MAXPLMOVE);
    if (straferight) addside(MAXPLMOVE);
  }
  if (jump) cmd->buttons |= BT_JUMP;
  if (spin) cmd->buttons |= BT_USE;
}

// Tells whether the bot may reappear beside the leader, who must be alive, idle or walking, in
// none of the busy states, and have room above: a 48 unit body needs 96 from its feet to the
// ceiling.
boolean B_CheckRespawn(player_t *player) {
  const player_t *leader = &players[consoleplayer];
  const mobj_t *lead = leader->mo;
  if (!lead || lead->health <= 0) return false;
  constexpr UINT32 busy = PF_GLIDING | PF_CARRIED | PF_SLIDING | PF_ROPEHANG | PF_ITEMHANG | PF_MACESPIN | PF_ZELKINMODE;
  if (leader->pflags & busy) return false;
  if (leader->panim != PA_IDLE && leader->panim != PA_WALK) return false;
  if (INT64{lead->ceilingz} - lead->z < 2 * INT64{lead->height}) return false;

  // A dead bot waits more than four seconds; distance and sight do not matter to it.
  if (player->playerstate == PST_DEAD) return player->deadtimer > 4 * TICRATE;

  mobj_t *bot = player->mo;
  if (!bot) return false;
  // A living bot has to be both out of the leader's sight and over 1024 scaled units away, height
  // included.
  if (P_CheckSight(const_cast<mobj_t *>(lead), bot)) return false;
  const fixed_t flat = P_AproxDistance(bot->x - lead->x, bot->y - lead->y);
  return P_AproxDistance(flat, bot->z - lead->z) > FixedMul(UNITS(1024), bot->scale);
}

void B_RespawnBot(INT32 playernum) {
  const player_t *leader = &players[consoleplayer];
  mobj_t *lead = leader->mo;
  if (!lead || lead->health <= 0) return;
  player_t *player = &players[playernum];

  player->bot = 1;
  P_SpawnPlayer(playernum);
  // Read the body only after the spawn, which may have replaced it or failed to make one.
  mobj_t *bot = player->mo;
  if (!bot) return;

  const INT64 lift = FixedMul(UNITS(512), lead->scale);
  INT64 z;
  if (lead->eflags & MFE_VERTICALFLIP) {
    bot->eflags |= MFE_VERTICALFLIP;
    z = std::max<INT64>(INT64{lead->z} - lift, lead->floorz);
  } else {
    // Places the bot 512 scaled units above the leader's head, or lower to fit under the ceiling:
    // feet at 0, height 48 and ceiling 400 give 352, not 560. Flipped gravity mirrors this down to
    // the floor. The 64-bit sums cannot overflow before the limit applies.
    z = std::min<INT64>(INT64{lead->z} + lead->height + lift, INT64{lead->ceilingz} - lead->height);
  }
  P_TeleportMove(bot, lead->x, lead->y, FixedWrap(z));

  bot->flags2 |= lead->flags2 & (MF2_OBJECTFLIP | MF2_TWOD);
  bot->eflags |= lead->eflags & MFE_UNDERWATER;
  // Copying the leader's remaining times makes both run out together instead of giving the bot
  // fresh ones.
  player->powers[pw_underwater] = leader->powers[pw_underwater];
  player->powers[pw_spacetime] = leader->powers[pw_spacetime];
  player->powers[pw_gravityboots] = leader->powers[pw_gravityboots];
  player->powers[pw_nocontrol] = leader->powers[pw_nocontrol];

  // The bot arrives in mid-air, so a flier starts out flying and the others falling.
  if (player->charability == CA_FLY) {
    P_SetPlayerMobjState(bot, S_PLAY_ABL1);
    player->powers[pw_rultafly] = 65535;
  } else {
    P_SetPlayerMobjState(bot, S_PLAY_FALL1);
  }
  P_SetScale(bot, lead->scale);
  // The target size is copied too, so a leader caught while changing size and its bot head for the
  // same one.
  bot->destscale = lead->destscale;
}
