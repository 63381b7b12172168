// The configuration file: saved variables and key bindings as console
// commands, executed at start and written on request, on quit and on a
// fatal error.
#pragma once

#include "qtypes.h"

inline constexpr size_t MAX_CONFIGNAME = 128;  // path of up to 127 characters

// Path of the current configuration file.
extern char configfile[MAX_CONFIGNAME];
// Set once the first load has been queued; saving does nothing before.
extern INT32 gameconfig_loaded;

// Saves to the named file (which becomes the current one) or, for NULL, to
// the current one. Failures are reported on the console.
void M_SaveConfig(const char *filename);
// Queues the first load of the configuration; called once at start-up.
void M_FirstLoadConfig();

// Handlers of "saveconfig", "loadconfig" and "changeconfig".
void Command_SaveConfig_f();
void Command_LoadConfig_f();
void Command_ChangeConfig_f();
