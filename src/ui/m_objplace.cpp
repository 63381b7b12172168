// Object placement: the single player becomes a free-flying preview of an
// object type, places map things where it hovers and writes the level's
// things back into a file.
#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_ticcmd.h"
#include "hu_stuff.h"
#include "kdf_maincfg.h"
#include "lua_script.h"
#include "m_cheat.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mapthing.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_main.h"
#include "tables.h"
#include "v_video.h"
#include "z_zone.h"

// Lets the single player hover as a preview of an object type and add map things to the loaded
// level. Command_ObjectPlace_f switches the mode: OP_TurnOn saves the player object's fields in
// the op_old variables and OP_TurnOff puts them back. In between, OP_ObjectplaceMovement flies,
// changes the selection and places, while OP_ZelkinObjectplace places from flight. Both go through
// OP_CreateNewMapThing, which appends to mapthings, and SpawnPlaced, which makes the new entry
// appear. PF_ATTACKDOWN is their shared latch: one press does one action. Command_Writethings_f
// hands the level to P_WriteThings.
boolean objectplacing = false;
INT32 op_currentthing = 0;
INT32 op_currenteditornum = 0;
UINT16 op_displayflags = 0;

namespace {

// One set of saved values, filled by OP_TurnOn and used by OP_TurnOff; a second OP_TurnOn in
// between would save the preview's fields over the player's.
INT32 op_oldflags1, op_oldflags2;
UINT8 op_oldeflags;
UINT32 op_oldpflags;
fixed_t op_oldmomx, op_oldmomy, op_oldmomz, op_oldheight;
statenum_t op_oldstate;
UINT8 op_oldcolor;

// The highest placement distance, in map units, that the options word holds.
constexpr INT32 kMaxPlaceHeight = 4095;

// Map-thing numbers spawned as rings, hoops and other patterns.
bool IsPatternNumber(INT32 n) {
  return n == 300 || n == 308 || n == 309 || (n >= 600 && n <= 609) || n == 1705 || n == 1706 || n == 1713 ||
         n == 1800;
}

bool ShowsSprite(INT32 state) { return state > 0 && state < NUMSTATES && states[state].sprite != 0; }

// The state whose sprite previews the type.
INT32 PreviewState(mobjtype_t t) {
  return ShowsSprite(mobjinfo[t].spawnstate) ? mobjinfo[t].spawnstate : mobjinfo[t].seestate;
}

bool OP_IsPlaceable(INT32 t) {
  if (t < 0 || t >= NUMMOBJTYPES) return false;
  const mobjinfo_t &info = mobjinfo[t];
  if (info.editornum == -1 || t == MT_ZELKINDRONE) return false;
  if (info.flags & (MF_NOSECTOR | MF_AMBIENT)) return false;
  return ShowsSprite(info.spawnstate) || ShowsSprite(info.seestate);
}

// The type placed under map-thing number n, or -1.
INT32 TypeOfNumber(INT32 n) {
  // If several types share a number, the lowest type wins.
  for (INT32 t = 0; t < NUMMOBJTYPES; t++)
    if (mobjinfo[t].editornum == n) return t;
  return -1;
}

mobj_t *LiveMobj(player_t *p) { return p->mo && !P_MobjWasRemoved(p->mo) ? p->mo : nullptr; }

// Moves the selection by `amount` placeable types; false (nothing changed)
// when no type at all can be placed.
bool OP_CycleThings(INT32 amount, mobj_t *mo) {
  const INT32 step = amount > 0 ? 1 : -1;
  INT32 t = op_currentthing;
  // Works on the local t, so a failed search leaves the selection alone. Both ends wrap, and the
  // count of tries ends the loop after one full round when nothing is placeable.
  for (; amount; amount -= step) {
    INT32 tries = 0;
    do {
      t += step;
      if (t < 0) t = NUMMOBJTYPES - 1;
      if (t >= NUMMOBJTYPES) t = 0;
    } while (!OP_IsPlaceable(t) && ++tries < NUMMOBJTYPES);
    if (!OP_IsPlaceable(t)) return false;
  }
  op_currentthing = t;
  const state_t &look = states[PreviewState(static_cast<mobjtype_t>(op_currentthing))];
  // The dummy state borrows the sprite and frame of the chosen type, and has to do so before
  // P_SetMobjState applies it to the object.
  states[S_OBJPLACE_DUMMY].sprite = look.sprite;
  states[S_OBJPLACE_DUMMY].frame = look.frame;
  const fixed_t newheight = mobjinfo[op_currentthing].height;
  // Upside down, the top stays put: at z 100 with height 48, a new height of 16 moves z to 132,
  // and the top remains at 148.
  if (mo->eflags & MFE_VERTICALFLIP) mo->z += mo->height - newheight;
  mo->height = newheight;
  P_SetMobjState(mo, S_OBJPLACE_DUMMY);
  op_currenteditornum = mobjinfo[op_currentthing].editornum;
  return true;
}

// The mapthing array is grown by one; everything that points into it is
// moved with it, since the old block is freed.
template <typename T, size_t N>
void Rebase(T *(&table)[N], const mapthing_t *oldbase, size_t count, mapthing_t *newbase) {
  for (T *&p : table)
    if (p >= oldbase && p < oldbase + count) p = newbase + (p - oldbase);
}

// Returns the new, zeroed last entry. The pointer lasts only until the next growth. Whatever else
// keeps pointers into mapthings must be rebased here as well, or it would point into freed memory.
mapthing_t *GrowMapthings() {
  LUA_InvalidateMapthings();
  const size_t count = nummapthings;
  mapthing_t *old = mapthings;
  auto *grown = static_cast<mapthing_t *>(Z_Calloc(sizeof(mapthing_t) * (count + 1), ZT_LEVEL, nullptr));
  if (count) std::memcpy(grown, old, sizeof(mapthing_t) * count);
  auto rebase = [&](mapthing_t *&p) {
    if (p && p >= old && p < old + count) p = grown + (p - old);
  };
  P_ForEachMobj([&](mobj_t *mo) { rebase(mo->spawnpoint); });
  Rebase(playerstarts, old, count, grown);
  Rebase(deathmatchstarts, old, count, grown);
  Rebase(redctfstarts, old, count, grown);
  Rebase(bluectfstarts, old, count, grown);
  Rebase(itemrespawnque, old, count, grown);
  Rebase(huntemeralds, old, count, grown);
  rebase(rflagpoint);
  rebase(bflagpoint);
  mapthings = grown;
  nummapthings = count + 1;
  if (old) Z_Free(old);
  return &mapthings[count];
}

// The placement height in map units: above the floor, or from the
// object's top to the ceiling.
INT32 PlaceHeight(const mobj_t *mo, bool ceiling) {
  // Widened to 64 bits so that the difference of two far-apart fixed-point values cannot overflow.
  // With floor 0, ceiling 512, z 200 and height 48 the result is 200 from the floor or 264 from
  // the ceiling.
  const INT64 d = ceiling ? INT64{mo->ceilingz} - (INT64{mo->z} + mo->height) : INT64{mo->z} - mo->floorz;
  return static_cast<INT32>(d >> FRACBITS);
}

bool OP_HeightOkay(const mobj_t *mo, bool ceiling) {
  // The height is shifted left by four into 16 bits: 4095 gives 65520, while 4096 would give 65536
  // and be lost.
  if (PlaceHeight(mo, ceiling) <= kMaxPlaceHeight) return true;
  if (ceiling)
    CONS_Printf("Sorry, you're too %s to place this object (max: %d %s).\n", "low", kMaxPlaceHeight,
                "below top ceiling");
  else
    CONS_Printf("Sorry, you're too %s to place this object (max: %d %s).\n", "high", kMaxPlaceHeight,
                "above bottom floor");
  return false;
}

mapthing_t *OP_CreateNewMapThing(const mobj_t *mo, INT32 number, UINT16 options) {
  mapthing_t *mt = GrowMapthings();
  mt->x = static_cast<INT16>(mo->x >> FRACBITS);
  mt->y = static_cast<INT16>(mo->y >> FRACBITS);
  mt->angle = static_cast<INT16>(AngleFixed(mo->angle) >> FRACBITS);
  mt->type = static_cast<UINT16>(number);
  mt->options = options;
  mt->z = static_cast<INT16>(mo->floorz >> FRACBITS);
  return mt;
}

void SpawnPlaced(mapthing_t *mt) {
  if (IsPatternNumber(mt->type))
    P_SpawnHoopsAndRings(mt);
  else
    P_SpawnMapThing(mt);
}

// A placement of the current type (or of "op_mapthingnum") at the object.
void PlaceHere(const mobj_t *mo) {
  INT32 number = op_currenteditornum;
  if (cv_mapthingnum.value >= 1 && cv_mapthingnum.value <= 4095) number = cv_mapthingnum.value;
  const INT32 type = TypeOfNumber(number);
  if (type < 0) {
    CONS_Alert(CONS_ERROR, "Can't place an object with mapthingnum %d.\n", number);
    return;
  }
  // Option value 2 reverses the type's usual side, so a type that spawns at the ceiling is
  // measured from the floor when it is set.
  const bool ceiling = ((cv_opflags.value & 2) != 0) != ((mobjinfo[type].flags & MF_SPAWNCEILING) != 0);
  if (!OP_HeightOkay(mo, ceiling)) return;
  const INT32 height = PlaceHeight(mo, ceiling);
  // Height goes in the upper twelve bits, options below: height 64 with options 2 gives 1026.
  mapthing_t *mt = OP_CreateNewMapThing(mo, number, static_cast<UINT16>((height << 4) | cv_opflags.value));
  SpawnPlaced(mt);
  CONS_Printf("Placed object type %d at %d, %d, %d, %d\n", number, mt->x, mt->y, height, mt->angle);
}

constexpr UINT16 kPlaceButtons = BT_CAMLEFT | BT_CAMRIGHT | BT_ATTACK | BT_TOSSFLAG;

void OP_TurnOn(player_t *p, mobj_t *mo, bool silent) {
  objectplacing = true;
  // In flight nothing is changed or saved, and OP_TurnOff returns early in the same case.
  if (p->pflags & PF_ZELKINMODE) return;
  if (!silent) {
    HU_SetCEchoFlags(V_RETURN8 | V_MONOSPACE);
    HU_SetCEchoDuration(10);
    HU_DoCEcho(
        "\\\\\\\\\\\\\\\\\\\\\\\\\x82"
        "   Objectplace Controls:   \x80\\\\"
        "Camera L/R: Cycle mapthings\\"
        "      Jump: Float up       \\"
        "      Spin: Float down     \\"
        " Fire Ring: Place object   ");
  }
  op_oldflags1 = mo->flags;
  op_oldflags2 = mo->flags2;
  op_oldeflags = mo->eflags;
  op_oldpflags = p->pflags;
  op_oldmomx = mo->momx;
  op_oldmomy = mo->momy;
  op_oldmomz = mo->momz;
  op_oldheight = mo->height;
  op_oldstate = S_PLAY_STND;
  op_oldcolor = mo->color;

  p->pflags = 0;
  mo->flags2 = 0;
  mo->eflags = 0;
  // MF_NOBLOCKMAP decides how the object is linked, so it is unlinked under the old flags and
  // linked again under the new ones.
  P_UnsetThingPosition(mo);
  mo->flags = MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIP;
  P_SetThingPosition(mo);
  mo->momx = mo->momy = mo->momz = 0;
  mo->color = 0;

  // A dead player is brought back to life. The flags saved above were those of the dead object, so
  // the type's defaults are kept for the return, with the standing state set above.
  if (p->playerstate == PST_DEAD) {
    p->health = mo->health = 1;
    p->deadtimer = 0;
    op_oldflags1 = mobjinfo[MT_PLAYER].flags;
    p->playerstate = PST_LIVE;
    P_GivePlayerLives(p, 1);
    P_RestoreMusic(p);
  } else {
    op_oldstate = static_cast<statenum_t>(mo->state - states);
  }

  // An earlier selection is reused, its sprite still being in the dummy state. Otherwise the
  // search starts after type 1; if it finds nothing, the selection goes back to 0 and the object
  // keeps its state.
  if (op_currentthing) {
    mo->height = mobjinfo[op_currentthing].height;
    P_SetMobjState(mo, S_OBJPLACE_DUMMY);
  } else {
    op_currentthing = 1;
    if (!OP_CycleThings(1, mo)) op_currentthing = 0;
  }
}

void OP_TurnOff(player_t *p, mobj_t *mo) {
  objectplacing = false;
  if (!mo || (p->pflags & PF_ZELKINMODE)) return;
  if (mo->state == &states[S_OBJPLACE_DUMMY]) P_SetMobjState(mo, op_oldstate);
  P_UnsetThingPosition(mo);
  mo->flags = op_oldflags1;
  P_SetThingPosition(mo);
  mo->flags2 = op_oldflags2;
  mo->eflags = op_oldeflags;
  p->pflags = op_oldpflags;
  mo->momx = op_oldmomx;
  mo->momy = op_oldmomy;
  mo->momz = op_oldmomz;
  mo->height = op_oldheight;
  mo->color = op_oldcolor;
  // Caps the remaining flashing time one below flashingtics. The zero test avoids a limit of -1,
  // which would turn into a large unsigned value.
  if (flashingtics && p->powers[pw_flashing] > flashingtics - 1)
    p->powers[pw_flashing] = static_cast<UINT16>(flashingtics - 1);
}

}  // namespace

