// Sector specials and moving geometry: the movers and executors that
// objects start.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct line_t;
struct mobj_t;
struct sector_t;

// The engine's own negative tags of linedef executors, raised by bosses.
inline constexpr INT32 LE_PINCHPHASE = -2;
inline constexpr INT32 LE_ALLBOSSESDEAD = -3;
inline constexpr INT32 LE_BOSSDEAD = -4;
inline constexpr INT32 LE_BOSS4DROP = -5;

// Runs the linedef executors of the trigger lines with this tag; actor and
// caller may be null.
void P_LinedefExecute(INT16 tag, mobj_t *actor, sector_t *caller);

// Elevator kinds of EV_DoElevator.
enum elevator_e : INT32 {
  elevateUp = 0,       // floor and ceiling up to the next higher floor
  elevateHighest = 5,  // up to the highest surrounding floor
};
// Starts an elevator in every sector tagged like the line that has no floor
// or ceiling mover yet; true when any started.
INT32 EV_DoElevator(line_t *line, elevator_e elevtype, boolean crush);

// Ceiling kinds of EV_DoCeiling.
enum ceiling_e : INT32 {
  raiseToHighest = 0,  // up to the highest surrounding ceiling
};
// Starts a ceiling mover in every sector tagged like the line that has
// none yet; true when any started.
INT32 EV_DoCeiling(line_t *line, ceiling_e type);

// Flashes a sector's light to full and lets it fade back.
void P_SpawnLightningFlash(sector_t *sector);

struct thinker_t;
// The friction and pusher thinkers.
void T_Friction(thinker_t *thinker);
void T_Pusher(thinker_t *thinker);

// The control sector of a special 3D floor the object stands on, or null.
sector_t *P_ThingOnSpecial3DFloor(mobj_t *mo);
// Moves a body to a new place, angle, star post record and flags2 (the
// teleporter monitor); it is left unlinked for the caller to link again.
void P_MixUp(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, INT16 starpostx,
             INT16 starposty, INT16 starpostz, INT32 starpostnum, tic_t starposttime, angle_t starpostangle,
             INT32 flags2);

struct player_t;
struct sector_t;

// The sector touched by the player whose special has this number in this
// section (1..4), or null.
sector_t *P_PlayerTouchingSectorSpecial(player_t *player, INT32 section, INT32 number);
// Runs the special of every sector whose special reaches the player.
void P_PlayerInSpecialSector(player_t *player);
// Applies a sector special to a player; roversector is the 3D floor's or
// polyobject's control sector, or null.
void P_ProcessSpecialSector(player_t *player, sector_t *sector, sector_t *roversector);

struct ffloor_t;
// Breaks a breakable 3D floor and the ones chained to it.
void EV_CrumbleChain(sector_t *sector, ffloor_t *rover);
// Set when some 3D floor of the level can be broken, and when some sector
// reverses gravity; objects skip those tests otherwise.
extern boolean CheckForBustableBlocks;
// Whether the level has quicksand and bouncy 3D floors.
extern boolean CheckForQuicksand, CheckForBouncySector;
extern boolean CheckForReverseGravity;
// Set when some 3D floor of the level bobs, and when some can be bumped
// from below.
extern boolean CheckForFloatBob;
extern boolean CheckForRetroBlocks;
// 3D floors that react to a player's body.
INT32 EV_StartCrumble(sector_t *sec, ffloor_t *rover, boolean floating, player_t *player, fixed_t origalpha,
                      boolean crumblereturn);
void EV_BounceSector(sector_t *sector, fixed_t momz, line_t *sourceline);
void EV_RetroBlock(sector_t *control, sector_t *sector, fixed_t topheight, mobj_t *mo);

// ---- What the level special set-up starts ----
// The thinker records and starters below belong to the movers, lights,
// scrollers, 3D floors, polyobjects and triggers; the set-up only fills
// them in and hands them over.
#include "p_tick.h"
struct ffloor_t;
struct player_t;

// The generic record of special thinkers: two rows of 16 values, the line
// that made it and the sector it acts on.
struct levelspecial_t {
  thinker_t thinker;
  INT32 vars[16];
  INT32 vars2[16];
  line_t *sourceline;
  sector_t *sector;
};

