// The start-up sequence: data and user directories, the lump files and
// their verification, every subsystem's set-up in its fixed order, and the
// choice of the first screen.
#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <strings.h>
#include <unistd.h>

#include "am_map.h"
#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "f_finale.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "g_metal.h"
#include "g_saveslot.h"
#include "hu_stuff.h"
#include "i_cdaudio.h"
#include "i_sound.h"
#include "i_system.h"
#include "i_video.h"
#include "info.h"
#include "kdf_main.h"
#include "m_argv.h"
#include "m_cheat.h"
#include "m_cond.h"
#include "m_config.h"
#include "m_fileio.h"
#include "m_menu.h"
#include "m_misc.h"
#include "mserv.h"
#include "p_setup.h"
#include "qvr2_datadigests.h"
#include "r_main.h"
#include "s_sound.h"
#include "screen.h"
#include "st_stuff.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

inline constexpr UINT16 NUM_MAIN_WADS = 5;
inline constexpr INT32 MAX_WARP_MAP = 1035;
inline constexpr size_t PASSWORD_LENGTH = 24;
inline constexpr size_t DEMONAME_SIZE = 128;

// The data directory: where I_LocateWad found the main file, else the
// working directory.
void FindDataDirectory() {
  if (const char *found = I_LocateWad(); found != nullptr) {
    std::strncpy(qvr2path, found, sizeof qvr2path - 1);
    qvr2path[sizeof qvr2path - 1] = '\0';
  } else if (getcwd(qvr2path, sizeof qvr2path) == nullptr) {
    std::strcpy(qvr2path, ".");
  }
}

std::string InDataDir(const char *name) { return std::string(qvr2path) + "/" + name; }

// Copies the text into a fixed buffer; false when it does not fit.
template <size_t N>
bool CopyPath(char (&dest)[N], const std::string &text) {
  if (text.size() >= N) return false;
  std::memcpy(dest, text.c_str(), text.size() + 1);
  return true;
}

// The main file, then the four data files; music.dta when it holds music only.
void RegisterMainFiles() {
  const std::string qvrpath = InDataDir("qvr2.qvr");
  const std::string wadpath = InDataDir("qvr2.wad");
  // Only a first guess, replaced once the user's directory is known.
  CopyPath(configfile, InDataDir("config.cfg"));

  if (FIL_ReadFileOK(wadpath.c_str()))
    D_AddFile(wadpath.c_str());
  else if (FIL_ReadFileOK(qvrpath.c_str()))
    D_AddFile(qvrpath.c_str());
  else
    I_Error("QVR2.QVR/QVR2.WAD not found! Expected in %s, ss files: %s and %s\n", qvr2path, qvrpath.c_str(),
            wadpath.c_str());

  for (const char *name : {"zones.dta", "player.dta", "rings.dta", "patch.dta"}) D_AddFile(InDataDir(name).c_str());

  const std::string music = InDataDir("music.dta");
  switch (W_VerifyNMUSlumps(music.c_str())) {
    case 1:
      D_AddFile(music.c_str());
      break;
    case 0:
      I_Error("File %s has been modified with non-music lumps", "music.dta");
    default:  // unreadable: the game goes on without music
      break;
  }
}

// The user's directory and the paths kept in it; the directory itself is
// created here when it does not exist yet.
void SetUpUserDirectory() {
  const char *home = D_Home();
  if (home == nullptr) I_Error("Please set $HOME to your home directory\n");

  // A cut-off path would put the user's files somewhere else entirely.
  const std::string userdir = std::string(home) + "/qvr2";
  if (!CopyPath(qvr2home, userdir) || !CopyPath(downloaddir, userdir + "/DOWNLOAD") ||
      !CopyPath(configfile, userdir + (dedicated ? "/dconfig.cfg" : "/config.cfg")))
    I_Error("The home directory's path is too long: %s\n", home);
  strcatbf(savegamename, qvr2home, "/");
  // -home may name a directory that does not exist yet: make it, with
  // its parents, as the user expects.
  std::error_code ignored;
  std::filesystem::create_directories(home, ignored);
  I_mkdir(qvr2home, 0700);
}

