// The start-up module's state, the start-up file list, the home directory
// and the return to the title screen.
#include "d_main.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_net.h"
#include "f_finale.h"
#include "g_game.h"
#include "g_gametype.h"
#include "hardware/hw_main.h"
#include "i_system.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "m_argv.h"
#include "m_misc.h"
#include "p_setup.h"
#include "v_video.h"

// No revision is stamped into the build yet.
const char *comprevision = "";
// The build date and time.
const char *compdate = __DATE__;
const char *comptime = __TIME__;

boolean precache = true;

INT32 devparm = 0;
INT32 dedicated = 0;
INT32 nosound = 0;
INT32 nodigimusic = 0;
INT32 nomidimusic = 0;

char qvr2path[MAX_DIRPATH];
char qvr2home[MAX_DIRPATH];
char downloaddir[MAX_DIRPATH];
char savegamename[SAVEGAMENAME_SIZE];
char *startupwadfiles[MAX_STARTUPWADS];
INT32 usehome = 1;
UINT16 mainwads = 0;

INT32 wipegamestate = GS_LEVEL;
tic_t rendergametic = 0;
INT32 lastdraw = 0;
INT32 singletics = 0;
INT32 advancedemo = 0;

char *D_Home() {
  if (!usehome) return nullptr;
  if (M_CheckParm("-home") && M_IsNextParm()) return M_GetNextParm();
  return I_GetEnv("HOME");
}

void D_AddFile(const char *file) {
  size_t slot = 0;
  while (slot < MAX_STARTUPWADS && startupwadfiles[slot] != nullptr) slot++;
  // The list keeps a null entry after its last name.
  if (slot >= MAX_STARTUPWADS - 1) I_Error("Too many files to load; %s is one too many\n", file);

  char *copy = static_cast<char *>(std::malloc(std::strlen(file) + 1));
  if (copy == nullptr) I_Error("No more free memory to AddFile %s", file);
  std::strcpy(copy, file);
  startupwadfiles[slot] = copy;
}

void D_AdvanceDemo() { advancedemo = 1; }

namespace {

// The name of the first single-player level for the "map" command: its map
// lump name, cut to five characters and lower-cased.
void FirstLevelName(char name[6]) {
  std::strncpy(name, G_BuildMapName(spstage_start), 5);
  name[5] = '\0';
  for (char *c = name; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

}  // namespace

void D_StartTitle() {
  if (netgame) {
    // Only a co-operative game waits for the server to start it again.
    if (gametype != GT_COOP) return;
    G_SetGamestate(GS_WAITING);
    if (server) {
      char name[6];
      FirstLevelName(name);
      COM_BufAddText(va("map %s\n", name));
    }
    return;
  }

  SV_StopServer();

  modeattacking = 0;
  maptol = 0;
  gameaction = GA_NONE;
  playerdeadview = false;
  consoleplayer = displayplayer = 0;
  gametype = GT_COOP;
  paused = false;
  advancedemo = 0;

  F_StartTitleScreen();
  CON_ToggleOff();

  if (rendermode == render_opengl)
    HWR_SetPaletteColor(0);
  else if (rendermode != render_none)
    V_SetPaletteLump("PLAYPAL");
}

boolean I_InitNetwork() {
  if (M_CheckParm("-net")) I_Error("-net not supported, use -server and -connect\nsee docs for more\n");
  return false;
}