// The record of elevators, crumbling floors and the camera scanner.
struct moveelevator_t {
  thinker_t thinker;
  INT32 type;
  sector_t *sector;
  sector_t *triggersector;
  INT32 direction;
  fixed_t floordest, ceilingdest;
  fixed_t speed, basespeed;
  INT32 wentdown, wentup;
  INT32 crush;
  INT32 delay, delaytimer;
  fixed_t floorwas, ceilingwas;
  player_t *player;
  line_t *sourceline;
};

// A laser: a 3D floor that flashes and hurts.
struct laserflash_t {
  thinker_t thinker;
  ffloor_t *ffloor;
  sector_t *sector;
  sector_t *controlsector;
  line_t *sourceline;
};

// Friction and pusher records; a 3D floor takes over the ones of its
// control sector.
struct friction_t {
  thinker_t thinker;
  fixed_t friction, movefactor;
  INT32 affectee;
  INT32 referrer;
  UINT8 fromfof;
};
struct pusher_t {
  thinker_t thinker;
  INT32 type;
  mobj_t *source;
  INT32 xmag, ymag;
  INT32 magnitude;
  fixed_t radius;
  fixed_t x, y, z;
  INT32 affectee;
  UINT8 fromfof;
  INT32 referrer;
  boolean exclusive, slider;
};

// Per sector, the spike, friction and pusher thinkers acting on it, built
// for the level set-up's 3D floors and freed when it ends.
struct sectorthinkers_t {
  size_t count;
  thinker_t **thinkers;
};

// Movers of floors and crushers, by type number.
enum floor_e : INT32;
INT32 EV_DoFloor(line_t *line, floor_e floortype);
INT32 EV_DoContinuousFall(sector_t *sec, sector_t *backsector, fixed_t spd, boolean backwards);
INT32 EV_DoCrush(line_t *line, ceiling_e type);

// Spikes, scrollers, friction, pushers and blinking blocks.
void P_AddSpikeThinker(sector_t *sec, INT32 referrer);
void T_SpikeSector(thinker_t *thinker);
void Add_Scroller(INT32 type, fixed_t dx, fixed_t dy, INT32 control, INT32 affectee, INT32 accel, INT32 exclusive);
void Add_Friction(INT32 friction, INT32 movefactor, INT32 affectee, INT32 referrer);
void Add_Pusher(INT32 type, fixed_t x_mag, fixed_t y_mag, mobj_t *source, INT32 affectee, INT32 referrer,
                INT32 exclusive, INT32 slider);
mobj_t *P_GetPushThing(UINT32 s);
void Add_MasterDisappearer(tic_t appeartime, tic_t disappeartime, tic_t offset, INT32 line, INT32 sourceline);

// Lights that take their dark level from another sector.
struct glow_t;
struct fireflicker_t;
struct strobe_t;
glow_t *P_SpawnAdjustableGlowingLight(sector_t *minsector, sector_t *maxsector, INT32 length);
fireflicker_t *P_SpawnAdjustableFireFlicker(sector_t *minsector, sector_t *maxsector, INT32 length);
strobe_t *P_SpawnAdjustableStrobeFlash(sector_t *minsector, sector_t *maxsector, INT32 darktime, INT32 brighttime,
                                      boolean inFTR);

// Polyobjects of the level and the waving one.
void Polyobj_InitLevel();
INT32 EV_DoPolyObjFlag(line_t *line);

// 3D floors and the platforms that come with some of them.
ffloor_t *P_AddFakeFloor(sector_t *sec, sector_t *sec2, line_t *master, UINT32 flags,
                         sectorthinkers_t *secthinkers);
void P_AddOldAirbob(sector_t *sec, line_t *sourceline, boolean noadjust);

// The special thinkers the set-up starts.
void T_EachTimeThinker(thinker_t *thinker);
void T_NoEnemiesSector(thinker_t *thinker);
void T_CameraScanner(thinker_t *thinker);
void T_RaiseSector(thinker_t *thinker);
void T_StomperSector(thinker_t *thinker);
void T_LaserFlash(thinker_t *thinker);

// Fades the light of every sector with the tag towards the level.
void P_FadeLight(INT16 tag, INT32 destvalue, INT32 speed);
// Moves an object to the place and angle; always true.
boolean P_Teleport(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, boolean flash,
                   boolean dontstopmove);