// Fills the buffer from the operating system's random source.
bool ReadSystemRandom(UINT8 *buffer, size_t length) {
  size_t filled = 0;
  while (filled < length) {
    const ssize_t got = getrandom(buffer + filled, length - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled == length) return true;

  FILE *urandom = std::fopen("/dev/urandom", "rb");
  if (urandom == nullptr) return false;
  const bool read = std::fread(buffer, 1, length, urandom) == length;
  std::fclose(urandom);
  return read;
}

// The remote administrator's password: -password's argument, else a
// random text nobody knows, drawn from the system's random source so that
// it cannot be rebuilt from the start time.
void SetAdminPassword() {
  if (M_CheckParm("-password") && M_IsNextParm()) {
    D_SetPassword(M_GetNextParm());
    return;
  }
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  UINT8 noise[PASSWORD_LENGTH];
  if (!ReadSystemRandom(noise, sizeof noise)) I_Error("Could not read the system's random source\n");
  char password[PASSWORD_LENGTH + 1];
  for (size_t i = 0; i < PASSWORD_LENGTH; i++) password[i] = alphabet[noise[i] % 64];
  password[PASSWORD_LENGTH] = '\0';
  D_SetPassword(password);
}

// -file's add-ons (not when joining a server, which sends its own list).
void RegisterAddOns() {
  if (M_CheckParm("-connect") || !M_CheckParm("-file")) return;
  while (M_IsNextParm()) {
    const char *name = M_GetNextParm();
    D_AddFile(name);
    if (W_VerifyNMUSlumps(name) == 0) G_SetGameModified(true);
  }
}

// The map number of -warp's argument: a "MAPxx" code, else a decimal number.
INT32 WarpMapNumber(const char *arg) {
  if (std::strncmp(arg, "MAP", 3) == 0) return M_MapNumber(arg[3], arg[3] != '\0' ? arg[4] : '\0');
  return std::atoi(arg);
}

struct StartMap {
  INT32 map = 1;
  bool autostart = false;
};

StartMap ReadWarp() {
  StartMap start;
  if (!(M_CheckParm("-warp") && M_IsNextParm())) return start;
  start.map = WarpMapNumber(M_GetNextParm());
  if (start.map < 1 || start.map > MAX_WARP_MAP) I_Error("Cannot warp to map %d (out of range)\n", start.map);
  start.autostart = true;
  if (!M_CheckParm("-server")) G_SetGameModified(true);
  return start;
}

void LoadAndVerifyFiles() {
  CONS_Printf("W_InitMultipleFiles(): Adding IWAD and main PWADs.\n");
  if (!W_InitMultipleFiles(startupwadfiles))
    I_Error("A WAD file was not found or not valid.\nCheck the log to see which ones.\n");
  for (char *&name : startupwadfiles) {
    std::free(name);
    name = nullptr;
  }
  static_assert(NUM_MAINDATAFILES == NUM_MAIN_WADS);
  for (UINT16 i = 0; i < NUM_MAIN_WADS; i++) W_VerifyFileMD5(i, MAINDATAFILE_MD5[i]);
  mainwads = NUM_MAIN_WADS;
  KDF_LoadBaseGameUnlocks();
}

void RegisterCommandsAndVariables() {
  D_RegisterServerCommands();
  D_RegisterClientCommands();
  R_RegisterEngineStuff();
  S_RegisterSoundStuff();
  I_RegisterSysCommands();
}

void StartSound() {
  CONS_Printf("S_Init(): Setting up sound.\n");
  if (M_CheckParm("-nosound")) nosound = 1;
  if (M_CheckParm("-nomusic")) {
    nodigimusic = nomidimusic = 1;
  } else {
    if (M_CheckParm("-nomidimusic")) nomidimusic = 1;
    if (M_CheckParm("-nodigmusic")) nodigimusic = 1;
  }
  I_StartupSound();
  I_InitMusic();
  S_Init(cv_soundvolume.value, cv_digmusicvolume.value, cv_midimusicvolume.value);
}

void ReadRoom() {
  if (!M_CheckParm("-room")) return;
  if (!M_IsNextParm())
    I_Error("usage: -room <room_id>\nCheck the Master Server's webpage for room ID numbers.\n");
  const char *text = M_GetNextParm();
  if (!MS_ParseRoom(text, &ms_RoomId))
    I_Error("usage: -room <room_id>\nThe room must be a number from 1 to 2147483647, not \"%s\".\n", text);
  // The configuration names the master server: it runs before the check.
  COM_BufExecute();
  GetMODVersion_Console();
}

// -playdemo / -timedemo: true when a replay was started.
bool StartReplay() {
  const bool play = M_CheckParm("-playdemo") && M_IsNextParm();
  if (!play && !(M_CheckParm("-timedemo") && M_IsNextParm())) return false;

  // The name may have been split into several words; one blank joins them.
  std::string name = M_GetNextParm();
  while (M_IsNextParm()) {
    name += ' ';
    name += M_GetNextParm();
  }
  char demoname[DEMONAME_SIZE + 4];
  std::snprintf(demoname, DEMONAME_SIZE, "%s", name.c_str());
  FIL_DefaultExtension(demoname, ".lmp");
  CONS_Printf("Playing demo %s.\n", demoname);

  if (play) {
    singledemo = true;
    G_DeferedPlayDemo(demoname);
  } else {
    G_TimeDemo(demoname);
  }
  G_SetGamestate(GS_NONE);
  wipegamestate = GS_NONE;
  return true;
}

// -gametype's argument: a name of the game-type list (any case) or a
// number 0..7; anything else changes nothing.
void ReadGameType() {
  if (!(M_CheckParm("-gametype") && M_IsNextParm())) return;
  const char *arg = M_GetNextParm();
  INT32 newtype = -1;
  for (const CV_PossibleValue_t *row = gametype_cons_t; row->strvalue != nullptr; row++) {
    if (strcasecmp(arg, row->strvalue) == 0) {
      newtype = row->value;
      break;
    }
  }
  if (newtype < 0) {
    const INT32 number = std::atoi(arg);
    if (number >= 0 && number <= GT_CTF) newtype = number;
  }
  if (newtype < 0 || newtype == gametype) return;
  const INT16 oldtype = gametype;
  gametype = static_cast<INT16>(newtype);
  D_GameTypeChanged(oldtype);
}

// The game branch: a net game, a warp or a connection.
void StartGame(const StartMap &start, bool plus_commands_queued) {
  gameaction = GA_NONE;
  CV_ClearChangedFlags();
  // Queued once: start-up already queued them when it did not start a game.
  if (!plus_commands_queued) M_PushSpecialParameters();
  ReadGameType();

  if (!server || M_CheckParm("+map") || M_CheckParm("+connect") || M_CheckParm("-connect")) return;
  const char *mapname = G_BuildMapName(start.map);
  if (W_CheckNumForName(mapname) == LUMPERROR) I_Error("Could not warp to %s (map not found)\n", mapname);
  if (!dedicated && M_MapLocked(start.map)) I_Error("You need to unlock this level before you can warp to it!\n");
  D_MapChange(start.map, gametype, ultimatemode, true, 0, false, false);
}

void ChooseFirstScreen(const StartMap &start, bool plus_commands_queued) {
  if (M_CheckParm("-ultimatemode")) {
    ultimatemode = true;
  } else if (!start.autostart && !netgame && !M_CheckParm("+connect") && !M_CheckParm("-connect")) {
    if (M_CheckParm("-skipintro")) {
      CON_ToggleOff();
      CON_ClearHUD();
      F_StartTitleScreen();
    } else {
      F_StartIntro();
    }
    return;
  }
  StartGame(start, plus_commands_queued);
}

void StartDedicatedLevel() {
  if (!(dedicated && server)) return;
  levelstarttic = gametic;
  G_SetGamestate(GS_LEVEL);
  if (!P_SetupLevel(false)) I_Quit();
}

}  // namespace

