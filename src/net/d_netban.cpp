// The ban list's reasons and its file ban.txt, and the console commands
// that kick, ban and list players and nodes. The driver keeps the banned
// addresses and masks; here one reason is kept per ban, in the same order.
#include "d_netban.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "i_tcp.h"
#include "m_misc.h"

namespace {

std::vector<std::string> banreasons;
// Set once "clearbans" emptied the list: the file then has to be emptied
// too, or the cleared bans would come back at the next start.
bool banscleared = false;

// The longest line of ban.txt that is read; the rest of a longer line is
// skipped.
inline constexpr size_t BANLINE_MAX = 127;
// The longest reason text a kick or ban carries.
inline constexpr size_t KICKREASON_MAX = 29;

std::string BanFilePath() { return std::string(qvr2home) + "/ban.txt"; }

// Reads one line of at most BANLINE_MAX characters; false at the end of
// the file.
bool ReadBanLine(FILE *f, std::string &line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n')
    if (line.size() < BANLINE_MAX) line += static_cast<char>(c);
  return c != EOF || !line.empty();
}

const char *ReasonOf(size_t ban) {
  return ban < banreasons.size() && !banreasons[ban].empty() ? banreasons[ban].c_str() : "NA";
}

bool MayKick() {
  if (server || (adminplayer >= 0 && consoleplayer == adminplayer)) return true;
  CONS_Printf("Only the server or a remote admin can use this.\n");
  return false;
}

// The words from the third on, joined with single blanks into at most
// KICKREASON_MAX characters.
std::string JoinedReason() {
  std::string text;
  for (size_t i = 2; i < COM_Argc(); i++) {
    if (!text.empty()) text += ' ';
    text += COM_Argv(i);
  }
  if (text.size() > KICKREASON_MAX) text.resize(KICKREASON_MAX);
  return text;
}

void SendKick(INT32 player, UINT8 reason, const std::string &text) {
  std::vector<UINT8> buf = {static_cast<UINT8>(player), reason};
  if (!text.empty()) {
    buf[1] = reason == KICK_BANNED ? KICK_CUSTOMBAN : KICK_CUSTOMKICK;
    buf.insert(buf.end(), text.begin(), text.end());
    buf.push_back(0);
  }
  SendNetXCmd(XD_KICK, buf.data(), buf.size());
}

// The player a kick or ban names: -1 or the server's own player end the
// command without a word.
INT32 TargetPlayer() {
  const INT32 pn = nametonum(COM_Argv(1));
  return pn <= 0 ? -1 : pn;
}

void Command_Kick() {
  if (COM_Argc() < 2) {
    CONS_Printf("kick <playername/playernum> <reason>: kick a player\n");
    return;
  }
  if (!MayKick()) return;
  const INT32 pn = TargetPlayer();
  if (pn < 0) return;
  SendKick(pn, KICK_GOAWAY, JoinedReason());
}

void Command_Ban() {
  if (COM_Argc() < 2) {
    CONS_Printf("Ban <playername/playernum> <reason>: ban and kick a player\n");
    return;
  }
  if (!MayKick()) return;
  const INT32 pn = TargetPlayer();
  if (pn < 0) return;
  // A remote admin's machine knows neither the player's address nor the
  // server's ban list: the server bans the player as it runs the kick.
  if (!server) {
    SendKick(pn, KICK_BANNED, JoinedReason());
    return;
  }
  if (I_Ban && !I_Ban(playernode[pn])) {
    CONS_Alert(CONS_WARNING, "Too many bans! Geez, that's a lot of people you're excluding...\n");
    SendKick(pn, KICK_GOAWAY, "");
    return;
  }
  Ban_Add(COM_Argc() > 2 ? COM_Argv(2) : "");
  SendKick(pn, KICK_BANNED, JoinedReason());
}

void ClearBans() {
  if (!I_ClearBans) return;
  I_ClearBans();
  banreasons.clear();
}

void Command_ClearBans() {
  ClearBans();
  if (I_ClearBans) banscleared = true;
}

void Command_ShowBanList() {
  if (!I_GetBanAddress) return;
  CONS_Printf("Ban List:\n");
  size_t i = 0;
  for (const char *address; (address = I_GetBanAddress(i)) != nullptr; i++) {
    const std::string where = address;
    const char *mask = I_GetBanMask ? I_GetBanMask(i) : nullptr;
    if (mask)
      CONS_Printf("%s: %s/%s ", std::to_string(i + 1).c_str(), where.c_str(), mask);
    else
      CONS_Printf("%s: %s ", std::to_string(i + 1).c_str(), where.c_str());
    if (i < banreasons.size())
      CONS_Printf("(%s)\n", ReasonOf(i));
    else
      CONS_Printf("\n");
  }
  if (!i) CONS_Printf("(empty)\n");
}

void Command_ReloadBans() { Ban_Load_File(true); }

void Command_Nodes() {
  INT32 width = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) {
      const INT32 len = static_cast<INT32>(std::strlen(player_names[i]));
      if (len > width) width = len;
    }
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    CONS_Printf("%.2u: %*s", static_cast<unsigned>(i), width, player_names[i]);
    CONS_Printf(" - %.2d", playernode[i]);
    if (I_GetNodeAddress)
      if (const char *address = I_GetNodeAddress(playernode[i])) CONS_Printf(" - %s", address);
    if (i == adminplayer) CONS_Printf(" (verified admin)");
    if (players[i].spectator) CONS_Printf(" (spectator)");
    CONS_Printf("\n");
  }
}

