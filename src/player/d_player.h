// The player record: one per player slot, indexed by the player number.
#pragma once

#include "d_ticcmd.h"
#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct mobj_t;

enum playerstate_t : INT32 {
  PST_LIVE = 0,    // playing or spectating
  PST_DEAD = 1,    // dead, waiting for a respawn
  PST_REBORN = 2,  // to be respawned by the game ticker
};

// Indexes of player_t::powers.
enum powertype_t : INT32 {
  pw_invulnerability = 0,
  pw_sneakers,
  pw_flashing,
  pw_shield,
  pw_rultafly,
  pw_underwater,
  pw_spacetime,
  pw_extralife,
  pw_super,
  pw_gravityboots,
  pw_infinityring,
  pw_automaticring,
  pw_bouncering,
  pw_scatterring,
  pw_grenadering,
  pw_explosionring,
  pw_railring,
  pw_emeralds,
  pw_zelkin_superloop,
  pw_zelkin_helper,
  pw_zelkin_linkfreeze,
  pw_nocontrol,
  pw_ingoop,
  NUMPOWERS = 24,  // the last slot has no name
};

// player_t::pflags bits.
enum pflags_t : UINT32 {
  PF_FLIPCAM = 1u << 0,
  PF_GODMODE = 1u << 1,
  PF_NOCLIP = 1u << 2,
  PF_INVIS = 1u << 3,
  PF_ATTACKDOWN = 1u << 4,
  PF_USEDOWN = 1u << 5,
  PF_JUMPDOWN = 1u << 6,
  PF_WPNDOWN = 1u << 7,
  PF_STASIS = 1u << 8,
  PF_JUMPSTASIS = 1u << 9,
  PF_FULLSTASIS = PF_STASIS | PF_JUMPSTASIS,
  PF_TIMEOVER = 1u << 10,
  PF_SUPERREADY = 1u << 11,
  PF_JUMPED = 1u << 12,
  PF_SPINNING = 1u << 13,
  PF_STARTDASH = 1u << 14,
  PF_JOLTED = 1u << 15,
  PF_GLIDING = 1u << 16,
  PF_CARRIED = 1u << 17,
  PF_SLIDING = 1u << 18,
  PF_ROPEHANG = 1u << 19,
  PF_ITEMHANG = 1u << 20,
  PF_MACESPIN = 1u << 21,
  PF_ZELKINMODE = 1u << 22,
  PF_TRANSFERTOCLOSEST = 1u << 23,
  PF_ZELKINFALL = 1u << 24,
  PF_DRILLING = 1u << 25,
  PF_SKIDDOWN = 1u << 26,
  PF_TAGGED = 1u << 27,
  PF_TAGIT = 1u << 28,
};

// Animation class of the body's state.
enum panim_t : INT32 {
  PA_ETC = 0,
  PA_IDLE,
  PA_WALK,
  PA_RUN,
  PA_ROLL,
  PA_FALL,
  PA_ABILITY,
};

// Palette flashes.
enum : UINT16 { PAL_WHITE = 1, PAL_MIXUP = 2, PAL_RECYCLE = 3, PAL_NUKE = 4 };

// Primary character abilities.
enum charability_t : UINT8 {
  CA_NONE = 0,
  CA_JOLT,
  CA_FLY,
  CA_GLIDEANDCLIMB,
  CA_HOMINGJOLT,
  CA_SWIM,
  CA_DOUBLEJUMP,
  CA_FLOAT,
  CA_SLOWFALL,
  CA_TELEKINESIS,
  CA_FALLSWITCH,
  CA_JUMPBOOST,
  CA_AIRDRILL,
};

// Secondary character abilities.
enum charability2_t : UINT8 { CA2_NONE = 0, CA2_SPINDASH, CA2_MULTIABILITY };

// Skin flags (charflags).
enum skinflags_t : UINT32 {
  SF_SUPER = 1,
  SF_SUPERANIMS = 2,
  SF_SUPERSPIN = 4,
  SF_HIRES = 8,
  SF_NOSKID = 16,
  SF_NOSPEEDADJUST = 32,
};

// Shield kinds: the low byte of pw_shield, plus two bits.
enum shieldtype_t : INT32 {
  SH_NONE = 0,
  SH_JUMP,
  SH_ATTRACT,
  SH_ELEMENTAL,
  SH_BOMB,
  SH_BUBBLEWRAP,
  SH_THUNDERCOIN,
  SH_FLAMEAURA,
  SH_PITY,
  SH_FIREFLOWER = 0x100,
  SH_STACK = SH_FIREFLOWER,
  SH_FORCE = 0x200,
  SH_NOSTACK = ~SH_STACK,
};

