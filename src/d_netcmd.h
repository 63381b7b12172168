// The game's console commands and variables of the network layer.
#pragma once

struct consvar_t;

extern consvar_t cv_skin;        // "skin"
extern consvar_t cv_playercolor; // "color"
extern consvar_t cv_pointlimit;  // "pointlimit"

extern consvar_t cv_usemouse;    // "use_mouse"

#include "m_fixed.h"
// The level's gravity pull per tic, from the gravity variable.
extern fixed_t gravity;

// Team balancing and scrambling settings.
extern consvar_t cv_autobalance;
extern consvar_t cv_teamscramble;
extern consvar_t cv_allowteamchange;
// Seconds hiders have before the seekers start, in tag game types.
extern INT32 hidetime;
// Players in the game.
INT32 D_NumPlayers();

// Lives a player starts a net game with; whether levels may run scripts.
extern consvar_t cv_startinglives;
extern consvar_t cv_runscripts;

// "touchtag": tagging by touch in the tag game types.
extern consvar_t cv_touchtag;
