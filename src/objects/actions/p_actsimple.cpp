// The small state actions: facing, sounds, falling, exploding, timers,
// steam, bubbles, the finish sign, the burrowing enemy, falling rocks, the
// swinging mace set-up and the boss signals.
#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

void SetState(mobj_t *mo, INT32 state) {
  P_SetMobjState(mo, static_cast<statenum_t>(state));
}
void SetStateNF(mobj_t *mo, INT32 state) {
  P_SetMobjStateNF(mo, static_cast<statenum_t>(state));
}

// Unlinks the object, lets change() alter its flags and links it again.
template <typename F>
void Relink(mobj_t *mo, F change) {
  // Flags such as MF_NOBLOCKMAP decide which lists an object is linked into, so it must be
  // unlinked under its old flags and linked again under the new ones.
  P_UnsetThingPosition(mo);
  // Sector nodes left over from the unlinking are freed and the shared pointer cleared, so that no
  // later linking picks up stale nodes.
  if (sector_list) {
    P_DelSeclist(sector_list);
    sector_list = nullptr;
  }
  change();
  P_SetThingPosition(mo);
}

boolean InAir(const mobj_t *mo) {
  // A flipped object rests on the ceiling, so it is in the air while its top is below that. The
  // 64-bit sum cannot overflow.
  if (mo->eflags & MFE_VERTICALFLIP) return INT64{mo->z} + mo->height < mo->ceilingz;
  return mo->z > mo->floorz;
}

// Some player in the game stands within reach (map units) of the actor.
boolean PlayerWithin(const mobj_t *actor, INT32 reach) {
  // Shifted in 64 bits because a reach of 32768 or more would not fit a 32-bit fixed-point value.
  const INT64 limit = INT64{reach} << FRACBITS;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || !players[i].mo) continue;
    const mobj_t *mo = players[i].mo;
    // Only ground distance counts, and it is an approximation: offsets of 300 and 400 units
    // measure as 550, not 500. The player's health is not considered.
    if (P_AproxDistance(WrapSub(actor->x, mo->x), WrapSub(actor->y, mo->y)) < limit) return true;
  }
  return false;
}

void SpawnBubble(mobj_t *actor, mobjtype_t type, fixed_t z) {
  mobj_t *bubble = P_SpawnMobj(actor->x, actor->y, z, type);
  if (!bubble) return;
  bubble->destscale = actor->scale;
  P_SetScale(bubble, actor->scale);
}

}  // namespace

void A_PlaySeeSound(mobj_t *actor) {
  if (LUA_CallAction("A_PlaySeeSound", actor)) return;
  P_ActionSound(actor, actor->info->seesound);
}

void A_PlayAttackSound(mobj_t *actor) {
  if (LUA_CallAction("A_PlayAttackSound", actor)) return;
  P_ActionSound(actor, actor->info->attacksound);
}

void A_PlayActiveSound(mobj_t *actor) {
  if (LUA_CallAction("A_PlayActiveSound", actor)) return;
  P_ActionSound(actor, actor->info->activesound);
}

void A_FaceTarget(mobj_t *actor) {
  if (LUA_CallAction("A_FaceTarget", actor)) return;
  // Without a target the old angle stays. Callers that go on to use the target must test it
  // themselves, before and after this call.
  if (!actor->target) return;
  actor->angle = R_PointToAngle2(actor->x, actor->y, actor->target->x, actor->target->y);
}

void A_FaceTracer(mobj_t *actor) {
  if (LUA_CallAction("A_FaceTracer", actor)) return;
  if (!actor->tracer) return;
  actor->angle = R_PointToAngle2(actor->x, actor->y, actor->tracer->x, actor->tracer->y);
}

void A_CheckBuddy(mobj_t *actor) {
  if (LUA_CallAction("A_CheckBuddy", actor)) return;
  // A nonzero var1 watches the tracer, otherwise the target. The actor may be gone after this
  // action, so nothing may use it afterwards without a check.
  const mobj_t *buddy = var1 ? actor->tracer : actor->target;
  if (!buddy || buddy->health <= 0) P_RemoveMobj(actor);
}

