// Player identity: the sender cleans up and checks a change before it sends
// it (or applies it in a local game); every receiver checks it again, since
// the sender's checks are only as good as the sender.
#include "d_netplayer.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netcmd_internal.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_metal.h"
#include "m_menu.h"
#include "m_random.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_main.h"
#include "r_things.h"
#include "kdf_maincfg.h"

namespace {

// XD_NAMEANDCOLOR: the name (unended at full length), colour and skin.
constexpr size_t MAXNAMECMD = MAXPLAYERNAME + 1 + 2;

// A variable's text; its default before it is registered.
const char *Text(const consvar_t &var) { return var.string ? var.string : var.defaultvalue; }

// A tab counts as blank here but fails IsNameChar, so it is skipped in front of a name and dropped
// inside one.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Characters no name may hold: control characters, ';' (it would end a
// console command) and bytes of 0x80 and above.
bool IsNameChar(char c) {
  // Plain char may be signed; without the cast a byte such as 0x80 could compare as a negative
  // number.
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x7F && c != ';';
}

// Only the first character is held to this: "Bob2" passes, "2Bob" does not.
bool StartsBadly(char c) { return (c >= '0' && c <= '9') || c == '@' || c == '~'; }

// Names clash regardless of letter case. The player's own slot is skipped, so sending the current
// name again is no clash.
bool NameTaken(const char *name, INT32 playernum) {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (i != playernum && playeringame[i] && strcasecmp(player_names[i], name) == 0) return true;
  return false;
}

// In a local game slot 1 counts as the second player even when secondarydisplayplayer points
// elsewhere, matching the slot SendNameAndColor2 falls back to.
bool IsLocalSecond(INT32 playernum) {
  return playernum == secondarydisplayplayer || (!netgame && playernum == 1);
}

const char *SkinName(INT32 skin) { return skin >= 0 && skin < numskins ? skins[skin].name : ""; }

// The forced skin, when "forceskin" names a loaded skin; -1 otherwise.
INT32 ForcedSkin() {
  const INT32 forced = cv_forceskin.value;
  return forced >= 0 && forced < numskins ? forced : -1;
}

// The colour is held twice, by the player and by the body. Both must agree, and a player without a
// body has only the first.
void SetColor(INT32 playernum, UINT8 color) {
  players[playernum].skincolor = color;
  if (players[playernum].mo) players[playernum].mo->color = color;
}

// The local colour variable when it is 0 ("None"): the player's colour, else
// the skin's, else the variable's default.
void FillNoColor(consvar_t *var, INT32 playernum) {
  if (var->value != 0) return;
  const player_t &player = players[playernum];
  if (player.skincolor)
    CV_StealthSetValue(var, player.skincolor);
  else if (player.skin >= 0 && player.skin < numskins && skins[player.skin].prefcolor)
    CV_StealthSetValue(var, skins[player.skin].prefcolor);
  else
    CV_StealthSet(var, var->defaultvalue);
}

// Team game types: a team player wears the team's colour.
void WearTeamColor(consvar_t *var, INT32 playernum) {
  // A player on neither team keeps the chosen colour, even in a team game.
  if (!G_GametypeHasTeams()) return;
  const INT32 team = players[playernum].ctfteam;
  if (team == 1 && var->value != skincolor_redteam) CV_StealthSetValue(var, skincolor_redteam);
  if (team == 2 && var->value != skincolor_blueteam) CV_StealthSetValue(var, skincolor_blueteam);
}

// A skin from the variable's text: the found skin's exact name goes back into
// the variable; when the skin changed, the colour follows the new skin.
void ApplyLocalSkin(INT32 playernum, consvar_t *skinvar, consvar_t *colorvar) {
  // A name that matches no loaded skin leaves the player and both variables as they were.
  const INT32 found = R_SkinAvailable(Text(*skinvar));
  if (found < 0) return;
  // Remembered because SetPlayerSkin overwrites it; without it a mere name or colour change would
  // also reset the colour to the skin's own.
  const INT32 before = players[playernum].skin;
  SetPlayerSkin(playernum, Text(*skinvar));
  CV_StealthSet(skinvar, skins[found].name);
  if (players[playernum].skin != before) {
    CV_StealthSetValue(colorvar, skins[found].prefcolor);
    // The mask and the remainder keep the number inside the colour range: 33 first becomes 1.
    SetColor(playernum, static_cast<UINT8>((colorvar->value & 31) % MAXSKINCOLORS));
  }
}

// The server and admins may still rename while chat is muted.
bool MutedHere() { return cv_mute.value && !D_IsServerOrAdmin(); }

}  // namespace

