// Chat: "say", "sayto", "sayteam" and "csay", the typed chat line with its
// ring of queued characters, and the receiver of XD_SAY that prints a
// message on every host that may see it.
#include "hu_chat.h"

#include <cstring>
#include <string>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netban.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_input.h"
#include "hu_cecho.h"
#include "hu_stuff.h"
#include "m_menu.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"

boolean chat_on = false;
boolean teamtalk = false;
char w_chat[HU_MAXCHATLINE + 1];
INT32 hu_tick = 0;

namespace {

constexpr INT32 KEY_BACKSPACE = 8;
constexpr INT32 KEY_ENTER = 13;
constexpr INT32 KEY_ESCAPE = 27;
constexpr INT32 KEY_LSHIFT = 182;
constexpr INT32 KEY_RSHIFT = 183;

// Typed characters waiting for Enter: empty when head == tail, full when
// head + 1 == tail (both modulo 256).
char chatchars[256];
UINT8 head = 0, tail = 0;
boolean shiftheld = false;

boolean IsServerOrAdmin(INT32 playernum) {
  return playernum == serverplayer || (adminplayer != -1 && playernum == adminplayer);
}

// This host may speak: chat is not muted, or it is the server or the admin.
boolean MaySpeak() {
  if (cv_mute.value && !(server || adminplayer == consoleplayer)) {
    CONS_Alert(CONS_NOTICE, "The chat is muted. You can't say anything at the moment.\n");
    return false;
  }
  return true;
}

void SendSay(UINT8 target, UINT8 flags, const char *text) {
  UINT8 buf[2 + HU_MAXMSGLEN + 1];
  buf[0] = target;
  buf[1] = flags;
  const size_t len = strnlen(text, HU_MAXMSGLEN);
  std::memcpy(buf + 2, text, len);
  buf[2 + len] = 0;
  SendNetXCmd(XD_SAY, buf, 2 + len + 1);
}

// The words from `first` on, joined with single blanks and cut to what
// XD_SAY carries, queued for the target.
void DoSayCommand(UINT8 target, size_t first, UINT8 flags) {
  if (!MaySpeak()) return;
  const boolean privileged = server || adminplayer == consoleplayer;
  if (!privileged) flags &= ~HU_SAYFLAG_CSAY;
  flags &= ~HU_SAYFLAG_SERVER;
  if (dedicated && !(flags & HU_SAYFLAG_CSAY)) flags |= HU_SAYFLAG_SERVER;
  std::string msg;
  for (size_t i = first; i < COM_Argc(); i++) {
    if (i > first) msg += ' ';
    msg += COM_Argv(i);
  }
  if (msg.size() > HU_MAXMSGLEN) msg.resize(HU_MAXMSGLEN);
  SendSay(target, flags, msg.c_str());
}

void Command_Say_f() {
  if (COM_Argc() < 2) {
    CONS_Printf("say <message>: send a message\n");
    return;
  }
  DoSayCommand(HU_SAYTARGET_ALL, 1, 0);
}

void Command_Sayto_f() {
  if (COM_Argc() < 3) {
    CONS_Printf("sayto <playername|playernum> <message>: send a message to a player\n");
    return;
  }
  const INT32 target = nametonum(COM_Argv(1));
  if (target == -1) {
    CONS_Alert(CONS_NOTICE, "No player with that name!\n");
    return;
  }
  DoSayCommand(static_cast<UINT8>(target + 1), 2, 0);
}

void Command_Sayteam_f() {
  if (COM_Argc() < 2) {
    CONS_Printf("sayteam <message>: send a message to your team\n");
    return;
  }
  if (dedicated) {
    CONS_Alert(CONS_NOTICE, "Dedicated servers can't send team messages. Use \"say\".\n");
    return;
  }
  DoSayCommand(HU_SAYTARGET_TEAM, 1, 0);
}

void Command_CSay_f() {
  if (COM_Argc() < 2) {
    CONS_Printf("csay <message>: send a message to be shown in the middle of the screen\n");
    return;
  }
  if (!server && adminplayer != consoleplayer) {
    CONS_Alert(CONS_NOTICE, "Only servers and admins can use csay.\n");
    return;
  }
  DoSayCommand(HU_SAYTARGET_ALL, 1, HU_SAYFLAG_CSAY);
}

// A refused command: warned about everywhere, its sender kicked by the
// server.
void RefuseSay(INT32 playernum) {
  if (server) {
    const UINT8 kick[2] = {static_cast<UINT8>(playernum), KICK_SYNCHFAILURE};
    SendNetXCmd(XD_KICK, kick, sizeof kick);
  }
}

// Chat text may hold printable characters and carriage returns (shown as
// blanks); other control bytes could forge console colour codes or lines
// and bytes from 0x80 up are colour codes, so both are refused.
bool TextIsClean(const char *text) {
  for (const char *c = text; *c; c++) {
    const UINT8 b = static_cast<UINT8>(*c);
    if (b >= 0x80 || (b < 0x20 && b != '\r')) return false;
  }
  return true;
}

// The colour and rank marks printed around a player's name.
void NameMarks(INT32 playernum, std::string &prefix, std::string &suffix) {
  if (G_GametypeHasTeams()) {
    if (players[playernum].ctfteam == 1) prefix = "\x85";
    else if (players[playernum].ctfteam == 2) prefix = "\x84";
    suffix = "\x80";
  }
  if (playernum == serverplayer) prefix += '~';
  else if (adminplayer != -1 && playernum == adminplayer) prefix += '@';
}

}  // namespace

