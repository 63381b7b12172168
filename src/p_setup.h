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
