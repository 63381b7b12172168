// Game types: the predicates that group the eight game types by what they
// share, asked everywhere instead of testing type numbers.
#pragma once

#include "qtypes.h"

// Game types, the values of gametype.
enum : INT16 {
  GT_COOP = 0,
  GT_COMPETITION = 1,
  GT_RACE = 2,
  GT_MATCH = 3,
  GT_TEAMMATCH = 4,
  GT_TAG = 5,
  GT_HIDEANDSEEK = 6,
  GT_CTF = 7,
};
// The game type being played.
extern INT16 gametype;

// Teams: team match and capture the flag.
boolean G_GametypeHasTeams();
// Tagging: tag and hide and seek.
boolean G_TagGametype();
// Spectators: every type after race.
boolean G_GametypeHasSpectators();
// Ring weapons: every type after race, or any type with "ringslinger" on.
boolean G_RingSlingerGametype();
// Lives count: co-op and competition in normal play, outside Zelkin maps.
boolean G_GametypeUsesLives();
// Platform play: co-op, competition and race.
boolean G_PlatformGametype();
// A one-based map number is a special stage of co-op (Zelkin attack counts,
// record attack does not).
boolean G_IsSpecialStage(INT32 mapnum);
// The level-type bit of a game type's maps; 0 for an unknown type.
UINT16 G_GametypeLevelBit(INT32 pgametype);
// The level-type bit a map must carry to be played in the game type (the
// single-player bit outside multiplayer); 0x7FFF (with an error) for an
// unknown type.
INT32 G_TOLFlag(INT32 pgametype);
