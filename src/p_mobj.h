// Map objects: everything that acts in a level (player bodies, enemies,
// items, scenery, missiles), the reduced record of rain and snow, and the
// operations the rest of the game builds on.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "p_mobjflags.h"
#include "p_tick.h"
#include "tables.h"

struct player_t;
struct skin_t;
struct subsector_t;
struct msecnode_t;
struct precipsecnode_t;
struct mapthing_t;
struct sector_t;
struct ffloor_t;
struct camera_t;

// Special z arguments of P_SpawnMobj.
inline constexpr fixed_t ONFLOORZ = INT32_MIN;    // stands on its floor
inline constexpr fixed_t ONCEILINGZ = INT32_MAX;  // hangs from its ceiling

// Defaults every new object starts with.
inline constexpr fixed_t ORIG_FRICTION = 0xE800;
inline constexpr fixed_t ORIG_FRICTION_FACTOR = 0x800;
inline constexpr fixed_t DEFAULT_SCALESPEED = FRACUNIT / 12;
// How fast a floating enemy rises or sinks towards its target.
inline constexpr fixed_t FLOATSPEED = 4 * FRACUNIT;

struct mobj_t {
  thinker_t thinker;  // function is P_MobjThinker while the object lives

  fixed_t x, y, z;  // z is the bottom of the object

  // The same sector's thing list.
  mobj_t *snext;
  mobj_t **sprev;

  angle_t angle;
  spritenum_t sprite;
  UINT32 frame;  // FF_ bits

  msecnode_t *touching_sectorlist;
  subsector_t *subsector;

  fixed_t floorz, ceilingz;  // nearest floor below and ceiling above
  fixed_t radius, height;    // the type's size times scale
  fixed_t momx, momy, momz;
  fixed_t pmomz;  // vertical momentum of the moving floor ridden on

  INT32 tics;      // tics left in the state; -1 never ends by time
  state_t *state;  // null once removed
  INT32 flags;     // MF_
  INT32 flags2;    // MF2_
  UINT8 eflags;    // MFE_

  skin_t *skin;  // the character drawn and heard, or null
  UINT8 color;   // skin colour translation; 0 none

  // The same blockmap cell's list.
  mobj_t *bnext;
  mobj_t **bprev;

  // General chain between related objects; counted.
  mobj_t *hnext;
  mobj_t *hprev;

  mobjtype_t type;
  mobjinfo_t *info;

  INT32 health;
  INT32 movedir;    // walking direction 0..7, or an angle, by type
  INT32 movecount;  // steps before a new direction is chosen

  mobj_t *target;  // counted
  INT32 reactiontime;
  INT32 threshold;

  player_t *player;  // the player whose body this is, or null
  INT32 lastlook;    // player number last looked at; -1 at creation

  mapthing_t *spawnpoint;  // null for objects made during play

  mobj_t *tracer;  // counted

  fixed_t friction;
  fixed_t movefactor;

  INT32 fuse;
  fixed_t watertop, waterbottom;

  UINT32 mobjnum;  // numbering while a net game is saved

  fixed_t scale, destscale, scalespeed;

  INT32 extravalue1, extravalue2;  // free values for built-in behaviours
  INT32 cusval, cvmem;             // free values for add-on scripts
};

// precipflags bits.
inline constexpr INT32 PCF_INVISIBLE = 0x1;  // hidden drop (blank weather)
inline constexpr INT32 PCF_PIT = 0x2;        // falls into a pit or onto sky: never splashes
inline constexpr INT32 PCF_FOF = 0x4;        // its floor is the top of a 3D floor

// A rain drop or snow flake: the leading fields of mobj_t, with
// precipflags in pmomz's place.
struct precipmobj_t {
  thinker_t thinker;
  fixed_t x, y, z;
  precipmobj_t *snext;
  precipmobj_t **sprev;
  angle_t angle;
  spritenum_t sprite;
  UINT32 frame;
  precipsecnode_t *touching_sectorlist;  // its own node type and lists
  subsector_t *subsector;
  fixed_t floorz;    // height it falls to
  fixed_t ceilingz;  // height it restarts from
  fixed_t radius, height;
  fixed_t momx, momy, momz;
  INT32 precipflags;  // PCF_
  INT32 tics;
  state_t *state;
  INT32 flags;
};

