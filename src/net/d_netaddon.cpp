// Add-on files and KDF text added while the game runs, kept the same on
// every machine of a net game: the server names the file and its MD5
// digest, and each machine loads its own identical copy or leaves. Also
// the message of the day and the commands that tell what is loaded.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netcmd_internal.h"
#include "d_netfil.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "i_system.h"
#include "kdf_maincfg.h"
#include "m_misc.h"
#include "md5.h"
#include "p_setup.h"
#include "w_wad.h"

char motd[254] = "";

namespace {

constexpr size_t ADDFILE_NAME = 240;
constexpr size_t RUNKDF_NAME = 255;
constexpr size_t MOTD_TEXT = 253;
constexpr size_t DIGEST = 16;
constexpr INT32 DBG_MD5 = 0x400;

const char *const ONLY_SERVER_OR_ADMIN = "Only the server or a remote admin can use this.\n";

// Text a console command may carry on: printable, and no ';' that would
// start another command.
bool PrintableText(const std::string &text) {
  for (unsigned char c : text)
    if (!std::isprint(c) || c == ';') return false;
  return true;
}

// A file name from another machine names a file in a search directory,
// nothing else: no directory part, no "..", no drive, no control bytes.
bool SafeFileName(const std::string &name) {
  if (name.empty() || name.size() > FILENEEDED_NAME || !PrintableText(name)) return false;
  if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos) return false;
  return true;
}

bool EndsWithKdf(const std::string &name) {
  return name.size() > 4 && !strcasecmp(name.c_str() + name.size() - 4, ".kdf");
}

// A KDF file names ".kdf" at its end; anything else with ".kdf" in it
// would be loaded as another kind of file.
bool NamesKdfFile(const std::string &name) { return std::strstr(name.c_str(), ".kdf") != nullptr; }

// Reads a name ended by NUL within maxlen + 1 bytes; false when the area
// or the room ends first.
bool ReadName(ByteReader &r, size_t maxlen, std::string &name) {
  name.clear();
  for (;;) {
    const UINT8 c = r.u8();
    if (!r.ok()) return false;
    if (c == 0) return true;
    if (name.size() == maxlen) return false;
    name.push_back(static_cast<char>(c));
  }
}

// The MD5 digest of a file; false when it cannot be read.
bool FileDigest(const char *path, UINT8 *digest) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  CONS_Debug(DBG_MD5, "Making MD5 for %s\n", path);
  const tic_t start = I_GetTime();
  const bool read = md5_stream(f, digest) == 0;
  std::fclose(f);
  CONS_Debug(DBG_MD5, "MD5 calc for %s took %f second\n", path, static_cast<double>(I_GetTime() - start) / TICRATE);
  return read;
}

std::string WithDigest(const std::string &name, const UINT8 *digest) {
  std::string payload = name;
  payload.push_back('\0');
  payload.append(reinterpret_cast<const char *>(digest), DIGEST);
  return payload;
}

// Leaves the game after the console line, with the box.
void LeaveForFile(const std::string &line, const std::string &box) {
  CONS_Printf("%s", line.c_str());
  CL_LeaveWithMessage(box.c_str());
}

// The server's add: the file must be in its own search path with the
// digest, so that it loads it itself as every client will, and it must fit
// the file list every joiner is sent.
void ServerAddFile(const std::string &name, const UINT8 *digest) {
  char path[FILENEEDED_PATH];
  std::snprintf(path, sizeof path, "%s", name.c_str());
  if (findfile(path, digest, true) != 1) {
    CONS_Printf("File %s not found.\n", name.c_str());
    return;
  }
  if (numwadfiles >= MAX_WADFILES || !fitsInFileList(path)) {
    CONS_Alert(CONS_ERROR, "Maximum wad files reached\n");
    return;
  }
  const std::string payload = WithDigest(name, digest);
  SendNetXCmd(XD_ADDFILE, payload.data(), payload.size());
}