void A_ArrowCheck(mobj_t *actor) {
  if (LUA_CallAction("A_ArrowCheck", actor)) return;
  // The ground speed serves as x and momz as y, so climbing gives angles up to 90 degrees and
  // falling gives 270 or more.
  const angle_t pitch = R_PointToAngle2(0, 0, P_AproxDistance(actor->momx, actor->momy), actor->momz);
  // Equal ground and upward speed is 45 degrees and picks raisestate; the same speed downward is
  // 315 and picks xdeathstate. Within 20 degrees of level, spawnstate is used.
  if (pitch > ANG20 && pitch <= ANGLE_180)
    SetStateNF(actor, actor->info->raisestate);
  else if (pitch > ANGLE_180 && pitch < ANG340)
    SetStateNF(actor, actor->info->xdeathstate);
  else
    SetStateNF(actor, actor->info->spawnstate);
}

void A_VultureCheck(mobj_t *actor) {
  if (LUA_CallAction("A_VultureCheck", actor)) return;
  // Nothing happens until all ground momentum is gone. Gravity is then switched on, and only a
  // later call that finds the actor on the floor turns it round and restarts it.
  if (actor->momx || actor->momy) return;
  actor->flags &= ~MF_NOGRAVITY;
  if (actor->z <= actor->floorz) {
    actor->angle += ANGLE_180;
    SetState(actor, actor->info->spawnstate);
  }
}

// reactiontime acts as a signal written by three actions: 0 here, 2 in A_Boss4SpeedUp and 1 in
// A_Boss4Raise.
void A_Boss4Reverse(mobj_t *actor) {
  if (LUA_CallAction("A_Boss4Reverse", actor)) return;
  P_ActionSound(nullptr, var1);
  actor->reactiontime = 0;
  // Toggles between 1 and 2; a movedir of 0 or any other value becomes 1.
  actor->movedir = actor->movedir == 1 ? 2 : 1;
}

void A_Boss4SpeedUp(mobj_t *actor) {
  if (LUA_CallAction("A_Boss4SpeedUp", actor)) return;
  P_ActionSound(nullptr, var1);
  actor->reactiontime = 2;
}

void A_Boss4Raise(mobj_t *actor) {
  if (LUA_CallAction("A_Boss4Raise", actor)) return;
  P_ActionSound(nullptr, var1);
  actor->reactiontime = 1;
}

void A_Scream(mobj_t *actor) {
  if (LUA_CallAction("A_Scream", actor)) return;
  if (actor->tracer && (actor->tracer->type == MT_FIREBALL || actor->tracer->type == MT_SHELL))
    S_StartSound(actor, sfx_retro2);
  else
    P_ActionSound(actor, actor->info->deathsound);
}

void A_Pain(mobj_t *actor) {
  if (LUA_CallAction("A_Pain", actor)) return;
  P_ActionSound(actor, actor->info->painsound);
  // Being hurt also breaks off an attack in progress. A_Boss2TakeDamage relies on this through its
  // call here.
  actor->flags2 &= ~(MF2_FIRING | MF2_SUPERFIRE);
}

void A_Fall(mobj_t *actor) {
  if (LUA_CallAction("A_Fall", actor)) return;
  actor->flags &= ~MF_SOLID;
  actor->flags |= MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT;
}

void A_Explode(mobj_t *actor) {
  if (LUA_CallAction("A_Explode", actor)) return;
  // The target goes along as the one behind the blast; for a shot from A_LobShot that is the
  // shooter.
  P_RadiusAttack(actor, actor->target, actor->info->damage);
}

void A_ScoreRise(mobj_t *actor) {
  if (LUA_CallAction("A_ScoreRise", actor)) return;
  P_SetObjectMomZ(actor, actor->info->speed, false);
}

void A_BubbleCheck(mobj_t *actor) {
  if (LUA_CallAction("A_BubbleCheck", actor)) return;
  if (actor->eflags & MFE_UNDERWATER) actor->flags2 &= ~MF2_DONTDRAW;
  else actor->flags2 |= MF2_DONTDRAW;
}

void A_SetSolidSteam(mobj_t *actor) {
  if (LUA_CallAction("A_SetSolidSteam", actor)) return;
  actor->flags &= ~MF_NOCLIP;
  actor->flags |= MF_SOLID;
  // The result is zero for 32 of the 256 random values, so deathsound plays about one time in
  // eight.
  if (P_Random() & 7) P_ActionSound(actor, actor->info->painsound);
  else P_ActionSound(actor, actor->info->deathsound);
  // This 1 is a raw fixed-point value, 1/65536 of a unit, not a whole unit like the 10 * FRACUNIT
  // in A_MinusPopup.
  P_SetObjectMomZ(actor, 1, true);
}

