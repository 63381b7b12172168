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
  elevateDown = 1,     // down to the next lower floor
  elevateBounce = 3,   // between the neighbouring floors for ever, eased
  elevateHighest = 5,  // up to the highest surrounding floor
  elevateDownFast = 6, // down to the next lower floor at 16 units a tic
};
// Starts an elevator in every sector tagged like the line that has no floor
// or ceiling mover yet; true when any started. customspeed: the bouncing
// kind takes its speed from the line's length.
INT32 EV_DoElevator(line_t *line, elevator_e elevtype, boolean customspeed);

// Ceiling kinds of EV_DoCeiling.
enum ceiling_e : INT32 {
  raiseToHighest = 0,  // up to the highest surrounding ceiling
  lowerToLowest = 3,   // down to the lowest surrounding ceiling, then stays
  instantRaise = 4,    // up to the highest surrounding ceiling at once
  moveCeilingByFrontSector = 10,
  instantMoveCeilingByFrontSector = 11,
  moveCeilingByFrontTexture = 12,  // by the front side's y offset
  bounceCeiling = 13,              // between front and back ceilings, eased
  bounceCeilingCrush = 14,         // between them at |dx| / 4 and |dy| / 4
  // The crusher kinds of EV_DoCrush.
  crushAndRaise = 6,  // down, then up at a quarter of that, for ever
  raiseAndCrush = 7,  // the same, starting upward
  crushCeilOnce = 8,  // down and back up once
  crushBothOnce = 9,  // floor and ceiling meet midway and part once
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

// Floor kinds of EV_DoFloor.
enum floor_e : INT32 {
  raiseFloorToNearestFast = 1,  // to the next higher floor around, at once
  instantLowerFloor = 2,        // to the lowest floor around, at once
  moveFloorByFrontSector = 3,   // to the front sector's floor at line length / 8
  instantMoveFloorByFrontSector = 4,
  moveFloorByFrontTexture = 5,  // by the front side's y offset
  bounceFloor = 6,              // between front and back floors, eased
  bounceFloorCrush = 7,         // between them at |dx| / 4 and |dy| / 4
  crushFloorOnce = 8,           // up to the front ceiling and back down
};
// Starts a floor mover in every sector tagged like the line whose floor is
// free; true when any started.
INT32 EV_DoFloor(line_t *line, floor_e floortype);
// Starts a crusher in every sector tagged like the line whose ceiling is
// free; true when any started.
INT32 EV_DoCrush(line_t *line, ceiling_e type);

// Fades the light of every sector with the tag towards the level.
void P_FadeLight(INT16 tag, INT32 destvalue, INT32 speed);
// Moves an object to the place and angle; always true.
boolean P_Teleport(mobj_t *thing, fixed_t x, fixed_t y, fixed_t z, angle_t angle, boolean flash,
                   boolean dontstopmove);