// The server's answer to an admin whose file it cannot add.
void TellAdmin(INT32 admin, const std::string &text) {
  CONS_Printf("%s", text.c_str());
  // One quoted argument: nothing in it ends the argument.
  std::string said;
  for (char c : text)
    if (c != '"' && c != '\n') said += c;
  COM_BufAddText(va("sayto %d \"%s\"\n", static_cast<int>(admin), said.c_str()));
}

// Reads a name and its digest; a short payload is malformed.
bool ReadNameAndDigest(UINT8 **p, const UINT8 *end, size_t maxlen, std::string &name, UINT8 *digest) {
  ByteReader r(*p, end);
  const bool named = ReadName(r, maxlen, name);
  if (named) r.bytes(digest, DIGEST);
  if (!named || !r.ok()) {
    *p = const_cast<UINT8 *>(end);
    return false;
  }
  XCmdDone(p, r);
  return true;
}

}  // namespace

// ---- "addfile" ----

void Command_Addfile() {
  if (COM_Argc() != 2) {
    CONS_Printf("addfile <wadfile.wad>: load wad file\n");
    return;
  }
  const char *given = COM_Argv(1);
  if (!PrintableText(given)) return;

  const INT32 musiconly = W_VerifyNMUSlumps(given);
  if (musiconly < 0) {
    CONS_Printf("File %s not found.\n", given);
    return;
  }
  if (musiconly == 0) {
    if (netgame && !D_IsServerOrAdmin()) {
      CONS_Printf("%s", ONLY_SERVER_OR_ADMIN);
      return;
    }
    G_SetGameModified(multiplayer);
  }
  if ((netgame || multiplayer) && musiconly == 0) {
    std::string name = given;
    name = name.substr(name.find_last_of("/\\:") == std::string::npos ? 0 : name.find_last_of("/\\:") + 1);
    if (name.size() > ADDFILE_NAME) name.resize(ADDFILE_NAME);
    if (!SafeFileName(name)) {
      CONS_Printf("The name %s is too long to be sent.\n", name.c_str());
      return;
    }
    // The digest of the file this host would load: the path as given, or
    // the name found in the search directories.
    char path[FILENEEDED_PATH];
    std::snprintf(path, sizeof path, "%s", given);
    struct stat st;
    if (stat(path, &st) != 0) {
      std::snprintf(path, sizeof path, "%s", name.c_str());
      if (findfile(path, nullptr, true) != 1) path[0] = '\0';
    }
    UINT8 digest[DIGEST];
    if (!path[0] || !FileDigest(path, digest)) {
      CONS_Printf("File %s not found.\n", given);
      return;
    }
    if (server) {
      ServerAddFile(name, digest);
    } else {
      const std::string payload = WithDigest(name, digest);
      SendNetXCmd(XD_REQUESTADDFILE, payload.data(), payload.size());
    }
    return;
  }
  P_AddWadFile(given, nullptr);
}

void Got_Addfilecmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  std::string name;
  UINT8 digest[DIGEST];
  if (!ReadNameAndDigest(p, end, ADDFILE_NAME, name, digest)) {
    D_MalformedCommand("Addfile command from %s is cut short\n", playernum);
    return;
  }
  if (playernum != serverplayer || !SafeFileName(name)) {
    D_IllegalCommand("Illegal addfile command received from %s\n", playernum);
    return;
  }
  char path[FILENEEDED_PATH];
  std::snprintf(path, sizeof path, "%s", name.c_str());
  const INT32 found = findfile(path, digest, true);
  if (found == 1) {
    if (P_AddWadFile(path, nullptr)) {
      G_SetGameModified(true);
      return;
    }
    if (server) return;  // reported by the loader; the server plays on
  }
  if (server) {
    CONS_Alert(CONS_ERROR, "The server could not load %s\n", name.c_str());
    return;
  }
  const char *n = name.c_str();
  if (found == 0)
    LeaveForFile(va("The server tried to add %s,\nbut you don't have this file.\nYou need to find it in order\nto play "
                    "on this server.",
                    n),
                 va("The server added a file \n(%s)\nthat you do not have.\n\nPress ESC\n", n));
  else if (found == 5)
    LeaveForFile(va("Checksum mismatch while loading %s.\nMake sure you have the copy of\nthis file that the server "
                    "has.\n",
                    n),
                 va("Checksum mismatch while loading \n%s.\nThe server seems to have a\ndifferent version of this "
                    "file.\n\nPress ESC\n",
                    n));
  else
    LeaveForFile(va("Unknown error finding wad file (%s) the server added.\n", n),
                 va("Unknown error trying to load a file\nthat the server added \n(%s).\n\nPress ESC\n", n));
}