void A_UnsetSolidSteam(mobj_t *actor) {
  if (LUA_CallAction("A_UnsetSolidSteam", actor)) return;
  actor->flags &= ~MF_SOLID;
  actor->flags |= MF_NOCLIP;
}

void A_MinusPopup(mobj_t *actor) {
  if (LUA_CallAction("A_MinusPopup", actor)) return;
  P_SetObjectMomZ(actor, 10 * FRACUNIT, false);
  // The enemy can be touched and shot only from this leap until A_MinusCheck sees it land.
  actor->flags |= MF_SPECIAL | MF_SHOOTABLE;
  P_ActionSound(actor, actor->info->attacksound);
}

void A_MinusCheck(mobj_t *actor) {
  if (LUA_CallAction("A_MinusCheck", actor)) return;
  if (InAir(actor)) {
    // The product is negative when the actor moves towards its own floor, flipped or not.
    // Comparing state numbers keeps meleestate from being restarted on each call, so the falling
    // states must be numbered from meleestate upwards.
    if (P_MobjFlip(actor) * INT64{actor->momz} < 0 && actor->state &&
        actor->state - states < actor->info->meleestate)
      SetState(actor, actor->info->meleestate);
    return;
  }
  // Reached only on the ground: the flags from the leap are taken back and 35 is put in
  // reactiontime before the actor returns to seestate.
  actor->flags &= ~(MF_SPECIAL | MF_SHOOTABLE);
  actor->reactiontime = 35;
  SetState(actor, actor->info->seestate);
}

void A_SetTics(mobj_t *actor) {
  if (LUA_CallAction("A_SetTics", actor)) return;
  // var1 takes precedence. With var1 at 0, a nonzero var2 uses threshold instead, and with both at
  // 0 the tics stay as they are.
  if (var1) actor->tics = var1;
  else if (var2) actor->tics = actor->threshold;
}

void A_SetReactionTime(mobj_t *actor) {
  if (LUA_CallAction("A_SetReactionTime", actor)) return;
  actor->reactiontime = var1 ? var2 : actor->info->reactiontime;
}

void A_SetFuse(mobj_t *actor) {
  if (LUA_CallAction("A_SetFuse", actor)) return;
  const INT32 fuse = var1;
  const INT32 mode = var2 >> 16;
  const INT32 state = var2 & 65535;
  // Mode 0 sets the fuse only if none is running, mode 2 leaves it alone, and any other mode
  // replaces it.
  if ((mode == 0 && actor->fuse == 0) || (mode != 0 && mode != 2)) actor->fuse = fuse;
  // At 1 the fuse is about to run out, so it is cleared and the given state takes over from the
  // normal expiry. A fuse set to 1 just above triggers this in the same call. The fuse is cleared
  // even if the state proves invalid.
  if (actor->fuse == 1 && state) {
    actor->fuse = 0;
    if (P_ActionStateValid("A_SetFuse", state)) SetState(actor, state);
  }
}

void A_Boss2TakeDamage(mobj_t *actor) {
  if (LUA_CallAction("A_Boss2TakeDamage", actor)) return;
  // Copied before A_Pain, which may run a script that changes var1.
  const INT32 count = var1;
  A_Pain(actor);
  actor->reactiontime = 1;
  actor->movecount = count ? count : 35;
}

void A_Boss3TakeDamage(mobj_t *actor) {
  if (LUA_CallAction("A_Boss3TakeDamage", actor)) return;
  actor->movecount = var1;
  if (actor->target && actor->target->spawnpoint) actor->threshold = actor->target->spawnpoint->extrainfo;
}

void A_GoopSplat(mobj_t *actor) {
  if (LUA_CallAction("A_GoopSplat", actor)) return;
  // All other flags are dropped, including those that govern linking, which is why the change goes
  // through Relink.
  Relink(actor, [actor] { actor->flags = MF_SPECIAL; });
}