// ---- Name rules ----

void CleanupPlayerName(INT32 playernum, char *name) {
  // Built apart from "name", which is overwritten only once the outcome is known. As an example, "
  // Bob;by " loses its leading blanks, the ';' and the trailing blank, and becomes "Bobby".
  char clean[MAXPLAYERNAME + 1];
  size_t n = 0;
  const char *p = name;
  while (IsBlank(*p)) p++;
  // The receivers refuse names with these characters; they are left out
  // here, so that a name typed or taken from the login name is never one
  // that gets its sender kicked.
  for (; *p && n < MAXPLAYERNAME; p++)
    if (IsNameChar(*p)) clean[n++] = *p;
  while (n > 0 && IsBlank(clean[n - 1])) n--;
  // n is at most MAXPLAYERNAME, so the terminator fits in the extra byte.
  clean[n] = '\0';

  // A name that is empty after cleaning, starts badly or belongs to someone else is dropped in
  // favour of the current one.
  const bool keep = n == 0 || StartsBadly(clean[0]) || NameTaken(clean, playernum);
  const char *result = keep ? player_names[playernum] : clean;
  // "name" must not be player_names[playernum] itself, since snprintf may not copy between
  // overlapping buffers.
  std::snprintf(name, MAXPLAYERNAME + 1, "%s", result);

  // The variable takes the accepted name too, so it never keeps showing a refused one.
  if (playernum == consoleplayer)
    CV_StealthSet(&cv_playername, name);
  else if (IsLocalSecond(playernum))
    CV_StealthSet(&cv_playername2, name);
}

// Unlike CleanupPlayerName this repairs no bad characters, it refuses them. The one thing it mends
// is a clash, by shortening the caller's buffer, so the caller must use "name" as it stands
// afterwards.
boolean IsNameGood(char *name, INT32 playernum) {
  const size_t len = std::strlen(name);
  if (len == 0 || len > MAXPLAYERNAME) return false;
  if (IsBlank(name[0]) || IsBlank(name[len - 1]) || StartsBadly(name[0])) return false;
  for (size_t i = 0; i < len; i++)
    if (!IsNameChar(name[i])) return false;

  // A taken name loses its last character and is checked again from the start. "Bob" becomes "Bo"
  // and is accepted if free; "Al 2" becomes "Al " and is refused for its trailing blank. Each
  // round is one character shorter, so the recursion ends.
  if (!NameTaken(name, playernum)) return true;
  if (len >= 2) {
    name[len - 1] = '\0';
    return IsNameGood(name, playernum);
  }
  // A single taken character cannot be cut further: it is replaced by a digit from 0 to 7 and the
  // name is refused.
  name[0] = static_cast<char>('0' + (M_Random() & 7));
  return false;
}

// ---- Sending a player's identity ----

