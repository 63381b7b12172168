// The set-up the network fuzz targets share: the console and command
// system, no renderer, a home folder of the target's own under the
// temporary directory, the network started, and the game's own commands
// registered (names, colours and the map travel in the tics too).
#pragma once

#include <cstdio>
#include <filesystem>

#include "command.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "i_video.h"

namespace fuzznet {

inline void InitGameNetwork(const char *homename) {
  COM_Init();
  rendermode = render_none;
  const auto dir = std::filesystem::temp_directory_path() / homename;
  std::filesystem::create_directories(dir);
  std::snprintf(qvr2home, sizeof qvr2home, "%s", dir.c_str());
  D_CheckNetGame();
  D_RegisterServerCommands();
}

}  // namespace fuzznet
