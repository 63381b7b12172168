// The specials' per-tic upkeep: the time limit of the ring-fighting game
// types, the point limit, and the texture and flat animations.
#pragma once

// Runs once per game tic after every thinker.
void P_UpdateSpecials();