boolean CanChangeSkin(INT32 playernum) {
  // Outside a running game there is nothing to protect, so the choice is free.
  if (!Playing() || !addedtogame) return true;
  // With a forced skin a client may not choose. The exception is the admin of a dedicated server;
  // the host itself skips this test.
  if (netgame && !server && cv_forceskin.value != -1) {
    // A dedicated server has no player of its own; its number there is 0.
    const bool dedicatedserver = serverplayer == -1 || (serverplayer == 0 && !playeringame[0]);
    if (!(adminplayer == playernum && dedicatedserver)) return false;
  }
  const player_t &player = players[playernum];
  // From here on "restrictskinchange" decides, and only inside a level that is not cooperative.
  // Keep these rules in step with MayChangeSkinNow, or receivers will ignore changes the sender
  // allowed.
  if (gamestate != GS_LEVEL || !cv_restrictskinchange.value || gametype == GT_COOP) return true;
  if ((gametype == GT_COMPETITION || gametype == GT_RACE) && leveltime < 140) return true;
  // In tag games the hiding time, counted in seconds, is open to everyone; after it only the
  // player who is "it" may change.
  if (G_TagGametype() && (leveltime < static_cast<tic_t>(hidetime) * TICRATE || (player.pflags & PF_TAGIT)))
    return true;
  return player.spectator || player.playerstate == PST_DEAD || player.playerstate == PST_REBORN;
}

// In a net game this changes only the variables and sends a command; the player's name, colour and
// skin change when the command is run. In a local game they are changed here.
void SendNameAndColor() {
  const INT32 me = consoleplayer;
  player_t &player = players[me];
  // Both adjustments come before the comparison below, which must see the colour that would really
  // be sent. A variable at 0 takes the player's current colour and so counts as no change.
  WearTeamColor(&cv_playercolor, me);
  FillNoColor(&cv_playercolor, me);

  if (std::strcmp(Text(cv_playername), player_names[me]) == 0 && cv_playercolor.value == player.skincolor &&
      std::strcmp(Text(cv_skin), SkinName(player.skin)) == 0)
    return;
  if (!Playing()) return;

  char name[MAXPLAYERNAME + 1];
  std::snprintf(name, sizeof name, "%s", Text(cv_playername));

  if (netgame) {
    // The command always carries all three values, so a muted player sends the current name and
    // can still change colour or skin.
    if (MutedHere()) {
      std::snprintf(name, sizeof name, "%s", player_names[me]);
      CV_StealthSet(&cv_playername, name);
    } else {
      CleanupPlayerName(me, name);
    }
    // Likewise a skin that may not change now goes out as the current one.
    if (!CanChangeSkin(me)) CV_StealthSet(&cv_skin, SkinName(player.skin));
    INT32 skin = R_SkinAvailable(Text(cv_skin));
    // The command carries a skin number, so a name that no loaded skin has is sent as number 0.
    if (skin < 0) {
      CV_StealthSet(&cv_skin, "pelko");
      skin = 0;
    }
    UINT8 cmd[MAXNAMECMD];
    const size_t namelen = std::strlen(name);
    std::memcpy(cmd, name, namelen);
    size_t len = namelen;
    // "Bob" with colour 5 and skin 2 makes six bytes: three letters, a zero, 5 and 2. A name of
    // full length goes without the zero.
    if (namelen < MAXPLAYERNAME) cmd[len++] = '\0';
    cmd[len++] = static_cast<UINT8>(cv_playercolor.value);
    cmd[len++] = static_cast<UINT8>(skin);
    SendNetXCmd(XD_NAMEANDCOLOR, cmd, len);
    return;
  }

  CleanupPlayerName(me, name);
  std::snprintf(player_names[me], sizeof player_names[me], "%s", name);
  // If the skin changes below, ApplyLocalSkin replaces this colour with the new skin's preferred
  // one.
  SetColor(me, static_cast<UINT8>(cv_playercolor.value));
  // While metalrecording is set the skin is fixed to number 0, whatever the variable says.
  if (metalrecording) {
    SetPlayerSkinByNum(me, 0);
    CV_StealthSet(&cv_skin, SkinName(0));
  } else {
    ApplyLocalSkin(me, &cv_skin, &cv_playercolor);
  }
}