void Got_RequestAddfilecmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  std::string name;
  UINT8 digest[DIGEST];
  if (!ReadNameAndDigest(p, end, ADDFILE_NAME, name, digest)) {
    D_MalformedCommand("Addfile request from %s is cut short\n", playernum);
    return;
  }
  if (!server) return;
  if (!D_FromServerOrAdmin(playernum) || !SafeFileName(name)) {
    D_IllegalCommand("Illegal addfile command received from %s\n", playernum);
    return;
  }
  char path[FILENEEDED_PATH];
  std::snprintf(path, sizeof path, "%s", name.c_str());
  const INT32 found = findfile(path, digest, true);
  if (found == 1) {
    ServerAddFile(name, digest);
    return;
  }
  const char *n = name.c_str();
  TellAdmin(playernum, found == 0   ? va("The server doesn't have %s\n", n)
                       : found == 5 ? va("Checksum mismatch on %s\n", n)
                                    : va("Unknown error finding wad file (%s)\n", n));
}

// ---- "runkdf" ----

void Command_RunKDF() {
  if (COM_Argc() != 2) {
    CONS_Printf("runkdf <kdffile.kdf> or <lumpname>: run a kdf\n");
    return;
  }
  if (netgame && !D_IsServerOrAdmin()) {
    CONS_Printf("%s", ONLY_SERVER_OR_ADMIN);
    return;
  }
  const char *given = COM_Argv(1);
  if (!netgame && !multiplayer) {
    if (P_RunKDF(given))
      G_SetGameModified(multiplayer);
    else
      CONS_Printf("Could not find KDF.\n");
    return;
  }
  std::string name = given;
  nameonly(name.data());
  name.resize(std::strlen(name.c_str()));
  if (name.size() > RUNKDF_NAME) name.resize(RUNKDF_NAME);
  if (!SafeFileName(name) || (NamesKdfFile(name) && !EndsWithKdf(name))) {
    CONS_Printf("The name %s cannot be sent.\n", name.c_str());
    return;
  }
  std::string payload = name;
  payload.push_back('\0');
  if (EndsWithKdf(name)) {
    // Every machine loads its own copy: the digest says which.
    char path[FILENEEDED_PATH];
    std::snprintf(path, sizeof path, "%s", name.c_str());
    UINT8 digest[DIGEST];
    if (findfile(path, nullptr, true) != 1 || !FileDigest(path, digest)) {
      CONS_Printf("File %s not found.\n", name.c_str());
      return;
    }
    payload.append(reinterpret_cast<const char *>(digest), DIGEST);
  }
  SendNetXCmd(XD_RUNKDF, payload.data(), payload.size());
}

