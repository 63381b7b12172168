// Fuzz target: arbitrary text typed to the level tester's commands (cheats,
// devmode, teleports, music, sound test, object placement), whose numbers
// are read whole and range-checked. No level is loaded: the commands take
// their refusals and argument paths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "m_cheat.h"
#include "z_zone.h"

namespace {

void Init() {
  Z_Init();
  COM_Init();
  const struct {
    const char *name;
    com_func_t func;
  } commands[] = {
      {"noclip", Command_CheatNoClip_f},         {"god", Command_CheatGod_f},
      {"setrings", Command_Setrings_f},          {"setlives", Command_Setlives_f},
      {"setcontinues", Command_Setcontinues_f},  {"devmode", Command_Devmode_f},
      {"scale", Command_Scale_f},                {"hurtme", Command_Hurtme_f},
      {"charability", Command_Charability_f},    {"charspeed", Command_Charspeed_f},
      {"savecheckpoint", Command_Savecheckpoint_f}, {"teleport", Command_Teleport_f},
      {"rteleport", Command_RTeleport_f},        {"jumptoaxis", Command_JumpToAxis_f},
      {"tunes", Command_Tunes_f},                {"showmap", Command_Showmap_f},
      {"mapmd5", Command_Mapmd5_f},              {"cheats", Command_Cheats_f},
      {"objectplace", Command_ObjectPlace_f},
  };
  for (const auto &c : commands) COM_AddCommand(c.name, c.func);
  CV_RegisterVar(&cv_soundtest);
  // No music device: the music commands stop at the sound system's door.
  nomidimusic = nodigimusic = 1;
}

}  // namespace

extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool initialised = (Init(), true);
  (void)initialised;
  const std::string text(reinterpret_cast<const char *>(data), size);
  // Both in and out of a level, with devmode on.
  for (gamestate_t state : {GS_LEVEL, GS_TITLESCREEN}) {
    gamestate = state;
    cv_debug = 1;
    COM_ImmedExecute(text.c_str());
    COM_ImmedExecute(("soundtest " + text).c_str());
  }
  gamestate = GS_NONE;
  return 0;
}