// Weather kinds.
enum precipitation_t : INT32 {
  PRECIP_NONE = 0,
  PRECIP_STORM = 1,
  PRECIP_SNOW = 2,
  PRECIP_RAIN = 3,
  PRECIP_BLANK = 4,
  PRECIP_STORM_NORAIN = 5,
  PRECIP_STORM_NOSTRIKES = 6,
};
extern precipitation_t curWeather;
extern precipitation_t globalweather;

// --- Core ---------------------------------------------------------------

// Makes an object of the type at (x, y, z); z may be ONFLOORZ or
// ONCEILINGZ. Null when the object removed itself in its spawn action.
mobj_t *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type);
// Removes the object (null or already removed: nothing).
void P_RemoveMobj(mobj_t *mobj);
// Unlinks and removes without hooks or the respawn queue (saved-game load).
void P_RemoveSavegameMobj(mobj_t *mobj);
// True for null or for an object that was removed.
boolean P_MobjWasRemoved(const mobj_t *mobj);

// Stores a counted reference to target in *slot, releasing the old one.
mobj_t *P_SetTarget(mobj_t **slot, mobj_t *target);

// Enters a state and runs its action and zero-tic successors; false when
// the object was removed.
boolean P_SetMobjState(mobj_t *mobj, statenum_t state);
// Enters a state without running its action; false for S_NULL.
boolean P_SetMobjStateNF(mobj_t *mobj, statenum_t state);
// Counts the state down and moves on at 0.
void P_CycleMobjState(mobj_t *mobj);

void P_SetScale(mobj_t *mobj, fixed_t newscale);
// -1 under reversed gravity, else 1 (also for null).
INT32 P_MobjFlip(const mobj_t *mobj);

// The per-tic thinker of live map objects.
void P_MobjThinker(thinker_t *thinker);

// Spawn actions deferred while a level loads.
extern boolean levelloading;
void P_InitCachedActions();
void P_AddCachedAction(mobj_t *mobj, INT32 statenum);
void P_RunCachedActions();

// Picked-up items waiting to respawn.
inline constexpr INT32 ITEMQUESIZE = 1024;
extern mapthing_t *itemrespawnque[ITEMQUESIZE];
extern tic_t itemrespawntime[ITEMQUESIZE];
extern size_t iquehead, iquetail;

// Rings, coins and blue spheres placed in the map.
extern INT32 nummaprings;

// --- Physics ------------------------------------------------------------

void P_XYMovement(mobj_t *mobj);
boolean P_ZMovement(mobj_t *mobj);
void P_CheckGravity(mobj_t *mobj, boolean affect);
// The pull of a sector with a gravity source (the level's gravity times the
// source's height / 1000), positive downwards.
fixed_t P_SectorGravity(const sector_t *sec);
void P_SceneryXYFriction(mobj_t *mobj, fixed_t oldx, fixed_t oldy);
boolean P_RailThinker(mobj_t *mobj);
boolean P_CameraThinker(player_t *player, camera_t *thiscam, boolean resetcalled);

// --- Water and scenery --------------------------------------------------

void P_MobjCheckWater(mobj_t *mobj);
void P_SceneryCheckWater(mobj_t *mobj);
void P_SceneryThinker(mobj_t *mobj);
void P_PushableThinker(mobj_t *mobj);
boolean P_CanRunOnWater(player_t *player, ffloor_t *rover);
boolean P_CheckSolidLava(mobj_t *mobj, ffloor_t *rover);
boolean P_CheckDeathPitCollide(mobj_t *mobj);
boolean P_CheckSkyHit(mobj_t *mobj);
boolean P_InsideANonSolidFFloor(mobj_t *mobj, ffloor_t *rover);

// --- Missiles -----------------------------------------------------------

mobj_t *P_SPMAngle(mobj_t *source, mobjtype_t type, angle_t angle, UINT8 allowaim, INT32 flags2);
mobj_t *P_SpawnMissile(mobj_t *source, mobj_t *dest, mobjtype_t type);
mobj_t *P_SpawnPointMissile(mobj_t *source, fixed_t xa, fixed_t ya, fixed_t za, mobjtype_t type,
                            fixed_t x, fixed_t y, fixed_t z);
mobj_t *P_SpawnXYZMissile(mobj_t *source, mobj_t *dest, mobjtype_t type, fixed_t x, fixed_t y,
                          fixed_t z);
mobj_t *P_SpawnAlteredDirectionMissile(mobj_t *source, mobjtype_t type, fixed_t x, fixed_t y,
                                       fixed_t z, INT32 shiftingangle);
boolean P_CheckMissileSpawn(mobj_t *th);
void P_ExplodeMissile(mobj_t *mo);
void P_ColorTeamMissile(mobj_t *missile, player_t *player);

