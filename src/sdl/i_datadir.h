// The program entry's default for the data directory.
#pragma once

#include <string>

// The first of programdir/data, programdir/../share/qvr2 and programdir that
// holds a main data file, as an absolute path; empty when none does.
std::string I_FindDataDirBeside(const char *programdir);
// When QVR2WADDIR is unset, points it at the data beside the running
// executable (found as above); otherwise leaves it alone.
void I_SetDefaultWadDir();