void A_TurretStop(mobj_t *actor) {
  if (LUA_CallAction("A_TurretStop", actor)) return;
  actor->flags2 &= ~(MF2_FIRING | MF2_SUPERFIRE);
  if (actor->target && var1 == 0) P_ActionSound(actor, actor->info->activesound);
}

void A_LinedefExecute(mobj_t *actor) {
  if (LUA_CallAction("A_LinedefExecute", actor)) return;
  INT32 tag = var1;
  // Adds var2 for each whole degree of the actor's angle: tag 100 with var2 of 2 at 90 degrees
  // runs tag 280.
  if (var2) tag = FixedWrap(INT64{tag} + INT64{var2} * (AngleFixed(actor->angle) >> FRACBITS));
  CONS_Debug(DBG_ACTIONS, "A_LinedefExecute: Running mobjtype %d's sector with tag %d\n", actor->type, tag);
  P_LinedefExecute(static_cast<INT16>(tag), actor, actor->subsector ? actor->subsector->sector : nullptr);
}

// Indexed by skin colour in A_SignPlayer: the first value becomes the sign's colour and the second
// is added to its frame. Colours without a listed row read as zeros.
const UINT8 Color_Opposite[MAXSKINCOLORS][2] = {
    {0, 8},  {4, 10}, {3, 4},  {2, 12}, {1, 8},  {0, 8},  {0, 8},  {0, 8},  {14, 9},
    {0, 8},  {0, 8},  {0, 8},  {0, 8},  {0, 8},  {8, 12}, {0, 8},  {0, 8},  {0, 8},
    {21, 5}, {0, 8},  {0, 8},  {18, 11}, {13, 3}, {0, 8},  {0, 8},  {0, 8}};

void A_SignPlayer(mobj_t *actor) {
  if (LUA_CallAction("A_SignPlayer", actor)) return;
  if (!actor->target || !actor->target->player) return;
  const player_t *player = actor->target->player;
  // An out-of-range skin colour uses row 0, so the lookup stays inside the table.
  const UINT8 colour = player->skincolor < MAXSKINCOLORS ? player->skincolor : 0;
  actor->color = Color_Opposite[colour][0];
  actor->frame += Color_Opposite[colour][1];

  mobj_t *ov = P_SpawnMobj(actor->x, actor->y, actor->z, MT_OVERLAY);
  if (!ov) return;
  // The overlay is tied to the sign through its target and wears the player's own colour, while
  // the sign beneath takes the one from the table.
  P_SetTarget(&ov->target, actor);
  ov->color = player->skincolor;
  ov->skin = P_PlayerSkin(player);
  SetState(ov, actor->info->seestate);
}

void A_BubbleSpawn(mobj_t *actor) {
  if (LUA_CallAction("A_BubbleSpawn", actor)) return;
  const INT32 reach = var1;
  if (!(actor->eflags & MFE_UNDERWATER)) {
    actor->flags2 |= MF2_DONTDRAW;
    return;
  }
  actor->flags2 &= ~MF2_DONTDRAW;
  // MF_AMBUSH makes the spawner work with no player near.
  if (!(actor->flags & MF_AMBUSH) && !PlayerWithin(actor, reach)) return;

  const UINT8 r = P_Random();
  mobjtype_t type;
  // The first 8 tics of every three seconds always give the extra large bubble. Otherwise 129 to
  // 255 gives a small one, 97 to 127 a medium one, and the remaining 98 of 256 values nothing.
  if (leveltime % (3 * TICRATE) < 8) type = MT_EXTRALARGEBUBBLE;
  else if (r > 128) type = MT_SMALLBUBBLE;
  else if (r < 128 && r > 96) type = MT_MEDIUMBUBBLE;
  else return;
  SpawnBubble(actor, type, WrapAdd(actor->z, actor->height / 2));
}

void A_FanBubbleSpawn(mobj_t *actor) {
  if (LUA_CallAction("A_FanBubbleSpawn", actor)) return;
  const INT32 reach = var1;
  if (!(actor->eflags & MFE_UNDERWATER)) return;
  if (!(actor->flags & MF_AMBUSH) && !PlayerWithin(actor, reach)) return;

  const UINT8 r = P_Random();
  mobjtype_t type;
  // 32 of the 256 values give a small bubble. Of the 16 values from 0xF0 up, 0xF7 and 0xFF are
  // already taken by that test, which leaves 14 for the medium one.
  if ((r & 7) == 7) type = MT_SMALLBUBBLE;
  else if ((r & 0xF0) == 0xF0) type = MT_MEDIUMBUBBLE;
  else return;
  SpawnBubble(actor, type, WrapAdd(actor->z, static_cast<fixed_t>(INT64{actor->height} * 4 / 5)));
}