void SendNameAndColor2() {
  if (!splitscreen && !botingame) return;
  // While no separate second view is set, the second player is slot 1.
  const INT32 second = secondarydisplayplayer == consoleplayer ? 1 : secondarydisplayplayer;
  if (second < 0 || second >= MAXPLAYERS) return;
  WearTeamColor(&cv_playercolor2, second);
  FillNoColor(&cv_playercolor2, second);
  if (!Playing()) return;

  if (botingame) {
    SetColor(second, botcolor);
    // botskin counts from 1, the skin table from 0: a botskin of 1 is skin 0.
    SetPlayerSkinByNum(second, botskin - 1);
    return;
  }
  // A net game carries nothing for the second local player.
  if (netgame) return;

  char name[MAXPLAYERNAME + 1];
  std::snprintf(name, sizeof name, "%s", Text(cv_playername2));
  CleanupPlayerName(second, name);
  std::snprintf(player_names[second], sizeof player_names[second], "%s", name);
  SetColor(second, static_cast<UINT8>(cv_playercolor2.value));
  const INT32 forced = ForcedSkin();
  // Three cases: no forced skin, or no multiplayer game, uses the player's choice; a valid number
  // forces that skin; a number past the table matches neither branch and leaves the skin alone.
  if (cv_forceskin.value < 0 || !multiplayer) {
    ApplyLocalSkin(second, &cv_skin2, &cv_playercolor2);
  } else if (forced >= 0) {
    SetPlayerSkinByNum(second, forced);
    CV_StealthSet(&cv_skin2, skins[forced].name);
  }
}

// The whole preference is bit 0 of one byte, the bit Got_WeaponPref tests.
void SendWeaponPref() {
  const UINT8 first = cv_flipcam.value ? 1 : 0;
  SendNetXCmd(XD_WEAPONPREF, &first, 1);
  if (splitscreen) {
    const UINT8 second = cv_flipcam2.value ? 1 : 0;
    SendNetXCmd2(XD_WEAPONPREF, &second, 1);
  }
}

// SendNameAndColor sends nothing when the settings already match the player; the weapon preference
// goes out regardless.
void D_SendPlayerConfig() {
  SendNameAndColor();
  if (splitscreen || botingame) SendNameAndColor2();
  SendWeaponPref();
}

// ---- Receiving a player's identity ----