boolean OP_FreezeObjectplace() {
  if (!objectplacing) return false;
  return !((maptol & TOL_ZELKIN) && (players[0].pflags & PF_ZELKINMODE));
}

// Unlike OP_TurnOff this restores none of the saved fields; it also forgets the selection, so the
// next OP_TurnOn searches for one.
void OP_ResetObjectplace() {
  objectplacing = false;
  op_currentthing = 0;
}

void OP_ObjectplaceMovement(player_t *player) {
  mobj_t *mo = LiveMobj(player);
  if (!mo) return;
  const ticcmd_t *cmd = &player->cmd;

  if (!player->climbing && (netgame || !cv_analog.value || (player->pflags & PF_SPINNING)))
    mo->angle = static_cast<angle_t>(cmd->angleturn) << 16;
  ticruned++;
  if (!(cmd->angleturn & 1)) ticmiss++;

  const fixed_t speed = cv_speed.value * FRACUNIT;
  if (cmd->buttons & BT_JUMP)
    mo->z += speed;
  else if (cmd->buttons & BT_USE)
    mo->z -= speed;

  // A move of 50 thrusts by cv_speed map units. The momentum serves as this tic's step only and is
  // cleared after the move, so the object does not drift on once the keys are released.
  if (cmd->forwardmove || cmd->sidemove) {
    if (cmd->forwardmove) P_Thrust(mo, mo->angle, (cmd->forwardmove * FRACUNIT / 50) * cv_speed.value);
    if (cmd->sidemove) P_Thrust(mo, mo->angle - ANGLE_90, (cmd->sidemove * FRACUNIT / 50) * cv_speed.value);
    P_TeleportMove(mo, mo->x + mo->momx, mo->y + mo->momy, mo->z);
    mo->momx = mo->momy = 0;
  }

  // The floor is applied last and wins where the object is taller than the gap.
  if (mo->z > mo->ceilingz - mo->height) mo->z = mo->ceilingz - mo->height;
  if (mo->z < mo->floorz) mo->z = mo->floorz;

  if (cv_opflags.value & 2)
    mo->eflags |= MFE_VERTICALFLIP;
  else
    mo->eflags &= static_cast<UINT8>(~MFE_VERTICALFLIP);

  player->deltaviewheight = 0;
  player->viewheight = FixedMul(cv_viewheight.value * FRACUNIT, mo->scale);
  player->viewz = (mo->eflags & MFE_VERTICALFLIP) ? mo->z + mo->height - player->viewheight
                                                   : mo->z + player->viewheight;

  // The latch opens only when none of these buttons is held, so pressing a second one while
  // holding the first does nothing.
  if (!(cmd->buttons & kPlaceButtons)) {
    player->pflags &= ~PF_ATTACKDOWN;
  } else if (!(player->pflags & PF_ATTACKDOWN)) {
    player->pflags |= PF_ATTACKDOWN;
    if (cmd->buttons & BT_CAMLEFT)
      OP_CycleThings(-1, mo);
    else if (cmd->buttons & BT_CAMRIGHT)
      OP_CycleThings(1, mo);
    else if (cmd->buttons & BT_ATTACK)
      PlaceHere(mo);
  }

  if (op_currentthing) {
    const bool ceiling =
        ((cv_opflags.value & 2) != 0) != ((mobjinfo[op_currentthing].flags & MF_SPAWNCEILING) != 0);
    // The options word as PlaceHere would build it for the selected type, without the height limit
    // or the op_mapthingnum override.
    op_displayflags = static_cast<UINT16>((PlaceHeight(mo, ceiling) << 4) | cv_opflags.value);
  }
}