void Got_RunKDFcmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  std::string name;
  UINT8 digest[DIGEST] = {};
  const bool named = ReadName(r, RUNKDF_NAME, name);
  const bool isfile = named && EndsWithKdf(name);
  if (isfile) r.bytes(digest, DIGEST);
  if (!named || !r.ok()) {
    *p = const_cast<UINT8 *>(end);
    D_MalformedCommand("Runkdf command from %s is cut short\n", playernum);
    return;
  }
  XCmdDone(p, r);
  if (!D_FromServerOrAdmin(playernum) || !SafeFileName(name) || (NamesKdfFile(name) && !isfile)) {
    D_IllegalCommand("Illegal runkdf command received from %s\n", playernum);
    return;
  }
  if (!isfile) {
    if (P_RunKDF(name.c_str())) G_SetGameModified(true);
    return;
  }
  char path[FILENEEDED_PATH];
  std::snprintf(path, sizeof path, "%s", name.c_str());
  const INT32 found = findfile(path, digest, true);
  if (found == 1) {
    if (P_RunKDF(path)) G_SetGameModified(true);
    return;
  }
  // The server plays on whatever an admin asked for.
  if (server) {
    CONS_Alert(CONS_WARNING, "The server does not have %s\n", name.c_str());
    return;
  }
  const char *n = name.c_str();
  if (found == 0)
    LeaveForFile(va("The server tried to add %s,\nbut you don't have this file.\nYou need to find it in order\nto play "
                    "on this server.\n",
                    n),
                 va("The server added a file\n(%s)\nthat you do not have.\n\nPress ESC\n", n));
  else
    LeaveForFile(va("Unknown error finding kdf file (%s) the server added.\n", n),
                 va("Unknown error trying to load a file\nthat the server added\n(%s).\n\nPress ESC\n", n));
}

// ---- The message of the day ----

void Command_MotD_f() {
  if (COM_Argc() < 2) {
    CONS_Printf("motd <message>: Set a message that clients see upon join.\n");
    return;
  }
  if (netgame && !D_IsServerOrAdmin()) {
    CONS_Printf("%s", ONLY_SERVER_OR_ADMIN);
    return;
  }
  std::string text;
  for (size_t i = 1; i < COM_Argc(); i++) {
    if (i > 1) text += ' ';
    text += COM_Argv(i);
  }
  if (text.size() > MOTD_TEXT) text.resize(MOTD_TEXT);
  if (!PrintableText(text)) return;
  if (!netgame || server) {
    std::snprintf(motd, sizeof motd, "%s", text.c_str());
    CONS_Printf("Message of the day set.\n");
    return;
  }
  SendNetXCmd(XD_MOTD, text.c_str(), text.size() + 1);
}

void Got_MotD_f(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  std::string text;
  if (!ReadName(r, MOTD_TEXT, text)) {
    *p = const_cast<UINT8 *>(end);
    D_MalformedCommand("Message of the day from %s is cut short\n", playernum);
    return;
  }
  XCmdDone(p, r);
  if (!D_FromServerOrAdmin(playernum) || !PrintableText(text)) {
    D_IllegalCommand("Illegal motd change received from %s\n", playernum);
    return;
  }
  std::snprintf(motd, sizeof motd, "%s", text.c_str());
  CONS_Printf("Message of the day set.\n");
}

// ---- What is loaded ----

void Command_ListWADS_f() {
  CONS_Printf("There are %d wads loaded:\n", numwadfiles);
  for (INT32 i = numwadfiles - 1; i > 0; i--) {
    std::string name = wadfiles[i]->filename;
    nameonly(name.data());
    CONS_Printf(i < mainwads ? "*  %.2d: %s\n" : "   %.2d: %s\n", static_cast<int>(i), name.c_str());
  }
  if (numwadfiles) CONS_Printf("  IWAD: %s\n", wadfiles[0]->filename);
}

void Command_ModDetails_f() { CONS_Printf("Mod ID: %d\nMod Version: %d\nCode Base:%d\n", 12, 13, 210); }

void Command_Isgamemodified_f() {
  if (savemoddata)
    CONS_Printf("modifiedgame is true, but you can save emblem and time data in this mod.\n");
  else if (modifiedgame)
    CONS_Printf("modifiedgame is true, secrets will not be unlocked\n");
  else
    CONS_Printf("modifiedgame is false, you can unlock secrets\n");
}
