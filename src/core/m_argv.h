// Command-line arguments and option lookup, response files and the "+"
// console commands given on the command line.
#pragma once

#include "qtypes.h"

// The argument count and vector; argument 0 is the program.
extern INT32 myargc;
extern char **myargv;

// Position (1 or more) of the option among the arguments, ignoring case; 0
// when absent. Remembers the position for M_IsNextParm/M_GetNextParm.
INT32 M_CheckParm(const char *check);
// True when an argument that is no option (does not begin with '-' or '+')
// follows the one last found.
boolean M_IsNextParm();
// That argument (and steps to it, so repeated calls read an option's list of
// words), or NULL.
char *M_GetNextParm();

// Replaces the command line by the words of the response file named by the
// first argument that begins with '@', followed by the arguments after it.
// Called once, first thing at start-up.
void M_FindResponseFile();
// Queues each "+" argument, with the words that follow it, as a console
// command.
void M_PushSpecialParameters();
