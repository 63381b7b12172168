// Level loading and the level headers.
#pragma once

#include "qtypes.h"

inline constexpr INT32 NUMMAPS = 1035;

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
