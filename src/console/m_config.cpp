// The configuration file.
#include "m_config.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "g_game.h"
#include "g_input.h"
#include "m_argv.h"
#include "m_fileio.h"

// Saves the settings as a script of console commands and loads them by queuing an "exec" of that
// script. configfile names the current file and is shared by all the commands here: loading sets
// it, and so does a successful save under another name. Saving does nothing until
// M_FirstLoadConfig has run and set gameconfig_loaded.
char configfile[MAX_CONFIGNAME];
INT32 gameconfig_loaded = 0;

namespace {

constexpr const char *CONFIG_HEADER = "// QVR2 configuration file.\n";

void SetConfigFile(const char *name) {
  std::strncpy(configfile, name, MAX_CONFIGNAME - 1);
  configfile[MAX_CONFIGNAME - 1] = '\0';
}

// The name with its extension forced to ".cfg"; empty when the result
// would not fit the configuration file's name field.
std::string ConfigName(const char *name) {
  // The 8 spare bytes leave room for an extension added to a name of 127 characters.
  char path[MAX_CONFIGNAME + 8];
  std::strncpy(path, name, MAX_CONFIGNAME - 1);
  path[MAX_CONFIGNAME - 1] = '\0';
  FIL_ForceExtension(path, ".cfg");
  // The original length is tested as well, because the copy above was cut: a 200-character name
  // would otherwise pass in its shortened form.
  if (std::strlen(name) >= MAX_CONFIGNAME || std::strlen(path) >= MAX_CONFIGNAME) {
    CONS_Alert(CONS_ERROR, "Config file name too long: %s\n", name);
    return {};
  }
  return path;
}

// Writes the configuration; false (with the reason printed) on failure.
bool SaveConfig(const char *filename) {
  if (!gameconfig_loaded) return false;

  const char *name = filename ? filename : configfile;
  if (!std::strstr(name, ".cfg")) {
    CONS_Alert(CONS_NOTICE, "Config filename must be .cfg\n");
    return false;
  }
  if (std::strlen(name) >= MAX_CONFIGNAME) {
    CONS_Alert(CONS_ERROR, "Couldn't save game config file %s\n", name);
    return false;
  }

  // Written beside the old file and renamed over it, so that a full disk or
  // a crash midway never leaves a cut-off configuration behind.
  FIL_TempWriter out(name, false);
  if (out.file()) {
    std::fputs(CONFIG_HEADER, out.file());
    CV_SaveVariables(out.file());
    if (!dedicated) G_SaveKeySetting(out.file());
  }
  if (!out.Commit()) {
    CONS_Alert(CONS_ERROR, "Couldn't save game config file %s\n", name);
    return false;
  }

  // The current file changes after a successful commit, so a failed save leaves it alone. The
  // pointer test keeps configfile from being copied onto itself.
  if (filename && filename != configfile) SetConfigFile(filename);
  return true;
}

}  // namespace

void M_SaveConfig(const char *filename) { SaveConfig(filename); }

void M_FirstLoadConfig() {
  if (M_CheckParm("-config") && M_IsNextParm()) {
    SetConfigFile(M_GetNextParm());
    CONS_Printf("config file: %s\n", configfile);
  }

  // Default keys go in before the script is queued, so that bindings in the file replace them.
  G_Controldefault();

  // The quotes keep a path with blanks together as one argument.
  const std::string cmd = std::string("exec \"") + configfile + "\"\n";
  COM_BufInsertText(cmd.c_str());

  gameconfig_loaded = 1;
}

void Command_SaveConfig_f() {
  if (COM_Argc() < 2) {
    CONS_Printf("saveconfig <filename[.cfg]> [-silent] : save config to a file\n");
    return;
  }
  const std::string name = ConfigName(COM_Argv(1));
  if (name.empty()) return;

  const bool saved = SaveConfig(name.c_str());
  if (saved && strcasecmp(COM_Argv(2), "-silent")) CONS_Printf("config saved as %s\n", configfile);
}

void Command_LoadConfig_f() {
  if (COM_Argc() != 2) {
    CONS_Printf("loadconfig <filename[.cfg]> : load config from a file\n");
    return;
  }
  const std::string name = ConfigName(COM_Argv(1));
  if (name.empty()) return;

  SetConfigFile(name.c_str());
  const std::string cmd = std::string("exec \"") + configfile + "\"\n";
  COM_BufInsertText(cmd.c_str());
}

void Command_ChangeConfig_f() {
  if (COM_Argc() != 2) {
    CONS_Printf("changeconfig <filename[.cfg]> : save current config and load another\n");
    return;
  }
  // The save is queued ahead of the load. The other way round, the newly loaded settings could be
  // written over the old file. The old path is put into the command now, before loadconfig changes
  // configfile.
  const std::string save = std::string("saveconfig \"") + configfile + "\"\n";
  const std::string load = std::string("loadconfig \"") + COM_Argv(1) + "\"\n";
  COM_BufAddText(save.c_str());
  COM_BufAddText(load.c_str());
}