namespace {

// The receiver's view of the rules the sender's on-change routines apply.
bool MayRename(INT32 playernum) { return !cv_mute.value || D_FromServerOrAdmin(playernum); }

// The same rules as in CanChangeSkin, without the forced skin, which ApplySkin deals with first,
// and with a moving player refused as well.
bool MayChangeSkinNow(INT32 playernum) {
  if (P_PlayerMoving(playernum)) return false;
  const player_t &player = players[playernum];
  if (gamestate != GS_LEVEL || !cv_restrictskinchange.value || gametype == GT_COOP) return true;
  if ((gametype == GT_COMPETITION || gametype == GT_RACE) && leveltime < 140) return true;
  if (G_TagGametype() && (leveltime < static_cast<tic_t>(hidetime) * TICRATE || (player.pflags & PF_TAGIT)))
    return true;
  return player.spectator || player.playerstate == PST_DEAD || player.playerstate == PST_REBORN;
}

bool IsLocalPlayer(INT32 playernum) {
  return playernum == consoleplayer || (splitscreen && playernum == secondarydisplayplayer);
}

void ApplyName(char *name, INT32 playernum) {
  // Commands sent for a new colour or skin repeat the old name, so this is a common case and must
  // not count as a rename while muted.
  if (strcasecmp(name, player_names[playernum]) == 0) return;
  if (!MayRename(playernum)) return;
  if (!IsNameGood(name, playernum)) {
    CONS_Alert(CONS_WARNING, "Player %d sent a bad name change\n", playernum + 1);
    // Every host refuses the name, but only the server sends the kick.
    if (server && netgame) {
      const UINT8 kick[2] = {static_cast<UINT8>(playernum), KICK_SYNCHFAILURE};
      SendNetXCmd(XD_KICK, kick, sizeof kick);
    }
    return;
  }
  // IsNameGood may have cut the name back to the current one: "Bo" asks for "Bob", which is taken,
  // and ends up as "Bo" again. That is no rename to announce.
  if (strcasecmp(name, player_names[playernum]) == 0) return;
  // Printed before the copy below, while the old name is still there.
  if (netgame) CONS_Printf("%s renamed to %s\n", player_names[playernum], name);
  std::snprintf(player_names[playernum], sizeof player_names[playernum], "%s", name);
}

// Team players wear their team's colour, and "None" is no colour to play in.
bool ColorIsLegal(INT32 playernum, UINT8 color) {
  if (color == 0) return false;
  if (!G_GametypeHasTeams()) return true;
  const INT32 team = players[playernum].ctfteam;
  return !((team == 1 && color != skincolor_redteam) || (team == 2 && color != skincolor_blueteam));
}

void ApplySkin(INT32 playernum, UINT8 skin) {
  if (cv_forceskin.value < 0 || !multiplayer) {
    // The number is unsigned, so the upper bound is enough. A change that is not allowed now is
    // ignored without a kick.
    if (skin < numskins && MayChangeSkinNow(playernum)) SetPlayerSkinByNum(playernum, skin);
    return;
  }
  // With a forced skin the number that was sent plays no part, and neither does the player's
  // movement.
  const INT32 forced = ForcedSkin();
  if (forced < 0) return;
  SetPlayerSkinByNum(playernum, forced);
  // A dedicated server has no local player whose variable should follow.
  if (dedicated) return;
  if (playernum == consoleplayer)
    CV_StealthSet(&cv_skin, skins[forced].name);
  else if (splitscreen && playernum == secondarydisplayplayer)
    CV_StealthSet(&cv_skin2, skins[forced].name);
}

void RunNameAndColor(ByteReader &r, INT32 playernum) {
  char name[MAXPLAYERNAME + 1];
  std::snprintf(name, sizeof name, "%s", XCmdText(r, MAXPLAYERNAME).c_str());
  const UINT8 color = r.u8();
  const UINT8 skin = r.u8();
  // One test after all the reads covers them all; nothing is applied from a command that was cut
  // short.
  if (!r.ok()) {
    D_MalformedCommand("Illegal name and color command received from %s\n", playernum);
    return;
  }
  if (playernum < 0 || playernum >= MAXPLAYERS) {
    D_IllegalCommand("Illegal name and color command received from %s\n", playernum);
    return;
  }
  // A refused name does not end the command: colour and skin are still handled.
  ApplyName(name, playernum);

  const UINT8 newcolor = static_cast<UINT8>(color % MAXSKINCOLORS);
  if (newcolor != players[playernum].skincolor && !P_PlayerMoving(playernum)) SetColor(playernum, newcolor);

  // Only the server judges the colour, and only for remote players. It tests the colour sent, even
  // if a moving player did not get it, and an illegal one also ends the command before its skin.
  if (server && !IsLocalPlayer(playernum) && !ColorIsLegal(playernum, newcolor)) {
    CONS_Alert(CONS_WARNING, "Illegal color change received from %s (team: %d), color: %d)\n",
               player_names[playernum], players[playernum].ctfteam, newcolor);
    const UINT8 kick[2] = {static_cast<UINT8>(playernum), KICK_SYNCHFAILURE};
    SendNetXCmd(XD_KICK, kick, sizeof kick);
    return;
  }
  ApplySkin(playernum, skin);
}

}  // namespace

// The work sits in RunNameAndColor so that its early returns still come back here and XCmdDone
// runs on every path.
void Got_NameAndColor(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  RunNameAndColor(r, playernum);
  XCmdDone(p, r);
}

void Got_WeaponPref(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT8 prefs = r.u8();
  // Called before the checks, so that the early returns below cannot skip it.
  XCmdDone(p, r);
  if (!r.ok()) {
    NetXCmd_Malformed();
    return;
  }
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  if (prefs & 1)
    players[playernum].pflags |= PF_FLIPCAM;
  else
    players[playernum].pflags &= ~PF_FLIPCAM;
}

