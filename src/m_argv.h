// Command-line arguments and option lookup.
#pragma once

#include "qtypes.h"

extern INT32 myargc;
extern char **myargv;

// Position (1 or more) of the option among the arguments, ignoring case; 0
// when absent.
INT32 M_CheckParm(const char *check);