// Selected ring weapon and held weapon panels.
enum weapontype_t : INT32 {
  WEP_AUTO = 1,
  WEP_BOUNCE,
  WEP_SCATTER,
  WEP_GRENADE,
  WEP_EXPLODE,
  WEP_RAIL,
};
enum ringweapons_t : INT32 {
  RW_AUTO = 1,
  RW_BOUNCE = 2,
  RW_SCATTER = 4,
  RW_GRENADE = 8,
  RW_EXPLODE = 16,
  RW_RAIL = 32,
};

// Flags carried in capture the flag.
enum : UINT16 { GF_REDFLAG = 1, GF_BLUEFLAG = 2 };

// Emerald bits of pw_emeralds.
enum : UINT16 {
  EMERALD1 = 1, EMERALD2 = 2, EMERALD3 = 4, EMERALD4 = 8,
  EMERALD5 = 16, EMERALD6 = 32, EMERALD7 = 64,
};

inline constexpr INT32 MAXSKINCOLORS = 26;

struct player_t {
  mobj_t *mo;  // the body; null while the player has none
  ticcmd_t cmd;
  INT32 playerstate;  // playerstate_t

  fixed_t viewz;
  fixed_t viewheight;
  fixed_t deltaviewheight;
  fixed_t bob;
  angle_t aiming;

  INT32 health;  // the body's health; rings carried are health - 1
  INT8 pity;
  INT32 currentweapon;
  INT32 ringweapons;
  UINT16 powers[NUMPOWERS];
  UINT32 pflags;
  INT32 panim;
  UINT16 flashcount;
  UINT16 flashpal;

  UINT8 skincolor;
  INT32 skin;
  UINT32 score;  // never above 999999990
  fixed_t dashspeed;
  INT32 dashtime;

  // Statistics copied from the skin.
  fixed_t normalspeed;
  fixed_t runspeed;
  UINT8 thrustfactor;
  UINT8 accelstart;
  UINT8 acceleration;
  UINT8 charability;
  UINT8 charability2;
  UINT32 charflags;
  INT32 joltitem;
  INT32 spinitem;
  INT32 revitem;
  fixed_t actionspd;
  fixed_t mindash;
  fixed_t maxdash;
  fixed_t jumpfactor;

  INT8 lives;
  INT8 continues;
  INT8 xtralife;
  UINT8 gotcontinue;

  fixed_t speed;
  UINT8 jumping;
  UINT8 secondjump;
  UINT8 fly1;
  UINT8 scoreadd;
  tic_t glidetime;
  UINT8 climbing;
  INT32 deadtimer;
  tic_t exiting;
  UINT8 homing;
  tic_t skidtime;

  fixed_t cmomx, cmomy;  // momentum the floor imparts
  fixed_t rmomx, rmomy;  // the body's own momentum

  INT16 numboxes;
  INT16 totalring;
  tic_t realtime;
  UINT8 laps;

  INT32 ctfteam;  // 0 none, 1 red, 2 blue
  UINT16 gotflag;
  INT32 weapondelay;
  INT32 tossdelay;

  INT16 starpostx, starposty, starpostz;  // whole map units
  INT32 starpostnum;
  tic_t starposttime;
  angle_t starpostangle;

  // Zelkin mode.
  angle_t angle_pos, old_angle_pos;
  mobj_t *axis1, *axis2;
  tic_t bumpertime;
  INT32 flyangle;
  tic_t drilltimer;
  INT32 linkcount;
  tic_t linktimer;
  INT32 anotherflyangle;
  tic_t zelkintime;
  INT32 drillmeter;
  UINT8 drilldelay;
  boolean bonustime;
  mobj_t *capsule;
  UINT8 mare;
  tic_t marebegunat;
  tic_t startedtime;
  tic_t finishedtime;
  INT16 finishedrings;
  UINT32 marescore;
  UINT32 lastmarescore;
  UINT8 lastmare;
  INT32 maxlink;
  UINT8 texttimer;
  UINT8 textvar;

  INT16 lastsidehit, lastlinehit;  // wall last clung to; -1 none
  tic_t losstime;
  UINT8 timeshit;
  INT32 onconveyor;  // 0 none, 2 water current, 4 conveyor

  // While awayviewtics runs, the view is taken from awayviewmobj.
  mobj_t *awayviewmobj;
  INT32 awayviewtics;
  angle_t awayviewaiming;

  boolean spectator;
  UINT8 bot;
  tic_t jointime;
  fixed_t fovadd;
};
