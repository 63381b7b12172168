// Level loading and the level headers.
#pragma once

#include "qtypes.h"
#include "r_defs.h"
#include "w_wad.h"

inline constexpr INT32 NUMMAPS = 1035;
// Whether a map number names one of the NUMMAPS maps (numbered from 1).
inline bool P_ValidMapNumber(INT64 map) { return map >= 1 && map <= NUMMAPS; }
// Whether an index counted from 0 names one of them (mapheaderinfo, mapvisited).
inline bool P_ValidMapIndex(INT64 index) { return index >= 0 && index < NUMMAPS; }

// The header of one map, written by KDF level definitions.
struct mapheader_t {
  char levelname[22];
  char subtitle[33];
  UINT8 actnum;
  UINT16 typeoflevel;
  INT16 nextlevel;
  INT16 musicslot;
  INT16 musicslottrack;
  char forcecharacter[17];
  UINT8 weather;
  INT16 skynum;
  INT16 skybox_scalex, skybox_scaley, skybox_scalez;
  char interscreen[8];
  char runkdf[33];
  char scriptname[33];
  UINT8 precutscenenum;
  UINT8 cutscenenum;
  INT16 countdowntime;
  UINT16 palette;  // 0xFFFF: the default palette
  UINT8 numlaps;
  UINT8 unlockrequired;
  UINT8 levelselect;
  UINT8 bonustype;
  UINT8 levelflags;
  UINT8 menuflags;
  UINT8 numgradedmares;
  UINT32 *grades;
};

// Indexed by map number - 1; null until a header is allocated.
extern mapheader_t *mapheaderinfo[NUMMAPS];
// The header of a map number, or null for a number out of range or a map
// without one.
inline mapheader_t *P_MapHeaderOf(INT64 map) { return P_ValidMapNumber(map) ? mapheaderinfo[map - 1] : nullptr; }

// levelflags bits.
enum : UINT8 {
  LF_SCRIPTISFILE = 0x01,
  LF_SPEEDMUSIC = 0x02,
  LF_NOSSMUSIC = 0x04,
  LF_NORELOAD = 0x08,
  LF_NOZONE = 0x10,
};
// menuflags bits.
enum : UINT8 {
  LF2_HIDDEN = 0x01,
  LF2_HIDEINSTATS = 0x02,
  LF2_RECORDATTACK = 0x04,
  LF2_ZELKINATTACK = 0x08,
  LF2_NOVISITNEEDED = 0x10,
};

// Level type bits of a header's typeoflevel.
enum : UINT16 {
  TOL_SP = 1,
  TOL_COOP = 2,
  TOL_COMPETITION = 4,
  TOL_RACE = 8,
  TOL_MATCH = 16,
  TOL_TAG = 32,
  TOL_CTF = 64,
  TOL_CUSTOM = 128,
  TOL_2D = 256,
  TOL_RETRO = 512,
  TOL_ZELKIN = 1024,
  TOL_RFT3 = 2048,
  TOL_XMAS = 4096,
};

// The type bits of the level being played.
extern UINT16 maptol;

// Level headers and grades.
void P_AllocMapHeader(INT16 i);
void P_DeleteGrades(INT16 i);
void P_InitMapHeaders();
void P_AddGradesForMare(INT16 i, UINT8 mare, char *text);
UINT8 P_GetGrade(UINT32 score, INT16 map, UINT8 mare);
boolean P_HasGrades(INT16 map, UINT8 mare);
UINT32 P_GetScoreForGrade(INT16 map, UINT8 mare, UINT8 grade);

// The level's map things.
extern mapthing_t *mapthings;
extern size_t nummapthings;

// The level's flat list (at most 255 entries).
extern levelflat_t *levelflats;
extern size_t numlevelflats;

// The reject matrix: bit s1 x numsectors + s2 set when sector s2 cannot be
// seen from s1. Always as long as the sector count needs; bytes the REJECT
// lump lacks read as "not rejected".
extern UINT8 *rejectmatrix;

// Lump number of the current map's marker lump.
extern lumpnum_t lastloadedmaplumpnum;

// Digest of the loaded map.
extern UINT8 mapmd5[16];

// Sky of the level.
extern INT32 skytexture;
extern INT32 levelskynum;
extern INT32 globallevelskynum;

// Places where the emerald hunt may put its emeralds.
inline constexpr INT32 MAXHUNTEMERALDS = 64;
extern mapthing_t *huntemeralds[MAXHUNTEMERALDS];
extern INT32 numhuntemeralds;

// Fatal error for a map that cannot be used; does not return.
[[noreturn]] void CorruptMapError(const char *msg);

fixed_t P_SegLength(const seg_t *seg);
void P_LoadSideDefs2(lumpnum_t lumpnum);
void P_GroupLines();

size_t P_AddLevelFlat(const char *flatname, levelflat_t *levelflat);
size_t P_PrecacheLevelFlats();
void P_LoadThings(lumpnum_t lumpnum);
// The emerald hunt's three places among the collected candidates (at least
// one): three draws, each drawn again up to 100 times to differ from the
// earlier ones.
void P_PickHuntEmeraldPlaces(mapthing_t *places[3]);
void P_LoadThingsOnly();
void P_SpawnSecretItems(boolean loademblems);
void P_ReloadRings();
void P_WriteThings(lumpnum_t lumpnum);
void P_SetupLevelSky(INT32 skynum, boolean global);
INT32 P_MakeBufferMD5(const char *buffer, size_t len, void *resblock);
void P_MakeMapMD5(lumpnum_t maplumpnum, void *dest);
boolean P_AddWadFile(const char *wadfilename, char **firstmapname);
boolean P_RunKDF(const char *kdfname);

// Starts the level gamemap; false when it cannot be set up.
boolean P_SetupLevel(boolean fromnetsave);
void P_LevelInitStuff();
// True while a level loads: spawn actions wait for P_RunCachedActions.
extern boolean levelloading;

// Per-level state of the level in progress, reset at every level start.
extern INT32 sstimer;        // special-stage time left, in tics
extern INT32 totalrings;     // rings in the level
extern boolean stagefailed;  // the special stage was not cleared
extern tic_t countdowntimer;  // the header's countdown, in tics left
extern boolean countdowntimeup;
extern tic_t countdown, countdown2;
extern UINT32 tokenbits;
extern INT32 numstarposts;
extern boolean circuitmap;
extern mobj_t *hunt1, *hunt2, *hunt3;
extern mobj_t *redflag, *blueflag;
extern mapthing_t *rflagpoint, *bflagpoint;

// The start places the thing spawner collects.
inline constexpr INT32 MAX_DM_STARTS = 64;
extern mapthing_t *playerstarts[32];
extern mapthing_t *deathmatchstarts[MAX_DM_STARTS];
// Team starts of capture the flag.
inline constexpr INT32 MAX_CTF_STARTS = 32;
extern mapthing_t *redctfstarts[MAX_CTF_STARTS];
extern mapthing_t *bluectfstarts[MAX_CTF_STARTS];
extern INT32 numcoopstarts, numdmstarts, numredctfstarts, numbluectfstarts;
// The skybox view point and centre objects.
extern mobj_t *skyboxmo[2];
// The map's lump name.
extern char maplumpname[9];
// Set once the level is set up; the sky drawer may show the sky.
extern boolean skyVisible;
