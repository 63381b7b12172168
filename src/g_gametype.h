// Game types: the predicates that group the eight game types by what they
// share, asked everywhere instead of testing type numbers.
#pragma once

#include "qtypes.h"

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