void HU_RegisterChatCommands() {
  COM_AddCommand("say", Command_Say_f);
  COM_AddCommand("sayto", Command_Sayto_f);
  COM_AddCommand("sayteam", Command_Sayteam_f);
  COM_AddCommand("csay", Command_CSay_f);
}

size_t HU_ReceiveSay(std::span<const UINT8> payload, INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return 0;
  CONS_Debug(0x100, "Recieved SAY cmd from Player %d (%s)\n", playernum + 1, player_names[playernum]);
  if (payload.size() < 3) return 0;
  const UINT8 target = payload[0];
  const UINT8 flags = payload[1];
  const std::span<const UINT8> textbytes = payload.subspan(2, std::min(payload.size() - 2, HU_MAXMSGLEN + 1));
  const void *nul = std::memchr(textbytes.data(), 0, textbytes.size());
  if (!nul) return 0;  // no terminator within the payload or the longest text
  std::string text(reinterpret_cast<const char *>(textbytes.data()));
  const size_t used = 2 + text.size() + 1;

  const char *sender = player_names[playernum];
  if (!IsServerOrAdmin(playernum)) {
    if (cv_mute.value) {
      CONS_Alert(CONS_WARNING, "Illegal say command received from %s while muted\n", sender);
      RefuseSay(playernum);
      return used;
    }
    if (flags & (HU_SAYFLAG_SERVER | HU_SAYFLAG_CSAY)) {
      CONS_Alert(CONS_WARNING, "Illegal csay command received from non-admin %s\n", sender);
      RefuseSay(playernum);
      return used;
    }
  }
  if (!TextIsClean(text.c_str())) {
    CONS_Alert(CONS_WARNING, "Illegal say command received from %s containing invalid characters\n", sender);
    RefuseSay(playernum);
    return used;
  }
  // The target indexes the player names: only everybody, a player number
  // + 1 or the team are meaningful.
  if (target != HU_SAYTARGET_ALL && target != HU_SAYTARGET_TEAM && target > MAXPLAYERS) {
    CONS_Alert(CONS_WARNING, "Illegal say command received from %s with an invalid target\n", sender);
    RefuseSay(playernum);
    return used;
  }

  if (flags & HU_SAYFLAG_CSAY) {
    HU_SetCEchoDuration(5);
    CON_LogMessage("Server message: ");
    HU_DoCEcho(text.c_str());
    return used;
  }

  const bool action = target == HU_SAYTARGET_ALL && text.size() >= 5 && strncasecmp(text.c_str(), "/me ", 4) == 0;
  std::string shown = action ? text.substr(4) : text;
  for (char &c : shown)
    if (c == '\r') c = ' ';

  const bool ownhost = playernum == consoleplayer;
  if (!ownhost) {
    if (target == HU_SAYTARGET_TEAM && !ST_SameTeam(&players[consoleplayer], &players[playernum])) return used;
    if (target != HU_SAYTARGET_ALL && target != HU_SAYTARGET_TEAM && target - 1 != consoleplayer) return used;
  }

  // The sender's own copy of a private message names its recipient.
  const bool owncopy = ownhost && target != HU_SAYTARGET_ALL && target != HU_SAYTARGET_TEAM;
  const INT32 named = owncopy ? target - 1 : playernum;
  std::string prefix, suffix;
  NameMarks(named, prefix, suffix);
  const char *name = (flags & HU_SAYFLAG_SERVER) ? "SERVER" : player_names[named];

  if (action)
    CONS_Printf("\x04* %s%s%s \x82%s\n", prefix.c_str(), name, suffix.c_str(), shown.c_str());
  else if (target == HU_SAYTARGET_ALL)
    CONS_Printf("\x03<%s%s%s> %s\n", prefix.c_str(), name, suffix.c_str(), shown.c_str());
  else if (target == HU_SAYTARGET_TEAM)
    CONS_Printf("\x03>>%s%s%s<< (team) %s\n", prefix.c_str(), name, suffix.c_str(), shown.c_str());
  else if (owncopy)
    CONS_Printf("\x03->*%s%s%s* %s\n", prefix.c_str(), name, suffix.c_str(), shown.c_str());
  else
    CONS_Printf("\x03*%s%s%s* %s\n", prefix.c_str(), name, suffix.c_str(), shown.c_str());
  return used;
}

