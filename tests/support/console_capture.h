// What the program prints while an action runs.
//
// Capture: the console lines. The debug file receives a copy of every
// console line, so a temporary one captures them.
// CaptureStderr: standard error, where the log goes while no framebuffer is
// up and where fatal alerts always go. CaptureStdout: standard output (the
// end text on quitting). The stream is pointed at a temporary file for the
// action.
#pragma once

#include <functional>
#include <string>

namespace consolecapture {

std::string Capture(const std::function<void()> &action);
std::string CaptureStderr(const std::function<void()> &action);
std::string CaptureStdout(const std::function<void()> &action);

}  // namespace consolecapture
