// Stand-ins for the networking subsystem.
#include <cstdio>
#include <cstring>

#include "d_clisrv.h"
#include "d_netfil.h"
#include "i_system.h"
#include "md5.h"

void D_QuitNetGame() {}
void D_SaveBan() {}

// The digest check the file search relies on, until d_netfil.cpp lands.
INT32 checkfilemd5(const char *s, const UINT8 *matchmd5) {
  if (!matchmd5) return 1;
  FILE *f = std::fopen(s, "rb");
  if (!f) I_Error("Couldn't open %s for md5 check", s);
  UINT8 digest[MD5_DIGEST_SIZE];
  const bool read = md5_stream(f, digest) == 0;
  std::fclose(f);
  return (read && std::memcmp(digest, matchmd5, MD5_DIGEST_SIZE) == 0) ? 1 : 5;
}

#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"

boolean netgame = false;
boolean multiplayer = false;
boolean server = true;
INT32 serverplayer = 0;
INT32 adminplayer = -1;
boolean serverloading = false;
FILE *debugfile = nullptr;

void RegisterNetXCmd(netxcmd_t, netxcmd_handler_t) {}
void SendNetXCmd(netxcmd_t, const void *, size_t) {}

consvar_t cv_skin = {"skin", ""};
consvar_t cv_playercolor = {"color", ""};
consvar_t cv_pointlimit = {"pointlimit", "0"};

// No search of the user's and data directories yet: a file that does not
// open as given is not found.
INT32 findfile(char *, const UINT8 *, boolean) { return 0; }

static const char *namePart(const char *s) {
  const char *part = s;
  for (const char *p = s; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
  return part;
}

void nameonly(char *s) {
  const char *part = namePart(s);
  if (part != s) std::memmove(s, part, std::strlen(part) + 1);
}

size_t nameonlylength(const char *s) { return std::strlen(namePart(s)); }

boolean splitscreen = false;
consvar_t cv_usemouse = {"use_mouse", "On", 0, CV_OnOff, nullptr, 1};

#include "d_netcmd.h"
// The gravity variable's default pull.
fixed_t gravity = FRACUNIT / 2;

#include "cvar.h"
#include "d_netcmd.h"

// The team settings are registered with the server commands; until then
// they stand at their defaults (off).
consvar_t cv_autobalance = {"autobalance", "0", 0, nullptr, nullptr};
consvar_t cv_teamscramble = {"teamscramble", "0", 0, nullptr, nullptr};
consvar_t cv_allowteamchange = {"allowteamchange", "Yes", 0, nullptr, nullptr};
INT32 hidetime = 0;
INT32 D_NumPlayers() { return 1; }

#include "d_net.h"

// No network layer: no extra-data command fits.
size_t GetFreeXCmdSize() { return 0; }

consvar_t cv_startinglives = {"startinglives", "3", 0, nullptr, nullptr, 3};
consvar_t cv_runscripts = {"runscripts", "Yes", 0, nullptr, nullptr, 1};
boolean addedtogame = false;


// Tagging by touch stays off until the game's variables are registered.
consvar_t cv_touchtag = {"touchtag", "Off"};
