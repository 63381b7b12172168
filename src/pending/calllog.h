// The calls the stand-ins of the level start's neighbours were asked to
// make, in order, for the callers' tests until the real modules land.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> pending_calls;
inline void PendingCall(std::string what) { pending_calls.push_back(std::move(what)); }