void Got_Saycmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  const size_t avail = end > *p ? static_cast<size_t>(end - *p) : 0;
  const size_t used = HU_ReceiveSay(std::span<const UINT8>(*p, avail), playernum);
  if (!used) {
    // A payload cut short has no end we could step to: drop the rest.
    *p = const_cast<UINT8 *>(end);
    NetXCmd_Malformed();
    return;
  }
  *p += used;
}

// ---- The typed chat line ----

namespace {

char HU_dequeueChatChar() {
  if (head == tail) return 0;
  const char c = chatchars[tail];
  tail = static_cast<UINT8>(tail + 1);
  return c;
}

}  // namespace

void HU_queueChatChar(char c) {
  if (c == KEY_ENTER) {
    std::string msg;
    for (char d; (d = HU_dequeueChatChar()) != 0;)
      if (static_cast<UINT8>(d) >= ' ') msg += d;
    if (!MaySpeak()) return;
    if (msg.empty()) return;
    if (msg.size() > HU_MAXMSGLEN) msg.resize(HU_MAXMSGLEN);
    SendSay(teamtalk ? HU_SAYTARGET_TEAM : HU_SAYTARGET_ALL, 0, msg.c_str());
    return;
  }
  if (static_cast<UINT8>(head + 1) == tail) {
    CONS_Printf("[Message unsent]\n");
    return;
  }
  if (c == KEY_BACKSPACE) {
    if (head != tail) head = static_cast<UINT8>(head - 1);
    return;
  }
  chatchars[head] = c;
  head = static_cast<UINT8>(head + 1);
}

void HU_clearChatChars() {
  head = tail = 0;
  chat_on = false;
}

namespace {

boolean IsKeyOf(INT32 control, INT32 key) {
  return gamecontrol[control][0] == key || gamecontrol[control][1] == key;
}

boolean OpenChat(INT32 key) {
  const boolean talk = IsKeyOf(gc_talkkey, key);
  const boolean team = !talk && IsKeyOf(gc_teamkey, key);
  if (!netgame || (!talk && !team)) return false;
  if (cv_mute.value && !(server || adminplayer == consoleplayer)) return false;
  chat_on = true;
  teamtalk = team;
  w_chat[0] = 0;
  return true;
}

}  // namespace

boolean HU_Responder(event_t *ev) {
  if (ev->data1 == KEY_LSHIFT || ev->data1 == KEY_RSHIFT) {
    shiftheld = ev->type == ev_keydown;
    return chat_on;
  }
  if (ev->type != ev_keydown) return false;
  if (!chat_on) return OpenChat(ev->data1);

  INT32 c = ev->data1;
  // Key codes past the table (function keys, mouse and joystick buttons)
  // type nothing.
  if (shiftheld && c >= 0 && c < 128) c = static_cast<UINT8>(shiftxform[c]);
  const size_t len = std::strlen(w_chat);
  if (c == ' ' || (c >= HU_FONTSTART && c <= HU_FONTEND && hu_font[c - HU_FONTSTART])) {
    if (len < HU_MAXCHATLINE) {
      w_chat[len] = static_cast<char>(c);
      w_chat[len + 1] = 0;
    }
    HU_queueChatChar(static_cast<char>(c));
  } else if (c == KEY_BACKSPACE) {
    if (len) w_chat[len - 1] = 0;
    HU_queueChatChar(static_cast<char>(KEY_BACKSPACE));
  } else if (c == KEY_ENTER) {
    HU_queueChatChar(static_cast<char>(KEY_ENTER));
  }
  if (c == KEY_ENTER || c == KEY_ESCAPE) chat_on = false;
  return true;
}

void HU_DrawChat() {
  const INT32 cell = 8 * con_scalefactor;
  const INT32 flags = V_NOSCALESTART | cv_constextsize.value;
  const boolean lowercase = !cv_allcaps.value;
  INT32 x = 0, y = 0;
  auto put = [&](char ch) {
    if (static_cast<UINT8>(ch) >= HU_FONTSTART) V_DrawCharacter(x, y, static_cast<UINT8>(ch) | flags, lowercase);
    x += cell;
    if (x >= vid.width) {
      x = 0;
      y += cell;
    }
  };
  for (const char *c = teamtalk ? "Say-Team: " : "Say: "; *c; c++) put(*c);
  for (const char *c = w_chat; *c; c++) put(*c);
  if (hu_tick < 4) put('_');
}