void D_QVR2Main() {
  if (setvbuf(stderr, nullptr, _IOFBF, 1000) != 0) I_OutputMsg("setvbuf didnt work\n");

  M_FindResponseFile();
  G_LoadGameSettings();
  KDF_Check();

  FindDataDirectory();
  RegisterMainFiles();

  setvbuf(stdout, nullptr, _IONBF, 0);

  devparm = M_CheckParm("-debug");
  dedicated = M_CheckParm("-dedicated") ? 1 : 0;
  if (devparm) CONS_Printf("Development mode ON.\n");

  std::snprintf(savegamename, sizeof savegamename, "qvr2sav%%u.ssg");
  SetUpUserDirectory();

  // Other modules still draw from the standard generator.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  SetAdminPassword();

  RegisterAddOns();
  if (M_CheckParm("-server") || dedicated) server = netgame = true;
  StartMap start = ReadWarp();

  CONS_Printf("Z_Init(): Init zone memory allocation daemon. \n");
  Z_Init();
  P_PatchInfoTables();
  CONS_Printf("I_StartupTimer()...\n");
  I_StartupTimer();
  P_BackupTables();
  M_SetupDefaultConditionSets();

  LoadAndVerifyFiles();

  cht_Init();
  CONS_Printf("I_StartupGraphics()...\n");
  I_StartupGraphics();
  SCR_Startup();
  CONS_Printf("HU_Init(): Setting up heads up display.\n");
  HU_Init();
  COM_Init();
  CON_Init();
  // The start-up files were read before the command buffer existed.
  KDF_RunStartupCommands();

  RegisterCommandsAndVariables();
  M_FirstLoadConfig();
  G_LoadGameData();

  // Without a display (a dedicated server) there are no modes to list.
  if (rendermode != render_none) VID_PrepareModeList();
  SCR_CheckDefaultMode();
  wipegamestate = gamestate;

  P_InitMapHeaders();
  savedata.lives = 0;

  if (M_CheckParm("-usecd") && !dedicated) I_InitCD();
  if (M_CheckParm("-noupload")) COM_BufAddText("downloading 0\n");

  CONS_Printf("M_Init(): Init miscellaneous info.\n");
  M_Init();
  CONS_Printf("R_Init(): Init QVR2 refresh daemon.\n");
  R_Init();
  StartSound();
  CONS_Printf("ST_Init(): Init status bar.\n");
  ST_Init();

  ReadRoom();

  CONS_Printf("D_CheckNetGame(): Checking network game status.\n");
  if (D_CheckNetGame()) start.autostart = true;

  if (M_CheckParm("-metal")) {
    G_RecordMetal();
    start.autostart = true;
  } else if (M_CheckParm("-record") && M_IsNextParm()) {
    G_RecordDemo(M_GetNextParm());
    start.autostart = true;
  }

  if (dedicated)
    COM_ImmedExecute(va("exec \"%s/adedserv.cfg\"\n", qvr2home));
  else
    COM_ImmedExecute(va("exec \"%s/autoexec.cfg\" -noerror\n", qvr2home));

  const bool plus_commands_queued = !start.autostart;
  if (plus_commands_queued) M_PushSpecialParameters();

  if (StartReplay()) return;

  ChooseFirstScreen(start, plus_commands_queued);
  StartDedicatedLevel();
}
