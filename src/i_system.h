// The system layer: clock, exit paths, log output, environment and files.
#pragma once

#include "qtypes.h"

// Game time in tics (35 per second) counted from the first call.
tic_t I_GetTime();

[[noreturn]] void I_Error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void I_Quit();

// Writes to the log file and standard error; the end point of console output.
void I_OutputMsg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

void I_AddExitFunc(void (*func)());
void I_RemoveExitFunc(void (*func)());

// Free system memory in bytes; stores the total in *total when total is not null.
UINT32 I_GetFreeMem(UINT32 *total);