// --- Precipitation ------------------------------------------------------

void P_SpawnPrecipitation();
precipmobj_t *P_SpawnPrecipMobj(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type);
void P_RainThinker(thinker_t *thinker);
void P_SnowThinker(thinker_t *thinker);
void P_NullPrecipThinker(thinker_t *thinker);
boolean P_SetPrecipMobjState(precipmobj_t *mobj, statenum_t state);
void P_RemovePrecipMobj(precipmobj_t *mobj);
void CalculatePrecipFloor(precipmobj_t *mobj);
void P_RecalcPrecipInSector(sector_t *sector);
void P_PrecipitationEffects();

// --- Map things ---------------------------------------------------------

void P_SpawnMapThing(mapthing_t *mthing);
void P_SpawnHoopsAndRings(mapthing_t *mthing);
void P_SpawnPlayer(INT32 playernum);
void P_MovePlayerToSpawn(INT32 playernum, mapthing_t *mthing);
void P_MovePlayerToStarpost(INT32 playernum);
void P_AfterPlayerSpawn(INT32 playernum);
void P_RespawnSpecials();

// --- Shields, attraction and helpers ------------------------------------

void P_SpawnEncircle(fixed_t x, fixed_t y, fixed_t z, fixed_t radius, INT32 number,
                     mobjtype_t type, statenum_t nstate, angle_t rotangle, boolean spawncenter);
void P_SpawnHoopOfSomething(fixed_t x, fixed_t y, fixed_t z, fixed_t radius, INT32 number,
                            mobjtype_t type, angle_t rotangle);
boolean P_ShieldLook(mobj_t *orb, INT32 shield);
void P_RunShields();
void P_Attract(mobj_t *source, mobj_t *dest, boolean grab);
void P_ZelkinItemChase(mobj_t *mobj);
void P_EmeraldManager();
boolean P_BossTargetPlayer(mobj_t *actor, boolean closest);
boolean P_WideLook4Players(mobj_t *actor);
mobj_t *P_GetClosestAxis(mobj_t *source);
boolean P_WeaponOrPanel(mobjtype_t type);
void P_FlashPal(player_t *player, UINT16 type, UINT16 duration);
void P_DestroyRobots();

// Non-zero while the emerald manager should run.
extern boolean runemeraldmanager;

// --- Player bodies ------------------------------------------------------

// The player body's twin of P_SetMobjState: animation class, skin speeds.
boolean P_SetPlayerMobjState(mobj_t *mobj, statenum_t state);

// The colour numbers of team rings and the red ring.
extern UINT8 skincolor_redteam, skincolor_blueteam, skincolor_redring, skincolor_bluering;

// --- Fourth boss's cage and spike-ball rings -----------------------------

// Moves the cage sectors (tag 65534) by delta; false when there are none.
boolean P_Boss4MoveCage(fixed_t delta);
void P_Boss4DestroyCage();
void P_Boss4MoveSpikeballs(mobj_t *mobj, angle_t angle, fixed_t fz);
void P_Boss4PinchSpikeballs(mobj_t *mobj, angle_t angle, fixed_t fz);

// --- State actions ------------------------------------------------------

// The parameters of the running action: the entered row's var1 and var2,
// and the row itself.
extern INT32 var1, var2;
extern state_t *astate;

// Whether a number indexes the state table (S_NULL included).
inline bool P_StateInTable(INT64 state) { return state >= 0 && state < NUMSTATES; }
// Whether a number indexes the state table and is not S_NULL.
inline bool P_NonNullStateInTable(INT64 state) { return state > S_NULL && state < NUMSTATES; }

// Shows a state row on an object or a drop: its state, tics, sprite and
// frame, without running its action.
template <class Obj>
inline void P_EnterStateRow(Obj *mo, state_t *st) {
  mo->state = st;
  mo->tics = st->tics;
  mo->sprite = st->sprite;
  mo->frame = st->frame;
}

// Runs the action of a state row on the object with the row's parameters
// (var1, var2 and astate).
inline void P_CallStateAction(mobj_t *mobj, state_t *st) {
  var1 = st->var1;
  var2 = st->var2;
  astate = st;
  st->action(mobj);
}

// Shield orbs to place this tic (counted references) and their count; the
// head of this tic's overlay list, chained through hnext (counted).
inline constexpr INT32 MAXSHIELDS = 64;
extern mobj_t *shields[MAXSHIELDS];
extern INT32 numshields;
extern mobj_t *overlaycap;
