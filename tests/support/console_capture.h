// What the console prints while an action runs: the debug file receives a
// copy of every console line, so a temporary one captures them.
#pragma once

#include <functional>
#include <string>

namespace consolecapture {

std::string Capture(const std::function<void()> &action);

}  // namespace consolecapture