namespace {

// An angle in degrees brought into 0..359.
INT32 Degrees360(INT64 d) {
  // The remainder keeps the sign of d: -90 stays -90 and becomes 270.
  d %= 360;
  return static_cast<INT32>(d < 0 ? d + 360 : d);
}

// A flight placement of map-thing number n at the player.
void ZelkinPlace(const mobj_t *mo, INT32 number, INT16 angle, UINT16 options) {
  mapthing_t *mt = OP_CreateNewMapThing(mo, number, options);
  mt->angle = angle;
  SpawnPlaced(mt);
}

}  // namespace

void OP_ZelkinObjectplace(player_t *player) {
  mobj_t *mo = LiveMobj(player);
  if (!mo) return;
  // Refilled on each call, before the buttons are looked at, so that flight does not run out while
  // placing.
  player->zelkintime = 105;
  player->drillmeter = 35;

  constexpr UINT16 buttons = BT_ATTACK | BT_USE | BT_CAMLEFT | BT_CAMRIGHT | BT_TOSSFLAG;
  const UINT16 held = player->cmd.buttons;
  if (!(held & buttons)) {
    player->pflags &= ~PF_ATTACKDOWN;
    return;
  }
  if (player->pflags & PF_ATTACKDOWN) return;
  player->pflags |= PF_ATTACKDOWN;

  const INT32 height = PlaceHeight(mo, false);
  const INT32 objdeg = static_cast<INT32>(AngleFixed(mo->angle) >> FRACBITS);
  const INT32 fly = Degrees360(player->anotherflyangle);
  if (held & BT_ATTACK) {
    if (!OP_HeightOkay(mo, false)) return;
    // A hoop stores its flight angle in the low byte and its turn in the
    // high byte, each in 256ths of a turn; its height is kept unshifted.
    const INT32 turn = Degrees360(INT64{objdeg} + (fly >= 90 && fly <= 270 ? 180 : 0) - 90);
    // Facing 180 with flight angle 45 gives a turn of 90, so 64 in the high byte and 32 in the low
    // one: 16416.
    const INT32 word = ((turn * 256 / 360) << 8) | (fly * 256 / 360);
    ZelkinPlace(mo, 1705, static_cast<INT16>(word), static_cast<UINT16>(height));
  } else if (held & BT_TOSSFLAG) {
    if (OP_HeightOkay(mo, false))
      ZelkinPlace(mo, mobjinfo[MT_ZELKINBUMPER].editornum, static_cast<INT16>(objdeg),
                  static_cast<UINT16>(height << 4));
  } else if (held & BT_CAMRIGHT) {
    if (OP_HeightOkay(mo, false))
      ZelkinPlace(mo, mobjinfo[MT_RING].editornum, static_cast<INT16>(objdeg), static_cast<UINT16>(height << 4));
  } else if (held & BT_CAMLEFT) {
    if (OP_HeightOkay(mo, false))
      ZelkinPlace(mo, mobjinfo[MT_ZELKINWING].editornum, static_cast<INT16>(objdeg),
                  static_cast<UINT16>(height << 4));
  } else if (held & BT_USE) {
    if (!cv_mapthingnum.value) {
      CONS_Alert(CONS_WARNING, "Set op_mapthingnum first!\n");
      return;
    }
    if (!OP_HeightOkay(mo, false)) return;
    // The axis may be gone; without it the flight runs the plain way round.
    const mobj_t *axis = mo->target && !P_MobjWasRemoved(mo->target) ? mo->target : nullptr;
    // Without an ambush axis the flight angle is mirrored, then angles in the rear half are turned
    // round: 30 becomes 330, and 120 becomes 240 and then 60.
    INT32 angle = axis && (axis->flags & MF_AMBUSH) ? fly : Degrees360(360 - fly);
    if (angle > 90 && angle < 270) angle = Degrees360(angle + 180);
    ZelkinPlace(mo, cv_mapthingnum.value, static_cast<INT16>(angle), static_cast<UINT16>(height << 4));
  }
}

// ---- Commands ----

void Command_ObjectPlace_f() {
  if (gamestate != GS_LEVEL || demoplayback) {
    CONS_Printf("You must be in a level to use this.\n");
    return;
  }
  if (netgame || multiplayer) {
    CONS_Printf("This only works in single player.\n");
    return;
  }
  if (ultimatemode) {
    CONS_Printf("You're too good to be cheating!\n");
    return;
  }
  player_t *p = &players[0];
  mobj_t *mo = LiveMobj(p);
  if (!objectplacing && !mo) return;  // nothing to fly with
  G_SetGameModified(false);
  if (objectplacing)
    OP_TurnOff(p, mo);
  else
    OP_TurnOn(p, mo, COM_CheckParm("-silent") != 0);
}

void Command_Writethings_f() {
  if (gamestate != GS_LEVEL || demoplayback) {
    CONS_Printf("You must be in a level to use this.\n");
    return;
  }
  if (netgame || multiplayer) {
    CONS_Printf("This only works in single player.\n");
    return;
  }
  if (!objectplacing) {
    CONS_Printf("OBJECTPLACE must be enabled.\n");
    return;
  }
  // The THINGS lump directly follows the map's marker lump.
  P_WriteThings(lastloadedmaplumpnum + 1);
}
