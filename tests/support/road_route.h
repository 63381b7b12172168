// The road through MAP01 as a player's keys: which keys are held for how
// many level tics, from the title card to the goal.
#pragma once

#include <SDL.h>

#include <set>
#include <vector>

namespace roadroute {

// Keys held for a stretch of tics (the default bindings: the arrows move
// and turn, z jumps, x spins).
struct Stretch {
  int tics;
  std::vector<SDLKey> held;
};

// From the start, facing east: across the field and up the stair, a roll
// over the plaza, a turn north, onto the lift and up with it, then north
// over the ledge to the goal.
inline const std::vector<Stretch> ROAD = {
    {20, {}},                     // the title card
    {57, {SDLK_UP}},              // the field's rings and the stair's
    {4, {SDLK_x}},                // roll over the plaza
    {25, {}},                     // to a stop level with the lift
    {17, {SDLK_LEFT}},            // a quarter turn to the north
    {10, {}},                     //
    {96, {SDLK_UP}},              // onto the lift, up with it, out over the ledge
    {10, {SDLK_UP, SDLK_z}},      // a jump that breaks the buzzer guarding the ledge
    {100, {SDLK_UP}},             // on into the goal
};

// The keys held at each tic of the road.
inline std::vector<std::set<SDLKey>> HeldPerTic(const std::vector<Stretch> &road) {
  std::vector<std::set<SDLKey>> out;
  for (const Stretch &s : road)
    for (int i = 0; i < s.tics; i++) out.emplace_back(s.held.begin(), s.held.end());
  return out;
}

}  // namespace roadroute