// ---- On-change routines ----

void Name_OnChange() {
  // A refused change must also be undone in the variable, or it would differ from the name in
  // play.
  if (MutedHere()) {
    CONS_Alert(CONS_NOTICE, "You may not change your name when chat is muted.\n");
    CV_StealthSet(&cv_playername, player_names[consoleplayer]);
    return;
  }
  SendNameAndColor();
}

void Name2_OnChange() {
  // This tests the mute setting alone, so the server and admins are held to it here as well.
  if (cv_mute.value) {
    CONS_Alert(CONS_NOTICE, "You may not change your name when chat is muted.\n");
    CV_StealthSet(&cv_playername2, player_names[secondarydisplayplayer]);
    return;
  }
  SendNameAndColor2();
}

void Skin_OnChange() {
  // The movement test matches the one receivers make in MayChangeSkinNow, so the player is told
  // here instead of having the change ignored there.
  if (CanChangeSkin(consoleplayer) && !P_PlayerMoving(consoleplayer)) {
    SendNameAndColor();
    return;
  }
  CONS_Alert(CONS_NOTICE, "You can't change your skin at the moment.\n");
  CV_StealthSet(&cv_skin, SkinName(players[consoleplayer].skin));
}

void Skin2_OnChange() {
  if (CanChangeSkin(secondarydisplayplayer) && !P_PlayerMoving(secondarydisplayplayer)) {
    SendNameAndColor2();
    return;
  }
  CONS_Alert(CONS_NOTICE, "You can't change your skin at the moment.\n");
  CV_StealthSet(&cv_skin2, SkinName(players[secondarydisplayplayer].skin));
}

void Color_OnChange() {
  // A moving player's colour is put back without a message.
  if (!P_PlayerMoving(consoleplayer))
    SendNameAndColor();
  else
    CV_StealthSetValue(&cv_playercolor, players[consoleplayer].skincolor);
}

void Color2_OnChange() {
  if (!P_PlayerMoving(secondarydisplayplayer))
    SendNameAndColor2();
  else
    CV_StealthSetValue(&cv_playercolor2, players[secondarydisplayplayer].skincolor);
}

void ForceSkin_OnChange() {
  if (D_IsServerOrAdmin()) {
    // One step below -1 wraps round to the last skin: with 4 skins, -2 becomes 3.
    if (cv_forceskin.value == -2) {
      CV_SetValue(&cv_forceskin, numskins - 1);
      return;
    }
    // Other numbers outside the table turn the setting off: with 4 skins, 4 becomes -1. Only the
    // server or an admin corrects the value; other hosts go on to the checks below.
    if (cv_forceskin.value < -2 || cv_forceskin.value >= numskins) {
      if (!menuactive) CONS_Printf("Valid skin numbers are 0 to %d (-1 disables)\n", numskins - 1);
      CV_SetValue(&cv_forceskin, -1);
      return;
    }
  }
  if (!netgame && !multiplayer) return;
  if (cv_forceskin.value < 0) {
    CONS_Printf("The server has lifted the forced skin restrictions.\n");
    return;
  }
  // Every host checks the number before it names a skin with it.
  const INT32 forced = ForcedSkin();
  if (forced < 0) return;
  CONS_Printf("The server is restricting all players to skin \"%s\".\n", skins[forced].name);
  // The skin is applied at once to all players in the game, without the limits on when a skin may
  // change.
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) SetPlayerSkinByNum(i, forced);
  if (dedicated) return;
  CV_StealthSet(&cv_skin, skins[forced].name);
  if (splitscreen || botingame) CV_StealthSet(&cv_skin2, skins[forced].name);
}

void Mute_OnChange() {
  // The notice is for those the mute affects, so the server and the admin do not get it. A
  // negative adminplayer matches nobody.
  if (server || (adminplayer >= 0 && adminplayer == consoleplayer)) return;
  CONS_Printf(cv_mute.value ? "Chat has been muted.\n" : "Chat is no longer muted.\n");
}