void Command_GetPlayerNum() {
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    if (i == serverplayer)
      CONS_Printf("num:%2d  node:%2d  %s\n", i, playernode[i], player_names[i]);
    else
      CONS_Printf("\x82num:%2d  node:%2d  %s\n", i, playernode[i], player_names[i]);
  }
}

}  // namespace

void Ban_Add(const char *reason) { banreasons.emplace_back(reason && *reason ? reason : "NA"); }

void D_SaveBan() {
  if ((banreasons.empty() && !banscleared) || !I_GetBanAddress) return;
  // Written whole into a temporary file that then takes the list's place,
  // so an interrupted write never leaves half a list.
  const std::string path = BanFilePath(), temporary = path + ".tmp";
  FILE *f = std::fopen(temporary.c_str(), "w");
  if (!f) {
    CONS_Alert(CONS_WARNING, "Could not save ban list into ban.txt\n");
    return;
  }
  const char *address;
  for (size_t i = 0; (address = I_GetBanAddress(i)) != nullptr; i++) {
    const std::string where = address;
    const char *mask = I_GetBanMask ? I_GetBanMask(i) : nullptr;
    std::fprintf(f, "%s %s %s\n", where.c_str(), mask ? mask : "0", ReasonOf(i));
  }
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    CONS_Alert(CONS_WARNING, "Could not save ban list into ban.txt\n");
  }
}

void Ban_Load_File(boolean verbose) {
  FILE *f = std::fopen(BanFilePath().c_str(), "r");
  if (!f) {
    if (verbose) CONS_Alert(CONS_WARNING, "Could not open ban.txt for ban list\n");
    return;
  }
  if (I_ClearBans) {
    ClearBans();
    std::string line;
    while (ReadBanLine(f, line)) {
      const char *const blanks = " \t\r\n";
      const size_t a0 = line.find_first_not_of(blanks);
      if (a0 == std::string::npos) continue;
      const size_t a1 = line.find_first_of(blanks, a0);
      const std::string address = line.substr(a0, a1 - a0);
      std::string mask, reason;
      const size_t m0 = a1 == std::string::npos ? a1 : line.find_first_not_of(blanks, a1);
      if (m0 != std::string::npos) {
        const size_t m1 = line.find_first_of(blanks, m0);
        mask = line.substr(m0, m1 - m0);
        if (m1 != std::string::npos && m1 + 1 < line.size()) reason = line.substr(m1 + 1);
      }
      reason = reason.substr(0, reason.find_first_of("\r\n"));
      if (!I_SetBanAddress || !I_SetBanAddress(address.c_str(), mask.empty() ? nullptr : mask.c_str())) continue;
      Ban_Add(reason.c_str());
    }
  }
  std::fclose(f);
}

INT32 nametonum(const char *name) {
  if (!std::strcmp(name, "0")) return 0;
  const INT32 n = static_cast<INT8>(std::atoi(name));
  if (n > 0 && n < MAXPLAYERS) return playeringame[n] ? n : -1;
  if (n != 0) return -1;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !strcasecmp(player_names[i], name)) return i;
  CONS_Printf("There is no player named \"%s\"\n", name);
  return -1;
}

void Command_Ping_f() {
  for (INT32 i = 1; i < MAXPLAYERS; i++)
    if (playeringame[i])
      CONS_Printf("%.2d : %s\n %d ms\n", i, player_names[i], static_cast<INT32>(playerpingtable[i]));
}

void D_RegisterBanCommands() {
  COM_AddCommand("kick", Command_Kick);
  COM_AddCommand("ban", Command_Ban);
  COM_AddCommand("clearbans", Command_ClearBans);
  COM_AddCommand("showbanlist", Command_ShowBanList);
  COM_AddCommand("reloadbans", Command_ReloadBans);
  COM_AddCommand("nodes", Command_Nodes);
  COM_AddCommand("getplayernum", Command_GetPlayerNum);
}