void A_RockSpawn(mobj_t *actor) {
  if (LUA_CallAction("A_RockSpawn", actor)) return;
  const INT16 tag = static_cast<INT16>(actor->threshold);
  const INT32 i = P_FindSpecialLineFromTag(12, tag, -1);
  if (i < 0 || i >= numlines) {
    CONS_Debug(DBG_ACTIONS, "A_RockSpawn: Unable to find parameter line 12 (tag %d)!\n", actor->threshold);
    return;
  }
  const line_t *line = &lines[i];
  const side_t *side = &sides[line->sidenum[0]];
  const INT32 interval = side->textureoffset >> FRACBITS;
  // An interval of 0 is refused because A_SetTics, called at the end, would read it as no value
  // given.
  if (!interval) {
    CONS_Debug(DBG_ACTIONS, "A_RockSpawn: No X-offset detected! (tag %d)!\n", actor->threshold);
    return;
  }

  // The control line's length sets the speed: 160 units make 10 units per tic.
  fixed_t speed = P_AproxDistance(line->dx, line->dy) / 16;
  if (speed < 1) speed = 1;
  // The side's vertical offset in whole units picks the kind, counted from MT_ROCKCRUMBLE1. It
  // comes from map data, so the result is validated before it indexes mobjinfo.
  const INT32 kind = MT_ROCKCRUMBLE1 + static_cast<INT16>(side->rowoffset >> FRACBITS);
  // With ML_NOCLIMB, each rock gets up to almost 8 units per tic extra.
  if (line->flags & ML_NOCLIMB) speed = WrapAdd(speed, P_Random() * 2048);
  if (!P_ActionTypeValid("A_RockSpawn", kind)) return;

  mobj_t *rock = P_SpawnMobj(actor->x, actor->y, actor->z, MT_FALLINGROCK);
  if (!rock) return;
  // The rock stays an MT_FALLINGROCK and only borrows the look of the chosen kind. A false result
  // means the state change removed it, so it must not be touched again.
  if (!P_SetMobjState(rock, static_cast<statenum_t>(mobjinfo[kind].spawnstate))) return;
  // Measured from v2 to v1, so rocks fly against the direction in which the line was drawn.
  rock->angle = R_PointToAngle2(line->v2->x, line->v2->y, line->v1->x, line->v1->y);
  P_InstaThrust(rock, rock->angle, speed);
  rock->momz = speed;

  // A_SetTics takes its argument from the shared var1, so the interval has to be stored there
  // before the call.
  var1 = interval;
  A_SetTics(actor);
}

void A_SlingAppear(mobj_t *actor) {
  if (LUA_CallAction("A_SlingAppear", actor)) return;
  // Unlinked first because MF_NOBLOCKMAP is about to change, and the removal has to match how the
  // actor was linked.
  P_UnsetThingPosition(actor);
  actor->flags &= ~(MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT);
  P_SetThingPosition(actor);
  actor->lastlook = 128;
  actor->movecount = 128;
  actor->threshold = 0;
  // health holds the starting angle as an index into the fine angle tables here, not hit points:
  // 90 degrees is stored as 2048.
  actor->health = static_cast<INT32>(actor->angle >> ANGLETOFINESHIFT);
  actor->movefactor = 0;
  actor->friction = 128;
  actor->flags |= MF_SLIDEME;

  // Each link finds the actor through its target and keeps its number, 4 down to 1, in
  // reactiontime; only link 4 carries MF_AMBUSH. A link that fails to spawn is skipped without
  // renumbering the rest.
  for (INT32 link = 4; link >= 1; link--) {
    mobj_t *chain = P_SpawnMobj(actor->x, actor->y, actor->z, MT_SMALLMACECHAIN);
    if (!chain) continue;
    P_SetTarget(&chain->target, actor);
    chain->movecount = 0;
    chain->threshold = 0;
    chain->reactiontime = link;
    if (link == 4) chain->flags |= MF_AMBUSH;
  }
}
